/*
 * Performs one synchronous HTTP request per call through libcurl and leaves the answer in the
 * object's response members. Every public verb funnels into HTTPMethod. HTTPMethod clears the
 * previous answer and builds the header list and curl options from the request members. It then
 * runs the transfer, collecting the body and header lines through two callbacks, and decodes the
 * body into text lines. A call does not clear the request members, so LimparRequisicao must run
 * between requests that should not share a body, cookies or headers. The response members are
 * filled before any exception is thrown, so a caller that catches one can still read them.
 */
#include "companies/TKarvoHTTP.h"

#include <memory>

#include <curl/curl.h>

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

// These deleters let unique_ptr release the curl handle and the header list on every exit path,
// including throws.
struct TLiberarCurl
{
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TLiberarLista
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Appends each body chunk to the QByteArray given as CURLOPT_WRITEDATA. Returning the full byte
// count tells libcurl the chunk was taken; any other count makes it abort the transfer.
size_t Receber(char* aDados, size_t aTamanho, size_t aQuantidade, void* aDestino)
{
    static_cast<QByteArray*>(aDestino)->append(aDados, qsizetype(aTamanho * aQuantidade));
    return aTamanho * aQuantidade;
}

// Keeps each raw header line, CRLF included, in the list given as CURLOPT_HEADERDATA. When
// redirections are followed, the lines of every answer in the chain arrive here in order.
size_t ReceberCabecalho(char* aDados, size_t aTamanho, size_t aQuantidade, void* aDestino)
{
    static_cast<QList<QByteArray>*>(aDestino)->append(QByteArray(aDados, qsizetype(aTamanho * aQuantidade)));
    return aTamanho * aQuantidade;
}

QString Decodificar(const QByteArray& aCorpo, bool aUtf8)
{
    if (aUtf8)
        return QString::fromUtf8(aCorpo);
    // When this Qt build has no Windows-1252 codec, the body is read as Latin-1 instead.
    QStringDecoder lDecoder("windows-1252");
    if (!lDecoder.isValid())
        return QString::fromLatin1(aCorpo);
    return lDecoder.decode(aCorpo);
}

} // namespace

TKarvoHTTP::TKarvoHTTP() = default;
TKarvoHTTP::~TKarvoHTTP() = default;

// Resets only the request side; the proxy, time-out and decoding settings stay for later calls.
void TKarvoHTTP::LimparRequisicao()
{
    RequestBody.clear();
    RequestContentType.clear();
    RequestCookies.clear();
    RequestHeaders.clear();
}

void TKarvoHTTP::HTTPGet(const QString& aURL)
{
    HTTPMethod(u"GET"_s, aURL);
}

void TKarvoHTTP::HTTPPost(const QString& aURL)
{
    HTTPMethod(u"POST"_s, aURL);
}

// The body set here stays in RequestBody for later calls until LimparRequisicao or another
// assignment replaces it.
void TKarvoHTTP::HTTPPost(const QString& aURL, const QByteArray& aPostData)
{
    RequestBody = aPostData;
    HTTPMethod(u"POST"_s, aURL);
}

void TKarvoHTTP::HTTPPut(const QString& aURL)
{
    HTTPMethod(u"PUT"_s, aURL);
}

// Example: a 30-line CRLF answer yields its first 20 lines, each stripped of its trailing CR and
// cut to 80 characters, then joined with CRLF.
QString TKarvoHTTP::Resumo(const QString& aTexto)
{
    QStringList lLinhas = aTexto.split(u'\n');
    if (lLinhas.size() > 20)
        lLinhas = lLinhas.mid(0, 20);
    for (QString& l : lLinhas) {
        if (l.endsWith(u'\r'))
            l.chop(1);
        l = l.left(80);
    }
    return lLinhas.join(u"\r\n"_s);
}

