// The manifest editor and its sub-editors driven offscreen on a real embedded
// database: a complete road manifest composed through the windows from the
// management window's "Inserir", confirmed, then sent from the management
// window against the local simulator; the checks of
// "Confirmar" in their order; cancelling and a refused save; the quick entry
// of documents (keys pasted or read by a barcode reader, XML files).
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeSSL.h"
#include "security/TDadosCertificado.h"
#include "tests/data/BancoTeste.h"
#include "tests/mdfe/io/Conformidade.h"
#include "tests/ui/TBancoUI.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TGlobaisMDFE.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TfrmMDFEcadastro.h"
#include "workflows/janelas/TfrmMDFEcontratanteCADASTRO.h"
#include "workflows/janelas/TfrmMDFEdocumentoCADASTRO.h"
#include "workflows/janelas/TfrmMDFEmanutencao.h"
#include "workflows/janelas/TfrmMDFEpagamentoCADASTRO.h"
#include "workflows/janelas/TfrmMDFEreboqueCADASTRO.h"
#include "workflows/janelas/TfrmMDFEsegurosCADASTRO.h"
#include "workflows/janelas/TfrmMDFEunidCARGAcadastro.h"
#include "workflows/janelas/TfrmMDFEunidTRANSPORTEcadastro.h"
#include "workflows/janelas/TfrmMDFEvalepedagioCADASTRO.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

// The editor's pages: "Principal", "Rodoviário", "Produto Predominante",
// "Informações dos Documentos", seguro, totalizadores, adicionais.
constexpr int PaginaProduto = 2;
// The pages after the documents are reached as PaginaDocumentos + 1, + 2 and + 3 (insurance,
// totals with seals and download authorisation, additional information), so any change in the
// order of the editor's tabs moves every step that uses these offsets.
constexpr int PaginaDocumentos = 3;

// Selects the entry whose item data equals aCodigo, so every call passes a code and not a
// position. findData gives -1 when no entry holds that data, and setCurrentIndex(-1) leaves the
// box with no choice instead of failing. A code absent from the list therefore shows up only
// later, as a check message about an unfilled field.
void Escolher(QComboBox* aCombo, const QVariant& aCodigo)
{
    aCombo->setCurrentIndex(aCombo->findData(aCodigo));
}

// Empties the box and types aTexto key by key, so the line edit's input rules and masks act as
// they would for a clerk. The tests rely on this for the upper-casing of plates and names and for
// the punctuation of CPF, CNPJ and CEP; setText is used instead wherever the typed form does not
// matter.
void Digitar(QLineEdit* aEdit, const QString& aTexto)
{
    aEdit->clear();
    QTest::keyClicks(aEdit, aTexto);
}

// The tables of the manifest tree and a count of rows of the company.
const QStringList Tabelas = {u"MDFE"_s,
                             u"MDFE_LOCAL_CARREGAMENTO"_s,
                             u"MDFE_UF_PERCURSO"_s,
                             u"MDFE_LOCAL_DESCARREGAMENTO"_s,
                             u"MDFE_CTE"_s,
                             u"MDFE_CTE_UNIDTRANS"_s,
                             u"MDFE_CTE_UNIDTRANS_LACRE"_s,
                             u"MDFE_CTE_CARGTRANS"_s,
                             u"MDFE_CTE_CARGTRANS_LACRE"_s,
                             u"MDFE_NFE"_s,
                             u"MDFE_CONDUTORES"_s,
                             u"MDFE_REBOQUE"_s,
                             u"MDFE_CIOT"_s,
                             u"MDFE_CONTRATANTES"_s,
                             u"MDFE_VALEPEDAGIO"_s,
                             u"MDFE_PAG"_s,
                             u"MDFE_PAG_COMP"_s,
                             u"MDFE_PAG_PRAZO"_s,
                             u"MDFE_SEGUROS"_s,
                             u"MDFE_SEGUROS_AVERBACAO"_s,
                             u"MDFE_LACRE"_s,
                             u"MDFE_AUT_DOWNLOAD"_s};

} // namespace

// Each private slot is one QtTest function, run in the order declared. emissaoDoManifestoComposto
// sends the manifest and uses the management window that composicaoCompleta leaves behind, so
// those two must stay in this order; the others build their own manifests in fresh editors. Each
// data-driven slot pairs with its _data function, which QtTest calls first to build the rows.
class TstEditorMDFe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void composicaoCompleta();
    void emissaoDoManifestoComposto();
    void verificacoesDoConfirmar_data();
    void verificacoesDoConfirmar();
    void cancelarNaoGravaNada();
    void gravacaoRecusadaMantemODigitado();
    void entradaRapidaDeDocumentos();
    void regrasDaJanela();
    void subEditores();
    void alteracaoEExclusao();
    void teclado();
    void regrasDosGrupos();
    void verificacoesRodoviarias_data();
    void verificacoesRodoviarias();
    void pagamentoDoFrete_data();
    void pagamentoDoFrete();
    void parcelasEFormasDoPagamento();
    void contratantes();

private:
    // Opens the editor on a new manifest the way "Inserir" does, but shown
    // without blocking, so the test can work in it.
    std::unique_ptr<TfrmMDFEcadastro> NovoEditor();
    // Runs aAcao on the modal window that aAbrir opens (aAcao must close it;
    // a window left open is closed and counted as a failure).
    void NoModal(QWidget* aAtual, const std::function<void(QWidget*)>& aAcao,
                 const std::function<void()>& aAbrir);
    // Everything of a complete road manifest typed into aEditor; aCompleto
    // false stops after the step aPassos of the checks of "Confirmar".
    void Compor(TfrmMDFEcadastro* aEditor);
    // The minimum a manifest needs besides its documents (loading place,
    // vehicle, one driver), with emitter type aTipo.
    void Basico(TfrmMDFEcadastro* aEditor, int aTipo);
    // Adds one CT-e under the unloading municipality at position aMunicipio of the CT-e page's
    // combo. With aComUnidades it also adds a transport unit with a seal and, inside it, a cargo
    // unit with a seal, then leaves each of those windows through its cancel button.
    void IncluirCTe(TfrmMDFEcadastro* aEditor, int aMunicipio, int aNumero, bool aComUnidades);
    // A provider's manifest that meets every rule of today: one unloading
    // municipality with aCTe CT-e, insurance, a contracting party, the
    // predominant product.
    void Rodoviario(TfrmMDFEcadastro* aEditor, int aCTe);
    // The vehicle's owner (a TAC Agregado with a CPF unless aDocumento says
    // otherwise).
    void Proprietario(TfrmMDFEcadastro* aEditor, const QString& aDocumento, int aTipo);
    // Opens the payment window from the editor, lets aAcao fill it and
    // confirm, and returns what was shown as errors (the window is closed).
    QStringList Pagamento(TfrmMDFEcadastro* aEditor,
                          const std::function<void(TfrmMDFEpagamentoCADASTRO*)>& aAcao);
    // Counts the rows of every table in Tabelas for company 1. Comparing two of these maps shows
    // either that a refused or cancelled editor wrote nothing, or exactly how many rows a save
    // wrote.
    QMap<QString, int> Contagens();
    // Reads the ID_SITUACAO letter of manifest aID in series 1 of company 1; an empty string means
    // the query failed or there is no such manifest.
    QString Situacao(int aID);
    // Saves a picture of aJanela only when a folder is named in the environment; otherwise it does
    // nothing, so ordinary runs are unaffected by the captures spread through the tests.
    void Captura(QWidget* aJanela, const QString& aNome);

    // The embedded database, created once in initTestCase and shared by every test function. Rows
    // written by one test stay for the next, which is why most tests compare counts taken before
    // and after rather than absolute counts.
    std::unique_ptr<TBancoTeste> FBanco;
    // Folder prepared for emission and handed to the data module; it lives as long as the test
    // object.
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    // Takes the user's part in the data module's dialogues: it collects messages and questions and
    // answers every question with Resposta, which init puts back to true.
    TInteracaoTeste FInteracao;
    std::unique_ptr<TdtmMDFE> FDtm;
    std::unique_ptr<QWidget> FPainel;
    // The management window opened by composicaoCompleta and kept for emissaoDoManifestoComposto,
    // which destroys it and sets this back to null.
    TfrmMDFEmanutencao* FManutencao = nullptr;
    // Every message handed to the general error presenter, in order; tests compare it with the
    // exact texts of the checks, so a change of wording breaks them.
    QStringList FErros;
    // Errors the database layer reports while saving, kept apart from FErros so a save refused by
    // the database can be told from one refused by the editor's checks.
    QStringList FErrosBanco;
    // Problems found inside callbacks that run while a modal window is open, where a QVERIFY would
    // return only from the callback and not stop the test; each test asserts it is empty once the
    // window has closed.
    QStringList FFalhas;
};

void TstEditorMDFe::initTestCase()
{
    // Sim() comes before anything else because its Senha and Pki are read further down and the
    // reset below goes to the simulator.
    Sim();
    // Resets the simulator's state before any manifest of this run is sent to it.
    simulador::Controle(u"/reset"_s);
    // From here on every message passed to TErroGeral's presenter lands in FErros, so tests can
    // compare exact texts; cleanupTestCase removes the presenter again.
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    // The embedded engine keeps the whole run on a local database file, with no server to start.
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    // Company 1 is the one every query of this test filters on with ID_EMPRESA = 1.
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    // Stops the run here if the emitter could not be loaded, since every later step works as
    // company 1.
    QCOMPARE(FEmitente.ID(), 1);

    // The company can sign and send: schemas, certificate and configuration.
    const QString serie = simulador::PrepararPastaEmissao(FPasta.path()).first();
    // One configuration row for model 58 and company 1. The password passes through
    // Protecao().Proteger before it is stored, and the same protection object is given to the data
    // module below.
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_NUMERO, "
        u"CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
        {serie, FBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});

    // The data module is built on the shared connection, the loaded emitter, that protection and
    // the emission folder; every record set of the manifest tree is reached through it.
    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    // The data module's questions and messages go to FInteracao, so a test can answer No by
    // setting Resposta to false and can read what was shown.
    FDtm->SetInteracao(&FInteracao);
    // The TLS layer trusts the simulator's CA file and the services file is taken from the
    // prepared folder, so the send in emissaoDoManifestoComposto talks to the simulator.
    FDtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
    FDtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(FPasta.path()));
    // Database errors are collected in FErrosBanco with only their text; the first argument is
    // ignored.
    FBanco->Dtm().ApresentarErro = [this](const QString&, const QString& aTexto) { FErrosBanco << aTexto; };
}

void TstEditorMDFe::cleanupTestCase()
{
    // Tear-down runs in reverse of use: the open consultation window and its panel first, then the
    // global pointer to the data module, then the data module, which holds a pointer to the
    // database's Dtm, then the database; the error presenter is emptied last.
    TfrmDefaultConsulta::DestruirAtual();
    FPainel.reset();
    Globais::dtmMDFE = nullptr;
    FDtm.reset();
    FBanco.reset();
    TErroGeral::DefinirApresentador({});
}

void TstEditorMDFe::init()
{
    FErros.clear();
    FErrosBanco.clear();
    FFalhas.clear();
    FInteracao.Mensagens.clear();
    FInteracao.Perguntas.clear();
    // Every question is answered Yes unless a test sets Resposta to false; tests that do so set it
    // back themselves, and this reset covers one that stopped before it could.
    FInteracao.Resposta = true;
}

void TstEditorMDFe::cleanup()
{
    // Closes the main manifest record set after every test function, so a manifest left in
    // insertion by a refused or cancelled editor is not carried into the next test.
    FDtm->tabMDFE()->Fechar();
}

std::unique_ptr<TfrmMDFEcadastro> TstEditorMDFe::NovoEditor()
{
    auto editor = std::make_unique<TfrmMDFEcadastro>(FDtm.get());
    editor->SetTipoOperacao(TOperacao::TIncluir);
    RecordSet* m = FDtm->tabMDFE();
    // Closing and reopening before Inserir puts the main record set on a fresh empty row whatever
    // the previous test left in it; the editor then edits that row.
    m->Fechar();
    m->Abrir();
    m->Inserir();
    editor->show();
    return editor;
}

void TstEditorMDFe::NoModal(QWidget* aAtual, const std::function<void(QWidget*)>& aAcao,
                            const std::function<void()>& aAbrir)
{
    // The watcher is armed before aAbrir runs because a modal window's own event loop keeps aAbrir
    // from returning until the window closes. The callback therefore runs while aAbrir is still on
    // the stack, and everything it captures by reference is alive.
    TQuandoModal quando(
        [&](QWidget* aJanela) {
            aAcao(aJanela);
            // After aAcao the window should be hidden. One still visible is recorded in FFalhas
            // and, when it is a TfrmDefault, forced shut so that aAbrir can return and the test
            // does not hang.
            if (aJanela->isVisible()) {
                FFalhas << u"A janela \"%1\" ficou aberta"_s.arg(aJanela->windowTitle());
                if (auto* janela = qobject_cast<TfrmDefault*>(aJanela)) {
                    // SetFecharOK(true) is set before reject(), as in every forced close in this
                    // test.
                    janela->SetFecharOK(true);
                    janela->reject();
                }
            }
        },
        aAtual);
    aAbrir();
    // Executou() false means aAbrir returned without any modal window opening, for example when a
    // check refused the click; this is recorded rather than passing unnoticed.
    if (!quando.Executou())
        FFalhas << u"Nenhuma janela modal abriu"_s;
}

void TstEditorMDFe::Captura(QWidget* aJanela, const QString& aNome)
{
    // The picture is taken only when the variable names a folder; with it unset or empty nothing
    // is written.
    if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty()) {
        // A caption changed just now is laid out as the clerk would see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Each capture is saved as aNome.png in that folder, so a later capture with the same name
        // replaces the earlier one.
        aJanela->grab().save(pasta + u"/"_s + aNome + u".png"_s);
    }
}

