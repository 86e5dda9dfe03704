#pragma once

#include <memory>

#include <QDate>
#include <QString>
#include <QStringList>

#include "companies/TKarvoHTTP.h"

class QJsonObject;
class TKarvoIBGE;

// Error of the CNPJ lookup; the message is the one shown to the user.
class EKarvoConsultaCNPJException : public EKarvoDFeException
{
public:
    using EKarvoDFeException::EKarvoDFeException;
};

// The public JSON services that answer a CNPJ.
enum class TProvedorCNPJ
{
    pcNenhum,
    pcBrasilAPI,
    pcCNPJws,
    pcReceitaWS
};

// Registration data of a company by its CNPJ, from public JSON CNPJ
// services: the primary provider, and the fallback when the primary fails,
// limits the rate or does not know the number. The CNPJ is validated before
// any request. The municipality code comes from the IBGE list.
class TKarvoConsultaCNPJ : public TKarvoHTTP
{
public:
    TKarvoConsultaCNPJ();
    ~TKarvoConsultaCNPJ() override;

    TProvedorCNPJ Provedor = TProvedorCNPJ::pcBrasilAPI;
    TProvedorCNPJ ProvedorAlternativo = TProvedorCNPJ::pcCNPJws;
    QString URLBrasilAPI = QStringLiteral("https://brasilapi.com.br/api/cnpj/v1/");
    QString URLCNPJws = QStringLiteral("https://publica.cnpj.ws/cnpj/");
    QString URLReceitaWS = QStringLiteral("https://receitaws.com.br/v1/cnpj/");
    // Look the municipality code up after a successful query.
    bool PesquisarIBGE = false;

    // Queries aCNPJ and fills the results. Returns true; every failure
    // raises EKarvoConsultaCNPJException: the validator's message for an
    // invalid number (no request made), not registered, rate limit,
    // time-out, no network, an answer that cannot be read.
    bool Consulta(const QString& aCNPJ, bool aRemoverEspacosDuplos = true);
    void Clear();

    // The provider that answered the last successful query.
    TProvedorCNPJ ProvedorUsado() const { return FProvedorUsado; }
    static QString NomeProvedor(TProvedorCNPJ aProvedor);
    // "BRASILAPI", "CNPJWS", "RECEITAWS" (any case) -> value; else pcNenhum.
    static TProvedorCNPJ ProvedorDeNome(const QString& aNome);

    const QString& CNPJ() const { return FCNPJ; }
    const QString& EmpresaTipo() const { return FEmpresaTipo; }
    const QDate& Abertura() const { return FAbertura; }
    const QString& RazaoSocial() const { return FRazaoSocial; }
    const QString& Fantasia() const { return FFantasia; }
    const QString& Porte() const { return FPorte; }
    const QString& CNAE1() const { return FCNAE1; }
    const QStringList& CNAE2() const { return FCNAE2; }
    const QString& Endereco() const { return FEndereco; }
    const QString& Numero() const { return FNumero; }
    const QString& Complemento() const { return FComplemento; }
    const QString& CEP() const { return FCEP; }
    const QString& Bairro() const { return FBairro; }
    const QString& Cidade() const { return FCidade; }
    const QString& UF() const { return FUF; }
    const QString& Situacao() const { return FSituacao; }
    const QDate& DataSituacao() const { return FDataSituacao; }
    const QString& NaturezaJuridica() const { return FNaturezaJuridica; }
    const QString& EndEletronico() const { return FEndEletronico; }
    const QString& Telefone() const { return FTelefone; }
    const QString& EFR() const { return FEFR; }
    const QString& MotivoSituacaoCad() const { return FMotivoSituacaoCad; }
    const QString& IBGE_Municipio() const { return FIBGE_Municipio; }
    QString IBGE_UF() const { return FIBGE_Municipio.left(2); }

private:
    enum class TResultado
    {
        Encontrado,
        NaoEncontrado,
        Limite,
        Tempo,
        SemConexao,
        Invalido,
        Falha
    };
    TResultado ConsultarProvedor(TProvedorCNPJ aProvedor, const QString& aDigitos, QString& aDetalhe);
    bool LerBrasilAPI(const QJsonObject& o);
    bool LerCNPJws(const QJsonObject& o);
    bool LerReceitaWS(const QJsonObject& o, TResultado& aResultado, QString& aDetalhe);

    std::unique_ptr<TKarvoIBGE> FIBGE;
    TProvedorCNPJ FProvedorUsado = TProvedorCNPJ::pcNenhum;
    QString FCNPJ;
    QString FEmpresaTipo;
    QDate FAbertura;
    QString FRazaoSocial;
    QString FFantasia;
    QString FPorte;
    QString FCNAE1;
    QStringList FCNAE2;
    QString FEndereco;
    QString FNumero;
    QString FComplemento;
    QString FCEP;
    QString FBairro;
    QString FCidade;
    QString FUF;
    QString FSituacao;
    QDate FDataSituacao;
    QString FNaturezaJuridica;
    QString FEndEletronico;
    QString FTelefone;
    QString FEFR;
    QString FMotivoSituacaoCad;
    QString FIBGE_Municipio;
};
