// The manifest management window driven offscreen against the local
// simulator, on a real embedded database: the list and its enabling rules,
// sending, consulting, previewing, printing and exporting the DAMDFE and the
// XML, closing, cancelling, copying a manifest, the manifests not closed at
// the tax administration and a manifest busy at another station.
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "data/TconfigINI.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TVisualizadorImpressaoQt.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeSSL.h"
#include "security/TDadosCertificado.h"
#include "tests/data/BancoTeste.h"
#include "tests/ui/TBancoUI.h"
#include "ui/TErroGeral.h"
#include "ui/ValidarCamposObrigatorios.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TGlobaisMDFE.h"
#include "workflows/TReservaMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TfrmMDFEcadastro.h"
#include "workflows/janelas/TfrmMDFEcancela.h"
#include "workflows/janelas/TfrmMDFEencerramento.h"
#include "workflows/janelas/TfrmMDFEmanutencao.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

// The desktop's preview, inspected and closed at once; the printer dialog
// answered Cancel.
class TVisualizadorTeste : public TVisualizadorImpressaoQt
{
public:
    // Counts each request for a printer and answers as Cancel would, so a print reaches this point
    // but sends nothing to a device; visualizarEImprimir reads the count.
    bool EscolherImpressora(QPrinter&) override
    {
        ++Impressoras;
        return false;
    }
    int Impressoras = 0;
};

// Extracts the PDF's text with the pdftotext tool, writing to standard output, and waits up to 60
// seconds; if the tool is missing or fails, the result is simply empty and the later contains
// checks fail.
QString TextoPDF(const QString& aArquivo)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, aArquivo, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// QtTest runs these slots in declaration order, and each builds on the states the earlier ones
// left: enviar approves the first three composed manifests, encerrarEConsultar closes the first,
// cancelar cancels the second, duplicar adds a copy and naoEncerrados closes one more, so
// reordering them changes what each slot finds.
class TstManutencaoMDFe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void listaSemXml();
    void habilitacao_data();
    void habilitacao();
    void enviar();
    void visualizarEImprimir();
    void exportarPDF();
    void exportarXML();
    void encerrarEConsultar();
    void cancelar();
    void duplicar();
    void naoEncerrados();
    void ocupadoEmOutraEstacao();
    void statusServico();
    void filtros();
    void imprimirEventos();
    void carregamentoPosterior();
    void pagamentoOperacao_data();
    void pagamentoOperacao();
    void prazoDaInclusao();
    void contingencia();
    void contingenciaCorrigida();
    void contingenciaOferecida();
    void prazoDaContingencia();
    void prazoNoFusoDaEmpresa();
    void contingenciaAtrasada();
    void larguraDosComandos();
    void capturaDeTela();

private:
    QString Situacao(int aID);
    QString Coluna(int aID, const QString& aColuna);
    int Compor(const QString& aPlaca);
    void Selecionar(int aID);
    QString SituacaoNaLista();

    std::unique_ptr<TBancoTeste> FBanco;
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    TInteracaoTeste FInteracao;
    TVisualizadorTeste FVisualizador;
    std::unique_ptr<TdtmMDFE> FDtm;
    std::unique_ptr<QWidget> FPainel;
    // Plain pointer to the window built on the panel; cleanupTestCase releases it through
    // DestruirAtual before the panel itself goes.
    TfrmMDFEmanutencao* FJanela = nullptr;
    QStringList FErros;
    // IDs of the four manifests composed in initTestCase, by position; zero until then.
    int FManifestos[4] = {};
    // Page count of the last preview, set by the preview hook. -1 means no preview opened since
    // the slot last reset it, which is how slots prove that no DAMDFE was shown.
    int FPaginasPreview = -1;
    // Compared with the final message count to tell which messages came before the preview and
    // which after.
    qsizetype FMensagensNoPreview = -1; // messages shown before the last preview opened
    // Screenshot name for the next preview; contingencia switches it for one click and restores it
    // right after.
    QString FArquivoPreview = u"manutencao-visualizar.png"_s;
};

// Same setup as the cancellation tests, plus the required-field check, a preview hook that never
// waits for a person, the global data module pointer, and four open manifests on distinct plates
// under one window on a wide panel.
void TstManutencaoMDFe::initTestCase()
{
    Sim();
    simulador::Controle(u"/reset"_s);
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    QCOMPARE(FEmitente.ID(), 1);

    const QString serie = simulador::PrepararPastaEmissao(FPasta.path()).first();
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
        u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
        {serie, FBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});

    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    FDtm->SetInteracao(&FInteracao);
    FDtm->ValidarCamposObrigatorios = ValidarCamposObrigatorios;
    FDtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
    FDtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(FPasta.path()));
    // The preview dialog is modal. The hook records its page count and the number of messages
    // shown so far, optionally saves a screenshot, then rejects the dialog so that the click which
    // opened it returns.
    FVisualizador.AoAbrirPreview = [this](QPrintPreviewDialog& aDialogo) {
        auto* widget = aDialogo.findChild<QPrintPreviewWidget*>();
        FPaginasPreview = widget ? widget->pageCount() : -1;
        FMensagensNoPreview = FInteracao.Mensagens.size();
        if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty()) {
            aDialogo.resize(1000, 700);
            // A short wait lets the resized dialog lay out and render its pages before the grab.
            QTest::qWait(100);
            aDialogo.grab().save(pasta + u'/' + FArquivoPreview);
        }
        aDialogo.reject();
    };
    FDtm->DAMDFE().Visualizador = &FVisualizador;
    // Set before the window is built and cleared in cleanupTestCase only after the window is
    // destroyed.
    Globais::dtmMDFE = FDtm.get();

    // One truck per manifest: the tax administration keeps one open manifest per plate.
    const QStringList placas = {u"ABC1D23"_s, u"DEF2G34"_s, u"GHI3J45"_s, u"JKL4M56"_s};
    for (int i = 0; i < 4; ++i)
        FManifestos[i] = Compor(placas.at(i));

    FPainel = std::make_unique<QWidget>();
    // 1180 pixels is the wide layout the slots assume; larguraDosComandos and capturaDeTela narrow
    // it to 880 and restore it.
    FPainel->resize(1180, 560);
    FPainel->show();
    FJanela = TfrmDefaultConsulta::Manutencao<TfrmMDFEmanutencao>(FPainel.get());
    QVERIFY(FJanela);
    // Building the window must raise no error through the presenter.
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
}

void TstManutencaoMDFe::cleanupTestCase()
{
    // Destroys in reverse order of creation: the window, its panel, the global pointer, the data
    // module, the database, and last the presenter, whose lambda captures this object.
    TfrmDefaultConsulta::DestruirAtual();
    FPainel.reset();
    Globais::dtmMDFE = nullptr;
    FDtm.reset();
    FBanco.reset();
    TErroGeral::DefinirApresentador({});
}

// Runs before every slot and every data row. Each starts with no errors, no recorded messages or
// questions, no queued answers, and Yes as the default answer.
void TstManutencaoMDFe::init()
{
    FErros.clear();
    FInteracao.Mensagens.clear();
    FInteracao.Perguntas.clear();
    FInteracao.Resposta = true;
    FInteracao.Respostas.clear();
}

// A distinct plate per open manifest keeps the authorizer's one-open-manifest-per-plate rule from
// refusing it. contingenciaCorrigida reuses a plate to provoke that refusal on purpose.
int TstManutencaoMDFe::Compor(const QString& aPlaca)
{
    const int id = ComporManifesto(*FDtm);
    FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = ? WHERE ID_MDFE = ?"_s, {aPlaca, id});
    return id;
}

