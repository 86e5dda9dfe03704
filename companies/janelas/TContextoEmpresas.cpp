/*
 * Keeps one context for the whole process; Definir replaces it whole and Atual reads it.
 */
#include "companies/janelas/TContextoEmpresas.h"

#include "data/EKarvoDataException.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TContextoEmpresas& Contexto()
{
    static TContextoEmpresas sContexto;
    return sContexto;
}

} // namespace

void TContextoEmpresas::Definir(const TContextoEmpresas& aContexto)
{
    Contexto() = aContexto;
}

const TContextoEmpresas& TContextoEmpresas::Atual()
{
    // Only the data module and the company are required; Config and Protecao may stay null.
    if (!Contexto().Dtm || !Contexto().Emitente)
        throw EKarvoDataException(
            u"As janelas de empresas não foram preparadas (módulo de dados ausente)."_s);
    return Contexto();
}
