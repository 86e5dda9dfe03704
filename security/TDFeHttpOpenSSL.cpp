/*
 * Sends a SOAP request as an HTTPS POST through libcurl and configures each OpenSSL context
 * itself. ConfigurarHTTP copies the facade's settings and certificate into TPrivado, and Executar
 * (or Enviar, which runs both) builds a new curl handle from that state for each exchange. During
 * the handshake, ConfigurarSSL adds the ICP-Brasil roots and the extra CA file to the context's
 * store and installs the client certificate. Informar records the server's first fatal alert, so
 * TextoErroCurl can tell a refused client certificate from other failures. Abortar may be called
 * from another thread, and it makes Progresso stop the transfer.
 */
#include "security/TDFeHttpOpenSSL.h"

#include <atomic>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDFeSSL.h"
#include "security/TDFeSSLCryptClass.h"
#include "security/TProvedoresOpenSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Provider loading and curl_global_init run once per process, on the first call. The outcome is
// cached, so after a failed initialization every later call throws without trying again.
void InicializarCurl()
{
    static const bool ok = [] {
        TProvedoresOpenSSL::Carregar();
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    if (!ok)
        throw EKarvoDFeException(u"Falha ao inicializar a biblioteca HTTP"_s);
}

// AAlertaServidor: the fatal alert the server sent, if any. A server that
// refuses the client certificate says so with an alert; depending on the TLS
// version it arrives in the handshake or at the first read, and an alert of
// an expired client certificate is reported by libcurl as a verification
// failure of the server.
QString TextoErroCurl(CURLcode ACodigo, const QString& ADetalhe, const QString& AAlertaServidor)
{
    // Builds "Erro: <code> - <text> (<detail>) [alerta do servidor: <alert>]" and leaves out each
    // empty part. For example, a timeout with detail "Operation timed out" and no alert gives
    // "Erro: 28 - TimeOut de Requisição (Operation timed out)".
    QString texto;
    // An alert counts if Informar recorded one, or if libcurl's own detail text contains the word
    // "alert". The second case covers alerts the info callback did not see.
    const bool alerta = !AAlertaServidor.isEmpty() || ADetalhe.contains(u"alert"_s, Qt::CaseInsensitive);
    switch (ACodigo) {
    case CURLE_OPERATION_TIMEDOUT:
        texto = u"TimeOut de Requisição"_s;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        texto = u"O nome do servidor não pode ser resolvido"_s;
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        texto = u"O nome do servidor Proxy não pode ser resolvido"_s;
        break;
    case CURLE_COULDNT_CONNECT:
        texto = u"Conexão com o Servidor falhou"_s;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        texto =
            alerta ? u"O servidor recusou a conexão segura: o Certificado Digital do cliente não foi aceito"_s
                   : u"A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL "
                     u"incompatível foi "
                     u"encontrado"_s;
        break;
    case CURLE_SSL_CONNECT_ERROR:
        texto =
            alerta ? u"O servidor recusou a conexão segura: o Certificado Digital do cliente não foi aceito"_s
                   : u"Erro relacionado ao Canal Seguro"_s;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        texto =
            !AAlertaServidor.isEmpty()
                ? u"O servidor recusou a conexão segura: o Certificado Digital do cliente não foi aceito"_s
                : u"Certificado raiz não é confiável pelo provedor de confiança"_s;
        break;
    case CURLE_SSL_CERTPROBLEM:
        texto = u"Falha ao obter a Chave Privada do Certificado para comunicação segura"_s;
        break;
    case CURLE_SSL_CACERT_BADFILE:
        texto = u"Arquivo de Certificados de Autoridades (CA) inválido"_s;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        texto = u"Conexão foi abortada"_s;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        texto = u"URL inválida"_s;
        break;
    default:
        break;
    }
    QString r = u"Erro: "_s + QString::number(static_cast<int>(ACodigo));
    if (!texto.isEmpty())
        r += u" - "_s + texto;
    if (!ADetalhe.isEmpty())
        r += u" ("_s + ADetalhe + u")"_s;
    if (!AAlertaServidor.isEmpty())
        r += u" [alerta do servidor: "_s + AAlertaServidor + u"]"_s;
    return r;
}

// Reserves one SSL_CTX ex-data slot per process, on first use. ConfigurarSSL stores the TPrivado
// there, and Informar looks it up.
int IndiceDadosCtx()
{
    static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return indice;
}

// libcurl write callback: appends each chunk to the QByteArray given as WRITEDATA and reports
// every byte as taken, because any other count makes libcurl fail the transfer.
size_t Escrever(char* ADados, size_t ATamanho, size_t AN, void* AResposta)
{
    static_cast<QByteArray*>(AResposta)->append(ADados, static_cast<qsizetype>(ATamanho * AN));
    return ATamanho * AN;
}
} // namespace