// The column name is spliced into the SQL text because a placeholder binds only values; every
// caller here passes a literal name. A NULL, a missing row and a failed query all give an empty
// string, so the isEmpty checks cannot tell them apart.
QString TstManutencaoMDFe::Coluna(int aID, const QString& aColuna)
{
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(u"SELECT %1 FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s.arg(aColuna));
    q.addBindValue(aID);
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString().trimmed();
}

QString TstManutencaoMDFe::Situacao(int aID)
{
    return Coluna(aID, u"ID_SITUACAO"_s);
}

// Moves the list to the manifest and checks that the grid's current row follows the record set's
// position, so button states read afterwards belong to that manifest.
void TstManutencaoMDFe::Selecionar(int aID)
{
    QVERIFY(FJanela->qryDefault()->Localizar(u"ID_MDFE"_s, aID));
    QCOMPARE(FJanela->dbGrid->currentIndex().row(), FJanela->qryDefault()->RecNo());
}

// The display text of the current row's state, such as "Aberto" for 'A' or "Pendente" for 'P', as
// the habilitacao rows pair them.
QString TstManutencaoMDFe::SituacaoNaLista()
{
    return FJanela->qryDefault()->Valor(u"SITUACAO"_s).toString();
}

void TstManutencaoMDFe::listaSemXml()
{
    // The list reads no stored XML: only what the grid and the rules need.
    QStringList colunas;
    // Compared in order against the exact list, so any column added to the list's query, stored
    // XML above all, fails here.
    for (const TColuna& c : FJanela->qryDefault()->Colunas())
        colunas << c.Nome;
    QCOMPARE(colunas,
             (QStringList{u"ID_MDFE"_s, u"ID_SERIE"_s, u"SITUACAO"_s, u"DATAHORA_EMISSAO"_s, u"XML_CHAVE"_s,
                          u"ID_SITUACAO"_s, u"IND_CARREGA_POSTERIOR"_s, u"XML_STATUS_CODIGO"_s,
                          u"QTD_INCDFE"_s, u"EMI_N_PROP"_s, u"EMI_N_PROP_TIPO"_s, u"QTD_PAGTO"_s}));
    QCOMPARE(FJanela->windowTitle(), u"MDFe Manutenção"_s);
    QVERIFY(!FJanela->grpPesquisa->isVisible());
    auto* modelo = FJanela->dbGrid->model();
    QCOMPARE(modelo->headerData(0, Qt::Horizontal).toString(), u"Número"_s);
    QCOMPARE(modelo->headerData(2, Qt::Horizontal).toString(), u"Situação"_s);
    QCOMPARE(modelo->headerData(3, Qt::Horizontal).toString(), u"Data/Hora Emissão"_s);
    QCOMPARE(modelo->headerData(4, Qt::Horizontal).toString(), u"Chave de Acesso"_s);
    // Columns 5 to 8 and 11 hold the state code and the inputs of the enabling rules and must be
    // hidden; columns 9 and 10 are not checked.
    QVERIFY(FJanela->dbGrid->isColumnHidden(5));
    QVERIFY(FJanela->dbGrid->isColumnHidden(6));
    QVERIFY(FJanela->dbGrid->isColumnHidden(7));
    QVERIFY(FJanela->dbGrid->isColumnHidden(8));
    QVERIFY(FJanela->dbGrid->isColumnHidden(11));
    QCOMPARE(FJanela->dbGrid->columnWidth(2), 110);
    // Only the four manifests composed in initTestCase exist at this point.
    QCOMPARE(FJanela->qryDefault()->RecordCount(), 4);
}

void TstManutencaoMDFe::habilitacao_data()
{
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("texto");
    // enviar, encerrar/cancelar, consultar, exportar, imprimir/visualizar
    QTest::addColumn<QList<bool>>("habilitados");
    // Example: an approved 'E' manifest may be closed or cancelled, consulted, exported and
    // printed, but not sent; a denied 'D' one may only be printed.
    QTest::newRow("A open") << u"A"_s << u"Aberto"_s << QList<bool>{true, false, false, false, true};
    QTest::newRow("E approved") << u"E"_s << u"Autorizado"_s << QList<bool>{false, true, true, true, true};
    QTest::newRow("F closed") << u"F"_s << u"Encerrado"_s << QList<bool>{false, false, true, true, true};
    QTest::newRow("C cancelled") << u"C"_s << u"Cancelado"_s << QList<bool>{false, false, true, false, true};
    QTest::newRow("D denied") << u"D"_s << u"Denegado"_s << QList<bool>{false, false, false, false, true};
    QTest::newRow("P contingency") << u"P"_s << u"Pendente"_s << QList<bool>{true, false, true, true, true};
}

void TstManutencaoMDFe::habilitacao()
{
    QFETCH(QString, situacao);
    QFETCH(QString, texto);
    QFETCH(QList<bool>, habilitados);
    // A row of its own in each state (numbers far above the composed ones).
    const int id = 900 + int(situacao.at(0).unicode());
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                 u"VALUES (1, ?, 1, CURRENT_TIMESTAMP, ?)"_s,
                 {id, situacao});
    // Refreshing loads the new row so that Selecionar can find it.
    FJanela->btnAtualizar->click();
    Selecionar(id);
    QCOMPARE(SituacaoNaLista(), texto);
    QCOMPARE(FJanela->btnMDFEenviar->isEnabled(), habilitados[0]);
    // The contingency button has its own rule: only an open manifest may be issued in contingency.
    QCOMPARE(FJanela->btnMDFEcontingencia->isEnabled(), situacao == u"A"_s);
    QCOMPARE(FJanela->btnMDFEencerrar->isEnabled(), habilitados[1]);
    QCOMPARE(FJanela->btnMDFEcancelar->isEnabled(), habilitados[1]);
    QCOMPARE(FJanela->btnMDFEconsultar->isEnabled(), habilitados[2]);
    QCOMPARE(FJanela->btnMDFEpdfEXPORT->isEnabled(), habilitados[3]);
    QCOMPARE(FJanela->btnMDFExmlEXPORT->isEnabled(), habilitados[3]);
    QCOMPARE(FJanela->btnMDFEimprimir->isEnabled(), habilitados[4]);
    QCOMPARE(FJanela->btnMDFEvisualizar->isEnabled(), habilitados[4]);
    // The events of the manifest need it approved; its events print once it was;
    // the events on other companies' manifests are always offered.
    QCOMPARE(FJanela->actIncluirCondutor->isEnabled(), habilitados[1]);
    QVERIFY(!FJanela->actIncluirDFe->isEnabled());        // no carregamento posterior
    QVERIFY(!FJanela->actPagamentoOperacao->isEnabled()); // no owner other than the emitter
    // A pending 'P' manifest may be consulted, yet its events are not offered for printing, hence
    // the extra condition.
    QCOMPARE(FJanela->actImprimirEventos->isEnabled(), habilitados[2] && situacao != u"P"_s);
    QVERIFY(FJanela->btnMDFEeventos->isEnabled());
    QVERIFY(FJanela->actEventosTerceiros->isEnabled());
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FJanela->btnAtualizar->click();

    // With an empty list nothing that needs a row is offered.
    FJanela->cmbSituacao->setCurrentIndex(FJanela->cmbSituacao->findData(situacao));
    FJanela->btnFiltrar->click();
    if (FJanela->qryDefault()->Vazio()) {
        for (QWidget* b : std::initializer_list<QWidget*>{
                 FJanela->btnMDFEenviar, FJanela->btnMDFEcontingencia, FJanela->btnMDFEencerrar,
                 FJanela->btnMDFEcancelar, FJanela->btnMDFEconsultar, FJanela->btnMDFEpdfEXPORT,
                 FJanela->btnMDFExmlEXPORT, FJanela->btnMDFEimprimir, FJanela->btnMDFEvisualizar,
                 FJanela->btnMDFEduplicar, FJanela->btnAlterar, FJanela->btnExcluir})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(FJanela->btnSTATUSconsultar->isEnabled());
        QVERIFY(FJanela->btnAtualizar->isEnabled());
    }
    // Index 0 applies no state filter, which brings back the full list for the next row and slot.
    FJanela->cmbSituacao->setCurrentIndex(0);
    FJanela->btnFiltrar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
}

void TstManutencaoMDFe::enviar()
{
    // Sends the first three composed manifests and leaves the fourth open for visualizarEImprimir
    // and ocupadoEmOutraEstacao.
    for (int i = 0; i < 3; ++i) {
        const int id = FManifestos[i];
        Selecionar(id);
        QCOMPARE(SituacaoNaLista(), u"Aberto"_s);
        // Only the first pass tries No: it checks the exact confirmation text and that the
        // manifest stays 'A', then restores Yes.
        if (i == 0) {
            // Answering No sends nothing.
            FInteracao.Resposta = false;
            FJanela->btnMDFEenviar->click();
            QCOMPARE(FInteracao.Perguntas.last(), u"Confirmação: Deseja realmente validar a MDF-e ?"_s);
            QCOMPARE(Situacao(id), u"A"_s);
            FInteracao.Resposta = true;
        }
        FJanela->btnMDFEenviar->click();
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        QVERIFY2(FInteracao.Mensagens.contains(u"Aviso!: MDF-e enviado com sucesso!"_s),
                 qPrintable(FInteracao.Mensagens.join(u'\n')));
        // The list was read again and stays on the manifest sent.
        QCOMPARE(FJanela->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), id);
        QCOMPARE(SituacaoNaLista(), u"Autorizado"_s);
        // An approved manifest shows its 44-character access key in the list.
        QCOMPARE(FJanela->qryDefault()->Valor(u"XML_CHAVE"_s).toString().size(), 44);
        QVERIFY(FJanela->btnMDFEencerrar->isEnabled());
        QVERIFY(!FJanela->btnMDFEenviar->isEnabled());
    }
}

void TstManutencaoMDFe::visualizarEImprimir()
{
    // An approved manifest: previewed through the desktop's preview.
    Selecionar(FManifestos[0]);
    // Both markers are reset so that the checks below prove this click opened a preview and asked
    // for no printer.
    FPaginasPreview = -1;
    FVisualizador.Impressoras = 0;
    FJanela->btnMDFEvisualizar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(FPaginasPreview >= 1);
    // No printer is asked for before the preview (its own print button does).
    QCOMPARE(FVisualizador.Impressoras, 0);
    QVERIFY(FDtm->DAMDFE().PrintDialog);
    QVERIFY(FDtm->DAMDFE().MostrarPreview);
    QVERIFY(!FDtm->DAMDFE().MDFeCancelada);

    // An open one is signed to show its key, and printing asks for the printer.
    Selecionar(FManifestos[3]);
    FJanela->btnMDFEimprimir->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // One printer request, answered Cancel by TVisualizadorTeste, and MostrarPreview off together
    // show that the print path was taken rather than the preview.
    QCOMPARE(FVisualizador.Impressoras, 1);
    QVERIFY(!FDtm->DAMDFE().MostrarPreview);
    // Printing an open manifest loads and signs it in the component, yet its stored state must
    // stay 'A'.
    QCOMPARE(FDtm->KarvoMDFe().Manifestos().Count(), 1);
    QVERIFY(!FDtm->KarvoMDFe().Manifestos().Items(0).XMLAssinado().isEmpty());
    QCOMPARE(Situacao(FManifestos[3]), u"A"_s);
}

