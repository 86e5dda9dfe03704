/*
 * Draws the next identifiers of manifests, of their events and of the company's events on other
 * companies' manifests. Each generator runs a MAX query through one helper, with bound parameters,
 * and adds one to the result. Every scope starts with the emitter's ID, which is read at call
 * time, so the company current in the emitter object decides which rows are counted.
 */
#include "workflows/TMDFEclass.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/IConexaoBanco.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One more than the single value the statement returns; 1 for no row or an
// empty maximum.
int ProximoValor(IConexaoBanco* aConexao, const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(aConexao->Banco());
    q.setForwardOnly(true);
    // A statement that fails to prepare or to run is thrown with the driver's text, so a caller
    // never receives a guessed number.
    if (!q.prepare(aSQL))
        throw EKarvoDataException(q.lastError().text());
    // Values bind by position in placeholder order, so each list below follows the column order of
    // its WHERE clause.
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores.at(i));
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    // MAX over no rows still returns one row holding null, so both cases give 1. A stored maximum
    // of 41 gives 42.
    if (!q.next() || q.value(0).isNull())
        return 1;
    return q.value(0).toInt() + 1;
}

} // namespace

TMDFEclass::TMDFEclass(IConexaoBanco* aConexao, const TEmitenteClass* aEmitente)
    : FConexao(aConexao), FEmitente(aEmitente)
{}

int TMDFEclass::GetNEW_ID_MDFE() const
{
    // The series is the emitter's manifest series rather than a parameter, so this generator only
    // ever numbers that series.
    return ProximoValor(FConexao, u"SELECT MAX(ID_MDFE) FROM MDFE WHERE ID_EMPRESA = ? AND ID_SERIE = ?"_s,
                        {FEmitente->ID(), FEmitente->MDFE_ID_SERIE()});
}

int TMDFEclass::GetNEW_ID_MDFE_EVENTO(int vID, int vID_SERIE) const
{
    return ProximoValor(FConexao,
                        u"SELECT MAX(ID_MDFE_EVENTO) FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? "
                        u"AND ID_SERIE = ?"_s,
                        {FEmitente->ID(), vID, vID_SERIE});
}

int TMDFEclass::GetNEW_ID_MDFE_EVENTO_SEQUENCIA(int vID, int vID_SERIE, const QString& vTipo) const
{
    return ProximoValor(FConexao,
                        u"SELECT MAX(SEQUENCIA) FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? "
                        u"AND ID_SERIE = ? AND TIPO = ?"_s,
                        {FEmitente->ID(), vID, vID_SERIE, vTipo});
}

int TMDFEclass::GetNEW_ID_EVENTO_TERCEIRO() const
{
    return ProximoValor(FConexao,
                        u"SELECT MAX(ID_EVENTO_TERCEIRO) FROM MDFE_EVENTO_TERCEIRO WHERE ID_EMPRESA = ?"_s,
                        {FEmitente->ID()});
}

int TMDFEclass::GetNEW_ID_EVENTO_TERCEIRO_SEQUENCIA(const QString& vChave, const QString& vTipo) const
{
    return ProximoValor(FConexao,
                        u"SELECT MAX(SEQUENCIA) FROM MDFE_EVENTO_TERCEIRO WHERE ID_EMPRESA = ? AND CHAVE = ? "
                        u"AND TIPO = ?"_s,
                        {FEmitente->ID(), vChave, vTipo});
}
