#include "security/TDFeSSLXmlSignXmlSec.h"

#include <mutex>

#include <openssl/evp.h>
#include <openssl/x509.h>
// xmlsec.h must come first: the other xmlsec headers rely on its types.
// clang-format off
#include <xmlsec/xmlsec.h>
#include <xmlsec/base64.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>
// clang-format on

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDFeSSL.h"
#include "security/TDFeSSLCryptClass.h"
#include "security/XmlSignInterno.h"

using namespace Qt::Literals::StringLiterals;
using namespace XmlSignInterno;

namespace {
QString& Motor()
{
    static QString motor;
    return motor;
}

thread_local QString tUltimoErroXmlSec;

void RegistrarErroXmlSec(const char*, int, const char* AFuncao, const char* AObjeto, const char* ASujeito,
                         int, const char* AMensagem)
{
    tUltimoErroXmlSec = QString::fromUtf8(AFuncao ? AFuncao : "") + u": "_s +
                        QString::fromUtf8(AObjeto ? AObjeto : "") + u" "_s +
                        QString::fromUtf8(ASujeito ? ASujeito : "") + u" - "_s +
                        QString::fromUtf8(AMensagem ? AMensagem : "");
}

void InicializarXmlSec()
{
    static std::once_flag uma;
    static QString erro;
    std::call_once(uma, [] {
        InicializarLibXml2();
        // The engine is always OpenSSL here; a request for another is served by it.
        const QString motor = u"openssl"_s;
        if (xmlSecInit() < 0) {
            erro = u"Falha ao inicializar Biblioteca XMLSec."_s;
            return;
        }
        if (xmlSecCheckVersionExt(1, 2, 20, xmlSecCheckVersionABICompatible) != 1) {
            erro = u"Versão da Biblioteca XMLSec incompatível. Necessária versão compatível com 1.2.20"_s;
            return;
        }
        if (xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0) {
            erro = u"Falha ao inicializar a Biblioteca de Criptografia do XMLSec [%1]"_s.arg(motor);
            return;
        }
        // Errors are kept for the messages instead of being printed.
        xmlSecErrorsSetCallback(RegistrarErroXmlSec);
        // No line breaks inside the signature nor in its Base64 values.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        xmlSecBase64SetDefaultLineSize(1 << 16);
        Motor() = motor;
    });
    if (!erro.isEmpty())
        throw EKarvoDFeException(erro);
}

struct TLiberarCtx
{
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};
} // namespace

TDFeSSLXmlSignXmlSec::TDFeSSLXmlSignXmlSec(TDFeSSL& AOwner) : TDFeSSLXmlSignLibXml2(AOwner) {}

QString TDFeSSLXmlSignXmlSec::NomeClasse() const
{
    return u"TDFeSSLXmlSignXmlSec"_s;
}

QString TDFeSSLXmlSignXmlSec::MotorCriptografico()
{
    return Motor();
}

