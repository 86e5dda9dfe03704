// The event windows driven offscreen against the local simulator, on a real
// embedded database with an approved manifest with carregamento posterior:
// driver and DF-e inclusion, confirmation of the service and closing by the
// vehicle's owner. KARVO_SCREENSHOT_DIR receives a picture of each window.
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/model/TMDFe.h"
#include "security/TDFeSSL.h"
#include "tests/data/BancoTeste.h"
#include "tests/ui/TBancoUI.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TfrmMDFEeventos.h"
#include "workflows/janelas/TfrmMDFEpagamentoCADASTRO.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

// Selects the item whose data equals the code. A code missing from the combo leaves it with no
// selection (index -1).
void Escolher(QComboBox* aCombo, const QVariant& aCodigo)
{
    aCombo->setCurrentIndex(aCombo->findData(aCodigo));
}

// Typed key by key after clearing, so the edit's per-key input handling applies as if a user
// typed, unlike setText.
void Digitar(QLineEdit* aEdit, const QString& aTexto)
{
    aEdit->clear();
    QTest::keyClicks(aEdit, aTexto);
}

// A picture is saved only when KARVO_SCREENSHOT_DIR is set, named after aNome with .png.
void Foto(QWidget& aJanela, const QString& aNome)
{
    if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty())
        aJanela.grab().save(pasta + u"/"_s + aNome + u".png"_s);
}

} // namespace

// QtTest runs the slots in declaration order on one database and one manifest (FID). Later slots
// rely on what earlier ones stored; pagamentosDoManifesto, for example, expects the NOVO PAGADOR
// change stored by alteracaoPagamento.
class TstJanelasEventos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void inclusaoDFe();
    void inclusaoCondutor();
    void confirmacaoServico();
    void encerramentoTerceiro();
    void eventosTerceiros();
    void pagamentoOperacao();
    void alteracaoPagamento();
    void pagamentosDoManifesto();
    // The rows of this data function each run vencimentoEEmissao once.
    void vencimentoEEmissao_data();
    void vencimentoEEmissao();
    void pagamentoRegistrado();

private:
    // Opens the payment sub-editor by aBotao of aJanela, lets aAcao fill it
    // and confirms it; returns the errors shown (the sub-editor is closed).
    QStringList SubEditor(QWidget& aJanela, QPushButton* aBotao,
                          const std::function<void(TfrmMDFEpagamentoCADASTRO*)>& aAcao,
                          bool aConfirmar = true);
    // A payment typed into the sub-editor: cash by PIX with one component
    // of aValor, or (aParcelas not empty) in instalments due on those dates,
    // aValor split among them.
    static void Preencher(TfrmMDFEpagamentoCADASTRO* p, const QString& aNome, double aValor,
                          const QList<QDate>& aParcelas = {});
    // Counts the events of a type on the approved manifest FID.
    int Eventos(const QString& aTipo)
    {
        return FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = ? AND TIPO = ?"_s,
                              {FID, aTipo});
    }
    // The same count for any manifest, used by the test that sends a manifest of its own.
    int EventosDe(int aID, const QString& aTipo)
    {
        return FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = ? AND TIPO = ?"_s,
                              {aID, aTipo});
    }
    // The newest event of the type, by descending ID. Returns an empty string when there is none.
    QString XmlEvento(int aID, const QString& aTipo)
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        q.prepare(u"SELECT XML FROM MDFE_EVENTO WHERE ID_EMPRESA = 1 AND ID_MDFE = ? AND TIPO = ? "
                  u"ORDER BY ID_MDFE_EVENTO DESC"_s);
        q.addBindValue(aID);
        q.addBindValue(aTipo);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // A zero ID means FID. Returns an empty array when the row is missing, which callers check as
    // not approved.
    QByteArray Processado(int aID = 0)
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        q.prepare(u"SELECT XML_STRING_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(aID ? aID : FID);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0).toString().toUtf8();
    }

    // Created in initTestCase and released in cleanupTestCase before that function resets the
    // error presenter.
    std::unique_ptr<TBancoTeste> FBanco;
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    TInteracaoTeste FInteracao;
    std::unique_ptr<TdtmMDFE> FDtm;
    // Messages the windows raise through TErroGeral, which the presenter set in initTestCase
    // collects instead of showing.
    QStringList FErros;
    // Failures found inside modal callbacks, where QVERIFY would only leave the lambda. Each test
    // checks them afterwards.
    QStringList FFalhas;
    int FID = 0;
};

void TstJanelasEventos::initTestCase()
{
    // Sim() and the reset come first, so the simulator is ready and empty before the manifest is
    // sent.
    Sim();
    simulador::Controle(u"/reset"_s);
    // Captures this, so cleanupTestCase must clear the presenter before the object goes away.
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    // Only one certificate is prepared, so the first series is the company's.
    const QString serie = simulador::PrepararPastaEmissao(FPasta.path()).first();
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
        u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
        {serie, FBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});
    // The module points to FBanco, FEmitente and FInteracao, all of which outlive it until
    // cleanupTestCase.
    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    FDtm->SetInteracao(&FInteracao);
    FDtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
    FDtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(FPasta.path()));
    FID = ComporManifesto(*FDtm);
    FDtm->Configurar();
    FDtm->KarvoMDFe().Manifestos().Clear();
    FDtm->GerarMDFE(FID, 1);
    // Carregamento posterior in the document sent (the composed manifest
    // would need other changes for the rules of the row).
    FDtm->KarvoMDFe().Manifestos().Items(0).MDFe().Ide.indCarregaPosterior = TIndicador::tiSim;
    FDtm->Enviar();
    // The row is updated after sending, so the window sees the same flag the authorized document
    // carries.
    FBanco->Exec(u"UPDATE MDFE SET IND_CARREGA_POSTERIOR = 'S' WHERE ID_MDFE = ?"_s, {FID});
    // An empty processed XML means the manifest was not approved. The recorded messages show why.
    QVERIFY2(!Processado().isEmpty(), qPrintable(FInteracao.Mensagens.join(u'\n')));
}

