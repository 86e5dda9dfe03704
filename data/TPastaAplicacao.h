#pragma once

#include <QString>

// The application folder: $KARVO_HOME when set and not empty, else the folder
// of the running executable. It holds config.ini, bd.fdb, Log/, SCHEMAS/,
// CERTIFICADOS/ and DOCUMENTOS/. Never ends with a slash.
QString PastaAplicacao();

// Loads OpenSSL's "legacy" and "default" providers, once per process, so old
// PKCS#12 files (RC2-40) open everywhere. Returns false when a provider is missing.
bool CarregarProvedoresOpenSSL();
