// The backup dialog and the restore from the main window, on a real embedded
// database: a backup that records its date, the question before replacing a
// file, a failing backup that keeps the dialog open, the restore confirmed by
// the backup's date, and the first steps shown while no company exists.
#include <deque>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>

#include "TBancoUI.h"
#include "app/TfrmBACKUP.h"
#include "app/TfrmPrincipal.h"
#include "companies/TEmitenteClass.h"
#include "data/TBackupBanco.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the modal windows that open one after the other, in order; each
// answer gets the window and records what it showed.
class TRespostas : public QObject
{
public:
    using TAcao = std::function<void(QWidget*)>;
    // Copies the answers into a deque and starts a 10 ms timer on this object. The timer gives the
    // answers, so the object has to exist before the click that opens the first window. If that
    // click waits inside a modal event loop, only a timer that is already running can reach the
    // window.
    explicit TRespostas(std::initializer_list<TAcao> aAcoes) : FAcoes(aAcoes) { FTimer = startTimer(10); }
    // True once every answer has been used; the tests poll it with QTRY_VERIFY while events keep
    // running.
    bool Terminou() const { return FAcoes.empty(); }
    // Only QMessageBox windows add a line here; file dialogs add none. So with the answers (file,
    // Yes, Ok), index 1 is the Ok box, not the third window.
    QStringList Textos; // title and text of each message box answered

protected:
    // Each tick looks at the current modal window and answers it at most once.
    void timerEvent(QTimerEvent*) override
    {
        QWidget* lModal = QApplication::activeModalWidget();
        // The window answered last is skipped, so a window that is still closing over several
        // ticks does not use up a second answer. Because FUltimo is a QPointer, it becomes null
        // once that window is destroyed, so the next window is not mistaken for it.
        if (FAcoes.empty() || !lModal || lModal == FUltimo || !lModal->isVisible())
            return;
        // Recorded before the answer runs, since the answer closes the window and may open the
        // next one.
        FUltimo = lModal;
        if (auto* lCaixa = qobject_cast<QMessageBox*>(lModal))
            Textos << lCaixa->windowTitle() + u"|"_s + lCaixa->text();
        // Copied out first, because pop_front destroys the stored function. Popping before the
        // call means an answer that fails its check is still used up.
        TAcao lAcao = FAcoes.front();
        FAcoes.pop_front();
        lAcao(lModal);
    }

private:
    std::deque<TAcao> FAcoes;
    QPointer<QWidget> FUltimo;
    int FTimer = 0;
};

// Answer for a QFileDialog: types the path into the dialog's own name box and accepts. A failed
// QVERIFY here only returns from the lambda, and the failure is recorded for the running test.
TRespostas::TAcao Arquivo(const QString& aCaminho)
{
    return [aCaminho](QWidget* w) {
        auto* lDialogo = qobject_cast<QFileDialog*>(w);
        QVERIFY(lDialogo);
        // The name typed in the dialog's own box, as a user does.
        auto* lNome = lDialogo->findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!lNome) {
            // Rejected before the failure is recorded, so the modal loop ends and the test does
            // not hang on an open dialog.
            lDialogo->reject();
            QFAIL("the file dialog has no name box");
        }
        lNome->setText(aCaminho);
        // The cast reaches accept through QDialog; the call stays virtual, so the file dialog's
        // own accept handling runs on the typed name.
        static_cast<QDialog*>(lDialogo)->accept();
    };
}

// Answer for a QMessageBox: clicks the given standard button. If the button is missing, the box's
// text is shown, which tells which question came up instead.
TRespostas::TAcao Botao(QMessageBox::StandardButton aBotao)
{
    return [aBotao](QWidget* w) {
        auto* lCaixa = qobject_cast<QMessageBox*>(w);
        QVERIFY(lCaixa);
        QVERIFY2(lCaixa->button(aBotao), qPrintable(lCaixa->text()));
        lCaixa->button(aBotao)->click();
    };
}

} // namespace

class tst_backup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backupRegistraADataEFecha();
    void arquivoExistentePerguntaAntes();
    void falhaMantemAJanelaAberta();
    void restaurarConfirmaPelaData();
    void primeirosPassosSemEmpresa();

private:
    // Shared by all the test functions in their declared order, so later tests see the rows and
    // files that earlier ones left.
    std::unique_ptr<TBancoUI> FBanco;
    // Backups and their date-named logs are written here, and the folder is removed with the
    // object.
    QTemporaryDir FBackups;
};

void tst_backup::initTestCase()
{
    FBanco = std::make_unique<TBancoUI>();
    // A failing initTestCase stops Qt Test from running the remaining functions, so no test runs
    // against a database that did not open.
    QVERIFY2(FBanco->Valido(), qPrintable(FBanco->Falha()));
}

