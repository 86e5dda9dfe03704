#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "mdfe/xml/TpcnTipoCampo.h"

/// Output and validation options of TGerador.
struct TGeradorOpcoes
{
    /// Check fields and raise alerts, but write nothing.
    bool SomenteValidar = false;
    /// Collapse runs of spaces inside field texts.
    bool RetirarEspacos = true;
    /// Replace accented letters of field texts by plain ones.
    bool RetirarAcentos = true;
    /// One element per line, indented, ended by CR LF.
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    /// Decimal values without fractional part written as integers.
    bool SuprimirDecimais = false;
    /// An empty required element as <tag/> instead of <tag></tag>.
    bool TagVaziaNoFormatoResumido = true;
    /// Template of every alert line; %TAGNIVEL%, %TAG%, %ID%, %MSG% and
    /// %DESCRICAO% are filled in.
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString DecimalChar = QStringLiteral(".");
    /// Kept for the configuration; field texts always turn line breaks into ";".
    QString QuebraLinha;
};

/// Field-by-field XML writer. Each write appends to ArquivoFormatoXML; every
/// value is checked against its type, size and occurrence, and each problem
/// becomes one line of ListaDeAlertas while the element is still written. It
/// never throws for bad data. A generator may be reused for several
/// documents: the writer clears the text and the alerts, but the path of open
/// groups used in alerts carries over.
class TGerador
{
public:
    TGerador();
    ~TGerador();
    TGerador(const TGerador&) = delete;
    TGerador& operator=(const TGerador&) = delete;

    QString ArquivoFormatoXML;
    QStringList ListaDeAlertas;
    TGeradorOpcoes Opcoes;
    /// Identifier of the group last opened, upper-cased.
    QString IDNivel;
    /// Namespace prefix; this system writes no prefixed elements.
    QString Prefixo;
    /// Fixed-layout text output; nothing fills its layout, so it stays empty.
    QString ArquivoFormatoTXT;
    QStringList LayoutArquivoTXT;

    /// Writes "<TAG>": an opening (with attributes), a closing ("/ide") or an
    /// empty element ending in "/". `ID` names the group in alerts.
    void wGrupo(const QString& TAG, const QString& ID = QString(), bool Identar = true);

    /// Formats, checks and writes one field. `ocorrencias` is 1 for a
    /// required field and 0 for an optional one; an optional empty field is
    /// not written, a required empty one is written as an empty element.
    void wCampo(TpcnTipoCampo Tipo, const QString& ID, const QString& TAG, qint16 tamMin, qint16 tamMax,
                qint16 ocorrencias, const QVariant& valor, const QString& Descricao = QString(),
                bool ParseTextoXML = true, const QString& Atributo = QString());

    /// Writes CNPJ or CPF by the digits and letters of `CNPJCPF` (upper-cased):
    /// CPF for 1 to 11 digits, CNPJ for a letter, more than 11 or nothing.
    void wCampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    /// Writes CNPJ, checked when `cPais` is 1058 (Brazil); abroad an empty element.
    void wCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio);
    /// Writes CPF, checked when `cPais` is 1058 (Brazil); abroad an empty element.
    void wCampoCPF(const QString& ID, const QString& CPF, int cPais, bool obrigatorio);

    /// Adds one alert line built from Opcoes.FormatoAlerta; nothing when
    /// `Alerta` is blank.
    void wAlerta(const QString& ID, const QString& TAG, const QString& Descricao, const QString& Alerta);

    /// Appends `Texto` to the XML unchanged.
    void wTexto(const QString& Texto);

    /// Writes the XML (fgXML) or the fixed-layout text (fgTXT) to a file in
    /// UTF-8; false when the file cannot be written.
    bool SalvarArquivo(const QString& CaminhoArquivo,
                       TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML) const;

    /// Path of the open groups, each as "<" + group text + ">".
    QString TagNivel() const;
    /// Group-text beginnings, each enclosed in "|", that never enter TagNivel.
    const QString& IgnorarTagNivel() const { return FIgnorarTagNivel; }
    void setIgnorarTagNivel(const QString& valor);
    /// Tag beginnings, same form, written one indentation level shallower.
    const QString& IgnorarTagIdentacao() const { return FIgnorarTagIdentacao; }
    void setIgnorarTagIdentacao(const QString& valor);
    /// Current indentation depth.
    int NivelIdentacao() const { return FNivelIdentacao; }

private:
    class TTagNivel;

    /// Indentation before and line break after an element, with IdentarXML.
    void IniciarElemento();
    void TerminarElemento();

    std::unique_ptr<TTagNivel> FTagNivel;
    QString FIgnorarTagNivel;
    QStringList FEntradasIgnorarTagNivel;
    QString FIgnorarTagIdentacao;
    QStringList FEntradasIgnorarTagIdentacao;
    int FNivelIdentacao = 0;
};
