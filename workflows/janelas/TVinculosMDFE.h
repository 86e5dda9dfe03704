#pragma once

#include <functional>

#include "ui/TVinculoWidget.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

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

// A number kept as its digits (a CEP, an NCM) in a box that shows it
// formatted: the box's own live formatting, or aFormato when given. Empty
// reads as null.
class TVinculoDigitos : public TVinculoWidget
{
public:
    TVinculoDigitos(RecordSet* aRecordSet, const QString& aColuna, QLineEdit* aEdit,
                    std::function<QString(const QString&)> aFormato = {});
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;

private:
    std::function<QString(const QString&)> FFormato;
};

// A choice between two radio buttons storing 0 (the first) or 1 (the second).
class TVinculoEscolha : public TVinculoWidget
{
public:
    TVinculoEscolha(RecordSet* aRecordSet, const QString& aColuna, QRadioButton* aPrimeiro,
                    QRadioButton* aSegundo);
    void Exibir(const QVariant& aValor) override;
    QVariant Ler() const override;
    void SetEditavel(bool aEditavel) override;

private:
    QPointer<QRadioButton> FSegundo;
};

// Fills a state picker with the states of aUFs (opened when closed), sorted,
// none chosen.
void PreencherEstados(QComboBox* aCombo, RecordSet* aUFs);

// Every letter typed into aEdit becomes upper case, the caret kept in place.
void Maiusculas(QLineEdit* aEdit);
