// A connection that cannot be made gives a clear Portuguese message, writes
// nothing, and the next attempt (with the settings read again) can succeed.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "data/EKarvoDataException.h"
#include "data/TCriadorBanco.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the message of a failed connection, or an empty string when Conectar succeeds;
// exceptions of other types pass through to the test.
QString MensagemDe(TdtmDefault& aDtm)
{
    try {
        aDtm.Conectar();
    } catch (const EKarvoConexaoException& e) {
        return e.Mensagem();
    }
    return QString();
}

class TConexao : public ::testing::Test
{
protected:
    // Rewrites config.ini and rebuilds both objects; FDtm is reset before FConfig is replaced
    // because it was given FConfig's raw pointer and must not outlive that object.
    void Configurar(const QString& aIni)
    {
        QFile f(FPasta.path() + u"/config.ini"_s);
        f.open(QIODevice::WriteOnly);
        f.write(aIni.toUtf8());
        f.close();
        FDtm.reset();
        FConfig = std::make_unique<TconfigINI>(f.fileName());
        FDtm = std::make_unique<TdtmDefault>(FConfig.get(), &FProtecao, FPasta.path(), u"conexao"_s);
    }

    // Declaration order matters: FPasta is built before FProtecao needs its path, and FDtm,
    // declared last, is destroyed before FConfig.
    QTemporaryDir FPasta;
    TProtecaoDados FProtecao{FPasta.path() + u"/chave.bin"_s};
    std::unique_ptr<TconfigINI> FConfig;
    std::unique_ptr<TdtmDefault> FDtm;
};

} // namespace

TEST_F(TConexao, MissingBdFdbIsReportedCreatesNothingAndALaterConnectSucceeds)
{
    Configurar(u"[BANCO]\nSERVER=LOCAL\n"_s);
    const QString bd = FPasta.path() + u"/bd.fdb"_s;
    // With SERVER=LOCAL the database is bd.fdb in the folder given to TdtmDefault, which is the
    // temporary folder here.
    const QString m = MensagemDe(*FDtm);
    EXPECT_EQ(
        m,
        u"O banco de dados \"%1\" não foi encontrado. Crie-o com o comando \"karvo-mdfe banco criar\"."_s.arg(
            bd));
    // The failed connection must not create the file.
    EXPECT_FALSE(QFile::exists(bd));

    TParametrosBanco p;
    p.Banco = bd;
    // Creating the database afterwards is enough: the same FDtm object connects without being
    // rebuilt.
    TCriadorBanco::Criar(p, false);
    EXPECT_NO_THROW(FDtm->Conectar());
    EXPECT_TRUE(FDtm->Conectado());
}

TEST_F(TConexao, MissingConfigurationNamesTheServerSetting)
{
    // No config.ini is written, so the server setting is missing; reading it must not create the
    // file either.
    FDtm = std::make_unique<TdtmDefault>(
        (FConfig = std::make_unique<TconfigINI>(FPasta.path() + u"/config.ini"_s)).get(), &FProtecao,
        FPasta.path(), u"conexao"_s);
    EXPECT_TRUE(MensagemDe(*FDtm).startsWith(u"O servidor do banco de dados não foi informado"_s));
    EXPECT_FALSE(QFile::exists(FPasta.path() + u"/config.ini"_s));
}

TEST_F(TConexao, UnreachableServer)
{
    // Port 1 on loopback: nothing listens there.
    Configurar(u"[BANCO]\nSERVER=127.0.0.1\nPORTA=1\nSERVER_PATH=/srv/karvo.fdb\nSENHA=x\n"_s);
    EXPECT_EQ(MensagemDe(*FDtm),
              u"Não foi possível conectar ao servidor de banco de dados \"127.0.0.1\" na porta 1: "
              u"o servidor não responde. Verifique se ele está ligado e acessível pela rede."_s);
}

