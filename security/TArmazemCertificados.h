#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "security/TDadosCertificado.h"
#include "security/TListaCertificados.h"

class TCertificadoCarregado;

// The certificate store of the application on this platform: a folder
// (CERTIFICADOS in the application folder by default) where each imported
// PKCS#12 file is kept as "<serial>.p12" beside its public certificate
// "<serial>.pem", so that the store lists without any password; plus the
// certificates of the PKCS#11 tokens known to p11-kit (listed without PIN,
// their key used with the PIN). Certificates are found by the serial-number
// text of TDadosCertificado::NumeroSerie.
class TArmazemCertificados
{
public:
    // APasta empty means PastaPadrao().
    explicit TArmazemCertificados(const QString& APasta = {});

    // KARVO_HOME (or the executable's folder) followed by CERTIFICADOS.
    static QString PastaPadrao();
    const QString& Pasta() const { return FPasta; }

    // Checks the password by opening the data, then keeps the data and the
    // public certificate in the store (files readable by the user only).
    // Returns the certificate's data; raises EKarvoDFeException on a wrong
    // password, data that is not PKCS#12 or a folder that cannot be written.
    TDadosCertificado ImportarPFX(const QByteArray& ADadosPFX, const QByteArray& ASenha);
    TDadosCertificado ImportarArquivoPFX(const QString& AArquivo, const QByteArray& ASenha);

    // Appends the data of every certificate of the folder and of the tokens.
    void Listar(TListaCertificados& ALista) const;

    // The stored PKCS#12 file of ANumeroSerie, or empty when the folder has none.
    QString ArquivoPFXDaSerie(const QString& ANumeroSerie) const;

    // Looks ANumeroSerie up on the tokens; true when a token holds it.
    static bool TokenPossui(const QString& ANumeroSerie);
    // Logs into the token holding ANumeroSerie with APin (unless this process
    // is already logged in there) and returns its key and certificate. A wrong
    // or blocked PIN raises at once: a PIN is never retried here.
    static std::shared_ptr<const TCertificadoCarregado>
    CarregarDoToken(const QString& ANumeroSerie, const QByteArray& APin, bool AApresentarPin);
    // Ends the login of the token holding ANumeroSerie; errors are ignored.
    static void EncerrarToken(const QString& ANumeroSerie);

private:
    QString FPasta;
};
