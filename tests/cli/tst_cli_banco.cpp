// karvo-mdfe banco criar and atualizar: exit codes, messages and the database they leave.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ProgramaCli.h"
#include "data/TCriadorBanco.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using programa::TExecucao;
using programa::TResultado;

// Runs the program with a 60-second wait and optional standard input, for the tests that need no
// other environment.
TResultado Rodar(const QStringList& aArgumentos, const QByteArray& aEntrada = {})
{
    TExecucao execucao = TExecucao().Aguardando(60000);
    execucao.Entrada = aEntrada;
    return programa::Rodar(aArgumentos, execucao);
}

} // namespace

// Three runs on one home folder: a first creation, a refused repeat that must leave the file's
// size unchanged, and a forced replacement.
TEST(CliBanco, CriarMakesTheDatabaseAndRefusesToOverwriteIt)
{
    QTemporaryDir home;
    const QString bd = home.path() + u"/bd.fdb"_s;

    // Options may follow the command: here --home comes after banco criar.
    const TResultado criado = Rodar({u"banco"_s, u"criar"_s, u"--home"_s, home.path()});
    ASSERT_EQ(criado.Codigo, 0) << criado.Erro.toStdString();
    EXPECT_TRUE(QFile::exists(bd));
    EXPECT_EQ(criado.Texto().trimmed(), u"Banco de dados criado: "_s + bd);
    const qint64 tamanho = QFile(bd).size();

    // Global options before the command, with --json: the refusal still reaches stderr as text,
    // while stdout carries a JSON object with ok false.
    const TResultado recusado = Rodar({u"--home"_s, home.path(), u"--json"_s, u"banco"_s, u"criar"_s});
    EXPECT_EQ(recusado.Codigo, 1);
    EXPECT_TRUE(recusado.Erro.contains(u"já existe e não foi alterado"_s)) << recusado.Erro.toStdString();
    const QJsonObject falha = QJsonDocument::fromJson(recusado.Saida).object();
    // The default true makes a missing ok key fail the check instead of passing it.
    EXPECT_FALSE(falha.value(u"ok"_s).toBool(true));
    EXPECT_TRUE(falha.value(u"mensagem"_s).toString().contains(u"já existe"_s));
    // The size taken after the first run is the evidence that the refused run left the database
    // untouched.
    EXPECT_EQ(QFile(bd).size(), tamanho);

    // --substituir overrides the refusal; the JSON then names the database path.
    const TResultado substituido =
        Rodar({u"banco"_s, u"criar"_s, u"--home"_s, home.path(), u"--substituir"_s, u"--json"_s});
    ASSERT_EQ(substituido.Codigo, 0) << substituido.Erro.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(substituido.Saida).object();
    EXPECT_TRUE(json.value(u"ok"_s).toBool());
    EXPECT_EQ(json.value(u"banco"_s).toString(), bd);
}

// Without --home, KARVO_HOME decides where bd.fdb is made.
TEST(CliBanco, HomeFromTheEnvironment)
{
    QTemporaryDir home;
    const TResultado r = programa::Rodar({u"banco"_s, u"criar"_s},
                                         TExecucao().Com(u"KARVO_HOME"_s, home.path()).Aguardando(60000));
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(QFile::exists(home.path() + u"/bd.fdb"_s));
}

// One wrong command line with its expected exit code and a fragment of stderr.
struct TCasoUso
{
    const char* Nome;
    QStringList Argumentos;
    int Codigo;
    const char* Trecho; // expected in stderr
};

class CliUso : public ::testing::TestWithParam<TCasoUso>
{
};

TEST_P(CliUso, WrongUsageOrEnvironmentExitsWithTwo)
{
    const TResultado r = Rodar(GetParam().Argumentos);
    EXPECT_EQ(r.Codigo, GetParam().Codigo);
    EXPECT_TRUE(r.Erro.contains(QString::fromUtf8(GetParam().Trecho))) << r.Erro.toStdString();
}

