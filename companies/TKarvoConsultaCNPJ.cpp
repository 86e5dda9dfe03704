/*
 * Fetches a company's registration data by CNPJ from up to two public JSON services and keeps it
 * in the F* fields read by the header's accessors. Consulta validates the number, builds the
 * provider list and calls ConsultarProvedor for each until one reports Encontrado.
 * ConsultarProvedor sends the request, maps HTTP failures to a TResultado, and hands the parsed
 * object to that provider's reader, which fills the fields directly. After success Consulta can
 * resolve the municipality code through the owned TKarvoIBGE list and collapse spaces.
 */
#include "companies/TKarvoConsultaCNPJ.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "companies/TKarvoIBGE.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cNaoEncontrado =
    u"Não existe no Cadastro de Pessoas Jurídicas o número de CNPJ informado. Verifique se o mesmo foi "
    u"digitado corretamente."_s;

QString Digitos(const QString& aTexto)
{
    QString lSaida;
    for (const QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            lSaida += c;
    return lSaida;
}

// A member as text: numbers without exponent, null and absent as empty.
QString Texto(const QJsonObject& aObjeto, const QString& aMembro)
{
    // Numbers use fixed notation with no decimals, so 3550308 gives "3550308" and a fractional
    // value is rounded; strings are trimmed, so an all-blank value becomes empty.
    const QJsonValue v = aObjeto.value(aMembro);
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 0);
    return v.toString().trimmed();
}

QDate Data(const QString& aTexto)
{
    // The ISO form is tried on the first ten characters, so "2005-03-14T00:00:00" and "2005-03-14"
    // both give 14 March 2005; otherwise the whole text is read as day/month/year, and anything
    // else gives an invalid QDate.
    QDate d = QDate::fromString(aTexto.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(aTexto, u"dd/MM/yyyy"_s);
    return d;
}

QString FormatarCNPJ(const QString& aTexto)
{
    // When ManterAlfanumericos leaves 14 characters they are grouped 2.3.3/4-2, e.g.
    // "11222333000181" becomes "11.222.333/0001-81"; any other length returns the input unchanged.
    const QString aDigitos = ManterAlfanumericos(aTexto);
    if (aDigitos.size() != 14)
        return aTexto;
    return u"%1.%2.%3/%4-%5"_s.arg(aDigitos.mid(0, 2), aDigitos.mid(2, 3), aDigitos.mid(5, 3),
                                   aDigitos.mid(8, 4), aDigitos.mid(12, 2));
}

// CNAE code as the register writes it: 0600001 -> 06.00-0-01.
QString FormatarCNAE(const QString& aCodigo)
{
    // Digits are left-padded to seven, so "600001" becomes "0600001" and then the form above;
    // digits past the seventh are not shown, and no digits give an empty string.
    QString d = Digitos(aCodigo);
    if (d.isEmpty())
        return {};
    d = d.rightJustified(7, u'0');
    return u"%1.%2-%3-%4"_s.arg(d.mid(0, 2), d.mid(2, 2), d.mid(4, 1), d.mid(5, 2));
}

// An empty code leaves just the description and an empty description just the formatted code; both
// empty gives an empty string, which callers use to skip an entry.
QString CNAEComDescricao(const QString& aCodigo, const QString& aDescricao)
{
    const QString lCodigo = FormatarCNAE(aCodigo);
    if (lCodigo.isEmpty())
        return aDescricao;
    return aDescricao.isEmpty() ? lCodigo : lCodigo + u" - "_s + aDescricao;
}

// Legal nature as the register writes it: 2038 -> 203-8.
QString FormatarNatureza(const QString& aCodigo, const QString& aDescricao)
{
    const QString d = Digitos(aCodigo);
    // Only a four-digit code gets the dash; other lengths stay as plain digits, and with no code
    // the description alone is returned.
    const QString lCodigo = d.size() == 4 ? d.left(3) + u'-' + d.right(1) : d;
    return lCodigo.isEmpty() ? aDescricao : lCodigo + u" - "_s + aDescricao;
}

QString FormatarTelefone(const QString& aDDD, const QString& aNumero)
{
    const QString n = Digitos(aNumero);
    if (n.isEmpty())
        return {};
    // The dash goes before the last four digits, so DDD "11" and "33334444" give "(11) 3333-4444";
    // four digits or fewer get no dash, no DDD drops the parentheses, and no digits give an empty
    // string.
    const QString lNumero = n.size() > 4 ? n.left(n.size() - 4) + u'-' + n.right(4) : n;
    const QString ddd = Digitos(aDDD);
    return ddd.isEmpty() ? lNumero : u"(%1) %2"_s.arg(ddd, lNumero);
}

QString FormatarCEP(const QString& aCEP)
{
    const QString d = Digitos(aCEP);
    // Five digits or fewer are returned bare; more get a dash after the fifth, so "01310100" gives
    // "01310-100".
    return d.size() > 5 ? d.left(5) + u'-' + d.mid(5) : d;
}

QString SemEspacosDuplos(const QString& aTexto)
{
    return aTexto.simplified();
}

} // namespace