void TstJanelasEventos::cleanupTestCase()
{
    FDtm.reset();
    FBanco.reset();
    TErroGeral::DefinirApresentador({});
}

void TstJanelasEventos::inclusaoDFe()
{
    FErros.clear();
    // Each event window is built from the module and the processed XML of the manifest.
    TfrmMDFEinclusaoDFe janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Inclusão de DF-e no MDF-e"_s);
    QCOMPARE(janela.edtUF->text(), u"MG"_s);
    QVERIFY(janela.edtUF->isReadOnly());
    // The manifest's first loading and unloading municipalities are proposed.
    QCOMPARE(janela.cbxMunicipioCarrega->currentData().toInt(), 3106200);
    QCOMPARE(janela.cbxMunicipioDescarga->currentData().toInt(), 4106902);
    janela.show();

    // "Incluir" reports a refused key through Interacao. The grid stays empty and no error reaches
    // FErros.
    janela.edtChave->setText(ChaveDocumento(u"57"_s, 5)); // a CT-e
    janela.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: Chave de acesso de NF-e inválida."_s);
    QCOMPARE(janela.grdDFE->rowCount(), 0);
    const QString nfe1 = ChaveDocumento(u"55"_s, 501);
    const QString nfe2 = ChaveDocumento(u"55"_s, 502);
    janela.edtChave->clear(); // a refused key stays in the box
    QTest::keyClicks(janela.edtChave, nfe1);
    janela.btnIncluir->click();
    QCOMPARE(janela.grdDFE->rowCount(), 1);
    // An accepted key leaves the grid and clears the box for the next one.
    QVERIFY(janela.edtChave->text().isEmpty());
    janela.edtChave->setText(nfe1);
    janela.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: NF-e já informada nesta inclusão."_s);
    // The unloading municipality chosen applies to the key added next, so the second row shows PR.
    janela.cbxMunicipioDescarga->setCurrentIndex(janela.cbxMunicipioDescarga->findData(4113700));
    janela.edtChave->setText(nfe2);
    janela.btnIncluir->click();
    QCOMPARE(janela.grdDFE->rowCount(), 2);
    QCOMPARE(janela.grdDFE->item(1, 1)->text(), u"PR"_s);
    Foto(janela, u"inclusao-dfe"_s);

    // Confirming asks first and, once the event is registered, reports success through Interacao.
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(FInteracao.Perguntas.last(),
             u"Inclusão de DF-e no MDF-e: Deseja realmente incluir as NF-e no MDF-e ?"_s);
    QCOMPARE(FInteracao.Mensagens.last(), u"Inclusão de DF-e no MDF-e: Inclusão de DF-e efetuada!"_s);
    QCOMPARE(Eventos(u"INCDFE"_s), 1);
    // Both keys are stored under the single INCDFE event.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE WHERE ID_MDFE = ?"_s, {FID}), 2);

    // Including one of them again is refused by "Incluir".
    TfrmMDFEinclusaoDFe outra(FDtm.get(), Processado());
    outra.show();
    outra.edtChave->setText(nfe2);
    outra.btnIncluir->click();
    QCOMPARE(FInteracao.Mensagens.last(),
             u"Inclusão de DF-e no MDF-e: A NF-e já foi incluída neste MDF-e por outro evento."_s);
    // Confirming with no NF-e is refused, the window stays open.
    outra.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(u"Favor informar ao menos uma NF-e."_s), qPrintable(FErros.first()));
    QVERIFY(outra.isVisible());
}

void TstJanelasEventos::inclusaoCondutor()
{
    FErros.clear();
    // Nothing has been sent for drivers before this slot, so one INCCOND row is expected after it.
    TfrmMDFEinclusaoCondutor janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Inclusão de Condutor no MDF-e"_s);
    janela.show();
    // Typed key by key so the name and CPF edits see the input as a user would type it.
    QTest::keyClicks(janela.edtNome, u"JOSE DA SILVA"_s);
    QTest::keyClicks(janela.edtCPF, u"529.982.247-25"_s);
    Foto(janela, u"inclusao-condutor"_s);
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(Eventos(u"INCCOND"_s), 1);
}

void TstJanelasEventos::confirmacaoServico()
{
    FErros.clear();
    TfrmMDFEconfirmacaoServico janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Confirmação do Serviço de Transporte"_s);
    janela.show();
    // The key edit keeps letters and digits and turns letters to upper case.
    QTest::keyClicks(janela.edtChave, u"3519abc"_s);
    QCOMPARE(janela.edtChave->text(), u"3519ABC"_s); // upper case, letters and digits
    // The protocol edit drops anything that is not a digit.
    QTest::keyClicks(janela.edtProtocolo, u"12a3"_s);
    QCOMPARE(janela.edtProtocolo->text(), u"123"_s); // digits only
    Foto(janela, u"confirmacao-servico"_s);
    // A 7-character key is refused before sending. The window stays open and no third-party row is
    // written.
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(u"Chave de acesso do MDF-e inválida."_s), qPrintable(FErros.first()));
    QVERIFY(janela.isVisible());
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO_TERCEIRO"_s), 0);
}