void TstManutencaoMDFe::exportarPDF()
{
    Selecionar(FManifestos[0]);
    const QString chave = FJanela->qryDefault()->Valor(u"XML_CHAVE"_s).toString();
    QTemporaryDir destino;
    QString titulo;
    QString proposto;
    QString filtro;
    // Stands in for the save dialog: it records the title, proposed name and filter offered and
    // returns a path inside a temporary folder.
    FJanela->EscolherArquivo = [&](const QString& aTitulo, const QString& aProposto, const QString& aFiltro) {
        titulo = aTitulo;
        proposto = aProposto;
        filtro = aFiltro;
        return destino.filePath(u"qualquer-nome.pdf"_s);
    };
    FJanela->btnMDFEpdfEXPORT->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(titulo, u"Selecione o MDF-e"_s);
    QCOMPARE(proposto, chave + u"-mdfe.pdf"_s);
    QVERIFY(filtro.startsWith(u"Arquivos MDF-e (*-mdfe.pdf)"_s));
    // The printing component names the file, in the chosen folder.
    const QString pdf = destino.filePath(chave + u"-mdfe.pdf"_s);
    QVERIFY2(QFile::exists(pdf), qPrintable(QDir(destino.path()).entryList().join(u", "_s)));
    // The text is read back. The DAMDFE title must be there, and so must the key's first four
    // characters once spaces are stripped, in case the key is printed in spaced groups.
    QString texto = TextoPDF(pdf);
    QVERIFY2(texto.contains(u"DAMDFE"_s), qPrintable(texto.left(400)));
    QVERIFY2(texto.remove(u' ').contains(chave.left(4)), qPrintable(texto.left(400)));

    // Cancelled in the dialog: nothing is written.
    FJanela->EscolherArquivo = [](const QString&, const QString&, const QString&) { return QString(); };
    // Removing the earlier PDF first makes the absence check prove that the cancelled dialog wrote
    // nothing.
    QFile::remove(pdf);
    FJanela->btnMDFEpdfEXPORT->click();
    QVERIFY(!QFile::exists(pdf));
}

void TstManutencaoMDFe::exportarXML()
{
    Selecionar(FManifestos[0]);
    const QString chave = FJanela->qryDefault()->Valor(u"XML_CHAVE"_s).toString();
    QTemporaryDir destino;
    // Unlike the PDF, the XML goes to exactly the path returned, file name included, inside a
    // subfolder created beforehand.
    const QString arquivo = destino.filePath(u"exportado/escolhido.xml"_s);
    QDir().mkpath(destino.filePath(u"exportado"_s));
    QString proposto;
    FJanela->EscolherArquivo = [&](const QString&, const QString& aProposto, const QString&) {
        proposto = aProposto;
        return arquivo;
    };
    FJanela->btnMDFExmlEXPORT->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(proposto, chave + u"-mdfe.xml"_s);
    // Exactly the chosen file, holding the processed manifest as stored.
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray gravado = f.readAll();
    QByteArray armazenado = Coluna(FManifestos[0], u"XML_STRING_PROTOCOLO"_s).toUtf8();
    // The stored XML may start with a declaration. Cutting after the first "?>" leaves the body,
    // which must appear in the written file whatever header the export adds.
    if (armazenado.startsWith("<?xml"))
        armazenado = armazenado.mid(armazenado.indexOf("?>") + 2);
    QVERIFY(gravado.contains("<mdfeProc"));
    QVERIFY(gravado.contains(armazenado.trimmed()));
    // The folder holds only the chosen file, with no second file named after the key.
    QCOMPARE(QDir(destino.filePath(u"exportado"_s)).entryList(QDir::Files), QStringList{u"escolhido.xml"_s});
    // The export leaves no manifest loaded in the component.
    QCOMPARE(FDtm->KarvoMDFe().Manifestos().Count(), 0);
}

