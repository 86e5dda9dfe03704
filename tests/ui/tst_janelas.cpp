// The rules every window shares: Enter as Tab, the closing rule, the dialog
// buttons, the condition list, and the wait window.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "TBancoUI.h"
#include "ui/TFormatacao.h"
#include "ui/TParametrosSelecao.h"
#include "ui/TfrmDefault.h"
#include "ui/TfrmDefaultClean.h"
#include "ui/TfrmMENSAGEMespera.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A window with two text boxes, a multi-line box and a button, in that tab order.
class TfrmTeclado : public TfrmDefault
{
public:
    // The widgets are created in the order edtA, edtB, memo, btn, which gives Qt's default tab
    // order.
    TfrmTeclado()
    {
        auto* lLayout = new QVBoxLayout(this);
        edtA = new QLineEdit(this);
        edtB = new QLineEdit(this);
        memo = new QPlainTextEdit(this);
        btn = new QPushButton(u"OK"_s, this);
        // With auto-default off, QPushButton ignores Return on its own. The click counted later
        // must therefore come from the window's key handling.
        btn->setAutoDefault(false);
        for (QWidget* w : std::initializer_list<QWidget*>{edtA, edtB, memo, btn})
            lLayout->addWidget(w);
        connect(btn, &QPushButton::clicked, this, [this] { ++cliques; });
    }
    QLineEdit* edtA;
    QLineEdit* edtB;
    QPlainTextEdit* memo;
    QPushButton* btn;
    int cliques = 0;
};

// A text box that records the keys it receives.
class TEditCaptura : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Only Return and Enter are recorded, so a test can see whether the window let those keys
    // through.
    QList<QKeyCombination> Teclas;

protected:
    void keyPressEvent(QKeyEvent* aEvento) override
    {
        // The key is recorded before the base class handles it, so reaching this method counts
        // even if the line edit then ignores the key.
        if (aEvento->key() == Qt::Key_Return || aEvento->key() == Qt::Key_Enter)
            Teclas.append(aEvento->keyCombination());
        QLineEdit::keyPressEvent(aEvento);
    }
};

} // namespace

class tst_janelas : public QObject
{
    Q_OBJECT

private slots:
    void enterMoveFocoEPressionaBotao();
    void ctrlEnterFicaComOControle();
    void caixaDeMensagemGuardaOSeuEnter();
    void fechamentoRecusadoAteOsBotoes();
    void botoesDoDialogo_data();
    void botoesDoDialogo();
    void listaDeCondicoes();
    void janelaDeEsperaLarguraEBloqueio();
    void janelaDeEsperaAtualizada();
};

// The window has to be active before any key is sent, or keyboard focus and key delivery to the
// focused widget are not reliable.
void tst_janelas::enterMoveFocoEPressionaBotao()
{
    TfrmTeclado lForm;
    lForm.show();
    QVERIFY(QTest::qWaitForWindowActive(&lForm));
    lForm.edtA->setFocus();
    QTest::keyClicks(lForm.edtA, u"abc"_s);
    QTest::keyClick(lForm.edtA, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), lForm.edtB);
    QCOMPARE(lForm.edtA->text(), u"abc"_s);
    QTest::keyClick(lForm.edtB, Qt::Key_Enter); // keypad Enter too
    QCOMPARE(QApplication::focusWidget(), lForm.memo);
    QTest::keyClick(lForm.memo, Qt::Key_Return);
    // In the multi-line box Return moves focus and inserts no newline, so its text stays empty.
    QCOMPARE(lForm.memo->toPlainText(), QString()); // the key never reached the box
    QCOMPARE(QApplication::focusWidget(), lForm.btn);
    QTest::keyClick(lForm.btn, Qt::Key_Return);
    QCOMPARE(lForm.cliques, 1);
}