TKarvoConsultaCNPJ::TKarvoConsultaCNPJ() : FIBGE(std::make_unique<TKarvoIBGE>())
{
    FIBGE->IgnorarCaixaEAcentos = true;
    IsUTF8 = true;
    TimeOut = 20000;
}

TKarvoConsultaCNPJ::~TKarvoConsultaCNPJ() = default;

QString TKarvoConsultaCNPJ::NomeProvedor(TProvedorCNPJ aProvedor)
{
    switch (aProvedor) {
    case TProvedorCNPJ::pcBrasilAPI:
        return u"BrasilAPI"_s;
    case TProvedorCNPJ::pcCNPJws:
        return u"CNPJ.ws"_s;
    case TProvedorCNPJ::pcReceitaWS:
        return u"ReceitaWS"_s;
    case TProvedorCNPJ::pcNenhum:
        break;
    }
    return u"nenhum"_s;
}

TProvedorCNPJ TKarvoConsultaCNPJ::ProvedorDeNome(const QString& aNome)
{
    // Upper-casing and deleting dots let "CNPJ.ws", "cnpjws" and " BrasilAPI " match, so every
    // name NomeProvedor returns maps back to its own value.
    const QString n = aNome.trimmed().toUpper().remove(u'.');
    if (n == u"BRASILAPI"_s)
        return TProvedorCNPJ::pcBrasilAPI;
    if (n == u"CNPJWS"_s)
        return TProvedorCNPJ::pcCNPJws;
    if (n == u"RECEITAWS"_s)
        return TProvedorCNPJ::pcReceitaWS;
    return TProvedorCNPJ::pcNenhum;
}

void TKarvoConsultaCNPJ::Clear()
{
    // Runs before the first provider and after each failed one, so fields a reader filled before
    // failing never mix with the next provider's answer.
    FProvedorUsado = TProvedorCNPJ::pcNenhum;
    FCNPJ.clear();
    FEmpresaTipo.clear();
    FAbertura = QDate();
    FRazaoSocial.clear();
    FFantasia.clear();
    FPorte.clear();
    FCNAE1.clear();
    FCNAE2.clear();
    FEndereco.clear();
    FNumero.clear();
    FComplemento.clear();
    FCEP.clear();
    FBairro.clear();
    FCidade.clear();
    FUF.clear();
    FSituacao.clear();
    FDataSituacao = QDate();
    FNaturezaJuridica.clear();
    FEndEletronico.clear();
    FTelefone.clear();
    FEFR.clear();
    FMotivoSituacaoCad.clear();
    FIBGE_Municipio.clear();
}

