// SIGTERM and SIGINT (kill, the end of the desktop session, Ctrl-C) close the
// desktop program as its exit does, with the embedded database detached, and
// end a command of karvo-mdfe the same way; both run as separate processes.
#include <csignal>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Waits until the process wrote aTrecho on stderr (kept in aErro) or ended.
bool EsperarTexto(QProcess& aProcesso, QByteArray& aErro, const QByteArray& aTrecho, int aMs)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < aMs && aProcesso.state() == QProcess::Running) {
        aProcesso.waitForReadyRead(200);
        aErro += aProcesso.readAllStandardError();
        if (aErro.contains(aTrecho))
            return true;
    }
    return false;
}

// Waits until the process holds aArquivo open (the database attached).
bool EsperarArquivoAberto(const QProcess& aProcesso, const QString& aArquivo, int aMs)
{
    const QString alvo = QFileInfo(aArquivo).canonicalFilePath();
    const QString fds = u"/proc/%1/fd"_s.arg(aProcesso.processId());
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < aMs && aProcesso.state() == QProcess::Running) {
        const QFileInfoList abertos =
            QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& fd : abertos) {
            if (fd.symLinkTarget() == alvo)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

class Encerramento : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        QFile ini(FHome.filePath(u"config.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
        ini.close();
        FAmbiente = QProcessEnvironment::systemEnvironment();
        FAmbiente.insert(u"KARVO_HOME"_s, FHome.path());
        FAmbiente.insert(u"XDG_CONFIG_HOME"_s, FConfig.path());
        FAmbiente.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }

    void CriarBanco()
    {
        QProcess p;
        p.setProcessEnvironment(FAmbiente);
        p.start(QString::fromUtf8(KARVO_CLI), {u"banco"_s, u"criar"_s});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    }

    // The database of the folder, attached by this process: it opens and
    // answers, so the program that had it left it detached.
    void VerificarBancoLivre()
    {
        TconfigINI config(FHome.filePath(u"config.ini"_s));
        TProtecaoDados protecao(FConfig.filePath(u"chave.bin"_s));
        TdtmDefault dtm(&config, &protecao, FHome.path(), u"tst_encerramento"_s);
        ASSERT_NO_THROW(dtm.Conectar());
        QSqlQuery q(dtm.Banco());
        EXPECT_TRUE(q.exec(u"SELECT COUNT(*) FROM EMPRESA"_s));
        EXPECT_TRUE(q.next());
        q.finish();
        dtm.Desconectar();
    }

    QTemporaryDir FHome;
    QTemporaryDir FConfig;
    QProcessEnvironment FAmbiente;
};

} // namespace

TEST_P(Encerramento, DesktopClosesWithTheDatabaseDetached)
{
    CriarBanco();
    QProcess app;
    app.setProcessEnvironment(FAmbiente);
    app.start(QString::fromUtf8(KARVO_APP), QStringList{});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Started: the database attached and the main window's loop running.
    EXPECT_TRUE(EsperarArquivoAberto(app, FHome.filePath(u"bd.fdb"_s), 30000));
    QThread::sleep(1);
    QByteArray erro;
    ::kill(static_cast<pid_t>(app.processId()), GetParam());
    const bool terminou = app.waitForFinished(30000);
    if (!terminou) {
        app.kill();
        app.waitForFinished(10000);
    }
    ASSERT_TRUE(terminou) << "the program did not close on signal " << GetParam();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << QByteArray(erro + app.readAllStandardError()).constData();
    VerificarBancoLivre();
}

TEST_P(Encerramento, CommandLineEndsWithTheDatabaseDetached)
{
    QProcess cli;
    cli.setProcessEnvironment(FAmbiente);
    cli.start(QString::fromUtf8(KARVO_CLI), {u"banco"_s, u"criar"_s});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QByteArray erro;
    ASSERT_TRUE(EsperarTexto(cli, erro, "Gravando estados", 60000)) << erro.constData();
    ::kill(static_cast<pid_t>(cli.processId()), GetParam());
    const bool terminou = cli.waitForFinished(30000);
    if (!terminou) {
        cli.kill();
        cli.waitForFinished(10000);
    }
    ASSERT_TRUE(terminou);
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 128 + GetParam()) << QByteArray(erro + cli.readAllStandardError()).constData();
}

INSTANTIATE_TEST_SUITE_P(Sinais, Encerramento, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& aInfo) { return aInfo.param == SIGTERM ? "SIGTERM" : "SIGINT"; });