QMap<QString, int> TstEditorMDFe::Contagens()
{
    QMap<QString, int> r;
    // Table names come from Tabelas and are put into the text with arg, since a table name cannot
    // be a bound parameter; each count is limited to company 1.
    for (const QString& t : Tabelas)
        r[t] = FBanco->Contar(u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = 1"_s.arg(t));
    return r;
}

QString TstEditorMDFe::Situacao(int aID)
{
    QSqlQuery q(FBanco->Dtm().Banco());
    // Only the manifest number is bound; company and series are fixed at 1.
    q.prepare(u"SELECT ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
    q.addBindValue(aID);
    if (!q.exec() || !q.next())
        return QString();
    // Trimmed so padding in the stored value does not spoil comparisons with one-letter situations
    // such as "A" or "E".
    return q.value(0).toString().trimmed();
}

void TstEditorMDFe::IncluirCTe(TfrmMDFEcadastro* aEditor, int aMunicipio, int aNumero, bool aComUnidades)
{
    // The document page and its CT-e tab are made current first, because the CT-e combo and its
    // Incluir button sit on that tab.
    aEditor->pageDefault->setCurrentIndex(PaginaDocumentos);
    aEditor->pageDocumentos->setCurrentWidget(aEditor->tabCTe);
    // aMunicipio is a position in the combo, not a municipality code: 0 is the first unloading
    // municipality added to the manifest, 1 the second. composicaoCompleta checks the resulting
    // rows per code.
    aEditor->pagCTe.cmbMunicipio->setCurrentIndex(aMunicipio);
    NoModal(
        aEditor,
        [&](QWidget* aJanela) {
            auto* cte = qobject_cast<TfrmMDFEcteCADASTRO*>(aJanela);
            if (!cte) {
                FFalhas << u"CT-e: outra janela"_s;
                return;
            }
            // The key is of model 57 and built from aNumero, so calls with different numbers give
            // different CT-e.
            cte->edtChave->setText(ChaveDocumento(u"57"_s, aNumero));
            // Without units the CT-e is saved with Confirmar. With units it is saved when its
            // first unit is stored, and the window is then left with its cancel button, which
            // keeps it.
            if (!aComUnidades) {
                cte->btnConfirmar->click();
                return;
            }
            // The units tab is made current before its Incluir button is used, as a clerk would
            // do.
            cte->pageDefault->setCurrentWidget(cte->tabUnidades);
            Captura(cte, u"cte"_s);
            NoModal(
                cte,
                [&](QWidget* aUnidade) {
                    auto* u = qobject_cast<TfrmMDFEcteCADASTROunidTRANSPORTEcadastro*>(aUnidade);
                    if (!u) {
                        FFalhas << u"Unidade de transporte: outra janela"_s;
                        return;
                    }
                    u->edtIdentificacao->setText(u"ABC1D23"_s);
                    Escolher(u->cmbTipo, 0);
                    u->edtQuantidade->setText(u"1"_s);
                    u->edtLacre->setText(u"LU1"_s);
                    u->btnLacreIncluir->click();
                    // The seal box is emptied once the seal is stored; text left in it means the
                    // seal did not go in.
                    if (!u->edtLacre->text().isEmpty())
                        FFalhas << u"O lacre da unidade não foi incluído"_s;
                    NoModal(
                        u,
                        [&](QWidget* aCarga) {
                            auto* c = qobject_cast<TfrmMDFEcteCADASTROunidCARGAcadastro*>(aCarga);
                            if (!c) {
                                FFalhas << u"Unidade de carga: outra janela"_s;
                                return;
                            }
                            c->edtIdentificacao->setText(u"CONT123"_s);
                            Escolher(c->cmbTipo, 0);
                            c->edtQuantidade->setText(u"1"_s);
                            c->edtLacre->setText(u"LC1"_s);
                            c->btnLacreIncluir->click();
                            Captura(c, u"unidade-carga"_s);
                            // A seal stored the unit: the identification is
                            // locked and "Retornar" keeps it.
                            if (c->btnConfirmar->isEnabled() || c->edtIdentificacao->isEnabled())
                                FFalhas << u"Unidade de carga: chave livre depois do lacre"_s;
                            // Cancelling the cargo unit keeps it because its seal already stored
                            // it; composicaoCompleta counts two cargo units and two of their seals
                            // from the two CT-e built with units.
                            c->btnCancelar->click();
                        },
                        [&] { u->btnCargaIncluir->click(); });
                    Captura(u, u"unidade-transporte"_s);
                    // The transport unit is also left with cancel: its seal already stored it, and
                    // composicaoCompleta expects one transport unit with one seal for each CT-e
                    // built with units.
                    u->btnCancelar->click();
                },
                [&] { cte->btnUnidadeIncluir->click(); });
            // Once a unit exists the CT-e key can no longer be edited; an enabled key box means
            // the CT-e was not stored with its first unit.
            if (cte->edtChave->isEnabled())
                FFalhas << u"CT-e: chave livre depois da unidade"_s;
            // The CT-e window is closed with its cancel button, "Retornar", which keeps the CT-e
            // already stored.
            cte->btnCancelar->click();
        },
        [&] { aEditor->pagCTe.btnIncluir->click(); });
}

void TstEditorMDFe::Compor(TfrmMDFEcadastro* e)
{
    // Main data, loading places, route, final state. The vehicle is an
    // autonomous carrier's (TAC).
    Escolher(e->cmbTipoEmitente, 0);
    // Carrier type code 1 is stored as ID_TIPO_TRANSPORTADOR 1 and appears in the signed XML as
    // tpTransp 2.
    Escolher(e->cmbTipoTransportador, 1);
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbCarregamentoUF, u"MG"_s);
    Escolher(e->cmbCarregamentoMunicipio, 3106200);
    // Each Incluir adds the municipality chosen at that moment; two clicks with two codes give the
    // two loading rows counted in composicaoCompleta.
    e->btnCarregamentoIncluir->click();
    Escolher(e->cmbCarregamentoMunicipio, 3118601);
    e->btnCarregamentoIncluir->click();
    Escolher(e->cmbPercursoUF, u"SP"_s);
    e->btnPercursoIncluir->click();
    Captura(e, u"editor-principal"_s);

    // Vehicle, drivers, the owner (a TAC with a CPF).
    e->pageDefault->setCurrentIndex(1);
    e->edtRNTRC->setText(u"12345678"_s);
    e->edtCodigoInterno->setText(u"V01"_s);
    // Typed in lower case through Digitar: the plate box turns it into ABC1D23, the form stored
    // and sent in the XML.
    Digitar(e->edtPlaca, u"abc1d23"_s);
    Escolher(e->cmbVeiculoUF, u"MG"_s);
    Escolher(e->cmbTipoCarroceria, 2);
    Escolher(e->cmbTipoRodado, 3);
    // Brazilian number format: the dot groups thousands and the comma is the decimal sign, so
    // "1.500,50" is stored as 1500.5.
    e->edtTara->setText(u"1.500,50"_s);
    e->edtCapacidadeKG->setText(u"20000"_s);
    e->edtCapacidadeM3->setText(u"60"_s);
    e->edtRenavam->setText(u"12345678901"_s);
    Digitar(e->edtCondutorNome, u"ana silva"_s);
    Digitar(e->edtCondutorCPF, u"12345678909"_s);
    // Two drivers are added; the first, typed as "ana silva", is stored and sent as ANA SILVA, as
    // the checks on MDFE_CONDUTORES and on the XML show.
    e->btnCondutorIncluir->click();
    Digitar(e->edtCondutorNome, u"RUI COSTA"_s);
    Digitar(e->edtCondutorCPF, u"98765432100"_s);
    e->btnCondutorIncluir->click();
    // Ticking the owner box enables the owner fields, which stay disabled and cannot be filled
    // while it is unticked.
    e->chkProprietario->setChecked(true);
    e->edtPropRNTRC->setText(u"87654321"_s);
    Escolher(e->cmbPropUF, u"MG"_s);
    // The owner's CPF is also the payment receiver's document below; the XML read back gives it as
    // prop.CNPJCPF, and owner type code 0 comes back as TAC Agregado.
    e->edtPropCPFCNPJ->setText(u"52998224725"_s);
    e->edtPropRazaoSocial->setText(u"JOSE DA SILVA"_s);
    Escolher(e->cmbPropTipo, 0);
    Captura(e, u"editor-veiculo"_s);

    // Trailer.
    e->pageRodoviario->setCurrentIndex(1);
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* r = qobject_cast<TfrmMDFEreboqueCADASTRO*>(aJanela);
            if (!r) {
                FFalhas << u"Reboque: outra janela"_s;
                return;
            }
            r->edtCodigoInterno->setText(u"R1"_s);
            Digitar(r->edtPlaca, u"xyz9876"_s);
            r->edtCapacidadeKG->setText(u"30000"_s);
            // The trailer's tara is typed without a thousands separator; "1501,5" is accepted as
            // well as the grouped form used for the vehicle.
            r->edtTara->setText(u"1501,5"_s);
            r->edtCapacidadeM3->setText(u"80"_s);
            r->edtRenavam->setText(u"98765432101"_s);
            Escolher(r->cmbTipoCarroceria, 3);
            Escolher(r->cmbUF, u"MG"_s);
            Captura(r, u"reboque"_s);
            r->btnConfirmar->click();
        },
        [&] { e->btnReboqueIncluir->click(); });

    // CIOT; the contracting party (with the owner informed, the emitter
    // itself) with its contract; a toll voucher and the vehicle category.
    e->pageRodoviario->setCurrentIndex(2);
    e->edtCIOT->setText(u"123456789012"_s);
    // Choosing CNPJ first changes the formatting of the document box and empties it, so the
    // document must be typed after the choice, not before.
    e->rbCIOTCNPJ->setChecked(true);
    Digitar(e->edtCIOTDocumento, u"11444777000161"_s);
    e->btnCIOTIncluir->click();
    Captura(e, u"editor-ciot"_s);
    e->pageRodoviario->setCurrentIndex(3);
    // The contracting party's CNPJ is the one the other tests use as the emitter's own, which an
    // informed owner demands; name and number are stored in capitals and without the mask.
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* c = qobject_cast<TfrmMDFEcontratanteCADASTRO*>(aJanela);
            if (!c) {
                FFalhas << u"Contratante: outra janela"_s;
                return;
            }
            Digitar(c->edtNome, u"transportes teste ltda"_s);
            Digitar(c->edtDocumento, u"11222333000181"_s);
            c->edtNumeroContrato->setText(u"CT-2026/01"_s);
            // Stored as 250000 in V_CONTRATO_GLOBAL and read back from the XML as 250000.0.
            c->edtValorGlobal->setText(u"250.000,00"_s);
            Captura(c, u"contratante"_s);
            c->btnConfirmar->click();
        },
        [&] { e->btnContratanteIncluir->click(); });
    Captura(e, u"editor-contratantes"_s);
    e->pageRodoviario->setCurrentIndex(4);
    // The toll voucher with supplier, purchase number, payer and value; type 01 is read back from
    // the XML as tvpTAG.
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* v = qobject_cast<TfrmMDFEvalepedagioCADASTRO*>(aJanela);
            if (!v) {
                FFalhas << u"Vale pedágio: outra janela"_s;
                return;
            }
            Digitar(v->edtCNPJFornecedor, u"11444777000161"_s);
            Digitar(v->edtNumeroCompra, u"000123"_s);
            Digitar(v->edtResponsavel, u"11222333000181"_s);
            v->edtValor->setText(u"150,75"_s);
            Escolher(v->cmbTipo, u"01"_s);
            Captura(v, u"vale-pedagio"_s);
            v->btnConfirmar->click();
        },
        [&] { e->btnValePedagioIncluir->click(); });
    // A voucher needs a vehicle category, as the "vale sem categoria" row shows; 07 is stored in
    // VALEPED_CATEG_COMB_VEIC and sent as categCombVeic.
    Escolher(e->cmbCategoriaVeicular, u"07"_s);
    Captura(e, u"editor-vale-pedagio"_s);

    // The payment of the freight to the TAC: in instalments with an
    // advance, by PIX.
    e->pageRodoviario->setCurrentIndex(5);
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* p = qobject_cast<TfrmMDFEpagamentoCADASTRO*>(aJanela);
            if (!p) {
                FFalhas << u"Pagamento: outra janela"_s;
                return;
            }
            Digitar(p->edtNome, u"jose da silva"_s);
            Digitar(p->edtDocumento, u"52998224725"_s);
            p->edtValorContrato->setText(u"3.000,00"_s);
            // Form of payment code 1 is payment in instalments: it enables the advance and
            // instalment boxes, is stored as IND_PAG 1 and read back as ipPrazo.
            Escolher(p->cmbFormaPagamento, 1);
            p->edtAdiantamento->setText(u"1.000,00"_s);
            p->chkAntecipaAdiantamento->setChecked(true);
            Escolher(p->cmbAntecipacao, 1);
            // Form of receipt code 2 is PIX, which enables the PIX key box; the row keeps
            // BANC_TIPO 2 and no bank code.
            Escolher(p->cmbFormaRecebimento, 2);
            p->edtPIX->setText(u"jose@example.com"_s);
            Escolher(p->cmbTipoComponente, u"04"_s);
            p->edtValorComponente->setText(u"2.500,00"_s);
            // Two components, 2.500,00 of type 04 and 500 of type 01, add up to the contract's
            // 3.000,00, which the sum label must then show.
            p->btnComponenteIncluir->click();
            Escolher(p->cmbTipoComponente, u"01"_s);
            p->edtValorComponente->setText(u"500"_s);
            p->btnComponenteIncluir->click();
            p->edtVencimento->setDate(QDate::currentDate().addDays(10));
            p->edtValorParcela->setText(u"1.000,00"_s);
            // Two instalments of 1.000,00 due in 10 and 40 days plus the 1.000,00 advance also
            // make 3.000,00; due dates count from today so the test never goes out of date.
            p->btnParcelaIncluir->click();
            p->edtVencimento->setDate(QDate::currentDate().addDays(40));
            p->edtValorParcela->setText(u"1000"_s);
            p->btnParcelaIncluir->click();
            // Both sums are checked inside the payment window itself and a mismatch is recorded,
            // because a QVERIFY here would only leave the callback.
            if (p->lblSomaComponentes->text() != u"Soma dos componentes: 3.000,00"_s ||
                p->lblSomaParcelas->text() != u"Soma das parcelas + adiantamento: 3.000,00"_s)
                FFalhas << u"Somas: "_s + p->lblSomaComponentes->text() + u" / "_s +
                               p->lblSomaParcelas->text();
            Captura(p, u"pagamento"_s);
            p->btnConfirmar->click();
        },
        [&] { e->btnPagamentoIncluir->click(); });
    Captura(e, u"editor-pagamento"_s);

    // The predominant product, and the full load's points: loading by CEP,
    // unloading by coordinates.
    e->pageDefault->setCurrentIndex(PaginaProduto);
    Escolher(e->cmbTipoCarga, u"05"_s);
    Digitar(e->edtDescricaoProduto, u"pecas de automoveis"_s);
    // Ticking "Sem GTIN" fills the GTIN box with SEM GTIN and locks it; that text is stored in
    // PROD_PRED_CEAN and sent as cEAN.
    e->chkSemGTIN->click();
    e->edtNCM->setText(u"87082999"_s);
    // Full load enables the loading and unloading point groups, which are disabled otherwise.
    e->chkLotacao->setChecked(true);
    // Loading point by CEP: LOTACAO_CARREGA_TIPO is stored as 0 and the CEP as its eight digits,
    // without the mask's hyphen.
    e->pontoCarrega.rbCEP->click();
    Digitar(e->pontoCarrega.edtCEP, u"30130010"_s);
    // Unloading point by coordinates: type 1, CEP null, and the comma decimal -25,428356 stored as
    // -25.428356 and sent with a dot.
    e->pontoDescarrega.rbCoordenadas->click();
    e->pontoDescarrega.edtLatitude->setText(u"-25,428356"_s);
    e->pontoDescarrega.edtLongitude->setText(u"-49,273251"_s);
    Captura(e, u"editor-produto"_s);

    // Two unloading municipalities, each with CT-e carrying units.
    e->pageDefault->setCurrentIndex(PaginaDocumentos);
    e->pageDocumentos->setCurrentIndex(0);
    // The two unloading municipalities become positions 0 and 1 of the CT-e page's combo that
    // IncluirCTe uses below.
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();
    Escolher(e->cmbDescarregamentoMunicipio, 4113700);
    e->btnDescarregamentoIncluir->click();
    Captura(e, u"editor-descarregamento"_s);
    // CT-e 1 and 2 go under the first municipality and CT-e 3 under the second, giving the 2 and 1
    // rows checked per ID_CIDADES_IBGE; only 1 and 3 carry units, hence two of each unit and unit
    // seal row.
    IncluirCTe(e, 0, 1, true);
    IncluirCTe(e, 0, 2, false);
    IncluirCTe(e, 1, 3, true);
    // The combo is put back on the first municipality before the capture.
    e->pagCTe.cmbMunicipio->setCurrentIndex(0);
    Captura(e, u"editor-cte"_s);

    // Insurance with two endorsements.
    e->pageDefault->setCurrentIndex(PaginaDocumentos + 1);
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* s = qobject_cast<TfrmMDFEsegurosCADASTRO*>(aJanela);
            if (!s) {
                FFalhas << u"Seguros: outra janela"_s;
                return;
            }
            Digitar(s->edtNome, u"seguradora teste"_s);
            s->edtApolice->setText(u"AP123"_s);
            Digitar(s->edtCNPJ, u"11444777000161"_s);
            Escolher(s->cmbResponsavel, 0);
            s->edtDocumento->setText(u"11222333000181"_s);
            s->edtAverbacao->setText(u"AV001"_s);
            s->btnAverbacaoIncluir->click();
            s->edtAverbacao->setText(u"AV002"_s);
            s->btnAverbacaoIncluir->click();
            Captura(s, u"seguros"_s);
            s->btnConfirmar->click();
        },
        [&] { e->btnSeguroIncluir->click(); });

    // Totals, seals, download authorisation, additional information.
    e->pageDefault->setCurrentIndex(PaginaDocumentos + 2);
    // 12.345,67 is stored as 12345.67 and sent as vCarga 12345.67; weight unit code 1 is stored as
    // TOTF_COD_UNIDADE 1.
    e->edtValorTotal->setText(u"12.345,67"_s);
    Escolher(e->cmbUnidade, 1);
    e->edtPesoBruto->setText(u"5000,5"_s);
    // Seals typed L2 then L1 give two rows, and the XML holds nLacre L1.
    e->edtLacre->setText(u"L2"_s);
    e->btnLacreIncluir->click();
    e->edtLacre->setText(u"L1"_s);
    e->btnLacreIncluir->click();
    // One download authorisation by CNPJ, counted as one MDFE_AUT_DOWNLOAD row.
    e->edtAutDownload->setText(u"11444777000161"_s);
    e->btnAutDownloadIncluir->click();
    Captura(e, u"editor-totalizadores"_s);
    e->pageDefault->setCurrentIndex(PaginaDocumentos + 3);
    // The taxpayer's text is stored unchanged in INF_ADIC_CONTRIBUINTE, as composicaoCompleta
    // checks.
    e->memContribuinte->setPlainText(u"MANIFESTO DE TESTE"_s);
    e->memFisco->setPlainText(u"INFORMACAO AO FISCO"_s);
}

void TstEditorMDFe::Basico(TfrmMDFEcadastro* e, int aTipo)
{
    // aTipo is the emitter type code: 0 for a transport provider, whose CT-e tab is shown, and 1
    // for an emitter of its own cargo, whose NF-e tab is shown.
    Escolher(e->cmbTipoEmitente, aTipo);
    Escolher(e->cmbCarregamentoUF, u"MG"_s);
    Escolher(e->cmbCarregamentoMunicipio, 3106200);
    e->btnCarregamentoIncluir->click();
    // No unloading place, final UF or document is added here; each caller adds those for its own
    // case.
    Escolher(e->cmbTipoCarroceria, 1);
    e->edtPlaca->setText(u"ABC1D23"_s);
    e->edtTara->setText(u"1000"_s);
    Escolher(e->cmbVeiculoUF, u"MG"_s);
    Escolher(e->cmbTipoRodado, 1);
    // The name goes in with setText and the CPF with Digitar, whose digits pass through the CPF
    // mask before Incluir.
    e->edtCondutorNome->setText(u"ANA"_s);
    Digitar(e->edtCondutorCPF, u"12345678909"_s);
    e->btnCondutorIncluir->click();
}

