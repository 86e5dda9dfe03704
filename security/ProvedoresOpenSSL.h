#pragma once

// Loads OpenSSL's "legacy" and "default" providers once per process, so that
// PKCS#12 files exported by older tools (RC2-40 encryption) open in the
// signature, the HTTPS transport and Qt alike. Both executables call it at
// start-up; the certificate code calls it again before opening a PKCS#12
// (later calls do nothing). Returns false when the legacy provider is missing.
bool CarregarProvedoresOpenSSL();
