/*
 * Declares the certificate group of a configuration. It keeps a reference to its TConfiguracoes
 * and reaches the owner's security facade through it, so that configuration must outlive the
 * group. Copying is disabled; values are transferred with Assign.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include "security/TSenhaEmbaralhada.h"

class TConfiguracoes;

// Certificate settings, each forwarded to the security facade when it changes.
class TCertificadosConf
{
public:
    explicit TCertificadosConf(TConfiguracoes& AOwner);
    virtual ~TCertificadosConf();
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    virtual void Assign(const TCertificadosConf& AOrigem);

    // Stored without blanks, upper-cased and trimmed.
    const QString& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& AValue);
    // Password or PIN, kept scrambled in memory.
    QByteArray Senha() const { return FSenha.Valor(); }
    void SetSenha(const QByteArray& AValue);
    const QString& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& AValue);
    const QByteArray& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray& AValue);
    bool VerificarValidade() const { return FVerificarValidade; }
    void SetVerificarValidade(bool AValue) { FVerificarValidade = AValue; }

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    QString FNumeroSerie;
    // Holds the password only in scrambled form; Senha() returns it unscrambled.
    TSenhaEmbaralhada FSenha;
    QString FArquivoPFX;
    QByteArray FDadosPFX;
    // On by default. TDFeWebService::EnviarDados then refuses to transmit with a configured
    // certificate whose expiry date has passed.
    bool FVerificarValidade = true;
};