namespace {

// Appends one row with the given columns to aRs and posts it to the record set. The tests show
// such rows reach the database only when the editor's Confirmar saves the manifest, and are absent
// after a refused or cancelled one.
void Linha(RecordSet* aRs, const QVariantMap& aValores)
{
    aRs->Inserir();
    for (auto it = aValores.cbegin(); it != aValores.cend(); ++it)
        aRs->SetValor(it.key(), it.value());
    aRs->Gravar();
}

// A payment of 1000,00 by PIX with one component, straight into the lists.
void PagamentoDireto(TdtmMDFE& aDtm)
{
    // A single component of 1000 equals the contract value of 1000, so the payment's sum check
    // passes; BANC_TIPO 2 with a key is how the payment window stores PIX.
    Linha(aDtm.tabMDFE_PAG(), {{u"CNPJCPF"_s, u"52998224725"_s},
                               {u"V_CONTRATO"_s, 1000},
                               {u"BANC_TIPO"_s, 2},
                               {u"PIX"_s, u"chave@pix.com"_s}});
    Linha(aDtm.tabMDFE_PAG_COMP(), {{u"TP_COMP"_s, u"04"_s}, {u"V_COMP"_s, 1000}});
}

// Builds a minimal authorised NF-e (nfeProc with cStat 100) holding only what the quick entry
// reads: key, recipient's municipality and UF, an optional delivery place, the invoice value and
// one volume per gross weight.
QString XmlNFe(const QString& aChave, int aMunDest, const QString& aUFDest, int aMunEntrega, double aValor,
               const QStringList& aPesos)
{
    QString volumes;
    for (const QString& p : aPesos)
        volumes += u"<vol><qVol>1</qVol><pesoB>%1</pesoB></vol>"_s.arg(p);
    // A delivery block is written only for a municipality code above zero; with 0 the invoice has
    // just the recipient's address.
    const QString entrega =
        aMunEntrega > 0
            ? u"<entrega><CNPJ>11444777000161</CNPJ><cMun>%1</cMun><UF>PR</UF></entrega>"_s.arg(aMunEntrega)
            : QString();
    // The arg calls fill %1 to %6 in turn: %1 appears twice and gets the key in both places, the
    // two-string arg fills %3 and %4 at once, and the value is written with two decimals, so
    // 1000.5 becomes 1000.50.
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           u"versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\"><ide><cUF>31</cUF><mod>55</mod></ide>"
           u"<emit><enderEmit><cMun>3106200</cMun><UF>MG</UF></enderEmit></emit><dest><enderDest><cMun>%2</"
           u"cMun>"
           u"<UF>%3</UF></enderDest></dest>%4<total><ICMSTot><vProd>1</vProd><vNF>%5</vNF></ICMSTot></total>"
           u"<transp><modFrete>0</modFrete>%6</transp></infNFe></NFe><protNFe versao=\"4.00\"><infProt>"
           u"<chNFe>%1</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>"_s.arg(aChave)
               .arg(aMunDest)
               .arg(aUFDest, entrega)
               .arg(aValor, 0, 'f', 2)
               .arg(volumes);
}

QString XmlCTe(const QString& aChave, int aMunFim)
{
    return u"<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte Id=\"CTe%1\" "
           u"versao=\"4.00\"><ide><cMunIni>3106200</cMunIni><UFIni>MG</UFIni><cMunFim>%2</cMunFim>"
           u"<UFFim>PR</UFFim></ide><infCTeNorm><infCarga><vCarga>2000.00</vCarga><infQ><cUnid>01</cUnid>"
           u"<qCarga>300.0000</qCarga></infQ><infQ><cUnid>02</cUnid><qCarga>1.5000</qCarga></infQ><infQ>"
           u"<cUnid>03</cUnid><qCarga>10</qCarga></infQ></infCarga></infCTeNorm></infCte></CTe></cteProc>"_s
               .arg(aChave)
               .arg(aMunFim);
}

// Writes aConteudo as UTF-8 to aPasta/aNome and returns the full path, which the tests hand to
// ImportarArquivos.
QString Gravar(const QString& aPasta, const QString& aNome, const QString& aConteudo)
{
    const QString caminho = QDir(aPasta).filePath(aNome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(aConteudo.toUtf8());
    return caminho;
}

} // namespace

void TstEditorMDFe::composicaoCompleta()
{
    // The clerk's road: the management window's "Inserir" opens the editor.
    Globais::dtmMDFE = FDtm.get();
    // A visible panel of fixed size holds the management window, so it is laid out and shown as in
    // use.
    FPainel = std::make_unique<QWidget>();
    FPainel->resize(1180, 560);
    FPainel->show();
    // Kept in FManutencao for emissaoDoManifestoComposto, which sends this same manifest from it.
    FManutencao = TfrmDefaultConsulta::Manutencao<TfrmMDFEmanutencao>(FPainel.get());
    QVERIFY(FManutencao);
    QVERIFY(FManutencao->btnInserir->isEnabled());

    // Counts taken before, so the table below checks exactly the rows this composition added.
    const QMap<QString, int> antes = Contagens();
    // nullptr as the current window: the editor is opened by the management window's Inserir, not
    // from another editor.
    NoModal(
        nullptr,
        [&](QWidget* aJanela) {
            auto* e = qobject_cast<TfrmMDFEcadastro*>(aJanela);
            if (!e) {
                FFalhas << u"Editor: outra janela"_s;
                return;
            }
            if (e->windowTitle() != u"MDFe - Inclusão"_s)
                FFalhas << u"Título: "_s + e->windowTitle();
            Compor(e);
            // Confirmar saves the whole tree and closes the editor; a refused one stays open, and
            // NoModal records it.
            e->btnConfirmar->click();
        },
        [&] { FManutencao->btnInserir->click(); });
    // FErros is joined in too, so a failure shows the check message that kept the editor open.
    QVERIFY2(FFalhas.isEmpty(), qPrintable((FFalhas + FErros).join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // The list was read again and stands on the new manifest, number 1.
    QCOMPARE(FManutencao->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), 1);
    QCOMPARE(FManutencao->qryDefault()->Valor(u"SITUACAO"_s).toString(), u"Aberto"_s);

    const QMap<QString, int> depois = Contagens();
    const QMap<QString, int> esperado = {{u"MDFE"_s, 1},
                                         {u"MDFE_LOCAL_CARREGAMENTO"_s, 2},
                                         {u"MDFE_UF_PERCURSO"_s, 1},
                                         {u"MDFE_LOCAL_DESCARREGAMENTO"_s, 2},
                                         {u"MDFE_CTE"_s, 3},
                                         {u"MDFE_CTE_UNIDTRANS"_s, 2},
                                         {u"MDFE_CTE_UNIDTRANS_LACRE"_s, 2},
                                         {u"MDFE_CTE_CARGTRANS"_s, 2},
                                         {u"MDFE_CTE_CARGTRANS_LACRE"_s, 2},
                                         {u"MDFE_NFE"_s, 0},
                                         {u"MDFE_CONDUTORES"_s, 2},
                                         {u"MDFE_REBOQUE"_s, 1},
                                         {u"MDFE_CIOT"_s, 1},
                                         {u"MDFE_CONTRATANTES"_s, 1},
                                         {u"MDFE_VALEPEDAGIO"_s, 1},
                                         {u"MDFE_PAG"_s, 1},
                                         {u"MDFE_PAG_COMP"_s, 2},
                                         {u"MDFE_PAG_PRAZO"_s, 2},
                                         {u"MDFE_SEGUROS"_s, 1},
                                         {u"MDFE_SEGUROS_AVERBACAO"_s, 2},
                                         {u"MDFE_LACRE"_s, 2},
                                         {u"MDFE_AUT_DOWNLOAD"_s, 1}};
    // Each table's difference must match exactly: two unit rows and two unit seals because only
    // CT-e 1 and 3 had units, two components and two instalments, and no NF-e for a provider.
    for (const QString& t : Tabelas)
        QVERIFY2(depois[t] - antes[t] == esperado[t],
                 qPrintable(u"%1: %2 linha(s)"_s.arg(t).arg(depois[t] - antes[t])));

    // What was typed is what was stored, in the stored forms.
    QSqlQuery q(FBanco->Dtm().Banco());
    QVERIFY(
        q.exec(u"SELECT VEICULO_PLACA, VEICULO_TARA, ID_UF_FINAL, TOTF_VLR_TOT_MERCADORIA, TOTF_PES_BRUTO, "
               u"TOTF_COD_UNIDADE, ID_TIPO_TRANSPORTADOR, ID_SITUACAO, INF_ADIC_CONTRIBUINTE FROM MDFE "
               u"WHERE ID_EMPRESA = 1 AND ID_MDFE = 1"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"ABC1D23"_s);
    // The typed 1.500,50 is stored as 1500.5; the situation letter A is what the list shows as
    // "Aberto".
    QCOMPARE(q.value(1).toDouble(), 1500.5);
    QCOMPARE(q.value(2).toString().trimmed(), u"PR"_s);
    QCOMPARE(q.value(3).toDouble(), 12345.67);
    QCOMPARE(q.value(4).toDouble(), 5000.5);
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 1);
    QCOMPARE(q.value(7).toString().trimmed(), u"A"_s);
    QCOMPARE(q.value(8).toString(), u"MANIFESTO DE TESTE"_s);
    // Today's groups, in their stored forms.
    QVERIFY(q.exec(u"SELECT PROD_PRED_TP_CARGA, PROD_PRED_XPROD, PROD_PRED_CEAN, PROD_PRED_NCM, LOTACAO, "
                   u"LOTACAO_CARREGA_TIPO, LOTACAO_CARREGA_CEP, LOTACAO_DESCARREGA_TIPO, "
                   u"LOTACAO_DESCARREGA_CEP, LOTACAO_DESCARREGA_LATITUDE, LOTACAO_DESCARREGA_LONGITUDE, "
                   u"VALEPED_CATEG_COMB_VEIC, EMI_N_PROP, EMI_N_PROP_CPF_CNPJ, IND_CARREGA_POSTERIOR, "
                   u"ID_FORMA_EMISSAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = 1"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString().trimmed(), u"05"_s);
    QCOMPARE(q.value(1).toString().trimmed(), u"PECAS DE AUTOMOVEIS"_s);
    QCOMPARE(q.value(2).toString().trimmed(), u"SEM GTIN"_s);
    QCOMPARE(q.value(3).toString().trimmed(), u"87082999"_s);
    QCOMPARE(q.value(4).toString().trimmed(), u"S"_s);
    // Loading point type 0 (CEP) and unloading type 1 (coordinates); the unloading CEP is null
    // because choosing coordinates empties the CEP column.
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(q.value(6).toString().trimmed(), u"30130010"_s);
    QCOMPARE(q.value(7).toInt(), 1);
    QVERIFY(q.value(8).isNull());
    QCOMPARE(q.value(9).toDouble(), -25.428356);
    QCOMPARE(q.value(10).toDouble(), -49.273251);
    QCOMPARE(q.value(11).toString().trimmed(), u"07"_s);
    // EMI_N_PROP S with the owner's CPF; IND_CARREGA_POSTERIOR N because that box was never
    // ticked; ID_FORMA_EMISSAO 0, the normal form the editor shows and does not let the user
    // change.
    QCOMPARE(q.value(12).toString().trimmed(), u"S"_s);
    QCOMPARE(q.value(13).toString().trimmed(), u"52998224725"_s);
    QCOMPARE(q.value(14).toString().trimmed(), u"N"_s);
    QCOMPARE(q.value(15).toInt(), 0);
    // The contracting party's name was typed in lower case and is stored in capitals; ESTRANGEIRO
    // N because the foreign box was not ticked.
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CONTRATANTES WHERE ID_MDFE = 1 AND CNPJ = "
                       u"'11222333000181' AND XNOME = 'TRANSPORTES TESTE LTDA' AND ESTRANGEIRO = 'N' AND "
                       u"NRO_CONTRATO = 'CT-2026/01' AND V_CONTRATO_GLOBAL = 250000"_s),
        1);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_VALEPEDAGIO WHERE ID_MDFE = 1 AND TP_VALE_PED = '01' "
                            u"AND NCOMPRA = '000123'"_s),
             1);
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG WHERE ID_MDFE = 1 AND ID_PAG = 1 AND CNPJCPF = "
                       u"'52998224725' AND XNOME = 'JOSE DA SILVA' AND V_CONTRATO = 3000 AND IND_PAG = 1 "
                       u"AND V_ADIANT = 1000 AND IND_ANTECIPA_ADIANT = 'S' AND TP_ANTECIP = 1 AND "
                       u"BANC_TIPO = 2 AND PIX = 'jose@example.com' AND COD_BANCO IS NULL"_s),
        1);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_COMP WHERE ID_MDFE = 1 AND ((ID_COMP = 1 AND "
                            u"TP_COMP = '04' AND V_COMP = 2500) OR (ID_COMP = 2 AND TP_COMP = '01' AND "
                            u"V_COMP = 500))"_s),
             2);
    // Due dates are compared with CURRENT_DATE + 10 and + 40 in the database's own arithmetic,
    // matching the addDays(10) and addDays(40) used when typing.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO WHERE ID_MDFE = 1 AND ((N_PARCELA = 1 AND "
                            u"D_VENC = CURRENT_DATE + 10) OR (N_PARCELA = 2 AND D_VENC = CURRENT_DATE + 40)) "
                            u"AND V_PARCELA = 1000"_s),
             2);
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_MDFE = 1 AND ID_CPF = '12345678909' "
                       u"AND NOME = 'ANA SILVA'"_s),
        1);
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CIOT WHERE ID_MDFE = 1 AND CNPJ = '11444777000161'"_s), 1);
    // Each CT-e under the municipality that was current when it was entered.
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_MDFE = 1 AND ID_CIDADES_IBGE = 4106902"_s),
        2);
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_MDFE = 1 AND ID_CIDADES_IBGE = 4113700"_s),
        1);
}

void TstEditorMDFe::emissaoDoManifestoComposto()
{
    // The manifest composed in the windows is sent from the management
    // window and approved; the signed XML stored for it validates against
    // the official schemas.
    QVERIFY(FManutencao);
    // Relies on composicaoCompleta having run first in this run: manifest 1 must exist in
    // situation A and FManutencao must still be open.
    QCOMPARE(Situacao(1), u"A"_s);
    // Localizar puts the management list on manifest 1 so that the send acts on it.
    QVERIFY(FManutencao->qryDefault()->Localizar(u"ID_MDFE"_s, 1));
    QVERIFY(FManutencao->btnMDFEenviar->isEnabled());
    // The checks that follow run right after the click, so the send and its answer are complete
    // when the click returns.
    FManutencao->btnMDFEenviar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Situation E after approval, shown in the list as "Autorizado"; on failure the interaction
    // messages are printed to tell why.
    QVERIFY2(Situacao(1) == u"E"_s, qPrintable(FInteracao.Mensagens.join(u'\n')));
    QCOMPARE(FManutencao->qryDefault()->Valor(u"ID_MDFE"_s).toInt(), 1);
    QCOMPARE(FManutencao->qryDefault()->Valor(u"SITUACAO"_s).toString(), u"Autorizado"_s);
    Captura(FPainel.get(), u"manutencao-autorizado"_s);
    // The management window and its panel are destroyed here and FManutencao cleared, so no later
    // test can reach the window.
    TfrmDefaultConsulta::DestruirAtual();
    FManutencao = nullptr;
    FPainel.reset();
    QSqlQuery q(FBanco->Dtm().Banco());
    QVERIFY(q.exec(u"SELECT XML_STRING, XML_STATUS_CODIGO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = 1"_s));
    QVERIFY(q.next());
    // The signed XML stored in XML_STRING, with status code 100, is the one validated and read
    // back below.
    const QByteArray assinado = q.value(0).toString().toUtf8();
    QCOMPARE(q.value(1).toInt(), 100);
    // An empty string from ValidarComXmllint means no schema error; the road modal is extracted
    // and checked against its own schema.
    QCOMPARE(conformidade::ValidarComXmllint(assinado, conformidade::CaminhoEsquema(u"mdfe_v3.00.xsd"_s)),
             QString());
    QCOMPARE(
        conformidade::ValidarComXmllint(conformidade::ExtrairModal(assinado, u"rodo"_s),
                                        conformidade::CaminhoEsquema(u"mdfeModalRodoviario_v3.00.xsd"_s)),
        QString());
    // What the clerk typed reached the document.
    for (const QString& trecho :
         {u"<placa>ABC1D23</placa>"_s, u"<xNome>ANA SILVA</xNome>"_s, u"<CIOT>123456789012</CIOT>"_s,
          u"<nAver>AV002</nAver>"_s, u"<nLacre>L1</nLacre>"_s, u"<idUnidCarga>CONT123</idUnidCarga>"_s,
          u"<xMunDescarga>"_s, u"<UFPer>SP</UFPer>"_s, u"<vCarga>12345.67</vCarga>"_s,
          u"<tpTransp>2</tpTransp>"_s, u"<categCombVeic>07</categCombVeic>"_s, u"<tpValePed>01</tpValePed>"_s,
          u"<latitude>-25.428356</latitude>"_s, u"<nParcela>002</nParcela>"_s})
        QVERIFY2(assinado.contains(trecho.toUtf8()), qPrintable(trecho));

    // And it reads back with every group of today as it was composed.
    TMDFe lido;
    // Reading the signed XML back into a TMDFe shows each group arrived with its enumerations:
    // owner type TAC Agregado, components in the order typed (04, then 01), the second instalment
    // numbered 2.
    TMDFeR leitor(lido);
    QVERIFY(leitor.LerDocumento(assinado));
    const TinfANTT& antt = lido.rodo.infANTT;
    QCOMPARE(lido.rodo.veicTracao.prop.CNPJCPF, u"52998224725"_s);
    QCOMPARE(lido.rodo.veicTracao.prop.tpProp, TpcteProp::tpTACAgregado);
    QCOMPARE(antt.infContratante.Count(), 1);
    QCOMPARE(antt.infContratante[0].CNPJCPF, u"11222333000181"_s);
    QCOMPARE(antt.infContratante[0].xNome, u"TRANSPORTES TESTE LTDA"_s);
    QCOMPARE(antt.infContratante[0].infContrato.NroContrato, u"CT-2026/01"_s);
    QCOMPARE(antt.infContratante[0].infContrato.vContratoGlobal, 250000.0);
    QCOMPARE(antt.valePed.categCombVeic, TCategCombVeicMDFe::ccv07);
    QCOMPARE(antt.valePed.disp.Count(), 1);
    QCOMPARE(antt.valePed.disp[0].tpValePed, TTipoValePedMDFe::tvpTAG);
    QCOMPARE(antt.infPag.Count(), 1);
    const auto& pag = antt.infPag[0];
    QCOMPARE(pag.xNome, u"JOSE DA SILVA"_s);
    QCOMPARE(pag.CNPJCPF, u"52998224725"_s);
    QCOMPARE(pag.vContrato, 3000.0);
    QCOMPARE(pag.indPag, TIndPagMDFe::ipPrazo);
    QCOMPARE(pag.vAdiant, 1000.0);
    QCOMPARE(pag.indAntecipaAdiant, TIndicador::tiSim);
    QCOMPARE(pag.tpAntecip, TTipoAntecipMDFe::tanPermite);
    QCOMPARE(pag.infBanc.PIX, u"jose@example.com"_s);
    QCOMPARE(pag.Comp.Count(), 2);
    QCOMPARE(pag.Comp[0].tpComp, TTipoCompMDFe::tcpFrete);
    QCOMPARE(pag.Comp[0].vComp, 2500.0);
    QCOMPARE(pag.Comp[1].tpComp, TTipoCompMDFe::tcpValePedagio);
    QCOMPARE(pag.infPrazo.Count(), 2);
    QCOMPARE(pag.infPrazo[0].dVenc, QDate::currentDate().addDays(10));
    QCOMPARE(pag.infPrazo[1].nParcela, 2);
    QCOMPARE(pag.infPrazo[1].dVenc, QDate::currentDate().addDays(40));
    QCOMPARE(lido.prodPred.tpCarga, TTipoCargaMDFe::tcgCargaGeral);
    QCOMPARE(lido.prodPred.xProd, u"PECAS DE AUTOMOVEIS"_s);
    QCOMPARE(lido.prodPred.cEAN, u"SEM GTIN"_s);
    QCOMPARE(lido.prodPred.NCM, u"87082999"_s);
    QCOMPARE(lido.prodPred.infLotacao.infLocalCarrega.CEP, u"30130010"_s);
    QVERIFY(lido.prodPred.infLotacao.infLocalDescarrega.CEP.isEmpty());
    QCOMPARE(lido.prodPred.infLotacao.infLocalDescarrega.latitude, -25.428356);
    QCOMPARE(lido.prodPred.infLotacao.infLocalDescarrega.longitude, -49.273251);
}

