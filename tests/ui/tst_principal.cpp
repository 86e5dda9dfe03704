// The main window on a real embedded database: actions and status line with
// and without a current company, leaving the company, closing with its
// confirmation, window size from config.ini and the caption feedback.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

#include "TBancoUI.h"
#include "app/TfrmPrincipal.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "ui/TfrmDefaultCadastro.h"
#include "ui/TfrmDefaultConsulta.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// TfrmListaTeste is built by the form's template with no arguments, so this is the only way its
// record set reaches it. init() points it at the fresh FLista before each test.
RecordSet* gLista = nullptr;

class TfrmListaTeste : public TfrmDefaultConsulta
{
public:
    // A browse window whose query is the test's company list, so it can be embedded and later
    // closed.
    TfrmListaTeste() { SetQryDefault(gLista); }
};

// What a message box showed, filled in by Responder before it answers.
struct TResposta
{
    QString Titulo;
    QString Texto;
    // Stays NoButton if the box never appeared.
    QMessageBox::StandardButton Padrao = QMessageBox::NoButton;
};

// Answers the next message box: with Enter (its default button) or by clicking aBotao.
std::unique_ptr<TQuandoModal> Responder(TResposta& aResposta, QMessageBox::StandardButton aBotao)
{
    return std::make_unique<TQuandoModal>([&aResposta, aBotao](QWidget* w) {
        // A non-message-box modal fails the check. The title, text and default button are read
        // before answering, because the click closes the box.
        auto* lCaixa = qobject_cast<QMessageBox*>(w);
        QVERIFY(lCaixa);
        aResposta.Titulo = lCaixa->windowTitle();
        aResposta.Texto = lCaixa->text();
        aResposta.Padrao = lCaixa->standardButton(lCaixa->defaultButton());
        // NoButton means "press Return", which activates whatever the box's default button is.
        // fechamentoPedeConfirmacao relies on this to see that Enter answers No.
        if (aBotao == QMessageBox::NoButton)
            QTest::keyClick(lCaixa, Qt::Key_Return);
        else
            lCaixa->button(aBotao)->click();
    });
}

} // namespace

// Fixture: one embedded database for all tests, with a fresh emitter, list and shown main window
// per test.
class tst_principal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void semEmpresa();
    void comEmpresa();
    void finalizarEmitente();
    void avisosAoIniciarEmpresa();
    void fechamentoPedeConfirmacao();
    void tamanhoDaConfiguracao_data();
    void tamanhoDaConfiguracao();
    void legendaDeNavegacao();
    void dialogoCentradoNaJanelaPrincipal();
    void editarLegendaDoBotao();
    void capturasDeTela();

private:
    void TornarEmpresaAtual();
    // Enabled state of the bar's buttons, page by page, by caption.
    QStringList BotoesHabilitados() const;

    std::unique_ptr<TBancoUI> FBanco;
    std::unique_ptr<TEmitenteClass> FEmitente;
    std::unique_ptr<TfrmPrincipal> FPrincipal;
    std::unique_ptr<RecordSet> FLista;
};

// The config text gives the window 900×600 in Normal state. Company 1 is the row that
// TornarEmpresaAtual makes current.
void tst_principal::initTestCase()
{
    FBanco = std::make_unique<TBancoUI>(
        u"[CONFIG]\r\nFormPrincipalWidth=900\r\nFormPrincipalHeigth=600\r\nFormWindowState=Normal\r\n"_s);
    QVERIFY2(FBanco->Valido(), qPrintable(FBanco->Falha()));
    QVERIFY(FBanco->Exec(
        u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, BAIRRO, "
        u"CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE) VALUES (1, 'TRANSPORTADORA EXEMPLO "
        u"LTDA', '12345678000195', '123456789012', 'RUA DAS FLORES', '100', 'CENTRO', '01001000', "
        u"3550308, 'SP', 1)"_s));
}

