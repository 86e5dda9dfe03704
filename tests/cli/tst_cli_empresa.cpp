// karvo-mdfe commands that work for a company (listar), on an embedded
// database made by "karvo-mdfe banco criar" in a temporary application folder.
#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ProgramaCli.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "security/TArmazemCertificados.h"
#include "security/TDadosCertificado.h"
#include "tests/security/ApoioPki.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using programa::TResultado;

// Fixture whose state is static and built once for the whole suite: one application folder and one
// database shared by every test, so rows a test inserts (the certificate configuration of
// AssinarWithTheCompanysCertificate) stay for the tests that run after it.
class CliEmpresa : public ::testing::Test
{
protected:
    // Creates the folder first because Rodar reads its path, writes the INI with CRLF line ends,
    // lets the program itself create the database with "banco criar", and only then opens the
    // database directly to insert the rows.
    static void SetUpTestSuite()
    {
        FHome = new QTemporaryDir;
        QFile ini(FHome->filePath(u"config.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
        ini.close();
        const TResultado criado = Rodar({u"banco"_s, u"criar"_s});
        ASSERT_EQ(criado.Codigo, 0) << criado.Erro.toStdString();

        // The rows a user would have entered: one complete company with
        // manifests in every state, one company lacking its address.
        Conectar();
        // Company 1 is the complete one and uses series 1; the two values in the list are bound in
        // order to the two ? markers.
        Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, BAIRRO, "
             u"CEP, "
             u"ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, CTEOS_ID_SERIE, TELEFONE) "
             u"VALUES (?, ?, '11222333000181', '1234567890', 'RUA A', '10', 'CENTRO', '80000000', 4106902, "
             u"'PR', "
             u"1, 0, '4133334444')"_s,
             {1, u"EMPRESA TESTE TRANSPORTES LTDA"_s});
        // Company 2 has no address, number, district, CEP or phone, which is what later makes
        // "listar" and "assinar" refuse it with code 1.
        Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, ID_CIDADES_IBGE, ID_CIDADES_UF) "
             u"VALUES (2, 'SEM ENDERECO LTDA', '11444777000161', 4106902, 'PR')"_s);
        // A fixed time with no offset, so the listing gives it back as "2024-01-15T08:30:00".
        const QDateTime emissao(QDate(2024, 1, 15), QTime(8, 30));
        // Numbers 2 and 5 share state E, so the filter test expects both, in that order; each of
        // A, E, C and F is present.
        const QList<std::pair<int, QString>> manifestos = {
            {1, u"A"_s}, {2, u"E"_s}, {3, u"C"_s}, {4, u"F"_s}, {5, u"E"_s}};
        // Each key is a 25-character prefix plus the number padded to 19 digits with zeros: number
        // 1 gives the prefix, eighteen zeros and a 1, 44 characters in all, which is the value
        // ListarShowsTheCompanysManifestsOnly checks.
        for (const auto& [numero, situacao] : manifestos)
            Exec(
                u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, XML_CHAVE) "
                u"VALUES (1, ?, 1, ?, ?, ?)"_s,
                {numero, emissao, situacao,
                 u"4124011122233300018158001%1"_s.arg(numero, 19, 10, QChar(u'0'))});
        // Company 2's manifest 9 has no key; a listing of company 1 must leave it out, which keeps
        // the count at 5.
        Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
             u"VALUES (2, 9, 1, ?, 'A')"_s,
             {emissao});
        // The connection is dropped so that the program started by the tests can open the embedded
        // database, which LockedDatabase shows is refused while another holder keeps it.
        Desconectar();
    }
    static void TearDownTestSuite()
    {
        // FDtm is checked inside Desconectar, so this also works when the setup has already
        // disconnected; deleting the QTemporaryDir removes the folder and the database in it.
        Desconectar();
        delete FHome;
        FHome = nullptr;
    }

    static TResultado Rodar(const QStringList& aArgumentos)
    {
        // Every run points at the suite folder through --home and waits up to 60000 ms.
        return programa::Rodar(QStringList{u"--home"_s, FHome->path()} + aArgumentos,
                               programa::TExecucao().Aguardando(60000));
    }

    static void Conectar()
    {
        // TdtmDefault receives raw pointers to the configuration and protection objects, so those
        // must outlive it; Desconectar therefore resets it before them.
        FConfig = std::make_unique<TconfigINI>(FHome->filePath(u"config.ini"_s));
        FProtecao = std::make_unique<TProtecaoDados>(FHome->filePath(u"chave.bin"_s));
        FDtm = std::make_unique<TdtmDefault>(FConfig.get(), FProtecao.get(), FHome->path(), u"teste-cli"_s);
        FDtm->Conectar();
    }
    static void Desconectar()
    {
        // When no connection was made FDtm is empty and nothing is called on it.
        if (FDtm)
            FDtm->Desconectar();
        FDtm.reset();
        FProtecao.reset();
        FConfig.reset();
    }
    static void Exec(const QString& aSQL, const QVariantList& aValores = {})
    {
        // Values are bound by position in list order; a failed prepare or exec ends only this
        // helper through ASSERT, and the caller goes on.
        QSqlQuery q(FDtm->Banco());
        ASSERT_TRUE(q.prepare(aSQL)) << q.lastError().text().toStdString();
        for (const QVariant& v : aValores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Each statement is committed at once, so a program started afterwards sees the row.
        FDtm->Banco().commit();
    }

    static QJsonArray Listar(const QStringList& aExtra)
    {
        // The company, the JSON option and then the caller's extra options.
        const TResultado r = Rodar(QStringList{u"listar"_s, u"--empresa"_s, u"1"_s, u"--json"_s} + aExtra);
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        // Output that is not a JSON object gives an empty object, so the returned array is empty
        // and the size checks in the tests fail instead of reading bad data.
        const QJsonObject o = QJsonDocument::fromJson(r.Saida).object();
        EXPECT_TRUE(o[u"ok"_s].toBool()) << r.Saida.constData();
        return o[u"manifestos"_s].toArray();
    }

    // Made in SetUpTestSuite and deleted in TearDownTestSuite.
    static QTemporaryDir* FHome;
    // These three are set only between a Conectar and the next Desconectar.
    static std::unique_ptr<TconfigINI> FConfig;
    static std::unique_ptr<TProtecaoDados> FProtecao;
    static std::unique_ptr<TdtmDefault> FDtm;
};