void TstEditorMDFe::verificacoesDoConfirmar_data()
{
    // Each row fills the manifest up to a step and expects the message of
    // the first check still failing, in the order the checks run.
    QTest::addColumn<int>("passos");
    QTest::addColumn<QString>("mensagem");
    // Row "uf final" shows that choosing the final UF alone satisfies the unloading check, before
    // any unloading municipality is added; the next message is already about the body type.
    QTest::newRow("nada") << 0 << u"Favor informar ao menos 1 local de carregamento."_s;
    QTest::newRow("carregamento") << 1 << u"Favor informar o local de descarregamento."_s;
    QTest::newRow("uf final") << 2 << u"Favor informar o tipo de carroceria do veículo."_s;
    QTest::newRow("carroceria") << 3 << u"Favor informar o tipo a Placa do veículo."_s;
    QTest::newRow("placa") << 4 << u"Favor informar o tipo a Tara do veículo."_s;
    QTest::newRow("tara") << 5 << u"Favor informar a UF do veículo."_s;
    QTest::newRow("uf do veículo") << 6 << u"Favor informar o tipo rodado do veículo."_s;
    QTest::newRow("rodado") << 7 << u"Favor informar ao menos 1 condutor."_s;
    // No CIOT is demanded of every provider any more: only of a TAC.
    QTest::newRow("condutor") << 8 << u"Favor informar ao menos um CT-e."_s;
    // Steps 8 and 9 expect the same message: adding a CIOT changes nothing for this provider,
    // whose carrier type is not TAC.
    QTest::newRow("ciot") << 9 << u"Favor informar ao menos um CT-e."_s;
    QTest::newRow("cte") << 10 << u"Favor informar os dados do Seguro."_s;
    // Rows 11 and 12 skip the step-by-step filling and use the own-cargo block, where NF-e take
    // the place of CT-e, insurance and CIOT.
    QTest::newRow("não prestador sem NF-e") << 11 << u"Favor informar ao menos uma NF-e."_s;
    // The owner's columns are demanded by the row's own check, when it is stored.
    QTest::newRow("proprietário sem RNTRC") << 12
                                            << u"Ocorreu o erro abaixo no processo, favor contactar "
                                               u"suporte!\r\n\r\n\r\nO Campo \"EMI_N_PROP_RNTRC\" "
                                               u"é obrigatório!"_s;
}

void TstEditorMDFe::verificacoesDoConfirmar()
{
    QFETCH(int, passos);
    QFETCH(QString, mensagem);
    const QMap<QString, int> antes = Contagens();
    auto e = NovoEditor();
    // passo(n) is true for rows 1 to 10 from step n on; with passos 3 it fills the loading place,
    // final UF and body type, leaving the plate as the first failing check. Rows 11 and 12 get
    // false everywhere.
    const auto passo = [&](int n) { return passos >= n && passos < 11; };
    if (passo(1)) {
        Escolher(e->cmbCarregamentoUF, u"MG"_s);
        Escolher(e->cmbCarregamentoMunicipio, 3106200);
        e->btnCarregamentoIncluir->click();
    }
    if (passo(2))
        Escolher(e->cmbUFFinal, u"PR"_s);
    if (passo(3))
        Escolher(e->cmbTipoCarroceria, 1);
    if (passo(4))
        e->edtPlaca->setText(u"ABC1D23"_s);
    if (passo(5))
        e->edtTara->setText(u"1000"_s);
    if (passo(6))
        Escolher(e->cmbVeiculoUF, u"MG"_s);
    if (passo(7))
        Escolher(e->cmbTipoRodado, 1);
    if (passo(8)) {
        e->edtCondutorNome->setText(u"ANA"_s);
        Digitar(e->edtCondutorCPF, u"12345678909"_s);
        e->btnCondutorIncluir->click();
    }
    if (passo(9)) {
        e->edtCIOT->setText(u"123456789012"_s);
        Digitar(e->edtCIOTDocumento, u"12345678909"_s);
        e->btnCIOTIncluir->click();
    }
    if (passo(10)) {
        Escolher(e->cmbDescarregamentoMunicipio, 4106902);
        e->btnDescarregamentoIncluir->click();
        // AdicionarChaves takes a list of keys and true for CT-e keys (false for NF-e elsewhere);
        // it returns how many were added, here 1.
        QVERIFY(e->AdicionarChaves(ChaveDocumento(u"57"_s, 7), true) == 1);
    }
    if (passos >= 11) {
        // Everything of a provider except the documents, as another emitter type.
        Escolher(e->cmbCarregamentoUF, u"MG"_s);
        Escolher(e->cmbCarregamentoMunicipio, 3106200);
        e->btnCarregamentoIncluir->click();
        Escolher(e->cmbUFFinal, u"PR"_s);
        Escolher(e->cmbTipoCarroceria, 1);
        e->edtPlaca->setText(u"ABC1D23"_s);
        e->edtTara->setText(u"1000"_s);
        Escolher(e->cmbVeiculoUF, u"MG"_s);
        Escolher(e->cmbTipoRodado, 1);
        e->edtCondutorNome->setText(u"ANA"_s);
        Digitar(e->edtCondutorCPF, u"12345678909"_s);
        e->btnCondutorIncluir->click();
        Escolher(e->cmbTipoEmitente, 1);
        // The CT-e page is hidden and CIOT, CT-e and insurance are not demanded.
        QVERIFY(!e->pageDocumentos->isTabVisible(e->pageDocumentos->indexOf(e->tabCTe)));
        QVERIFY(e->pageDocumentos->isTabVisible(e->pageDocumentos->indexOf(e->tabNFe)));
    }
    if (passos == 12) {
        Escolher(e->cmbDescarregamentoMunicipio, 4106902);
        e->btnDescarregamentoIncluir->click();
        QVERIFY(e->AdicionarChaves(ChaveDocumento(u"55"_s, 7), false) == 1);
        // The owner fields are disabled until the box is ticked; ticking it is what lets the type,
        // UF and name below be set.
        QVERIFY(!e->edtPropRNTRC->isEnabled());
        e->chkProprietario->setChecked(true);
        QVERIFY(e->edtPropRNTRC->isEnabled());
        Escolher(e->cmbPropTipo, 2);
        Escolher(e->cmbPropUF, u"MG"_s);
        e->edtPropRazaoSocial->setText(u"JOSE DA SILVA"_s);
        // With an owner the contracting party is the emitter itself.
        RecordSet* contratantes = FDtm->tabMDFE_CONTRATANTES();
        contratantes->Inserir();
        contratantes->SetValor(u"CNPJ"_s, u"11222333000181"_s);
        contratantes->Gravar();
    }
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));

    // Exactly one message is expected, the first failing check: the checks stop at the first
    // failure, which is why each row sees only the next item still missing.
    e->btnConfirmar->click();
    QCOMPARE(FErros, QStringList{mensagem});
    QVERIFY(e->isVisible());
    // Still being edited: every field can be corrected.
    QVERIFY(e->edtPlaca->isEnabled());
    QVERIFY(e->memFisco->isEnabled());
    // A refused Confirmar writes nothing: every manifest table has the same count as before the
    // editor opened.
    QCOMPARE(Contagens(), antes);
    // The refused manifest can still be cancelled.
    e->btnCancelar->click();
    QVERIFY(!e->isVisible());
    QCOMPARE(Contagens(), antes);
}

void TstEditorMDFe::cancelarNaoGravaNada()
{
    const QMap<QString, int> antes = Contagens();
    // Receives the outcome of the modal inclusion; Alterado stays false after a cancel.
    TRetornoCadastro retorno;
    // Here the editor is opened through TfrmDefaultCadastro::incluir, the modal path, and filled
    // with the whole composition before it is cancelled.
    NoModal(
        nullptr,
        [&](QWidget* aJanela) {
            auto* e = qobject_cast<TfrmMDFEcadastro*>(aJanela);
            if (!e) {
                FFalhas << u"Editor: outra janela"_s;
                return;
            }
            Compor(e);
            e->btnCancelar->click();
        },
        [&] { retorno = TfrmDefaultCadastro::incluir(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(!retorno.Alterado);
    // Nothing of the full tree reached the database, not even the rows posted to the child record
    // sets while the editor was open.
    QCOMPARE(Contagens(), antes);
}

void TstEditorMDFe::gravacaoRecusadaMantemODigitado()
{
    // A save the database refuses (the same seal twice, which its key
    // refuses) keeps the window open with everything typed, and a second try
    // saves it all.
    const QMap<QString, int> antes = Contagens();
    auto e = NovoEditor();
    // Emitter type code 1, so one NF-e is enough and no CT-e, insurance or CIOT is demanded.
    Escolher(e->cmbTipoEmitente, 1);
    Escolher(e->cmbCarregamentoUF, u"MG"_s);
    Escolher(e->cmbCarregamentoMunicipio, 3106200);
    e->btnCarregamentoIncluir->click();
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbTipoCarroceria, 1);
    e->edtPlaca->setText(u"ABC1D23"_s);
    e->edtTara->setText(u"1000"_s);
    Escolher(e->cmbVeiculoUF, u"MG"_s);
    Escolher(e->cmbTipoRodado, 1);
    e->edtCondutorNome->setText(u"ANA"_s);
    Digitar(e->edtCondutorCPF, u"12345678909"_s);
    e->btnCondutorIncluir->click();
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();
    QCOMPARE(e->AdicionarChaves(ChaveDocumento(u"55"_s, 8), false), 1);
    e->edtLacre->setText(u"L9"_s);
    // The main seal box keeps its text after Incluir, as regrasDaJanela checks, so the second
    // click adds L9 again; both rows sit in the record set, as RecordCount 2 shows below.
    e->btnLacreIncluir->click();
    e->btnLacreIncluir->click(); // the same seal twice: the database refuses it
    e->memFisco->setPlainText(u"TEXTO QUE NAO SE PERDE"_s);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));

    // The editor's checks pass and the database refuses the duplicate seal; FErrosBanco gets
    // exactly one message and the editor stays open.
    e->btnConfirmar->click();
    QCOMPARE(FErrosBanco.size(), 1);
    QVERIFY(e->isVisible());
    QCOMPARE(Contagens(), antes);
    // After the refusal the record sets still hold everything typed, both seals, the NF-e and the
    // memo, so nothing has to be typed again.
    QCOMPARE(FDtm->tabMDFE_LACRE()->RecordCount(), 2);
    QCOMPARE(e->memFisco->toPlainText(), u"TEXTO QUE NAO SE PERDE"_s);
    QCOMPARE(FDtm->tabMDFE_NFE()->RecordCount(), 1);
    QVERIFY(e->edtPlaca->isEnabled());

    // Corrected, it is saved whole.
    e->grdLacres->selectRow(1);
    e->btnLacreExcluir->click();
    e->btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(!e->isVisible());
    const QMap<QString, int> depois = Contagens();
    QCOMPARE(depois[u"MDFE"_s] - antes[u"MDFE"_s], 1);
    QCOMPARE(depois[u"MDFE_LACRE"_s] - antes[u"MDFE_LACRE"_s], 1);
    QCOMPARE(depois[u"MDFE_NFE"_s] - antes[u"MDFE_NFE"_s], 1);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND INF_ADIC_FISCO = "
                            u"'TEXTO QUE NAO SE PERDE'"_s),
             1);
}

void TstEditorMDFe::entradaRapidaDeDocumentos()
{
    const QMap<QString, int> antes = Contagens();
    auto e = NovoEditor();
    // Own-cargo emitter (code 1): the NF-e tab is the one used for the quick entry.
    Basico(e.get(), 1);
    e->pageDefault->setCurrentIndex(PaginaDocumentos);
    e->pageDocumentos->setCurrentWidget(e->tabNFe);
    // No final UF yet: the first imported file sets it.
    QVERIFY(e->cmbUFFinal->currentIndex() < 0);

    // XML files, several at once: key, unloading municipality (added to the
    // list, and the final state taken from the first), value and weight.
    QTemporaryDir pasta;
    const QString chave1 = ChaveDocumento(u"55"_s, 101);
    const QString chave2 = ChaveDocumento(u"55"_s, 102);
    const QStringList arquivos = {
        Gravar(pasta.path(), u"nfe1.xml"_s,
               XmlNFe(chave1, 4106902, u"PR"_s, 0, 1000.5, {u"250.000"_s, u"50.5"_s})),
        Gravar(pasta.path(), u"nfe2.xml"_s, XmlNFe(chave2, 3106200, u"MG"_s, 4113700, 99.5, {u"10"_s})),
        Gravar(pasta.path(), u"cte.xml"_s, XmlCTe(ChaveDocumento(u"57"_s, 103), 4113700)),
        Gravar(pasta.path(), u"lixo.xml"_s, u"<nota><isto>não</isto></nota>"_s),
        Gravar(pasta.path(), u"nfe1-copia.xml"_s, XmlNFe(chave1, 4106902, u"PR"_s, 0, 1000.5, {})),
        Gravar(pasta.path(), u"nfe-sp.xml"_s,
               XmlNFe(ChaveDocumento(u"55"_s, 104), 3550308, u"SP"_s, 0, 5, {})),
        QDir(pasta.path()).filePath(u"nao-existe.xml"_s)};
    // Seven paths give two NF-e: the CT-e, the non-XML file, the repeated key, the invoice for SP
    // and the missing file are refused, each with a line in UltimoRelatorio, in the order the
    // paths were given.
    QCOMPARE(e->ImportarArquivos(arquivos, false), 2);
    const QStringList relatorio = e->UltimoRelatorio();
    QCOMPARE(relatorio.size(), 5);
    QVERIFY(relatorio[0].startsWith(u"cte.xml: é um CT-e"_s));
    QVERIFY(relatorio[1].startsWith(u"lixo.xml: não é um XML"_s));
    QVERIFY(relatorio[2].startsWith(u"nfe1-copia.xml: chave já incluída"_s));
    QVERIFY2(relatorio[3].contains(u"fora da UF de descarregamento PR"_s), qPrintable(relatorio[3]));
    QVERIFY(relatorio[4].startsWith(u"nao-existe.xml: não foi possível ler"_s));
    QVERIFY(FInteracao.Mensagens.last().startsWith(u"Inclusão de documentos: 2 NF-e incluída(s)."_s));
    // PR comes from the first invoice's recipient, which is why the later invoice for SP is
    // outside the unloading state and refused.
    QCOMPARE(e->cmbUFFinal->currentData().toString(), u"PR"_s);
    // Two unloading places: 4106902 from the first invoice's recipient, and 4113700 from the
    // second's delivery place rather than its recipient's 3106200.
    QCOMPARE(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()->RecordCount(), 2);
    // Values add up as 1000.5 + 99.5 = 1.100,00 and weights as 250 + 50.5 + 10 = 310,50, in weight
    // unit code 1.
    QCOMPARE(e->edtValorTotal->text(), u"1.100,00"_s);
    QCOMPARE(e->edtPesoBruto->text(), u"310,50"_s);
    QCOMPARE(e->cmbUnidade->currentData().toInt(), 1);

    // A pasted list: one key per line, formatted or not; repeated, invalid
    // and other-kind keys are reported and skipped.
    e->pagNFe.cmbMunicipio->setCurrentIndex(0);
    const QString chave3 = ChaveDocumento(u"55"_s, 105);
    QString chave4Formatada;
    const QString chave4 = ChaveDocumento(u"55"_s, 106);
    // Eleven groups of four characters, each followed by a space, give the 44-character key in
    // printed form, which the entry accepts as well.
    for (int i = 0; i < 44; i += 4)
        chave4Formatada += chave4.mid(i, 4) + u" "_s;
    // CRLF, LF and ";" all separate keys and blank lines are ignored; of the five keys only the
    // first chave3 and chave4 go in, so 2 is returned.
    QCOMPARE(e->AdicionarChaves(chave3 + u"\r\n"_s + chave3 + u"\n12345\n"_s + ChaveDocumento(u"57"_s, 9) +
                                    u";"_s + chave4Formatada + u"\n\n"_s,
                                false),
             2);
    // The report lists the refusals in input order: the repeated chave3, the short 12345 and the
    // CT-e key on the NF-e page.
    QCOMPARE(e->UltimoRelatorio(),
             (QStringList{u"Chave já incluída no manifesto: "_s + chave3, u"Chave inválida: 12345"_s,
                          u"Não é chave de NF-e: "_s + ChaveDocumento(u"57"_s, 9)}));

    // A barcode reader types the 44 digits (and Enter): the row goes in at
    // once and the field is ready for the next reading.
    QApplication::setActiveWindow(e.get());
    QLineEdit* leitor = e->pagNFe.edtChave;
    leitor->setFocus();
    const int antesLeitura = FDtm->tabMDFE_NFE()->RecordCount();
    // All 44 characters and Enter add the row; afterwards the box is empty and still has the focus
    // for the next reading.
    QTest::keyClicks(leitor, ChaveDocumento(u"55"_s, 107));
    QTest::keyClick(leitor, Qt::Key_Return);
    QCOMPARE(FDtm->tabMDFE_NFE()->RecordCount(), antesLeitura + 1);
    QCOMPARE(leitor->text(), QString());
    QCOMPARE(QApplication::focusWidget(), leitor);
    // A wrong reading (check digit) is reported, and the field is ready again.
    QString errada = ChaveDocumento(u"55"_s, 108);
    // The last character turns 0 into 1 and anything else into 0, so it always differs from the
    // computed check digit and the key is refused.
    errada[43] = errada[43] == u'0' ? u'1' : u'0';
    // No Enter here: reaching 44 characters is enough for the entry to process the key, report it
    // and empty the box.
    QTest::keyClicks(leitor, errada);
    QCOMPARE(FDtm->tabMDFE_NFE()->RecordCount(), antesLeitura + 1);
    QCOMPARE(e->UltimoRelatorio(), QStringList{u"Chave inválida: "_s + errada});
    QCOMPARE(leitor->text(), QString());
    // Typed by hand and Enter: the same.
    QTest::keyClicks(leitor, u"999"_s);
    QTest::keyClick(leitor, Qt::Key_Return);
    QCOMPARE(e->UltimoRelatorio(), QStringList{u"Chave inválida: 999"_s});
    QCOMPARE(QApplication::focusWidget(), leitor);
    // The key of an emitter whose CNPJ holds letters, typed in lower case:
    // the field shows capitals and the row keeps them.
    const QString alfanumerica = ChaveDocumento(u"55"_s, 109, QDate::currentDate(), u"12ABC34501DE35"_s);
    // The first ten characters, typed in lower case, already show in capitals; the rest completes
    // the 44 characters and the key goes in without Enter.
    QTest::keyClicks(leitor, alfanumerica.left(10).toLower());
    QCOMPARE(leitor->text(), alfanumerica.left(10));
    QTest::keyClicks(leitor, alfanumerica.mid(10).toLower());
    QCOMPARE(FDtm->tabMDFE_NFE()->RecordCount(), antesLeitura + 2);
    QCOMPARE(leitor->text(), QString());
    Captura(e.get(), u"editor-nfe"_s);

    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnConfirmar->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(!e->isVisible());
    const QMap<QString, int> depois = Contagens();
    // Six NF-e in all: two from files, two pasted, one read with Enter and the alphanumeric one.
    QCOMPARE(depois[u"MDFE_NFE"_s] - antes[u"MDFE_NFE"_s], 6);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_NFE WHERE ID_EMPRESA = 1 AND ID_CHAVE = ?"_s,
                            {alfanumerica}),
             1);
    QCOMPARE(depois[u"MDFE_LOCAL_DESCARREGAMENTO"_s] - antes[u"MDFE_LOCAL_DESCARREGAMENTO"_s], 2);
    // The delivery place of an invoice wins over its recipient's address.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_NFE WHERE ID_EMPRESA = 1 AND ID_CHAVE = ? AND "
                            u"ID_CIDADES_IBGE = 4113700"_s,
                            {chave2}),
             1);
    // The key pasted with spaces is stored as its plain 44 characters.
    QCOMPARE(
        FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_NFE WHERE ID_EMPRESA = 1 AND ID_CHAVE = ?"_s, {chave4}),
        1);
}

