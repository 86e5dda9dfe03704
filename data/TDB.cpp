/*
 * Computes the next free identifier for a table column: it validates the names, builds a MAX
 * query, binds the caller's named values and returns the maximum plus one.
 */
#include "data/TDB.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "data/EKarvoDataException.h"
#include "data/IConexaoBanco.h"

using namespace Qt::Literals::StringLiterals;

int TDB::GetMaximo(const QString& vTabela, const QString& vCampo, const QString& vCondicao,
                   const QVariantMap& aParametros) const
{
    // Table and column names cannot be bound: accept plain identifiers only.
    static const QRegularExpression identificador(u"^[A-Za-z_][A-Za-z0-9_$]*$"_s);
    const QString tabela = vTabela.trimmed();
    const QString campo = vCampo.trimmed();
    if (tabela.isEmpty() || campo.isEmpty() || !identificador.match(tabela).hasMatch() ||
        !identificador.match(campo).hasMatch())
        throw EKarvoDataException(u"Erro com a função Máximo, paramentros informados."_s);
    if (!FConexao)
        throw EKarvoDataException(u"Erro com a função Máximo, erro na execução :\r\nsem conexão."_s);

    // The condition is appended as written, so any value in it must arrive through aParametros
    // rather than be pasted into the text.
    QString sql = u"SELECT MAX(%1) from %2 "_s.arg(campo, tabela);
    if (!vCondicao.trimmed().isEmpty())
        sql += u" WHERE %1 "_s.arg(vCondicao);

    QSqlQuery q(FConexao->Banco());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (auto it = aParametros.cbegin(); it != aParametros.cend(); ++it)
            q.bindValue(it.key().startsWith(u':') ? it.key() : u":"_s + it.key(), it.value());
        ok = q.exec();
    }
    if (!ok)
        throw EKarvoDataException(u"Erro com a função Máximo, erro na execução :\r\n"_s +
                                  q.lastError().databaseText());
    if (!q.next())
        return 1;
    // MAX over no rows yields NULL, which converts to 0, so an empty table also gives 1; a maximum
    // of 41 gives 42.
    return q.value(0).toInt() + 1;
}
