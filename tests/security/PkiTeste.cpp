/*
 * Builds the test PKI once for the whole run and hands its pieces to the security suites. A gtest
 * global environment, registered during static initialisation, runs make-pki.sh with the token
 * option into a fresh temporary folder. It then points TMPDIR and SOFTHSM2_CONF into that folder,
 * reads the password, the PIN and dados.env into one function-local static state, and loads the
 * OpenSSL providers. At teardown it scans every file left in the tmp folder for secrets. The
 * PkiTeste accessors only read that state, so they return empty values until SetUp has run.
 */
#include "PkiTeste.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ApoioPki.h"
#include "security/TProvedoresOpenSSL.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
struct TEstado
{
    // Owns the temporary root; pki and tmp live inside it and go away with it when the static
    // state is destroyed at exit.
    std::unique_ptr<QTemporaryDir> Raiz;
    QString Pki;
    QString Tmp;
    QByteArray Senha;
    QByteArray Pin;
    // Keys and values of dados.env, with every double quote taken out of the value.
    std::map<QString, QString> Dados;
};

TEstado& Estado()
{
    // A function-local static, so the state exists as soon as the environment or any accessor
    // first asks for it, whatever the order of static initialisation.
    static TEstado e;
    return e;
}

class TAmbientePki : public testing::Environment
{
public:
    void SetUp() override
    {
        TEstado& e = Estado();
        e.Raiz = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(e.Raiz->isValid());
        e.Pki = e.Raiz->filePath(u"pki"_s);
        e.Tmp = e.Raiz->filePath(u"tmp"_s);
        // Made now because TMPDIR is pointed at this folder further down and must name a folder
        // that exists.
        QDir().mkpath(e.Tmp);
        QString saida;
        const int rc = GerarPkiTeste(e.Pki, {u"--token"_s}, &saida);
        if (rc != 0) {
            // Without the PKI every test would be skipped and the run would pass.
            std::fprintf(stderr, "make-pki.sh falhou (%d):\n%s\n", rc, qPrintable(saida));
            // Exiting instead of failing an assertion stops the run, so a missing PKI cannot show
            // up as a passing, skipped suite.
            std::exit(1);
        }
        // Every temporary file of the code under test lands where the tests look.
        qputenv("TMPDIR", QFile::encodeName(e.Tmp));
        qputenv("SOFTHSM2_CONF", QFile::encodeName(e.Pki + u"/token/softhsm2.conf"_s));
        e.Senha = SenhaPkiTeste(e.Pki);
        e.Pin = PkiTeste::LerArquivo(e.Pki + u"/pin.txt"_s).trimmed();
        const QList<QByteArray> linhas = PkiTeste::LerArquivo(e.Pki + u"/dados.env"_s).split('\n');
        for (const QByteArray& l : linhas) {
            // Only a line with a non-empty key before its first '=' counts: KEY="v" gives key KEY
            // and value v, while blank lines and lines that start with '=' are skipped.
            const qsizetype p = l.indexOf('=');
            if (p > 0)
                e.Dados[QString::fromUtf8(l.left(p))] = QString::fromUtf8(l.mid(p + 1)).remove(u'"');
        }
        TProvedoresOpenSSL::Carregar();
    }

    void TearDown() override
    {
        // No password, PIN or key may reach a temporary file.
        TEstado& e = Estado();
        // Hidden files and subfolders are scanned too, so no leftover escapes the check.
        QDirIterator it(e.Tmp, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            const QByteArray conteudo = PkiTeste::LerArquivo(arquivo);
            EXPECT_FALSE(conteudo.contains(e.Senha)) << qPrintable(arquivo);
            EXPECT_FALSE(conteudo.contains(e.Pin)) << qPrintable(arquivo);
            EXPECT_FALSE(conteudo.contains("PRIVATE KEY")) << qPrintable(arquivo);
        }
    }
};

// Registering at namespace scope makes gtest run SetUp before the first test and TearDown after
// the last one.
const auto* gAmbiente = testing::AddGlobalTestEnvironment(new TAmbientePki); // NOLINT: gtest owns it
} // namespace

namespace PkiTeste {
QString Pasta()
{
    return Estado().Pki;
}

QString Arquivo(const QString& ANome)
{
    return Estado().Pki + u'/' + ANome;
}

QByteArray Senha()
{
    return Estado().Senha;
}

QByteArray Pin()
{
    return Estado().Pin;
}

QString Dado(const QString& AChave)
{
    const auto it = Estado().Dados.find(AChave);
    return it == Estado().Dados.end() ? QString() : it->second;
}

QString PastaTemporaria()
{
    return Estado().Tmp;
}

QByteArray LerArquivo(const QString& ACaminho)
{
    QFile f(ACaminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString DadosTeste(const QString& ANome)
{
    return QStringLiteral(KARVO_TEST_DATA_DIR) + u'/' + ANome;
}

int Executar(const QString& APrograma, const QStringList& AArgumentos, QString* ASaida)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(APrograma, AArgumentos);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (ASaida)
        *ASaida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace PkiTeste