void tst_backup::backupRegistraADataEFecha()
{
    TfrmBACKUP lJanela(&FBanco->Dtm());
    lJanela.show();
    QCOMPARE(lJanela.windowTitle(), u"Cópia de Segurança (Backup)"_s);
    QCOMPARE(lJanela.lblTitulo->text(), u"Cópia de Segurança do Banco de Dados ( Backup)"_s);
    QCOMPARE(lJanela.edtBACKUP_DATA->text(), QString()); // no backup yet

    const QString lArquivo = FBackups.filePath(u"primeiro.IBK"_s);
    // Two windows are expected in this order: the file dialog, then the success message answered
    // with Ok.
    TRespostas lRespostas{Arquivo(lArquivo), Botao(QMessageBox::Ok)};
    lJanela.btnConfirmar->click();
    QTRY_VERIFY(lRespostas.Terminou());
    QCOMPARE(lRespostas.Textos,
             QStringList{u"Aviso!|Backup efetuado com sucesso!\r\n\r\nLocal: "_s + lArquivo});
    // A successful backup closes the window.
    QVERIFY(!lJanela.isVisible());
    QVERIFY(TBackupBanco::DataDoBackup(lArquivo).isValid());
    // The log is named after today's date and lies in the same folder as the backup file.
    QVERIFY(QFile::exists(FBackups.filePath(TBackupBanco::NomeLog(QDate::currentDate()))));
    QVERIFY(
        FBanco->Valor(u"SELECT BACKUP_DATA FROM CONTROLE WHERE ID_CONTROLE = 1"_s).toDateTime().isValid());

    // The next opening shows that date.
    TfrmBACKUP lOutra(&FBanco->Dtm());
    // The date is read when the window is built; the window does not have to be shown.
    QVERIFY(!lOutra.edtBACKUP_DATA->text().isEmpty());
}

void tst_backup::arquivoExistentePerguntaAntes()
{
    const QString lArquivo = FBackups.filePath(u"existente.IBK"_s);
    {
        QFile lAntigo(lArquivo);
        QVERIFY(lAntigo.open(QIODevice::WriteOnly));
        lAntigo.write("anterior");
    }
    // Removes the log left by the previous test, so that the check after answering No can prove no
    // new log was written.
    QFile::remove(FBackups.filePath(TBackupBanco::NomeLog(QDate::currentDate())));
    TfrmBACKUP lJanela(&FBanco->Dtm());
    lJanela.show();
    // Answering No keeps the old file byte for byte and keeps the window open.
    TRespostas lNao{Arquivo(lArquivo), Botao(QMessageBox::No)};
    lJanela.btnConfirmar->click();
    QTRY_VERIFY(lNao.Terminou());
    QCOMPARE(lNao.Textos, QStringList{u"Backup|Arquivo já existe, deseja deleta-lo ?"_s});
    QVERIFY(lJanela.isVisible());
    QFile lArq(lArquivo);
    QVERIFY(lArq.open(QIODevice::ReadOnly));
    QCOMPARE(lArq.readAll(), QByteArray("anterior"));
    QVERIFY(!QFile::exists(FBackups.filePath(TBackupBanco::NomeLog(QDate::currentDate()))));

    // Three windows this time: the file dialog, Yes to replace the file, then Ok on the success
    // message, which is Textos index 1.
    TRespostas lSim{Arquivo(lArquivo), Botao(QMessageBox::Yes), Botao(QMessageBox::Ok)};
    lJanela.btnConfirmar->click();
    QTRY_VERIFY(lSim.Terminou());
    QCOMPARE(lSim.Textos.value(1), u"Aviso!|Backup efetuado com sucesso!\r\n\r\nLocal: "_s + lArquivo);
    QVERIFY(TBackupBanco::DataDoBackup(lArquivo).isValid());
}

void tst_backup::falhaMantemAJanelaAberta()
{
    TfrmBACKUP lJanela(&FBanco->Dtm());
    lJanela.show();
    // A folder that does not exist: neither the log nor the backup can be written.
    const QString lArquivo = FBackups.filePath(u"nao-existe/copia.IBK"_s);
    TRespostas lRespostas{Arquivo(lArquivo), Botao(QMessageBox::Ok)};
    lJanela.btnConfirmar->click();
    QTRY_VERIFY(lRespostas.Terminou());
    // Exactly one box, the error, and no success message after it.
    QCOMPARE(lRespostas.Textos.size(), 1);
    QVERIFY2(lRespostas.Textos[0].startsWith(u"Backup|Ocorreu erro ao efetuar o Backup\r\n"_s),
             qPrintable(lRespostas.Textos[0]));
    QVERIFY(lJanela.isVisible());
}

