#pragma once

class TKarvoCEP;
class TKarvoConsultaCNPJ;
class TProtecaoDados;
class TconfigINI;

// Settings of the internet lookups, section "CONSULTAS" of config.ini:
//   CNPJ_PROVEDOR / CNPJ_PROVEDOR_ALTERNATIVO   BRASILAPI, CNPJWS, RECEITAWS or NENHUM
//                                               (default BRASILAPI, then CNPJWS)
//   CNPJ_URL_BRASILAPI, CNPJ_URL_CNPJWS, CNPJ_URL_RECEITAWS   base addresses
//   CEP_PROVEDOR                                VIACEP (default, no key) or CEPABERTO
//   CEP_URL_VIACEP, CEP_URL_CEPABERTO           base addresses
//   CEP_CHAVE_CEPABERTO                         the installation's CEP Aberto key
//                                               (plain or in the protected form)
//   TIMEOUT                                     milliseconds per request (default 20000)
// A missing key keeps the component's default.
namespace ConfigConsultas {

void Configurar(const TconfigINI& aConfig, TKarvoConsultaCNPJ& aConsulta);
// Throws EKarvoDataException when a protected key cannot be read back.
void Configurar(const TconfigINI& aConfig, const TProtecaoDados& aProtecao, TKarvoCEP& aCEP);

} // namespace ConfigConsultas