QString TKarvoHTTP::DecodificarEntidades(const QString& aTexto)
{
    static const QList<QPair<QString, QString>> cNomes = {
        {u"&nbsp;"_s, u" "_s},   {u"&quot;"_s, u"\""_s},  {u"&lt;"_s, u"<"_s},     {u"&gt;"_s, u">"_s},
        {u"&aacute;"_s, u"á"_s}, {u"&Aacute;"_s, u"Á"_s}, {u"&eacute;"_s, u"é"_s}, {u"&Eacute;"_s, u"É"_s},
        {u"&iacute;"_s, u"í"_s}, {u"&Iacute;"_s, u"Í"_s}, {u"&oacute;"_s, u"ó"_s}, {u"&Oacute;"_s, u"Ó"_s},
        {u"&uacute;"_s, u"ú"_s}, {u"&Uacute;"_s, u"Ú"_s}, {u"&atilde;"_s, u"ã"_s}, {u"&Atilde;"_s, u"Ã"_s},
        {u"&otilde;"_s, u"õ"_s}, {u"&Otilde;"_s, u"Õ"_s}, {u"&acirc;"_s, u"â"_s},  {u"&Acirc;"_s, u"Â"_s},
        {u"&ecirc;"_s, u"ê"_s},  {u"&Ecirc;"_s, u"Ê"_s},  {u"&ocirc;"_s, u"ô"_s},  {u"&Ocirc;"_s, u"Ô"_s},
        {u"&ccedil;"_s, u"ç"_s}, {u"&Ccedil;"_s, u"Ç"_s}, {u"&agrave;"_s, u"à"_s}, {u"&Agrave;"_s, u"À"_s},
        {u"&uuml;"_s, u"ü"_s},   {u"&Uuml;"_s, u"Ü"_s},   {u"&ordm;"_s, u"º"_s},   {u"&ordf;"_s, u"ª"_s},
    };
    // Named entities are replaced first. Then numeric ones, "&#233;" in decimal or "&#xE9;" in hex
    // when capture 1 is "x", are rebuilt by copying the text between matches into lSaida. A code
    // that fails to parse keeps its original match text.
    QString lTexto = aTexto;
    for (const auto& [lEntidade, lCaractere] : cNomes)
        lTexto.replace(lEntidade, lCaractere);
    static const QRegularExpression cNumerica(u"&#(x?)([0-9a-fA-F]+);"_s);
    QString lSaida;
    qsizetype lInicio = 0;
    for (auto it = cNumerica.globalMatch(lTexto); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const uint lCodigo = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        lSaida += QStringView(lTexto).mid(lInicio, m.capturedStart() - lInicio);
        lSaida += ok ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&lCodigo), 1) : m.captured();
        lInicio = m.capturedEnd();
    }
    lSaida += QStringView(lTexto).mid(lInicio);
    // "&amp;" last, so that an escaped entity stays an entity.
    return lSaida.replace(u"&amp;"_s, u"&"_s);
}