void TstManutencaoMDFe::encerrarEConsultar()
{
    const int id = FManifestos[0];
    Selecionar(id);
    // TQuandoModal answers the closing window when it opens modally by pressing Confirm; Executou
    // proves that the window did appear.
    TQuandoModal janela([](QWidget* w) {
        auto* e = qobject_cast<TfrmMDFEencerramento*>(w);
        QVERIFY(e);
        e->btnConfirmar->click();
    });
    FJanela->btnMDFEencerrar->click();
    QVERIFY(janela.Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(id), u"F"_s);
    QCOMPARE(SituacaoNaLista(), u"Encerrado"_s);
    // The list was reloaded and stays on the closed manifest.
    QCOMPARE(FJanela->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), id);
    // The consultation that follows confirms it.
    QVERIFY2(FInteracao.Mensagens.last().startsWith(u"Encerrado: MDF-e encerrado."_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QVERIFY(!FJanela->btnMDFEencerrar->isEnabled());
    QVERIFY(FJanela->btnMDFEpdfEXPORT->isEnabled());

    // The consult button on an approved manifest.
    FInteracao.Mensagens.clear();
    // The second composed manifest is still approved here; cancelar uses it next.
    Selecionar(FManifestos[1]);
    FJanela->btnMDFEconsultar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(FInteracao.Mensagens.value(0).startsWith(u"Autorizado: MDF-e autorizado para uso."_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(SituacaoNaLista(), u"Autorizado"_s);
}

void TstManutencaoMDFe::cancelar()
{
    const int id = FManifestos[1];
    Selecionar(id);
    TQuandoModal janela([](QWidget* w) {
        auto* c = qobject_cast<TfrmMDFEcancela*>(w);
        QVERIFY(c);
        // 28 characters, above the 15-character minimum the cancellation window enforces.
        c->memJustificativa->setPlainText(u"Carga desistida pelo cliente"_s);
        c->btnConfirmar->click();
    });
    FJanela->btnMDFEcancelar->click();
    QVERIFY(janela.Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(id), u"C"_s);
    QCOMPARE(SituacaoNaLista(), u"Cancelado"_s);
    QVERIFY(FJanela->btnMDFEconsultar->isEnabled());
    // A cancelled manifest may still be consulted but can no longer be exported to PDF, as in the
    // 'C' row of habilitacao.
    QVERIFY(!FJanela->btnMDFEpdfEXPORT->isEnabled());

    // Printed with the cancellation protocol.
    const QString protocolo = Coluna(id, u"XML_CANC_PROTOCOLO"_s);
    QVERIFY(!protocolo.isEmpty());
    FJanela->btnMDFEimprimir->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(FDtm->DAMDFE().MDFeCancelada);
    // ProtocoloMDFe is static on the printing class, so it survives from one print to the next;
    // the print that follows must clear it.
    QCOMPARE(TKarvoMDFeDAMDFeRL::ProtocoloMDFe(), protocolo);
    // And the next manifest printed does not carry it.
    Selecionar(FManifestos[0]);
    FJanela->btnMDFEvisualizar->click();
    QVERIFY(TKarvoMDFeDAMDFeRL::ProtocoloMDFe().isEmpty());
    // The first composed manifest is closed at this point, so its DAMDFE must come out as closed
    // and not as cancelled.
    QVERIFY(FDtm->DAMDFE().MDFeEncerrado);
    QVERIFY(!FDtm->DAMDFE().MDFeCancelada);
}

void TstManutencaoMDFe::duplicar()
{
    const int origem = FManifestos[0]; // closed
    Selecionar(origem);
    FJanela->btnMDFEduplicar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // The question is answered Yes by the default set in init.
    QVERIFY(FInteracao.Perguntas.last().startsWith(u"Confirmação: Deseja criar um novo MDF-e"_s));
    const int novo = FJanela->qryDefault()->Valor(u"ID_MDFE"_s).toInt();
    // The test expects 5, the next number after the four composed manifests.
    QCOMPARE(novo, 5);
    QCOMPARE(SituacaoNaLista(), u"Aberto"_s);
    // Newest first: the copy heads the list.
    QCOMPARE(FJanela->qryDefault()->RecNo(), 0);
    QCOMPARE(Situacao(novo), u"A"_s);
    // Every key, protocol, stored XML and status column must be empty in the copy; NULL and blank
    // count alike, since Coluna returns empty for both.
    for (const QString& c : {u"XML_CHAVE"_s, u"XML_PROTOCOLO"_s, u"XML_STRING"_s, u"XML_STRING_PROTOCOLO"_s,
                             u"XML_PROCOCOLO_DATAHORA"_s, u"XML_STATUS_CODIGO"_s, u"XML_CANC_PROTOCOLO"_s})
        QVERIFY2(Coluna(novo, c).isEmpty(), qPrintable(c + u": "_s + Coluna(novo, c)));
    QCOMPARE(Coluna(novo, u"VEICULO_PLACA"_s), Coluna(origem, u"VEICULO_PLACA"_s));
    QVERIFY(Coluna(novo, u"DATAHORA_EMISSAO"_s) != Coluna(origem, u"DATAHORA_EMISSAO"_s));
    // Every child list came along.
    for (const QString& t :
         {u"MDFE_LOCAL_CARREGAMENTO"_s, u"MDFE_UF_PERCURSO"_s, u"MDFE_LOCAL_DESCARREGAMENTO"_s,
          u"MDFE_CIOT"_s, u"MDFE_CONTRATANTES"_s, u"MDFE_VALEPEDAGIO"_s, u"MDFE_REBOQUE"_s,
          u"MDFE_CONDUTORES"_s, u"MDFE_CTE"_s, u"MDFE_CTE_UNIDTRANS"_s, u"MDFE_CTE_UNIDTRANS_LACRE"_s,
          u"MDFE_CTE_CARGTRANS"_s, u"MDFE_LACRE"_s, u"MDFE_SEGUROS"_s, u"MDFE_SEGUROS_AVERBACAO"_s}) {
        // The same count runs for the original and the copy. The original must have rows, so a
        // table left empty on both sides cannot pass unnoticed.
        const QString sql =
            u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s.arg(t);
        const int original = FBanco->Contar(sql, {origem});
        QVERIFY2(original > 0, qPrintable(t));
        QCOMPARE(FBanco->Contar(sql, {novo}), original);
    }
    // Events belong to the original only.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {novo}), 0);

    // The copy is sent like any other manifest.
    FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = 'MNO5P67' WHERE ID_MDFE = ?"_s, {novo});
    // MNO5P67 is used by no other manifest in this run; the send must raise no error and leave the
    // copy approved.
    FJanela->btnMDFEenviar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(SituacaoNaLista(), u"Autorizado"_s);
}

void TstManutencaoMDFe::naoEncerrados()
{
    // Approved and not closed: manifests 3 and 5. The first is closed from
    // the offer, the second declined.
    int encerramentos = 0;
    // Counts each closing window that opens and confirms it.
    TQuandoModal janela([&](QWidget* w) {
        auto* e = qobject_cast<TfrmMDFEencerramento*>(w);
        QVERIFY(e);
        ++encerramentos;
        e->btnConfirmar->click();
    });
    int perguntas = 0;
    FInteracao.Resposta = true;
    // Answer Yes to the first offer and No to the next.
    auto* interacao = &FInteracao;
    // A local interaction that forwards everything to FInteracao except questions titled "Não
    // encerrados", which it counts and answers itself.
    struct TUmaVez : IInteracaoMDFe
    {
        TInteracaoTeste* Base;
        int* Contador;
        void Mensagem(const QString& t, const QString& x, TTipoMensagem m) override
        {
            Base->Mensagem(t, x, m);
        }
        bool Perguntar(const QString& t, const QString& x) override
        {
            // ++*Contador == 1 holds only for the first such question, so the first offer gets Yes
            // and any later one No.
            if (t == u"Não encerrados"_s)
                return ++*Contador == 1;
            return Base->Perguntar(t, x);
        }
        void MostrarEspera(const QString&) override {}
        void FecharEspera() override {}
    } umaVez;
    umaVez.Base = interacao;
    umaVez.Contador = &perguntas;
    // Swapped in only around the click and restored right after, so later code sees FInteracao
    // again.
    FDtm->SetInteracao(&umaVez);
    FJanela->btnMDFEnaoEncerrados->click();
    FDtm->SetInteracao(&FInteracao);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Two offers, one for each approved manifest not yet closed, and only the first led to a
    // closing window.
    QCOMPARE(perguntas, 2);
    QCOMPARE(encerramentos, 1);
    // The test leaves open which of the two was closed; it requires exactly one to be 'F'.
    const int fechados = (Situacao(FManifestos[2]) == u"F"_s) + (Situacao(5) == u"F"_s);
    QCOMPARE(fechados, 1);

    // Now only one remains open at the tax administration.
    perguntas = 0;
    // With No as the answer, the offer must be made once, for the single manifest still not
    // closed.
    FInteracao.Resposta = false;
    FJanela->btnMDFEnaoEncerrados->click();
    QCOMPARE(FInteracao.Perguntas.filter(u"Não encerrados"_s).size(), 1);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
}

void TstManutencaoMDFe::ocupadoEmOutraEstacao()
{
    // Another station, with its own connection, is editing manifest 4.
    const int id = FManifestos[3];
    // A second data module on the same database, named with a fresh UUID so that it differs from
    // this station's name.
    TconfigINI config(FBanco->Pasta() + u"/config.ini"_s);
    TdtmDefault outra(&config, &FBanco->Protecao(), FBanco->Pasta(),
                      u"outra-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    TEmitenteClass emitente;
    emitente.SetConexao(&outra);
    emitente.IniciarEmitente(1);
    {
        // The reservation lasts until this block ends. While it does, sending, editing and
        // deleting the fourth manifest must each be refused with one message and leave the
        // manifest untouched.
        TReservaMDFe edicao(&outra, 1, id, 1, u"alteração"_s);
        Selecionar(id);
        FJanela->btnMDFEenviar->click();
        QCOMPARE(FErros.size(), 1);
        QVERIFY2(FErros.first().startsWith(u"O MDF-e nº %1 está em alteração em outra estação"_s.arg(id)),
                 qPrintable(FErros.first()));
        QCOMPARE(Situacao(id), u"A"_s);
        // The manifest was refused before any signing, so no XML was stored.
        QVERIFY(Coluna(id, u"XML_STRING"_s).isEmpty());
        // Neither edited nor deleted here meanwhile: no editor opens.
        for (QPushButton* b : {FJanela->btnAlterar, FJanela->btnExcluir}) {
            FErros.clear();
            QVERIFY(b->isEnabled());
            b->click();
            QCOMPARE(FErros.size(), 1);
            QVERIFY2(FErros.first().contains(u"está em alteração em outra estação"_s),
                     qPrintable(FErros.first()));
            // The refused click left no modal window open.
            QVERIFY(!QApplication::activeModalWidget());
        }
        QCOMPARE(Situacao(id), u"A"_s);
    }
    // Free again: the editor opens on it, and while it is open the manifest
    // is this station's; cancelling it changes nothing.
    FErros.clear();
    QString outraEstacao;
    // While the editor is open, the other station tries to reserve the manifest for sending. The
    // exception it gets is kept, and the editor is then cancelled.
    TQuandoModal editor([&](QWidget* w) {
        QVERIFY(qobject_cast<TfrmMDFEcadastro*>(w));
        try {
            TReservaMDFe envio(&outra, 1, id, 1, u"envio"_s);
        } catch (const std::exception& e) {
            outraEstacao = TErroGeral::Mensagem(e);
        }
        qobject_cast<TfrmMDFEcadastro*>(w)->btnCancelar->click();
    });
    FJanela->btnAlterar->click();
    QVERIFY(editor.Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(outraEstacao.startsWith(u"O MDF-e nº %1 está em alteração em outra estação"_s.arg(id)),
             qPrintable(outraEstacao));
    QCOMPARE(Situacao(id), u"A"_s);
    // Once the other station is done, it goes.
    FErros.clear();
    FJanela->btnMDFEenviar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // With both reservations gone, the send succeeds and the fourth manifest is approved.
    QCOMPARE(Situacao(id), u"E"_s);
    // Disconnects the second data module before it goes out of scope.
    outra.Desconectar();
}

void TstManutencaoMDFe::statusServico()
{
    // The simulator answers normally with exactly one message, whose fields are separated by
    // carriage returns.
    FJanela->btnSTATUSconsultar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    QVERIFY2(FInteracao.Mensagens.first().startsWith(u"Status: Código:107\rMensagem: "_s),
             qPrintable(FInteracao.Mensagens.first()));
    QVERIFY(FInteracao.Mensagens.first().contains(u"\rTempo médio: "_s));

    // The service paralysed: its status and reason.
    simulador::Controle(u"/fault?kind=paralisado&service=MDFeStatusServico&code=108&count=1"_s);
    FInteracao.Mensagens.clear();
    FJanela->btnSTATUSconsultar->click();
    // The fault was set for a single call and is cleared right after the click, so it cannot reach
    // later slots.
    simulador::Controle(u"/faults/clear"_s);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    QVERIFY2(FInteracao.Mensagens.first().startsWith(u"Status: Código:108\rMotivo: "_s),
             qPrintable(FInteracao.Mensagens.first()));
}

void TstManutencaoMDFe::filtros()
{
    FJanela->cmbSituacao->setCurrentIndex(FJanela->cmbSituacao->findData(u"F"_s));
    FJanela->btnFiltrar->click();
    RecordSet* lista = FJanela->qryDefault();
    // At least two manifests are closed by now: the first composed one and the one closed in
    // naoEncerrados.
    QVERIFY(lista->RecordCount() >= 2);
    for (int i = 0; i < lista->RecordCount(); ++i)
        QCOMPARE(lista->Valor(i, u"ID_SITUACAO"_s).toString(), u"F"_s);

    // A period before any manifest: nothing.
    FJanela->cmbSituacao->setCurrentIndex(0);
    // Every row present was issued during this run, so a period in 2001 matches none.
    FJanela->chkPeriodo->setChecked(true);
    FJanela->edtEmissaoInicio->setDate(QDate(2001, 1, 1));
    FJanela->edtEmissaoFim->setDate(QDate(2001, 12, 31));
    FJanela->btnFiltrar->click();
    QCOMPARE(lista->RecordCount(), 0);
    // Today: all of them, newest first.
    FJanela->edtEmissaoInicio->setDate(QDate::currentDate());
    FJanela->edtEmissaoFim->setDate(QDate::currentDate());
    FJanela->btnFiltrar->click();
    // Five rows: the four composed manifests plus the copy from duplicar; the checks below verify
    // that each is at least as recent as the next.
    QCOMPARE(lista->RecordCount(), 5);
    for (int i = 1; i < lista->RecordCount(); ++i)
        QVERIFY(lista->Valor(i - 1, u"DATAHORA_EMISSAO"_s).toDateTime() >=
                lista->Valor(i, u"DATAHORA_EMISSAO"_s).toDateTime());
    // An inverted period is refused with its reason.
    FJanela->edtEmissaoInicio->setDate(QDate::currentDate().addDays(1));
    // The start date now falls one day after the end date.
    FJanela->btnFiltrar->click();
    QCOMPARE(FErros, QStringList{u"A data final do período é anterior à data inicial."_s});
    FJanela->chkPeriodo->setChecked(false);
    FJanela->btnFiltrar->click();
    // With the period off, all five rows are listed again.
    QCOMPARE(lista->RecordCount(), 5);
}

void TstManutencaoMDFe::imprimirEventos()
{
    // Every manifest that went through the tax administration: its stored
    // events are previewed, or the user is told there are none.
    for (int id : FManifestos) {
        Selecionar(id);
        // Skips manifests whose event printing is disabled, so only those that went through the
        // authorizer are checked.
        if (!FJanela->actImprimirEventos->isEnabled())
            continue;
        const int eventos =
            FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {id});
        FPaginasPreview = -1;
        FInteracao.Mensagens.clear();
        FJanela->actImprimirEventos->trigger();
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        if (eventos == 0) {
            QCOMPARE(FInteracao.Mensagens.value(0), u"Eventos: Nenhum evento registrado para este MDF-e."_s);
            QCOMPARE(FPaginasPreview, -1);
        } else {
            // Each stored event prints as one page, so a manifest with one closing event previews
            // one page.
            QCOMPARE(FPaginasPreview, eventos); // one page per event
        }
    }
}

void TstManutencaoMDFe::carregamentoPosterior()
{
    // An approved manifest with carregamento posterior and no inclusion yet.
    const int id = 960;
    // 960 lies outside the IDs the composed manifests use; the row is deleted before and after.
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, "
                 u"IND_CARREGA_POSTERIOR) VALUES (1, ?, 1, CURRENT_TIMESTAMP, 'E', 'S')"_s,
                 {id});
    FJanela->btnAtualizar->click();
    Selecionar(id);
    QVERIFY(FJanela->actIncluirDFe->isEnabled());
    // Before any inclusion, the manifest may still be cancelled.
    QVERIFY(FJanela->btnMDFEcancelar->isEnabled());
    // It cannot be closed before an inclusion: a warning, and nothing opens.
    FInteracao.Mensagens.clear();
    FJanela->btnMDFEencerrar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(
        FInteracao.Mensagens.value(0),
        u"Atenção: MDF-e com carregamento posterior só pode ser encerrado depois da inclusão de ao menos um "
        u"DF-e (evento de inclusão de DF-e)."_s);
    QCOMPARE(Situacao(id), u"E"_s);
    // After an inclusion it can no longer be cancelled.
    FBanco->Exec(
        u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, SEQUENCIA, STATUS) "
        u"VALUES (1, ?, 1, 1, 'INCDFE', 1, 135)"_s,
        {id});
    FJanela->btnAtualizar->click();
    Selecionar(id);
    // After the inclusion, cancelling is off and closing is on.
    QVERIFY(!FJanela->btnMDFEcancelar->isEnabled());
    QVERIFY(FJanela->btnMDFEencerrar->isEnabled());
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FJanela->btnAtualizar->click();
}

void TstManutencaoMDFe::pagamentoOperacao_data()
{
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("proprietario");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("pago");
    QTest::addColumn<bool>("habilitado");
    // Each later row changes one condition of this enabled case: the state, the owner type, the
    // owner flag, or a payment event already stored.
    QTest::newRow("approved, TAC Agregado") << u"E"_s << u"S"_s << 0 << false << true;
    QTest::newRow("closed, TAC Agregado") << u"F"_s << u"S"_s << 0 << false << true;
    QTest::newRow("cancelled") << u"C"_s << u"S"_s << 0 << false << false;
    QTest::newRow("TAC Independente") << u"E"_s << u"S"_s << 1 << false << false;
    QTest::newRow("own vehicle") << u"E"_s << u"N"_s << 0 << false << false;
    QTest::newRow("already paid") << u"E"_s << u"S"_s << 0 << true << false;
}

void TstManutencaoMDFe::pagamentoOperacao()
{
    QFETCH(QString, situacao);
    QFETCH(QString, proprietario);
    QFETCH(int, tipo);
    QFETCH(bool, pago);
    QFETCH(bool, habilitado);
    const int id = 970;
    // Events first, then the manifest, so each data row starts from nothing.
    FBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {id});
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FBanco->Exec(
        u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, EMI_N_PROP, "
        u"EMI_N_PROP_TIPO) VALUES (1, ?, 1, CURRENT_TIMESTAMP, ?, ?, ?)"_s,
        {id, situacao, proprietario, tipo});
    // A processed XML for the windows the items open (its content does not matter here).
    FBanco->Exec(u"UPDATE MDFE SET XML_STRING_PROTOCOLO = ? WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s,
                 {u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"/>"_s, id});
    if (pago)
        FBanco->Exec(
            u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, SEQUENCIA, "
            u"STATUS) VALUES (1, ?, 1, 1, 'PAGTO', 1, 135)"_s,
            {id});
    FJanela->btnAtualizar->click();
    Selecionar(id);
    // The payment item is enabled only for the first two rows: an approved or closed manifest with
    // owner flag 'S', owner type 0 and no payment event stored.
    QCOMPARE(FJanela->actPagamentoOperacao->text(), u"Pagamento da Operação de Transporte..."_s);
    QCOMPARE(FJanela->actPagamentoOperacao->isEnabled(), habilitado);
    // The change of the payment: any approved or closed manifest.
    QCOMPARE(FJanela->actAlteracaoPagamento->text(), u"Alteração do Pagamento do Serviço..."_s);
    QCOMPARE(FJanela->actAlteracaoPagamento->isEnabled(), situacao != u"C"_s);
    // An enabled item opens its window (closed manifests included).
    const auto abre = [&](QAction* aItem, const QString& aTitulo) {
        // Triggers the item, catches the modal window it shows, records the title and closes the
        // window with reject; the title must be the expected one.
        QString aberta;
        TQuandoModal janela([&](QWidget* w) {
            aberta = w->windowTitle();
            if (auto* d = qobject_cast<TfrmDefault*>(w)) {
                d->SetFecharOK(true);
                d->reject();
            }
        });
        aItem->trigger();
        QCOMPARE(aberta, aTitulo);
    };
    if (habilitado)
        abre(FJanela->actPagamentoOperacao, u"Pagamento da Operação de Transporte"_s);
    if (situacao != u"C"_s)
        abre(FJanela->actAlteracaoPagamento, u"Alteração do Pagamento do Serviço de Transporte"_s);
    // Events, then the manifest, then a refresh, so the list no longer holds row 970.
    FBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {id});
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
    FJanela->btnAtualizar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
}