// The last argument names each case after its Nome field. The short justification is 16 characters
// with its blanks but is reported as 12, so blanks are trimmed before the 15 to 255 check; the
// long one is one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliUso,
    ::testing::Values(TCasoUso{"SemComando", {}, 2, "Uso: karvo-mdfe"},
                      TCasoUso{"ComandoDesconhecido", {u"voar"_s}, 2, "Comando desconhecido: voar"},
                      TCasoUso{"BancoSemAcao", {u"banco"_s}, 2, "Uso: karvo-mdfe banco criar"},
                      // The cancellation's justification is checked before any database or service.
                      TCasoUso{"JustificativaLonga",
                               {u"cancelar"_s, u"1"_s, u"1"_s, u"--empresa"_s, u"1"_s, u"--justificativa"_s,
                                QString(256, u'x')},
                               2,
                               "A justificativa deve ter de 15 a 255 caracteres (informados: 256)."},
                      TCasoUso{"JustificativaCurta",
                               {u"cancelar"_s, u"1"_s, u"1"_s, u"--empresa"_s, u"1"_s, u"--justificativa"_s,
                                u"  curta demais  "_s},
                               2,
                               "A justificativa deve ter de 15 a 255 caracteres (informados: 12)."},
                      TCasoUso{"OpcaoDesconhecida", {u"banco"_s, u"criar"_s, u"--xyz"_s}, 2, "xyz"},
                      TCasoUso{"PastaInexistente",
                               {u"banco"_s, u"criar"_s, u"--home"_s, u"/nao/existe/karvo"_s},
                               2,
                               "A pasta da aplicação \"/nao/existe/karvo\" não existe."}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// A backup or a restore in a folder whose config.ini names no database (or,
// for a backup, whose embedded database does not exist) is refused with the
// program's own message before the backup service runs: nothing is written.
struct TCasoSemBanco
{
    const char* Nome;
    const char* Config; // config.ini written as is; nullptr: none
    const char* Acao;   // backup | restaurar
    const char* Trecho; // expected in stderr
};

class CliBancoNaoConfigurado : public ::testing::TestWithParam<TCasoSemBanco>
{
};

TEST_P(CliBancoNaoConfigurado, IsRefusedInPortugueseAndNothingIsWritten)
{
    QTemporaryDir home;
    // A null Config leaves the folder with no config.ini at all, a different case from one whose
    // SERVER entry is empty.
    if (GetParam().Config != nullptr) {
        QFile ini(home.path() + u"/config.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(GetParam().Config);
    }
    QTemporaryDir destino;
    const QString arquivo = destino.path() + u"/noite.ibk"_s;
    // A restore needs an existing source, so a file that is not a backup is written; the refusal
    // has to come before its content matters.
    if (QString::fromUtf8(GetParam().Acao) == u"restaurar"_s) {
        QFile copia(arquivo);
        ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
        copia.write("nao e um backup");
    }
    // The two actions take the file differently: backup through -o, restaurar as an argument
    // followed by --sim.
    const QStringList argumentos = QString::fromUtf8(GetParam().Acao) == u"backup"_s
                                       ? QStringList{u"banco"_s, u"backup"_s, u"-o"_s, arquivo}
                                       : QStringList{u"banco"_s, u"restaurar"_s, arquivo, u"--sim"_s};
    // The listing taken before the run is compared after it: a refused action must create no file
    // in the destination.
    const QStringList antes = QDir(destino.path()).entryList(QDir::Files);
    const TResultado r = Rodar(QStringList{u"--home"_s, home.path()} + argumentos);
    EXPECT_EQ(r.Codigo, 2) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(QString::fromUtf8(GetParam().Trecho))) << r.Erro.toStdString();
    // gbak's own words never reach the user.
    EXPECT_FALSE(r.Erro.contains(u"requires"_s)) << r.Erro.toStdString();
    EXPECT_FALSE(r.Erro.contains(u"gbak"_s)) << r.Erro.toStdString();
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), antes);
    // Neither action may create the database in the home folder either.
    EXPECT_FALSE(QFile::exists(home.path() + u"/bd.fdb"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CliBancoNaoConfigurado,
    ::testing::Values(TCasoSemBanco{"BackupSemConfigIni", nullptr, "backup",
                                    "O servidor do banco de dados não foi informado"},
                      TCasoSemBanco{"BackupSemServidor", "[BANCO]\r\nSERVER=\r\n", "backup",
                                    "O servidor do banco de dados não foi informado"},
                      TCasoSemBanco{"BackupSemArquivoDoBanco", "[BANCO]\r\nSERVER=LOCAL\r\n", "backup",
                                    "não foi encontrado. Crie-o com o comando \"karvo-mdfe banco criar\"."},
                      TCasoSemBanco{"RestaurarSemConfigIni", nullptr, "restaurar",
                                    "O servidor do banco de dados não foi informado"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// Help asked for, anywhere on the line, is shown on stdout in Portuguese and
// exits 0; the command itself does not run (no database created, no company
// asked for).
struct TCasoAjuda
{
    const char* Nome;
    QStringList Argumentos;
    const char* Trecho; // expected in stdout
};

class CliAjuda : public ::testing::TestWithParam<TCasoAjuda>
{
};

// Help is asked for in an empty home folder, so any file left there shows that the command itself
// ran.
TEST_P(CliAjuda, HelpIsShownAndTheCommandDoesNotRun)
{
    QTemporaryDir home;
    const TResultado r = Rodar(QStringList{u"--home"_s, home.path()} + GetParam().Argumentos);
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(r.Texto().contains(QString::fromUtf8(GetParam().Trecho))) << r.Saida.toStdString();
    EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();
    // Qt's own headings are translated too.
    for (const QString& ingles : {u"Usage:"_s, u"Options:"_s, u"Arguments:"_s, u"Displays"_s})
        EXPECT_FALSE(r.Texto().contains(ingles)) << r.Saida.toStdString();
    EXPECT_TRUE(QDir(home.path()).isEmpty()) << "the command ran";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CliAjuda,
    ::testing::Values(TCasoAjuda{"Geral", {u"--help"_s}, "banco"},
                      TCasoAjuda{"BancoCriar", {u"banco"_s, u"criar"_s, u"--help"_s}, "--substituir"},
                      TCasoAjuda{"BancoCriarCurta", {u"banco"_s, u"criar"_s, u"-h"_s}, "Opções:"},
                      TCasoAjuda{"Listar", {u"listar"_s, u"--help"_s}, "--situacao"},
                      TCasoAjuda{"Status", {u"status"_s, u"--help"_s}, "--empresa"},
                      TCasoAjuda{"Cancelar", {u"cancelar"_s, u"1"_s, u"1"_s, u"--help"_s}, "--justificativa"},
                      TCasoAjuda{"Gerar", {u"gerar"_s, u"--help"_s}, "--assinar"},
                      TCasoAjuda{"GerarComEmpresa",
                                 {u"gerar"_s, u"x.json"_s, u"--empresa"_s, u"1"_s, u"--help"_s},
                                 "--pfx"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// The password comes on stdin; the output must hold only its protected form, and the key file must
// appear under the XDG folder given.
TEST(CliBanco, ProtegerSenhaPrintsTheProtectedFormOnly)
{
    QTemporaryDir config;
    TExecucao execucao = TExecucao().Com(u"XDG_CONFIG_HOME"_s, config.path()).Aguardando(30000);
    // The newline ends the line the program reads as the password.
    execucao.Entrada = "segredo-123\n";
    const TResultado r = programa::Rodar({u"banco"_s, u"proteger-senha"_s}, execucao);
    EXPECT_EQ(r.Codigo, 0);
    // Both streams are searched so the plain password cannot leak through either.
    const QByteArray saida = r.Saida + r.Erro.toUtf8();
    EXPECT_TRUE(saida.startsWith("KDP1:")) << saida.constData();
    EXPECT_FALSE(saida.contains("segredo-123"));
    EXPECT_TRUE(QFile::exists(config.path() + u"/karvo-mdfe/chave-dados.bin"_s));
}

// A database of the previous release (its creation script is the data
// tests' fixture) is upgraded once; a second run says there is nothing to do.
TEST(CliBanco, AtualizarUpgradesADatabaseOfThePreviousReleaseOnce)
{
    // A version-1 database is built from the fixture script directly, without the program, and
    // config.ini then names the embedded server.
    QTemporaryDir home;
    TParametrosBanco destino;
    destino.Banco = home.path() + u"/bd.fdb"_s;
    QFile script(QStringLiteral(KARVO_SOURCE_DIR "/tests/data/data/schema-versao1.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    TCriadorBanco::CriarComScript(destino, false,
                                  TCriadorBanco::DividirComandos(QString::fromUtf8(script.readAll())));
    QFile ini(home.path() + u"/config.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // With SERVER=LOCAL the program uses the embedded database in the home folder, the bd.fdb just
    // made.
    ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
    ini.close();

    // The JSON carries both versions and the message: versao_anterior 1 and versao 2 here.
    const TResultado atualizado = Rodar({u"banco"_s, u"atualizar"_s, u"--home"_s, home.path(), u"--json"_s});
    ASSERT_EQ(atualizado.Codigo, 0) << atualizado.Erro.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(atualizado.Saida).object();
    EXPECT_TRUE(json.value(u"ok"_s).toBool());
    EXPECT_EQ(json.value(u"versao_anterior"_s).toInt(), 1);
    EXPECT_EQ(json.value(u"versao"_s).toInt(), 2);
    EXPECT_EQ(json.value(u"mensagem"_s).toString(),
              u"Banco de dados atualizado da versão 1 para a versão 2."_s);

    // The second run, without --json, must report version 2 and change nothing.
    const TResultado repetido = Rodar({u"banco"_s, u"atualizar"_s, u"--home"_s, home.path()});
    ASSERT_EQ(repetido.Codigo, 0) << repetido.Erro.toStdString();
    EXPECT_EQ(repetido.Texto().trimmed(), u"O banco de dados já está na versão 2; nada foi alterado."_s);
    {
        // A connection of its own name, opened after the program has ended, checks that
        // MDFE_PAG_PRAZO can be queried after the upgrade and holds no rows.
        QSqlDatabase banco = QSqlDatabase::addDatabase(u"QIBASE"_s, u"verificacao"_s);
        destino.Aplicar(banco);
        ASSERT_TRUE(banco.open());
        QSqlQuery q(banco);
        ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO"_s));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        q.finish();
        banco.close();
    }
    // The connection is removed only after the block's QSqlDatabase has gone out of scope, since
    // Qt warns when a connection still in use is removed.
    QSqlDatabase::removeDatabase(u"verificacao"_s);
}

// The QCoreApplication is created before Google Test reads its own flags and lives for every test.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
