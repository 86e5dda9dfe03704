#pragma once

// OpenSSL's "legacy" and "default" providers, loaded once per process so that
// PKCS#12 files exported by older tools (RC2-40 encryption) open in the
// signature, the HTTPS transport and Qt alike. The certificate and HTTPS code
// of this folder calls Carregar before it opens a PKCS#12, so the security
// layer works also where the executable's start-up did not load them.
class TProvedoresOpenSSL
{
public:
    // Later calls do nothing. Returns false when the legacy provider is missing.
    static bool Carregar();
};
