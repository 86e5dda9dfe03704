#pragma once

#include "ui/TVinculoWidget.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

// Field bindings of the manifest windows besides the framework's text box,
// picker and check box.

// A decimal value typed and shown in the Brazilian form ("12.345,67"), with
// aCasas decimal places. Empty text reads as null; text that is not a number
// throws EKarvoDataException naming the column, so nothing is stored.
class TVinculoDecimal : public TVinculoWidget
{
public:
    TVinculoDecimal(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit, int aCasas = 2);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;

    // The Brazilian text of aValor with aCasas places and thousands separators.
    static QString Formatar(double aValor, int aCasas = 2);

private:
    int FCasas;
};

// A date and time. A row without one shows the minimum date, read back as null.
class TVinculoDataHora : public TVinculoWidget
{
public:
    TVinculoDataHora(RecordSet* aRecordSet, const QString& aColuna, QDateTimeEdit* aEdit);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// Several lines of free text. Empty text reads as null.
class TVinculoMemo : public TVinculoWidget
{
public:
    TVinculoMemo(RecordSet* aRecordSet, const QString& aColuna, QPlainTextEdit* aEdit);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// A state picker (items: the two letters, as text and data). The stored
// value may be padded with spaces (char columns); it is matched trimmed and
// stored as the two letters.
class TVinculoUF : public TVinculoWidget
{
public:
    TVinculoUF(RecordSet* aRecordSet, const QString& aColuna, QComboBox* aCombo);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
};

// Fills a state picker with the states of aUFs (opened when closed), sorted,
// none chosen.
void PreencherEstados(QComboBox* aCombo, RecordSet* aUFs);

// Every letter typed into aEdit becomes upper case, the caret kept in place.
void Maiusculas(QLineEdit* aEdit);