void TstEditorMDFe::regrasDaJanela()
{
    auto e = NovoEditor();
    // Owner fields follow the check box.
    QVERIFY(!e->edtPropRNTRC->isEnabled());
    e->chkProprietario->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{e->edtPropRNTRC, e->cmbPropUF, e->edtPropCPFCNPJ,
                                                      e->edtPropIE, e->edtPropRazaoSocial, e->cmbPropTipo})
        QVERIFY(w->isEnabled());
    e->chkProprietario->setChecked(false);
    QVERIFY(!e->cmbPropTipo->isEnabled());

    // The document pages follow the emitter type.
    Escolher(e->cmbTipoEmitente, 0);
    QVERIFY(e->pageDocumentos->isTabVisible(e->pageDocumentos->indexOf(e->tabCTe)));
    QVERIFY(!e->pageDocumentos->isTabVisible(e->pageDocumentos->indexOf(e->tabNFe)));

    // The CIOT document choice empties the box and changes its formatting.
    Digitar(e->edtCIOTDocumento, u"12345678909"_s);
    QCOMPARE(e->edtCIOTDocumento->text(), u"123.456.789-09"_s);
    e->rbCIOTCNPJ->setChecked(true);
    QCOMPARE(e->edtCIOTDocumento->text(), QString());
    Digitar(e->edtCIOTDocumento, u"11444777000161"_s);
    QCOMPARE(e->edtCIOTDocumento->text(), u"11.444.777/0001-61"_s);
    // A CIOT of 11 characters is refused by the row's rule; the box keeps it.
    e->edtCIOT->setText(u"12345678901"_s);
    e->btnCIOTIncluir->click();
    QCOMPARE(FErros, QStringList{u"Número do CIOT não é válido"_s});
    QCOMPARE(FDtm->tabMDFE_CIOT()->RecordCount(), 0);
    QCOMPARE(e->edtCIOT->text(), u"12345678901"_s);
    // Without the responsible party's document nothing is attempted and the
    // box takes the focus; the CIOT itself may be empty.
    FErros.clear();
    // The editor must be the active window for focusWidget to report the document box after the
    // refused click.
    QApplication::setActiveWindow(e.get());
    const QString documento = e->edtCIOTDocumento->text();
    e->edtCIOTDocumento->clear();
    e->btnCIOTIncluir->click();
    QVERIFY(FErros.isEmpty());
    QCOMPARE(FDtm->tabMDFE_CIOT()->RecordCount(), 0);
    QCOMPARE(QApplication::focusWidget(), e->edtCIOTDocumento);
    e->edtCIOTDocumento->setText(documento);
    // An empty CIOT is accepted when the document is there, and is stored as an empty value.
    e->edtCIOT->clear();
    e->btnCIOTIncluir->click();
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FDtm->tabMDFE_CIOT()->RecordCount(), 1);
    QCOMPARE(FDtm->tabMDFE_CIOT()->Valor(u"CIOT"_s).toString(), QString());

    // A driver without a CPF: the validator's message, no row.
    e->edtCondutorNome->setText(u"ANA"_s);
    e->btnCondutorIncluir->click();
    QCOMPARE(FErros.size(), 1);
    QCOMPARE(FErros.first(), ConferirCPF(QString()));
    QCOMPARE(FDtm->tabMDFE_CONDUTORES()->RecordCount(), 0);

    // CT-e "Incluir" with no unloading municipality.
    FErros.clear();
    // The CT-e combo has no municipality yet, so Incluir opens nothing and only shows its message.
    e->pagCTe.btnIncluir->click();
    QCOMPARE(FErros, QStringList{u"Selecione o município para descarregamento."_s});

    // Each list drives only its own buttons.
    QVERIFY(!e->btnLacreExcluir->isEnabled());
    e->edtLacre->setText(u"L1"_s);
    e->btnLacreIncluir->click();
    Escolher(e->cmbPercursoUF, u"SP"_s);
    e->btnPercursoIncluir->click();
    // Each list enables only its own Excluir: the seal's follows the seal list and the route's
    // follows the route list.
    QVERIFY(e->btnLacreExcluir->isEnabled());
    QVERIFY(e->btnPercursoExcluir->isEnabled());
    QCOMPARE(e->edtLacre->text(), u"L1"_s);
    e->btnLacreExcluir->click();
    QVERIFY(!e->btnLacreExcluir->isEnabled());
    QVERIFY(e->btnPercursoExcluir->isEnabled());

    // Deleting an unloading municipality takes its documents with it.
    FErros.clear();
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();
    // Emitter type 0 was chosen above, so the CT-e key goes in under the single unloading
    // municipality.
    QCOMPARE(e->AdicionarChaves(ChaveDocumento(u"57"_s, 201), true), 1);
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 1);
    // The quick-entry buttons: "Colar chaves" reads the clipboard, "Importar
    // XML..." asks for the files (cancelled here: nothing changes).
    QApplication::clipboard()->setText(ChaveDocumento(u"57"_s, 202) + u"\n"_s + ChaveDocumento(u"57"_s, 203));
    e->pagCTe.btnColarChaves->click();
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 3);
    // The file dialog is rejected: no file is read and the count stays 3.
    NoModal(
        e.get(), [](QWidget* aDialogo) { qobject_cast<QDialog*>(aDialogo)->reject(); },
        [&] { e->pagCTe.btnImportarXML->click(); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 3);
    // The current unloading municipality is the only one; deleting it removes the 3 CT-e under it.
    e->btnDescarregamentoExcluir->click();
    QCOMPARE(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()->RecordCount(), 0);
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 0);

    // A CT-e file: unloaded where its service ends; the cargo's value, and
    // its weight from the quantities in kilograms and tonnes.
    QTemporaryDir pasta;
    const QString chave = ChaveDocumento(u"57"_s, 204);
    // The CT-e's end municipality becomes a new unloading place, since the list was just emptied.
    QCOMPARE(e->ImportarArquivos({Gravar(pasta.path(), u"cte.xml"_s, XmlCTe(chave, 4113700))}, true), 1);
    QCOMPARE(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Valor(u"ID_CIDADES_IBGE"_s).toInt(), 4113700);
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 1);
    QCOMPARE(FDtm->tabMDFE_CTE()->Valor(u"ID_CHAVE"_s).toString(), chave);
    // The value 2000.00 comes from the file; the weight 1.800,00 is 300 kilograms plus 1.5 tonnes,
    // that is 300 + 1500.
    QCOMPARE(e->edtValorTotal->text(), u"2.000,00"_s);
    QCOMPARE(e->edtPesoBruto->text(), u"1.800,00"_s);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

void TstEditorMDFe::subEditores()
{
    auto e = NovoEditor();
    // Provider (type 0) with one unloading municipality, so the CT-e page can open its window
    // later.
    Escolher(e->cmbTipoEmitente, 0);
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();

    // An endorsement on a new, empty insurance row: the row's required-field
    // message, no endorsement, the window open.
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* s = qobject_cast<TfrmMDFEsegurosCADASTRO*>(aJanela);
            // The endorsement comes before any insurer data: the insurance row's own
            // required-field rule refuses it and the window stays open.
            s->edtAverbacao->setText(u"AV9"_s);
            s->btnAverbacaoIncluir->click();
            if (FErros.size() != 1 || !FErros.first().contains(u"é obrigatório!"_s))
                FFalhas << u"Averbação sem seguro: "_s + FErros.join(u'|');
            if (FDtm->tabMDFE_SEGUROS_AVERBACAO()->RecordCount() != 0 || !s->isVisible())
                FFalhas << u"Averbação incluída sem seguro"_s;
            // With responsible code 1, insurer name, CNPJ and policy filled, the same click stores
            // the endorsement and enables its Excluir.
            Escolher(s->cmbResponsavel, 1);
            s->edtNome->setText(u"SEGURADORA"_s);
            s->edtCNPJ->setText(u"11444777000161"_s);
            s->edtApolice->setText(u"AP9"_s);
            s->btnAverbacaoIncluir->click();
            if (FDtm->tabMDFE_SEGUROS_AVERBACAO()->RecordCount() != 1 ||
                s->btnAverbacaoExcluir->isEnabled() == false)
                FFalhas << u"Averbação não incluída"_s;
            s->btnConfirmar->click();
        },
        [&] { e->btnSeguroIncluir->click(); });
    FErros.clear();
    // "Alterar" and "Confirmar" without a change: closes without an error.
    NoModal(
        e.get(), [&](QWidget* aJanela) { qobject_cast<TfrmDefaultClean*>(aJanela)->btnConfirmar->click(); },
        [&] { e->btnSeguroAlterar->click(); });
    // Alterar then Confirmar on an unchanged row closes without a message and without adding a
    // second insurance row.
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(FDtm->tabMDFE_SEGUROS()->RecordCount(), 1);

    // Toll voucher: No keeps the window open with what was typed.
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* v = qobject_cast<TfrmMDFEvalepedagioCADASTRO*>(aJanela);
            v->edtNumeroCompra->setText(u"777"_s);
            // Resposta false answers No to the inclusion question: the window stays with 777 typed
            // and no voucher row is stored.
            FInteracao.Resposta = false;
            v->btnConfirmar->click();
            if (!v->isVisible() || v->edtNumeroCompra->text() != u"777"_s)
                FFalhas << u"Vale pedágio: o Não fechou a janela"_s;
            if (FInteracao.Perguntas.value(0) != u"Confirmação!: Confirma inclusão do registro ?\r\n\r\n"_s)
                FFalhas << u"Pergunta: "_s + FInteracao.Perguntas.value(0);
            // Resposta goes back to true inside the callback, so the rest of this test gets Yes
            // again.
            FInteracao.Resposta = true;
            v->btnCancelar->click();
        },
        [&] { e->btnValePedagioIncluir->click(); });
    QCOMPARE(FDtm->tabMDFE_VALEPEDAGIO()->RecordCount(), 0);

    // A new CT-e whose first unit is added: the key is locked and "Retornar"
    // keeps it. A unit seal of spaces adds nothing.
    e->pagCTe.cmbMunicipio->setCurrentIndex(0);
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* cte = qobject_cast<TfrmMDFEcteCADASTRO*>(aJanela);
            // A new CT-e window shows "Retornar" on its cancel button and the current
            // municipality's name.
            if (cte->btnCancelar->text() != u"Retornar"_s || cte->edtMunicipio->text().isEmpty())
                FFalhas << u"CT-e: botão ou município"_s;
            // A three-character key is refused on Confirmar with the wrapped message, and the
            // window stays open.
            cte->edtChave->setText(u"123"_s);
            cte->btnConfirmar->click();
            if (FErros.value(0) !=
                    u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\nChave de Acesso inválida."_s ||
                !cte->isVisible())
                FFalhas << u"CT-e chave inválida: "_s + FErros.join(u'|');
            FErros.clear();
            cte->edtChave->setText(ChaveDocumento(u"57"_s, 301));
            NoModal(
                cte,
                [&](QWidget* aUnidade) {
                    auto* u = qobject_cast<TfrmMDFEcteCADASTROunidTRANSPORTEcadastro*>(aUnidade);
                    u->edtIdentificacao->setText(u"U1"_s);
                    Escolher(u->cmbTipo, 1);
                    u->edtQuantidade->setText(u"2,5"_s);
                    // A seal made only of spaces counts as empty and adds no row.
                    u->edtLacre->setText(u"   "_s);
                    u->btnLacreIncluir->click();
                    if (FDtm->tabMDFE_CTE_UNIDTRANS_LACRE()->RecordCount() != 0)
                        FFalhas << u"Lacre de espaços incluído"_s;
                    u->btnConfirmar->click();
                },
                [&] { cte->btnUnidadeIncluir->click(); });
            // After the first unit both the key box and Confirmar are disabled: the CT-e is
            // already stored.
            if (cte->edtChave->isEnabled() || cte->btnConfirmar->isEnabled())
                FFalhas << u"CT-e: chave livre depois da unidade"_s;
            cte->btnCancelar->click();
        },
        [&] { e->pagCTe.btnIncluir->click(); });
    // Leaving with "Retornar" kept the CT-e and its unit: one row each.
    QCOMPARE(FDtm->tabMDFE_CTE()->RecordCount(), 1);
    QCOMPARE(FDtm->tabMDFE_CTE_UNIDTRANS()->RecordCount(), 1);

    // A new NF-e closed with "Retornar" before any unit is discarded; its
    // window shows no "Confirmar".
    Escolher(e->cmbTipoEmitente, 1);
    e->pagNFe.cmbMunicipio->setCurrentIndex(0);
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* nfe = qobject_cast<TfrmMDFEnfeCADASTRO*>(aJanela);
            if (nfe->btnConfirmar->isVisible())
                FFalhas << u"NF-e mostra Confirmar"_s;
            nfe->edtChave->setText(ChaveDocumento(u"55"_s, 302));
            nfe->btnCancelar->click();
        },
        [&] { e->pagNFe.btnIncluir->click(); });
    // The NF-e typed but closed before any unit is not stored.
    QCOMPARE(FDtm->tabMDFE_NFE()->RecordCount(), 0);
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

