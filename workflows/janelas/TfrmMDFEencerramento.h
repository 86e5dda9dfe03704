#pragma once

#include <QByteArray>

#include "ui/TfrmDefaultClean.h"

class QLineEdit;
class TdtmMDFE;

// Closing of an approved manifest at the end of the trip: shows the
// manifest's model, series, number and issue date; on confirmation the
// closing event is sent and, once registered, stored. An error while
// confirming is shown and leaves the window open.
class TfrmMDFEencerramento : public TfrmDefaultClean
{
    Q_OBJECT

public:
    // aDtm is not owned. aXmlMDFe: the manifest's stored processed XML, read
    // into the component's list at once.
    TfrmMDFEencerramento(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);

    // Shows the window modally; QDialog::Accepted when the closing was
    // registered and stored.
    static int Encerra(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    QLineEdit* edtModelo = nullptr;
    QLineEdit* edtSerie = nullptr;
    QLineEdit* edtNumero = nullptr;
    QLineEdit* edtEmissao = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
    QByteArray FXml;
};
