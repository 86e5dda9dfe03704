#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "security/TDFeSSLTipos.h"
#include "security/TDadosCertificado.h"
#include "security/TListaCertificados.h"
#include "security/TSenhaEmbaralhada.h"

class QIODevice;
class TDFeSSLCryptClass;
class TDFeSSLHttpClass;
class TDFeSSLXmlSignClass;

// Hook called before signing with a copy of the XML; when it changes the text,
// that text is the signed result.
using TDFeSSLAntesDeAssinar = std::function<void(
    QByteArray& ConteudoXML, const QString& docElement, const QString& infElement,
    const QString& SignatureNode, const QString& SelectionNamespaces, const QString& IdSignature)>;

// Lets a person choose one certificate of the listing; returns the chosen
// serial number, or empty when the choice was cancelled. Supplied by the user
// interface; the core never shows a window itself.
using TDFeSSLSelecionarCertificado = std::function<QString(const TListaCertificados&)>;

// Security facade of a document component: the company certificate, the XML
// signature, schema validation and the HTTPS exchange, each delegated to an
// exchangeable back-end chosen by SSLCryptLib, SSLXmlSignLib and SSLHttpLib.
// Every failure raises EKarvoDFeException with a Portuguese message; schema
// validation and signature verification return false with MsgErro instead.
// The back-ends of another platform stay selectable in the enumerations but
// raise a "não suportada nesta plataforma" error when chosen.
class TDFeSSL
{
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Back-end choice. Choosing the value already held does nothing.
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib AValue);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib AValue);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib AValue);

    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType AValue) { FSSLType = AValue; }
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst AValue) { FSSLDgst = AValue; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation AValue) { FStoreLocation = AValue; }
    const QString& StoreName() const { return FStoreName; }
    void SetStoreName(const QString& AValue) { FStoreName = AValue; }

    // Certificate sources, looked at in this order at load time: DadosPFX,
    // ArquivoPFX, then the certificate store by NumeroSerie.
    const QString& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& AValue);
    const QByteArray& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray& AValue);
    const QString& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& AValue);
    // Password of the PKCS#12 data or PIN of a token; kept scrambled in memory.
    QByteArray Senha() const;
    void SetSenha(const QByteArray& AValue);

    // Folder of the application's certificate store; empty means the
    // CERTIFICADOS folder of the application folder.
    const QString& PathCertificados() const { return FPathCertificados; }
    void SetPathCertificados(const QString& AValue) { FPathCertificados = AValue; }
    // Extra trusted CA file (PEM) for the servers, beside the system bundle and
    // the ICP-Brasil roots shipped with the application.
    const QString& ArquivoCA() const { return FArquivoCA; }
    void SetArquivoCA(const QString& AValue) { FArquivoCA = AValue; }

    const QString& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString& AValue) { FProxyHost = AValue; }
    const QString& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString& AValue) { FProxyPort = AValue; }
    const QString& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString& AValue) { FProxyUser = AValue; }
    const QString& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const QString& AValue) { FProxyPass = AValue; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int AValue) { FTimeOut = AValue; }
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool AValue) { FTimeOutPorThread = AValue; }
    bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
    void SetUseCertificateHTTP(bool AValue) { FUseCertificateHTTP = AValue; }
    const QString& NameSpaceURI() const { return FNameSpaceURI; }
    void SetNameSpaceURI(const QString& AValue) { FNameSpaceURI = AValue; }
    const TDFeSSLAntesDeAssinar& AntesDeAssinar() const { return FAntesDeAssinar; }
    void SetAntesDeAssinar(TDFeSSLAntesDeAssinar AValue) { FAntesDeAssinar = std::move(AValue); }
    void SetOnSelecionarCertificado(TDFeSSLSelecionarCertificado AValue)
    {
        FOnSelecionar = std::move(AValue);
    }
    const TDFeSSLSelecionarCertificado& OnSelecionarCertificado() const { return FOnSelecionar; }

    // Certificate state and data. The Cert... readers load the certificate
    // first when its data holds no serial number yet.
    bool CertificadoLido() const;
    QString CertNumeroSerie();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    QString CertIssuerName();
    QString CertCertificadora();
    QDateTime CertDataVenc();
    TSSLTipoCertificado CertTipo();
    void* CertContextWinApi();
    TDadosCertificado& DadosCertificado();
    TListaCertificados& ListaCertificados();
    int HTTPResultCode() const;
    int InternalErrorCode() const;

    // Signs ConteudoXML (UTF-8) with an enveloped signature as last child of
    // docElement, referencing infElement's Id; returns the signed UTF-8 text.
    QByteArray Assinar(const QByteArray& ConteudoXML, const QString& docElement, const QString& infElement,
                       const QString& SignatureNode = {}, const QString& SelectionNamespaces = {},
                       const QString& IdSignature = {}, const QString& IdAttr = {});
    // Validates against the XSD file ArqSchema; the first violation goes to
    // MsgErro. Raises only for a missing schema path or file.
    bool Validar(const QByteArray& ConteudoXML, const QString& ArqSchema, QString& MsgErro);
    bool VerificarAssinatura(const QByteArray& ConteudoXML, QString& MsgErro, const QString& infElement,
                             const QString& SignatureNode = {}, const QString& SelectionNamespaces = {},
                             const QString& IdSignature = {}, const QString& IdAttr = {});
    // HTTPS POST of ConteudoXML; returns the response body.
    QByteArray Enviar(const QByteArray& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                      const QString& AMimeType = {});

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    QString SelecionarCertificado();
    void LerCertificadosStore();
    bool CarregarCertificadoPublico(const QString& DadosX509Base64);
    // Raises when the document's emitter is not the certificate's holder: a
    // CNPJ of another company than the certificate's (branches of one company
    // share their first 8 digits), or a CPF other than the certificate's. The
    // message names both. An empty document number is not compared.
    void ValidarCNPJCertificado(const QString& CNPJDocumento);
    // Raises when the loaded certificate (loading it when needed) has expired
    // or is not valid yet.
    void ValidarValidadeCertificado();
    // Signs a manifest or an event of this system as Assinar does, after
    // refusing a certificate that is out of its validity or that is not the
    // emitter's (ValidarCNPJCertificado with the CNPJ or CPF of the emit group
    // of infElement, or of infElement itself for an event). Every signing of a
    // document of the system goes through here.
    QByteArray AssinarDocumento(const QByteArray& ConteudoXML, const QString& docElement,
                                const QString& infElement);

    QByteArray CalcHash(const QByteArray& AData, TSSLDgst Digest,
                        TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    QByteArray CalcHash(QIODevice* AStream, TSSLDgst Digest,
                        TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    QByteArray CalcHash(const QStringList& ALinhas, TSSLDgst Digest,
                        TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    QByteArray CalcHashArquivo(const QString& AArquivo, TSSLDgst Digest,
                               TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    bool ValidarHash(const QByteArray& AData, TSSLDgst Digest, const QByteArray& Hash, bool Assinado = false);
    bool ValidarHash(QIODevice* AStream, TSSLDgst Digest, const QByteArray& Hash, bool Assinado = false);
    bool ValidarHash(const QStringList& ALinhas, TSSLDgst Digest, const QByteArray& Hash,
                     bool Assinado = false);
    // HMAC with a 64-byte block; raw bytes.
    QByteArray CalcHMAC(const QByteArray& BinaryString, const QByteArray& AKey, TSSLDgst Digest);

    // Back-ends, for the back-ends themselves and for tests.
    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

private:
    QByteArray LerStream(QIODevice* AStream) const;

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType FSSLType = TSSLType::LT_all;
    TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
    QString FStoreName;
    QString FArquivoPFX;
    QByteArray FDadosPFX;
    QString FNumeroSerie;
    TSenhaEmbaralhada FSenha;
    QString FPathCertificados;
    QString FArquivoCA;
    QString FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    bool FUseCertificateHTTP = true;
    QString FNameSpaceURI;
    TDFeSSLAntesDeAssinar FAntesDeAssinar;
    TDFeSSLSelecionarCertificado FOnSelecionar;
    int FHTTPResultCode = 0;
    int FInternalErrorCode = 0;

    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
};