void TstJanelasEventos::encerramentoTerceiro()
{
    FErros.clear();
    TfrmMDFEencerramentoTerceiro janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Encerramento do MDF-e pelo Proprietário do Veículo"_s);
    // The window opens with today's date and the company's state, with that state's municipalities
    // loaded.
    QCOMPARE(janela.edtData->date(), QDate::currentDate());
    QCOMPARE(janela.cbxUF->currentData().toString(), u"MG"_s); // the company's state
    QVERIFY(janela.cbxMunicipio->count() > 100);
    // Choosing EX locks the municipality to EXTERIOR.
    janela.cbxUF->setCurrentIndex(janela.cbxUF->findData(u"EX"_s));
    QVERIFY(!janela.cbxMunicipio->isEnabled());
    QCOMPARE(janela.cbxMunicipio->currentText(), u"EXTERIOR"_s);
    janela.show();
    // The company's own manifest is closed with its own button.
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(u"SELECT XML_CHAVE, XML_PROTOCOLO FROM MDFE WHERE ID_MDFE = ?"_s);
    q.addBindValue(FID);
    QVERIFY(q.exec() && q.next());
    const QString chave = q.value(0).toString().trimmed();
    const QString protocolo = q.value(1).toString().trimmed();
    // The company's own key and protocol are refused locally, so this slot needs no owner
    // manifest.
    janela.edtChave->setText(chave);
    janela.edtProtocolo->setText(protocolo);
    Foto(janela, u"encerramento-terceiro"_s);
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(
                 u"Este MDF-e foi emitido pela própria empresa: use o botão Encerrar MDF-e."_s),
             qPrintable(FErros.first()));
    QVERIFY(janela.isVisible());
}

void TstJanelasEventos::eventosTerceiros()
{
    FErros.clear();
    // Two stored events of the company on another company's manifest.
    const QString chave = u"31261211444777000161580010000000071000000070"_s;
    // Row 1 is a CONFSERV and row 2 an ENCTERC. Each protocol is "93126000000010" (14 digits) plus
    // i, giving 15 digits.
    for (int i = 1; i <= 2; ++i)
        FBanco->Exec(
            u"INSERT INTO MDFE_EVENTO_TERCEIRO (ID_EMPRESA, ID_EVENTO_TERCEIRO, CHAVE, PROTOCOLO_MDFE, "
            u"TIPO, SEQUENCIA, DTHR_EVENTO, NUMERO_PROTOCOLO, STATUS, MOTIVO, XML) VALUES (1, ?, ?, "
            u"'931260000000007', ?, 1, CURRENT_TIMESTAMP, ?, 135, "
            u"'Evento registrado e vinculado a MDF-e', ?)"_s,
            QVariantList{i, chave, QString(i == 1 ? u"CONFSERV"_s : u"ENCTERC"_s),
                         QString(u"93126000000010"_s + QString::number(i)),
                         u"<procEventoMDFe>%1</procEventoMDFe>"_s.arg(i)});
    TfrmMDFEeventosTerceiros janela(FDtm.get());
    QCOMPARE(janela.windowTitle(), u"Eventos em MDF-e de Terceiros"_s);
    // The grid reads company 1's rows, newest first, so row 0 is the ENCTERC with ID 2.
    QCOMPARE(janela.grdEventos->rowCount(), 2);
    // Newest first.
    QCOMPARE(janela.grdEventos->item(0, 1)->text(), u"Encerramento"_s);
    QCOMPARE(janela.grdEventos->item(1, 1)->text(), u"Confirmação do Serviço"_s);
    QCOMPARE(janela.grdEventos->item(0, 2)->text(), chave);
    QCOMPARE(janela.grdEventos->item(0, 5)->text(), u"135 - Evento registrado e vinculado a MDF-e"_s);
    janela.show();
    Foto(janela, u"eventos-terceiros"_s);
    QVERIFY(janela.btnExportarXML->isEnabled());
    QTemporaryDir destino;
    QString proposto;
    QString titulo;
    // Replaces the file dialog. It records the title and proposed name and returns a path inside
    // the temporary folder.
    janela.EscolherArquivo = [&](const QString& aTitulo, const QString& aProposto) {
        titulo = aTitulo;
        proposto = aProposto;
        return destino.filePath(aProposto);
    };
    // Exports the selected first row. The file name comes from the key and the event type, and the
    // content is exactly the stored XML.
    janela.btnExportarXML->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(titulo, u"Selecione o Evento"_s);
    QCOMPARE(proposto, chave + u"-encterc-procEventoMDFe.xml"_s);
    QFile f(destino.filePath(proposto));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<procEventoMDFe>2</procEventoMDFe>"));
    janela.btnFechar->click();
    QVERIFY(!janela.isVisible());
    // Removes the inserted rows so the table is empty again for the later slots.
    FBanco->Exec(u"DELETE FROM MDFE_EVENTO_TERCEIRO"_s);
}

// The sub-editor is modal, so the work runs in the callback given to TQuandoModal while the
// button's click is in progress. Results come back through the captured erros and FFalhas.
QStringList TstJanelasEventos::SubEditor(QWidget& aJanela, QPushButton* aBotao,
                                         const std::function<void(TfrmMDFEpagamentoCADASTRO*)>& aAcao,
                                         bool aConfirmar)
{
    QStringList erros;
    // Only errors raised after this point are returned, so those of earlier steps are left out.
    const qsizetype antes = FErros.size();
    TQuandoModal quando(
        [&](QWidget* aModal) {
            auto* p = qobject_cast<TfrmMDFEpagamentoCADASTRO*>(aModal);
            // Any other modal window counts as a failure. A TfrmDefault is rejected so the click
            // can return.
            if (!p) {
                FFalhas << u"Outra janela: "_s + aModal->windowTitle();
                if (auto* j = qobject_cast<TfrmDefault*>(aModal)) {
                    j->SetFecharOK(true);
                    j->reject();
                }
                return;
            }
            aAcao(p);
            (aConfirmar ? p->btnConfirmar : p->btnCancelar)->click();
            erros = FErros.mid(antes);
            // After a refused confirmation the sub-editor stays visible. Cancelling it closes the
            // window so the click can return.
            if (p->isVisible())
                p->btnCancelar->click();
        },
        &aJanela);
    aBotao->click();
    // Executou false means no modal appeared after the click.
    if (!quando.Executou())
        FFalhas << u"O editor do pagamento não abriu"_s;
    return erros;
}

