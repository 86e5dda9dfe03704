#pragma once

#include <functional>
#include <vector>

class IConexaoBanco;
class QSqlDatabase;
class RecordSet;

// Applies the pending changes of a tree of cached record sets in ONE
// database transaction: updates and inserts master before detail, deletes
// detail before master (updates first, so stored children already carry a
// changed key; deletes before inserts, so a key removed and entered again
// does not collide). The first row the database rejects rolls everything
// back: the database is left exactly as before, the row is reported through
// its record set's ErroAtualizacao hook, and the caller gets the failed
// count. After a successful apply the change log is cleared.
class TSchemaAdapter
{
public:
    explicit TSchemaAdapter(IConexaoBanco* aConexao);

    // Record sets in tree order: every master before its details.
    void Adicionar(RecordSet* aRecordSet);
    const std::vector<RecordSet*>& RecordSets() const { return FRecordSets; }

    // Stores any row still in insert or edit state (its before-store rule may
    // throw, and then nothing is applied), then applies. Returns the number
    // of rejected rows: 0 on success, 1 when the apply was rolled back.
    int ApplyUpdates();

    // Runs inside the apply's transaction before any row is written, when
    // there is something to apply. Throwing refuses the whole apply: the
    // transaction is rolled back, the change log stays as it was and the
    // exception reaches the caller of ApplyUpdates.
    std::function<void(QSqlDatabase&)> AntesDeAplicar;

    void CancelarAtualizacoes();
    void ConfirmarAtualizacoes();
    int AlteracoesPendentes() const;

private:
    IConexaoBanco* FConexao;
    std::vector<RecordSet*> FRecordSets;
};
