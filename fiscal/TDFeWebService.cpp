/*
 * Base of one web-service call. Executar initialises URL, service and action through descendant
 * hooks, builds the message and the SOAP envelope, saves the request, transmits, runs
 * TratarResposta, then logs and saves the response; FinalizarServico runs on success and failure.
 * The base hooks raise EKarvoDFeException and must be overridden. The steps share public fields:
 * each reads what the previous step wrote into URL, Servico, SoapAction, DadosMsg, EnvelopeSoap,
 * RetornoWS and RetWS.
 */
#include "fiscal/TDFeWebService.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

// Defaults to SOAP 1.2 with nfeCabecMsg and nfeDadosMsg elements. FNomeClasse appears in every
// error and log message.
TDFeWebService::TDFeWebService(TKarvoDFe& AOwner) : FPOwner(AOwner), FNomeClasse(u"TDFeWebService"_s)
{
    SoapVersion = u"soap12"_s;
    SoapEnvelopeAtributtes = u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""_s;
    HeaderElement = u"nfeCabecMsg"_s;
    BodyElement = u"nfeDadosMsg"_s;
}

TDFeWebService::~TDFeWebService() = default;

// Example: "DefinirURL não implementado para: TDFeWebService".
void TDFeWebService::NaoImplementado(const QString& AOperacao) const
{
    throw EKarvoDFeException(AOperacao + u" não implementado para: "_s + FNomeClasse);
}

// Clears only per-call data. URL, the SOAP settings and ArqEnv/ArqResp keep their values until a
// hook overwrites them.
void TDFeWebService::Clear()
{
    Servico.clear();
    SoapAction.clear();
    DadosMsg.clear();
    EnvelopeSoap.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
}

// The second argument is ignored. The owner's FazerLog gets a fresh flag whose value is not read
// afterwards.
void TDFeWebService::GerarLog(const QString& AMsg, bool)
{
    // Shown to the user only through a log handler: the core opens no window.
    bool tratado = false;
    FPOwner.FazerLog(AMsg, tratado);
}

void TDFeWebService::GerarException(const QString& AMsg, const std::exception* E)
{
    FPOwner.GerarException(AMsg, E);
}

