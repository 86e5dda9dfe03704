#pragma once

#include <functional>

#include <QString>

// The application folder. It holds config.ini, bd.fdb, Log/, SCHEMAS/,
// CERTIFICADOS/ and DOCUMENTOS/. In order: $KARVO_HOME when set and not
// empty; the executable's folder when the program is not installed (no
// ../share/karvo-mdfe beside it) and the folder is writable (portable
// layout); otherwise the user's data folder $XDG_DATA_HOME/karvo-mdfe
// (~/.local/share/karvo-mdfe). Never ends with a slash.
QString PastaAplicacao();

// The folder of the data installed with the program (<prefix>/share/karvo-mdfe,
// found from the executable's folder), or empty when the program runs from
// where it was built or copied.
QString PastaDadosInstalados();

// Makes aPasta ready for the program, doing only what is missing: the folder
// itself, Log/, CERTIFICADOS/, DOCUMENTOS/ and SCHEMAS/MDFE/3.0/; a config.ini
// on the embedded database (SERVER=LOCAL); the official schemas copied from
// the installed data; and, when config.ini names the embedded database and
// bd.fdb is absent, the database created and filled. aProgresso receives a
// line before each slow step. Throws EKarvoDataException with the reason
// when a folder, a file or the database cannot be made.
void PrepararPastaAplicacao(const QString& aPasta,
                            const std::function<void(const QString&)>& aProgresso = {});

// Writes aPasta/config.ini on the embedded database (SERVER=LOCAL) unless the
// folder has one. Throws EKarvoDataException when it cannot be written.
void CriarConfigPadrao(const QString& aPasta);

// Loads OpenSSL's "legacy" and "default" providers, once per process, so old
// PKCS#12 files (RC2-40) open everywhere. Returns false when a provider is missing.
bool CarregarProvedoresOpenSSL();
