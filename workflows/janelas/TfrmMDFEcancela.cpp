/*
 * Collects the justification for cancelling a manifest and passes it, with the manifest's XML, to
 * TdtmMDFE::CancelarMDFe. The constructor builds a text area and a counter label inside the base
 * window's content area, and it keeps the text within TamanhoMaximo each time the text changes.
 * Cancela runs the window modally. Confirmar checks the trimmed length, asks through the optional
 * interaction object and runs the cancellation. It calls the base Confirmar only after that
 * cancellation returns, so a refusal or an exception leaves the window open.
 */
#include "workflows/janelas/TfrmMDFEcancela.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include "fiscal/EKarvoMDFeException.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEcancela::TfrmMDFEcancela(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Cancelamento do MDF-e"_s);
    auto* grupo = new QGroupBox(u"Informe o Motivo do cancelamento da MDF-e"_s, Conteudo());
    memJustificativa = new QPlainTextEdit(grupo);
    memJustificativa->setObjectName(u"memJustificativa"_s);
    lblTamanho = new QLabel(grupo);
    lblTamanho->setObjectName(u"lblTamanho"_s);
    lblTamanho->setWordWrap(true);
    // Room for the two lines of the message about the limit.
    lblTamanho->setMinimumHeight(lblTamanho->fontMetrics().lineSpacing() * 2 + 4);
    auto* l = new QVBoxLayout(grupo);
    l->addWidget(memJustificativa);
    l->addWidget(lblTamanho);
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(grupo);
    // The text area has no length limit of its own: what goes beyond the
    // event's limit is cut and the user told so.
    connect(memJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memJustificativa->toPlainText();
        // Example: pasting 300 characters into an empty area gives t.size() 300. The text is cut
        // to its first 255 characters, and the label shows the discard message instead of the
        // counter.
        if (t.size() > TamanhoMaximo) {
            // The blocker stops setPlainText from emitting textChanged again. Without it, this
            // lambda would run a second time and replace the discard message with the counter.
            const QSignalBlocker bloqueio(memJustificativa);
            memJustificativa->setPlainText(t.left(TamanhoMaximo));
            // Puts the cursor after the kept text, so typing goes on from where the text was cut.
            memJustificativa->moveCursor(QTextCursor::End);
            lblTamanho->setText(
                u"A justificativa pode ter no máximo %1 caracteres; o texto além disso foi descartado."_s.arg(
                    TamanhoMaximo));
            return;
        }
        lblTamanho->setText(
            u"%1 de %2 caracteres (mínimo %3)."_s.arg(t.size()).arg(TamanhoMaximo).arg(TamanhoMinimo));
    });
    // Sets the starting counter, because textChanged has not fired yet for the empty area.
    lblTamanho->setText(u"0 de %1 caracteres (mínimo %2)."_s.arg(TamanhoMaximo).arg(TamanhoMinimo));
}

int TfrmMDFEcancela::Cancela(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEcancela janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEcancela::Confirmar()
{
    const QString justificativa = memJustificativa->toPlainText();
    // Both checks measure the trimmed text, so leading and trailing blanks do not count toward the
    // minimum. The untrimmed text is what gets sent.
    if (justificativa.trimmed().size() < TamanhoMinimo)
        throw EKarvoMDFeException(u"A justificativa deve ter ao menos 15 caracteres!"_s);
    if (justificativa.trimmed().size() > TamanhoMaximo)
        throw EKarvoMDFeException(u"A justificativa pode ter no máximo 255 caracteres!"_s);
    IInteracaoMDFe* interacao = FDtm->Interacao();
    // With no interaction object there is no question and the cancellation goes ahead. Answering
    // no returns with the window still open.
    if (interacao && !interacao->Perguntar(u"Cancelamento"_s, u"Deseja realmente cancelar o MDF-e ?"_s))
        return;
    // An exception thrown here skips the success message and the base Confirmar below, so the
    // window is not accepted.
    FDtm->CancelarMDFe(FXml, justificativa);
    if (interacao)
        interacao->Mensagem(u"Cancelamento efetuado com sucesso!"_s, u"Cancelamento efetuado!"_s,
                            IInteracaoMDFe::TTipoMensagem::Informacao);
    TfrmDefaultClean::Confirmar(); // allows the closing and accepts
}