bool TKarvoConsultaCNPJ::Consulta(const QString& aCNPJ, bool aRemoverEspacosDuplos)
{
    // A CNPJ may hold letters: the services are asked with them (in capitals).
    const QString lDigitos = ManterAlfanumericos(aCNPJ);
    // A number ConferirCNPJ rejects raises its message before Clear, so no request is made and the
    // previous results stay in place.
    if (const QString lErro = ConferirCNPJ(lDigitos); !lErro.isEmpty())
        throw EKarvoConsultaCNPJException(lErro);
    Clear();

    QList<TProvedorCNPJ> lProvedores;
    // Duplicates and pcNenhum are dropped: equal settings query one service once, and two pcNenhum
    // settings raise below.
    for (TProvedorCNPJ p : {Provedor, ProvedorAlternativo})
        if (p != TProvedorCNPJ::pcNenhum && !lProvedores.contains(p))
            lProvedores << p;
    if (lProvedores.isEmpty())
        throw EKarvoConsultaCNPJException(u"Nenhum serviço de consulta de CNPJ configurado."_s);

    // Each provider is tried in turn: one that limits the rate, times out or
    // answers "not found" from a stale cache does not end the lookup.
    QList<TResultado> lResultados;
    QStringList lDetalhes;
    for (TProvedorCNPJ p : lProvedores) {
        QString lDetalhe;
        const TResultado r = ConsultarProvedor(p, lDigitos, lDetalhe);
        // The first Encontrado stops the loop; clearing lResultados there is what marks success
        // for the check below.
        if (r == TResultado::Encontrado) {
            FProvedorUsado = p;
            lResultados.clear();
            break;
        }
        lResultados << r;
        lDetalhes << NomeProvedor(p) + u": "_s + lDetalhe;
        Clear();
    }
    // Any NaoEncontrado wins, then any Invalido; the rate-limit, time-out and no-network messages
    // need every provider to agree, so a limit from one and a time-out from the other fall to the
    // generic message listing each "Name: detail" line.
    if (!lResultados.isEmpty()) {
        if (lResultados.contains(TResultado::NaoEncontrado))
            throw EKarvoConsultaCNPJException(cNaoEncontrado);
        if (lResultados.contains(TResultado::Invalido))
            throw EKarvoConsultaCNPJException(u"CNPJ inválido segundo o serviço de consulta.\r\n\r\n"_s +
                                              lDetalhes.join(u"\r\n"_s));
        const auto todos = [&](TResultado aR) { return lResultados.count(aR) == lResultados.size(); };
        if (todos(TResultado::Limite))
            throw EKarvoConsultaCNPJException(
                u"Limite de consultas do serviço de CNPJ atingido. Aguarde alguns "
                u"minutos e tente novamente."_s);
        if (todos(TResultado::Tempo))
            throw EKarvoConsultaCNPJException(u"O serviço de consulta de CNPJ não respondeu a tempo. Tente "
                                              u"novamente em alguns instantes."_s);
        if (todos(TResultado::SemConexao))
            throw EKarvoConsultaCNPJException(u"Não foi possível conectar ao serviço de consulta de CNPJ. "
                                              u"Verifique a conexão com a internet.\r\n\r\n"_s +
                                              lDetalhes.join(u"\r\n"_s));
        throw EKarvoConsultaCNPJException(u"Não foi possível consultar o CNPJ.\r\n\r\n"_s +
                                          lDetalhes.join(u"\r\n"_s));
    }

    if (!FCidade.isEmpty() && PesquisarIBGE) {
        // The service's code is saved and the field cleared, so a code from the list replaces it
        // only on an exact match.
        const QString lCodigoServico = FIBGE_Municipio;
        FIBGE_Municipio.clear();
        const QString lNome = TKarvoIBGE::RemoverAcentos(FCidade).toUpper();
        // The search's return value is not used; a city must equal the name with accents removed
        // in upper case, and the UF exactly, so a partial name hit is ignored.
        FIBGE->BuscarPorNome(FCidade, FUF, false);
        for (const TKarvoIBGECidade& c : FIBGE->CidadesEncontradas())
            if (TKarvoIBGE::RemoverAcentos(c.Municipio).toUpper() == lNome && c.UF == FUF) {
                FIBGE_Municipio = QString::number(c.CodMunicipio);
                break;
            }
        // A name the list does not know (a recent renaming) keeps the service's own code.
        if (FIBGE_Municipio.isEmpty())
            FIBGE_Municipio = lCodigoServico;
    } else if (!PesquisarIBGE) {
        // With PesquisarIBGE off the code is dropped even when the service sent one; with it on
        // but no city, the service's code is kept.
        FIBGE_Municipio.clear();
    }

    if (FRazaoSocial.trimmed().isEmpty())
        throw EKarvoConsultaCNPJException(u"Não foi possível obter os dados."_s);
    if (aRemoverEspacosDuplos) {
        // simplified also trims the ends and turns line breaks and tabs into single spaces; only
        // these seven fields are touched, not CNPJ, CEP or phone.
        for (QString* t :
             {&FRazaoSocial, &FFantasia, &FEndereco, &FNumero, &FComplemento, &FBairro, &FCidade})
            *t = SemEspacosDuplos(*t);
    }
    return true;
}