void TstEditorMDFe::alteracaoEExclusao()
{
    // A stored manifest (through the data module, as another session left it).
    const int numero = ComporManifesto(*FDtm, 0);
    QVERIFY(numero > 0);
    const QMap<QString, int> antes = Contagens();
    // A clock the machine's zone could not move by itself: 31 s past.
    FBanco->Exec(u"UPDATE MDFE SET DATAHORA_EMISSAO = '2026-11-03 10:30:31' WHERE ID_EMPRESA = 1 AND "
                 u"ID_MDFE = ?"_s,
                 {numero});

    // "Alterar": the stored values are shown, a change is saved and the
    // number comes back.
    TRetornoCadastro retorno;
    NoModal(
        nullptr,
        [&](QWidget* aJanela) {
            auto* e = qobject_cast<TfrmMDFEcadastro*>(aJanela);
            // The editor shows the stored values in their typed forms: tara 1500.5 as 1.500,50 and
            // two drivers in the grid.
            if (e->windowTitle() != u"MDFe - Alteração"_s ||
                e->edtNumero->text() != QString::number(numero) || e->edtPlaca->text() != u"ABC1D23"_s ||
                e->edtTara->text() != u"1.500,50"_s || e->cmbUFFinal->currentData().toString() != u"PR"_s ||
                e->grdCondutores->model()->rowCount() != 2)
                FFalhas << u"Manifesto gravado mal mostrado"_s;
            // The emission date and time shown must be exactly the stored ones, seconds included.
            if (e->edtDataEmissao->date() != QDate(2026, 11, 3) ||
                e->edtDataEmissao->time() != QTime(10, 30, 31))
                FFalhas << u"Data de emissão mostrada: "_s + e->edtDataEmissao->text();
            Captura(e, u"editor-alteracao"_s);
            // Only the plate changes; the counts before and after show the save added and removed
            // no row.
            e->edtPlaca->setText(u"QWE4R56"_s);
            e->btnConfirmar->click();
        },
        [&] {
            retorno =
                TfrmDefaultCadastro::alterar(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s, numero);
        });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(retorno.Alterado);
    // The number of the edited manifest comes back in the return value.
    QCOMPARE(retorno.Identificador.toInt(), numero);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ? AND "
                            u"VEICULO_PLACA = 'QWE4R56'"_s,
                            {numero}),
             1);
    QCOMPARE(Contagens(), antes);
    // The clock went back as it was shown.
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ? AND "
                            u"DATAHORA_EMISSAO = '2026-11-03 10:30:31'"_s,
                            {numero}),
             1);

    // A manifest whose transmission may have reached the authorizer (signed
    // XML stored, no answer) cannot be edited until it is consulted: the
    // editor says so and closes, nothing changed.
    FBanco->Exec(u"UPDATE MDFE SET XML_STRING = '<MDFe/>', XML_STATUS_CODIGO = NULL WHERE ID_EMPRESA = 1 AND "
                 u"ID_MDFE = ?"_s,
                 {numero});
    {
        // The window closes by itself; one still open is a fault (and is closed).
        TQuandoModal aberta([&](QWidget* aJanela) {
            // Waits up to three seconds, polling every 20 ms, for the editor to close by itself;
            // one still visible then is recorded and forced shut.
            QElapsedTimer espera;
            espera.start();
            while (aJanela->isVisible() && espera.elapsed() < 3000)
                QTest::qWait(20);
            if (!aJanela->isVisible())
                return;
            FFalhas << u"O editor ficou aberto"_s;
            qobject_cast<TfrmDefault*>(aJanela)->SetFecharOK(true);
            qobject_cast<TfrmDefault*>(aJanela)->reject();
        });
        // The editor opens, reports that the manifest must be consulted first and closes; the
        // return says nothing changed.
        retorno = TfrmDefaultCadastro::alterar(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s, numero);
    }
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY(!retorno.Alterado);
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().contains(u"Consulte a situação do MDF-e"_s), qPrintable(FErros.first()));
    FErros.clear();
    // The signed XML is removed again so the deletion steps below can open the manifest.
    FBanco->Exec(u"UPDATE MDFE SET XML_STRING = NULL WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {numero});

    // "Excluir" of a manifest without a driver is refused by the same checks.
    FBanco->Exec(u"DELETE FROM MDFE_CONDUTORES WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {numero});
    NoModal(
        nullptr,
        [&](QWidget* aJanela) {
            auto* e = qobject_cast<TfrmMDFEcadastro*>(aJanela);
            // In exclusion the pages are disabled: the stored values can only be looked at.
            if (e->windowTitle() != u"MDFe - Exclusão"_s || e->pageDefault->isEnabled())
                FFalhas << u"Exclusão: título ou páginas"_s;
            e->btnConfirmar->click();
            // Without a driver the exclusion is refused with the same message as Confirmar of a
            // new manifest without one.
            if (FErros != QStringList{u"Favor informar ao menos 1 condutor."_s})
                FFalhas << u"Exclusão sem condutor: "_s + FErros.join(u'|');
            e->btnCancelar->click();
        },
        [&] {
            retorno =
                TfrmDefaultCadastro::excluir(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s, numero);
        });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY(!retorno.Alterado);
    QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {numero}),
             1);

    // With its driver back the deletion takes the whole tree, even of a
    // manifest today's rules refuse (no predominant product, a plate with a
    // hyphen).
    FErros.clear();
    // A driver is put back straight into the table; the empty product and the hyphenated plate
    // below fail today's rules, which the deletion does not apply.
    FBanco->Exec(u"INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME) VALUES "
                 u"(1, ?, 1, '12345678909', 'ANA')"_s,
                 {numero});
    FBanco->Exec(u"UPDATE MDFE SET PROD_PRED_TP_CARGA = NULL, PROD_PRED_XPROD = NULL, VEICULO_PLACA = "
                 u"'ABC-1234' WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s,
                 {numero});
    NoModal(
        nullptr, [&](QWidget* aJanela) { qobject_cast<TfrmMDFEcadastro*>(aJanela)->btnConfirmar->click(); },
        [&] {
            retorno =
                TfrmDefaultCadastro::excluir(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s, numero);
        });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(retorno.Alterado);
    // Every table of the tree has no row left for this manifest.
    for (const QString& t : Tabelas)
        QCOMPARE(FBanco->Contar(u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s.arg(t),
                                {numero}),
                 0);
}

