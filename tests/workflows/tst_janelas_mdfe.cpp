// The cancellation and closing windows driven offscreen against the local
// simulator, on a real embedded database with two approved manifests.
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeSSL.h"
#include "security/TDadosCertificado.h"
#include "tests/data/BancoTeste.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TfrmMDFEcancela.h"
#include "workflows/janelas/TfrmMDFEencerramento.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

// The slots share one database and the two manifests that initTestCase approves. QtTest runs the
// slots in declaration order, so justificativa must leave manifest 1 approved for cancelamento,
// which runs after it.
class TstJanelasMDFe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void justificativa_data();
    void justificativa();
    void cancelamento();
    void encerramento();

private:
    QString Situacao(int aID);
    QByteArray Processado(int aID);

    // Destroyed explicitly in cleanupTestCase, after FDtm, because the data module keeps pointers
    // into this database.
    std::unique_ptr<TBancoTeste> FBanco;
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    TInteracaoTeste FInteracao;
    std::unique_ptr<TdtmMDFE> FDtm;
    QStringList FErros;
};

// Runs once before the slots. It starts from a reset simulator and sends every TErroGeral message
// into FErros instead of a dialog. It builds company 1 on an embedded database, registers its
// model 58 certificate with the protected password, and then approves two manifests for the slots.
void TstJanelasMDFe::initTestCase()
{
    Sim();
    simulador::Controle(u"/reset"_s);
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    QCOMPARE(FEmitente.ID(), 1);

    // The first entry returned by PrepararPastaEmissao is stored as the certificate number that
    // the configuration row points to.
    const QString serie = simulador::PrepararPastaEmissao(FPasta.path()).first();
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
        u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
        {serie, FBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});

    // The data module holds pointers to the database, the emitter and the protection object, so
    // all three must outlive FDtm; cleanupTestCase resets FDtm first.
    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    FDtm->SetInteracao(&FInteracao);
    FDtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
    FDtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(FPasta.path()));
    // The slots read these two manifests back as IDs 1 and 2: cancelamento works on 1 and
    // encerramento on 2.
    for (int i = 0; i < 2; ++i) {
        const int id = ComporManifesto(*FDtm);
        // One open manifest per plate: the second truck is another one.
        FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = ? WHERE ID_MDFE = ?"_s,
                     {i == 0 ? u"ABC1D23"_s : u"DEF2G34"_s, id});
        FDtm->Configurar();
        // Clearing the list before each GerarMDFE makes Enviar transmit only the manifest just
        // generated, not the previous one as well.
        FDtm->KarvoMDFe().Manifestos().Clear();
        FDtm->GerarMDFE(id, 1);
        FDtm->Enviar();
        // Stops the run here, with every message shown, if a manifest was not approved ('E'),
        // since each slot assumes both are.
        QVERIFY2(Situacao(id) == u"E"_s, qPrintable(FInteracao.Mensagens.join(u'\n')));
    }
}

// Tears down in reverse order of dependency: the data module before the database it points to,
// then the presenter, whose lambda captures this object.
void TstJanelasMDFe::cleanupTestCase()
{
    FDtm.reset();
    FBanco.reset();
    TErroGeral::DefinirApresentador({});
}