QTemporaryDir* CliEmpresa::FHome = nullptr;
std::unique_ptr<TconfigINI> CliEmpresa::FConfig;
std::unique_ptr<TProtecaoDados> CliEmpresa::FProtecao;
std::unique_ptr<TdtmDefault> CliEmpresa::FDtm;

TEST_F(CliEmpresa, ListarShowsTheCompanysManifestsOnly)
{
    // The first element is manifest 1, with the suite's fixed date and the key built in the setup.
    const QJsonArray todos = Listar({});
    ASSERT_EQ(todos.size(), 5);
    const QJsonObject primeiro = todos.at(0).toObject();
    EXPECT_EQ(primeiro[u"ID_MDFE"_s].toInt(), 1);
    EXPECT_EQ(primeiro[u"ID_SERIE"_s].toInt(), 1);
    EXPECT_EQ(primeiro[u"ID_SITUACAO"_s].toString(), u"A"_s);
    // State A is given as "Aberto" in SITUACAO, next to the raw ID_SITUACAO.
    EXPECT_EQ(primeiro[u"SITUACAO"_s].toString(), u"Aberto"_s);
    EXPECT_EQ(primeiro[u"DATAHORA_EMISSAO"_s].toString(), u"2024-01-15T08:30:00"_s);
    EXPECT_EQ(primeiro[u"XML_CHAVE"_s].toString(), u"41240111222333000181580010000000000000000001"_s);

    const TResultado texto = Rodar({u"listar"_s, u"--empresa"_s, u"1"_s});
    ASSERT_EQ(texto.Codigo, 0) << texto.Erro.toStdString();
    // Text output ends every line with a newline: one heading plus five manifests makes 6.
    EXPECT_EQ(texto.Saida.count('\n'), 6); // heading and five manifests
    // Manifest 4, in state F, shows its label "Encerrado".
    EXPECT_TRUE(texto.Saida.contains("Encerrado")) << texto.Saida.constData();
}

