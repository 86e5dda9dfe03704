#include "data/TPastaAplicacao.h"

#include <openssl/provider.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString PastaExecutavel()
{
    return QCoreApplication::instance() ? QDir::cleanPath(QCoreApplication::applicationDirPath())
                                        : QDir::currentPath();
}

} // namespace

QString PastaDadosInstalados()
{
    const QString dados = QDir::cleanPath(PastaExecutavel() + u"/../share/karvo-mdfe"_s);
    return QFileInfo(dados).isDir() ? dados : QString();
}

QString PastaAplicacao()
{
    const QString home = qEnvironmentVariable("KARVO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    const QString executavel = PastaExecutavel();
    // An installed program never writes beside itself, even when run by root.
    if (PastaDadosInstalados().isEmpty() && ::access(QFile::encodeName(executavel).constData(), W_OK) == 0)
        return executavel;
    QString dados = qEnvironmentVariable("XDG_DATA_HOME");
    if (dados.isEmpty() || QDir::isRelativePath(dados))
        dados = QDir::homePath() + u"/.local/share"_s;
    return QDir::cleanPath(dados + u"/karvo-mdfe"_s);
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
