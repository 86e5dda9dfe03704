#pragma once

#include <functional>

class RecordSet;
class TEmitenteClass;
class TProtecaoDados;
class TdtmDefault;

// The rules the data module's company and configuration record sets apply
// whatever window edits them. Installed once at start-up, after the data
// module and the current company exist; all three must outlive the rules.
//
// tabEMPRESA: a new row gets series 0; when stored, a new row gets the next
// ID_EMPRESA and its creation time, and a CNPJ with digits must pass the
// validator (its message is raised, the row is not stored); CNPJ,
// IE_ESTADUAL, TELEFONE and CELULAR keep only digits; tabCIDADES_UF opens
// and closes with it.
//
// tabCERTIFICADO_CONFIG: opens on the current company's row of model 58; a
// new row gets the defaults of a new configuration; when stored, a new row
// gets the next ID_CERTIFICADOCONFIG of the company, the mail columns are
// required when mail sending is on, the manual time zone when the manual mode
// is chosen, the required-field check runs, and the three passwords are
// written in the protected form.
namespace RegrasCadastro {

// aValidarObrigatorios: the required-field check (the window layer's one
// also focuses the control); empty means a check without windows.
void Instalar(TdtmDefault& aDtm, TEmitenteClass& aEmitente, const TProtecaoDados& aProtecao,
              std::function<void(const RecordSet&)> aValidarObrigatorios = {});

// The password columns of CERTIFICADO_CONFIG.
inline constexpr const char* cColunasSenha[] = {"CERTIFICADO_SENHA", "WS_PROXY_SENHA", "EMAIL_SENHA"};

} // namespace RegrasCadastro
