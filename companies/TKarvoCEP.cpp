/*
 * Looks up the address of an eight-digit postal code through one of two JSON web services and
 * keeps the results in FEnderecos. BuscarPorCEP reduces the input to digits, checks it, clears
 * earlier results and dispatches on WebService to BuscarViaCep or BuscarCepAberto. Both send their
 * request through Consultar, which turns HTTP failures into EKarvoCEPException messages. When
 * PesquisarIBGE is set, CompletarIBGE then fills missing municipality codes from the owned
 * TKarvoIBGE list.
 */
#include "companies/TKarvoCEP.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "companies/TKarvoIBGE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Numbers are written with up to 15 significant digits, so an "ibge" of 3550308 gives "3550308"
// and an altitude of 760.5 gives "760.5"; absent, null, bool or other non-string values give an
// empty string.
QString Texto(const QJsonObject& aObjeto, const QString& aMembro)
{
    const QJsonValue v = aObjeto.value(aMembro);
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Keeps only ASCII 0 to 9, so "01310-100" becomes "01310100"; used both to validate the CEP and to
// test whether a code holds any digit.
QString Digitos(const QString& aTexto)
{
    QString lSaida;
    for (const QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            lSaida += c;
    return lSaida;
}

} // namespace

TKarvoCEP::TKarvoCEP() : FIBGE(std::make_unique<TKarvoIBGE>())
{
    FIBGE->IgnorarCaixaEAcentos = true;
    TimeOut = 20000;
}

TKarvoCEP::~TKarvoCEP() = default;

TKarvoCEPWebService TKarvoCEP::WebServiceDeNome(const QString& aNome)
{
    // Surrounding spaces and case are ignored, so "ViaCEP", " wsViaCep " and "VIACEP" all give
    // wsViaCep; names of the enum's other members also give wsNenhum.
    const QString n = aNome.trimmed().toLower();
    if (n == u"viacep"_s || n == u"wsviacep"_s)
        return TKarvoCEPWebService::wsViaCep;
    if (n == u"cepaberto"_s || n == u"wscepaberto"_s)
        return TKarvoCEPWebService::wsCepAberto;
    return TKarvoCEPWebService::wsNenhum;
}

int TKarvoCEP::BuscarPorCEP(const QString& aCEP)
{
    // Cleared first, so a call that throws below leaves no addresses from an earlier lookup.
    FEnderecos.clear();
    const QString lCEP = Digitos(aCEP);
    if (lCEP.isEmpty())
        throw EKarvoCEPException(u"CEP deve ser informado"_s);
    // Separators are ignored but exactly eight digits are required: "01310-100" passes, while
    // "1310-100" has seven and raises with the trimmed text as typed.
    if (lCEP.size() != 8)
        throw EKarvoCEPException(u"CEP inválido: \"%1\". O CEP deve ter 8 dígitos."_s.arg(aCEP.trimmed()));
    switch (WebService) {
    case TKarvoCEPWebService::wsNenhum:
        throw EKarvoCEPException(u"Nenhum WebService selecionado"_s);
    case TKarvoCEPWebService::wsViaCep:
        BuscarViaCep(lCEP);
        break;
    case TKarvoCEPWebService::wsCepAberto:
        BuscarCepAberto(lCEP);
        break;
    default:
        throw EKarvoCEPException(
            u"WebService de CEP não disponível nesta versão; use ViaCEP ou CEP Aberto."_s);
    }
    if (PesquisarIBGE)
        CompletarIBGE();
    // ViaCep adds at most one address and CepAberto one per object read; a CEP the service does
    // not know returns 0 rather than throwing.
    return int(FEnderecos.size());
}

void TKarvoCEP::Consultar(const QString& aURL)
{
    try {
        HTTPGet(aURL);
    } catch (const EKarvoHTTPException& e) {
        // Time-out and connection failures get their own messages; a failure with a server answer
        // is judged by its status code, and any other code rethrows the original HTTP exception.
        switch (e.Falha()) {
        case TFalhaHTTP::TempoEsgotado:
            throw EKarvoCEPException(u"O serviço de consulta de CEP não respondeu a tempo. Tente novamente "
                                     u"em alguns instantes."_s);
        case TFalhaHTTP::SemConexao:
            throw EKarvoCEPException(u"Não foi possível conectar ao serviço de consulta de CEP. Verifique a "
                                     u"conexão com a internet.\r\n\r\n"_s +
                                     e.Message());
        case TFalhaHTTP::Resposta:
            break;
        }
        if (e.ResultCode() == 400)
            throw EKarvoCEPException(u"CEP inválido: o serviço de consulta recusou o número informado."_s);
        if (e.ResultCode() == 401 || e.ResultCode() == 403)
            throw EKarvoCEPException(
                u"A Chave de Acesso do WebService CepAberto foi recusada. Confira a chave "
                u"informada no config.ini."_s);
        if (e.ResultCode() == 429)
            throw EKarvoCEPException(
                u"Limite de consultas do serviço de CEP atingido. Aguarde alguns minutos e "
                u"tente novamente."_s);
        throw;
    }
}

void TKarvoCEP::BuscarViaCep(const QString& aCEP)
{
    LimparRequisicao();
    // A trailing slash is added only when missing, so the request for 01310100 is the base
    // followed by "01310100/json/".
    const QString lBase = URLViaCep.endsWith(u'/') ? URLViaCep : URLViaCep + u'/';
    Consultar(lBase + aCEP + u"/json/"_s);
    const QJsonDocument lDoc = QJsonDocument::fromJson(RespBody());
    if (!lDoc.isObject())
        throw EKarvoCEPException(u"Resposta inválida do serviço de consulta de CEP."_s);
    const QJsonObject o = lDoc.object();
    // Not found: {"erro": "true"} today, {"erro": true} in older answers.
    const QJsonValue lErro = o.value(u"erro"_s);
    // A not-found answer, or an object without "cep", adds nothing and is not an error.
    if (lErro.toBool() || lErro.toString() == u"true"_s || Texto(o, u"cep"_s).isEmpty())
        return;
    TKarvoCEPEndereco e;
    e.CEP = Texto(o, u"cep"_s);
    e.Logradouro = Texto(o, u"logradouro"_s);
    e.Complemento = Texto(o, u"complemento"_s);
    e.Bairro = Texto(o, u"bairro"_s);
    e.Municipio = Texto(o, u"localidade"_s);
    e.UF = Texto(o, u"uf"_s);
    e.CodigoIBGE = Texto(o, u"ibge"_s);
    FEnderecos.push_back(e);
}

void TKarvoCEP::BuscarCepAberto(const QString& aCEP)
{
    if (ChaveAcesso.trimmed().isEmpty())
        throw EKarvoCEPException(u"O WebService CepAberto necessita de uma Chave de Acesso.\r"
                                 u"Acesse o site, crie uma conta e pegue sua Chave de Acesso em APIKey!"_s);
    LimparRequisicao();
    RequestHeaders << u"Authorization: Token token=\"%1\""_s.arg(ChaveAcesso.trimmed());
    const QString lBase = URLCepAberto.endsWith(u'/') ? URLCepAberto : URLCepAberto + u'/';
    Consultar(lBase + u"cep?cep="_s + aCEP);
    // "\r\n" pairs are deleted before splitting on bare '\n', so a document laid out over CRLF
    // lines is rejoined and parsed whole, while objects separated by bare '\n' are read one per
    // line; blank or unparsable lines are skipped.
    QString lResposta = QString::fromUtf8(RespBody());
    lResposta.remove(u"\r\n"_s);
    bool lAlgumObjeto = false;
    for (const QString& lLinha : lResposta.split(u'\n')) {
        if (lLinha.trimmed().isEmpty())
            continue;
        const QJsonDocument lDoc = QJsonDocument::fromJson(lLinha.toUtf8());
        if (!lDoc.isObject())
            continue;
        // Any parsed object, even one without "cep", counts as a readable answer, so an unknown
        // CEP gives zero addresses instead of the invalid-answer error below.
        lAlgumObjeto = true;
        const QJsonObject o = lDoc.object();
        if (Texto(o, u"cep"_s).isEmpty())
            continue;
        const QJsonObject lCidade = o.value(u"cidade"_s).toObject();
        TKarvoCEPEndereco e;
        e.CEP = Texto(o, u"cep"_s);
        e.Logradouro = Texto(o, u"logradouro"_s);
        e.Complemento = Texto(o, u"complemento"_s);
        e.Bairro = Texto(o, u"bairro"_s);
        e.Municipio = Texto(lCidade, u"nome"_s);
        e.UF = Texto(o.value(u"estado"_s).toObject(), u"sigla"_s);
        e.CodigoIBGE = Texto(lCidade, u"ibge"_s);
        e.Altitude = Texto(o, u"altitude"_s);
        e.Latitude = Texto(o, u"latitude"_s);
        e.Longitude = Texto(o, u"longitude"_s);
        FEnderecos.push_back(e);
    }
    if (!lAlgumObjeto)
        throw EKarvoCEPException(u"Resposta inválida do serviço de consulta de CEP."_s);
}

void TKarvoCEP::CompletarIBGE()
{
    for (TKarvoCEPEndereco& e : FEnderecos) {
        // An address is skipped when its code already holds a digit or it has no municipality
        // name.
        if (!Digitos(e.CodigoIBGE).isEmpty() || e.Municipio.trimmed().isEmpty())
            continue;
        // When the name search finds one or more cities, only the first is used.
        if (FIBGE->BuscarPorNome(e.Municipio, e.UF, true) > 0)
            e.CodigoIBGE = QString::number(FIBGE->CidadesEncontradas().front().CodMunicipio);
    }
}