void tst_principal::init()
{
    // The emitter is connected before the main window receives it, and gLista is set before any
    // test can build a TfrmListaTeste.
    FEmitente = std::make_unique<TEmitenteClass>();
    FEmitente->SetConexao(&FBanco->Dtm());
    FLista = std::make_unique<RecordSet>(u"qryLISTA"_s, &FBanco->Dtm());
    FLista->SetSQL(u"SELECT ID_EMPRESA, RAZAOSOCIAL FROM EMPRESA"_s);
    gLista = FLista.get();
    FPrincipal = std::make_unique<TfrmPrincipal>(&FBanco->Config(), FEmitente.get(), &FBanco->Dtm());
    FPrincipal->show();
    QVERIFY(QTest::qWaitForWindowExposed(FPrincipal.get()));
}

void tst_principal::cleanup()
{
    // Closing asks for confirmation, so a Yes answer is armed first. lSim must stay alive until
    // close() returns. Tests that already closed the window skip this.
    if (FPrincipal && FPrincipal->isVisible()) {
        TResposta lResposta;
        auto lSim = Responder(lResposta, QMessageBox::Yes);
        FPrincipal->close();
    }
    // The window goes first, since it holds pointers to the emitter and the database.
    FPrincipal.reset();
    FLista.reset();
    FEmitente.reset();
}

void tst_principal::TornarEmpresaAtual()
{
    // Loads company 1 and checks it became current; ID() is −1 when there is none.
    FEmitente->IniciarEmitente(1);
    QCOMPARE(FEmitente->ID(), 1);
}

QStringList tst_principal::BotoesHabilitados() const
{
    QStringList lHabilitados;
    for (const auto& lPagina : FPrincipal->Botoes())
        for (QToolButton* b : lPagina)
            if (b->isEnabled())
                lHabilitados.append(b->text());
    return lHabilitados;
}

void tst_principal::semEmpresa()
{
    QCOMPARE(FPrincipal->windowTitle(), u"MDF-e"_s);
    QCOMPARE(FPrincipal->JvOutlookBar1->count(), 2);
    QCOMPARE(FPrincipal->JvOutlookBar1->itemText(0), u"Menu Principal"_s);
    QCOMPARE(FPrincipal->JvOutlookBar1->itemText(1), u"Ferramentas/Utilitários"_s);
    QStringList lCaptions;
    for (const auto& lPagina : FPrincipal->Botoes())
        for (QToolButton* b : lPagina)
            lCaptions.append(b->text().startsWith(u'-') ? u"-"_s : b->text());
    QCOMPARE(lCaptions,
             (QStringList{u"Empresas/ Emitentes"_s, u"Finalizar Emitente"_s, u"-"_s, u"MDF-e Manutenção"_s,
                          u"Certificado Digital"_s, u"Cópia de Segurança(Backup)"_s,
                          u"Restaurar Cópia de Segurança"_s, u"-"_s, u"Sair para Windows"_s}));
    // Each real button must carry an icon; the caption names the failing one.
    for (const auto& lPagina : FPrincipal->Botoes())
        for (QToolButton* b : lPagina)
            if (!b->text().startsWith(u'-'))
                QVERIFY2(!b->icon().isNull(), qPrintable(b->text()));

    QCOMPARE(BotoesHabilitados(), (QStringList{u"Empresas/ Emitentes"_s, u"Cópia de Segurança(Backup)"_s,
                                               u"Restaurar Cópia de Segurança"_s, u"Sair para Windows"_s}));
    // No caption is cut, whatever the scale (QT_SCALE_FACTOR) the test runs at.
    for (int lPagina = 1; lPagina >= 0; --lPagina) {
        FPrincipal->JvOutlookBar1->setCurrentIndex(lPagina);
        for (QToolButton* b : FPrincipal->Botoes()[lPagina])
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    }
    QVERIFY(FPrincipal->lblPainelRelogio->width() >= FPrincipal->lblPainelRelogio->sizeHint().width());
    // The text shown when no company is current.
    QCOMPARE(FPrincipal->lblPainelEmpresa->text(), u"Empresa: EMPRESA: Null"_s);
    // Clock format dd/MM/yyyy hh:mm:ss.
    QVERIFY(QRegularExpression(u"^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"_s)
                .match(FPrincipal->lblPainelRelogio->text())
                .hasMatch());
    QCOMPARE(FPrincipal->actEmpresaManutencao->text(), u"Dados da Empresa Emitente"_s);
}

