#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Brings a database made by an earlier release up to the schema of this
// program, in place and in one transaction: whatever the creation script
// (db/schema.sql) has and the database lacks (tables, columns, a primary key
// with other columns, indexes) is added; no row is touched, and columns the
// old rows must read with a value carry it as their default. The version
// reached is CONTROLE.VERSAO_ESQUEMA. A failure rolls everything back.
class TAtualizadorBanco
{
public:
    static constexpr int VersaoAtual = 2;
    using TProgresso = std::function<void(const QString&)>;

    // The version of the open database: 1 without CONTROLE.VERSAO_ESQUEMA,
    // else the stored value (the column's default, 2, when CONTROLE is
    // empty). Throws EKarvoDataException when the catalogue cannot be read.
    static int VersaoEsquema(QSqlDatabase& aBanco);

    // Tables the upgrade to VersaoAtual creates (a database of an earlier
    // release may lack them).
    static QStringList TabelasCriadasPelaAtualizacao();

    // The statements that would bring the database to the current schema,
    // in order (empty when nothing is missing).
    static QStringList ComandosPendentes(QSqlDatabase& aBanco);

    // Upgrades the open database when its version is below VersaoAtual;
    // returns whether it did. Throws EKarvoDataException with the database's
    // error and nothing changed when a statement or the commit fails.
    // aAntesDeCadaComando runs before each statement (tests make one fail).
    static bool Atualizar(QSqlDatabase& aBanco, const TProgresso& aProgresso = {},
                          const std::function<void(const QString&)>& aAntesDeCadaComando = {});
};