// Returns an empty string when the query fails or finds no row, so a missing manifest fails the
// comparisons with "E", "C" or "F" instead of throwing.
QString TstJanelasMDFe::Situacao(int aID)
{
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(u"SELECT ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
    q.addBindValue(aID);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString().trimmed();
}

// Reads the stored processed XML, which the cancellation and closing windows take in their
// constructor; the result is empty when no row is found.
QByteArray TstJanelasMDFe::Processado(int aID)
{
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(
        u"SELECT XML_STRING_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
    q.addBindValue(aID);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString().toUtf8();
}

// Both rows must be refused: the first has 14 characters once its blanks are trimmed, one short of
// the minimum, and the second has none.
void TstJanelasMDFe::justificativa_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("14 characters within blanks") << u"   Placa errada!!   "_s;
    QTest::newRow("empty") << QString();
}

// A refused justification must stop before the confirmation question: no question is recorded, the
// window stays open with no dialog result, and the manifest is still approved.
void TstJanelasMDFe::justificativa()
{
    QFETCH(QString, texto);
    FErros.clear();
    FInteracao.Perguntas.clear();
    TfrmMDFEcancela janela(FDtm.get(), Processado(1));
    janela.show();
    janela.memJustificativa->setPlainText(texto);
    janela.btnConfirmar->click();
    QCOMPARE(FErros, QStringList{u"A justificativa deve ter ao menos 15 caracteres!"_s});
    QVERIFY(FInteracao.Perguntas.isEmpty());
    QVERIFY(janela.isVisible());
    QCOMPARE(janela.result(), 0);
    QCOMPARE(Situacao(1), u"E"_s);
}

void TstJanelasMDFe::cancelamento()
{
    FErros.clear();
    TfrmMDFEcancela janela(FDtm.get(), Processado(1));
    QCOMPARE(janela.windowTitle(), u"Cancelamento do MDF-e"_s);
    janela.show();
    // No more than the event carries: what goes beyond is cut and the user told so.
    janela.memJustificativa->setPlainText(QString(1200, u'x'));
    // The 1200 characters are cut to 255 and the label warns of the maximum; 200 characters then
    // show the running count; exactly 15 is accepted as the minimum.
    QCOMPARE(janela.memJustificativa->toPlainText().size(), 255);
    QVERIFY2(janela.lblTamanho->text().contains(u"no máximo 255 caracteres"_s),
             qPrintable(janela.lblTamanho->text()));
    if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty())
        janela.grab().save(pasta + u"/cancelamento.png"_s);
    janela.memJustificativa->setPlainText(QString(200, u'y'));
    QCOMPARE(janela.lblTamanho->text(), u"200 de 255 caracteres (mínimo 15)."_s);
    janela.memJustificativa->setPlainText(u"Placa errada!!!"_s); // exactly 15

    // With No, the question is asked but nothing changes. With Yes, the dialog accepts, manifest 1
    // becomes 'C' and exactly one CANC event row is stored.
    FInteracao.Resposta = false;
    janela.btnConfirmar->click();
    QCOMPARE(FInteracao.Perguntas.last(), u"Cancelamento: Deseja realmente cancelar o MDF-e ?"_s);
    QVERIFY(janela.isVisible());
    QCOMPARE(Situacao(1), u"E"_s);

    FInteracao.Resposta = true;
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(FInteracao.Mensagens.last(), u"Cancelamento efetuado com sucesso!: Cancelamento efetuado!"_s);
    QCOMPARE(Situacao(1), u"C"_s);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = 1 AND TIPO = 'CANC'"_s), 1);
}

void TstJanelasMDFe::encerramento()
{
    FErros.clear();
    TfrmMDFEencerramento janela(FDtm.get(), Processado(2));
    QCOMPARE(janela.windowTitle(), u"Encerramento do MDF-e"_s);
    // The closing window fills the model, series and number from the processed XML: the series
    // padded to three digits and the number to six, so manifest 2 reads "001" and "000002".
    QCOMPARE(janela.edtModelo->text(), u"58"_s);
    QCOMPARE(janela.edtSerie->text(), u"001"_s);
    QCOMPARE(janela.edtNumero->text(), u"000002"_s);
    QVERIFY(!janela.edtEmissao->text().isEmpty());
    QVERIFY(janela.edtNumero->isReadOnly());
    janela.show();
    FInteracao.Resposta = true;
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(FInteracao.Mensagens.last(), u"Encerramento: Encerramento efetuado!"_s);
    QCOMPARE(Situacao(2), u"F"_s);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = 2 AND TIPO = 'ENC'"_s), 1);

    // A closed manifest cannot be closed again: the refusal is shown and the
    // window stays open, without another event row.
    TfrmMDFEencerramento outra(FDtm.get(), Processado(2));
    outra.show();
    outra.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    // The tax administration refuses the event: its own reason is shown.
    QVERIFY2(FErros.first().contains(u"Rejei"_s), qPrintable(FErros.first()));
    QVERIFY(outra.isVisible());
    // Counting every event of manifest 2, not only ENC rows, shows that the refusal stored no row
    // of any type.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = 2"_s), 1);
}

QTEST_MAIN(TstJanelasMDFe)
#include "tst_janelas_mdfe.moc"