struct TDFeHttpOpenSSL::TPrivado
{
    QString URL;
    QString SoapAction;
    QString MimeType;
    std::shared_ptr<const TCertificadoCarregado> Certificado;
    bool UsarCertificado = false;
    TSSLType SSLType = TSSLType::LT_all;
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 0;
    QString ArquivoCA;
    bool Configurado = false;
    // Set by Abortar and polled by Progresso. ConfigurarHTTP clears it, so an abort of an earlier
    // exchange does not cancel the next one.
    std::atomic<bool> Abortado{false};
    std::atomic<int> HTTPResultCode{0};
    std::atomic<int> InternalErrorCode{0};
    QString AlertaServidor; // written by the exchange's own thread only

    // Acts only on alerts read from the server whose level, in the high byte of AValor, is fatal.
    // It keeps the description of the first such alert of the exchange.
    static void Informar(const SSL* ASsl, int AOnde, int AValor)
    {
        if ((AOnde & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (AValor >> 8) != SSL3_AL_FATAL)
            return;
        auto* self = static_cast<TPrivado*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ASsl), IndiceDadosCtx()));
        if (self && self->AlertaServidor.isEmpty())
            self->AlertaServidor = QString::fromLatin1(SSL_alert_desc_string_long(AValor));
    }

    // libcurl calls this for each connection's SSL context before the handshake. Any return other
    // than CURLE_OK ends the transfer with that code, and TextoErroCurl turns the code into a
    // message.
    static CURLcode ConfigurarSSL(CURL*, void* ASslCtx, void* AThis)
    {
        auto* self = static_cast<TPrivado*>(AThis);
        SSL_CTX* ctx = static_cast<SSL_CTX*>(ASslCtx);
        SSL_CTX_set_ex_data(ctx, IndiceDadosCtx(), self);
        SSL_CTX_set_info_callback(ctx, Informar);
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        const QByteArray raizes = RaizesICPBrasil();
        BIO* bio = BIO_new_mem_buf(raizes.constData(), static_cast<int>(raizes.size()));
        // Reads the concatenated PEM roots one certificate at a time until none is left to parse.
        // The store keeps its own reference, so each parsed copy is freed here.
        while (X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, c);
            X509_free(c);
        }
        BIO_free(bio);
        // The failed read that ends the loop leaves an error on this thread's queue. Clearing it
        // keeps that error out of later OpenSSL calls.
        ERR_clear_error();
        if (!self->ArquivoCA.isEmpty() &&
            X509_STORE_load_file(store, QFile::encodeName(self->ArquivoCA).constData()) != 1) {
            ERR_clear_error();
            return CURLE_SSL_CACERT_BADFILE;
        }
        if (self->UsarCertificado && self->Certificado) {
            if (SSL_CTX_use_certificate(ctx, self->Certificado->Certificado()) != 1 ||
                SSL_CTX_use_PrivateKey(ctx, self->Certificado->Chave()) != 1) {
                ERR_clear_error();
                return CURLE_SSL_CERTPROBLEM;
            }
            if (STACK_OF(X509)* cadeia = self->Certificado->Cadeia())
                for (int i = 0; i < sk_X509_num(cadeia); ++i) {
                    X509* c = sk_X509_value(cadeia, i);
                    // SSL_CTX_add_extra_chain_cert takes over the reference it is given, but the
                    // chain stays owned by the loaded certificate. That is why each certificate
                    // gets an extra reference first.
                    X509_up_ref(c);
                    SSL_CTX_add_extra_chain_cert(ctx, c);
                }
        }
        return CURLE_OK;
    }

    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which is reported as
    // "Conexão foi abortada".
    static int Progresso(void* AThis, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<TPrivado*>(AThis)->Abortado.load() ? 1 : 0;
    }
};