void TKarvoHTTP::HTTPMethod(const QString& aMethod, const QString& aURL)
{
    // Clearing the previous answer first means that after a failure the members hold only this
    // call's data.
    FRespHTTP.clear();
    FRespBody.clear();
    FContentType.clear();
    FResultCode = 0;
    FURL = aURL;

    std::unique_ptr<CURL, TLiberarCurl> c(curl_easy_init());
    if (!c)
        throw EKarvoHTTPException(u"Erro HTTP: não foi possível iniciar o cliente HTTP."_s,
                                  TFalhaHTTP::SemConexao, 0, {});
    // The Accept-Charset line is always appended after the caller's headers; the Content-Type line
    // is added only when RequestContentType is set.
    QStringList lCabecalhos = RequestHeaders;
    lCabecalhos << u"Accept-Charset: utf-8;q=*;q=0.7"_s;
    if (!RequestContentType.isEmpty())
        lCabecalhos << u"Content-Type: "_s + RequestContentType;
    curl_slist* lLista = nullptr;
    for (const QString& h : lCabecalhos)
        lLista = curl_slist_append(lLista, h.toUtf8().constData());
    std::unique_ptr<curl_slist, TLiberarLista> lListaDona(lLista);

    // The header list, the error buffer and RequestBody, given as POSTFIELDS, are not copied by
    // libcurl. They must stay alive and unchanged until curl_easy_perform returns, which their
    // scope here ensures.
    const QByteArray lUrl = aURL.toUtf8();
    const QByteArray lMetodo = aMethod.toUpper().toLatin1();
    const QByteArray lCookies = RequestCookies.toUtf8();
    // Example: ProxyHost "proxy" and ProxyPort "3128" give "proxy:3128". A blank host gives no
    // proxy at all, even when a port is set.
    const QByteArray lProxy = ProxyHost.trimmed().isEmpty()
                                  ? QByteArray()
                                  : (ProxyHost.trimmed() + u':' + ProxyPort.trimmed()).toUtf8();
    const QByteArray lProxyUsuario = (ProxyUser + u':' + ProxyPass).toUtf8();
    QByteArray lCorpo;
    QList<QByteArray> lRespCabecalhos;
    char lDetalhe[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c.get(), CURLOPT_URL, lUrl.constData());
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, lDetalhe);
    // Keeps libcurl from using signals for its time-outs, which matters when requests run off the
    // main thread.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, lLista);
    curl_easy_setopt(c.get(), CURLOPT_USERAGENT, "Karvo-MDFe/0.1");
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 11L);
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c.get(), CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Receber);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &lCorpo);
    curl_easy_setopt(c.get(), CURLOPT_HEADERFUNCTION, ReceberCabecalho);
    curl_easy_setopt(c.get(), CURLOPT_HEADERDATA, &lRespCabecalhos);
    // With TimeOut at 0 or below, neither option is set and libcurl keeps its defaults.
    if (TimeOut > 0) {
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, long(TimeOut));
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, long(TimeOut));
    }
    if (!lCookies.isEmpty())
        curl_easy_setopt(c.get(), CURLOPT_COOKIE, lCookies.constData());
    if (!lProxy.isEmpty()) {
        curl_easy_setopt(c.get(), CURLOPT_PROXY, lProxy.constData());
        if (!ProxyUser.isEmpty())
            curl_easy_setopt(c.get(), CURLOPT_PROXYUSERPWD, lProxyUsuario.constData());
    } else {
        // No proxy configured: the environment's proxy variables do not apply either.
        curl_easy_setopt(c.get(), CURLOPT_PROXY, "");
    }
    // Every method other than GET goes through the POST path, so RequestBody is sent; PUT and
    // other methods only replace the method name in the request line. A GET never sends
    // RequestBody.
    if (lMetodo == "GET") {
        curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
    } else {
        if (lMetodo != "POST")
            curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, lMetodo.constData());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, RequestBody.constData());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE, long(RequestBody.size()));
    }

    // The response code, content type and body are read whether or not the transfer succeeded;
    // lCodigo stays 0 when no answer arrived.
    const CURLcode lRc = curl_easy_perform(c.get());
    long lCodigo = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &lCodigo);
    FResultCode = int(lCodigo);
    char* lTipo = nullptr;
    curl_easy_getinfo(c.get(), CURLINFO_CONTENT_TYPE, &lTipo);
    FContentType = lTipo ? QString::fromLatin1(lTipo) : QString();
    FRespBody = lCorpo;

    // The status line of the last answer (after redirections) gives the result text.
    QString lTextoResultado;
    // Example: "HTTP/1.1 404 Not Found" gives "Not Found". The loop keeps the last status line,
    // which belongs to the final answer after redirections.
    for (const QByteArray& h : lRespCabecalhos)
        if (h.startsWith("HTTP/"))
            lTextoResultado = QString::fromLatin1(h).trimmed().section(u' ', 2);

    // UTF-8 is chosen for IsUTF8, a utf-8 content type, an XHTML answer whose first 50 bytes
    // declare encoding="utf-8", an HTML answer whose head declares charset="utf-8", or any JSON
    // type. When the body has no "</head>", indexOf gives -1 and left(0) examines nothing.
    const QString lTipoMin = FContentType.toLower();
    const bool lUtf8 = IsUTF8 || lTipoMin.contains(u"utf-8"_s) ||
                       (lTipoMin.contains(u"xhtml+xml"_s) &&
                        QString::fromLatin1(lCorpo.left(50)).toLower().contains(u"encoding=\"utf-8\""_s)) ||
                       (lTipoMin.contains(u"html"_s) &&
                        QString::fromLatin1(lCorpo.left(lCorpo.toLower().indexOf("</head>") + 1))
                            .toLower()
                            .contains(u"charset=\"utf-8\""_s)) ||
                       lTipoMin.contains(u"json"_s);
    QString lTexto = Decodificar(lCorpo, lUtf8);
    if (ParseText)
        lTexto = DecodificarEntidades(lTexto);
    // CRLF becomes LF before the split, so the lines of RespHTTP carry no trailing CR.
    lTexto.replace(u"\r\n"_s, u"\n"_s);
    FRespHTTP = lTexto.split(u'\n');

    // Transport failures are checked first and carry result code 0, even if a partial answer
    // arrived. Only a time-out is told apart; every other libcurl error counts as SemConexao.
    // libcurl's detail text from the error buffer is preferred over the generic curl_easy_strerror
    // text.
    if (lRc != CURLE_OK) {
        const TFalhaHTTP lFalha =
            lRc == CURLE_OPERATION_TIMEDOUT ? TFalhaHTTP::TempoEsgotado : TFalhaHTTP::SemConexao;
        const QString lDescricao =
            lDetalhe[0] ? QString::fromUtf8(lDetalhe) : QString::fromUtf8(curl_easy_strerror(lRc));
        throw EKarvoHTTPException(
            u"Erro HTTP: 0 \r\nSocket Error: %1 %2\r\nURL: %3"_s.arg(int(lRc)).arg(lDescricao, aURL), lFalha,
            0, lCorpo);
    }
    // Any completed answer other than 200, including 201 or 204, raises Resposta with a summary of
    // the body.
    if (FResultCode != 200)
        throw EKarvoHTTPException(
            u"Erro HTTP: %1 %2\r\nSocket Error: 0 \r\nURL: %3\r\n\r\nResposta HTTP:\r\n%4"_s.arg(FResultCode)
                .arg(lTextoResultado, aURL, Resumo(lTexto)),
            TFalhaHTTP::Resposta, FResultCode, lCorpo);
}
