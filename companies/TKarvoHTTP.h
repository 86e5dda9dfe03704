#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "mdfe/xml/EKarvoDFeException.h"

// How an HTTP exchange failed.
enum class TFalhaHTTP
{
    Resposta, // the server answered with a result code other than 200
    TempoEsgotado,
    SemConexao // name not resolved, connection refused, TLS failure...
};

// Error of TKarvoHTTP: the "Erro HTTP: " text plus what failed, so that a
// lookup can tell a rate limit or a time-out from a missing network.
class EKarvoHTTPException : public EKarvoDFeException
{
public:
    EKarvoHTTPException(const QString& aMensagem, TFalhaHTTP aFalha, int aResultCode,
                        const QByteArray& aCorpo)
        : EKarvoDFeException(aMensagem), FFalha(aFalha), FResultCode(aResultCode), FCorpo(aCorpo)
    {}
    TFalhaHTTP Falha() const { return FFalha; }
    int ResultCode() const { return FResultCode; }
    const QByteArray& Corpo() const { return FCorpo; }

private:
    TFalhaHTTP FFalha;
    int FResultCode;
    QByteArray FCorpo;
};

// Small synchronous HTTP client shared by the internet lookups (CNPJ, CEP,
// IBGE). The request (body, content type, cookies, extra header lines) is
// set on the request members before a call; the answer is left in RespHTTP
// (text lines) and RespBody (bytes). TLS peers are always verified. Any
// final result code other than 200 raises EKarvoHTTPException.
class TKarvoHTTP
{
public:
    TKarvoHTTP();
    virtual ~TKarvoHTTP();

    // Milliseconds for the connection and for the whole request; 0 = no limit.
    int TimeOut = 90000;
    // Treat every answer as UTF-8.
    bool IsUTF8 = false;
    // Turn HTML character entities of the answer into their characters.
    bool ParseText = false;
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;

    // The request of the next call.
    QByteArray RequestBody;
    QString RequestContentType;
    QString RequestCookies;
    QStringList RequestHeaders; // "Name: value" lines
    void LimparRequisicao();

    void HTTPGet(const QString& aURL);
    void HTTPPost(const QString& aURL);
    void HTTPPost(const QString& aURL, const QByteArray& aPostData);
    void HTTPPut(const QString& aURL);
    // Sends the request, following up to eleven redirections; the answer is
    // decoded as UTF-8 when IsUTF8 or the answer says so, else as Windows-1252.
    virtual void HTTPMethod(const QString& aMethod, const QString& aURL);

    const QString& URL() const { return FURL; }
    const QStringList& RespHTTP() const { return FRespHTTP; }
    const QByteArray& RespBody() const { return FRespBody; }
    QString RespTexto() const { return FRespHTTP.join(u'\n'); }
    int ResultCode() const { return FResultCode; }
    const QString& ContentType() const { return FContentType; }

    // The answer cut to at most 20 lines of 80 characters (for messages).
    static QString Resumo(const QString& aTexto);
    // aTexto with the HTML character entities replaced by their characters.
    static QString DecodificarEntidades(const QString& aTexto);

private:
    QString FURL;
    QStringList FRespHTTP;
    QByteArray FRespBody;
    QString FContentType;
    int FResultCode = 0;
};
