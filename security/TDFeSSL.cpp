/*
 * Implements the TDFeSSL facade. Setters keep the certificate settings and drop the loaded
 * certificate whenever a source changes. Several operations load the certificate on demand and
 * then hand the work to the current crypt, XML-signature or HTTP back-end. The SetSSL...Lib
 * setters build the new back-end before replacing the old one, so a refused choice leaves the
 * previous one in place. Enviar adds an HTTPS check and then either holds a shared lock or polls a
 * worker thread, and it copies the back-end's result codes back. The digest and HMAC helpers here
 * call OpenSSL directly, without any back-end.
 */
#include "security/TDFeSSL.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TextoXML.h"
#include "security/DocumentosFiscais.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDFeOpenSSL.h"
#include "security/TDFeSSLCryptClass.h"
#include "security/TDFeSSLHttpClass.h"
#include "security/TDFeSSLXmlSignClass.h"
#include "security/TDFeSSLXmlSignLibXml2.h"
#include "security/TDFeSSLXmlSignXmlSec.h"
#include "security/TDFeSendThread.h"
#include "security/XmlSignInterno.h"

using namespace Qt::Literals::StringLiterals;

// Defined with the HTTP back-end (TDFeHttpOpenSSL.cpp); weak, so that linking
// the facade alone does not bring the HTTP client in.
extern "C" TDFeSSLHttpClass* karvo_http_openssl(TDFeSSL& AOwner) __attribute__((weak));

namespace {
// Marked noreturn, so a switch case that calls it needs no break. Control never reaches the next
// case, and the calling setter leaves its state untouched.
[[noreturn]] void NaoSuportadaNestaPlataforma(const QString& ANome, const QString& AAlternativa)
{
    throw EKarvoDFeException(u"A biblioteca \""_s + ANome +
                             u"\" não é suportada nesta plataforma. Utilize \""_s + AAlternativa + u"\"."_s);
}

// Maps the enumeration to an OpenSSL digest. MD2, MD4 and RIPEMD160 are looked up by name and may
// yield null when the OpenSSL build lacks them; Digest turns that null into an exception. dgstSHA
// and dgstSHA1 both give SHA-1.
const EVP_MD* DigestOpenSSL(TSSLDgst ADigest)
{
    switch (ADigest) {
    case TSSLDgst::dgstMD2:
        return EVP_get_digestbyname("MD2");
    case TSSLDgst::dgstMD4:
        return EVP_get_digestbyname("MD4");
    case TSSLDgst::dgstMD5:
        return EVP_md5();
    case TSSLDgst::dgstRMD160:
        return EVP_get_digestbyname("RIPEMD160");
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return EVP_sha1();
    case TSSLDgst::dgstSHA256:
        return EVP_sha256();
    case TSSLDgst::dgstSHA512:
        return EVP_sha512();
    }
    // Reached only for a value outside the listed cases; such a value is hashed with SHA-1.
    return EVP_sha1();
}

// One-shot hash used by CalcHMAC. It returns the raw digest bytes, for example 20 for SHA-1 or 32
// for SHA-256.
QByteArray Digest(const QByteArray& AData, TSSLDgst ADigest)
{
    const EVP_MD* md = DigestOpenSSL(ADigest);
    if (!md)
        throw EKarvoDFeException(u"Algoritmo de Digest não disponível nesta plataforma"_s);
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(AData.constData(), static_cast<size_t>(AData.size()), buf, &len, md, nullptr))
        throw EKarvoDFeException(u"Falha ao calcular o Digest"_s);
    return QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(len));
}

// Appends CR LF after every line, the last one included, so the lines a and b become a CR LF b CR
// LF. An empty list gives empty bytes, which CalcHash and ValidarHash then refuse.
QByteArray LinhasParaBytes(const QStringList& ALinhas)
{
    QByteArray r;
    for (const QString& l : ALinhas)
        r += l.toUtf8() + "\r\n";
    return r;
}
} // namespace

// Starts with the base back-ends, which hold state but refuse real work, so every back-end pointer
// is set from construction on. The setters rely on this when they unload or replace the current
// back-end.
TDFeSSL::TDFeSSL()
    : FStoreName(u"My"_s), FSSLCryptClass(std::make_unique<TDFeSSLCryptClass>(*this)),
      FSSLHttpClass(std::make_unique<TDFeSSLHttpClass>(*this)),
      FSSLXmlSignClass(std::make_unique<TDFeSSLXmlSignClass>(*this))
{}

