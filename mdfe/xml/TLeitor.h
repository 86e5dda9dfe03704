#pragma once

#include <array>
#include <vector>

#include <QString>
#include <QVariant>

#include "mdfe/xml/TpcnTipoCampo.h"

class QIODevice;

/// Search-based XML reader. It does not parse: groups are cut out of the text
/// by searching for their opening and the first closing tag of the name
/// (nesting is not understood), and fields are found inside the current group.
/// Walking items 1, 2, ... of a repeated group continues from where the
/// previous item ended, so reading a document costs time linear in its size.
/// Malformed or hostile text never makes it fail: absent groups and fields
/// read as empty text or 0.
class TLeitor
{
public:
    static constexpr int kNiveis = 11;

    TLeitor();

    /// The whole XML text; level 0.
    const QString& Arquivo() const { return FArquivo; }
    void setArquivo(const QString& arquivo);

    /// The group last extracted, scope of rCampo and rAtributo.
    QString Grupo;

    /// Loads a file's text (UTF-8) into Arquivo; false when it cannot be read.
    bool CarregarArquivo(const QString& CaminhoArquivo);
    /// Loads the rest of an open device's text (UTF-8); false when it is not readable.
    bool CarregarArquivo(QIODevice& fluxo);

    /// Text of level `nivel` (0 is Arquivo); empty for a level out of 0..10.
    QString Nivel(int nivel) const;

    /// The item-th group `TagInicio` inside level `nivel - 1`, stored in level
    /// `nivel` and in Grupo; empty when absent. The first "</TagFim>" (TagFim
    /// defaults to TagInicio) ends a group; the search is case-sensitive.
    QString rExtrai(int nivel, const QString& TagInicio, const QString& TagFim = QString(), int item = 1);

    /// The field `TAG` of Grupo converted by `Tipo` (tcStr: decoded QString;
    /// tcEsp: raw QString; tcInt: qint64; tcDat: QDate; tcDatHor: QDateTime;
    /// tcHor: QTime; decimals: double). An absent field gives an empty text,
    /// 0 or a null date. With `TAGparada`, a field found after "<TAGparada>"
    /// counts as absent. Throws EKarvoDFeException for a type it cannot read
    /// and for digits that do not form a valid date or time.
    QVariant rCampo(TpcnTipoCampo Tipo, const QString& TAG, const QString& TAGparada = QString());

    /// The CNPJ of Grupo, or its CPF when CNPJ is empty.
    QString rCampoCNPJCPF(const QString& TAGparada = QString());

    /// Value of the attribute `Atributo` (pass "Id=" for an exact name),
    /// looked for from the tag `Tag` on when the tag is present; empty when absent.
    QString rAtributo(const QString& Atributo, const QString& Tag = QString()) const;

    /// 1-based position of the last `SubStr` in `S`; 0 when absent.
    static qsizetype PosLast(const QString& SubStr, const QString& S);

private:
    /// Where the walk over the items ended by one closing name stopped.
    struct TCursor
    {
        QString fim;          ///< closing name the items are counted by
        int item = 1;         ///< item the cursor is placed at
        qsizetype inicio = 0; ///< search start for that item
    };

    struct TNivel
    {
        QString texto;
        quint64 geracao = 0;
        /// What produced this level, to skip a repeated identical extraction.
        quint64 origemGeracao = ~quint64(0);
        QString origemInicio;
        QString origemFim;
        int origemItem = 0;
        /// Item cursors over this level's text, a few closing names at most.
        std::vector<TCursor> cursores;
    };

    void DefinirNivel(int nivel, const QString& texto);
    static void GuardarCursor(TNivel& nivel, const QString& fim, int item, qsizetype inicio);

    QString FArquivo;
    quint64 FGeracao = 0;
    std::array<TNivel, kNiveis> FNiveis;
};