// Ctrl+Return is left to the focused control and keeps focus there. Plain Return is taken by the
// window first and moves focus on.
void tst_janelas::ctrlEnterFicaComOControle()
{
    TfrmTeclado lForm;
    auto* lCaptura = new TEditCaptura(&lForm);
    lForm.layout()->addWidget(lCaptura);
    lForm.show();
    QVERIFY(QTest::qWaitForWindowActive(&lForm));
    lCaptura->setFocus();
    QTest::keyClick(lCaptura, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), lCaptura);
    QCOMPARE(lCaptura->Teclas, QList<QKeyCombination>{QKeyCombination(Qt::ControlModifier, Qt::Key_Return)});
    QTest::keyClick(lCaptura, Qt::Key_Return);
    QCOMPARE(lCaptura->Teclas.size(), 1); // plain Enter never reaches the control
    QVERIFY(QApplication::focusWidget() != lCaptura);
}

// The box's default button is No. If Enter were turned into Tab here, exec would not return No.
void tst_janelas::caixaDeMensagemGuardaOSeuEnter()
{
    // A message box over a window of the system keeps Enter for its default button.
    TfrmTeclado lForm;
    lForm.show();
    QVERIFY(QTest::qWaitForWindowActive(&lForm));
    QMessageBox lCaixa(QMessageBox::Question, u"Confirmação"_s, u"Confirma?"_s,
                       QMessageBox::Yes | QMessageBox::No, &lForm);
    lCaixa.setDefaultButton(QMessageBox::No);
    // TQuandoModal waits for the modal and presses Return on it; Executou reports that it did.
    TQuandoModal lEnter([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, &lForm);
    QCOMPARE(lCaixa.exec(), int(QMessageBox::No));
    QVERIFY(lEnter.Executou());
}

// Neither close() nor Escape closes the window until SetFecharOK(true). The condition list stays
// alive as long as the window is open.
void tst_janelas::fechamentoRecusadoAteOsBotoes()
{
    TfrmTeclado lForm;
    lForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lForm));
    QVERIFY(!lForm.close());
    QVERIFY(lForm.isVisible());
    QTest::keyClick(&lForm, Qt::Key_Escape);
    QVERIFY(lForm.isVisible());
    QVERIFY(lForm.ParamSelecao());

    lForm.SetFecharOK(true);
    QVERIFY(lForm.close());
    QVERIFY(!lForm.isVisible());
    QVERIFY(!lForm.ParamSelecao()); // the condition list goes with the window's closing
}

void tst_janelas::botoesDoDialogo_data()
{
    QTest::addColumn<bool>("confirmar");
    QTest::addColumn<bool>("alterado");
    QTest::addColumn<int>("resultado");
    QTest::newRow("Confirmar") << true << true << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << false << false << int(QDialog::Rejected);
}

void tst_janelas::botoesDoDialogo()
{
    QFETCH(bool, confirmar);
    QFETCH(bool, alterado);
    QFETCH(int, resultado);
    TfrmDefaultClean lForm;
    QCOMPARE(lForm.btnConfirmar->text(), u"Confirmar"_s);
    QCOMPARE(lForm.btnCancelar->text(), u"Cancelar"_s);
    // The click is queued with a zero-delay timer so that it runs inside exec's event loop. A
    // direct call before exec would happen before the dialog is open.
    QTimer::singleShot(0, &lForm, [&] { (confirmar ? lForm.btnConfirmar : lForm.btnCancelar)->click(); });
    // Confirmar makes exec return Accepted and marks the form as changed; Cancelar returns
    // Rejected and leaves it unchanged. Both set FecharOK.
    QCOMPARE(lForm.exec(), resultado);
    QCOMPARE(lForm.Alterado(), alterado);
    QVERIFY(lForm.FecharOK());
}

