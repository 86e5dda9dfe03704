// The desktop program's start: the main window shows before the database is
// opened, and the database is then opened without anything asking for it
// (the first steps hint appears once it is open); a database that cannot be
// opened is still told in a message box over the window and in the log; a
// database whose upgrade fails ends the program with 1 after the box.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TBancoUI.h"
#include "app/TInicio.h"
#include "app/TfrmPrincipal.h"
#include "companies/TEmitenteClass.h"
#include "data/TLog.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

using namespace Qt::Literals::StringLiterals;

class tst_inicio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("KARVO_SAIR_APOS_INICIO"); }
    void bancoAbertoDepoisDaJanelaSemNinguemPedir();
    void falhaDitaSobreAJanela();
    void atualizacaoRecusadaEncerraOPrograma();
};

void tst_inicio::bancoAbertoDepoisDaJanelaSemNinguemPedir()
{
    TBancoUI lBanco;
    QVERIFY2(lBanco.Valido(), qPrintable(lBanco.Falha()));
    QVERIFY(lBanco.Exec(u"DELETE FROM EMPRESA"_s));
    lBanco.Dtm().Desconectar();
    const TLog lLog(lBanco.Pasta());

    const Inicio::TAquecimentoBanco lAquecimento(lBanco.Config(), lBanco.Pasta());
    TEmitenteClass lEmitente;
    lEmitente.SetConexao(&lBanco.Dtm());
    TfrmPrincipal lPrincipal(&lBanco.Config(), &lEmitente, &lBanco.Dtm());
    lPrincipal.resize(900, 600);
    lPrincipal.show();
    // Building and showing the window needs no database.
    QVERIFY(!lBanco.Dtm().Conectado());
    QVERIFY(!lPrincipal.lblPrimeirosPassos->isVisible());

    // The engine already warm (as after a first start that created the
    // database): the connection still waits for the event loop.
    lAquecimento.Pronto().waitForFinished();
    Inicio::ConectarAposExibir(lAquecimento, lBanco.Dtm(), lLog, QString(), lPrincipal);
    QVERIFY(!lBanco.Dtm().Conectado());
    QTRY_VERIFY_WITH_TIMEOUT(lBanco.Dtm().Conectado(), 30000);
    // No company yet: the hint shows once the company table can be read.
    QTRY_VERIFY(lPrincipal.lblPrimeirosPassos->isVisible());
    QVERIFY2(!QDir(lBanco.Pasta() + u"/Log"_s).exists(), "nothing to log");
    lPrincipal.tmrAtualizacao->stop();
    lPrincipal.hide();
}

void tst_inicio::falhaDitaSobreAJanela()
{
    QTemporaryDir lPasta;
    {
        QFile lIni(lPasta.path() + u"/config.ini"_s);
        QVERIFY(lIni.open(QIODevice::WriteOnly));
        lIni.write("[BANCO]\r\nSERVER=LOCAL\r\n");
    }
    TconfigINI lConfig(lPasta.path() + u"/config.ini"_s);
    const TProtecaoDados lProtecao;
    TdtmDefault lDtm(&lConfig, &lProtecao, lPasta.path(), u"cnx_tst_inicio"_s);
    const TLog lLog(lPasta.path());
    const Inicio::TAquecimentoBanco lAquecimento(lConfig, lPasta.path());
    QWidget lJanela;
    lJanela.show();

    QString lTitulo, lTexto;
    TQuandoModal lResposta(
        [&](QWidget* aModal) {
            auto* lCaixa = qobject_cast<QMessageBox*>(aModal);
            QVERIFY(lCaixa);
            lTitulo = lCaixa->windowTitle();
            lTexto = lCaixa->text();
            lCaixa->accept();
        },
        nullptr, 30000);
    Inicio::ConectarAposExibir(lAquecimento, lDtm, lLog, QString(), lJanela);
    QTRY_VERIFY_WITH_TIMEOUT(lResposta.Executou() || lResposta.Expirou(), 35000);
    QVERIFY(lResposta.Executou());
    QCOMPARE(lTitulo, u"Erro"_s);
    QVERIFY2(lTexto.startsWith(u"Não foi possível abrir o banco de dados."_s), qPrintable(lTexto));
    QVERIFY2(lTexto.contains(u"não foi encontrado"_s), qPrintable(lTexto));
    QVERIFY(!lDtm.Conectado());
    QFile lArquivoLog(lLog.ArquivoDoDia(QDate::currentDate()));
    QVERIFY(lArquivoLog.open(QIODevice::ReadOnly));
    QVERIFY(lArquivoLog.readAll().contains("foi encontrado"));
    QVERIFY(!QFile::exists(lPasta.path() + u"/bd.fdb"_s));
}

void tst_inicio::atualizacaoRecusadaEncerraOPrograma()
{
    // A database of the earlier release (schema version 1) whose payment-term
    // table is not the one the upgrade expects: a table of that name with a
    // row the new definition cannot take. The upgrade is refused by the engine.
    TBancoUI lBanco;
    QVERIFY2(lBanco.Valido(), qPrintable(lBanco.Falha()));
    for (const QString& lComando :
         {u"DROP TABLE MDFE_PAG_PRAZO"_s, u"CREATE TABLE MDFE_PAG_PRAZO (OBS VARCHAR(10))"_s,
          u"INSERT INTO MDFE_PAG_PRAZO VALUES ('X')"_s,
          u"INSERT INTO CONTROLE (ID_CONTROLE, VERSAO_ESQUEMA) VALUES (1, 1)"_s}) {
        QVERIFY2(lBanco.Exec(lComando), qPrintable(lComando + u": "_s + lBanco.Falha()));
        lBanco.Dtm().Banco().commit();
    }
    lBanco.Dtm().Desconectar();
    const TLog lLog(lBanco.Pasta());
    const Inicio::TAquecimentoBanco lAquecimento(lBanco.Config(), lBanco.Pasta());
    QWidget lJanela;
    lJanela.show();

    QString lTitulo, lTexto;
    TQuandoModal lResposta(
        [&](QWidget* aModal) {
            auto* lCaixa = qobject_cast<QMessageBox*>(aModal);
            QVERIFY(lCaixa);
            lTitulo = lCaixa->windowTitle();
            lTexto = lCaixa->text();
            lCaixa->accept();
        },
        nullptr, 60000);
    Inicio::ConectarAposExibir(lAquecimento, lBanco.Dtm(), lLog, QString(), lJanela);
    // The program's own loop: what it ends with is what the program exits with.
    QTimer lLimite;
    lLimite.setSingleShot(true);
    QObject::connect(&lLimite, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    lLimite.start(90000);
    const int lCodigo = QCoreApplication::exec();
    lLimite.stop();

    QVERIFY(lResposta.Executou());
    QCOMPARE(lCodigo, 1);
    QCOMPARE(lTitulo, u"Erro"_s);
    QVERIFY2(lTexto.startsWith(u"Não foi possível abrir o banco de dados."_s), qPrintable(lTexto));
    QVERIFY2(
        lTexto.contains(u"Não foi possível atualizar o banco de dados para a versão 2; nada foi alterado."_s),
        qPrintable(lTexto));
    QVERIFY(!lBanco.Dtm().Conectado());
    QFile lArquivoLog(lLog.ArquivoDoDia(QDate::currentDate()));
    QVERIFY(lArquivoLog.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(lArquivoLog.readAll()).contains(u"nada foi alterado"_s));
}

QTEST_MAIN(tst_inicio)
#include "tst_inicio.moc"