void TstJanelasEventos::Preencher(TfrmMDFEpagamentoCADASTRO* p, const QString& aNome, double aValor,
                                  const QList<QDate>& aParcelas)
{
    // Values are written in pt-BR form, so 1500.5 becomes "1.500,50".
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    Digitar(p->edtNome, aNome);
    Digitar(p->edtDocumento, u"52998224725"_s);
    p->edtValorContrato->setText(br.toString(aValor, 'f', 2));
    // Receipt form 2 together with a PIX key, and one component worth the whole contract value.
    Escolher(p->cmbFormaRecebimento, 2);
    p->edtPIX->setText(u"fiscal@pagador.com.br"_s);
    p->edtValorComponente->setText(br.toString(aValor, 'f', 2));
    p->btnComponenteIncluir->click();
    if (aParcelas.isEmpty())
        return;
    // Payment form 1 with one instalment per date. Each instalment takes aValor divided by the
    // number of dates, so 100 over one date gives "100,00".
    Escolher(p->cmbFormaPagamento, 1);
    for (const QDate& d : aParcelas) {
        p->edtVencimento->setDate(d);
        p->edtValorParcela->setText(br.toString(aValor / aParcelas.size(), 'f', 2));
        p->btnParcelaIncluir->click();
    }
}

void TstJanelasEventos::pagamentoOperacao()
{
    FErros.clear();
    FFalhas.clear();
    TfrmMDFEpagamentoOperacao janela(FDtm.get(), Processado());
    QCOMPARE(janela.windowTitle(), u"Pagamento da Operação de Transporte"_s);
    // Defaults to one trip, trip number 1, with room for up to 99999 trips.
    QCOMPARE(janela.edtQtdViagens->value(), 1);
    QCOMPARE(janela.edtNroViagem->value(), 1);
    QCOMPARE(janela.edtQtdViagens->maximum(), 99999);
    // The manifest carries no payment: the list starts empty.
    QCOMPARE(janela.memPAG->RecordCount(), 0);
    QVERIFY(janela.btnIncluir->isEnabled());
    QVERIFY(!janela.btnAlterar->isEnabled());
    QVERIFY(!janela.btnExcluir->isEnabled());
    janela.show();
    // Confirming with an empty list is refused, and that is the first error in FErros.
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.last().contains(u"Favor informar ao menos um pagamento."_s), qPrintable(FErros.last()));

    // Two payments typed in the sub-editor; "Excluir" removes the selected one
    // with its components.
    for (const QString& nome : {u"primeiro pagador"_s, u"segundo pagador"_s}) {
        const QStringList erros = SubEditor(janela, janela.btnIncluir, [&](TfrmMDFEpagamentoCADASTRO* p) {
            // The high-performance field must stay hidden, because the events do not carry it.
            if (!p->chkAltoDesempenho->isHidden())
                FFalhas << u"Alto desempenho à vista"_s;
            Preencher(p, nome, 1500.5);
        });
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
    }
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QCOMPARE(janela.memPAG->RecordCount(), 2);
    // The grid shows the name in upper case, the document formatted, the value in pt-BR form and
    // the payment form as text.
    QCOMPARE(janela.grdPagamentos->Texto(1, 0), u"SEGUNDO PAGADOR"_s);
    QCOMPARE(janela.grdPagamentos->Texto(1, 1), u"529.982.247-25"_s);
    QCOMPARE(janela.grdPagamentos->Texto(1, 2), u"1.500,50"_s);
    QCOMPARE(janela.grdPagamentos->Texto(1, 3), u"Pagamento à Vista"_s);
    QVERIFY(janela.btnAlterar->isEnabled());
    // "Alterar" then "Cancelar": the name, the component deleted and the one
    // added all come back as they were.
    janela.grdPagamentos->selectRow(1);
    QStringList erros = SubEditor(
        janela, janela.btnAlterar,
        [&](TfrmMDFEpagamentoCADASTRO* p) {
            Digitar(p->edtNome, u"outro nome"_s);
            p->btnComponenteExcluir->click();
            p->edtValorComponente->setText(u"10"_s);
            p->btnComponenteIncluir->click();
            p->edtValorComponente->setText(u"20"_s);
            p->btnComponenteIncluir->click();
        },
        false);
    QVERIFY2(erros.isEmpty() && FFalhas.isEmpty(), qPrintable((erros + FFalhas).join(u'\n')));
    QCOMPARE(janela.memPAG->RecordCount(), 2);
    // Cancelling keeps the current record and restores its single component of 1500.5.
    QCOMPARE(janela.memPAG->RecNo(), 1);
    QCOMPARE(janela.grdPagamentos->Texto(1, 0), u"SEGUNDO PAGADOR"_s);
    QCOMPARE(janela.memPAG_COMP->RecordCount(), 1);
    QCOMPARE(janela.memPAG_COMP->Valor(u"V_COMP"_s).toDouble(), 1500.5);
    // Confirmed, the change stays.
    erros = SubEditor(janela, janela.btnAlterar,
                      [&](TfrmMDFEpagamentoCADASTRO* p) { Digitar(p->edtNome, u"segundo pagador ltda"_s); });
    QVERIFY2(erros.isEmpty() && FFalhas.isEmpty(), qPrintable((erros + FFalhas).join(u'\n')));
    QCOMPARE(janela.grdPagamentos->Texto(1, 0), u"SEGUNDO PAGADOR LTDA"_s);
    // Row 0 selects record 0, so "Excluir" removes PRIMEIRO PAGADOR together with its components.
    janela.grdPagamentos->selectRow(0);
    QCOMPARE(janela.memPAG->RecNo(), 0);
    janela.btnExcluir->click();
    QCOMPARE(janela.memPAG->RecordCount(), 1);
    QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"SEGUNDO PAGADOR LTDA"_s);
    // Pagamentos() builds the collection that would be sent from what is left in the list.
    const TinfPagCollection enviados = janela.Pagamentos();
    QCOMPARE(enviados.Count(), 1);
    QCOMPARE(enviados.Items(0).Comp.Count(), 1);
    QCOMPARE(enviados.Items(0).infBanc.PIX, u"fiscal@pagador.com.br"_s);

    janela.edtQtdViagens->setValue(2);
    janela.edtNroViagem->setValue(3);
    // Trip 3 out of a total of 2 is the second error.
    janela.btnConfirmar->click();
    QVERIFY2(
        FErros.last().contains(u"O número da viagem não pode ser maior que a quantidade total de viagens."_s),
        qPrintable(FErros.last()));
    // The manifest's vehicle owner is not a TAC Agregado (723): nothing sent nor stored.
    janela.edtNroViagem->setValue(2);
    janela.btnConfirmar->click();
    // The three errors are: empty list, trip number and owner.
    QCOMPARE(FErros.size(), 3);
    QVERIFY2(
        FErros.last().contains(
            u"O pagamento da operação só pode ser informado para veículo de proprietário TAC Agregado."_s),
        qPrintable(FErros.last()));
    QVERIFY(janela.isVisible());
    QCOMPARE(Eventos(u"PAGTO"_s), 0);
}