void TstEditorMDFe::teclado()
{
    // Enter walks the main page in reading order, past the fixed fields;
    // on a button it presses it.
    auto e = NovoEditor();
    QApplication::setActiveWindow(e.get());
    // A loading municipality is chosen before the walk, so the final Enter on the Incluir button
    // has something to add.
    Escolher(e->cmbCarregamentoMunicipio, 3106200);
    e->cmbTipoEmitente->setFocus();
    QStringList caminho;
    // Records the name of the focused widget, then sends Return to it; the recorded names are the
    // path Enter took.
    const auto enter = [&] {
        QWidget* foco = QApplication::focusWidget();
        caminho << (foco ? foco->objectName() : QString());
        QTest::keyClick(foco, Qt::Key_Return);
    };
    // The first six presses move through the six header widgets in order; the seventh lands on the
    // check box and ticks it.
    for (int i = 0; i < 7; ++i)
        enter();
    // On a check box Enter ticks it and the focus stays; Tab goes on.
    QVERIFY(e->chkCarregaPosterior->isChecked());
    // The eighth press finds the focus still on the check box and unticks it: Enter does not move
    // on from a check box.
    enter();
    QVERIFY(!e->chkCarregaPosterior->isChecked());
    // Tab moves on to cmbCarregamentoUF; three more presses reach the municipality and the Incluir
    // button, which the last press clicks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int i = 0; i < 3; ++i)
        enter();
    QCOMPARE(caminho, (QStringList{u"cmbTipoEmitente"_s, u"cmbModalidade"_s, u"edtDataEmissao"_s,
                                   u"edtDataInicioViagem"_s, u"cmbUFInicial"_s, u"cmbTipoTransportador"_s,
                                   u"chkCarregaPosterior"_s, u"chkCarregaPosterior"_s, u"cmbCarregamentoUF"_s,
                                   u"cmbCarregamentoMunicipio"_s, u"btnCarregamentoIncluir"_s}));
    // The last Enter pressed "Incluir": the loading place chosen went in.
    QCOMPARE(FDtm->tabMDFE_LOCAL_CARREGAMENTO()->RecordCount(), 1);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

void TstEditorMDFe::Rodoviario(TfrmMDFEcadastro* e, int aCTe)
{
    // Provider (type 0) with the basic vehicle and driver.
    Basico(e, 0);
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();
    // CT-e numbered from 401 upward; with aCTe 1 there is a single document, which the full-load
    // rows of verificacoesRodoviarias use.
    for (int i = 1; i <= aCTe; ++i)
        e->AdicionarChaves(ChaveDocumento(u"57"_s, 400 + i), true);
    // Insurance and contracting party go straight into their record sets and reach the database
    // only if Confirmar saves.
    Linha(FDtm->tabMDFE_SEGUROS(), {{u"ID_RESPONSAVEL"_s, 0},
                                    {u"ID_CNPJCPF"_s, u"11222333000181"_s},
                                    {u"NOME"_s, u"SEGURADORA"_s},
                                    {u"CNPJ"_s, u"11444777000161"_s},
                                    {u"APOLICE"_s, u"AP1"_s}});
    // This contracting party is not the emitter, which the "contratante de fora" row relies on
    // when it adds an owner.
    Linha(FDtm->tabMDFE_CONTRATANTES(), {{u"CNPJ"_s, u"11444777000161"_s}});
    Escolher(e->cmbTipoCarga, u"05"_s);
    e->edtDescricaoProduto->setText(u"PECAS"_s);
}

void TstEditorMDFe::Proprietario(TfrmMDFEcadastro* e, const QString& aDocumento, int aTipo)
{
    // aTipo is the owner type code: 0 comes back from the XML as TAC Agregado, and the rows with a
    // CNPJ owner use 2.
    e->chkProprietario->setChecked(true);
    e->edtPropRNTRC->setText(u"87654321"_s);
    Escolher(e->cmbPropUF, u"MG"_s);
    e->edtPropCPFCNPJ->setText(aDocumento);
    e->edtPropRazaoSocial->setText(u"JOSE DA SILVA"_s);
    Escolher(e->cmbPropTipo, aTipo);
}

void TstEditorMDFe::regrasDosGrupos()
{
    auto e = NovoEditor();
    // The form of emission is shown, never chosen: only the contingency
    // emission sets it.
    QCOMPARE(e->cmbFormaEmissao->count(), 2);
    QCOMPARE(e->cmbFormaEmissao->itemText(0), u"Normal"_s);
    QCOMPARE(e->cmbFormaEmissao->itemText(1), u"Contingência"_s);
    QCOMPARE(e->cmbFormaEmissao->currentText(), u"Normal"_s);
    QVERIFY(!e->cmbFormaEmissao->isEnabled());
    // The weight in kilograms or tonnes only.
    QCOMPARE(e->cmbUnidade->count(), 2);
    QCOMPARE(e->cmbUnidade->itemData(0).toInt(), 1);
    QCOMPARE(e->cmbUnidade->itemText(1), u"TON"_s);
    QCOMPARE(e->cmbUnidade->currentData().toInt(), 1);
    // Today's limits in the captions.
    QStringList grupos;
    // The titles of every group box in the editor are gathered, and each expected caption must be
    // among them.
    for (const QGroupBox* g : e->findChildren<QGroupBox*>())
        grupos << g->title();
    for (const QString& titulo :
         {u"(1000 no Máximo)"_s, u"CT-e (20000 no Máximo)"_s, u"NF-e (20000 no Máximo)"_s,
          u"Contratantes do Serviço de Transporte"_s, u"Informações do Pagamento do Contrato"_s,
          u"Carga Lotação (um único documento transportado)"_s})
        QVERIFY2(grupos.contains(titulo), qPrintable(titulo));

    // Carregamento posterior: the documents are included later, by event.
    QVERIFY(e->pagNFe.btnIncluir->isEnabled());
    // Ticking Carregamento posterior disables document inclusion on both pages; unticking it
    // enables it again.
    e->chkCarregaPosterior->setChecked(true);
    QVERIFY(!e->pagNFe.btnIncluir->isEnabled());
    QVERIFY(!e->pagCTe.btnIncluir->isEnabled());
    QVERIFY(!e->pagNFe.btnColarChaves->isEnabled());
    e->chkCarregaPosterior->setChecked(false);
    QVERIFY(e->pagNFe.btnIncluir->isEnabled());
    QVERIFY(e->pagCTe.btnIncluir->isEnabled());

    // The plate takes letters and digits only, in upper case, 7 at most.
    Digitar(e->edtPlaca, u"abc-1d234"_s);
    QCOMPARE(e->edtPlaca->text(), u"ABC1D23"_s);

    // "Sem GTIN" fills and locks the box; unticked, it is emptied.
    e->pageDefault->setCurrentIndex(PaginaProduto);
    e->edtGTIN->setText(u"7891234567895"_s);
    e->chkSemGTIN->click();
    QCOMPARE(e->edtGTIN->text(), u"SEM GTIN"_s);
    QVERIFY(!e->edtGTIN->isEnabled());
    e->chkSemGTIN->click();
    QCOMPARE(e->edtGTIN->text(), QString());
    QVERIFY(e->edtGTIN->isEnabled());
    // A stored "SEM GTIN" is shown ticked; a stored NCM of eight digits in
    // the NCM form.
    FDtm->tabMDFE()->SetValor(u"PROD_PRED_CEAN"_s, u"SEM GTIN"_s);
    FDtm->tabMDFE()->SetValor(u"PROD_PRED_NCM"_s, u"87082999"_s);
    QVERIFY(e->chkSemGTIN->isChecked());
    QVERIFY(!e->edtGTIN->isEnabled());
    QCOMPARE(e->edtNCM->text(), u"87.08.29.9.9"_s);

    // The full-load points: enabled with the check box, only the chosen form.
    const auto habilitados = [&](const TfrmMDFEcadastro::TPontoLotacao& p) -> QString {
        return QString::number(p.rbCEP->isEnabled()) + QString::number(p.edtCEP->isEnabled()) +
               QString::number(p.edtLatitude->isEnabled()) + QString::number(p.edtLongitude->isEnabled());
    };
    QCOMPARE(habilitados(e->pontoCarrega), u"0000"_s);
    e->chkLotacao->setChecked(true);
    QCOMPARE(habilitados(e->pontoCarrega), u"1100"_s);
    QCOMPARE(habilitados(e->pontoDescarrega), u"1100"_s);
    Digitar(e->pontoCarrega.edtCEP, u"30130010"_s);
    QCOMPARE(e->pontoCarrega.edtCEP->text(), u"30130-010"_s);
    // Another form empties the columns of the first.
    e->pontoCarrega.rbCoordenadas->click();
    QCOMPARE(habilitados(e->pontoCarrega), u"1011"_s);
    QCOMPARE(e->pontoCarrega.edtCEP->text(), QString());
    QVERIFY(FDtm->tabMDFE()->Valor(u"LOTACAO_CARREGA_CEP"_s).isNull());
    QCOMPARE(FDtm->tabMDFE()->Valor(u"LOTACAO_CARREGA_TIPO"_s).toInt(), 1);
    e->pontoCarrega.edtLatitude->setText(u"-19,9"_s);
    e->pontoCarrega.rbCEP->click();
    QCOMPARE(e->pontoCarrega.edtLatitude->text(), QString());
    QVERIFY(FDtm->tabMDFE()->Valor(u"LOTACAO_CARREGA_LATITUDE"_s).isNull());
    e->chkLotacao->setChecked(false);
    QCOMPARE(habilitados(e->pontoCarrega), u"0000"_s);
    QCOMPARE(habilitados(e->pontoDescarrega), u"0000"_s);
    Captura(e.get(), u"editor-produto-regras"_s);

    // The toll voucher's IDVPO takes digits only; the voucher's type.
    e->pageDefault->setCurrentIndex(1);
    e->pageRodoviario->setCurrentIndex(4);
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* v = qobject_cast<TfrmMDFEvalepedagioCADASTRO*>(aJanela);
            // Letter and hyphen are dropped as they are typed: "12a-3" becomes 123.
            Digitar(v->edtNumeroCompra, u"12a-3"_s);
            if (v->edtNumeroCompra->text() != u"123"_s)
                FFalhas << u"IDVPO: "_s + v->edtNumeroCompra->text();
            QStringList tipos;
            for (int i = 0; i < v->cmbTipo->count(); ++i)
                tipos << v->cmbTipo->itemText(i) + u"="_s + v->cmbTipo->itemData(i).toString();
            // The type combo holds an empty first entry, then TAG (01) and plate reading (04).
            if (tipos != QStringList({u"="_s, u"TAG=01"_s, u"Leitura de placa=04"_s}))
                FFalhas << u"Tipos do vale: "_s + tipos.join(u'|');
            v->btnCancelar->click();
        },
        [&] { e->btnValePedagioIncluir->click(); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

void TstEditorMDFe::verificacoesRodoviarias_data()
{
    // Each row changes a manifest that meets every rule (a provider's with
    // two CT-e, or an own cargo's with carregamento posterior) and expects
    // the message of "Confirmar", or none (the manifest is saved).
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    // These two messages are shared by several rows that fail the same check in different ways.
    const QString produto = u"Favor informar o produto predominante da carga (tipo de carga e descrição)."_s;
    const QString locais = u"Favor informar os locais de carregamento e descarregamento da carga lotação."_s;
    QTest::newRow("válido") << u"válido"_s << QString();
    QTest::newRow("sem produto predominante") << u"sem produto"_s << produto;
    QTest::newRow("tipo de carga sem descrição") << u"sem descrição"_s << produto;
    QTest::newRow("NCM de 4 dígitos")
        << u"NCM 4"_s << u"O NCM do produto predominante deve ter 2 ou 8 dígitos."_s;
    // Two digits pass and four fail: the NCM check accepts only 2 or 8 digits.
    QTest::newRow("NCM de 2 dígitos") << u"NCM 2"_s << QString();
    QTest::newRow("GTIN de 10 dígitos")
        << u"GTIN 10"_s << u"O GTIN deve ser SEM GTIN ou ter 8, 12, 13 ou 14 dígitos."_s;
    // The full-load rows start from a single CT-e: with nothing more the NCM is demanded, with the
    // NCM the places, with the places the payment.
    QTest::newRow("lotação sem NCM") << u"lotação sem NCM"_s
                                     << u"Favor informar o NCM do produto predominante (carga lotação)."_s;
    QTest::newRow("lotação sem locais") << u"lotação sem locais"_s << locais;
    QTest::newRow("lotação sem pagamento")
        << u"lotação sem pagamento"_s << u"Favor informar o pagamento do frete (carga lotação)."_s;
    QTest::newRow("lotação completa") << u"lotação completa"_s << QString();
    // Two unloading municipalities with one CT-e each is not a full load, so no NCM, places or
    // payment are demanded.
    QTest::newRow("um CT-e em cada município não é lotação") << u"dois municípios"_s << QString();
    // A seven-digit CEP, zero coordinates and a latitude of 95 all fail the same places check.
    QTest::newRow("CEP de 7 dígitos") << u"CEP 7"_s << locais;
    QTest::newRow("coordenadas zeradas") << u"coordenadas zero"_s << locais;
    QTest::newRow("latitude fora da faixa") << u"latitude 95"_s << locais;
    QTest::newRow("TAC sem pagamento")
        << u"TAC sem pagamento"_s
        << u"Favor informar o pagamento do frete com os dados bancários (transportador TAC)."_s;
    QTest::newRow("TAC sem CIOT") << u"TAC sem CIOT"_s << u"Favor informar o CIOT (transportador TAC)."_s;
    // TAC complete: a PIX payment, the emitter as contracting party and a CIOT with an empty
    // number but a document.
    QTest::newRow("TAC completo") << u"TAC completo"_s << QString();
    QTest::newRow("sem contratante") << u"sem contratante"_s
                                     << u"Favor informar ao menos um contratante do serviço de transporte."_s;
    // A voucher with a payer takes the place of the deleted contracting party and the manifest is
    // saved.
    QTest::newRow("vale com pagador no lugar do contratante") << u"vale com pagador"_s << QString();
    QTest::newRow("proprietário é o emitente")
        << u"proprietário emitente"_s
        << u"O proprietário do veículo deve ser diferente do emitente do MDF-e."_s;
    QTest::newRow("proprietário com CPF e ETC")
        << u"CPF ETC"_s << u"Proprietário do veículo com CPF: o tipo de transportador deve ser TAC."_s;
    QTest::newRow("proprietário com CNPJ e TAC")
        << u"CNPJ TAC"_s
        << u"Proprietário do veículo com CNPJ: o tipo de transportador deve ser ETC ou CTC."_s;
    QTest::newRow("proprietário com CNPJ sem tipo")
        << u"CNPJ sem tipo"_s
        << u"Proprietário do veículo com CNPJ: o tipo de transportador deve ser ETC ou CTC."_s;
    QTest::newRow("tipo de transportador sem proprietário")
        << u"ETC sem proprietário"_s
        << u"O tipo de transportador só deve ser informado quando o proprietário do veículo não é o emitente."_s;
    QTest::newRow("proprietário e contratante de fora")
        << u"contratante de fora"_s
        << u"Com proprietário do veículo informado, o contratante só pode ser o próprio emitente."_s;
    QTest::newRow("vale sem categoria")
        << u"vale sem categoria"_s << u"Favor informar a categoria de combinação veicular do vale-pedágio."_s;
    QTest::newRow("cavalo mecânico sem reboque")
        << u"cavalo"_s << u"Cavalo mecânico exige ao menos um reboque."_s;
    QTest::newRow("reboque ABC-1234")
        << u"reboque ABC-1234"_s << u"Placa ABC-1234 inválida: informe 7 letras e números, sem hífen."_s;
    QTest::newRow("reboque ABC1D23") << u"reboque ABC1D23"_s << QString();
    QTest::newRow("unidade do peso") << u"sem unidade"_s
                                     << u"Favor informar a unidade de medida do peso bruto (KG ou TON)."_s;
    QTest::newRow("posterior válido") << u"posterior"_s << QString();
    QTest::newRow("posterior com NF-e") << u"posterior com NF-e"_s
                                        << u"Com carregamento posterior as NF-e são incluídas depois, pelo "
                                           u"evento de inclusão de DF-e: exclua as "
                                           u"NF-e do MDF-e."_s;
    QTest::newRow("posterior de prestador") << u"posterior prestador"_s
                                            << u"Carregamento posterior só é permitido para emitente de "
                                               u"carga própria (não prestador de serviço de "
                                               u"transporte)."_s;
    QTest::newRow("posterior noutro município")
        << u"posterior outro município"_s
        << u"Carregamento posterior exige um único município de carregamento e um único município de "
           u"descarregamento, o mesmo."_s;
    QTest::newRow("posterior com dois carregamentos")
        << u"posterior dois carregamentos"_s
        << u"Carregamento posterior exige um único município de carregamento e um único município de "
           u"descarregamento, o mesmo."_s;
    QTest::newRow("posterior interestadual")
        << u"posterior interestadual"_s
        << u"Carregamento posterior não é permitido em operação interestadual ou com o exterior."_s;
    // Own cargo with no carrier type and no owner is saved.
    QTest::newRow("carga própria sem tipo de transportador") << u"carga própria"_s << QString();
    // Own cargo with a TAC owner and carrier type fails the product check, since Basico fills no
    // predominant product.
    QTest::newRow("carga própria de TAC") << u"carga própria TAC"_s << produto;
}

void TstEditorMDFe::verificacoesRodoviarias()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    const QMap<QString, int> antes = Contagens();
    auto e = NovoEditor();
    // Replaces the contracting party with the emitter's own CNPJ, which an informed owner demands.
    const auto emitenteContratante = [&] {
        FDtm->tabMDFE_CONTRATANTES()->Excluir();
        Linha(FDtm->tabMDFE_CONTRATANTES(), {{u"CNPJ"_s, u"11222333000181"_s}});
    };
    // Adds a toll voucher whose payer is aPagador; a null QVariant leaves it with no payer.
    const auto vale = [&](const QVariant& aPagador) {
        Linha(FDtm->tabMDFE_VALEPEDAGIO(), {{u"CNPJFORN"_s, u"11444777000161"_s},
                                            {u"CNPJPG"_s, aPagador},
                                            {u"NCOMPRA"_s, u"123"_s},
                                            {u"VALOR"_s, 10}});
    };
    // Adds a trailer with plate aPlaca straight into its record set.
    const auto reboque = [&](const QString& aPlaca) {
        Linha(FDtm->tabMDFE_REBOQUE(), {{u"PLACA"_s, aPlaca},
                                        {u"ID_TIPO_RODADO"_s, 0},
                                        {u"UF"_s, u"MG"_s},
                                        {u"CAPKG"_s, 1000},
                                        {u"TARA"_s, 500}});
    };
    // Own-cargo and posterior rows start from the basic manifest unloaded in MG; all other rows
    // start from a full provider's manifest.
    if (caso.startsWith(u"posterior"_s) || caso.startsWith(u"carga própria"_s)) {
        // Own cargo loaded and unloaded in Belo Horizonte.
        Basico(e.get(), caso == u"posterior prestador"_s ? 0 : 1);
        Escolher(e->cmbUFFinal, u"MG"_s);
        // "posterior outro município" unloads at 3118601; every other row here unloads at the
        // loading municipality.
        Escolher(e->cmbDescarregamentoMunicipio, caso == u"posterior outro município"_s ? 3118601 : 3106200);
        e->btnDescarregamentoIncluir->click();
        // Own-cargo rows need an NF-e to pass; "posterior com NF-e" adds one that the posterior
        // rule then refuses.
        if (caso.startsWith(u"carga própria"_s) || caso == u"posterior com NF-e"_s)
            QCOMPARE(e->AdicionarChaves(ChaveDocumento(u"55"_s, 501), false), 1);
        if (caso.startsWith(u"posterior"_s))
            e->chkCarregaPosterior->setChecked(true);
        if (caso == u"posterior prestador"_s)
            QCOMPARE(e->AdicionarChaves(ChaveDocumento(u"57"_s, 502), true), 1);
        if (caso == u"posterior prestador"_s)
            Linha(FDtm->tabMDFE_SEGUROS(), {{u"ID_RESPONSAVEL"_s, 0},
                                            {u"CNPJ"_s, u"11444777000161"_s},
                                            {u"NOME"_s, u"SEGURADORA"_s},
                                            {u"APOLICE"_s, u"AP1"_s}});
        if (caso == u"posterior dois carregamentos"_s) {
            Escolher(e->cmbCarregamentoMunicipio, 3118601);
            e->btnCarregamentoIncluir->click();
        }
        if (caso == u"posterior interestadual"_s)
            Escolher(e->cmbUFInicial, u"SP"_s);
        if (caso == u"carga própria TAC"_s) {
            Escolher(e->cmbTipoTransportador, 1);
            Proprietario(e.get(), u"52998224725"_s, 0);
        }
    } else {
        const bool lotacao = caso.startsWith(u"lotação"_s) || caso == u"dois municípios"_s;
        // One CT-e for the full-load rows and "dois municípios", two for the rest; with a single
        // document the full-load demands apply even without the box ticked.
        Rodoviario(e.get(), lotacao ? 1 : 2);
    }
    if (caso == u"sem produto"_s) {
        e->cmbTipoCarga->setCurrentIndex(0);
        e->edtDescricaoProduto->clear();
    } else if (caso == u"sem descrição"_s) {
        e->edtDescricaoProduto->clear();
    } else if (caso == u"NCM 4"_s) {
        e->edtNCM->setText(u"8708"_s);
    } else if (caso == u"NCM 2"_s) {
        e->edtNCM->setText(u"87"_s);
    } else if (caso == u"GTIN 10"_s) {
        e->edtGTIN->setText(u"1234567890"_s);
    } else if (caso.startsWith(u"lotação"_s) && caso != u"lotação sem NCM"_s) {
        // With the NCM set, "lotação sem locais" stops here and fails the places check; the others
        // tick the box with two CEPs, and only "lotação completa" adds the payment.
        e->edtNCM->setText(u"87082999"_s);
        if (caso != u"lotação sem locais"_s) {
            e->chkLotacao->setChecked(true);
            e->pontoCarrega.edtCEP->setText(u"30130010"_s);
            e->pontoDescarrega.edtCEP->setText(u"80010000"_s);
        }
        if (caso == u"lotação completa"_s)
            PagamentoDireto(*FDtm);
    } else if (caso == u"dois municípios"_s) {
        // A second municipality with its own CT-e makes two documents, so the manifest is no
        // longer a full load.
        Escolher(e->cmbDescarregamentoMunicipio, 4113700);
        e->btnDescarregamentoIncluir->click();
        QCOMPARE(e->AdicionarChaves(ChaveDocumento(u"57"_s, 499), true), 1);
    } else if (caso == u"CEP 7"_s) {
        e->chkLotacao->setChecked(true);
        e->pontoCarrega.edtCEP->setText(u"3013001"_s);
        e->pontoDescarrega.edtCEP->setText(u"80010000"_s);
    } else if (caso == u"coordenadas zero"_s || caso == u"latitude 95"_s) {
        e->chkLotacao->setChecked(true);
        e->pontoCarrega.edtCEP->setText(u"30130010"_s);
        e->pontoDescarrega.rbCoordenadas->click();
        // Zero coordinates and a latitude of 95 are both refused by the places check.
        e->pontoDescarrega.edtLatitude->setText(caso == u"coordenadas zero"_s ? u"0"_s : u"95"_s);
        e->pontoDescarrega.edtLongitude->setText(u"0"_s);
    } else if (caso.startsWith(u"TAC"_s)) {
        // TAC rows: carrier type code 1, a CPF owner and the emitter as contracting party; payment
        // and CIOT are added step by step so each row fails at its own point.
        Escolher(e->cmbTipoTransportador, 1);
        Proprietario(e.get(), u"52998224725"_s, 0);
        emitenteContratante();
        if (caso != u"TAC sem pagamento"_s)
            PagamentoDireto(*FDtm);
        if (caso == u"TAC completo"_s)
            Linha(FDtm->tabMDFE_CIOT(), {{u"CIOT"_s, QString()}, {u"CNPJ"_s, u"11444777000161"_s}});
    } else if (caso == u"sem contratante"_s) {
        FDtm->tabMDFE_CONTRATANTES()->Excluir();
    } else if (caso == u"vale com pagador"_s) {
        FDtm->tabMDFE_CONTRATANTES()->Excluir();
        vale(u"11222333000181"_s);
        Escolher(e->cmbCategoriaVeicular, u"02"_s);
    } else if (caso == u"proprietário emitente"_s) {
        Escolher(e->cmbTipoTransportador, 0);
        // The owner's document is the emitter's own CNPJ, typed with its mask.
        Proprietario(e.get(), u"11.222.333/0001-81"_s, 2);
        emitenteContratante();
    } else if (caso == u"CPF ETC"_s) {
        Escolher(e->cmbTipoTransportador, 0);
        Proprietario(e.get(), u"52998224725"_s, 2);
        emitenteContratante();
    } else if (caso == u"CNPJ TAC"_s || caso == u"CNPJ sem tipo"_s) {
        if (caso == u"CNPJ TAC"_s)
            Escolher(e->cmbTipoTransportador, 1);
        Proprietario(e.get(), u"11444777000161"_s, 2);
        emitenteContratante();
    } else if (caso == u"ETC sem proprietário"_s) {
        Escolher(e->cmbTipoTransportador, 0);
    } else if (caso == u"contratante de fora"_s) {
        Escolher(e->cmbTipoTransportador, 0);
        Proprietario(e.get(), u"11444777000161"_s, 2);
    } else if (caso == u"vale sem categoria"_s) {
        vale(QVariant());
    } else if (caso == u"cavalo"_s) {
        Escolher(e->cmbTipoRodado, 3);
    } else if (caso.startsWith(u"reboque"_s)) {
        Escolher(e->cmbTipoRodado, 3);
        // "reboque " is eight characters long, so mid(8) gives the plate, "ABC-1234" or "ABC1D23".
        reboque(caso.mid(8));
    } else if (caso == u"sem unidade"_s) {
        // Index -1 leaves the weight unit with no choice.
        e->cmbUnidade->setCurrentIndex(-1);
    }
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));

    e->btnConfirmar->click();
    if (mensagem.isEmpty()) {
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        QVERIFY(!e->isVisible());
        // A saved manifest adds exactly one MDFE row.
        QCOMPARE(Contagens()[u"MDFE"_s], antes[u"MDFE"_s] + 1);
        return;
    }
    // A refused one shows exactly its message, stays open and writes nothing, also after
    // cancelling.
    QCOMPARE(FErros, QStringList{mensagem});
    QVERIFY(e->isVisible());
    QCOMPARE(Contagens(), antes);
    e->btnCancelar->click();
    QCOMPARE(Contagens(), antes);
}

QStringList TstEditorMDFe::Pagamento(TfrmMDFEcadastro* aEditor,
                                     const std::function<void(TfrmMDFEpagamentoCADASTRO*)>& aAcao)
{
    // Takes the messages of Confirmar out of FErros and clears them, so the caller sees only this
    // window's messages.
    QStringList erros;
    aEditor->pageDefault->setCurrentIndex(1);
    aEditor->pageRodoviario->setCurrentIndex(5);
    NoModal(
        aEditor,
        [&](QWidget* aJanela) {
            auto* p = qobject_cast<TfrmMDFEpagamentoCADASTRO*>(aJanela);
            if (!p) {
                FFalhas << u"Pagamento: outra janela"_s;
                return;
            }
            aAcao(p);
            p->btnConfirmar->click();
            erros = FErros;
            FErros.clear();
            // Accepted, the window closes by itself; refused, it is closed with cancel so the
            // modal loop ends.
            if (p->isVisible())
                p->btnCancelar->click();
        },
        [&] { aEditor->btnPagamentoIncluir->click(); });
    return erros;
}

void TstEditorMDFe::pagamentoDoFrete_data()
{
    // Each row fills a payment and expects the message of its "Confirmar"
    // (the checks in their order), or none (the payment is listed).
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    const QString suporte = u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"_s;
    QTest::newRow("à vista por banco") << u"à vista"_s << QString();
    QTest::newRow("a prazo com parcelas e adiantamento") << u"a prazo"_s << QString();
    QTest::newRow("sem componente") << u"sem componente"_s
                                    << u"Favor informar ao menos um componente do pagamento."_s;
    QTest::newRow("componentes 800 + 199,99 de 1.000")
        << u"componentes"_s
        << u"A soma dos componentes do pagamento (999,99) deve ser igual ao valor total do contrato (1.000,00)."_s;
    QTest::newRow("a prazo sem parcelas")
        << u"sem parcelas"_s << u"Favor informar as parcelas do pagamento a prazo."_s;
    QTest::newRow("parcela antes da emissão")
        << u"antes da emissão"_s << u"A parcela 1 vence antes da data de emissão do MDF-e."_s;
    QTest::newRow("parcela antes da anterior")
        << u"fora de ordem"_s << u"A parcela 2 vence antes da parcela anterior."_s;
    QTest::newRow("parcelas e adiantamento aquém do contrato")
        << u"parcelas aquém"_s
        << u"A soma das parcelas mais o adiantamento (900,00) deve ser igual ao valor total do contrato "
           u"(1.000,00)."_s;
    QTest::newRow("chave PIX apagada")
        << u"sem PIX"_s << suporte + u"Favor informar a chave PIX (2 a 60 caracteres)."_s;
    QTest::newRow("estrangeiro de 4 caracteres")
        << u"estrangeiro 4"_s
        << suporte +
               u"A identificação do responsável estrangeiro deve ter de 5 a 20 caracteres, sem espaços."_s;
    QTest::newRow("estrangeiro de 5 caracteres") << u"estrangeiro 5"_s << QString();
}

