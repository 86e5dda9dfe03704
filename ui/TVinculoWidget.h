#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "data/TVinculadorCampos.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class RecordSet;

// Field bindings of the window layer: the editors of a record set's column
// (text box, picker, check box). Each binding also tells the required-field
// check which control to focus for its column.
class TVinculoWidget : public IVinculoCampo
{
public:
    TVinculoWidget(RecordSet* aRecordSet, const QString& aColuna, QWidget* aWidget);
    ~TVinculoWidget() override;

    QString Coluna() const override { return FColuna; }
    void SetEditavel(bool aEditavel) override;
    QWidget* Widget() const { return FWidget; }

    // The control bound to aColuna of aRecordSet in any open window, or null.
    static QWidget* ControleDe(const RecordSet* aRecordSet, const QString& aColuna);

protected:
    QPointer<QWidget> FWidget;

private:
    const RecordSet* FRecordSet;
    QString FColuna;
};

// A text box. Empty text reads as null.
class TVinculoLineEdit : public TVinculoWidget
{
public:
    TVinculoLineEdit(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// A picker whose items carry the stored value as their data. No choice reads as null.
class TVinculoComboBox : public TVinculoWidget
{
public:
    TVinculoComboBox(RecordSet* aRecordSet, const QString& aColuna, QComboBox* aCombo);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// A check box storing aMarcado / aDesmarcado (for example "S" / "N").
class TVinculoCheckBox : public TVinculoWidget
{
public:
    TVinculoCheckBox(RecordSet* aRecordSet, const QString& aColuna, QCheckBox* aCheck,
                     const QVariant& aMarcado, const QVariant& aDesmarcado);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;

private:
    QVariant FMarcado;
    QVariant FDesmarcado;
};

// A whole number with up and down arrows. Null shows as the box's minimum.
class TVinculoSpinBox : public TVinculoWidget
{
public:
    TVinculoSpinBox(RecordSet* aRecordSet, const QString& aColuna, QSpinBox* aSpin);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// A date. The box's minimum date stands for "no date" and shows as blank
// (the binding sets the minimum and the blank text).
class TVinculoDateEdit : public TVinculoWidget
{
public:
    TVinculoDateEdit(RecordSet* aRecordSet, const QString& aColuna, QDateEdit* aData);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};
