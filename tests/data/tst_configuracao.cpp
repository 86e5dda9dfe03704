// config.ini reader, daily log, protection of stored passwords and the
// connection parameters rebuilt before every connect.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/EKarvoDataException.h"
#include "data/TLog.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The QFile closes when the function returns, so the content is on disk before the caller reads
// the returned path.
QString Gravar(const QTemporaryDir& aPasta, const QByteArray& aConteudo)
{
    const QString caminho = aPasta.path() + u"/config.ini"_s;
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(aConteudo);
    return caminho;
}

// Whole file as bytes; an empty array when the file cannot be opened.
QByteArray Ler(const QString& aCaminho)
{
    QFile f(aCaminho);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// ------------------------------------------------------------ config.ini

TEST(TconfigINI, MissingFileGivesEveryDefault)
{
    QTemporaryDir pasta;
    const TconfigINI ini(pasta.path() + u"/nao-existe.ini"_s);
    EXPECT_EQ(ini.GetWindowWidth(), 1024);
    EXPECT_EQ(ini.GetWindowHeigth(), 768);
    EXPECT_EQ(ini.GetWindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(ini.Conexao().Server(), QString());
    EXPECT_EQ(ini.Conexao().Server_Port(), u"3050"_s);
    EXPECT_EQ(ini.Conexao().LocalBanco(), QString());
    EXPECT_EQ(ini.Conexao().Usuario(), u"SYSDBA"_s);
}

TEST(TconfigINI, SectionsAndKeysIgnoreCaseValuesKeepIt)
{
    QTemporaryDir pasta;
    // Mixed-case sections and keys, CRLF endings, spaces around '=' and a ';' comment line are all
    // read; the values keep their case.
    const TconfigINI ini(Gravar(pasta, "[config]\r\nformprincipalwidth = 800\r\nFORMPRINCIPALHEIGTH=600\r\n"
                                       "; comentario\r\n[Banco]\r\nserver=MeuServidor\r\nPorta=3051\r\n"
                                       "server_path=/dados/Karvo.FDB\r\nusuario=operador\r\n"));
    EXPECT_EQ(ini.GetWindowWidth(), 800);
    EXPECT_EQ(ini.GetWindowHeigth(), 600);
    EXPECT_EQ(ini.Conexao().Server(), u"MeuServidor"_s);
    EXPECT_EQ(ini.Conexao().Server_Port(), u"3051"_s);
    EXPECT_EQ(ini.Conexao().LocalBanco(), u"/dados/Karvo.FDB"_s);
    EXPECT_EQ(ini.Conexao().Usuario(), u"operador"_s);
}

TEST(TconfigINI, NonNumericIntegerFallsBackToDefault)
{
    QTemporaryDir pasta;
    // A value that is not an integer gives the default width, not zero.
    const TconfigINI ini(Gravar(pasta, "[CONFIG]\nFormPrincipalWidth=largo\n"));
    EXPECT_EQ(ini.GetWindowWidth(), 1024);
}

// One value to write as FormWindowState and the state expected back.
struct TCasoEstado
{
    const char* Valor;
    TWindowState Esperado;
};

class TconfigINIWindowState : public ::testing::TestWithParam<TCasoEstado>
{
};

TEST_P(TconfigINIWindowState, OnlyExactNormalGivesNormalWindow)
{
    QTemporaryDir pasta;
    const TconfigINI ini(Gravar(pasta, QByteArray("[CONFIG]\nFormWindowState=") + GetParam().Valor + "\n"));
    EXPECT_EQ(ini.GetWindowState(), GetParam().Esperado) << GetParam().Valor;
}

// Only "Normal" with exactly that casing gives a normal window; other casings, an empty value or
// another word give maximized.
INSTANTIATE_TEST_SUITE_P(Casos, TconfigINIWindowState,
                         ::testing::Values(TCasoEstado{"Normal", TWindowState::wsNormal},
                                           TCasoEstado{"normal", TWindowState::wsMaximized},
                                           TCasoEstado{"NORMAL", TWindowState::wsMaximized},
                                           TCasoEstado{"Maximizado", TWindowState::wsMaximized},
                                           TCasoEstado{"", TWindowState::wsMaximized},
                                           TCasoEstado{"Minimizado", TWindowState::wsMaximized}));

TEST(TconfigINI, WrittenPasswordIsStoredProtectedAndReadBack)
{
    QTemporaryDir pasta;
    const TProtecaoDados protecao(pasta.path() + u"/chave.bin"_s);
    const QString caminho = Gravar(pasta, "[CONFIG]\nFormPrincipalWidth=900\n[BANCO]\nSERVER=srv\n");
    {
        // The block ends the TconfigINI's life before the file is read back.
        TconfigINI ini(caminho);
        ini.Conexao().SetSenha(u"s3nh@ secreta"_s, protecao);
    }
    const QByteArray arquivo = Ler(caminho);
    // The plain password must not appear in the file; it is stored behind the KDP1: prefix.
    EXPECT_FALSE(arquivo.contains("s3nh@")) << arquivo.constData();
    EXPECT_TRUE(arquivo.contains("SENHA=KDP1:"));

    const TconfigINI relido(caminho);
    EXPECT_EQ(relido.Conexao().Senha(protecao), u"s3nh@ secreta"_s);
    // Rewriting the file for the password keeps keys of both sections.
    EXPECT_EQ(relido.GetWindowWidth(), 900); // other keys survive the rewrite
    EXPECT_EQ(relido.Conexao().Server(), u"srv"_s);
}

// ------------------------------------------------------------ log

TEST(TLog, FileNameFollowsTheDailyPattern)
{
    // Day and month are zero-padded and joined to the year with " _ ", then "_LOG.Txt" is
    // appended.
    EXPECT_EQ(TLog::NomeArquivo(QDate(2019, 3, 5)), u"05 _ 03 _ 2019_LOG.Txt"_s);
    EXPECT_EQ(TLog::NomeArquivo(QDate(2024, 12, 31)), u"31 _ 12 _ 2024_LOG.Txt"_s);
}

TEST(TLog, AppendsCrLfLinesIn1252AndStartsANewFileEachDay)
{
    QTemporaryDir pasta;
    QDateTime agora(QDate(2019, 3, 5), QTime(7, 4, 9));
    // The clock is a lambda over agora, so the test moves time by assigning to it; the Log folder
    // does not exist until the first line is written.
    const TLog log(pasta.path(), [&] { return agora; });
    ASSERT_FALSE(QDir(pasta.path() + u"/Log"_s).exists());

    // Each line is "#>_ ", the time, "|" and the text in Windows-1252, one byte per character,
    // ended by CRLF.
    log.Logar(u"Início ção €"_s);
    // 07:04:09 plus 12 hours is 19:04:09 on the same day, so the second line goes to the same
    // file.
    agora = agora.addSecs(3600 * 12);
    log.Logar(u"segunda"_s);
    const QByteArray dia1 = Ler(pasta.path() + u"/Log/05 _ 03 _ 2019_LOG.Txt"_s);
    EXPECT_EQ(dia1, QByteArray("#>_ 07:04:09|In\xED"
                               "cio \xE7\xE3o \x80\r\n"
                               "#>_ 19:04:09|segunda\r\n"));

    // A day later the time still reads 19:04:09 but the line goes to a new file named for the new
    // day; the previous file is unchanged.
    agora = agora.addDays(1);
    log.Logar(u"outro dia"_s);
    EXPECT_EQ(Ler(pasta.path() + u"/Log/06 _ 03 _ 2019_LOG.Txt"_s), QByteArray("#>_ 19:04:09|outro dia\r\n"));
    EXPECT_EQ(Ler(pasta.path() + u"/Log/05 _ 03 _ 2019_LOG.Txt"_s), dia1);
}

TEST(TLog, CharacterOutside1252BecomesQuestionMark)
{
    // A character with no Windows-1252 byte becomes '?', while characters that have one keep their
    // single byte.
    EXPECT_EQ(TLog::ParaWindows1252(u"a\u4E2Db\u2014"_s), QByteArray("a?b\x97"));
}

TEST(TLog, IoFailureIsRaised)
{
    QTemporaryDir pasta;
    // A plain file where the Log folder should be.
    QFile bloqueio(pasta.path() + u"/Log"_s);
    bloqueio.open(QIODevice::WriteOnly);
    bloqueio.close();
    const TLog log(pasta.path());
    EXPECT_THROW(log.Logar(u"x"_s), EKarvoDataException);
}

// ------------------------------------------------------------ data protection

TEST(TProtecaoDados, RoundTripWithPrefixNonceAndPrivateKeyFile)
{
    // The key file sits in a subfolder that does not exist yet; protecting creates both, with 32
    // bytes and owner-only read and write permissions.
    QTemporaryDir pasta;
    const QString chave = pasta.path() + u"/sub/chave.bin"_s;
    const TProtecaoDados protecao(chave);
    const QString a = protecao.Proteger(u"senha çã €"_s);
    const QString b = protecao.Proteger(u"senha çã €"_s);
    EXPECT_TRUE(a.startsWith(u"KDP1:"_s));
    // Equal input gives different output on each call, yet both values unprotect to the same text.
    EXPECT_NE(a, b) << "each protection uses a fresh nonce";
    EXPECT_EQ(protecao.Desproteger(a), u"senha çã €"_s);
    EXPECT_EQ(protecao.Desproteger(b), u"senha çã €"_s);

    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(chave).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QFile(chave).size(), 32);
}

TEST(TProtecaoDados, PlainStoredValueIsAcceptedAndEmptyStaysEmpty)
{
    QTemporaryDir pasta;
    const TProtecaoDados protecao(pasta.path() + u"/chave.bin"_s);
    // A value without the prefix is returned as is, and an empty value stays empty, so neither
    // needs the key file, which is never created here.
    EXPECT_EQ(protecao.Desproteger(u"masterkey"_s), u"masterkey"_s);
    EXPECT_EQ(protecao.Proteger(QString()), QString());
    EXPECT_FALSE(QFile::exists(pasta.path() + u"/chave.bin"_s)) << "no key is needed for plain values";
}

TEST(TProtecaoDados, AlteredValueOrOtherKeyIsRefused)
{
    QTemporaryDir pasta;
    const TProtecaoDados protecao(pasta.path() + u"/a.bin"_s);
    const TProtecaoDados outra(pasta.path() + u"/b.bin"_s);
    const QString protegido = protecao.Proteger(u"segredo"_s);
    // Protecting once only forces the second key file into existence, so the decryption below runs
    // against a real but different key.
    outra.Proteger(u"cria a outra chave"_s);

    QString alterado = protegido;
    const qsizetype meio = alterado.size() / 2;
    // Changing one character in the middle, to 'B' if it was 'A' and to 'A' otherwise, must make
    // unprotecting fail.
    alterado[meio] = alterado[meio] == u'A' ? u'B' : u'A';
    EXPECT_THROW(protecao.Desproteger(alterado), EKarvoDataException);
    EXPECT_THROW(outra.Desproteger(protegido), EKarvoDataException);
    EXPECT_THROW(protecao.Desproteger(u"KDP1:!!não é base64"_s), EKarvoDataException);

    const TProtecaoDados semChave(pasta.path() + u"/nao-existe.bin"_s);
    // A missing key file is an error when a protected value must be read.
    EXPECT_THROW(semChave.Desproteger(protegido), EKarvoDataException);
}

// ------------------------------------------------------------ connection parameters

class TParametrosConexao : public ::testing::Test
{
protected:
    // FPasta is declared first so its path exists when FProtecao is built from it.
    QTemporaryDir FPasta;
    TProtecaoDados FProtecao{FPasta.path() + u"/chave.bin"_s};

    // Calls cnx_BDBeforeConnect directly so the parameter list is built from the settings without
    // any connection attempt.
    QStringList Parametros(const QByteArray& aIni)
    {
        TconfigINI ini(Gravar(FPasta, aIni));
        TdtmDefault dtm(&ini, &FProtecao, u"/opt/karvo"_s, u"parametros"_s);
        dtm.cnx_BDBeforeConnect();
        return dtm.Parametros();
    }
};

TEST_F(TParametrosConexao, LocalUsesBdFdbOfTheApplicationFolderAndIgnoresServerPath)
{
    // LOCAL yields Protocol=LOCAL, an empty Server and bd.fdb in the application folder;
    // SERVER_PATH is ignored while PORTA is still used, and with no SENHA the password is empty.
    EXPECT_EQ(Parametros("[BANCO]\nSERVER=LOCAL\nPORTA=3051\nSERVER_PATH=/srv/outro.fdb\n"),
              (QStringList{u"DriverID=FB"_s, u"User_Name=SYSDBA"_s, u"Password="_s, u"Port=3051"_s,
                           u"Server="_s, u"Protocol=LOCAL"_s, u"Database=/opt/karvo/bd.fdb"_s}));
}

TEST_F(TParametrosConexao, LowerCaseLocalIsAHostName)
{
    const QString senha = FProtecao.Proteger(u"pw"_s);
    // Any SERVER other than exactly LOCAL is a host reached over TCP/IP, with SERVER_PATH as the
    // database and the default port 3050; the password is shown masked as five asterisks.
    EXPECT_EQ(
        Parametros(u"[BANCO]\nSERVER=local\nSERVER_PATH=/srv/karvo.fdb\nUSUARIO=APP\nSENHA=%1\n"_s.arg(senha)
                       .toUtf8()),
        (QStringList{u"DriverID=FB"_s, u"User_Name=APP"_s, u"Password=*****"_s, u"Port=3050"_s,
                     u"Server=local"_s, u"Protocol=TCP/IP"_s, u"Database=/srv/karvo.fdb"_s}));
}

TEST_F(TParametrosConexao, RebuiltFromTheSettingsBeforeEveryConnect)
{
    TconfigINI ini(Gravar(FPasta, "[BANCO]\nSERVER=LOCAL\n"));
    TdtmDefault dtm(&ini, &FProtecao, FPasta.path(), u"refeito"_s);
    // The first attempt fails because bd.fdb is missing, yet the parameters already reflect the
    // LOCAL settings.
    EXPECT_THROW(dtm.Conectar(), EKarvoConexaoException); // no bd.fdb yet
    EXPECT_TRUE(dtm.Parametros().contains(u"Protocol=LOCAL"_s));

    // The settings change in memory on the same TconfigINI; the next Conectar must pick up the new
    // server and port before trying again.
    ini.Conexao().SetServer(u"127.0.0.1"_s);
    ini.Conexao().SetServer_Port(u"1"_s); // nothing listens there
    EXPECT_THROW(dtm.Conectar(), EKarvoConexaoException);
    EXPECT_TRUE(dtm.Parametros().contains(u"Server=127.0.0.1"_s));
    EXPECT_TRUE(dtm.Parametros().contains(u"Port=1"_s));
    EXPECT_TRUE(dtm.Parametros().contains(u"Protocol=TCP/IP"_s));
}
