#pragma once

#include <memory>

#include "security/TDFeSSLCryptClass.h"

// Certificate back-end on OpenSSL. It loads the key and certificate from
// PKCS#12 data (DadosPFX, the file ArquivoPFX) or, by serial number, from the
// application's certificate store: a stored PKCS#12 file (A1) or a PKCS#11
// token (A3, the PIN in Senha). Digests and signatures are made with the
// loaded key, whichever holds it.
class TDFeOpenSSL : public TDFeSSLCryptClass
{
public:
    explicit TDFeOpenSSL(TDFeSSL& AOwner);
    ~TDFeOpenSSL() override;

    QString NomeClasse() const override;
    QByteArray GetCertPFXData() override;
    std::shared_ptr<const TCertificadoCarregado> CertificadoCarregado() const override;

    QByteArray CalcHash(const QByteArray& AData, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                        bool Assina) override;
    bool ValidarHash(const QByteArray& AData, TSSLDgst Digest, const QByteArray& Hash,
                     bool Assinado) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    QString SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const QString& DadosX509Base64) override;

    // The process-wide list of serial numbers whose token PIN has been
    // presented, each followed by ",".
    static QString ListaPinsApresentados();

private:
    void CarregarPFX(const QByteArray& ADados);
    void CarregarToken(const QString& ANumeroSerie);

    std::shared_ptr<const TCertificadoCarregado> FCertificado;
    QByteArray FDadosPFX;
    bool FPinApresentado = false;
};
