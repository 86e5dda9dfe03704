/*
 * Converts between a record set column's value and one kind of Qt widget. Each binding pairs
 * Exibir (value to widget) with Ler (widget to value) and reaches its widget through FWidget from
 * the TVinculoWidget base. Most bindings do nothing, or read null, when that widget is not of the
 * expected type. Decimal text follows the Brazilian Portuguese locale given by Brasil(). Two
 * helpers prepare widgets: one upper-cases a line edit as the clerk types, and one fills a state
 * picker.
 */
#include "workflows/janelas/TVinculosMDFE.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QLocale Brasil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

} // namespace

TVinculoDecimal::TVinculoDecimal(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit, int aCasas)
    : TVinculoWidget(aRecordSet, aColuna, aEdit), FCasas(aCasas)
{}

// For example, 12345.678 with 2 places gives "12.345,68" and 0.5 with 6 places gives "0,500000".
QString TVinculoDecimal::Formatar(double aValor, int aCasas)
{
    return Brasil().toString(aValor, 'f', aCasas);
}

void TVinculoDecimal::Exibir(const QVariant& aValor)
{
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget))
        edit->setText(aValor.isNull() ? QString() : Formatar(aValor.toDouble(), FCasas));
}

QVariant TVinculoDecimal::Ler() const
{
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit)
        return {};
    const QString texto = edit->text().trimmed();
    if (texto.isEmpty())
        return {};
    // The comma is the decimal separator and dots group thousands; a single
    // dot not followed by exactly three digits ("1500.5") is read as the
    // decimal point a clerk used to the other form typed.
    QString normal = texto;
    // Traced: "1500.5" has no comma, one dot and one digit after it, so it becomes "1500,5" and
    // reads 1500.5. "1.500" has three digits after the dot, so the dot is dropped and it reads
    // 1500. In "1.234,56" the dots are dropped and it reads 1234.56.
    if (!normal.contains(u',') && normal.count(u'.') == 1 && normal.size() - normal.indexOf(u'.') - 1 != 3)
        normal.replace(u'.', u',');
    normal.remove(u'.');
    bool ok = false;
    // Text such as "12a" fails here. The exception stops the value before it reaches the row and
    // names both the text and the column.
    const double valor = Brasil().toDouble(normal, &ok);
    if (!ok)
        throw EKarvoDataException(u"O valor \"%1\" não é válido para o campo \"%2\"."_s.arg(texto, Coluna()));
    return valor;
}

TVinculoDataHora::TVinculoDataHora(RecordSet* aRecordSet, const QString& aColuna, QDateTimeEdit* aEdit)
    : TVinculoWidget(aRecordSet, aColuna, aEdit)
{
    // The column holds a bare clock of the company's zone: the field shows
    // and takes that clock as it is, never moved by the machine's own zone
    // (its daylight-saving gaps included).
    aEdit->setTimeSpec(Qt::UTC);
}

void TVinculoDataHora::Exibir(const QVariant& aValor)
{
    auto* edit = qobject_cast<QDateTimeEdit*>(FWidget);
    if (!edit)
        return;
    const QDateTime valor = aValor.toDateTime();
    // A value without a valid date shows the field's minimum, which Ler reads back as null.
    edit->setDateTime(valor.isValid() ? QDateTime(valor.date(), valor.time(), Qt::UTC)
                                      : edit->minimumDateTime());
}

QVariant TVinculoDataHora::Ler() const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(FWidget);
    // The null is typed as a date-time, so the column receives a null of its own type rather than
    // an untyped one.
    if (!edit || edit->dateTime() == edit->minimumDateTime())
        return QVariant(QMetaType(QMetaType::QDateTime));
    // The date and clock are taken as the field shows them and rebuilt without the UTC spec the
    // constructor gave the field.
    return QDateTime(edit->date(), edit->time());
}

TVinculoMemo::TVinculoMemo(RecordSet* aRecordSet, const QString& aColuna, QPlainTextEdit* aEdit)
    : TVinculoWidget(aRecordSet, aColuna, aEdit)
{}

void TVinculoMemo::Exibir(const QVariant& aValor)
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(FWidget))
        edit->setPlainText(aValor.isNull() ? QString() : aValor.toString());
}

QVariant TVinculoMemo::Ler() const
{
    auto* edit = qobject_cast<QPlainTextEdit*>(FWidget);
    if (!edit || edit->toPlainText().isEmpty())
        return {};
    return edit->toPlainText();
}