void TstManutencaoMDFe::prazoDaInclusao()
{
    // A fixed "now": the rows are dated from it, not from the wall clock.
    const QDateTime agora(QDate(2026, 3, 10), QTime(12, 0));
    // Rows are listed once 144 hours have passed, with the deadline at 168 and the oldest first.
    // 962, at 170 hours, is late. 961, at 150.5 hours, has 17.5 hours left, shown as 17 h because
    // partial hours are dropped.
    struct TLinha
    {
        int ID;
        qint64 Minutos; // before agora
        const char* Situacao;
        bool Incluiu;
    };
    const QList<TLinha> linhas{
        {961, 150 * 60 + 30, "E", false}, // 17 h 30 min left
        {962, 170 * 60, "E", false},      // late
        {963, 100 * 60, "E", false},      // under 144 hours: not yet
        {964, 200 * 60, "E", true},       // has an inclusion
        {965, 200 * 60, "C", false},      // cancelled
    };
    for (const TLinha& l : linhas) {
        FBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {l.ID});
        FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {l.ID});
        FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, "
                     u"IND_CARREGA_POSTERIOR) VALUES (1, ?, 1, ?, ?, 'S')"_s,
                     {l.ID, agora.addSecs(-l.Minutos * 60), QString::fromLatin1(l.Situacao)});
        if (l.Incluiu)
            FBanco->Exec(
                u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, SEQUENCIA, "
                u"STATUS) VALUES (1, ?, 1, 1, 'INCDFE', 1, 135)"_s,
                {l.ID});
    }
    FInteracao.Mensagens.clear();
    // AvisarCarregamentoPosterior measures from the instant passed in, so the result does not
    // depend on when the test runs.
    FJanela->AvisarCarregamentoPosterior(agora);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FInteracao.Mensagens,
             QStringList{u"Atenção: MDF-e com carregamento posterior sem inclusão de DF-e:\n"
                         u"Série 1 Número 962: prazo de 168 horas vencido\n"
                         u"Série 1 Número 961: faltam 17 h\n"
                         u"Após 168 horas a SEFAZ rejeita novos MDF-e do emitente (712). Inclua as NF-e ou "
                         u"cancele o MDF-e."_s});
    // Three days earlier none has passed 144 hours: no box.
    FInteracao.Mensagens.clear();
    // Three days earlier, 961 is 78.5 hours old and 962 is 98 hours old, both under 144.
    FJanela->AvisarCarregamentoPosterior(agora.addDays(-3));
    QVERIFY(FInteracao.Mensagens.isEmpty());
    // "Atualizar" shows it too (these rows are long past any deadline now).
    FJanela->btnAtualizar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Measured from the real clock, 961 is late as well, and 964 stays out because it has an
    // inclusion.
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    QVERIFY(FInteracao.Mensagens.first().contains(u"Série 1 Número 961: prazo de 168 horas vencido"_s));
    QVERIFY(!FInteracao.Mensagens.first().contains(u"Número 964"_s));
    for (const TLinha& l : linhas) {
        FBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {l.ID});
        FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {l.ID});
    }
    FInteracao.Mensagens.clear();
    FJanela->btnAtualizar->click();
    // With the rows gone, a refresh must show no box at all.
    QVERIFY(FInteracao.Mensagens.isEmpty());
}

