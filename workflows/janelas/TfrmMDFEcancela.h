#pragma once

#include <QByteArray>

#include "ui/TfrmDefaultClean.h"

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

    QPlainTextEdit* memJustificativa = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
    QByteArray FXml;
};
