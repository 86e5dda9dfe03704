/*
 * Shows the identification of an approved manifest and, on confirmation, closes it through
 * TdtmMDFE::EncerrarMDFe. The constructor loads the given XML into the manifest list of the
 * KarvoMDFe component, replacing whatever that list held, and fills read-only fields from the
 * first manifest. Encerra runs the window modally. Confirmar asks through the optional interaction
 * object and calls the base Confirmar only after EncerrarMDFe returns.
 */
#include "workflows/janelas/TfrmMDFEencerramento.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "fiscal/TKarvoMDFe.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEencerramento::TfrmMDFEencerramento(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Encerramento do MDF-e"_s);
    auto* grupo = new QGroupBox(u"Dados Principais"_s, Conteudo());
    auto* f = new QFormLayout(grupo);
    const auto campo = [&](const QString& aRotulo, const QString& aNome) {
        auto* e = new QLineEdit(grupo);
        e->setObjectName(aNome);
        e->setReadOnly(true);
        f->addRow(aRotulo, e);
        return e;
    };
    edtModelo = campo(u"Modelo*"_s, u"edtModelo"_s);
    edtSerie = campo(u"Série*"_s, u"edtSerie"_s);
    edtNumero = campo(u"Número*"_s, u"edtNumero"_s);
    edtEmissao = campo(u"Data e Hora de emissão *"_s, u"edtEmissao"_s);
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(grupo);

    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    // The list belongs to the component held by FDtm, so it is emptied first to make the loaded
    // manifest item 0.
    lista.Clear();
    lista.LoadFromString(FXml, false);
    // The model is fixed. Series and number are zero-padded to 3 and 6 digits; for example, series
    // 1 and number 42 show as 001 and 000042.
    edtModelo->setText(u"58"_s);
    // If the XML yields no manifest, series, number and date stay empty instead of failing.
    if (lista.Count() > 0) {
        const TMDFe& m = lista.Items(0).MDFe();
        edtSerie->setText(u"%1"_s.arg(m.Ide.serie, 3, 10, QChar(u'0')));
        edtNumero->setText(u"%1"_s.arg(m.Ide.nMDF, 6, 10, QChar(u'0')));
        edtEmissao->setText(m.Ide.dhEmi.toString(u"dd/MM/yyyy hh:mm:ss"_s));
    }
}

int TfrmMDFEencerramento::Encerra(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEencerramento janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEencerramento::Confirmar()
{
    IInteracaoMDFe* interacao = FDtm->Interacao();
    // Answering no returns with the window still open; without an interaction object, the closing
    // goes ahead without asking.
    if (interacao && !interacao->Perguntar(u"Encerramento"_s, u"Deseja realmente encerrar o MDF-e ?"_s))
        return;
    FDtm->EncerrarMDFe(FXml);
    if (interacao)
        interacao->Mensagem(u"Encerramento"_s, u"Encerramento efetuado!"_s,
                            IInteracaoMDFe::TTipoMensagem::Informacao);
    TfrmDefaultClean::Confirmar(); // allows the closing and accepts
}