void TstEditorMDFe::pagamentoDoFrete()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    auto e = NovoEditor();
    const QDate hoje = QDate::currentDate();
    // Every row starts from a 1.000,00 contract for a CNPJ paid by PIX, then changes what the case
    // names.
    const QStringList erros = Pagamento(e.get(), [&](TfrmMDFEpagamentoCADASTRO* p) {
        Digitar(p->edtNome, u"cliente"_s);
        Digitar(p->edtDocumento, u"11444777000161"_s);
        p->edtValorContrato->setText(u"1.000,00"_s);
        Escolher(p->cmbFormaRecebimento, 2);
        p->edtPIX->setText(u"chave@pix.com"_s);
        const auto componente = [&](const QString& aValor) {
            p->edtValorComponente->setText(aValor);
            p->btnComponenteIncluir->click();
        };
        const auto parcela = [&](int aDias, const QString& aValor) {
            p->edtVencimento->setDate(hoje.addDays(aDias));
            p->edtValorParcela->setText(aValor);
            p->btnParcelaIncluir->click();
        };
        if (caso == u"à vista"_s) {
            Escolher(p->cmbFormaRecebimento, 0);
            p->edtBanco->setText(u"237"_s);
            p->edtAgencia->setText(u"1234"_s);
        }
        // One component of 1000 matches the contract in every row except the two about components.
        if (caso != u"sem componente"_s && caso != u"componentes"_s)
            componente(u"1000"_s);
        if (caso == u"componentes"_s) {
            componente(u"800"_s);
            componente(u"199,99"_s);
        }
        // These rows switch to payment in instalments (code 1).
        if (caso == u"a prazo"_s || caso == u"sem parcelas"_s || caso == u"antes da emissão"_s ||
            caso == u"fora de ordem"_s || caso == u"parcelas aquém"_s)
            Escolher(p->cmbFormaPagamento, 1);
        // Advance 200 plus instalments 300 and 500 makes 1000, equal to the contract.
        if (caso == u"a prazo"_s) {
            p->edtAdiantamento->setText(u"200"_s);
            parcela(0, u"300"_s);
            parcela(30, u"500"_s);
        } else if (caso == u"antes da emissão"_s) {
            parcela(-1, u"1000"_s);
        } else if (caso == u"fora de ordem"_s) {
            parcela(20, u"500"_s);
            parcela(10, u"500"_s);
        } else if (caso == u"parcelas aquém"_s) {
            // Advance 100 plus 400 and 400 makes 900, short of 1.000,00.
            p->edtAdiantamento->setText(u"100"_s);
            parcela(10, u"400"_s);
            parcela(20, u"400"_s);
        } else if (caso == u"sem PIX"_s) {
            p->edtPIX->clear();
        } else if (caso.startsWith(u"estrangeiro"_s)) {
            // Foreign receiver: the caption changes and the box is emptied; "AB12" has four
            // characters and is refused, "AB123" five and is accepted.
            p->chkEstrangeiro->click();
            if (p->lblDocumento->text() != u"Identificação do estrangeiro*"_s ||
                !p->edtDocumento->text().isEmpty())
                FFalhas << u"Estrangeiro: "_s + p->lblDocumento->text();
            Digitar(p->edtDocumento, caso.endsWith(u'4') ? u"AB12"_s : u"AB123"_s);
        }
        // A message before Confirmar is recorded so it cannot pass for the Confirmar message.
        if (!FErros.isEmpty())
            FFalhas << u"Antes de confirmar: "_s + FErros.join(u'|');
    });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    if (!mensagem.isEmpty()) {
        QCOMPARE(erros, QStringList{mensagem});
        // The refused payment is not listed.
        QCOMPARE(FDtm->tabMDFE_PAG()->RecordCount(), 0);
        QCOMPARE(FDtm->tabMDFE_PAG_COMP()->RecordCount(), 0);
    } else {
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
        QCOMPARE(FDtm->tabMDFE_PAG()->RecordCount(), 1);
        QCOMPARE(e->grdPagamentos->Texto(0, 0), u"CLIENTE"_s);
        QCOMPARE(e->grdPagamentos->Texto(0, 2), u"1.000,00"_s);
        // Column 3 shows the form of payment, à Prazo only in the instalment row.
        QCOMPARE(e->grdPagamentos->Texto(0, 3),
                 caso == u"a prazo"_s ? u"Pagamento à Prazo"_s : u"Pagamento à Vista"_s);
        if (caso.startsWith(u"estrangeiro"_s)) {
            QCOMPARE(e->grdPagamentos->Texto(0, 1), u"AB123"_s);
            QCOMPARE(FDtm->tabMDFE_PAG()->Valor(u"ESTRANGEIRO"_s).toString(), u"S"_s);
        } else {
            QCOMPARE(FDtm->tabMDFE_PAG()->Valor(u"CNPJCPF"_s).toString(), u"11444777000161"_s);
            QCOMPARE(e->grdPagamentos->Texto(0, 1), u"11.444.777/0001-61"_s);
        }
    }
    e->btnCancelar->click();
}

void TstEditorMDFe::parcelasEFormasDoPagamento()
{
    auto e = NovoEditor();
    const QDate hoje = QDate::currentDate();
    const QStringList erros = Pagamento(e.get(), [&](TfrmMDFEpagamentoCADASTRO* p) {
        // Records aTexto when aCondicao holds; used in place of QVERIFY inside the modal callback.
        const auto falha = [&](bool aCondicao, const QString& aTexto) {
            if (aCondicao)
                FFalhas << aTexto;
        };
        Digitar(p->edtNome, u"cliente"_s);
        Digitar(p->edtDocumento, u"11444777000161"_s);
        p->edtValorContrato->setText(u"1.000,00"_s);
        // The bank boxes follow the form of receipt; another form empties them.
        falha(!p->edtBanco->isEnabled() || p->edtPIX->isEnabled() || p->edtCNPJIPEF->isEnabled(),
              u"Banco e agência: caixas"_s);
        // The bank form is the default: bank and branch are enabled, PIX and IPEF boxes are not.
        p->edtBanco->setText(u"237"_s);
        p->edtAgencia->setText(u"1234"_s);
        // Form code 1 (IPEF) empties and disables bank and branch and enables the IPEF CNPJ.
        Escolher(p->cmbFormaRecebimento, 1);
        falha(!p->edtBanco->text().isEmpty() || !p->edtAgencia->text().isEmpty() ||
                  p->edtBanco->isEnabled() || !p->edtCNPJIPEF->isEnabled(),
              u"IPEF: caixas"_s);
        Digitar(p->edtCNPJIPEF, u"11444777000161"_s);
        // Form code 2 (PIX) empties the IPEF box and enables the PIX key.
        Escolher(p->cmbFormaRecebimento, 2);
        falha(!p->edtCNPJIPEF->text().isEmpty() || !p->edtPIX->isEnabled(), u"PIX: caixas"_s);
        p->edtPIX->setText(u"+5531999990000"_s);

        // Cash: the instalments and the advance cannot be typed.
        falha(p->edtAdiantamento->isEnabled() || p->btnParcelaIncluir->isEnabled() ||
                  p->cmbAntecipacao->isEnabled(),
              u"À vista: parcelas habilitadas"_s);
        p->edtValorComponente->setText(u"1000"_s);
        // The second click finds no value and adds nothing, so the component count stays 1.
        p->btnComponenteIncluir->click();
        // A component without a value adds nothing.
        p->btnComponenteIncluir->click();
        falha(FDtm->tabMDFE_PAG_COMP()->RecordCount() != 1, u"Componente sem valor incluído"_s);
        falha(p->lblSomaComponentes->text() != u"Soma dos componentes: 1.000,00"_s,
              p->lblSomaComponentes->text());

        // Three instalments; the second deleted: the third becomes the second.
        Escolher(p->cmbFormaPagamento, 1);
        falha(!p->edtAdiantamento->isEnabled() || !p->btnParcelaIncluir->isEnabled(), u"A prazo: parcelas"_s);
        // Advance 100 plus instalments 200, 300 and 700 gives 1.300,00.
        p->edtAdiantamento->setText(u"100"_s);
        const QList<QPair<int, QString>> parcelas = {{10, u"200"_s}, {20, u"300"_s}, {30, u"700"_s}};
        for (const auto& [dias, valor] : parcelas) {
            p->edtVencimento->setDate(hoje.addDays(dias));
            p->edtValorParcela->setText(valor);
            p->btnParcelaIncluir->click();
        }
        falha(p->lblSomaParcelas->text() != u"Soma das parcelas + adiantamento: 1.300,00"_s,
              p->lblSomaParcelas->text());
        // Deleting the middle instalment (300) renumbers the last to 2, leaving 100 + 200 + 700 =
        // 1.000,00.
        p->grdParcelas->selectRow(1);
        p->btnParcelaExcluir->click();
        RecordSet* prazo = FDtm->tabMDFE_PAG_PRAZO();
        falha(prazo->RecordCount() != 2, u"Parcelas: %1"_s.arg(prazo->RecordCount()));
        falha(p->grdParcelas->Texto(0, 0) != u"1"_s || p->grdParcelas->Texto(1, 0) != u"2"_s ||
                  prazo->Valor(1, u"D_VENC"_s).toDate() != hoje.addDays(30) ||
                  p->grdParcelas->Texto(1, 2) != u"700,00"_s ||
                  prazo->Valor(0, u"V_PARCELA"_s).toDouble() != 200,
              u"Parcelas depois da exclusão: "_s + p->grdParcelas->Texto(1, 1) + u" "_s +
                  p->grdParcelas->Texto(1, 2));
        falha(p->lblSomaParcelas->text() != u"Soma das parcelas + adiantamento: 1.000,00"_s,
              p->lblSomaParcelas->text());
        Captura(p, u"pagamento-parcelas"_s);

        // Back to cash: No keeps everything as it was.
        FInteracao.Resposta = false;
        // Switching back to cash asks first; with No the form stays in instalments and nothing is
        // lost.
        Escolher(p->cmbFormaPagamento, 0);
        falha(FInteracao.Perguntas != QStringList{u"Confirmação: As parcelas, o adiantamento e as opções de "
                                                  u"antecipação serão excluídos. Confirma?"_s},
              u"Pergunta: "_s + FInteracao.Perguntas.join(u'|'));
        falha(p->cmbFormaPagamento->currentData().toInt() != 1 || prazo->RecordCount() != 2 ||
                  p->edtAdiantamento->text() != u"100"_s || !p->btnParcelaIncluir->isEnabled(),
              u"O Não mudou o pagamento"_s);
        // Yes: the instalments and the advance go.
        FInteracao.Resposta = true;
        // With Yes the instalments, the advance and the anticipation options go and the sum falls
        // to 0,00.
        Escolher(p->cmbFormaPagamento, 0);
        falha(prazo->RecordCount() != 0 || !p->edtAdiantamento->text().isEmpty() ||
                  p->btnParcelaIncluir->isEnabled(),
              u"O Sim não excluiu as parcelas"_s);
        falha(p->lblSomaParcelas->text() != u"Soma das parcelas + adiantamento: 0,00"_s,
              p->lblSomaParcelas->text());
    });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
    QCOMPARE(FDtm->tabMDFE_PAG()->RecordCount(), 1);
    // Saved as cash: IND_PAG 0, the PIX key kept, no IPEF CNPJ and no advance.
    QCOMPARE(FDtm->tabMDFE_PAG()->Valor(u"IND_PAG"_s).toInt(), 0);
    QCOMPARE(FDtm->tabMDFE_PAG()->Valor(u"PIX"_s).toString(), u"+5531999990000"_s);
    QVERIFY(FDtm->tabMDFE_PAG()->Valor(u"CNPJ_IPEF"_s).isNull());
    QVERIFY(FDtm->tabMDFE_PAG()->Valor(u"V_ADIANT"_s).isNull());
    Captura(e.get(), u"editor-pagamento-lista"_s);

    // "Alterar" shows the stored payment; "Excluir" takes its components.
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* p = qobject_cast<TfrmMDFEpagamentoCADASTRO*>(aJanela);
            // Alterar shows the stored payment: the PIX key, one component and the CNPJ masked.
            if (p->edtPIX->text() != u"+5531999990000"_s || p->grdComponentes->model()->rowCount() != 1 ||
                p->edtDocumento->text() != u"11.444.777/0001-61"_s)
                FFalhas << u"Alterar: "_s + p->edtDocumento->text();
            p->btnCancelar->click();
        },
        [&] { e->btnPagamentoAlterar->click(); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QCOMPARE(FDtm->tabMDFE_PAG()->RecordCount(), 1);
    // Excluir removes the payment with its components and, the list being empty, disables itself.
    e->btnPagamentoExcluir->click();
    QCOMPARE(FDtm->tabMDFE_PAG()->RecordCount(), 0);
    QCOMPARE(FDtm->tabMDFE_PAG_COMP()->RecordCount(), 0);
    QVERIFY(!e->btnPagamentoExcluir->isEnabled());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

void TstEditorMDFe::contratantes()
{
    auto e = NovoEditor();
    e->pageDefault->setCurrentIndex(1);
    e->pageRodoviario->setCurrentIndex(3);
    // Opens a contracting-party window, runs aAcao, confirms and returns the messages of that
    // Confirmar; a refused window is closed with cancel.
    const auto incluir = [&](const std::function<void(TfrmMDFEcontratanteCADASTRO*)>& aAcao) {
        QStringList erros;
        NoModal(
            e.get(),
            [&](QWidget* aJanela) {
                auto* c = qobject_cast<TfrmMDFEcontratanteCADASTRO*>(aJanela);
                aAcao(c);
                c->btnConfirmar->click();
                erros = FErros;
                FErros.clear();
                if (c->isVisible())
                    c->btnCancelar->click();
            },
            [&] { e->btnContratanteIncluir->click(); });
        return erros;
    };
    // A CPF typed formatted is kept as its digits.
    QCOMPARE(incluir([&](TfrmMDFEcontratanteCADASTRO* c) {
                 // Accepted as row 0 and stored as the CPF's 11 digits.
                 Digitar(c->edtNome, u"maria souza"_s);
                 Digitar(c->edtDocumento, u"12345678909"_s);
                 if (c->edtDocumento->text() != u"123.456.789-09"_s)
                     FFalhas << c->edtDocumento->text();
             }),
             QStringList());
    // A foreign party: another caption, no formatting, kept as typed.
    QCOMPARE(incluir([&](TfrmMDFEcontratanteCADASTRO* c) {
                 // Accepted as row 1 with ESTRANGEIRO S and the identification kept as typed.
                 Digitar(c->edtNome, u"acme s.a."_s);
                 c->chkEstrangeiro->click();
                 if (c->lblDocumento->text() != u"Identificação do estrangeiro*"_s)
                     FFalhas << c->lblDocumento->text();
                 Digitar(c->edtDocumento, u"PASSPORT123"_s);
                 c->edtNumeroContrato->setText(u"CT-9"_s);
                 c->edtValorGlobal->setText(u"1.500,00"_s);
                 Captura(c, u"contratante-estrangeiro"_s);
             }),
             QStringList());
    // An invalid CNPJ, and a contract without its value: refused, window kept.
    const QString suporte = u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"_s;
    // Refused for its check digit with the wrapped message; nothing stored.
    const QStringList cnpj =
        incluir([&](TfrmMDFEcontratanteCADASTRO* c) { Digitar(c->edtDocumento, u"11444777000100"_s); });
    QCOMPARE(cnpj.size(), 1);
    QVERIFY2(cnpj.first().startsWith(suporte), qPrintable(cnpj.first()));
    // A contract number without its global value is refused.
    QCOMPARE(incluir([&](TfrmMDFEcontratanteCADASTRO* c) {
                 Digitar(c->edtDocumento, u"11444777000161"_s);
                 c->edtNumeroContrato->setText(u"CT-10"_s);
             }),
             QStringList{suporte + u"Favor informar o valor global do contrato."_s});
    // A CNPJ with letters typed in lower case: shown in capitals with the
    // CNPJ's separators, kept as its capitals and digits.
    QCOMPARE(incluir([&](TfrmMDFEcontratanteCADASTRO* c) {
                 Digitar(c->edtNome, u"nova transportes"_s);
                 // Accepted as row 2, the letters stored in capitals.
                 Digitar(c->edtDocumento, u"12abc34501de35"_s);
                 if (c->edtDocumento->text() != u"12.ABC.345/01DE-35"_s)
                     FFalhas << c->edtDocumento->text();
             }),
             QStringList());
    // The same CNPJ with a wrong check digit is refused as a numeric one is.
    const QStringList letras =
        incluir([&](TfrmMDFEcontratanteCADASTRO* c) { Digitar(c->edtDocumento, u"12abc34501de36"_s); });
    // Three of the five attempts were accepted.
    QCOMPARE(letras.size(), 1);
    QVERIFY2(letras.first().startsWith(suporte), qPrintable(letras.first()));
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));

    RecordSet* c = FDtm->tabMDFE_CONTRATANTES();
    // Rows stand in the order accepted: CPF, foreign party, CNPJ with letters.
    QCOMPARE(c->RecordCount(), 3);
    QCOMPARE(c->Valor(2, u"CNPJ"_s).toString(), u"12ABC34501DE35"_s);
    QCOMPARE(e->grdContratantes->Texto(2, 0), u"12.ABC.345/01DE-35"_s);
    QCOMPARE(e->grdContratantes->Texto(0, 0), u"123.456.789-09"_s);
    QCOMPARE(c->Valor(0, u"CNPJ"_s).toString(), u"12345678909"_s);
    QCOMPARE(c->Valor(0, u"XNOME"_s).toString(), u"MARIA SOUZA"_s);
    QCOMPARE(e->grdContratantes->Texto(1, 0), u"PASSPORT123"_s);
    QCOMPARE(c->Valor(1, u"ESTRANGEIRO"_s).toString(), u"S"_s);
    QCOMPARE(e->grdContratantes->Texto(1, 2), u"CT-9"_s);
    QCOMPARE(e->grdContratantes->Texto(1, 3), u"1.500,00"_s);
    Captura(e.get(), u"editor-contratantes-lista"_s);

    // "Alterar" shows the foreign party as such.
    e->grdContratantes->selectRow(1);
    // With row 1 selected, Alterar shows the foreign party ticked, with its caption and
    // identification.
    NoModal(
        e.get(),
        [&](QWidget* aJanela) {
            auto* j = qobject_cast<TfrmMDFEcontratanteCADASTRO*>(aJanela);
            if (!j->chkEstrangeiro->isChecked() || j->edtDocumento->text() != u"PASSPORT123"_s ||
                j->lblDocumento->text() != u"Identificação do estrangeiro*"_s)
                FFalhas << u"Alterar estrangeiro: "_s + j->edtDocumento->text();
            j->btnCancelar->click();
        },
        [&] { e->btnContratanteAlterar->click(); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    // Excluir removes the selected row, leaving 2.
    e->btnContratanteExcluir->click();
    QCOMPARE(c->RecordCount(), 2);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    e->btnCancelar->click();
}

// QTEST_MAIN creates the application and runs the slots in declared order; the moc include
// supplies the Q_OBJECT code of this class.
QTEST_MAIN(TstEditorMDFe)
#include "tst_editor_mdfe.moc"