TEST_F(CliEmpresa, ListarFiltersByState)
{
    // Each case holds the filter, the numbers expected in order and the label every returned item
    // must carry; "c" checks that a lowercase state is accepted, and "D" matches no row, so its
    // empty label is never compared.
    const QList<std::tuple<QString, QList<int>, QString>> casos = {{u"E"_s, {2, 5}, u"Autorizado"_s},
                                                                   {u"c"_s, {3}, u"Cancelado"_s},
                                                                   {u"F"_s, {4}, u"Encerrado"_s},
                                                                   {u"D"_s, {}, QString()}};
    for (const auto& [situacao, numeros, rotulo] : casos) {
        SCOPED_TRACE(situacao.toStdString());
        const QJsonArray lista = Listar({u"--situacao"_s, situacao});
        QList<int> obtidos;
        for (const QJsonValue& v : lista) {
            obtidos.append(v[u"ID_MDFE"_s].toInt());
            EXPECT_EQ(v[u"SITUACAO"_s].toString(), rotulo);
        }
        // Comparing whole lists checks both which manifests come back and their order.
        EXPECT_EQ(obtidos, numeros);
    }
}

// One refusal: Nome names the generated test, Codigo is the expected exit code and Mensagem a text
// that must appear in stderr.
struct TCasoEmpresa
{
    const char* Nome;
    QStringList Argumentos;
    int Codigo;
    QString Mensagem;
};

// Adds the parameter to the suite fixture, so the cases share its database.
class CliEmpresaErros : public CliEmpresa, public ::testing::WithParamInterface<TCasoEmpresa>
{
};

TEST_P(CliEmpresaErros, RefusedWithItsCode)
{
    const TResultado r = Rodar(GetParam().Argumentos);
    EXPECT_EQ(r.Codigo, GetParam().Codigo) << r.Erro.toStdString();
    // The message is matched as an exact substring, accents included.
    EXPECT_TRUE(r.Erro.contains(GetParam().Mensagem)) << r.Erro.toStdString();
}

