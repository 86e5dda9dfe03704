/*
 * Builds throwaway Firebird databases for tests and shares them across the parameterized suites.
 * TBancoTeste writes a config.ini into its temporary folder and creates the database through
 * TCriadorBanco. It then opens a data module over that config, and Exec and Contar run SQL on the
 * module's connection. TTesteMotor::SetUp creates one TBancoTeste per engine on first use and
 * keeps it in gBancos, and a global test environment drops both once the tests end.
 */
#include "BancoTeste.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/EKarvoDataException.h"
#include "data/TCriadorBanco.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The databases of TTesteMotor, one per engine, dropped when the run ends
// (while the test framework and the application still exist).
std::unique_ptr<TBancoTeste> gBancos[2];

class TAmbienteBancos : public ::testing::Environment
{
public:
    void TearDown() override
    {
        gBancos[0].reset();
        gBancos[1].reset();
    }
};
// gtest takes ownership of the environment; registering it during static initialisation puts it in
// place before the tests run.
[[maybe_unused]] const auto* const gAmbiente = ::testing::AddGlobalTestEnvironment(new TAmbienteBancos);

} // namespace

bool ServidorDisponivel()
{
    // All four variables must be non-empty; if any one is missing, the server-engine tests are
    // skipped.
    return !qEnvironmentVariableIsEmpty("KARVO_TEST_FB_HOST") &&
           !qEnvironmentVariableIsEmpty("KARVO_TEST_FB_PORT") &&
           !qEnvironmentVariableIsEmpty("KARVO_TEST_FB_PASSWORD") &&
           !qEnvironmentVariableIsEmpty("KARVO_TEST_FB_DIR");
}

TBancoTeste::TBancoTeste(TMotor aMotor, const QStringList& aComandosSchema)
{
    const QString pasta = FPasta.path();
    // The key lives in the temporary folder, so each database gets its own key. It must exist
    // before the ini is written because the server branch protects the password with it.
    FProtecao = std::make_unique<TProtecaoDados>(pasta + u"/chave.bin"_s);
    QFile ini(pasta + u"/config.ini"_s);
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("config.ini");
    if (aMotor == TMotor::Embarcado) {
        FParametros.Banco = pasta + u"/bd.fdb"_s;
        ini.write("[BANCO]\r\nSERVER=LOCAL\r\n");
    } else {
        FParametros.Servidor = qEnvironmentVariable("KARVO_TEST_FB_HOST");
        FParametros.Porta = qEnvironmentVariable("KARVO_TEST_FB_PORT");
        FParametros.Usuario = u"SYSDBA"_s;
        FParametros.Senha = qEnvironmentVariable("KARVO_TEST_FB_PASSWORD");
        // A fresh UUID file name keeps separate runs from colliding in the shared server folder.
        FParametros.Banco = qEnvironmentVariable("KARVO_TEST_FB_DIR") + u"/"_s +
                            QUuid::createUuid().toString(QUuid::WithoutBraces) + u".fdb"_s;
        // The password goes to the file protected, as an installer would write it.
        ini.write(u"[BANCO]\r\nSERVER=%1\r\nPORTA=%2\r\nSERVER_PATH=%3\r\nSENHA=%4\r\n"_s
                      .arg(FParametros.Servidor, FParametros.Porta, FParametros.Banco,
                           FProtecao->Proteger(FParametros.Senha))
                      .toUtf8());
    }
    ini.close();
    // An empty list means the program's own schema.
    if (aComandosSchema.isEmpty())
        TCriadorBanco::Criar(FParametros, false);
    else
        TCriadorBanco::CriarComScript(FParametros, false, aComandosSchema);
    // The config and data module are opened only after the ini is closed and the database exists.
    FConfig = std::make_unique<TconfigINI>(pasta + u"/config.ini"_s);
    FDtm = std::make_unique<TdtmDefault>(FConfig.get(), FProtecao.get(), pasta,
                                         u"teste-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    FDB.SetConexao(FDtm.get());
}

TBancoTeste::~TBancoTeste()
{
    // The data module goes first so its connection is closed before the server database is
    // dropped. The embedded file is removed with the temporary folder.
    FDtm.reset();
    if (!FParametros.Embarcado()) {
        try {
            TCriadorBanco::Apagar(FParametros);
        } catch (const std::exception& e) {
            // The failure is recorded rather than thrown, because this runs in a destructor.
            ADD_FAILURE() << "could not drop the test database: " << e.what();
        }
    }
}

void TBancoTeste::Exec(const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(FDtm->Banco());
    // A failed ASSERT_TRUE returns from Exec only, not from the calling test.
    ASSERT_TRUE(q.prepare(aSQL)) << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
    // Values bind by position: index 0 fills the first placeholder.
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores[i]);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
}

int TBancoTeste::Contar(const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(FDtm->Banco());
    q.setForwardOnly(true);
    if (!q.prepare(aSQL)) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return -1;
    }
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores[i]);
    // A query that yields no row also counts as a failure and returns -1.
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
        return -1;
    }
    return q.value(0).toInt();
}

QString MensagemDaFalha(const std::function<void()>& aAcao)
{
    // Exceptions of any other type propagate to the caller.
    try {
        aAcao();
    } catch (const EKarvoDataException& e) {
        return e.Mensagem();
    }
    return QString();
}

std::string NomeMotor(const ::testing::TestParamInfo<TMotor>& aInfo)
{
    return aInfo.param == TMotor::Embarcado ? "Embarcado" : "Servidor";
}

void TTesteMotor::SetUp()
{
    if (GetParam() == TMotor::Servidor && !ServidorDisponivel())
        GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
    // Slot 0 holds the embedded database and slot 1 the server one.
    auto& banco = gBancos[GetParam() == TMotor::Servidor ? 1 : 0];
    if (!banco)
        banco = std::make_unique<TBancoTeste>(GetParam());
    B = banco.get();
}