TVinculoUF::TVinculoUF(RecordSet* aRecordSet, const QString& aColuna, QComboBox* aCombo)
    : TVinculoWidget(aRecordSet, aColuna, aCombo)
{}

void TVinculoUF::Exibir(const QVariant& aValor)
{
    // findData looks for the trimmed letters, so "SP " matches the item "SP". An unknown value
    // gives -1, which leaves no state chosen.
    if (auto* combo = qobject_cast<QComboBox*>(FWidget))
        combo->setCurrentIndex(aValor.isNull() ? -1 : combo->findData(aValor.toString().trimmed()));
}

QVariant TVinculoUF::Ler() const
{
    auto* combo = qobject_cast<QComboBox*>(FWidget);
    // No choice, or an item whose data is empty, reads as null.
    if (!combo || combo->currentIndex() < 0 || combo->currentData().toString().isEmpty())
        return {};
    return combo->currentData().toString();
}

TVinculoDigitos::TVinculoDigitos(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit,
                                 std::function<QString(const QString&)> aFormato)
    : TVinculoWidget(aRecordSet, aColuna, aEdit), FFormato(std::move(aFormato))
{}

void TVinculoDigitos::Exibir(const QVariant& aValor)
{
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit)
        return;
    const QString texto = aValor.isNull() ? QString() : aValor.toString().trimmed();
    // The formatter runs only on non-empty text; without one, the trimmed stored text is shown as
    // it is.
    edit->setText(FFormato && !texto.isEmpty() ? FFormato(texto) : texto);
}

QVariant TVinculoDigitos::Ler() const
{
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit)
        return {};
    QString digitos;
    // Every character that is not a digit is dropped, so "01310-100" reads as "01310100" and text
    // with no digits reads as null.
    for (const QChar c : edit->text())
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos.isEmpty() ? QVariant() : QVariant(digitos);
}

TVinculoEscolha::TVinculoEscolha(RecordSet* aRecordSet, const QString& aColuna, QRadioButton* aPrimeiro,
                                 QRadioButton* aSegundo)
    : TVinculoWidget(aRecordSet, aColuna, aPrimeiro), FSegundo(aSegundo)
{}

void TVinculoEscolha::Exibir(const QVariant& aValor)
{
    auto* primeiro = qobject_cast<QRadioButton*>(FWidget);
    if (!primeiro || !FSegundo)
        return;
    // Only a stored 1 checks the second button; null, 0 or any other number checks the first.
    if (!aValor.isNull() && aValor.toInt() == 1)
        FSegundo->setChecked(true);
    else
        primeiro->setChecked(true);
}

QVariant TVinculoEscolha::Ler() const
{
    // With neither button checked, or no second button, this reads 0.
    return FSegundo && FSegundo->isChecked() ? 1 : 0;
}

void TVinculoEscolha::SetEditavel(bool aEditavel)
{
    TVinculoWidget::SetEditavel(aEditavel);
    // The second button follows the same setting as the first, which the base handles through
    // FWidget.
    if (FSegundo)
        FSegundo->setEnabled(aEditavel);
}

void Maiusculas(QLineEdit* aEdit)
{
    // textEdited fires only for typing, not for setText, so replacing the text here does not
    // trigger the handler again.
    QObject::connect(aEdit, &QLineEdit::textEdited, aEdit, [aEdit](const QString& aTexto) {
        const QString maiusculo = aTexto.toUpper();
        if (maiusculo == aTexto)
            return;
        // setText moves the caret to the end, so its position is saved and put back; upper-casing
        // keeps the length, so the saved position still fits.
        const int cursor = aEdit->cursorPosition();
        aEdit->setText(maiusculo);
        aEdit->setCursorPosition(cursor);
    });
}

void PreencherEstados(QComboBox* aCombo, RecordSet* aUFs)
{
    // Every state picker in the manifest window reads this same query, so they hold the same
    // states in the same order.
    aUFs->Abrir();
    QStringList siglas;
    // The letters are trimmed because char columns may come padded with spaces.
    for (int i = 0; i < aUFs->RecordCount(); ++i)
        siglas << aUFs->Valor(i, u"ID_CIDADES_UF"_s).toString().trimmed();
    siglas.sort();
    for (const QString& uf : siglas)
        aCombo->addItem(uf, uf);
    // -1 leaves no state chosen until a binding or the clerk picks one.
    aCombo->setCurrentIndex(-1);
}