TDFeSSLHttpClass* karvo_http_openssl(TDFeSSL& AOwner)
{
    return new TDFeHttpOpenSSL(AOwner);
}

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL& AOwner) : TDFeSSLHttpClass(AOwner), d(std::make_unique<TPrivado>())
{}

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

QString TDFeHttpOpenSSL::NomeClasse() const
{
    return u"TDFeHttpOpenSSL"_s;
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia() const
{
    return std::make_unique<TDFeHttpOpenSSL>(FpDFeSSL);
}

int TDFeHttpOpenSSL::HTTPResultCode() const
{
    return d->HTTPResultCode.load();
}

int TDFeHttpOpenSSL::InternalErrorCode() const
{
    return d->InternalErrorCode.load();
}

QByteArray TDFeHttpOpenSSL::RaizesICPBrasil()
{
    // Built once per process from the PEM files of the ":/icp-brasil" resource, in name order.
    // Each file is followed by a newline so one file's END line never runs into the next BEGIN.
    // Unreadable files are skipped; with none, the result is empty.
    static const QByteArray raizes = [] {
        QByteArray r;
        const QStringList arquivos = QDir(u":/icp-brasil"_s).entryList({u"*.pem"_s}, QDir::Files, QDir::Name);
        for (const QString& a : arquivos) {
            QFile f(u":/icp-brasil/"_s + a);
            if (f.open(QIODevice::ReadOnly))
                r += f.readAll() + "\n";
        }
        return r;
    }();
    return raizes;
}

void TDFeHttpOpenSSL::ConfigurarHTTP(const QString& AURL, const QString& ASoapAction,
                                     const QString& AMimeType)
{
    d->URL = AURL;
    d->SoapAction = ASoapAction;
    d->MimeType = AMimeType;
    // A snapshot of the facade's settings. Later changes to the facade reach this instance only
    // through another ConfigurarHTTP.
    d->UsarCertificado = FpDFeSSL.UseCertificateHTTP();
    // The shared_ptr keeps the key and certificate alive for the exchange even if the facade
    // unloads them meanwhile.
    d->Certificado.reset();
    if (d->UsarCertificado) {
        FpDFeSSL.CarregarCertificadoSeNecessario();
        d->Certificado = FpDFeSSL.SSLCryptClass().CertificadoCarregado();
        if (!d->Certificado || !d->Certificado->Chave())
            throw EKarvoDFeException(
                u"Falha ao obter a Chave Privada do Certificado para comunicação segura"_s);
    }
    d->SSLType = FpDFeSSL.SSLType();
    d->ProxyHost = FpDFeSSL.ProxyHost();
    d->ProxyPort = FpDFeSSL.ProxyPort();
    d->ProxyUser = FpDFeSSL.ProxyUser();
    d->ProxyPass = FpDFeSSL.ProxyPass();
    d->TimeOut = FpDFeSSL.TimeOut();
    d->ArquivoCA = FpDFeSSL.ArquivoCA();
    d->Abortado = false;
    d->Configurado = true;
}

QByteArray TDFeHttpOpenSSL::Enviar(const QByteArray& ConteudoXML, const QString& AURL,
                                   const QString& ASoapAction, const QString& AMimeType)
{
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    return Executar(ConteudoXML);
}

// Replaces the timeout that ConfigurarHTTP took, for the next Executar only; a later
// ConfigurarHTTP restores the facade's value.
void TDFeHttpOpenSSL::SetTimeOutDoEnvio(int AMilissegundos)
{
    d->TimeOut = AMilissegundos;
}

void TDFeHttpOpenSSL::Abortar()
{
    d->Abortado = true;
}

QByteArray TDFeHttpOpenSSL::Executar(const QByteArray& ConteudoXML)
{
    InicializarCurl();
    d->HTTPResultCode = 0;
    d->InternalErrorCode = 0;
    d->AlertaServidor.clear();
    // Both codes are read when the exception is built. A failure raised before the transfer
    // therefore reports them as 0.
    const auto falhar = [this](const QString& AMensagem) -> EKarvoDFeException {
        return EKarvoDFeException(
            u"Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3"_s.arg(d->InternalErrorCode.load())
                .arg(d->HTTPResultCode.load())
                .arg(d->URL) +
            u"\r\n"_s + AMensagem);
    };
    if (!d->Configurado)
        throw EKarvoDFeException(u"Método \"ConfigurarHTTP\" não implementado em: "_s + NomeClasse());

    long versao = CURL_SSLVERSION_DEFAULT;
    switch (d->SSLType) {
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3:
        throw EKarvoDFeException(
            u"%1, não suporta %2"_s.arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)),
                                        d->SSLType == TSSLType::LT_SSLv2 ? u"SSLv2"_s : u"SSLv3"_s));
    case TSSLType::LT_TLSv1_2:
        // Minimum and maximum are both 1.2 here, so the exchange uses exactly TLS 1.2.
        versao = long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2);
        break;
    case TSSLType::LT_TLSv1:
    case TSSLType::LT_TLSv1_1:
    case TSSLType::LT_all:
    case TSSLType::LT_SSHv2:
        // The authorizers accept TLS 1.2 or newer only: TLS 1.0 and 1.1, still
        // selectable in settings stored by older installations, connect with
        // the newest version both sides know, never below 1.2.
        versao = long(CURL_SSLVERSION_TLSv1_2);
        break;
    }

    CURL* c = curl_easy_init();
    if (!c)
        throw falhar(u"Falha abrindo HTTP ou Proxy."_s);
    QByteArray resposta;
    char detalhe[CURL_ERROR_SIZE] = {};
    const QByteArray url = d->URL.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only HTTPS, whatever the address says (the facade refuses others first).
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Karvo MDF-e");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so ConteudoXML must stay alive until curl_easy_perform
    // returns. It does, because it is a parameter of this call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, ConteudoXML.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ConteudoXML.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Escrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TPrivado::Progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, d.get());
    // The server is always verified; nothing here can turn that off.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, TPrivado::ConfigurarSSL);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, d.get());
    curl_easy_setopt(c, CURLOPT_SSLVERSION, versao);
    // The roots are added to this handle's own store: no store shared between exchanges.
    curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    // Zero or less leaves libcurl's defaults. A positive value limits both the connection phase
    // and the whole transfer to the same number of milliseconds.
    if (d->TimeOut > 0) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(d->TimeOut));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(d->TimeOut));
    }

    QByteArray proxy, proxyUser, proxyPass;
    if (!d->ProxyHost.trimmed().isEmpty()) {
        proxy = d->ProxyHost.trimmed().toUtf8();
        const QString porta = d->ProxyPort.trimmed();
        // An empty port or "0" means no port. Host "proxy.local" with port "8080" gives
        // "proxy.local:8080"; with port "0" it gives just "proxy.local".
        if (!porta.isEmpty() && porta != u"0"_s)
            proxy += ":" + porta.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!d->ProxyUser.trimmed().isEmpty()) {
            proxyUser = d->ProxyUser.toUtf8();
            proxyPass = d->ProxyPass.toUtf8();
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    }

    QByteArray tipo = d->MimeType.toUtf8();
    // A MIME type without a charset gets UTF-8 appended, so "application/soap+xml" becomes
    // "application/soap+xml; charset=utf-8". A type that already names a charset, in any letter
    // case, is sent unchanged.
    if (!tipo.toLower().contains("charset="))
        tipo += "; charset=utf-8";
    curl_slist* cabecalhos = curl_slist_append(nullptr, QByteArray("Content-Type: " + tipo).constData());
    cabecalhos = curl_slist_append(cabecalhos, "Accept-Charset: utf-8");
    // The empty Expect header stops libcurl from adding "Expect: 100-continue" and waiting for the
    // server before it posts the body.
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    if (!d->SoapAction.isEmpty())
        cabecalhos = curl_slist_append(
            cabecalhos, QByteArray("SOAPAction: \"" + d->SoapAction.toUtf8() + "\"").constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);

    const CURLcode r = curl_easy_perform(c);
    long status = 0;
    // The status is read before the handle is freed. It stays 0 when no response arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    ERR_clear_error();

    d->InternalErrorCode = static_cast<int>(r);
    d->HTTPResultCode = static_cast<int>(status);
    if (r != CURLE_OK)
        throw falhar(TextoErroCurl(r, QString::fromUtf8(detalhe).trimmed(), d->AlertaServidor));
    // Only 200, 201 and 202 count as success. Any other status throws with just the codes and URL,
    // and the response body is discarded.
    if (status != 200 && status != 201 && status != 202)
        throw falhar(QString());
    return resposta;
}
