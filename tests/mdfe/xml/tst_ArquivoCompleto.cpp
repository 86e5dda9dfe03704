// Writing a file completely or not at all: regular files replaced only when
// the new one is whole, links followed, special files written into and never
// replaced, and every failure reported.
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "mdfe/xml/ArquivoCompleto.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Ler(const QString& aCaminho)
{
    QFile f(aCaminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Gravar(const QString& aCaminho, const QByteArray& aDados)
{
    QFile f(aCaminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aDados);
}

// Everything in the folder but the names given: what a write left behind.
QStringList Sobras(const QString& aPasta, const QStringList& aEsperados)
{
    QStringList r = QDir(aPasta).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : aEsperados)
        r.removeAll(e);
    return r;
}

class ArquivoCompleto : public ::testing::Test
{
protected:
    QString Caminho(const QString& aNome) const { return FPasta.filePath(aNome); }
    QTemporaryDir FPasta;
};

TEST_F(ArquivoCompleto, NewAndReplacedFilesAreWholeAndKeepTheirPermissions)
{
    const QByteArray grande(3 * 1024 * 1024, 'x');
    EXPECT_EQ(GravarArquivoCompleto(Caminho(u"novo.xml"_s), "<a/>"), QString());
    EXPECT_EQ(Ler(Caminho(u"novo.xml"_s)), "<a/>");

    Gravar(Caminho(u"antigo.xml"_s), "antes");
    ASSERT_EQ(::chmod(QFile::encodeName(Caminho(u"antigo.xml"_s)).constData(), 0640), 0);
    EXPECT_EQ(GravarArquivoCompleto(Caminho(u"antigo.xml"_s), grande), QString());
    EXPECT_EQ(Ler(Caminho(u"antigo.xml"_s)), grande);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Caminho(u"antigo.xml"_s)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Sobras(FPasta.path(), {u"novo.xml"_s, u"antigo.xml"_s}), QStringList());
}

TEST_F(ArquivoCompleto, ALinkKeepsPointingAtTheNewContent)
{
    Gravar(Caminho(u"alvo.xml"_s), "antes");
    ASSERT_TRUE(QFile::link(Caminho(u"alvo.xml"_s), Caminho(u"atalho.xml"_s)));
    EXPECT_EQ(GravarArquivoCompleto(Caminho(u"atalho.xml"_s), "depois"), QString());
    EXPECT_TRUE(QFileInfo(Caminho(u"atalho.xml"_s)).isSymLink());
    EXPECT_EQ(Ler(Caminho(u"alvo.xml"_s)), "depois");
}

TEST_F(ArquivoCompleto, FailuresAreReportedAndTheEarlierFileStays)
{
    Gravar(Caminho(u"antigo.xml"_s), "antes");
    // A folder that does not exist, and a folder in the file's place.
    const QString semPasta = GravarArquivoCompleto(Caminho(u"nada/arquivo.xml"_s), "x");
    EXPECT_TRUE(semPasta.startsWith(u"Não foi possível gravar o arquivo "_s)) << qPrintable(semPasta);
    ASSERT_TRUE(QDir(FPasta.path()).mkdir(u"pasta"_s));
    EXPECT_TRUE(GravarArquivoCompleto(Caminho(u"pasta"_s), "x").contains(u"é uma pasta"_s));
    EXPECT_TRUE(QFileInfo(Caminho(u"pasta"_s)).isDir());
    EXPECT_EQ(Ler(Caminho(u"antigo.xml"_s)), "antes");
    EXPECT_FALSE(GravarArquivoCompleto(QString(), "x").isEmpty());
}

// A device that refuses every write, as a full disk does: reported, and the
// device is still there (never replaced by a regular file).
TEST_F(ArquivoCompleto, AFullDeviceIsReportedAndNotReplaced)
{
    if (!QFileInfo::exists(u"/dev/full"_s))
        GTEST_SKIP() << "no /dev/full";
    const QString erro = GravarArquivoCompleto(u"/dev/full"_s, "<a/>");
    EXPECT_TRUE(erro.startsWith(u"Não foi possível gravar o arquivo /dev/full: "_s)) << qPrintable(erro);
    struct stat st
    {
    };
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(GravarArquivoCompleto(u"/dev/null"_s, "<a/>"), QString());
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(ArquivoCompleto, AFifoIsWrittenInto)
{
    const QByteArray fifo = QFile::encodeName(Caminho(u"canal"_s));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QByteArray lido;
    std::thread leitor([&] { lido = Ler(Caminho(u"canal"_s)); });
    const QString erro = GravarArquivoCompleto(Caminho(u"canal"_s), "<pelo-canal/>");
    leitor.join();
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(lido, "<pelo-canal/>");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
