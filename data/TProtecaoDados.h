#pragma once

#include <QByteArray>
#include <QString>

// Protects secrets kept at rest (the database password of config.ini, the
// certificate, proxy and mail passwords of the configuration table) with
// AES-256-GCM under a per-user key. The key is 32 random bytes in a file of
// mode 0600 under the user's configuration folder, created on first use.
//
// Stored form: the prefix "KDP1:" followed by base64 of nonce (12 bytes),
// cipher text and tag (16 bytes). A value without the prefix is a plain
// value stored before protection existed and is returned as it is.
class TProtecaoDados
{
public:
    // aArquivoChave: the key file; empty means the default under the user's
    // configuration folder (DefaultArquivoChave()).
    explicit TProtecaoDados(const QString& aArquivoChave = QString());

    static QString DefaultArquivoChave();
    static QString Prefixo();

    const QString& ArquivoChave() const { return FArquivoChave; }

    // Returns the protected form of aTexto (empty stays empty). Creates the
    // key file when it does not exist. Throws EKarvoDataException when the
    // key cannot be created or read.
    QString Proteger(const QString& aTexto) const;

    // Returns the clear text of a stored value; a value without the prefix is
    // returned unchanged. Throws EKarvoDataException when the value was
    // protected with another key, was altered, or the key is missing.
    QString Desproteger(const QString& aArmazenado) const;

    static bool EstaProtegido(const QString& aArmazenado);

private:
    QByteArray LerChave(bool aCriar) const;

    QString FArquivoChave;
};
