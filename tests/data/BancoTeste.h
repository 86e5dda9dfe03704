#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "data/TDB.h"
#include "data/TParametrosBanco.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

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