void TstJanelasEventos::alteracaoPagamento()
{
    FErros.clear();
    {
        // No payment in the manifest and no payment event: nothing proposed.
        TfrmMDFEalteracaoPagamento janela(FDtm.get(), Processado());
        QCOMPARE(janela.windowTitle(), u"Alteração do Pagamento do Serviço de Transporte"_s);
        janela.show();
        // The change window does not show the trips group.
        QVERIFY(!janela.grpViagens->isVisible());
        QCOMPARE(janela.memPAG->RecordCount(), 0);
        janela.btnConfirmar->click();
        QCOMPARE(FErros.size(), 1);
        QVERIFY2(FErros.last().contains(u"Favor informar o pagamento alterado."_s),
                 qPrintable(FErros.last()));

        QVERIFY(janela.btnIncluir->isEnabled());
        // The change carries exactly one payment, so "Incluir" is disabled once one payment is
        // listed.
        const QStringList erros = SubEditor(janela, janela.btnIncluir, [&](TfrmMDFEpagamentoCADASTRO* p) {
            Preencher(p, u"novo pagador"_s, 800);
        });
        QVERIFY2(erros.isEmpty() && FFalhas.isEmpty(), qPrintable((erros + FFalhas).join(u'\n')));
        // Exactly one payment.
        QCOMPARE(janela.memPAG->RecordCount(), 1);
        QVERIFY(!janela.btnIncluir->isEnabled());
        QVERIFY(janela.cmbPagamentoAlterar->isHidden());
        Foto(janela, u"alteracao-pagamento-vazio"_s);
        janela.btnConfirmar->click();
        // Still the single error from the empty confirmation above, so sending raised none.
        QVERIFY2(FErros.size() == 1, qPrintable(FErros.join(u'\n')));
        QCOMPARE(janela.result(), int(QDialog::Accepted));
        QCOMPARE(FInteracao.Perguntas.last(),
                 u"Alteração do Pagamento do Serviço de Transporte: Deseja realmente "
                 u"alterar o pagamento do serviço de transporte ?"_s);
        QCOMPARE(FInteracao.Mensagens.last(),
                 u"Alteração do Pagamento do Serviço de Transporte: Alteração do pagamento registrada!"_s);
        QCOMPARE(Eventos(u"ALTPAGTO"_s), 1);
    }
    // The next change proposes the payment of the stored event.
    TfrmMDFEalteracaoPagamento proxima(FDtm.get(), Processado());
    QCOMPARE(proxima.memPAG->RecordCount(), 1);
    QCOMPARE(proxima.grdPagamentos->Texto(0, 0), u"NOVO PAGADOR"_s);
    QCOMPARE(proxima.grdPagamentos->Texto(0, 2), u"800,00"_s);
    QCOMPARE(proxima.memPAG_COMP->RecordCount(), 1);
}

