#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "data/TParametrosBanco.h"

// Creates a Karvo database: CREATE DATABASE through the Firebird API (the
// embedded engine for a path alone, a server when a host is given), then the
// schema and the reference tables of states and municipalities. Used by the
// command "banco criar" and by the tests.
class TCriadorBanco
{
public:
    using TProgresso = std::function<void(const QString&)>;

    // Creates the database described by aDestino. An existing database is
    // never touched unless aSubstituir is true, in which case it is dropped
    // first (which fails while another program holds it).
    // Throws EKarvoOperacaoRecusada when the database exists and aSubstituir
    // is false; EKarvoConexaoException when the engine or server refuses;
    // EKarvoDataException when the schema or the data fail (the half-built
    // database is then dropped again).
    static void Criar(const TParametrosBanco& aDestino, bool aSubstituir, const TProgresso& aProgresso = {});
    // The same with another schema script (the tests build databases of
    // earlier releases with it).
    static void CriarComScript(const TParametrosBanco& aDestino, bool aSubstituir,
                               const QStringList& aComandos, const TProgresso& aProgresso = {});

    // Drops the database (it must not be in use). Throws
    // EKarvoConexaoException when it cannot.
    static void Apagar(const TParametrosBanco& aDestino);

    // The schema script shipped with the program, split into statements.
    static QStringList ComandosSchema();
    static QStringList DividirComandos(const QString& aScript);
};