void tst_principal::comEmpresa()
{
    TornarEmpresaAtual();
    // The timer brings the window in step.
    QTRY_COMPARE(FPrincipal->lblPainelEmpresa->text(), u"Empresa: TRANSPORTADORA EXEMPLO LTDA"_s);
    // With a company, "Empresas/ Emitentes" turns off and the company-only buttons turn on.
    QCOMPARE(BotoesHabilitados(), (QStringList{u"Finalizar Emitente"_s, u"MDF-e Manutenção"_s,
                                               u"Certificado Digital"_s, u"Cópia de Segurança(Backup)"_s,
                                               u"Restaurar Cópia de Segurança"_s, u"Sair para Windows"_s}));
    QVERIFY(!FPrincipal->actEmpresaManutencao->isEnabled());
    QVERIFY(FPrincipal->actMDFEmanutencao->isEnabled());

    // An action whose window is not there yet does nothing.
    FPrincipal->actMDFEmanutencao->trigger();
    // Triggering an action with no window available adds no child beyond the label and opens no
    // modal.
    QCOMPARE(FPrincipal->pnlMaster->findChildren<QWidget*>().size(), 1); // the first steps' label
    QVERIFY(!FPrincipal->lblPrimeirosPassos->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_principal::finalizarEmitente()
{
    TornarEmpresaAtual();
    // QPointer turns null when the embedded list is deleted, which is how the Yes branch is
    // checked.
    QPointer<TfrmDefaultConsulta> lLista =
        TfrmDefaultConsulta::Manutencao<TfrmListaTeste>(FPrincipal->pnlMaster);
    QVERIFY(lLista && lLista->isVisible());

    // No keeps both the company (ID still 1) and the open list.
    TResposta lNao;
    auto lRespostaNao = Responder(lNao, QMessageBox::No);
    FPrincipal->actFinalizarEmitente->trigger();
    QVERIFY(lRespostaNao->Executou());
    QCOMPARE(lNao.Titulo, u"Confirmação"_s);
    QCOMPARE(lNao.Texto, u"Confirma saida da empresa atual ?\r\n\r\nEmpresa: TRANSPORTADORA EXEMPLO LTDA"_s);
    QCOMPARE(FEmitente->ID(), 1);
    QVERIFY(lLista);

    TResposta lSim;
    auto lRespostaSim = Responder(lSim, QMessageBox::Yes);
    FPrincipal->actFinalizarEmitente->trigger();
    QVERIFY(lRespostaSim->Executou());
    QVERIFY(!lLista); // the embedded browse window is gone
    QCOMPARE(FEmitente->ID(), -1);
    // QTRY because the status line catches up on the window's timer, not at once.
    QTRY_COMPARE(FPrincipal->lblPainelEmpresa->text(), u"Empresa: EMPRESA: Null"_s);
    QVERIFY(FPrincipal->actEmpresaManutencao->isEnabled());
    QVERIFY(!FPrincipal->actFinalizarEmitente->isEnabled());
}

void tst_principal::avisosAoIniciarEmpresa()
{
    int lAvisos = 0;
    TfrmPrincipal::TJanelas lJanelas;
    // Counts how many times the window reports a started company.
    lJanelas.EmpresaIniciada = [&] { ++lAvisos; };
    FPrincipal->SetJanelas(lJanelas);
    // Gives the timer a chance to fire with no company, which must not count.
    QTest::qWait(50);
    QCOMPARE(lAvisos, 0); // no company yet

    // While a modal window is open (the company's own message) nothing is
    // shown; once it closes, the warnings come, once.
    QMessageBox lMensagem(QMessageBox::Information, u"Aviso!"_s, u"Emitente iniciado com sucesso !"_s,
                          QMessageBox::Ok, FPrincipal.get());
    lMensagem.setModal(true);
    lMensagem.show();
    // Waits until the box really is the active modal, so the company starts while it is open.
    QTRY_VERIFY(QApplication::activeModalWidget() == &lMensagem);
    TornarEmpresaAtual();
    // Several timer ticks pass while the modal is open and none may count.
    QTest::qWait(100);
    QCOMPARE(lAvisos, 0);
    lMensagem.accept();
    QTRY_COMPARE(lAvisos, 1);
    // Later ticks must not repeat the warnings for the same company.
    QTest::qWait(100);
    QCOMPARE(lAvisos, 1);

    // Leaving the company shows nothing; the next company shows them again.
    TResposta lSim;
    auto lRespostaSim = Responder(lSim, QMessageBox::Yes);
    FPrincipal->actFinalizarEmitente->trigger();
    QCOMPARE(FEmitente->ID(), -1);
    QTest::qWait(100);
    QCOMPARE(lAvisos, 1);
    TornarEmpresaAtual();
    QTRY_COMPARE(lAvisos, 2);
}

void tst_principal::fechamentoPedeConfirmacao()
{
    // Connected first, so the test can see that only a confirmed close ends the connection.
    FBanco->Dtm().Conectar();
    TResposta lEnter;
    auto lRespostaEnter = Responder(lEnter, QMessageBox::NoButton);
    // close() returns false when the close is refused.
    QVERIFY(!FPrincipal->close());
    QVERIFY(lRespostaEnter->Executou());
    QCOMPARE(lEnter.Titulo, u"Encerrar"_s);
    QCOMPARE(lEnter.Texto, u"Deseja realmente encerrar o Aplicativo?"_s);
    QCOMPARE(lEnter.Padrao, QMessageBox::No); // Enter answers No
    QVERIFY(FPrincipal->isVisible());
    QVERIFY(FBanco->Dtm().Conectado());

    // "Sair para Windows" asks the same; Yes closes and ends the connection.
    TResposta lSim;
    auto lRespostaSim = Responder(lSim, QMessageBox::Yes);
    // The last button of page 1 is "Sair para Windows", as the caption list in semEmpresa shows.
    FPrincipal->Botoes()[1].back()->click();
    QVERIFY(lRespostaSim->Executou());
    QVERIFY(!FPrincipal->isVisible());
    QVERIFY(!FBanco->Dtm().Conectado());
}

void tst_principal::tamanhoDaConfiguracao_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<bool>("maximizada");
    QTest::newRow("Normal") << u"Normal"_s << false;
    // Per this row's expectation, only "Normal" exactly keeps the window normal. A lower-case
    // value maximizes.
    QTest::newRow("normal (lower case) maximizes") << u"normal"_s << true;
    QTest::newRow("Maximizado") << u"Maximizado"_s << true;
}

void tst_principal::tamanhoDaConfiguracao()
{
    QFETCH(QString, estado);
    QFETCH(bool, maximizada);
    // The section and the width key are written in lower case. The Normal row still expects
    // 800×500, so the section and key lookup ignores case.
    QTemporaryDir lPasta;
    QFile lIni(lPasta.filePath(u"config.ini"_s));
    QVERIFY(lIni.open(QIODevice::WriteOnly));
    lIni.write(
        (u"[config]\r\nformprincipalwidth=800\r\nFormPrincipalHeigth=500\r\nFormWindowState="_s + estado)
            .toUtf8());
    lIni.close();
    TconfigINI lConfig(lIni.fileName());
    // No database connection is given. The window is only built and measured, never shown.
    TfrmPrincipal lJanela(&lConfig, FEmitente.get(), nullptr);
    QCOMPARE(lJanela.windowState().testFlag(Qt::WindowMaximized), maximizada);
    if (!maximizada)
        QCOMPARE(lJanela.size(), QSize(800, 500));
    // The minimum size holds whatever the stored size is.
    QVERIFY(lJanela.minimumWidth() >= 220);
    QVERIFY(lJanela.minimumHeight() >= 300);
}

void tst_principal::legendaDeNavegacao()
{
    // The click still sets the caption even though no window opens.
    FPrincipal->Botoes()[0][0]->click(); // "Empresas/ Emitentes": its window is not there yet
    QCOMPARE(FPrincipal->windowTitle(),
             u"Você selecionou \"Empresas/ Emitentes\" na página \"Menu Principal\""_s);
    FPrincipal->JvOutlookBar1->setCurrentIndex(1);
    QCOMPARE(FPrincipal->windowTitle(), u"Pagina alterada para \"Ferramentas/Utilitários\""_s);
}

// The dialog's frame centre is compared with the main window's. Up to 2 pixels of Manhattan
// distance are allowed for rounding.
void tst_principal::dialogoCentradoNaJanelaPrincipal()
{
    // An editor has no parent window: it is still centred on the main window.
    FPrincipal->setGeometry(10, 20, 500, 340);
    QPoint lCentro;
    TQuandoModal lDialogo([&](QWidget* w) {
        lCentro = w->frameGeometry().center();
        QVERIFY(!w->parentWidget());
        qobject_cast<TfrmDefaultClean*>(w)->btnCancelar->click();
    });
    // Cancel in the responder makes ShowForm return Rejected.
    QCOMPARE(TfrmDefaultCadastro::ShowForm<TfrmDefaultCadastro>(), int(QDialog::Rejected));
    QVERIFY(lDialogo.Executou());
    QVERIFY2((lCentro - FPrincipal->frameGeometry().center()).manhattanLength() <= 2,
             qPrintable(u"%1,%2"_s.arg(lCentro.x()).arg(lCentro.y())));
}

// The context menu runs its own event loop. Each singleShot fires inside it, about 50 ms later,
// and reads or triggers the menu before closing it. Emitting the signal therefore returns only
// after the menu has closed.
void tst_principal::editarLegendaDoBotao()
{
    QToolButton* lBotao = FPrincipal->Botoes()[0][0];
    QStringList lItens;
    // The button's menu offers to edit its caption in place.
    QTimer::singleShot(50, this, [&] {
        auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(lMenu);
        for (QAction* a : lMenu->actions())
            lItens.append(a->text());
        lMenu->actions().constFirst()->trigger();
        lMenu->close();
    });
    emit lBotao->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(lItens, QStringList{u"Edit Button Caption"_s});
    auto* lEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(lEditor);
    QCOMPARE(lEditor->text(), u"Empresas/ Emitentes"_s);
    lEditor->setText(u"Empresas"_s);
    // Return commits the typed caption to the button.
    QTest::keyClick(lEditor, Qt::Key_Return);
    QCOMPARE(lBotao->text(), u"Empresas"_s);

    // Esc drops what was typed.
    QTimer::singleShot(50, this, [&] {
        auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(lMenu);
        lMenu->actions().constFirst()->trigger();
        lMenu->close();
    });
    emit lBotao->customContextMenuRequested(QPoint(5, 5));
    lEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(lEditor);
    lEditor->setText(u"Outro"_s);
    // Esc discards the text, so the caption from the earlier edit remains.
    QTest::keyClick(lEditor, Qt::Key_Escape);
    QCOMPARE(lBotao->text(), u"Empresas"_s);

    // Over the bar outside any button: the default items.
    QTimer::singleShot(50, this, [&] {
        auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(lMenu);
        lItens.clear();
        for (QAction* a : lMenu->actions())
            lItens.append(a->text());
        lMenu->close();
    });
    // A point over the bar but outside any button gets the bar's own menu, not the caption editor.
    emit FPrincipal->JvOutlookBar1->customContextMenuRequested(QPoint(2, 2));
    QCOMPARE(lItens, (QStringList{u"Default popup menu"_s, u"Small Buttons"_s}));
}

// Skipped unless KARVO_SCREENSHOT_DIR is set. The file names carry QT_SCALE_FACTOR (1 when unset),
// so runs at different scales do not overwrite each other.
void tst_principal::capturasDeTela()
{
    // Pictures of the window for a person to look at, when asked for.
    const QString lPasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    if (lPasta.isEmpty())
        QSKIP("KARVO_SCREENSHOT_DIR not set");
    const QString lEscala = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s);
    // Each qWait lets the window repaint before grab().
    FPrincipal->resize(900, 600);
    QTest::qWait(50);
    QVERIFY(FPrincipal->grab().save(lPasta + u"/principal-sem-empresa-"_s + lEscala + u".png"_s));
    TornarEmpresaAtual();
    TfrmDefaultConsulta::Manutencao<TfrmListaTeste>(FPrincipal->pnlMaster);
    QTest::qWait(50);
    QVERIFY(FPrincipal->grab().save(lPasta + u"/principal-com-empresa-"_s + lEscala + u".png"_s));
    FPrincipal->JvOutlookBar1->setCurrentIndex(1);
    QTest::qWait(50);
    QVERIFY(FPrincipal->grab().save(lPasta + u"/principal-ferramentas-"_s + lEscala + u".png"_s));
}

QTEST_MAIN(tst_principal)
#include "tst_principal.moc"