// Each missing item is reported through the owner's GerarException. A SoapAction of "*" passes the
// emptiness check and is then cleared, so a descendant can ask for a call with no action.
void TDFeWebService::InicializarServico()
{
    Clear();
    DefinirURL();
    if (URL.isEmpty())
        GerarException(u"URL não definida para: "_s + FNomeClasse);
    DefinirServicoEAction();
    if (Servico.isEmpty())
        GerarException(u"Servico não definido para: "_s + FNomeClasse);
    if (SoapAction.isEmpty())
        GerarException(u"SoapAction não definido para: "_s + FNomeClasse);
    if (SoapAction == u"*"_s)
        SoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction()
{
    NaoImplementado(u"DefinirServicoEAction"_s);
}

void TDFeWebService::DefinirURL()
{
    NaoImplementado(u"DefinirURL"_s);
}

void TDFeWebService::DefinirDadosMsg()
{
    NaoImplementado(u"DefinirDadosMsg"_s);
}

bool TDFeWebService::TratarResposta()
{
    NaoImplementado(u"TratarResposta"_s);
}

QString TDFeWebService::GerarVersaoDadosSoap()
{
    NaoImplementado(u"GerarVersaoDadosSoap"_s);
}

QString TDFeWebService::GetUrlWsd() const
{
    return FPOwner.GetNameSpaceURI() + u"/wsdl/"_s;
}

// Example: UF code 35 gives "<cUF>35</cUF>".
QString TDFeWebService::GerarUFSoap() const
{
    return u"<cUF>"_s + QString::number(FPOwner.Configuracoes().WebServices().UFCodigo()) + u"</cUF>"_s;
}

// The header content is the cUF element followed by the version text from the descendant's
// GerarVersaoDadosSoap.
QString TDFeWebService::GerarCabecalhoSoap()
{
    return GerarUFSoap() + GerarVersaoDadosSoap();
}

// Produces <soap12:Envelope attrs>, an optional Header wrapping nfeCabecMsg, and a Body wrapping
// nfeDadosMsg. Both wrappers use Servico as their namespace. An empty HeaderElement omits the
// Header entirely, and DadosMsg is inserted as text without escaping.
QString TDFeWebService::MontarEnvelope() const
{
    // GerarCabecalhoSoap may complete VersaoServico, so it is not const.
    auto* self = const_cast<TDFeWebService*>(this);
    QString texto = u"<"_s + SoapVersion + u":Envelope "_s + SoapEnvelopeAtributtes + u">"_s;
    if (!HeaderElement.isEmpty())
        texto += u"<"_s + SoapVersion + u":Header><"_s + HeaderElement + u" xmlns=\""_s + Servico + u"\">"_s +
                 self->GerarCabecalhoSoap() + u"</"_s + HeaderElement + u"></"_s + SoapVersion +
                 u":Header>"_s;
    texto += u"<"_s + SoapVersion + u":Body><"_s + BodyElement + u" xmlns=\""_s + Servico + u"\">"_s +
             QString::fromUtf8(DadosMsg) + u"</"_s + BodyElement + u"></"_s + SoapVersion + u":Body></"_s +
             SoapVersion + u":Envelope>"_s;
    return texto;
}

void TDFeWebService::DefinirEnvelopeSoap()
{
    EnvelopeSoap = MontarEnvelope().toUtf8();
}

QString TDFeWebService::GerarPrefixoArquivo() const
{
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
}

// Names look like "<now>-<call suffix>-<type>.xml". The suffix is fixed once per Executar, so the
// request and response files of one call share it.
QString TDFeWebService::NomeArquivoTroca(const QString& aTipo) const
{
    return GerarPrefixoArquivo() + u"-"_s + FSufixoArquivo + u"-"_s + aTipo + u".xml"_s;
}

// True when the message carries a signature element. The value is passed as Gravar's last
// argument.
bool TDFeWebService::RequisicaoEhUTF8() const
{
    return DadosMsg.toLower().contains("<signature");
}

// Nothing is saved unless ArqEnv is set. The general Salvar flag stores the message; the
// web-services Salvar flag stores the envelope under a "-soap" name.
void TDFeWebService::SalvarEnvio()
{
    if (ArqEnv.isEmpty())
        return;
    const TConfiguracoes& cfg = FPOwner.Configuracoes();
    if (cfg.Geral().Salvar())
        FPOwner.Gravar(NomeArquivoTroca(ArqEnv), DadosMsg, PastaArquivos(), RequisicaoEhUTF8());
    if (cfg.WebServices().Salvar())
        FPOwner.Gravar(NomeArquivoTroca(ArqEnv + u"-soap"_s), EnvelopeSoap, PastaArquivos(),
                       RequisicaoEhUTF8());
}

void TDFeWebService::SalvarResposta()
{
    if (ArqResp.isEmpty())
        return;
    const TConfiguracoes& cfg = FPOwner.Configuracoes();
    if (cfg.Geral().Salvar())
        FPOwner.Gravar(NomeArquivoTroca(ArqResp), RetWS, PastaArquivos(), true);
    if (cfg.WebServices().Salvar())
        FPOwner.Gravar(NomeArquivoTroca(ArqResp + u"-soap"_s), RetornoWS, PastaArquivos(), true);
}

void TDFeWebService::EnviarDados()
{
    RetWS.clear();
    RetornoWS.clear();
    TConfiguracoes& cfg = FPOwner.Configuracoes();
    TDFeSSL& ssl = FPOwner.SSL();

    const TCertificadosConf& cert = cfg.Certificados();
    if ((!cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty()) &&
        cert.VerificarValidade()) {
        // Checked only when a serial, PFX file or PFX data is configured and VerificarValidade is
        // on. Expiry is compared with the current moment.
        const QDateTime venc = ssl.CertDataVenc();
        if (venc < QDateTime::currentDateTime())
            GerarException(u"Data de Validade do Certificado já expirou: "_s +
                           venc.toString(u"dd/MM/yyyy"_s));
    }

    QByteArray envio = EnvelopeSoap;
    // The XML declaration is added only when the MIME type is empty or mentions xml, the envelope
    // is unsigned, and its first 100 bytes (case-insensitive) lack encoding="utf-8".
    if ((MimeType.isEmpty() || MimeType.contains(u"xml"_s, Qt::CaseInsensitive)) &&
        !envio.toLower().contains("<signature")) {
        // The envelope is built as UTF-8 already; it only needs the declaration.
        if (!envio.left(100).toLower().contains("encoding=\"utf-8\""))
            envio.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }

    // Loops only while OnTransmitError sets retentar. Setting tratado without retentar returns
    // with whatever RetornoWS holds. With no handler, or neither flag set, the error propagates.
    for (;;) {
        try {
            if (FPOwner.OnTransmit) {
                int http = 0;
                int interno = 0;
                RetornoWS = FPOwner.OnTransmit(envio, URL, MimeType, SoapAction, http, interno);
                // Turns a non-zero internal code from OnTransmit into an exception, so it reaches
                // the same error handler as a facade failure.
                if (interno != 0)
                    throw EKarvoDFeException(u"Erro ao Transmitir"_s);
            } else {
                RetornoWS = ssl.Enviar(envio, URL, SoapAction, MimeType);
            }
            return;
        } catch (const std::exception&) {
            if (!FPOwner.OnTransmitError)
                throw;
            bool tratado = false;
            bool retentar = false;
            FPOwner.OnTransmitError(ssl.HTTPResultCode(), ssl.InternalErrorCode(), SoapAction, envio, URL,
                                    tratado, retentar);
            if (retentar) {
                RetornoWS.clear();
                continue;
            }
            if (tratado)
                return;
            throw;
        }
    }
}

void TDFeWebService::FinalizarServico() {}

void TDFeWebService::AssinarDados(const QByteArray& AXML, const QString& docElement,
                                  const QString& infElement, const QString& MsgErro)
{
    try {
        // The signed XML replaces DadosMsg. A failure is reported as MsgErro, a CRLF, then the
        // cause, using EKarvoDFeException's Message in place of what().
        DadosMsg = FPOwner.SSL().Assinar(AXML, docElement, infElement);
    } catch (const std::exception& e) {
        const auto* k = dynamic_cast<const EKarvoDFeException*>(&e);
        const QString causa = k ? k->Message() : QString::fromUtf8(e.what());
        GerarException(MsgErro.isEmpty() ? causa : MsgErro + u"\r\n"_s + causa);
    }
}

bool TDFeWebService::Executar()
{
    GerarLog(u"Inicio "_s + FNomeClasse);
    bool result = false;
    try {
        InicializarServico();
        DefinirDadosMsg();
        DefinirEnvelopeSoap();
        // Set after the envelope and before SalvarEnvio, so the request and response files share
        // it. It is the millisecond timestamp plus eight hex digits of a random number; example:
        // 0x1a2b gives "00001a2b".
        FSufixoArquivo = QDateTime::currentDateTime().toString(u"yyyyMMddHHmmsszzz"_s) + u"-"_s +
                         QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
        SalvarEnvio();
        // Only errors from transmission onward are routed through GerarMsgErro and GerarException.
        // Errors from initialisation, the message or the envelope propagate unchanged after
        // FinalizarServico.
        try {
            EnviarDados();
            result = TratarResposta();
            GerarLog(GerarMsgLog(), true);
            SalvarResposta();
        } catch (const std::exception& e) {
            result = false;
            GerarException(GerarMsgErro(e), &e);
        }
    } catch (...) {
        FinalizarServico();
        throw;
    }
    FinalizarServico();
    return result;
}

// Finds the first opening tag, with or without an ns2: prefix, optional attributes and any letter
// case. It returns the text up to the next matching closing tag. Example: "<a><retX
// v='1'>ok</retX></a>" with "retX" gives "ok". A missing opening or closing tag gives an empty
// result.
QByteArray TDFeWebService::SepararDados(const QByteArray& ATexto, const QString& AElemento)
{
    const QString texto = QString::fromUtf8(ATexto);
    const QString nome = QRegularExpression::escape(AElemento);
    const QRegularExpression abre(u"<(?:ns2:)?"_s + nome + u"(?:\\s[^>]*)?>"_s,
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = abre.match(texto);
    if (!m.hasMatch())
        return {};
    const qsizetype inicio = m.capturedEnd();
    const QRegularExpression fecha(u"</(?:ns2:)?"_s + nome + u"\\s*>"_s,
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch f = fecha.match(texto, inicio);
    if (!f.hasMatch())
        return {};
    return texto.mid(inicio, f.capturedStart() - inicio).toUtf8();
}

// Replaces the entities in table order, "&amp;" first. Example: "&lt;cStat&gt;" becomes "<cStat>".
// Numeric entities other than &#39; are left as they are.
QString TDFeWebService::DecodificarRetorno(const QByteArray& ARetWS)
{
    static const std::pair<const char16_t*, const char16_t*> Entidades[] = {
        {u"&amp;", u"&"},    {u"&lt;", u"<"},     {u"&gt;", u">"},     {u"&quot;", u"\""},
        {u"&#39;", u"'"},    {u"&apos;", u"'"},   {u"&aacute;", u"á"}, {u"&Aacute;", u"Á"},
        {u"&acirc;", u"â"},  {u"&Acirc;", u"Â"},  {u"&atilde;", u"ã"}, {u"&Atilde;", u"Ã"},
        {u"&agrave;", u"à"}, {u"&Agrave;", u"À"}, {u"&eacute;", u"é"}, {u"&Eacute;", u"É"},
        {u"&ecirc;", u"ê"},  {u"&Ecirc;", u"Ê"},  {u"&iacute;", u"í"}, {u"&Iacute;", u"Í"},
        {u"&oacute;", u"ó"}, {u"&Oacute;", u"Ó"}, {u"&otilde;", u"õ"}, {u"&Otilde;", u"Õ"},
        {u"&ocirc;", u"ô"},  {u"&Ocirc;", u"Ô"},  {u"&uacute;", u"ú"}, {u"&Uacute;", u"Ú"},
        {u"&uuml;", u"ü"},   {u"&Uuml;", u"Ü"},   {u"&ccedil;", u"ç"}, {u"&Ccedil;", u"Ç"},
    };
    QString texto = QString::fromUtf8(ARetWS);
    for (const auto& [de, para] : Entidades)
        texto.replace(QString::fromUtf16(de), QString::fromUtf16(para));
    return texto;
}