TKarvoConsultaCNPJ::TResultado
TKarvoConsultaCNPJ::ConsultarProvedor(TProvedorCNPJ aProvedor, const QString& aDigitos, QString& aDetalhe)
{
    QString lBase;
    switch (aProvedor) {
    case TProvedorCNPJ::pcBrasilAPI:
        lBase = URLBrasilAPI;
        break;
    case TProvedorCNPJ::pcCNPJws:
        lBase = URLCNPJws;
        break;
    case TProvedorCNPJ::pcReceitaWS:
        lBase = URLReceitaWS;
        break;
    case TProvedorCNPJ::pcNenhum:
        return TResultado::Falha;
    }
    if (!lBase.endsWith(u'/'))
        lBase += u'/';
    LimparRequisicao();
    RequestHeaders << u"Accept: application/json"_s;
    int lCodigo = 200;
    try {
        HTTPGet(lBase + aDigitos);
    } catch (const EKarvoHTTPException& e) {
        // The exception message stays as the detail only for the no-connection case; the other
        // branches overwrite it.
        aDetalhe = e.Message();
        switch (e.Falha()) {
        case TFalhaHTTP::TempoEsgotado:
            aDetalhe = u"tempo de espera esgotado"_s;
            return TResultado::Tempo;
        case TFalhaHTTP::SemConexao:
            return TResultado::SemConexao;
        case TFalhaHTTP::Resposta:
            break;
        }
        lCodigo = e.ResultCode();
        if (lCodigo == 429) {
            aDetalhe = u"limite de consultas atingido"_s;
            return TResultado::Limite;
        }
        if (lCodigo == 404) {
            aDetalhe = u"CNPJ não encontrado"_s;
            return TResultado::NaoEncontrado;
        }
        if (lCodigo == 400) {
            // For 400 the body is read as JSON with "detalhes" preferred over "message"; an
            // unreadable body yields an empty object, so the fixed text is used.
            const QJsonObject o = QJsonDocument::fromJson(e.Corpo()).object();
            const QString m = o.contains(u"detalhes"_s) ? Texto(o, u"detalhes"_s) : Texto(o, u"message"_s);
            aDetalhe = m.isEmpty() ? u"requisição recusada (400)"_s : m;
            return TResultado::Invalido;
        }
        aDetalhe = u"resposta HTTP %1"_s.arg(lCodigo);
        return TResultado::Falha;
    }

    QJsonParseError lErro;
    const QJsonDocument lDoc = QJsonDocument::fromJson(RespBody(), &lErro);
    // A body that is not a JSON object is a Falha even with a success status.
    if (lErro.error != QJsonParseError::NoError || !lDoc.isObject()) {
        aDetalhe = u"resposta em formato inesperado"_s;
        return TResultado::Falha;
    }
    const QJsonObject o = lDoc.object();
    bool lLido = false;
    TResultado lResultado = TResultado::Encontrado;
    switch (aProvedor) {
    case TProvedorCNPJ::pcBrasilAPI:
        lLido = LerBrasilAPI(o);
        break;
    case TProvedorCNPJ::pcCNPJws:
        lLido = LerCNPJws(o);
        break;
    case TProvedorCNPJ::pcReceitaWS:
        // Only this reader can end with a result other than Encontrado, taken from the answer's
        // "status" and message.
        lLido = LerReceitaWS(o, lResultado, aDetalhe);
        if (!lLido)
            return lResultado;
        break;
    case TProvedorCNPJ::pcNenhum:
        break;
    }
    // A reader that returned false, or an answer without a name, counts as Falha so Consulta moves
    // to the next provider.
    if (!lLido || FRazaoSocial.isEmpty()) {
        aDetalhe = u"resposta sem a razão social"_s;
        return TResultado::Falha;
    }
    return TResultado::Encontrado;
}

