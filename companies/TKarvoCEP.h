#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "companies/TKarvoHTTP.h"

class TKarvoIBGE;

// Error of the address lookup by CEP.
class EKarvoCEPException : public EKarvoDFeException
{
public:
    using EKarvoDFeException::EKarvoDFeException;
};

// One address found.
struct TKarvoCEPEndereco
{
    QString Bairro;
    QString CEP;
    QString CodigoIBGE;
    QString Complemento;
    QString Logradouro;
    QString Municipio;
    QString Tipo_Logradouro;
    QString UF;
    QString Altitude;
    QString Latitude;
    QString Longitude;

    const QString& IBGE_Municipio() const { return CodigoIBGE; }
    QString IBGE_UF() const { return CodigoIBGE.left(2); }
};

// Which service answers. Only wsViaCep (no key) and wsCepAberto (with an
// access key) are implemented; the others exist for stored settings and
// raise when chosen.
enum class TKarvoCEPWebService
{
    wsNenhum,
    wsBuscarCep,
    wsCepLivre,
    wsRepublicaVirtual,
    wsBases4you,
    wsRNSolucoes,
    wsKingHost,
    wsByJG,
    wsCorreios,
    wsDevMedia,
    wsViaCep,
    wsCorreiosSIGEP,
    wsCepAberto,
    wsWSCep
};

// Address of a postal code (CEP) through a public CEP web service.
// Failures raise EKarvoCEPException with a Portuguese message for the user
// (invalid CEP, refused key, time-out, no network, unexpected answer).
class TKarvoCEP : public TKarvoHTTP
{
public:
    TKarvoCEP();
    ~TKarvoCEP() override;

    TKarvoCEPWebService WebService = TKarvoCEPWebService::wsNenhum;
    QString ChaveAcesso;
    QString Usuario;
    QString Senha;
    // Look the municipality code up in the IBGE list when the service gives none.
    bool PesquisarIBGE = true;
    // Base addresses of the services.
    QString URLViaCep = QStringLiteral("https://viacep.com.br/ws/");
    QString URLCepAberto = QStringLiteral("https://www.cepaberto.com/api/v3/");

    // Returns the number of addresses found (first in Enderecos()[0]).
    int BuscarPorCEP(const QString& aCEP);
    const std::vector<TKarvoCEPEndereco>& Enderecos() const { return FEnderecos; }

    // "wsViaCep" <-> value; an unknown name gives wsNenhum.
    static TKarvoCEPWebService WebServiceDeNome(const QString& aNome);

private:
    void BuscarViaCep(const QString& aCEP);
    void BuscarCepAberto(const QString& aCEP);
    void Consultar(const QString& aURL);
    void CompletarIBGE();

    std::vector<TKarvoCEPEndereco> FEnderecos;
    std::unique_ptr<TKarvoIBGE> FIBGE;
};