void TstManutencaoMDFe::contingencia()
{
    // A new open manifest on a plate of its own.
    const int id = Compor(u"QRS6T78"_s);
    FJanela->btnAtualizar->click();
    Selecionar(id);
    QVERIFY(FJanela->btnMDFEcontingencia->isEnabled());
    QCOMPARE(FJanela->btnMDFEcontingencia->text(), u"Emitir em Contingência"_s);
    QCOMPARE(FJanela->btnMDFEcontingencia->toolTip(),
             u"Emitir o MDF-e em contingência off-line (sem comunicação com a SEFAZ)"_s);

    // The tax administration out of reach until cleared.
    simulador::Controle(u"/fault?kind=drop&process=0&count=0"_s);
    // First No: the question is recorded and nothing changes.
    FInteracao.Resposta = false;
    FJanela->btnMDFEcontingencia->click();
    QCOMPARE(
        FInteracao.Perguntas.last(),
        u"Contingência: A emissão em contingência só deve ser usada quando não for possível transmitir o "
        u"MDF-e à SEFAZ. O MDF-e terá de ser transmitido em até 168 horas. Deseja emitir o MDF-e em "
        u"contingência ?"_s);
    QCOMPARE(Situacao(id), u"A"_s);
    FInteracao.Resposta = true;
    FPaginasPreview = -1;
    // The screenshot name is switched for this preview only and restored right after the click.
    FArquivoPreview = u"manutencao-contingencia-damdfe.png"_s;
    FJanela->btnMDFEcontingencia->click();
    FArquivoPreview = u"manutencao-visualizar.png"_s;
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(id), u"P"_s);
    const QString chave = Coluna(id, u"XML_CHAVE"_s);
    QCOMPARE(chave.size(), 44);
    // The 44-character key must carry '2' at index 34, the same value the exported XML holds in
    // tpEmis below.
    QCOMPARE(chave.at(34), u'2');
    QVERIFY2(
        FInteracao.Mensagens.last().startsWith(
            u"Contingência: MDF-e emitido em contingência. Transmita-o à SEFAZ pelo botão Enviar MDF-e"_s),
        qPrintable(FInteracao.Mensagens.join(u'\n')));
    // FMensagensNoPreview is the message count when the preview opened. It equals the final count
    // minus one, so exactly one message, the deadline, came after the DAMDFE.
    QVERIFY2(FPaginasPreview > 0, "the DAMDFE of the contingency was not shown");
    // The DAMDFE first, then the deadline.
    QCOMPARE(FMensagensNoPreview, FInteracao.Mensagens.size() - 1);
    // The list stays on it, pending: to be transmitted, consulted, printed and exported only.
    QCOMPARE(FJanela->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), id);
    // The list stays on the new manifest.
    QCOMPARE(SituacaoNaLista(), u"Pendente"_s);
    QVERIFY(FJanela->btnMDFEenviar->isEnabled());
    QVERIFY(FJanela->btnMDFEconsultar->isEnabled());
    // Issuing in contingency, closing, cancelling, editing and deleting are all off for a pending
    // manifest.
    for (QWidget* b :
         std::initializer_list<QWidget*>{FJanela->btnMDFEcontingencia, FJanela->btnMDFEencerrar,
                                         FJanela->btnMDFEcancelar, FJanela->btnAlterar, FJanela->btnExcluir})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));

    // The exported XML is the signed one as stored, with the QR-code signature.
    QTemporaryDir destino;
    const QString arquivo = destino.filePath(u"contingencia.xml"_s);
    FJanela->EscolherArquivo = [&](const QString&, const QString&, const QString&) { return arquivo; };
    FJanela->btnMDFExmlEXPORT->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray gravado = f.readAll();
    // The check runs on the raw file bytes, so the ampersand of the QR-code parameter appears
    // escaped as it does in XML.
    QVERIFY(gravado.contains("&amp;sign="));
    QVERIFY(gravado.contains((u"MDFe"_s + chave).toUtf8()));
    QVERIFY(gravado.contains("<tpEmis>2</tpEmis>"));

    // Still out of reach: the transmission fails and the manifest stays pending.
    FJanela->btnMDFEenviar->click();
    QCOMPARE(Situacao(id), u"P"_s);
    // The errors of the failed transmission are expected and dropped.
    FErros.clear();

    simulador::Controle(u"/faults/clear"_s);
    // Consulted before its transmission: not there yet, still pending.
    FInteracao.Mensagens.clear();
    // The contingency manifest is consulted after the faults are cleared but before it has been
    // transmitted.
    FJanela->btnMDFEconsultar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(FInteracao.Mensagens.join(u'\n').contains(
                 u"O MDF-e emitido em contingência ainda não foi transmitido à SEFAZ."_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(id), u"P"_s);
    QCOMPARE(SituacaoNaLista(), u"Pendente"_s);
    // A change that did not go through the editor (which drops the signed
    // XML) does not reach the manifest: it travels as signed and printed.
    FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = 'ZZZ9Z99' WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {id});
    FInteracao.Mensagens.clear();
    FJanela->btnMDFEenviar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(
        FInteracao.Mensagens.contains(u"Aviso!: MDF-e emitido em contingência autorizado com sucesso!"_s),
        qPrintable(FInteracao.Mensagens.join(u'\n')));
    // Approved with its original key, although the plate in the table had changed.
    QCOMPARE(Situacao(id), u"E"_s);
    QCOMPARE(Coluna(id, u"XML_CHAVE"_s), chave);
    QCOMPARE(SituacaoNaLista(), u"Autorizado"_s);
    const QString processado = Coluna(id, u"XML_STRING_PROTOCOLO"_s);
    // The processed XML shows the plate it was signed with, not the one written to the table
    // afterwards.
    QVERIFY2(processado.contains(u"<placa>QRS6T78</placa>"_s) && !processado.contains(u"ZZZ9Z99"_s),
             qPrintable(processado.left(400)));
    QVERIFY(!FJanela->btnMDFEcontingencia->isEnabled());
}

