#pragma once

#include <functional>

#include <QString>

/// Kind of document a validator checks.
enum class TKarvoValTipoDocto
{
    docCPF,
    docCNPJ
};

/// Checks one CNPJ or CPF number and keeps the message to show when it is
/// wrong. A CNPJ may hold capital letters in its first twelve positions
/// (lower case is taken as capitals); its check digits then count each
/// letter as its code minus 48. A CPF is digits only. Assigning another `Documento` invalidates the last
/// result until Validar runs again.
class TKarvoValidador
{
public:
    TKarvoValTipoDocto TipoDocto = TKarvoValTipoDocto::docCPF;
    QString Complemento;
    QString IgnorarChar = QStringLiteral("./-");
    bool AjustarTamanho = false;
    bool PermiteVazio = false;
    bool RaiseExcept = false;
    bool ExibeDigitoCorreto = false;
    /// Called with the message of every failed check.
    std::function<void(const QString&)> OnMsgErro;

    const QString& Documento() const { return FDocumento; }
    void setDocumento(const QString& documento);

    /// Empty when the last check passed, otherwise the message to show.
    const QString& MsgErro() const { return FMsgErro; }

    /// Checks Documento by TipoDocto and returns true when it is valid. With
    /// RaiseExcept a failure throws EKarvoDFeException carrying the message.
    bool Validar();

private:
    void ValidarCNPJ(QString& texto);
    void ValidarCPF(QString& texto);

    QString FDocumento;
    QString FMsgErro;
};

/// Empty when `documento` is a valid CNPJ, otherwise the message to show.
QString ConferirCNPJ(const QString& documento);

/// Empty when `documento` is a valid CPF, otherwise the message to show.
QString ConferirCPF(const QString& documento);