bool TKarvoConsultaCNPJ::LerBrasilAPI(const QJsonObject& o)
{
    // Always returns true; success is judged afterwards by ConsultarProvedor's check of
    // FRazaoSocial.
    FCNPJ = FormatarCNPJ(Texto(o, u"cnpj"_s));
    FEmpresaTipo = Texto(o, u"descricao_identificador_matriz_filial"_s);
    FAbertura = Data(Texto(o, u"data_inicio_atividade"_s));
    FRazaoSocial = Texto(o, u"razao_social"_s);
    FFantasia = Texto(o, u"nome_fantasia"_s);
    FPorte = Texto(o, u"porte"_s);
    FCNAE1 = CNAEComDescricao(Texto(o, u"cnae_fiscal"_s), Texto(o, u"cnae_fiscal_descricao"_s));
    for (const QJsonValue& v : o.value(u"cnaes_secundarios"_s).toArray()) {
        const QJsonObject c = v.toObject();
        const QString t = CNAEComDescricao(Texto(c, u"codigo"_s), Texto(c, u"descricao"_s));
        // Entries whose code reads as zero, or has no digits, are kept out of FCNAE2.
        if (!t.isEmpty() && Digitos(Texto(c, u"codigo"_s)).toLongLong() != 0)
            FCNAE2 << t.simplified();
    }
    const QString lTipo = Texto(o, u"descricao_tipo_de_logradouro"_s);
    FEndereco = (lTipo.isEmpty() ? QString() : lTipo + u' ') + Texto(o, u"logradouro"_s);
    FNumero = Texto(o, u"numero"_s);
    FComplemento = Texto(o, u"complemento"_s);
    FCEP = FormatarCEP(Texto(o, u"cep"_s));
    FBairro = Texto(o, u"bairro"_s);
    FCidade = Texto(o, u"municipio"_s);
    FUF = Texto(o, u"uf"_s);
    FSituacao = Texto(o, u"descricao_situacao_cadastral"_s);
    FDataSituacao = Data(Texto(o, u"data_situacao_cadastral"_s));
    FNaturezaJuridica =
        FormatarNatureza(Texto(o, u"codigo_natureza_juridica"_s), Texto(o, u"natureza_juridica"_s));
    FEndEletronico = Texto(o, u"email"_s);
    // The phone arrives as one digit string with the area code first: "1133334444" splits into
    // "11" and "33334444" and becomes "(11) 3333-4444"; two digits or fewer give no phone.
    const QString lFone = Digitos(Texto(o, u"ddd_telefone_1"_s));
    FTelefone = lFone.size() > 2 ? FormatarTelefone(lFone.left(2), lFone.mid(2)) : QString();
    FEFR = Texto(o, u"ente_federativo_responsavel"_s);
    FMotivoSituacaoCad = Texto(o, u"descricao_motivo_situacao_cadastral"_s);
    FIBGE_Municipio = Texto(o, u"codigo_municipio_ibge"_s);
    return true;
}

bool TKarvoConsultaCNPJ::LerCNPJws(const QJsonObject& o)
{
    // Most fields sit in the nested "estabelecimento" object; without it the reader returns false
    // and the provider counts as a failure.
    const QJsonObject e = o.value(u"estabelecimento"_s).toObject();
    if (e.isEmpty())
        return false;
    FCNPJ = FormatarCNPJ(Texto(e, u"cnpj"_s));
    FEmpresaTipo = Texto(e, u"tipo"_s).toUpper();
    FAbertura = Data(Texto(e, u"data_inicio_atividade"_s));
    FRazaoSocial = Texto(o, u"razao_social"_s);
    FFantasia = Texto(e, u"nome_fantasia"_s);
    FPorte = Texto(o.value(u"porte"_s).toObject(), u"descricao"_s).toUpper();
    const QJsonObject lPrincipal = e.value(u"atividade_principal"_s).toObject();
    // Codes come from "subclasse"; unlike LerBrasilAPI, secondary entries are kept whenever
    // CNAEComDescricao gives text, and tipo, porte, city and situação are upper-cased.
    FCNAE1 = CNAEComDescricao(Texto(lPrincipal, u"subclasse"_s), Texto(lPrincipal, u"descricao"_s));
    for (const QJsonValue& v : e.value(u"atividades_secundarias"_s).toArray()) {
        const QJsonObject c = v.toObject();
        const QString t = CNAEComDescricao(Texto(c, u"subclasse"_s), Texto(c, u"descricao"_s));
        if (!t.isEmpty())
            FCNAE2 << t.simplified();
    }
    const QString lTipo = Texto(e, u"tipo_logradouro"_s);
    FEndereco = (lTipo.isEmpty() ? QString() : lTipo + u' ') + Texto(e, u"logradouro"_s);
    FNumero = Texto(e, u"numero"_s);
    FComplemento = Texto(e, u"complemento"_s);
    FCEP = FormatarCEP(Texto(e, u"cep"_s));
    FBairro = Texto(e, u"bairro"_s);
    const QJsonObject lCidade = e.value(u"cidade"_s).toObject();
    FCidade = Texto(lCidade, u"nome"_s).toUpper();
    FUF = Texto(e.value(u"estado"_s).toObject(), u"sigla"_s);
    FSituacao = Texto(e, u"situacao_cadastral"_s).toUpper();
    FDataSituacao = Data(Texto(e, u"data_situacao_cadastral"_s));
    const QJsonObject lNatureza = o.value(u"natureza_juridica"_s).toObject();
    FNaturezaJuridica = FormatarNatureza(Texto(lNatureza, u"id"_s), Texto(lNatureza, u"descricao"_s));
    FEndEletronico = Texto(e, u"email"_s);
    FTelefone = FormatarTelefone(Texto(e, u"ddd1"_s), Texto(e, u"telefone1"_s));
    FEFR = Texto(o, u"responsavel_federativo"_s);
    FMotivoSituacaoCad = Texto(e, u"motivo_situacao_cadastral"_s);
    FIBGE_Municipio = Texto(lCidade, u"ibge_id"_s);
    return true;
}

