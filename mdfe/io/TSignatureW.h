#pragma once

#include <memory>

struct TSignature;
class TGerador;

// Builds the enveloped XML signature element (Signature, in the W3C namespace)
// of a manifest from the values of the model's signature group: the reference
// to "#MDFe" + URI, the RSA-SHA1 method over Canonical XML 1.0 with the
// enveloped-signature transform and SHA-1 digest, and the three Base64 values.
// Empty values give empty elements, which is the template a signer fills.
//
// The signature group is not owned and must outlive the builder.
class TSignatureW
{
public:
    explicit TSignatureW(TSignature& signature);
    ~TSignatureW();
    TSignatureW(const TSignatureW&) = delete;
    TSignatureW& operator=(const TSignatureW&) = delete;

    // Writes the element into Gerador().ArquivoFormatoXML (cleared first) and
    // returns true when no alert was raised. A Base64 value longer than 999
    // characters, such as most certificates, raises a size alert; the text is
    // complete anyway.
    bool GerarXML();

    TGerador& Gerador() { return *FGerador; }
    const TGerador& Gerador() const { return *FGerador; }

private:
    TSignature& FSignature;
    std::unique_ptr<TGerador> FGerador;
};
