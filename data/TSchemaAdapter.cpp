/*
 * Keeps record sets as raw pointers in the order they were added and forwards pending counts,
 * cancels and confirms to each. ApplyUpdates stores open rows, then runs one transaction on the
 * connection's database, walking the sets in three passes and stopping at the first failure. Any
 * failure, whether from a row, from starting the transaction or from the commit, is routed to one
 * record set's ErroAtualizacao hook.
 */
#include "data/TSchemaAdapter.h"

#include <QSqlDatabase>

#include "data/IConexaoBanco.h"
#include "data/RecordSet.h"

using namespace Qt::Literals::StringLiterals;

TSchemaAdapter::TSchemaAdapter(IConexaoBanco* aConexao) : FConexao(aConexao) {}

void TSchemaAdapter::Adicionar(RecordSet* aRecordSet)
{
    FRecordSets.push_back(aRecordSet);
}

int TSchemaAdapter::AlteracoesPendentes() const
{
    int total = 0;
    for (const RecordSet* r : FRecordSets)
        total += r->AlteracoesPendentes();
    return total;
}

void TSchemaAdapter::CancelarAtualizacoes()
{
    // Details first: a master's cancel re-filters its details.
    for (auto it = FRecordSets.rbegin(); it != FRecordSets.rend(); ++it)
        (*it)->CancelarAtualizacoes();
    // This runs only after every set has been cancelled; each still active set is then
    // re-filtered, passing its own current row.
    for (RecordSet* r : FRecordSets)
        if (r->Ativo())
            r->Refiltrar(r->LinhaAtual());
}

void TSchemaAdapter::ConfirmarAtualizacoes()
{
    for (RecordSet* r : FRecordSets)
        r->ConfirmarAtualizacoes();
}

int TSchemaAdapter::ApplyUpdates()
{
    for (RecordSet* r : FRecordSets)
        if (r->Ativo())
            r->Gravar();
    // With nothing pending, no transaction is opened and AntesDeAplicar is not called. A nonzero
    // count also guarantees that FRecordSets is not empty, which the front() calls below rely on.
    if (AlteracoesPendentes() == 0)
        return 0;

    QSqlDatabase banco = FConexao->Banco();
    using TSituacao = RecordSet::TSituacao;
    RecordSet* falhou = nullptr;
    TErroAtualizacao erro;

    // AplicarLinha fills erro; the first rejected row stops this set's pass and records the set in
    // falhou.
    auto aplicar = [&](RecordSet* r, TSituacao s) {
        for (RecordSet::TLinha* l : r->Pendentes(s))
            if (!r->AplicarLinha(banco, *l, erro)) {
                falhou = r;
                return false;
            }
        return true;
    };

    // An error that is not tied to a row, here or at commit, is reported through the first record
    // set.
    if (!banco.transaction()) {
        erro.Erro = banco.lastError();
        falhou = FRecordSets.front();
    } else {
        if (AntesDeAplicar) {
            try {
                AntesDeAplicar(banco);
            } catch (...) {
                banco.rollback();
                throw;
            }
        }
        // Once ok is false, the remaining passes skip every set, so nothing else is written before
        // the rollback.
        bool ok = true;
        for (RecordSet* r : FRecordSets)
            if (ok && r->Ativo())
                ok = aplicar(r, TSituacao::Modificada);
        for (auto it = FRecordSets.rbegin(); ok && it != FRecordSets.rend(); ++it)
            if ((*it)->Ativo())
                ok = aplicar(*it, TSituacao::Excluida);
        for (RecordSet* r : FRecordSets)
            if (ok && r->Ativo())
                ok = aplicar(r, TSituacao::Inserida);
        if (ok && !banco.commit()) {
            erro.Erro = banco.lastError();
            falhou = FRecordSets.front();
            ok = false;
        }
        if (!ok)
            banco.rollback();
    }

    if (falhou) {
        if (falhou->ErroAtualizacao)
            falhou->ErroAtualizacao(*falhou, erro);
        // Nothing is confirmed, so the change log stays intact for a retry.
        return 1;
    }
    ConfirmarAtualizacoes();
    return 0;
}
