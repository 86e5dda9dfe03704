#include "workflows/janelas/TfrmMDFEcancela.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "fiscal/EKarvoMDFeException.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int TamanhoJustificativa = 1000;
}

TfrmMDFEcancela::TfrmMDFEcancela(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Cancelamento do MDF-e"_s);
    auto* grupo = new QGroupBox(u"Informe o Motivo do cancelamento da MDF-e"_s, Conteudo());
    memJustificativa = new QPlainTextEdit(grupo);
    memJustificativa->setObjectName(u"memJustificativa"_s);
    auto* l = new QVBoxLayout(grupo);
    l->addWidget(memJustificativa);
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(grupo);
    // The text area has no length limit of its own.
    connect(memJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memJustificativa->toPlainText();
        if (t.size() > TamanhoJustificativa)
            memJustificativa->setPlainText(t.left(TamanhoJustificativa));
    });
}

int TfrmMDFEcancela::Cancela(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEcancela janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEcancela::Confirmar()
{
    const QString justificativa = memJustificativa->toPlainText();
    if (justificativa.trimmed().size() < 15)
        throw EKarvoMDFeException(u"A justificativa deve ter ao menos 15 caracteres!"_s);
    IInteracaoMDFe* interacao = FDtm->Interacao();
    if (interacao && !interacao->Perguntar(u"Cancelamento"_s, u"Deseja realmente cancelar o MDF-e ?"_s))
        return;
    FDtm->CancelarMDFe(FXml, justificativa);
    if (interacao)
        interacao->Mensagem(u"Cancelamento efetuado com sucesso!"_s, u"Cancelamento efetuado!"_s,
                            IInteracaoMDFe::TTipoMensagem::Informacao);
    TfrmDefaultClean::Confirmar(); // allows the closing and accepts
}
