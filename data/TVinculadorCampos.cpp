/*
 * Keeps the editors in step with the record set through signals connected in the constructor.
 * Gravar is the only path from the editors back into the row.
 */
#include "data/TVinculadorCampos.h"

TVinculadorCampos::TVinculadorCampos(RecordSet* aRecordSet, QObject* aParent)
    : QObject(aParent), FRecordSet(aRecordSet)
{
    connect(aRecordSet, &RecordSet::CursorMovido, this, [this] { Exibir(); });
    connect(aRecordSet, &RecordSet::Reiniciado, this, [this] { Exibir(); });
    // While Gravar runs, its own SetValor calls would otherwise redisplay the row and overwrite
    // editors that have not been read yet.
    connect(aRecordSet, &RecordSet::LinhaAlterada, this, [this] {
        if (!FGravando)
            Exibir();
    });
    connect(aRecordSet, &RecordSet::EstadoAlterado, this, [this](TEstadoRecordSet aEstado) {
        const bool editavel = aEstado == TEstadoRecordSet::Insercao || aEstado == TEstadoRecordSet::Edicao;
        for (auto& v : FVinculos)
            v->SetEditavel(editavel);
    });
}

TVinculadorCampos::~TVinculadorCampos() = default;

void TVinculadorCampos::Adicionar(std::unique_ptr<IVinculoCampo> aVinculo)
{
    FVinculos.push_back(std::move(aVinculo));
    // A binding added while the set is inactive shows nothing until the next signal.
    if (FRecordSet && FRecordSet->Ativo())
        FVinculos.back()->Exibir(FRecordSet->Valor(FVinculos.back()->Coluna()));
}

void TVinculadorCampos::Exibir()
{
    // QPointer becomes null once the record set is destroyed.
    if (!FRecordSet)
        return;
    for (auto& v : FVinculos)
        v->Exibir(FRecordSet->Ativo() ? FRecordSet->Valor(v->Coluna()) : QVariant());
}

void TVinculadorCampos::Gravar()
{
    if (!FRecordSet)
        return;
    if (FRecordSet->Estado() == TEstadoRecordSet::Navegacao)
        FRecordSet->Editar();
    FGravando = true;
    try {
        for (auto& v : FVinculos)
            FRecordSet->SetValor(v->Coluna(), v->Ler());
    } catch (...) {
        // The flag is cleared before rethrowing, so later row changes still refresh the editors.
        FGravando = false;
        throw;
    }
    FGravando = false;
}