bool TKarvoConsultaCNPJ::LerReceitaWS(const QJsonObject& o, TResultado& aResultado, QString& aDetalhe)
{
    // This service reports its errors in "status" whatever the HTTP code.
    if (Texto(o, u"status"_s).toUpper() != u"OK"_s) {
        // The message picks the result: "too many" gives Limite, "inválido" Invalido, "rejeitado"
        // or "not in cache" NaoEncontrado, anything else Falha; a NaoEncontrado here still lets
        // the other provider succeed.
        aDetalhe = Texto(o, u"message"_s);
        const QString m = aDetalhe.toLower();
        if (m.contains(u"too many"_s))
            aResultado = TResultado::Limite;
        else if (m.contains(u"inválido"_s))
            aResultado = TResultado::Invalido;
        else if (m.contains(u"rejeitado"_s) || m.contains(u"not in cache"_s))
            aResultado = TResultado::NaoEncontrado;
        else
            aResultado = TResultado::Falha;
        return false;
    }
    // Values stay as the service writes them, with only CEP and dates reformatted; FIBGE_Municipio
    // is not set, so it stays empty from Clear unless Consulta's IBGE lookup fills it.
    FCNPJ = Texto(o, u"cnpj"_s);
    FEmpresaTipo = Texto(o, u"tipo"_s);
    FAbertura = Data(Texto(o, u"abertura"_s));
    FRazaoSocial = Texto(o, u"nome"_s);
    FFantasia = Texto(o, u"fantasia"_s);
    FPorte = Texto(o, u"porte"_s);
    const QJsonArray lPrincipal = o.value(u"atividade_principal"_s).toArray();
    if (!lPrincipal.isEmpty()) {
        // Only the first main activity is used, and FCNAE1 stays empty when the list is empty.
        const QJsonObject c = lPrincipal.first().toObject();
        FCNAE1 = Texto(c, u"code"_s) + u" - "_s + Texto(c, u"text"_s);
    }
    for (const QJsonValue& v : o.value(u"atividades_secundarias"_s).toArray()) {
        const QJsonObject c = v.toObject();
        if (Digitos(Texto(c, u"code"_s)).toLongLong() != 0)
            FCNAE2 << QString(Texto(c, u"code"_s) + u" - "_s + Texto(c, u"text"_s)).simplified();
    }
    FEndereco = Texto(o, u"logradouro"_s);
    FNumero = Texto(o, u"numero"_s);
    FComplemento = Texto(o, u"complemento"_s);
    FCEP = FormatarCEP(Texto(o, u"cep"_s));
    FBairro = Texto(o, u"bairro"_s);
    FCidade = Texto(o, u"municipio"_s);
    FUF = Texto(o, u"uf"_s);
    FSituacao = Texto(o, u"situacao"_s);
    FDataSituacao = Data(Texto(o, u"data_situacao"_s));
    FNaturezaJuridica = Texto(o, u"natureza_juridica"_s);
    FEndEletronico = Texto(o, u"email"_s);
    FTelefone = Texto(o, u"telefone"_s);
    FEFR = Texto(o, u"efr"_s);
    FMotivoSituacaoCad = Texto(o, u"motivo_situacao"_s);
    return true;
}