TDFeSSL::~TDFeSSL()
{
    try {
        DescarregarCertificado();
    } catch (...) { // NOLINT: a destructor must not throw; unloading ignores errors
    }
}

// The new back-end is built before anything is touched. An unsupported choice throws from the
// switch, leaving the old back-end, its certificate and FSSLCryptLib as they were.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib AValue)
{
    if (AValue == FSSLCryptLib)
        return;
    std::unique_ptr<TDFeSSLCryptClass> novo;
    switch (AValue) {
    case TSSLCryptLib::cryNone:
        novo = std::make_unique<TDFeSSLCryptClass>(*this);
        break;
    case TSSLCryptLib::cryOpenSSL:
        novo = std::make_unique<TDFeOpenSSL>(*this);
        break;
    case TSSLCryptLib::cryCapicom:
        NaoSuportadaNestaPlataforma(u"cryCapicom"_s, u"cryOpenSSL"_s);
    case TSSLCryptLib::cryWinCrypt:
        NaoSuportadaNestaPlataforma(u"cryWinCrypt"_s, u"cryOpenSSL"_s);
    }
    // Unloads through the old back-end before it is replaced, so its certificate data and loaded
    // flag are cleared. The new back-end starts unloaded and loads on the next use that needs it.
    FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass = std::move(novo);
    FSSLCryptLib = AValue;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib AValue)
{
    if (AValue == FSSLHttpLib)
        return;
    std::unique_ptr<TDFeSSLHttpClass> novo;
    switch (AValue) {
    case TSSLHttpLib::httpNone:
        novo = std::make_unique<TDFeSSLHttpClass>(*this);
        break;
    case TSSLHttpLib::httpOpenSSL:
        // karvo_http_openssl is a weak symbol whose address is null when the HTTP back-end is not
        // linked in. Calling it then would jump to a null address, hence the check.
        if (karvo_http_openssl == nullptr)
            throw EKarvoDFeException(u"O cliente HTTP não faz parte deste programa."_s);
        // The factory returns a raw pointer, and the unique_ptr takes ownership of it.
        novo.reset(karvo_http_openssl(*this));
        break;
    case TSSLHttpLib::httpWinINet:
        NaoSuportadaNestaPlataforma(u"httpWinINet"_s, u"httpOpenSSL"_s);
    case TSSLHttpLib::httpWinHttp:
        NaoSuportadaNestaPlataforma(u"httpWinHttp"_s, u"httpOpenSSL"_s);
    case TSSLHttpLib::httpIndy:
        NaoSuportadaNestaPlataforma(u"httpIndy"_s, u"httpOpenSSL"_s);
    }
    FSSLHttpClass = std::move(novo);
    FSSLHttpLib = AValue;
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib AValue)
{
    if (AValue == FSSLXmlSignLib)
        return;
    std::unique_ptr<TDFeSSLXmlSignClass> novo;
    switch (AValue) {
    case TSSLXmlSignLib::xsNone:
        novo = std::make_unique<TDFeSSLXmlSignClass>(*this);
        break;
    case TSSLXmlSignLib::xsXmlSec:
        novo = std::make_unique<TDFeSSLXmlSignXmlSec>(*this);
        break;
    case TSSLXmlSignLib::xsLibXml2:
        novo = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
        break;
    case TSSLXmlSignLib::xsMsXml:
        NaoSuportadaNestaPlataforma(u"xsMsXml"_s, u"xsXmlSec"_s);
    case TSSLXmlSignLib::xsMsXmlCapicom:
        NaoSuportadaNestaPlataforma(u"xsMsXmlCapicom"_s, u"xsXmlSec"_s);
    }
    FSSLXmlSignClass = std::move(novo);
    FSSLXmlSignLib = AValue;
}

// Each certificate source setter ends by unloading, so the next operation that needs the
// certificate loads it from the new source.
void TDFeSSL::SetArquivoPFX(const QString& AValue)
{
    if (AValue == FArquivoPFX)
        return;
    FArquivoPFX = AValue;
    // DadosPFX is looked at before ArquivoPFX at load time, so stale bytes would keep the old
    // certificate in use; they are dropped here.
    FDadosPFX.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const QByteArray& AValue)
{
    if (AValue == FDadosPFX)
        return;
    FDadosPFX = AValue;
    DescarregarCertificado();
}