void tst_janelas::listaDeCondicoes()
{
    TfrmDefault lForm;
    QCOMPARE(lForm.GetCondicaoSQL(), QString());
    // Add returns the index of the new condition. A blank one is not stored, and the current count
    // is returned instead.
    QCOMPARE(lForm.ParamSelecao()->Add(u"ID_EMPRESA = 1"_s), 0);
    QCOMPARE(lForm.ParamSelecao()->Add(u"   "_s), 1); // blank: ignored, the count comes back
    QCOMPARE(lForm.ParamSelecao()->Count(), 1);
    QCOMPARE(lForm.ParamSelecao()->Add(u"ID_SERIE = 2"_s), 1);
    // Each condition is prefixed with CRLF and "AND " in insertion order, so the result can be
    // appended straight after a WHERE clause.
    QCOMPARE(lForm.GetCondicaoSQL(), u"\r\nAND ID_EMPRESA = 1\r\nAND ID_SERIE = 2"_s);
}

void tst_janelas::janelaDeEsperaLarguraEBloqueio()
{
    TfrmTeclado lOutra;
    lOutra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lOutra));
    const QString lTexto = u"Transmitindo o MDF-e, aguarde"_s + u'.'; // 30 characters
    QCOMPARE(lTexto.size(), 30);

    // The message has two spaces on each side, but the width uses the trimmed text: 30 characters
    // × 8 + 110 = 350.
    MostrarMensagemEspera(&lOutra, u"  "_s + lTexto + u"  "_s, 0);
    TfrmMENSAGEMespera* lEspera = TfrmMENSAGEMespera::Atual();
    QVERIFY(lEspera);
    QCOMPARE(lEspera->width(), 350); // 8 per character after trimming, plus 110
    QCOMPARE(lEspera->height(), 60);
    QCOMPARE(lEspera->windowTitle(), u"Aguarde"_s);
    QVERIFY(lEspera->isVisible());
    // While the wait window is shown, the window behind it is disabled and the wait window stays
    // enabled.
    QVERIFY(!lOutra.isEnabled());
    QVERIFY(lEspera->isEnabled());

    // A screenshot is saved only when KARVO_SCREENSHOT_DIR is set. The test's checks do not depend
    // on it.
    if (const QString lPasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !lPasta.isEmpty())
        lEspera->grab().save(lPasta + u"/espera.png"_s);
    QVERIFY(!lEspera->close()); // only FecharMensagemEspera removes it
    QVERIFY(lEspera->isVisible());

    FecharMensagemEspera();
    QVERIFY(!TfrmMENSAGEMespera::Atual());
    QVERIFY(lOutra.isEnabled());
    // A second close with no wait window shown must do nothing.
    FecharMensagemEspera(); // nothing shown: nothing happens
}

void tst_janelas::janelaDeEsperaAtualizada()
{
    TfrmTeclado lOutra;
    lOutra.show();
    // The button is disabled before the wait window opens. It must stay disabled after the wait
    // window closes, so closing does not re-enable everything.
    lOutra.btn->setEnabled(false);
    MostrarMensagemEspera(&lOutra, u"Assinando"_s, 0);
    TfrmMENSAGEMespera* lPrimeira = TfrmMENSAGEMespera::Atual();
    MostrarMensagemEspera(&lOutra, u"Consultando o recibo"_s, 0);
    // A second call reuses the open wait window and updates it. The width follows the new text:
    // "Consultando o recibo" has 20 characters, giving 8 × 20 + 110 = 270.
    QCOMPARE(TfrmMENSAGEMespera::Atual(), lPrimeira); // the same window, updated
    QCOMPARE(lPrimeira->Mensagem(), u"Consultando o recibo"_s);
    QCOMPARE(lPrimeira->width(), 8 * 20 + 110);
    // Wide letters get the room they need: the text is never cut.
    MostrarMensagemEspera(&lOutra, QString(30, u'W'), 0);
    QVERIFY(lPrimeira->width() > 350);
    // For wide glyphs the window grows past the 8-per-character rule, so the label is at least as
    // wide as its size hint.
    QVERIFY(lPrimeira->lblMensagem->width() >= lPrimeira->lblMensagem->sizeHint().width());
    FecharMensagemEspera();
    QVERIFY(lOutra.isEnabled());
    QVERIFY(!lOutra.btn->isEnabled()); // what was disabled before stays so
}

QTEST_MAIN(tst_janelas)
#include "tst_janelas.moc"
