/*
 * Reads the CONSULTAS section of config.ini into the CNPJ and CEP lookup components. Each
 * component keeps its own value wherever a key is missing.
 */
#include "companies/TConfigConsultas.h"

#include "companies/TKarvoCEP.h"
#include "companies/TKarvoConsultaCNPJ.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cSecao = u"CONSULTAS"_s;

void Ler(const TconfigINI& aConfig, const QString& aChave, QString& aValor)
{
    // The field's current value is passed as the default, so a missing key leaves the field
    // unchanged. Strings are trimmed.
    aValor = aConfig.ReadString(cSecao, aChave, aValor).trimmed();
}

void Ler(const TconfigINI& aConfig, const QString& aChave, int& aValor)
{
    aValor = aConfig.ReadInteger(cSecao, aChave, aValor);
}

} // namespace

namespace ConfigConsultas {

void Configurar(const TconfigINI& aConfig, TKarvoConsultaCNPJ& aConsulta)
{
    const auto lProvedor = [&](const QString& aChave, TProvedorCNPJ aPadrao) {
        const QString lNome = aConfig.ReadString(cSecao, aChave, QString()).trimmed();
        // A blank or missing name keeps the default provider, and any other name is resolved by
        // ProvedorDeNome.
        return lNome.isEmpty() ? aPadrao : TKarvoConsultaCNPJ::ProvedorDeNome(lNome);
    };
    aConsulta.Provedor = lProvedor(u"CNPJ_PROVEDOR"_s, aConsulta.Provedor);
    aConsulta.ProvedorAlternativo = lProvedor(u"CNPJ_PROVEDOR_ALTERNATIVO"_s, aConsulta.ProvedorAlternativo);
    Ler(aConfig, u"CNPJ_URL_BRASILAPI"_s, aConsulta.URLBrasilAPI);
    Ler(aConfig, u"CNPJ_URL_CNPJWS"_s, aConsulta.URLCNPJws);
    Ler(aConfig, u"CNPJ_URL_RECEITAWS"_s, aConsulta.URLReceitaWS);
    Ler(aConfig, u"TIMEOUT"_s, aConsulta.TimeOut);
}

void Configurar(const TconfigINI& aConfig, const TProtecaoDados& aProtecao, TKarvoCEP& aCEP)
{
    // Unlike the CNPJ providers, a missing key here selects VIACEP rather than keeping the
    // component's current value.
    const QString lNome = aConfig.ReadString(cSecao, u"CEP_PROVEDOR"_s, u"VIACEP"_s);
    aCEP.WebService = TKarvoCEP::WebServiceDeNome(lNome);
    Ler(aConfig, u"CEP_URL_VIACEP"_s, aCEP.URLViaCep);
    Ler(aConfig, u"CEP_URL_CEPABERTO"_s, aCEP.URLCepAberto);
    // The stored key goes through Desproteger, so config.ini may hold it in the protected form.
    aCEP.ChaveAcesso =
        aProtecao.Desproteger(aConfig.ReadString(cSecao, u"CEP_CHAVE_CEPABERTO"_s, QString()).trimmed());
    // The same TIMEOUT key also serves the CNPJ lookup.
    Ler(aConfig, u"TIMEOUT"_s, aCEP.TimeOut);
}

} // namespace ConfigConsultas