void TstManutencaoMDFe::contingenciaCorrigida()
{
    // A truck whose manifest was approved and not closed: the authorizer
    // refuses another manifest for the same plate (611).
    const int aprovado = Compor(u"UVW7X89"_s);
    // Both manifests share one plate. The first is approved so that the second meets the refusal.
    const int id = Compor(u"UVW7X89"_s);
    FJanela->btnAtualizar->click();
    Selecionar(aprovado);
    FJanela->btnMDFEenviar->click();
    QCOMPARE(Situacao(aprovado), u"E"_s);
    Selecionar(id);
    FJanela->btnMDFEcontingencia->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(id), u"P"_s);
    const QString chave = Coluna(id, u"XML_CHAVE"_s);
    const QString emissao = Coluna(id, u"DATAHORA_EMISSAO"_s);
    // Not refused yet: neither changed nor deleted.
    QVERIFY(!FJanela->btnAlterar->isEnabled());
    // Issued in contingency and not yet refused, the manifest cannot be deleted either.
    QVERIFY(!FJanela->btnExcluir->isEnabled());

    FInteracao.Mensagens.clear();
    FJanela->btnMDFEenviar->click();
    QVERIFY2(FInteracao.Mensagens.join(u'\n').contains(u"611"_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(id), u"P"_s);
    QCOMPARE(Coluna(id, u"XML_STATUS_CODIGO"_s), u"611"_s);
    // The list stays on the refused manifest. Only after the refusal is editing allowed, while
    // deleting stays off.
    QCOMPARE(FJanela->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), id);
    QVERIFY(FJanela->btnAlterar->isEnabled());
    QVERIFY(!FJanela->btnExcluir->isEnabled());
    // "Atualizar" keeps the same rules.
    FJanela->btnAtualizar->click();
    Selecionar(id);
    QVERIFY(FJanela->btnAlterar->isEnabled());
    QVERIFY(!FJanela->btnExcluir->isEnabled());
    Selecionar(aprovado);
    // The approved manifest on the same plate cannot be edited.
    QVERIFY(!FJanela->btnAlterar->isEnabled());
    Selecionar(id);

    // Never deleted: neither through the data module's check nor through
    // its save of the editing family.
    QString recusa;
    try {
        // The data module's check must throw with the exact reason naming the manifest and its
        // Pendente state.
        FDtm->VerificarAlteracao(id, 1, true);
    } catch (const std::exception& e) {
        recusa = TErroGeral::Mensagem(e);
    }
    QCOMPARE(recusa, u"O MDF-e %1 série 1 foi emitido em contingência (situação: Pendente) e não pode ser "
                     u"excluído."_s.arg(id));
    recusa.clear();
    // Opens the data module's manifest table on this ID, marks the row deleted and saves. The save
    // must throw; Cancelar then drops the pending deletion, and the table is closed again for
    // later code.
    RecordSet* tab = FDtm->tabMDFE();
    tab->Fechar();
    tab->SetParametro(u"ID_MDFE"_s, id);
    tab->Abrir();
    QVERIFY(!tab->Vazio());
    tab->Excluir();
    try {
        FDtm->Salvar();
    } catch (const std::exception& e) {
        recusa = TErroGeral::Mensagem(e);
    }
    FDtm->Cancelar();
    tab->Fechar();
    QVERIFY2(recusa.contains(u"não pode ser excluído"_s), qPrintable(recusa));
    QCOMPARE(Situacao(id), u"P"_s);

    // Corrected in the editor: the key's fields stay as issued; the signed
    // XML is dropped, to be signed anew at the next sending.
    QStringList falhas;
    TQuandoModal editor([&](QWidget* w) {
        auto* e = qobject_cast<TfrmMDFEcadastro*>(w);
        if (!e) {
            falhas << u"não é o editor"_s;
            return;
        }
        if (!e->edtDataEmissao->isReadOnly() || !e->edtSerie->isReadOnly() || !e->edtNumero->isReadOnly())
            falhas << u"campos da chave editáveis"_s;
        if (e->edtNumero->text() != QString::number(id))
            falhas << u"número mostrado: "_s + e->edtNumero->text();
        // A plate one character away from the approved truck's, so the same-plate refusal no
        // longer applies.
        e->edtPlaca->setText(u"UVW7X90"_s);
        e->btnConfirmar->click();
    });
    FJanela->btnAlterar->click();
    QVERIFY(editor.Executou());
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Coluna(id, u"VEICULO_PLACA"_s), u"UVW7X90"_s);
    QCOMPARE(Situacao(id), u"P"_s);
    QVERIFY(Coluna(id, u"XML_STRING"_s).isEmpty());
    // The issue time, one of the fields of the key, is unchanged.
    QCOMPARE(Coluna(id, u"DATAHORA_EMISSAO"_s), emissao);

    // Sent again: signed anew with the same key, the reprint asked for, approved.
    Selecionar(id);
    FInteracao.Mensagens.clear();
    FJanela->btnMDFEenviar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(FInteracao.Mensagens.contains(u"Aviso!: Os dados do MDF-e foram alterados: imprima novamente o "
                                           u"DAMDFE de contingência para acompanhar a carga."_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QVERIFY2(
        FInteracao.Mensagens.contains(u"Aviso!: MDF-e emitido em contingência autorizado com sucesso!"_s),
        qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(id), u"E"_s);
    // The manifest was signed anew, yet it keeps the key it was issued with.
    QCOMPARE(Coluna(id, u"XML_CHAVE"_s), chave);
    QVERIFY(!FJanela->btnAlterar->isEnabled());
}

void TstManutencaoMDFe::contingenciaOferecida()
{
    const QString confirmacao = u"Confirmação: Deseja realmente validar a MDF-e ?"_s;
    const QString pergunta =
        u"Contingência: A emissão em contingência só deve ser usada quando não for possível transmitir o "
        u"MDF-e à SEFAZ. O MDF-e terá de ser transmitido em até 168 horas. Deseja emitir o MDF-e em "
        u"contingência ?"_s;
    // One send: refresh, select, clear the recorded questions and messages, queue the answers,
    // reset the preview marker and click Enviar. Errors are dropped afterwards, since several of
    // these sends fail on purpose.
    const auto enviar = [&](int aID, QList<bool> aRespostas) {
        FJanela->btnAtualizar->click();
        Selecionar(aID);
        FInteracao.Perguntas.clear();
        FInteracao.Mensagens.clear();
        FInteracao.Respostas = aRespostas;
        FPaginasPreview = -1;
        FJanela->btnMDFEenviar->click();
        FErros.clear();
    };

    // The sending lost on its way, and the consultation that follows finds
    // nothing: contingency is offered; No leaves the manifest open.
    const int id = Compor(u"XYZ1A23"_s);
    simulador::Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop&process=0"_s);
    // {true, false} pairs with the two questions expected: Yes to the confirmation, No to the
    // contingency offer.
    enviar(id, {true, false});
    QCOMPARE(FInteracao.Perguntas, (QStringList{confirmacao, pergunta}));
    QVERIFY2(FInteracao.Mensagens.join(u'\n').contains(u"Sem resposta da SEFAZ."_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(id), u"A"_s);
    QCOMPARE(Coluna(id, u"XML_STATUS_CODIGO"_s), u"217"_s);
    QCOMPARE(Coluna(id, u"ID_FORMA_EMISSAO"_s), u"0"_s);
    // No preview opened: nothing of the offer was applied.
    QCOMPARE(FPaginasPreview, -1);
    // Yes: issued in contingency and its DAMDFE shown; no earlier attempt kept.
    simulador::Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop&process=0"_s);
    // The fault is set again before the second attempt; this time Yes takes the offer.
    enviar(id, {true, true});
    QCOMPARE(FInteracao.Perguntas, (QStringList{confirmacao, pergunta}));
    QCOMPARE(Situacao(id), u"P"_s);
    QCOMPARE(Coluna(id, u"XML_CHAVE"_s).at(34), u'2');
    // The lost normal attempt left no earlier key to keep.
    QVERIFY(Coluna(id, u"XML_CHAVE_ANTERIOR"_s).isEmpty());
    QVERIFY2(FPaginasPreview > 0, "the DAMDFE of the contingency was not shown");
    QCOMPARE(SituacaoNaLista(), u"Pendente"_s);

    // Registered although the answer was lost: the consultation finds it
    // approved, and nothing is offered.
    const int recebido = Compor(u"XYZ1A24"_s);
    simulador::Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop&process=1"_s);
    enviar(recebido, {true});
    // Only the confirmation was asked: the consultation found the approval, so nothing was
    // offered.
    QCOMPARE(FInteracao.Perguntas, QStringList{confirmacao});
    QCOMPARE(Situacao(recebido), u"E"_s);

    // Everything out of reach: no verdict either way, nothing offered (the
    // message points to the button). Issued in contingency then, the
    // unsettled attempt is consulted again (still out of reach) and kept.
    const int foraDoAr = Compor(u"XYZ1A25"_s);
    simulador::Controle(u"/fault?kind=drop&process=0&count=0"_s);
    enviar(foraDoAr, {true});
    QCOMPARE(FInteracao.Perguntas, QStringList{confirmacao});
    QVERIFY2(FInteracao.Mensagens.join(u'\n').contains(u"use o botão Emitir em Contingência"_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(foraDoAr), u"A"_s);
    // The normal attempt's key is kept so that it can be compared with XML_CHAVE_ANTERIOR after
    // the contingency issue.
    const QString chaveNormal = Coluna(foraDoAr, u"XML_CHAVE"_s);
    QCOMPARE(chaveNormal.size(), 44);
    FInteracao.Resposta = true;
    FJanela->btnMDFEcontingencia->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(foraDoAr), u"P"_s);
    QCOMPARE(Coluna(foraDoAr, u"XML_CHAVE_ANTERIOR"_s), chaveNormal);
    simulador::Controle(u"/faults/clear"_s);

    // Registered, the answer and the consultation lost; when contingency is
    // asked for later, the consultation finds the approval: nothing is issued.
    const int aprovado = Compor(u"XYZ1A26"_s);
    // Two faults together: the send is registered but its answer is lost, and the consultation is
    // lost as well, so the manifest stays 'A'.
    simulador::Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop&process=1"_s);
    simulador::Controle(u"/fault?service=MDFeConsulta&kind=drop&process=0"_s);
    enviar(aprovado, {true});
    QCOMPARE(FInteracao.Perguntas, QStringList{confirmacao});
    QCOMPARE(Situacao(aprovado), u"A"_s);
    simulador::Controle(u"/faults/clear"_s);
    FInteracao.Mensagens.clear();
    FPaginasPreview = -1;
    FJanela->btnMDFEcontingencia->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(
        FInteracao.Mensagens.contains(
            u"Contingência: O MDF-e já havia sido autorizado pela SEFAZ na transmissão normal. A emissão "
            u"em contingência não é necessária."_s),
        qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(aprovado), u"E"_s);
    // The key keeps '1' at index 34, not the contingency '2', since nothing new was issued.
    QCOMPARE(Coluna(aprovado, u"XML_CHAVE"_s).at(34), u'1');
    QCOMPARE(FPaginasPreview, -1);
    QCOMPARE(SituacaoNaLista(), u"Autorizado"_s);

    // Back in reach, the pending ones are transmitted and approved with the
    // keys printed (the earlier normal attempt was never registered).
    for (const int pendente : {id, foraDoAr}) {
        const QString chave = Coluna(pendente, u"XML_CHAVE"_s);
        enviar(pendente, {true});
        QCOMPARE(FInteracao.Perguntas, QStringList{confirmacao});
        QVERIFY2(
            FInteracao.Mensagens.contains(u"Aviso!: MDF-e emitido em contingência autorizado com sucesso!"_s),
            qPrintable(FInteracao.Mensagens.join(u'\n')));
        QCOMPARE(Situacao(pendente), u"E"_s);
        QCOMPARE(Coluna(pendente, u"XML_CHAVE"_s), chave);
    }
}

void TstManutencaoMDFe::prazoDaContingencia()
{
    // A fixed "now": the rows are dated from it, not from the wall clock.
    const QDateTime agora(QDate(2026, 3, 10), QTime(12, 0));
    // Against the 168-hour deadline: 10 hours ago leaves 158 h; 150.5 hours ago leaves 17.5, shown
    // as 17 h; 170 hours ago is late; 974 is approved and not listed.
    const QList<QPair<int, qint64>> linhas{
        {971, 10 * 60},       // 158 h left
        {972, 150 * 60 + 30}, // 17 h 30 min left
        {973, 170 * 60},      // late
        {974, 20 * 60},       // approved: not listed
    };
    for (const auto& [id, minutos] : linhas) {
        FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {id});
        FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                     u"VALUES (1, ?, 1, ?, ?)"_s,
                     {id, agora.addSecs(-minutos * 60), id == 974 ? u"E"_s : u"P"_s});
    }
    FInteracao.Mensagens.clear();
    FInteracao.Tipos.clear();
    FJanela->AvisarContingencia(agora);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Listed oldest first, so the late 973 leads and 971 comes last.
    QCOMPARE(FInteracao.Mensagens,
             QStringList{u"Contingência: MDF-e emitidos em contingência aguardando transmissão:\n"
                         u"Série 1 Número 973: emitido em 03/03/2026 10:00, prazo de 168 horas vencido em "
                         u"10/03/2026 10:00\n"
                         u"Série 1 Número 972: emitido em 04/03/2026 05:30, transmitir até 11/03/2026 05:30 "
                         u"(faltam 17 h)\n"
                         u"Série 1 Número 971: emitido em 10/03/2026 02:00, transmitir até 17/03/2026 02:00 "
                         u"(faltam 158 h)\n"
                         u"Transmita-os pelo botão Enviar MDF-e."_s});
    // One late row makes the whole box a warning (Aviso).
    QCOMPARE(FInteracao.Tipos, QList<IInteracaoMDFe::TTipoMensagem>{IInteracaoMDFe::TTipoMensagem::Aviso});

    // Only ones with a day or more left: an information.
    FInteracao.Mensagens.clear();
    FInteracao.Tipos.clear();
    // The new now is 148 hours before agora. 973, issued 170 hours before agora, is then 22 hours
    // old with 146 h left, more than a day, so the box is only information.
    FJanela->AvisarContingencia(agora.addDays(-7).addSecs(20 * 3600));
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    QVERIFY(FInteracao.Mensagens.first().contains(
        u"Série 1 Número 973: emitido em 03/03/2026 10:00, transmitir até 10/03/2026 10:00 (faltam 146 h)"_s));
    QCOMPARE(FInteracao.Tipos,
             QList<IInteracaoMDFe::TTipoMensagem>{IInteracaoMDFe::TTipoMensagem::Informacao});

    // "Atualizar" shows it too (these rows are long late now).
    FInteracao.Mensagens.clear();
    FJanela->btnAtualizar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Measured from the real clock, even 971 is past its deadline.
    QVERIFY(!FInteracao.Mensagens.isEmpty());
    QVERIFY(FInteracao.Mensagens.first().startsWith(u"Contingência: MDF-e emitidos em contingência"_s));
    QVERIFY(FInteracao.Mensagens.first().contains(
        u"Série 1 Número 971: emitido em 10/03/2026 02:00, prazo de 168 horas vencido em 17/03/2026 02:00"_s));

    // Without the window (a company just made current): both boxes, the
    // contingency one first, then the carregamento posterior one.
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 975"_s);
    // Row 975 was issued 150 hours before agora with carregamento posterior: 168 minus 150 leaves
    // 18 h, shown in the second box.
    FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO, "
                 u"IND_CARREGA_POSTERIOR) VALUES (1, 975, 1, ?, 'E', 'S')"_s,
                 {agora.addSecs(-150 * 3600)});
    FInteracao.Mensagens.clear();
    // Static: it is called with the data module alone, with no window involved.
    TfrmMDFEmanutencao::AvisarPrazos(FDtm.get(), agora);
    QCOMPARE(FInteracao.Mensagens.size(), 2);
    QVERIFY2(FInteracao.Mensagens.at(0).startsWith(u"Contingência: MDF-e emitidos em contingência"_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QVERIFY2(FInteracao.Mensagens.at(1).startsWith(
                 u"Atenção: MDF-e com carregamento posterior sem inclusão de DF-e:\nSérie 1 Número 975: "
                 u"faltam 18 h"_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 975"_s);

    for (const auto& l : linhas)
        FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = ?"_s, {l.first});
    FInteracao.Mensagens.clear();
    FJanela->btnAtualizar->click();
    QVERIFY(FInteracao.Mensagens.isEmpty());
}

void TstManutencaoMDFe::prazoNoFusoDaEmpresa()
{
    // Issue times are stored on the clock of the company's zone: the deadline
    // counts from "now" on that clock, not on the machine's. The zone chosen
    // differs from the machine's so that the two clocks disagree.
    const bool maquinaMenos5 = QDateTime::currentDateTime().offsetFromUtc() == -5 * 3600;
    // The current zone settings are read before the change and written back right after the
    // refresh, ahead of any check, so a failing check leaves the configuration as it was found.
    const int modo =
        FBanco->Contar(u"SELECT COALESCE(TIME_ZONE_MODO, 0) FROM CERTIFICADO_CONFIG WHERE ID_MODELO = 58"_s);
    const int manual = FBanco->Contar(
        u"SELECT COALESCE(TIME_ZONE_MANUAL, 1) FROM CERTIFICADO_CONFIG WHERE ID_MODELO = 58"_s);
    FBanco->Exec(
        u"UPDATE CERTIFICADO_CONFIG SET TIME_ZONE_MODO = 2, TIME_ZONE_MANUAL = ? WHERE ID_MODELO = 58"_s,
        {maquinaMenos5 ? 0 : 3});
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 976"_s);
    // Issued an hour earlier by the company's clock, as AgoraNoFuso gives it.
    const QDateTime emissao = FDtm->AgoraNoFuso().addSecs(-3600);
    FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                 u"VALUES (1, 976, 1, ?, 'P')"_s,
                 {emissao});
    FInteracao.Mensagens.clear();
    FJanela->btnAtualizar->click();
    FBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 976"_s);
    FBanco->Exec(
        u"UPDATE CERTIFICADO_CONFIG SET TIME_ZONE_MODO = ?, TIME_ZONE_MANUAL = ? WHERE ID_MODELO = 58"_s,
        {modo, manual});
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    // 168 minus 1 is 167 hours, but a little time passes before the refresh measures, so about
    // 166.99 is shown as 166 with partial hours dropped.
    QVERIFY2(FInteracao.Mensagens.first().contains(
                 u"Série 1 Número 976: emitido em %1, transmitir até %2 (faltam 166 h)"_s.arg(
                     emissao.toString(u"dd/MM/yyyy hh:mm"_s),
                     emissao.addSecs(168 * 3600).toString(u"dd/MM/yyyy hh:mm"_s))),
             qPrintable(FInteracao.Mensagens.first()));
}

void TstManutencaoMDFe::contingenciaAtrasada()
{
    // Issued in contingency now, transmitted 170 hours later (the tax
    // administration's clock moved on): shown late, and still approved,
    // while a normal manifest issued as long before is refused (228).
    const int id = Compor(u"LMN2O34"_s);
    const int normal = Compor(u"LMN2O35"_s);
    FJanela->btnAtualizar->click();
    Selecionar(id);
    FInteracao.Resposta = true;
    FJanela->btnMDFEcontingencia->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Situacao(id), u"P"_s);
    const QString chave = Coluna(id, u"XML_CHAVE"_s);

    // 170 hours, two past the 168-hour deadline.
    constexpr qint64 Atraso = 170 * 3600;
    FInteracao.Mensagens.clear();
    FInteracao.Tipos.clear();
    // Measured from 170 hours ahead of the real clock, the manifest just issued is late, so the
    // box is a warning.
    FJanela->AvisarContingencia(QDateTime::currentDateTime().addSecs(Atraso));
    QCOMPARE(FInteracao.Mensagens.size(), 1);
    QVERIFY2(FInteracao.Mensagens.first().contains(u"Série 1 Número %1: emitido em "_s.arg(id)) &&
                 FInteracao.Mensagens.first().contains(u"prazo de 168 horas vencido em"_s),
             qPrintable(FInteracao.Mensagens.first()));
    QCOMPARE(FInteracao.Tipos, QList<IInteracaoMDFe::TTipoMensagem>{IInteracaoMDFe::TTipoMensagem::Aviso});

    // The simulator's clock moves ahead by the same amount. The normal manifest, issued now, is
    // then refused with 228 and stays open.
    simulador::Controle(u"/clock?advance=%1"_s.arg(Atraso));
    Selecionar(normal);
    FInteracao.Mensagens.clear();
    FJanela->btnMDFEenviar->click();
    FErros.clear();
    QVERIFY2(FInteracao.Mensagens.join(u'\n').contains(u"228"_s),
             qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(normal), u"A"_s);

    Selecionar(id);
    FInteracao.Mensagens.clear();
    FJanela->btnMDFEenviar->click();
    // The clock is moved back right after the click, before any check, so a failing check cannot
    // leave the simulator ahead for later slots.
    simulador::Controle(u"/clock?advance=%1"_s.arg(-Atraso));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(
        FInteracao.Mensagens.contains(u"Aviso!: MDF-e emitido em contingência autorizado com sucesso!"_s),
        qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(Situacao(id), u"E"_s);
    QCOMPARE(Coluna(id, u"XML_CHAVE"_s), chave);
}

void TstManutencaoMDFe::larguraDosComandos()
{
    // Beside the main window's navigation bar on a 1366-pixel screen: the
    // window fits 880 pixels, every command whole, the manifest's flow on a
    // line of its own above the record commands.
    FPainel->resize(880, 560);
    QTest::qWait(50);
    QVERIFY2(FJanela->width() <= 880, qPrintable(QString::number(FJanela->width())));
    QVERIFY2(FJanela->minimumSizeHint().width() <= 880,
             qPrintable(QString::number(FJanela->minimumSizeHint().width())));
    const QList<QAbstractButton*> comandos{
        FJanela->btnInserir,       FJanela->btnAlterar,          FJanela->btnExcluir,
        FJanela->btnMDFEduplicar,  FJanela->btnAtualizar,        FJanela->btnSTATUSconsultar,
        FJanela->btnMDFEconsultar, FJanela->btnMDFEimprimir,     FJanela->btnMDFEvisualizar,
        FJanela->btnMDFEpdfEXPORT, FJanela->btnMDFExmlEXPORT,    FJanela->btnSair,
        FJanela->btnMDFEenviar,    FJanela->btnMDFEcontingencia, FJanela->btnMDFEencerrar,
        FJanela->btnMDFEcancelar,  FJanela->btnMDFEeventos};
    for (QAbstractButton* b : comandos) {
        QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        // Each button must be at least as wide as its size hint, so no label is cut, and lie
        // wholly inside the window.
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
        const QRect r(b->mapTo(FJanela, QPoint(0, 0)), b->size());
        QVERIFY2(FJanela->rect().contains(r), qPrintable(b->objectName()));
    }
    // Centres within 2 pixels vertically put Enviar and Eventos on one row, and Enviar above
    // Inserir puts that row above the record commands.
    QVERIFY(std::abs(FJanela->btnMDFEenviar->geometry().center().y() -
                     FJanela->btnMDFEeventos->geometry().center().y()) <= 2);
    QVERIFY(FJanela->btnMDFEenviar->mapTo(FJanela, QPoint(0, 0)).y() <
            FJanela->btnInserir->mapTo(FJanela, QPoint(0, 0)).y());
    // Back to the wide layout for the slots that follow.
    FPainel->resize(1180, 560);
}

void TstManutencaoMDFe::capturaDeTela()
{
    const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR");
    // The slot does nothing without a screenshot folder.
    if (pasta.isEmpty())
        QSKIP("KARVO_SCREENSHOT_DIR not set");
    // One row in every state for the picture.
    FBanco->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                 u"VALUES (1, 50, 1, CURRENT_TIMESTAMP, 'D')"_s);
    // A refresh loads the denied row; FManifestos[3] is selected, and the list is captured wide
    // and then narrow before the panel is restored.
    FJanela->btnAtualizar->click();
    Selecionar(FManifestos[3]);
    QTest::qWait(100);
    QVERIFY(FPainel->grab().save(pasta + u"/manutencao-lista.png"_s));
    FPainel->resize(880, 560);
    QTest::qWait(100);
    QVERIFY(FPainel->grab().save(pasta + u"/manutencao-lista-estreita.png"_s));
    FPainel->resize(1180, 560);
}

QTEST_MAIN(TstManutencaoMDFe)
#include "tst_manutencao_mdfe.moc"
