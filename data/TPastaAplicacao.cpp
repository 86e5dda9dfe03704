#include "data/TPastaAplicacao.h"

#include <openssl/provider.h>

#include <QCoreApplication>
#include <QDir>

QString PastaAplicacao()
{
    const QString home = qEnvironmentVariable("KARVO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

bool CarregarProvedoresOpenSSL()
{
    // Loading one provider explicitly switches off the implicit default one,
    // so both are loaded. Providers stay loaded until the process ends.
    static const bool carregados = [] {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
        return legacy != nullptr && padrao != nullptr;
    }();
    return carregados;
}