// The manifest's own payment rows are what the windows start from; with
// several, the change window offers the choice of the one to change. A
// manifest of another modal is refused by both windows before sending.
void TstJanelasEventos::pagamentosDoManifesto()
{
    FErros.clear();
    // Replaces :ID in the text instead of binding it, which is enough for the fixed statements
    // below.
    const auto exec = [&](const QString& aSQL) {
        FBanco->Exec(QString(aSQL).replace(u":ID"_s, QString::number(FID)));
    };
    // Payer 1 is paid by PIX and has the high-performance flag set in the row. Payer 2 pays by
    // bank with one instalment due in 30 days.
    exec(u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, XNOME, ESTRANGEIRO, CNPJCPF, "
         u"V_CONTRATO, "
         u"IND_ALTO_DESEMP, IND_PAG, IND_ANTECIPA_ADIANT, BANC_TIPO, PIX) VALUES (1, :ID, 1, 1, 'PRIMEIRO "
         u"PAGADOR', "
         u"'N', '52998224725', 1000, 'S', 0, 'N', 2, 'a@pagador.com.br')"_s);
    exec(u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, XNOME, ESTRANGEIRO, CNPJCPF, "
         u"V_CONTRATO, "
         u"IND_ALTO_DESEMP, IND_PAG, IND_ANTECIPA_ADIANT, BANC_TIPO, COD_BANCO, COD_AGENCIA) VALUES (1, :ID, "
         u"1, 2, "
         u"'SEGUNDO PAGADOR', 'N', '11444777000161', 500, 'N', 1, 'N', 0, '237', '1234')"_s);
    exec(u"INSERT INTO MDFE_PAG_COMP (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, ID_COMP, TP_COMP, V_COMP) "
         u"VALUES (1, :ID, 1, 1, 1, '04', 1000)"_s);
    exec(u"INSERT INTO MDFE_PAG_COMP (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, ID_COMP, TP_COMP, V_COMP) "
         u"VALUES (1, :ID, 1, 2, 1, '01', 500)"_s);
    exec(u"INSERT INTO MDFE_PAG_PRAZO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, N_PARCELA, D_VENC, V_PARCELA) "
         u"VALUES (1, :ID, 1, 2, 1, CURRENT_DATE + 30, 500)"_s);
    // The inserted rows are committed before the windows load them.
    FBanco->Dtm().Banco().commit();
    {
        TfrmMDFEpagamentoOperacao janela(FDtm.get(), Processado());
        QCOMPARE(janela.memPAG->RecordCount(), 2);
        QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"PRIMEIRO PAGADOR"_s);
        // The CNPJ is shown formatted and the term payment is shown as text.
        QCOMPARE(janela.grdPagamentos->Texto(1, 1), u"11.444.777/0001-61"_s);
        QCOMPARE(janela.grdPagamentos->Texto(1, 3), u"Pagamento à Prazo"_s);
        const TinfPagCollection p = janela.Pagamentos();
        QCOMPARE(p.Count(), 2);
        QCOMPARE(p.Items(0).indAltoDesemp, TIndicador::tiNao); // not carried by the events
        QCOMPARE(p.Items(0).infBanc.PIX, u"a@pagador.com.br"_s);
        QCOMPARE(p.Items(1).Comp.Count(), 1);
        QCOMPARE(p.Items(1).Comp.Items(0).tpComp, TTipoCompMDFe::tcpValePedagio);
        QCOMPARE(p.Items(1).infPrazo.Count(), 1);
        // CURRENT_DATE + 30 in the row reads back as today plus 30 days.
        QCOMPARE(p.Items(1).infPrazo.Items(0).dVenc, QDate::currentDate().addDays(30));
        QCOMPARE(p.Items(1).infBanc.codAgencia, u"1234"_s);
    }
    {
        // The latest change event (NOVO PAGADOR) is the proposal; choosing
        // the second payment replaces it.
        TfrmMDFEalteracaoPagamento janela(FDtm.get(), Processado());
        janela.show();
        // With more than one payment in the manifest, the window shows a required choice that
        // starts with nothing selected.
        QVERIFY(janela.cmbPagamentoAlterar->isVisible());
        QCOMPARE(janela.lblPagamentoAlterar->text(), u"Pagamento a alterar*"_s);
        QCOMPARE(janela.cmbPagamentoAlterar->count(), 2);
        QCOMPARE(janela.cmbPagamentoAlterar->itemText(0), u"PRIMEIRO PAGADOR - 529.982.247-25"_s);
        QCOMPARE(janela.cmbPagamentoAlterar->itemText(1), u"SEGUNDO PAGADOR - 11.444.777/0001-61"_s);
        QCOMPARE(janela.cmbPagamentoAlterar->currentIndex(), -1);
        // With nothing chosen, the proposal is the latest ALTPAGTO, which alteracaoPagamento
        // stored.
        QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"NOVO PAGADOR"_s);
        // Choosing the second payment replaces the proposal with that payment, including its
        // instalment.
        janela.cmbPagamentoAlterar->setCurrentIndex(1);
        QCOMPARE(janela.memPAG->RecordCount(), 1);
        QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"SEGUNDO PAGADOR"_s);
        QCOMPARE(janela.memPAG_PRAZO->RecordCount(), 1);
        QVERIFY(!janela.btnIncluir->isEnabled());
        Foto(janela, u"alteracao-pagamento-escolha"_s);
        // Going back to the first payment also drops the instalment of the second.
        janela.cmbPagamentoAlterar->setCurrentIndex(0);
        QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"PRIMEIRO PAGADOR"_s);
        QCOMPARE(janela.memPAG_PRAZO->RecordCount(), 0);
    }

    // Another modal (aquaviário) in the document: both windows refuse it (722, 749).
    QByteArray aquaviario = Processado();
    QVERIFY(aquaviario.contains("<modal>1</modal>"));
    aquaviario.replace("<modal>1</modal>", "<modal>2</modal>");
    const int pagamentos = Eventos(u"PAGTO"_s);
    const int alteracoes = Eventos(u"ALTPAGTO"_s);
    {
        TfrmMDFEpagamentoOperacao janela(FDtm.get(), aquaviario);
        janela.show();
        janela.btnConfirmar->click();
        QVERIFY2(FErros.size() == 1 &&
                     FErros.last().contains(
                         u"O pagamento da operação só é permitido para MDF-e do modal rodoviário."_s),
                 qPrintable(FErros.join(u'\n')));
        QVERIFY(janela.isVisible());
    }
    {
        TfrmMDFEalteracaoPagamento janela(FDtm.get(), aquaviario);
        janela.show();
        janela.btnConfirmar->click();
        // FErros accumulates, so this is the second error of the slot.
        QVERIFY2(FErros.size() == 2 &&
                     FErros.last().contains(
                         u"A alteração do pagamento só é permitida para MDF-e do modal rodoviário."_s),
                 qPrintable(FErros.join(u'\n')));
        QVERIFY(janela.isVisible());
    }
    // Neither refusal added an event row.
    QCOMPARE(Eventos(u"PAGTO"_s), pagamentos);
    QCOMPARE(Eventos(u"ALTPAGTO"_s), alteracoes);
    // Removes the inserted payments so the later slots see a manifest without payments.
    exec(u"DELETE FROM MDFE_PAG WHERE ID_MDFE = :ID"_s);
    FBanco->Dtm().Banco().commit();
}