// Normalizes before comparing, so "1a 2b" and "1A2B" are the same serial and setting one over the
// other does not unload. Spaces are removed anywhere; other blanks are removed only at the ends.
void TDFeSSL::SetNumeroSerie(const QString& AValue)
{
    QString v = AValue;
    v.remove(u' ');
    v = v.toUpper().trimmed();
    if (v == FNumeroSerie)
        return;
    FNumeroSerie = v;
    // Clearing DadosPFX lets the store lookup by serial number take effect, since PFX bytes are
    // preferred at load time.
    FDadosPFX.clear();
    DescarregarCertificado();
}

QByteArray TDFeSSL::Senha() const
{
    return FSenha.Valor();
}

void TDFeSSL::SetSenha(const QByteArray& AValue)
{
    // Unloads only when SetValor reports true, so setting the same password again keeps the loaded
    // certificate.
    if (FSenha.SetValor(AValue))
        DescarregarCertificado();
}

bool TDFeSSL::CertificadoLido() const
{
    return FSSLCryptClass->CertificadoLido();
}

// Each generated reader loads the certificate when its data holds an empty serial number, then
// reads the field. If a load leaves the serial number empty, every later call tries to load again.
#define KARVO_CERT_LEITOR(Tipo, Nome)                                                                        \
    Tipo TDFeSSL::Cert##Nome()                                                                               \
    {                                                                                                        \
        if (FSSLCryptClass->DadosCertificado().NumeroSerie().isEmpty())                                      \
            CarregarCertificado();                                                                           \
        return FSSLCryptClass->DadosCertificado().Nome();                                                    \
    }
KARVO_CERT_LEITOR(QString, NumeroSerie)
KARVO_CERT_LEITOR(QString, SubjectName)
KARVO_CERT_LEITOR(QString, RazaoSocial)
KARVO_CERT_LEITOR(QString, CNPJ)
KARVO_CERT_LEITOR(QString, IssuerName)
KARVO_CERT_LEITOR(QString, Certificadora)
KARVO_CERT_LEITOR(QDateTime, DataVenc)
KARVO_CERT_LEITOR(TSSLTipoCertificado, Tipo)
#undef KARVO_CERT_LEITOR

void* TDFeSSL::CertContextWinApi()
{
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->GetCertContextWinApi();
}

TDadosCertificado& TDFeSSL::DadosCertificado()
{
    return FSSLCryptClass->DadosCertificado();
}

TListaCertificados& TDFeSSL::ListaCertificados()
{
    return FSSLCryptClass->ListaCertificados();
}

int TDFeSSL::HTTPResultCode() const
{
    return FHTTPResultCode;
}

int TDFeSSL::InternalErrorCode() const
{
    return FInternalErrorCode;
}

QByteArray TDFeSSL::Assinar(const QByteArray& ConteudoXML, const QString& docElement,
                            const QString& infElement, const QString& SignatureNode,
                            const QString& SelectionNamespaces, const QString& IdSignature,
                            const QString& IdAttr)
{
    // When the first 50 bytes declare encoding="utf-8" in any letter case, the XML declaration is
    // saved so that the signed result starts with the same one. For example, from <?xml
    // version="1.0" encoding="UTF-8"?><MDFe> it keeps the text through ?>.
    QByteArray declaracao;
    if (ConteudoXML.left(50).toLower().contains("encoding=\"utf-8\"")) {
        const qsizetype ini = ConteudoXML.indexOf("<?");
        const qsizetype fim = ConteudoXML.indexOf("?>", ini);
        if (ini >= 0 && fim > ini)
            declaracao = ConteudoXML.mid(ini, fim + 2 - ini);
    }

    QByteArray resultado;
    bool alteradoPeloEvento = false;
    // The hook gets a copy. If the hook leaves the text unchanged, the back-end signs the
    // original. If the hook changes it, the changed text is returned as it stands, and the
    // back-end signs nothing.
    if (FAntesDeAssinar) {
        QByteArray copia = ConteudoXML;
        FAntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML) {
            resultado = copia;
            alteradoPeloEvento = true;
        }
    }
    if (!alteradoPeloEvento)
        resultado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, IdAttr);

    // Restores the saved declaration. It is prepended when the result has no <? or has more than
    // three non-blank bytes before it. It replaces the one found when that one differs, and
    // nothing changes when they are identical.
    if (!declaracao.isEmpty()) {
        const qsizetype ini = resultado.indexOf("<?");
        const qsizetype fim = ini >= 0 ? resultado.indexOf("?>", ini) : -1;
        if (ini < 0 || fim < 0 || resultado.left(ini).trimmed().size() > 3)
            resultado.prepend(declaracao);
        else if (resultado.mid(ini, fim + 2 - ini) != declaracao)
            resultado.replace(ini, fim + 2 - ini, declaracao);
    }
    return resultado;
}

