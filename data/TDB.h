#pragma once

#include <QString>
#include <QVariantMap>

class IConexaoBanco;

// Next-identifier utility: the largest stored value plus one.
class TDB
{
public:
    TDB() = default;

    // The connection it runs on (the data module); set once it exists.
    void SetConexao(IConexaoBanco* aConexao) { FConexao = aConexao; }

    // One more than MAX(vCampo) of vTabela, restricted by vCondicao when not
    // blank; 1 for no row or an empty maximum. The condition is written by
    // the program, never from typed text: values go in aParametros and are
    // bound by name (":NAME" in the condition).
    // Throws EKarvoDataException "Erro com a função Máximo, paramentros
    // informados." for a blank or invalid table or column name, and "Erro com
    // a função Máximo, erro na execução :" plus the database's message when
    // the statement fails.
    int GetMaximo(const QString& vTabela, const QString& vCampo, const QString& vCondicao,
                  const QVariantMap& aParametros = {}) const;

private:
    IConexaoBanco* FConexao = nullptr;
};
