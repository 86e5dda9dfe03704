#pragma once

// Key and certificate of a loaded certificate, shared between the certificate
// back-end, the signature code and the HTTPS transport (a running exchange
// keeps them alive even when the facade unloads meanwhile). Only the .cpp files
// of this folder include it; the OpenSSL types are forward-declared.

struct evp_pkey_st;
struct x509_st;
struct stack_st_X509;

class TCertificadoCarregado
{
public:
    // Takes ownership of the references given (the chain may be null).
    TCertificadoCarregado(evp_pkey_st* AChave, x509_st* ACertificado, stack_st_X509* ACadeia);
    ~TCertificadoCarregado();
    TCertificadoCarregado(const TCertificadoCarregado&) = delete;
    TCertificadoCarregado& operator=(const TCertificadoCarregado&) = delete;

    evp_pkey_st* Chave() const { return FChave; }
    x509_st* Certificado() const { return FCertificado; }
    stack_st_X509* Cadeia() const { return FCadeia; }

private:
    evp_pkey_st* FChave;
    x509_st* FCertificado;
    stack_st_X509* FCadeia;
};

class QString;
class TDadosCertificado;

// Fills ADados from a certificate: serial number, thumbprint, subject and
// issuer (with their derivations), CNPJ from the alternative names when the
// subject has none, end of validity in local time and the DER in Base64.
void LerDadosCertificado(x509_st* ACertificado, TDadosCertificado& ADados);
// The texts of OpenSSL's error queue of this thread, emptied.
QString ErrosOpenSSL();