bool TDFeSSL::Validar(const QByteArray& ConteudoXML, const QString& ArqSchema, QString& MsgErro)
{
    // The path checks are done here, so a missing schema raises whatever the back-end is. Errors
    // in the document itself come back as false with MsgErro.
    if (ArqSchema.isEmpty())
        throw EKarvoDFeException(u"Arquivo de Schema não especificado"_s);
    if (!QFileInfo::exists(ArqSchema))
        throw EKarvoDFeException(u"Arquivo \r\n"_s + ArqSchema + u"\r\nNão encontrado"_s);
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QByteArray& ConteudoXML, QString& MsgErro, const QString& infElement,
                                  const QString& SignatureNode, const QString& SelectionNamespaces,
                                  const QString& IdSignature, const QString& IdAttr)
{
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// Either sends on the caller's thread under the mutex from TravaEnvioHTTP or, with
// TimeOutPorThread, hands a copy of the back-end to a worker and waits at most TimeOut
// milliseconds. Both paths copy the HTTP and internal result codes into this object, on failure
// too.
QByteArray TDFeSSL::Enviar(const QByteArray& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                           const QString& AMimeType)
{
    // The request carries the signed documents and the client certificate's
    // handshake: never in clear.
    if (QUrl(AURL.trimmed()).scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0)
        throw EKarvoDFeException(
            u"O endereço do serviço não usa HTTPS: %1. A comunicação com a SEFAZ exige HTTPS."_s.arg(AURL));
    // With UseCertificateHTTP set, the certificate is loaded before the exchange, for the client
    // side of the TLS handshake.
    if (FUseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    const QString mime = AMimeType.isEmpty() ? u"application/soap+xml; charset=utf-8"_s : AMimeType;
    // Reset so that codes from an earlier call are not reported if this call fails before the
    // back-end sets them.
    FHTTPResultCode = 0;
    FInternalErrorCode = 0;

    if (!FTimeOutPorThread) {
        // Sends from every caller that takes this mutex run one at a time, and the lock is held
        // for the whole exchange.
        std::lock_guard<std::mutex> trava(TravaEnvioHTTP());
        try {
            QByteArray r = FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime);
            FHTTPResultCode = FSSLHttpClass->HTTPResultCode();
            FInternalErrorCode = FSSLHttpClass->InternalErrorCode();
            return r;
        } catch (...) {
            // The codes are copied before rethrowing, so a caller that catches the exception can
            // still read HTTPResultCode and InternalErrorCode.
            FHTTPResultCode = FSSLHttpClass->HTTPResultCode();
            FInternalErrorCode = FSSLHttpClass->InternalErrorCode();
            throw;
        }
    }

    // Timed send: the worker owns a configured copy of the back-end, and the
    // caller polls it without holding the lock.
    std::unique_ptr<TDFeSSLHttpClass> backEnd = FSSLHttpClass->NovaInstancia();
    // The copy is configured here because the worker receives only the copy and the XML. Its own
    // time-out is set to 0, and the wait below is what bounds the call.
    backEnd->ConfigurarHTTP(AURL, ASoapAction, mime);
    backEnd->SetTimeOutDoEnvio(0);
    std::shared_ptr<TDFeSendThread> envio = TDFeSendThread::Iniciar(std::move(backEnd), ConteudoXML);
    // Polls every 50 ms until the worker is done or the deadline passes; with the default TimeOut
    // of 5000 that is about 100 checks. This path never takes the send lock.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeOut);
    while (!envio->Done() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The response and codes are read before Abortar, so whatever arrived up to the deadline is
    // kept.
    const QByteArray resposta = envio->Response();
    FHTTPResultCode = envio->HTTPResultCode();
    FInternalErrorCode = envio->InternalErrorCode();
    envio->Abortar();
    // A failure of the exchange itself is reported as it is, not as a time-out.
    if (envio->Done() && !envio->Erro().isEmpty())
        throw EKarvoDFeException(envio->Erro());
    // After the deadline, a nonempty response is still returned. The time-out error is raised only
    // when nothing came back and the worker has not finished.
    if (resposta.isEmpty() && !envio->Done())
        throw EKarvoDFeException(u"Timeout - Não foi possível obter a resposta do servidor"_s);
    return resposta;
}

// When the back-end raises EKarvoDFeException, it is unloaded before rethrowing, so certificate
// data filled before the failure is cleared. Exceptions of other types pass through without
// unloading.
void TDFeSSL::CarregarCertificado()
{
    try {
        FSSLCryptClass->CarregarCertificado();
    } catch (const EKarvoDFeException&) {
        FSSLCryptClass->DescarregarCertificado();
        throw;
    }
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    if (!CertificadoLido())
        CarregarCertificado();
}

void TDFeSSL::DescarregarCertificado()
{
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

QString TDFeSSL::SelecionarCertificado()
{
    // An empty serial means the choice was cancelled, and nothing is loaded. A load failure for a
    // chosen serial propagates after the back-end has unloaded.
    const QString serie = FSSLCryptClass->SelecionarCertificado();
    if (!serie.isEmpty())
        CarregarCertificado();
    return serie;
}

void TDFeSSL::LerCertificadosStore()
{
    FSSLCryptClass->LerCertificadosStore();
}

bool TDFeSSL::CarregarCertificadoPublico(const QString& DadosX509Base64)
{
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const QString& CNPJDocumento)
{
    // Either CNPJ may hold letters; the company's root is its first eight
    // characters.
    const QString doc = DocumentosFiscais::SomenteAlfanumericos(CNPJDocumento);
    // An empty emitter number is not compared, for example when the document lacks the field.
    if (doc.isEmpty())
        return;
    const QString cert = DocumentosFiscais::SomenteAlfanumericos(CertCNPJ());
    // The length of the certificate's number decides how the holder is named in the messages: 14
    // characters as a CNPJ, 11 as a CPF, anything else as neither.
    const QString titular = cert.size() == 14   ? u"CNPJ "_s + cert
                            : cert.size() == 11 ? u"CPF "_s + cert
                                                : u"sem CNPJ nem CPF"_s;
    // Only an all-digit 11-character number is treated as a CPF, and it must equal the
    // certificate's number exactly. An 11-character value with letters goes on to the CNPJ checks.
    if (doc.size() == 11 && EhNumerico(doc)) {
        if (doc != cert)
            throw EKarvoDFeException(
                u"O CPF do Documento é diferente do CPF do Certificado Digital: emitente CPF %1, certificado %2."_s
                    .arg(doc, titular));
        return;
    }
    if (const QString erro = ConferirCNPJ(doc); !erro.isEmpty())
        throw EKarvoDFeException(u"Erro CNPJ Documento: "_s + erro);
    // Branches share the root, so 12345678000190 in the document matches a certificate of
    // 12345678000271. A certificate holding a CPF never matches a CNPJ document.
    if (cert.size() != 14 || doc.left(8) != cert.left(8))
        throw EKarvoDFeException(
            u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ %1, certificado %2."_s
                .arg(doc, titular));
}

void TDFeSSL::ValidarValidadeCertificado()
{
    CarregarCertificadoSeNecessario();
    const QDateTime venc = CertDataVenc();
    // An invalid expiry date is not treated as expired; only a known date in the past raises.
    if (venc.isValid() && venc < QDateTime::currentDateTime())
        throw EKarvoDFeException(u"O certificado digital venceu em %1; não é possível assinar com ele."_s.arg(
            venc.toString(u"dd/MM/yyyy HH:mm"_s)));
    // The start of validity is checked only when the back-end exposes the loaded X509.
    // X509_cmp_current_time returns a positive value when notBefore is later than now.
    const std::shared_ptr<const TCertificadoCarregado> cert = FSSLCryptClass->CertificadoCarregado();
    if (cert && cert->Certificado() && X509_cmp_current_time(X509_get0_notBefore(cert->Certificado())) > 0)
        throw EKarvoDFeException(
            u"O certificado digital ainda não é válido; não é possível assinar com ele."_s);
}

QByteArray TDFeSSL::AssinarDocumento(const QByteArray& ConteudoXML, const QString& docElement,
                                     const QString& infElement)
{
    // Validity is checked first, so an expired certificate fails before the XML is parsed.
    ValidarValidadeCertificado();
    QString emitente;
    {
        // The parsed document and its error capture are scoped to this block, so they are released
        // before Assinar works on the bytes.
        XmlSignInterno::TCapturaErrosXml captura;
        XmlSignInterno::TDocXml doc = XmlSignInterno::LerXml(ConteudoXML, captura);
        if (!doc)
            throw EKarvoDFeException(u"Não foi possível carregar XML\r\n"_s + QString::fromUtf8(ConteudoXML));
        emitente = XmlSignInterno::AutoriaDoDocumento(doc.get(), infElement).Emitente;
    }
    // The emitter read from infElement must belong to the certificate holder before anything is
    // signed.
    ValidarCNPJCertificado(emitente);
    return Assinar(ConteudoXML, docElement, infElement);
}

// Opens a closed device read-only and reads from position 0 whatever the current position is, so a
// stream already read or written to is read whole.
QByteArray TDFeSSL::LerStream(QIODevice* AStream) const
{
    if (!AStream)
        throw EKarvoDFeException(u"Stream inválido"_s);
    if (!AStream->isOpen() && !AStream->open(QIODevice::ReadOnly))
        throw EKarvoDFeException(u"Stream inválido"_s);
    AStream->seek(0);
    return AStream->readAll();
}

QByteArray TDFeSSL::CalcHash(const QByteArray& AData, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    // Empty input raises here for every overload, since the stream, line and file forms all end in
    // this method. The certificate is loaded only when the hash is to be signed.
    if (AData.isEmpty())
        throw EKarvoDFeException(u"Stream vazio"_s);
    if (Assina)
        CarregarCertificadoSeNecessario();
    return FSSLCryptClass->CalcHash(AData, Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHash(QIODevice* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return CalcHash(LerStream(AStream), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHash(const QStringList& ALinhas, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                             bool Assina)
{
    return CalcHash(LinhasParaBytes(ALinhas), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHashArquivo(const QString& AArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                    bool Assina)
{
    // A file that cannot be opened for any reason is reported as not found. QFile closes the file
    // when f goes out of scope, after hashing.
    QFile f(AArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKarvoDFeException(u"Arquivo: "_s + AArquivo + u" não encontrado"_s);
    return CalcHash(&f, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(const QByteArray& AData, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    // Mirrors CalcHash: empty data or an empty expected hash raises before the back-end runs, and
    // the certificate is loaded only for a signed hash.
    if (AData.isEmpty())
        throw EKarvoDFeException(u"Stream vazio"_s);
    if (Hash.isEmpty())
        throw EKarvoDFeException(u"Hash vazio"_s);
    if (Assinado)
        CarregarCertificadoSeNecessario();
    return FSSLCryptClass->ValidarHash(AData, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(QIODevice* AStream, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    return ValidarHash(LerStream(AStream), Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const QStringList& ALinhas, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    return ValidarHash(LinhasParaBytes(ALinhas), Digest, Hash, Assinado);
}

QByteArray TDFeSSL::CalcHMAC(const QByteArray& BinaryString, const QByteArray& AKey, TSSLDgst ADigest)
{
    constexpr int bloco = 64;
    // A key longer than the 64-byte block is first hashed; a 100-byte key under SHA-1 becomes 20
    // bytes.
    QByteArray chave = AKey.size() > bloco ? Digest(AKey, ADigest) : AKey;
    QByteArray ipad(bloco, '\x36');
    QByteArray opad(bloco, '\x5C');
    // The key is XORed into the first bytes of the 0x36 and 0x5C pads. The rest of each pad stays
    // as it is, which equals XOR with a zero-padded key.
    for (qsizetype i = 0; i < chave.size(); ++i) {
        ipad[i] = static_cast<char>(ipad.at(i) ^ chave.at(i));
        opad[i] = static_cast<char>(opad.at(i) ^ chave.at(i));
    }
    // Inner hash over ipad plus the data, then outer hash over opad plus that inner result, both
    // with the same digest.
    return Digest(opad + Digest(ipad + BinaryString, ADigest), ADigest);
}