void TstJanelasEventos::vencimentoEEmissao_data()
{
    // The manifest's document is dated ten days ago; an instalment is
    // checked against that date (736), not against today.
    QTest::addColumn<int>("dias");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("um dia antes da emissão")
        << -1 << u"A parcela 1 vence antes da data de emissão do MDF-e."_s;
    QTest::newRow("no dia da emissão") << 0 << QString();
    QTest::newRow("um dia depois da emissão") << 1 << QString();
}

void TstJanelasEventos::vencimentoEEmissao()
{
    QFETCH(int, dias);
    QFETCH(QString, mensagem);
    FErros.clear();
    FFalhas.clear();
    QString xml = QString::fromUtf8(Processado());
    // Captures only the date part of dhEmi, so replacing it keeps the time and offset that follow.
    const QRegularExpression dhEmi(u"<dhEmi>([0-9]{4}-[0-9]{2}-[0-9]{2})"_s);
    const QRegularExpressionMatch m = dhEmi.match(xml);
    QVERIFY(m.hasMatch());
    const QDate emissao = QDate::fromString(m.captured(1), Qt::ISODate).addDays(-10);
    xml.replace(dhEmi, u"<dhEmi>"_s + emissao.toString(Qt::ISODate));
    // The window receives the rewritten XML. The database row stays as it was.
    TfrmMDFEpagamentoOperacao janela(FDtm.get(), xml.toUtf8());
    janela.show();
    const QStringList erros = SubEditor(janela, janela.btnIncluir, [&](TfrmMDFEpagamentoCADASTRO* p) {
        Preencher(p, u"pagador a prazo"_s, 100, {emissao.addDays(dias)});
    });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    if (mensagem.isEmpty()) {
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        QCOMPARE(janela.memPAG->RecordCount(), 1);
        QCOMPARE(janela.Pagamentos().Items(0).infPrazo.Items(0).dVenc, emissao.addDays(dias));
    } else {
        // The refusal comes from the sub-editor itself, on confirming, and no payment is added to
        // the list.
        QCOMPARE(erros, QStringList{mensagem});
        // The refused payment is not listed.
        QCOMPARE(janela.memPAG->RecordCount(), 0);
    }
}