// Usage errors and companies that do not exist end with 2; company 2, found but lacking its
// address, ends with 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliEmpresaErros,
    ::testing::Values(
        TCasoEmpresa{"SemEmpresa", {u"listar"_s}, 2, u"Informe a empresa: --empresa ID."_s},
        TCasoEmpresa{
            "EmpresaAusente", {u"listar"_s, u"--empresa"_s, u"7"_s}, 2, u"Emitente não localizado"_s},
        TCasoEmpresa{"EmpresaIncompleta",
                     {u"listar"_s, u"--empresa"_s, u"2"_s},
                     1,
                     u"Emitente com os dados imcompletos, favor corrigir."_s},
        TCasoEmpresa{"EmpresaNaoNumerica", {u"listar"_s, u"--empresa"_s, u"um"_s}, 2, u"Empresa inválida"_s},
        TCasoEmpresa{"SituacaoInvalida",
                     {u"listar"_s, u"--empresa"_s, u"1"_s, u"--situacao"_s, u"X"_s},
                     2,
                     u"Situação inválida"_s}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// While another program holds the embedded database, the command says so and fails with 2.
TEST_F(CliEmpresa, LockedDatabase)
{
    // While this process holds the connection, the program finds the database in use.
    Conectar();
    const TResultado r = Rodar({u"listar"_s, u"--empresa"_s, u"1"_s});
    // Released right after the run and before any expectation, so later tests of the suite can
    // open the database.
    Desconectar();
    EXPECT_EQ(r.Codigo, 2) << r.Erro.toStdString();
    EXPECT_FALSE(r.Erro.trimmed().isEmpty());
    // Nothing is printed on stdout when the command fails.
    EXPECT_TRUE(r.Saida.isEmpty());
}

// Without a database file the command fails with 2 and creates none.
TEST(CliEmpresaSemBanco, MissingDatabaseIsNotCreated)
{
    // A folder of its own holding only the INI, with no "banco criar", so no database file exists
    // in it.
    QTemporaryDir home;
    QFile ini(home.filePath(u"config.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
    ini.close();
    QProcess p;
    // The executable named by KARVO_CLI is started directly, with --home given after the command
    // name.
    p.start(QString::fromUtf8(KARVO_CLI), {u"listar"_s, u"--home"_s, home.path(), u"--empresa"_s, u"1"_s});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().constData();
    // The file the embedded database would have in the folder must still be absent.
    EXPECT_FALSE(QFile::exists(home.filePath(u"bd.fdb"_s)));
}

// gerar --assinar and assinar without --pfx or --certificado take the
// certificate of the company's configuration row: a serial number of the
// application's store and its password protected at rest.
TEST_F(CliEmpresa, AssinarWithTheCompanysCertificate)
{
    QTemporaryDir pki;
    // Builds a test CA and a company certificate in their own folder; 0 means success.
    ASSERT_EQ(GerarPkiTeste(pki.path()), 0);
    const QByteArray senha = SenhaPkiTeste(pki.path());
    ASSERT_FALSE(senha.isEmpty());
    TArmazemCertificados armazem(FHome->filePath(u"CERTIFICADOS"_s));
    // Imported into the store in the suite folder, where the program looks the certificate up by
    // its serial number.
    const QString serie = armazem.ImportarArquivoPFX(pki.filePath(u"empresa.p12"_s), senha).NumeroSerie();
    ASSERT_FALSE(serie.isEmpty());

    // The sample made the test company's and issued tomorrow: only a valid
    // certificate of the emitter signs, and the test certificates are made today.
    QFile original(QString::fromUtf8(KARVO_SOURCE_DIR) +
                   u"/tests/mdfe/io/data/amostras/mdfe-nao-assinado-rodo-nfe.xml"_s);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The sample's emitter CNPJ is swapped for company 1's.
    QString documento =
        QString::fromUtf8(original.readAll()).replace(u"76676436000167"_s, u"11222333000181"_s);
    // Tomorrow at UTC-3, in ISO form, replaces whatever emission date the sample had.
    documento.replace(
        QRegularExpression(u"<dhEmi>[^<]*</dhEmi>"_s),
        u"<dhEmi>"_s +
            QDateTime::currentDateTime().addDays(1).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate) +
            u"</dhEmi>"_s);
    const QString amostra = FHome->filePath(u"amostra.xml"_s);
    QFile copia(amostra);
    ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
    copia.write(documento.toUtf8());
    copia.close();
    const QString saida = FHome->filePath(u"assinado.xml"_s);
    const QStringList assinar{u"assinar"_s, amostra, u"-o"_s, saida, u"--empresa"_s, u"1"_s};

    // No configuration row yet: nothing to sign with.
    const TResultado semConfiguracao = Rodar(assinar);
    // The refusal comes before any output file is written.
    EXPECT_EQ(semConfiguracao.Codigo, 2) << semConfiguracao.Erro.toStdString();
    EXPECT_FALSE(QFile::exists(saida));

    Conectar();
    // The password is protected with a default TProtecaoDados, whose key lies under the
    // XDG_CONFIG_HOME set in main, the same place the program reads it from.
    Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
         u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'PR', 2)"_s,
         {serie, TProtecaoDados().Proteger(QString::fromUtf8(senha))});
    // Released before the program runs, since it must open the database itself.
    Desconectar();

    const TResultado assinado = Rodar(assinar);
    ASSERT_EQ(assinado.Codigo, 0) << assinado.Erro.toStdString();
    QProcess xmlsec;
    xmlsec.setProcessChannelMode(QProcess::MergedChannels);
    // xmlsec1 checks the signature, taking the Id attribute of infMDFe as the reference and
    // trusting only the test CA.
    xmlsec.start(u"xmlsec1"_s, {u"--verify"_s, u"--id-attr:Id"_s, u"infMDFe"_s, u"--trusted-pem"_s,
                                pki.filePath(u"ca.pem"_s), saida});
    ASSERT_TRUE(xmlsec.waitForFinished(60000));
    EXPECT_EQ(xmlsec.exitCode(), 0) << xmlsec.readAll().constData();

    // The company lacking its address is refused before anything is signed.
    QFile::remove(saida);
    const TResultado incompleta = Rodar({u"assinar"_s, amostra, u"-o"_s, saida, u"--empresa"_s, u"2"_s});
    EXPECT_EQ(incompleta.Codigo, 1) << incompleta.Erro.toStdString();
    EXPECT_FALSE(QFile::exists(saida));
}

} // namespace

int main(int argc, char** argv)
{
    // The key that protects stored passwords is shared by this test and the
    // program it runs, and kept away from the user's own.
    QTemporaryDir configuracao;
    // Set before the application object exists and before any program is started, so every child
    // process inherits it; the folder lives until main returns.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuracao.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