void tst_backup::restaurarConfirmaPelaData()
{
    FBanco->Dtm().Conectar();
    QVERIFY(FBanco->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (7, 'ANTES DO BACKUP')"_s));
    const QString lArquivo = FBackups.filePath(u"restaurar.IBK"_s);
    // A backup made directly; 0 is the success result.
    QCOMPARE(TBackupBanco(FBanco->Dtm().ParametrosBanco()).Backup(lArquivo), 0);
    // Formatted the way the confirmation question shows the backup's date.
    const QString lData = TBackupBanco::DataDoBackup(lArquivo).toString(u"dd/MM/yyyy HH:mm:ss"_s);
    // Company 7 now exists only in the copy, so seeing it again proves the restore happened.
    QVERIFY(FBanco->Exec(u"DELETE FROM EMPRESA WHERE ID_EMPRESA = 7"_s));

    TEmitenteClass lEmitente;
    lEmitente.SetConexao(&FBanco->Dtm());
    TfrmPrincipal lPrincipal(&FBanco->Config(), &lEmitente, &FBanco->Dtm());
    lPrincipal.show();

    // Answering No leaves the database as it is.
    TRespostas lNao{Arquivo(lArquivo), Botao(QMessageBox::No)};
    // The file dialog, then the confirmation question that names the backup's date.
    lPrincipal.actRestaurarBackup->trigger();
    QTRY_VERIFY(lNao.Terminou());
    QCOMPARE(
        lNao.Textos,
        QStringList{u"Confirmação|A cópia de segurança de %1 foi verificada.\r\n\r\nSubstituir o banco de "
                    u"dados atual por ela? O banco atual será guardado."_s.arg(lData)});
    QCOMPARE(FBanco->Valor(u"SELECT COUNT(*) FROM EMPRESA WHERE ID_EMPRESA = 7"_s).toInt(), 0);

    TRespostas lSim{Arquivo(lArquivo), Botao(QMessageBox::Yes), Botao(QMessageBox::Ok)};
    lPrincipal.actRestaurarBackup->trigger();
    QTRY_VERIFY(lSim.Terminou());
    QVERIFY2(lSim.Textos.value(1).startsWith(u"Aviso!|Banco de dados restaurado da cópia de "_s + lData),
             qPrintable(lSim.Textos.value(1)));
    QCOMPARE(FBanco->Valor(u"SELECT COUNT(*) FROM EMPRESA WHERE ID_EMPRESA = 7"_s).toInt(), 1);
    // The replaced database is kept next to the new one; exactly one such file is expected,
    // because this is the only restore in the run.
    QCOMPARE(QDir(FBanco->Pasta()).entryList({u"bd.fdb.substituido-*"_s}).size(), 1);
    QVERIFY(FBanco->Dtm().Conectado());

    // Screenshots are taken only when the variable names a folder.
    const QString lCapturas = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    if (!lCapturas.isEmpty()) {
        TfrmBACKUP lJanela(&FBanco->Dtm(), &lPrincipal);
        lJanela.show();
        QTest::qWait(50);
        QVERIFY(lJanela.grab().save(lCapturas + u"/backup.png"_s));
        lPrincipal.JvOutlookBar1->setCurrentIndex(1);
        QTest::qWait(50);
        QVERIFY(lPrincipal.grab().save(lCapturas + u"/principal-ferramentas-restaurar.png"_s));
    }
    // The update timer is stopped before the window goes out of scope.
    lPrincipal.tmrAtualizacao->stop();
    lPrincipal.hide();
}

void tst_backup::primeirosPassosSemEmpresa()
{
    // Also removes company 7 restored by the previous test, so no company exists.
    QVERIFY(FBanco->Exec(u"DELETE FROM EMPRESA"_s));
    TEmitenteClass lEmitente;
    lEmitente.SetConexao(&FBanco->Dtm());
    TfrmPrincipal lPrincipal(&FBanco->Config(), &lEmitente, &FBanco->Dtm());
    lPrincipal.resize(900, 600);
    lPrincipal.show();
    // QTRY because the hint becomes visible only once events have run after show.
    QTRY_VERIFY(lPrincipal.lblPrimeirosPassos->isVisible());
    QVERIFY(lPrincipal.lblPrimeirosPassos->text().contains(u"\"Empresas/ Emitentes\""_s));
    const QString lCapturas = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    if (!lCapturas.isEmpty())
        QVERIFY(lPrincipal.grab().save(lCapturas + u"/principal-primeiros-passos.png"_s));

    // A company registered: the hint goes once the centre panel changes.
    QVERIFY(FBanco->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (1, 'NOVA')"_s));
    // Inserting the row alone does not hide the hint; adding a child to pnlMaster is the panel
    // change that does.
    auto* lOutro = new QLabel(u"janela"_s, lPrincipal.pnlMaster);
    QTRY_VERIFY(!lPrincipal.lblPrimeirosPassos->isVisible());
    // The panel changes again when the label goes, and the wait checks that the hint does not come
    // back.
    lOutro->deleteLater();
    QTest::qWait(100);
    QVERIFY(!lPrincipal.lblPrimeirosPassos->isVisible());
    lPrincipal.tmrAtualizacao->stop();
    lPrincipal.hide();
}

QTEST_MAIN(tst_backup)
#include "tst_backup.moc"