// A manifest whose vehicle a TAC Agregado owns and that has no payment gets
// its payment event from the window, typed in the sub-editor; then the
// change window proposes that payment and "Alterar" changes what the next
// event carries.
void TstJanelasEventos::pagamentoRegistrado()
{
    FErros.clear();
    FFalhas.clear();
    // A new manifest, separate from FID, whose vehicle owner is set on the model before sending.
    const int id = ComporManifesto(*FDtm);
    QVERIFY(id > 0);
    FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = 'DEF2G34' WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {id});
    FDtm->Configurar();
    FDtm->KarvoMDFe().Manifestos().Clear();
    FDtm->GerarMDFE(id, 1);
    Tprop& prop = FDtm->KarvoMDFe().Manifestos().Items(0).MDFe().rodo.veicTracao.prop;
    prop.CNPJCPF = u"52998224725"_s;
    prop.RNTRC = u"87654321"_s;
    prop.xNome = u"PROPRIETARIO AGREGADO"_s;
    prop.IE = u"ISENTO"_s;
    prop.UF = u"MG"_s;
    // The owner type the payment event accepts. FID's manifest has none.
    prop.tpProp = TpcteProp::tpTACAgregado;
    FDtm->Enviar();
    const QByteArray xml = Processado(id);
    QVERIFY2(!xml.isEmpty(), qPrintable(FInteracao.Mensagens.join(u'\n')));

    TfrmMDFEpagamentoOperacao janela(FDtm.get(), xml);
    janela.show();
    QCOMPARE(janela.memPAG->RecordCount(), 0);
    // Instalment dates are counted from the emission date of this manifest.
    const QDate emissao = FDtm->KarvoMDFe().Manifestos().Items(0).MDFe().Ide.dhEmi.date();
    QStringList erros = SubEditor(janela, janela.btnIncluir, [&](TfrmMDFEpagamentoCADASTRO* p) {
        Digitar(p->edtNome, u"transportador agregado"_s);
        Digitar(p->edtDocumento, u"52998224725"_s);
        p->edtValorContrato->setText(u"1.000,00"_s);
        // Receipt form 0 is filled with a bank and an agency instead of PIX.
        Escolher(p->cmbFormaRecebimento, 0);
        p->edtBanco->setText(u"001"_s);
        p->edtAgencia->setText(u"4321"_s);
        // Components of 800 and 200 add up to the contract value of 1000.
        for (const auto& [tipo, valor] : {std::pair{u"04"_s, u"800"_s}, std::pair{u"01"_s, u"200"_s}}) {
            Escolher(p->cmbTipoComponente, tipo);
            p->edtValorComponente->setText(valor);
            p->btnComponenteIncluir->click();
        }
        Escolher(p->cmbFormaPagamento, 1);
        // The advance of 200 plus instalments of 300 and 500 also add up to 1000.
        p->edtAdiantamento->setText(u"200"_s);
        for (const auto& [dias, valor] : {std::pair{10, u"300"_s}, std::pair{40, u"500"_s}}) {
            p->edtVencimento->setDate(emissao.addDays(dias));
            p->edtValorParcela->setText(valor);
            p->btnParcelaIncluir->click();
        }
        Foto(*p, u"pagamento-operacao-subeditor"_s);
    });
    QVERIFY2(erros.isEmpty() && FFalhas.isEmpty(), qPrintable((erros + FFalhas).join(u'\n')));
    QCOMPARE(janela.grdPagamentos->Texto(0, 0), u"TRANSPORTADOR AGREGADO"_s);
    QCOMPARE(janela.grdPagamentos->Texto(0, 3), u"Pagamento à Prazo"_s);
    janela.edtQtdViagens->setValue(12);
    janela.edtNroViagem->setValue(3);
    Foto(janela, u"pagamento-operacao"_s);
    janela.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(janela.result(), int(QDialog::Accepted));
    QCOMPARE(FInteracao.Mensagens.last(),
             u"Pagamento da Operação de Transporte: Pagamento da operação registrado!"_s);
    QCOMPARE(EventosDe(id, u"PAGTO"_s), 1);
    const QString pagto = XmlEvento(id, u"PAGTO"_s);
    // Instalment numbers are padded to three digits and values are written with a dot and two
    // decimals.
    const QString parcela1 = u"<infPrazo><nParcela>001</nParcela><dVenc>"_s +
                             emissao.addDays(10).toString(Qt::ISODate) +
                             u"</dVenc><vParcela>300.00</vParcela></infPrazo>"_s;
    // Trip numbers are padded to five digits, so 12 becomes 00012.
    for (
        const QString& trecho : QStringList{
            u"<qtdViagens>00012</qtdViagens><nroViagem>00003</nroViagem>"_s,
            u"<xNome>TRANSPORTADOR AGREGADO</xNome><CPF>52998224725</CPF>"_s,
            u"<Comp><tpComp>04</tpComp><vComp>800.00</vComp></Comp><Comp><tpComp>01</tpComp><vComp>200.00</vComp>"_s,
            u"<vContrato>1000.00</vContrato><indPag>1</indPag><vAdiant>200.00</vAdiant>"_s, parcela1,
            u"<nParcela>002</nParcela>"_s, u"<codBanco>001</codBanco><codAgencia>4321</codAgencia>"_s})
        QVERIFY2(pagto.contains(trecho), qPrintable(trecho + u"\n"_s + pagto));
    QVERIFY(!pagto.contains(u"indAltoDesemp"_s));

    // The manifest itself has no payment, so the proposal comes from the stored PAGTO event.
    TfrmMDFEalteracaoPagamento alteracao(FDtm.get(), xml);
    alteracao.show();
    QCOMPARE(alteracao.memPAG->RecordCount(), 1);
    QCOMPARE(alteracao.grdPagamentos->Texto(0, 0), u"TRANSPORTADOR AGREGADO"_s);
    QVERIFY(!alteracao.btnIncluir->isEnabled());
    QVERIFY(alteracao.cmbPagamentoAlterar->isHidden()); // the manifest itself has no payment
    erros = SubEditor(alteracao, alteracao.btnAlterar, [&](TfrmMDFEpagamentoCADASTRO* p) {
        // The sub-editor must open with the proposed payment, including its two components and two
        // instalments.
        if (p->edtNome->text() != u"TRANSPORTADOR AGREGADO"_s ||
            p->grdComponentes->model()->rowCount() != 2 || p->grdParcelas->model()->rowCount() != 2)
            FFalhas << u"Proposta no editor: "_s + p->edtNome->text();
        Digitar(p->edtNome, u"novo responsavel"_s);
        // Switching to receipt form 2 replaces the bank data with a PIX key.
        Escolher(p->cmbFormaRecebimento, 2);
        p->edtPIX->setText(u"novo@pix.com.br"_s);
        Foto(*p, u"alteracao-pagamento-subeditor"_s);
    });
    QVERIFY2(erros.isEmpty() && FFalhas.isEmpty(), qPrintable((erros + FFalhas).join(u'\n')));
    QCOMPARE(alteracao.grdPagamentos->Texto(0, 0), u"NOVO RESPONSAVEL"_s);
    Foto(alteracao, u"alteracao-pagamento"_s);
    alteracao.btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(alteracao.result(), int(QDialog::Accepted));
    QCOMPARE(EventosDe(id, u"ALTPAGTO"_s), 1);
    const QString altpagto = XmlEvento(id, u"ALTPAGTO"_s);
    // The instalments of the proposal are kept in the change.
    for (const QString& trecho : {u"<xNome>NOVO RESPONSAVEL</xNome>"_s, u"<PIX>novo@pix.com.br</PIX>"_s,
                                  u"<nParcela>002</nParcela>"_s})
        QVERIFY2(altpagto.contains(trecho), qPrintable(trecho + u"\n"_s + altpagto));
    // The bank code does not appear once the receipt form is PIX.
    QVERIFY(!altpagto.contains(u"<codBanco>"_s));
}

// Creates the application and runs the private slots in declaration order.
QTEST_MAIN(TstJanelasEventos)
#include "tst_janelas_eventos.moc"