QByteArray TDFeSSLXmlSignXmlSec::Assinar(const QByteArray& ConteudoXML, const QString& docElement,
                                         const QString& infElement, const QString& SignatureNode,
                                         const QString&, const QString& IdSignature, const QString& IdAttr)
{
    InicializarXmlSec();
    FpDFeSSL.CarregarCertificadoSeNecessario();
    TDFeSSLCryptClass& crypt = FpDFeSSL.SSLCryptClass();
    if (crypt.DadosCertificado().Tipo() == TSSLTipoCertificado::tpcA3)
        return AssinarComLibXml2(ConteudoXML, docElement, infElement, SignatureNode, IdSignature, IdAttr);

    bool declaracaoAdicionada = false;
    QByteArray xml = PrepararTexto(ConteudoXML, declaracaoAdicionada);
    if (!TemAssinatura(xml, SignatureNode))
        xml = InserirModeloAssinatura(xml, docElement, IdSignature, IdAttr, true, FpDFeSSL.SSLDgst());

    std::unique_ptr<xmlSecDSigCtx, TLiberarCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        throw EKarvoDFeException(u"Erro: Falha ao criar Ctx \"xmlSecDSigCtxCreate\""_s);
    if (crypt.GetCertPFXData().isEmpty())
        throw EKarvoDFeException(u"Erro: Falha ao ler DadosPFX"_s);
    // The key opened when the certificate was loaded is used as it is: opening
    // the PKCS#12 again would cost a key derivation per signature.
    const std::shared_ptr<const TCertificadoCarregado> cert = crypt.CertificadoCarregado();
    if (!cert || !cert->Chave())
        throw EKarvoDFeException(u"Erro: Falha ao ler a Chave Privada de DadosPFX"_s);
    EVP_PKEY_up_ref(cert->Chave());
    xmlSecKeyData* dadosChave = xmlSecOpenSSLEvpKeyAdopt(cert->Chave());
    xmlSecKey* chave = dadosChave ? xmlSecKeyCreate() : nullptr;
    if (!chave || xmlSecKeySetValue(chave, dadosChave) < 0) {
        if (chave)
            xmlSecKeyDestroy(chave);
        if (dadosChave)
            xmlSecKeyDataDestroy(dadosChave);
        throw EKarvoDFeException(u"Erro: Falha ao ler a Chave Privada de DadosPFX"_s);
    }
    // No certificate goes into the key: xmlsec would encode it into KeyInfo
    // only for NormalizarXmlAssinado to put the signer's certificate there.
    ctx->signKey = chave;

    TCapturaErrosXml captura;
    TDocXml doc = LerXml(xml, captura);
    if (!doc)
        throw EKarvoDFeException(u"Erro: Falha ao interpretar o XML \"xmlParseDoc\""_s);
    if (!infElement.isEmpty())
        RegistrarAtributoId(doc.get(), infElement, IdAttr);
    xmlNode* no = LocalizarNoAssinatura(doc.get(), infElement, SignatureNode);
    tUltimoErroXmlSec.clear();
    const int r = xmlSecDSigCtxSign(ctx.get(), no);
    if (r < 0)
        throw EKarvoDFeException(u"Erro %1: Falha ao assinar o Documento\r\n"_s.arg(r) + tUltimoErroXmlSec);

    const QByteArray saida = SalvarXml(doc.get(), declaracaoAdicionada);
    doc.reset();
    ctx.reset();
    return NormalizarXmlAssinado(saida, crypt.DadosCertificado().DERBase64());
}

bool TDFeSSLXmlSignXmlSec::VerificarAssinatura(const QByteArray& ConteudoXML, QString& MsgErro,
                                               const QString& infElement, const QString& SignatureNode,
                                               const QString&, const QString&, const QString& IdAttr)
{
    InicializarXmlSec();
    MsgErro.clear();
    if (!ConteudoXML.contains("X509Certificate>")) {
        MsgErro = u"Erro ao ler <X509Data> da Assinatura"_s;
        return false;
    }

    TCapturaErrosXml captura;
    TDocXml doc = LerXml(ConteudoXML, captura);
    if (!doc) {
        MsgErro = u"Erro: Falha ao interpretar o XML \"xmlParseDoc\""_s;
        return false;
    }
    if (!infElement.isEmpty())
        RegistrarAtributoId(doc.get(), infElement, IdAttr);
    xmlNode* no = nullptr;
    try {
        no = LocalizarNoAssinatura(doc.get(), infElement, SignatureNode);
    } catch (const EKarvoDFeException& e) {
        MsgErro = e.Message();
        return false;
    }
    // What is verified must be what the readers read and print: a second
    // group beside the signed one (signature wrapping) is refused.
    if (!infElement.isEmpty()) {
        MsgErro = ConferirReferencia(doc.get(), no, infElement);
        if (!MsgErro.isEmpty())
            return false;
    }
    // The certificate of the signature being verified, not the first one of the text.
    const QByteArray der = QByteArray::fromBase64(CertificadoDaAssinatura(no));
    if (der.isEmpty()) {
        MsgErro = u"Erro ao ler <X509Data> da Assinatura"_s;
        return false;
    }
    // The key is the embedded certificate's own: no keys manager, and so no
    // trust store to load, is involved (the chain is not what is checked here).
    std::unique_ptr<xmlSecDSigCtx, TLiberarCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        MsgErro = u"Erro: Falha ao criar Ctx \"xmlSecDSigCtxCreate\""_s;
        return false;
    }
    ctx->signKey = xmlSecOpenSSLAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                 static_cast<xmlSecSize>(der.size()),
                                                 xmlSecKeyDataFormatCertDer, nullptr, nullptr, nullptr);
    if (!ctx->signKey) {
        MsgErro = u"Erro: Falha ao ler a Chave Publica do Certificado"_s;
        return false;
    }
    if (xmlSecDSigCtxVerify(ctx.get(), no) < 0) {
        MsgErro = u"Erro: Falha na verificação da Assinatura"_s;
        return false;
    }
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        MsgErro = u"Erro: Assinatura é inválida"_s;
        return false;
    }
    return true;
}