TEST_F(TConexao, DatabaseHeldByAnotherProgramIsInUse)
{
    const QString bd = FPasta.path() + u"/bd.fdb"_s;
    TParametrosBanco p;
    p.Banco = bd;
    TCriadorBanco::Criar(p, false);

    // Another program keeps the file open through its own embedded engine.
    QProcess outro;
    // isql-fb opens the file with its own embedded engine; waiting for the marker line proves the
    // file is held before the connection is tried.
    outro.start(u"isql-fb"_s, {u"-q"_s, u"-user"_s, u"SYSDBA"_s, bd});
    ASSERT_TRUE(outro.waitForStarted(5000));
    outro.write("SELECT 'ABERTO' FROM RDB$DATABASE;\n");
    QByteArray saida;
    // Reads until the marker appears or ten seconds pass with no new output.
    while (!saida.contains("ABERTO") && outro.waitForReadyRead(10000))
        saida += outro.readAllStandardOutput();
    ASSERT_TRUE(saida.contains("ABERTO")) << outro.readAllStandardError().constData();

    Configurar(u"[BANCO]\nSERVER=LOCAL\n"_s);
    EXPECT_EQ(MensagemDe(*FDtm),
              u"O banco de dados \"%1\" está em uso por outro programa. Feche o outro programa e "
              u"tente novamente."_s.arg(bd));
    // Even with the replace flag, a database held by another process is refused with a connection
    // error.
    EXPECT_THROW(TCriadorBanco::Criar(p, true), EKarvoConexaoException) << "a file in use is never replaced";

    // QUIT and closing the input end the other process, releasing the file so the same FDtm can
    // connect.
    outro.write("QUIT;\n");
    outro.closeWriteChannel();
    ASSERT_TRUE(outro.waitForFinished(10000));
    EXPECT_NO_THROW(FDtm->Conectar());
}

TEST_F(TConexao, WrongPasswordOnTheServer)
{
    if (!ServidorDisponivel())
        GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
    // The password is stored protected with the fixture's key, as the configuration would hold it,
    // so the wrong value reaches the server only after being unprotected.
    Configurar(u"[BANCO]\nSERVER=%1\nPORTA=%2\nSERVER_PATH=%3/nenhum.fdb\nSENHA=%4\n"_s.arg(
        qEnvironmentVariable("KARVO_TEST_FB_HOST"), qEnvironmentVariable("KARVO_TEST_FB_PORT"),
        qEnvironmentVariable("KARVO_TEST_FB_DIR"), FProtecao.Proteger(u"senha-errada"_s)));
    EXPECT_TRUE(MensagemDe(*FDtm).startsWith(u"Usuário ou senha do banco de dados inválidos"_s));
}

TEST_F(TConexao, MissingDatabaseOnTheServer)
{
    if (!ServidorDisponivel())
        GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
    Configurar(u"[BANCO]\nSERVER=%1\nPORTA=%2\nSERVER_PATH=%3/nenhum.fdb\nSENHA=%4\n"_s.arg(
        qEnvironmentVariable("KARVO_TEST_FB_HOST"), qEnvironmentVariable("KARVO_TEST_FB_PORT"),
        qEnvironmentVariable("KARVO_TEST_FB_DIR"), qEnvironmentVariable("KARVO_TEST_FB_PASSWORD")));
    EXPECT_EQ(MensagemDe(*FDtm),
              u"O arquivo do banco de dados \"%1/nenhum.fdb\" não foi encontrado ou não pode ser "
              u"aberto."_s.arg(qEnvironmentVariable("KARVO_TEST_FB_DIR")));
}

TEST(TCriadorBanco, RefusesAnExistingFileUnlessToldToReplaceIt)
{
    QTemporaryDir pasta;
    TParametrosBanco p;
    p.Banco = pasta.path() + u"/bd.fdb"_s;
    QFile f(p.Banco);
    f.open(QIODevice::WriteOnly);
    f.write("não é um banco");
    f.close();
    // An existing file, even one that is not a database, is refused without the replace flag, and
    // its bytes are left unchanged.
    EXPECT_THROW(TCriadorBanco::Criar(p, false), EKarvoOperacaoRecusada);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("não é um banco")) << "the file is left untouched";
}

TEST(TCriadorBanco, SplitsTheScriptOutsideCommentsAndQuotes)
{
    // Semicolons inside a block comment, a line comment or a quoted literal do not split;
    // statements are trimmed and the trailing empty one is dropped.
    EXPECT_EQ(TCriadorBanco::DividirComandos(u"/* a; b */ CREATE TABLE A (X CHAR(1));\n-- c; d\n"
                                             u"INSERT INTO A VALUES (';');  ;"_s),
              (QStringList{u"CREATE TABLE A (X CHAR(1))"_s, u"INSERT INTO A VALUES (';')"_s}));
    const QStringList comandos = TCriadorBanco::ComandosSchema();
    // 35 tables: the 28 of the manifest tree plus the 7 others counted in the database test.
    EXPECT_EQ(comandos.filter(u"CREATE TABLE"_s).size(), 35);
}
