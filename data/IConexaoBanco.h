#pragma once

#include <QSqlDatabase>

// Gives the open database connection to the record sets. Banco() connects
// on first use and throws EKarvoConexaoException when it cannot.
class IConexaoBanco
{
public:
    virtual ~IConexaoBanco() = default;
    virtual QSqlDatabase Banco() = 0;
};
