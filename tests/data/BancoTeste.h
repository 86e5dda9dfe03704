#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "data/TDB.h"
#include "data/TParametrosBanco.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

#include <gtest/gtest.h>

// Which engine a database test runs on.
enum class TMotor
{
    Embarcado,
    Servidor
};

// True when the Firebird server of the test command is available
// (KARVO_TEST_FB_HOST, _PORT, _PASSWORD and _DIR set).
bool ServidorDisponivel();

// A database of its own for one test suite: created through the same code
// as "banco criar" (embedded in a temporary folder, or on the test server
// in KARVO_TEST_FB_DIR), with a config.ini and a data module pointing at it.
class TBancoTeste
{
public:
    // aComandosSchema: the schema script to create the database with (empty:
    // the program's own).
    explicit TBancoTeste(TMotor aMotor, const QStringList& aComandosSchema = {});
    ~TBancoTeste();

    QString Pasta() const { return FPasta.path(); }
    TParametrosBanco Parametros() const { return FParametros; }
    TdtmDefault& Dtm() { return *FDtm; }
    TDB& DB() { return FDB; }
    TProtecaoDados& Protecao() { return *FProtecao; }

    // Runs a statement with bound positional values; fails the test on error.
    void Exec(const QString& aSQL, const QVariantList& aValores = {});
    // First column of the first row as an integer.
    int Contar(const QString& aSQL, const QVariantList& aValores = {});

private:
    QTemporaryDir FPasta;
    TParametrosBanco FParametros;
    std::unique_ptr<TProtecaoDados> FProtecao;
    std::unique_ptr<TconfigINI> FConfig;
    std::unique_ptr<TdtmDefault> FDtm;
    TDB FDB;
};

// The message of the data-layer error (EKarvoDataException) aAcao raised;
// empty when it raised none.
QString MensagemDaFalha(const std::function<void()>& aAcao);

// The name of a TEST_P instance over TMotor ("Embarcado", "Servidor").
std::string NomeMotor(const ::testing::TestParamInfo<TMotor>& aInfo);

// Fixture of the suites that run each test on both engines (TEST_P over
// TMotor): B is the database of the test's engine, created by the first test
// that needs it and kept for the next ones until the end of the run (each test
// clears what it relies on). On the server engine the test is skipped when no
// server is available. A fixture with a set-up of its own calls this one first
// and stops when the test was skipped.
class TTesteMotor : public ::testing::TestWithParam<TMotor>
{
protected:
    void SetUp() override;

    TBancoTeste* B = nullptr;
};
