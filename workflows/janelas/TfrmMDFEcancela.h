#pragma once

#include <QByteArray>

#include "ui/TfrmDefaultClean.h"

class QLabel;
class QPlainTextEdit;
class TdtmMDFE;

// Cancellation of an approved manifest: the user types the justification
// and confirms; the event is sent and, once registered, stored. An error
// while confirming is shown and leaves the window open.
class TfrmMDFEcancela : public TfrmDefaultClean
{
    Q_OBJECT

public:
    // aDtm is not owned. aXmlMDFe: the manifest's stored processed XML.
    TfrmMDFEcancela(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);

    // Shows the window modally; QDialog::Accepted when the cancellation was
    // registered and stored.
    static int Cancela(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    // The justification is limited to what the event can carry (15 to 255
    // characters); lblTamanho counts it and says when typed or pasted text
    // beyond the limit was left out.
    static constexpr int TamanhoMinimo = 15;
    static constexpr int TamanhoMaximo = 255;
    QPlainTextEdit* memJustificativa = nullptr;
    QLabel* lblTamanho = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
    QByteArray FXml;
};
