/*
 * Binds Qt editors to a record set's column. Each binding enters a process-wide list when
 * constructed and leaves it when destroyed, which lets ControleDe find a column's control.
 * Subclasses convert values both ways: Exibir shows a stored value and Ler reads it back, with
 * null mapped to an empty or minimum state. Widgets are reached through a QPointer and
 * qobject_cast, so a destroyed widget makes Exibir do nothing and makes Ler give its empty
 * reading.
 */
#include "ui/TVinculoWidget.h"

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Every live binding, so that the required-field check can find the control
// of a column without knowing the window.
std::vector<TVinculoWidget*>& Vinculos()
{
    static std::vector<TVinculoWidget*> sVinculos;
    return sVinculos;
}

} // namespace

TVinculoWidget::TVinculoWidget(RecordSet* aRecordSet, const QString& aColuna, QWidget* aWidget)
    : FWidget(aWidget), FRecordSet(aRecordSet), FColuna(aColuna)
{
    // Registering in the constructor and removing in the destructor keep the list in step with the
    // live bindings.
    Vinculos().push_back(this);
}

TVinculoWidget::~TVinculoWidget()
{
    std::erase(Vinculos(), this);
}

void TVinculoWidget::SetEditavel(bool aEditavel)
{
    if (FWidget)
        FWidget->setEnabled(aEditavel);
}

// A linear search where the first match wins. The column name is compared case-insensitively, and
// a binding whose widget is already destroyed is skipped.
QWidget* TVinculoWidget::ControleDe(const RecordSet* aRecordSet, const QString& aColuna)
{
    for (TVinculoWidget* v : Vinculos())
        if (v->FRecordSet == aRecordSet && v->FColuna.compare(aColuna, Qt::CaseInsensitive) == 0 &&
            v->FWidget)
            return v->FWidget;
    return nullptr;
}

TVinculoLineEdit::TVinculoLineEdit(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit)
    : TVinculoWidget(aRecordSet, aColuna, aEdit)
{}

void TVinculoLineEdit::Exibir(const QVariant& aValor)
{
    if (auto* lEdit = qobject_cast<QLineEdit*>(FWidget))
        lEdit->setText(aValor.isNull() ? QString() : aValor.toString());
}

QVariant TVinculoLineEdit::Ler() const
{
    auto* lEdit = qobject_cast<QLineEdit*>(FWidget);
    if (!lEdit || lEdit->text().isEmpty())
        return {};
    return lEdit->text();
}

TVinculoComboBox::TVinculoComboBox(RecordSet* aRecordSet, const QString& aColuna, QComboBox* aCombo)
    : TVinculoWidget(aRecordSet, aColuna, aCombo)
{}

void TVinculoComboBox::Exibir(const QVariant& aValor)
{
    if (auto* lCombo = qobject_cast<QComboBox*>(FWidget))
        lCombo->setCurrentIndex(aValor.isNull() ? -1 : lCombo->findData(aValor));
}

QVariant TVinculoComboBox::Ler() const
{
    auto* lCombo = qobject_cast<QComboBox*>(FWidget);
    if (!lCombo || lCombo->currentIndex() < 0)
        return {};
    return lCombo->currentData();
}

TVinculoCheckBox::TVinculoCheckBox(RecordSet* aRecordSet, const QString& aColuna, QCheckBox* aCheck,
                                   const QVariant& aMarcado, const QVariant& aDesmarcado)
    : TVinculoWidget(aRecordSet, aColuna, aCheck), FMarcado(aMarcado), FDesmarcado(aDesmarcado)
{}

void TVinculoCheckBox::Exibir(const QVariant& aValor)
{
    if (auto* lCheck = qobject_cast<QCheckBox*>(FWidget))
        lCheck->setChecked(aValor == FMarcado);
}

QVariant TVinculoCheckBox::Ler() const
{
    auto* lCheck = qobject_cast<QCheckBox*>(FWidget);
    return lCheck && lCheck->isChecked() ? FMarcado : FDesmarcado;
}

TVinculoSpinBox::TVinculoSpinBox(RecordSet* aRecordSet, const QString& aColuna, QSpinBox* aSpin)
    : TVinculoWidget(aRecordSet, aColuna, aSpin)
{}

void TVinculoSpinBox::Exibir(const QVariant& aValor)
{
    if (auto* lSpin = qobject_cast<QSpinBox*>(FWidget))
        lSpin->setValue(aValor.isNull() ? lSpin->minimum() : aValor.toInt());
}

QVariant TVinculoSpinBox::Ler() const
{
    auto* lSpin = qobject_cast<QSpinBox*>(FWidget);
    return lSpin ? QVariant(lSpin->value()) : QVariant();
}

TVinculoDateEdit::TVinculoDateEdit(RecordSet* aRecordSet, const QString& aColuna, QDateEdit* aData)
    : TVinculoWidget(aRecordSet, aColuna, aData)
{
    // The minimum date marks "no date". QDateEdit shows the special text, a single space, while
    // its date equals the minimum.
    aData->setMinimumDate(QDate(1899, 12, 30));
    aData->setSpecialValueText(QStringLiteral(" "));
}

void TVinculoDateEdit::Exibir(const QVariant& aValor)
{
    auto* lData = qobject_cast<QDateEdit*>(FWidget);
    if (!lData)
        return;
    const QDate d = aValor.toDate();
    // An invalid date is shown as "no date", the same as null.
    lData->setDate(aValor.isNull() || !d.isValid() ? lData->minimumDate() : d);
}

QVariant TVinculoDateEdit::Ler() const
{
    auto* lData = qobject_cast<QDateEdit*>(FWidget);
    // Reading the minimum back as null completes the round trip, so "no date" is stored as null.
    if (!lData || lData->date() == lData->minimumDate())
        return {};
    return lData->date();
}
