#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "data/RecordSet.h"

// One editor bound to one column. The window layer implements it for its
// widgets (text box, picker, check box...) and converts between the
// column's value and what the widget shows.
class IVinculoCampo
{
public:
    virtual ~IVinculoCampo() = default;
    virtual QString Coluna() const = 0;
    // Show the value of the current row (a null value means empty).
    virtual void Exibir(const QVariant& aValor) = 0;
    // The value the user entered.
    virtual QVariant Ler() const = 0;
    // Enabled only while the record set is in insert or edit state.
    virtual void SetEditavel(bool aEditavel) = 0;
};

// Keeps a set of field bindings in step with a record set: shows the
// current row whenever the cursor moves or the row changes, and writes the
// editors back into the row with Gravar (before the row is stored).
class TVinculadorCampos : public QObject
{
    Q_OBJECT

public:
    explicit TVinculadorCampos(RecordSet* aRecordSet, QObject* aParent = nullptr);
    ~TVinculadorCampos() override;

    void Adicionar(std::unique_ptr<IVinculoCampo> aVinculo);
    // Shows the current row in every editor.
    void Exibir();
    // Writes every editor into the current row (the record set must be in
    // insert or edit state; it is put into edit state when browsing).
    // Throws EKarvoDataException when a value does not fit its column.
    void Gravar();

private:
    QPointer<RecordSet> FRecordSet;
    std::vector<std::unique_ptr<IVinculoCampo>> FVinculos;
    bool FGravando = false;
};
