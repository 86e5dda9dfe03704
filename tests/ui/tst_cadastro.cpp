// An editor and a browse window over the real EMPRESA table of an embedded
// database: insert, edit, delete through the editor, cancel, a refused row,
// a rejected apply; the browse window's counter, buttons and refresh; the
// required-field check and the re-read of a record set.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "TBancoUI.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "ui/AtualizarConsulta.h"
#include "ui/TErroGeral.h"
#include "ui/TfrmDefaultCadastro.h"
#include "ui/TfrmDefaultConsulta.h"
#include "ui/ValidarCamposObrigatorios.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the windows of the test as a data module would share them.
TBancoUI* gBanco = nullptr;
// Set in init to each test's fresh record sets; the window constructors take no arguments, so they
// read these.
RecordSet* gTabEmpresa = nullptr;
RecordSet* gQryEmpresas = nullptr;

// Company editor: name and CNPJ, the key taken from the next identifier when
// the row is stored (or as typed, so that a test can force a collision).
class TfrmEmpresaTeste : public TfrmDefaultCadastro
{
public:
    // Binds three boxes to columns. With the CNPJ mask, typed digits such as 12345678000195 show
    // as 12.345.678/0001-95.
    TfrmEmpresaTeste()
    {
        setWindowTitle(u"Empresa"_s);
        SetDtsDefault(gTabEmpresa);
        auto* lLayout = new QVBoxLayout(PaginaPrincipal());
        edtID = new QLineEdit(PaginaPrincipal());
        edtRazao = new QLineEdit(PaginaPrincipal());
        edtCNPJ = new QLineEdit(PaginaPrincipal());
        lLayout->addWidget(edtID);
        lLayout->addWidget(edtRazao);
        lLayout->addWidget(edtCNPJ);
        Vincular(edtID, u"ID_EMPRESA"_s);
        Vincular(edtRazao, u"RAZAOSOCIAL"_s);
        Vincular(edtCNPJ, u"CNPJ"_s);
        VincularMascara(edtCNPJ, TMascara::CNPJ);
    }
    // Bound to ID_EMPRESA so a test can type a key; left empty, the before-store rule set in init
    // fills it.
    QLineEdit* edtID;
    QLineEdit* edtRazao;
    QLineEdit* edtCNPJ;
};

// Company editor with its configuration rows, stored together by one apply.
RecordSet* gTabConfig = nullptr;
// Set only during arvoreGravadaDeUmaVez and cleared at its end.
TSchemaAdapter* gAdaptador = nullptr;

class TfrmEmpresaArvoreTeste : public TfrmDefaultCadastro
{
public:
    TfrmEmpresaArvoreTeste()
    {
        setWindowTitle(u"Empresa"_s);
        // Given the adapter, "Confirmar" applies the company and its configuration rows in one
        // apply.
        SetDtsDefault(gTabEmpresa, gAdaptador);
        edtRazao = new QLineEdit(PaginaPrincipal());
        (new QVBoxLayout(PaginaPrincipal()))->addWidget(edtRazao);
        Vincular(edtRazao, u"RAZAOSOCIAL"_s);
    }
    // A configuration row of the company being edited.
    static void AdicionarConfiguracao(int aID)
    {
        // Stored only in the record set; nothing reaches the database until the adapter applies at
        // "Confirmar". ID_EMPRESA comes from the master link.
        gTabConfig->Inserir();
        gTabConfig->SetValor(u"ID_MODELO"_s, 58);
        gTabConfig->SetValor(u"ID_CERTIFICADOCONFIG"_s, aID);
        gTabConfig->Gravar();
    }
    QLineEdit* edtRazao;
};

// No record set at all, which gives the "DataSet não foi assinalado" message.
class TfrmConsultaSemLista : public TfrmDefaultConsulta
{
};

// A list without an editing record set.
class TfrmConsultaSemTabela : public TfrmDefaultConsulta
{
public:
    // A list with no editing record set, so "Inserir" reports an error instead of opening an
    // editor.
    TfrmConsultaSemTabela() { SetQryDefault(gQryEmpresas); }
};

// An editor with no record set, refused by incluir.
class TfrmSemDados : public TfrmDefaultCadastro
{
};

// Browse window: the list query, the record set the editor works on, the editor class opened by
// "Inserir", "Alterar" and "Excluir", and a CNPJ column shown with its mask.
class TfrmEmpresasTeste : public TfrmDefaultConsulta
{
public:
    TfrmEmpresasTeste()
    {
        SetQryDefault(gQryEmpresas);
        SetDtstabDefault(gTabEmpresa);
        FFormCadastro = TfrmDefaultCadastro::Classe<TfrmEmpresaTeste>();
        FTabelaNome = u"EMPRESAS"_s;
        FTabelaCpChave = u"ID_EMPRESA"_s;
        SetFormatoColuna(u"CNPJ"_s,
                         [](const QVariant& v, int) { return TFieldGetCPFCNPJFormat(v.toString()); });
    }
};

QString Caption(QWidget* aJanela)
{
    return aJanela->windowTitle();
}

} // namespace

class tst_cadastro : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void inclusaoPelaJanelaDeConsulta();
    void alteracaoVoltaAoRegistro();
    void exclusaoCanceladaEConfirmada();
    void cancelarDescartaTudo();
    void campoObrigatorioMantemOEditorAberto();
    void aplicacaoRejeitadaNaoGravaNada();
    void editorSemDadosRecusado();
    void showFormNoSlotDeEditor();
    void arvoreGravadaDeUmaVez_data();
    void arvoreGravadaDeUmaVez();
    void consultaContadorEBotoes();
    void consultaAtualizarEErros();
    void manutencaoSubstituiAJanela();
    void consultaSemDados();
    void validarCamposObrigatorios_data();
    void validarCamposObrigatorios();
    void atualizarConsultaVoltaAoRegistro();

private:
    // Inserts a company directly into the database.
    void InserirEmpresa(int aID, const QString& aRazao);
    // The default condition counts every company.
    int Contar(const QString& aCondicao = u"1 = 1"_s);

    std::unique_ptr<TBancoUI> FBanco;
    std::unique_ptr<RecordSet> FTab;
    std::unique_ptr<RecordSet> FQry;
    std::unique_ptr<QWidget> FContainer;
    // Messages given to the general error presenter, collected here instead of being shown in a
    // dialog.
    QStringList FErrosGerais;
};

void tst_cadastro::initTestCase()
{
    FBanco = std::make_unique<TBancoUI>();
    QVERIFY2(FBanco->Valido(), qPrintable(FBanco->Falha()));
    gBanco = FBanco.get();
    // The presenter captures this, so it is reset in cleanupTestCase before the test object is
    // gone.
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErrosGerais.append(aMensagem); });
}

void tst_cadastro::init()
{
    // Each test starts with no companies. The next-identifier rule then gives 1 on an empty table,
    // and 2 after company 1.
    QVERIFY(FBanco->Exec(u"DELETE FROM EMPRESA"_s));
    FErrosGerais.clear();
    FBanco->Erros.clear();
    FTab = std::make_unique<RecordSet>(u"tabEMPRESA"_s, &FBanco->Dtm());
    FTab->SetSQL(u"SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA"_s);
    // Apply errors go to the data module's error handling; the tests then find its messages in
    // FBanco->Erros, not in FErrosGerais.
    FTab->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) {
        FBanco->Dtm().TratarErro(e.Erro);
    };
    // Runs on each store. The key is filled only when it is null, so a typed key is kept.
    // RAZAOSOCIAL is then marked required and checked, and an empty name throws, which stops the
    // store.
    FTab->AntesDeGravar = [this](RecordSet& r) {
        if (r.Valor(u"ID_EMPRESA"_s).isNull())
            r.SetValor(u"ID_EMPRESA"_s, FBanco->DB().GetMaximo(u"EMPRESA"_s, u"ID_EMPRESA"_s, QString()));
        r.SetObrigatorio(u"RAZAOSOCIAL"_s, true);
        ValidarCamposObrigatorios(r);
    };
    FQry = std::make_unique<RecordSet>(u"qryEMPRESAS"_s, &FBanco->Dtm());
    FQry->SetSQL(u"SELECT ID_EMPRESA, RAZAOSOCIAL, CNPJ FROM EMPRESA ORDER BY ID_EMPRESA"_s);
    gTabEmpresa = FTab.get();
    gQryEmpresas = FQry.get();
    // Browse windows opened by Manutencao are placed inside this shown container.
    FContainer = std::make_unique<QWidget>();
    FContainer->resize(640, 480);
    FContainer->show();
}

void tst_cadastro::cleanup()
{
    // The current browse window is destroyed first, while the container and the record sets it
    // uses still exist.
    TfrmDefaultConsulta::DestruirAtual();
    FContainer.reset();
    FQry.reset();
    FTab.reset();
}

void tst_cadastro::cleanupTestCase()
{
    TErroGeral::DefinirApresentador({});
    // The presenter is removed first, so no later error reaches the closure over this test.
    FBanco.reset();
}

void tst_cadastro::InserirEmpresa(int aID, const QString& aRazao)
{
    // The parameters are bound in order; on failure, Falha gives the database's reason.
    QVERIFY2(FBanco->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (?, ?)"_s, {aID, aRazao}),
             qPrintable(FBanco->Falha()));
}

int tst_cadastro::Contar(const QString& aCondicao)
{
    return FBanco->Valor(u"SELECT COUNT(*) FROM EMPRESA WHERE "_s + aCondicao).toInt();
}

void tst_cadastro::inclusaoPelaJanelaDeConsulta()
{
    InserirEmpresa(1, u"PRIMEIRA"_s);
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    // The counter reads "position de total"; here it is the first of one row.
    QCOMPARE(lConsulta->lblContador->text(), u"   1 de 1 Registro(s)   "_s);

    QString lCaption;
    bool lPaginaHabilitada = false;
    // Runs when the editor opens modally; the click that opened it returns only after the editor
    // closes.
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        QVERIFY(lForm);
        lCaption = Caption(lForm);
        lPaginaHabilitada = lForm->pageDefault->isEnabled();
        // Keys go to the active window: wait until the modal editor is it,
        // or they may reach the browse window behind it.
        lForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lForm));
        lForm->edtRazao->setFocus();
        QTest::keyClicks(lForm->edtRazao, u"TRANSPORTES ALFA"_s);
        // Return does not confirm; it moves the focus to the next box.
        QTest::keyClick(lForm->edtRazao, Qt::Key_Return); // Enter moves on to the CNPJ
        QCOMPARE(QApplication::focusWidget(), lForm->edtCNPJ);
        QTest::keyClicks(lForm->edtCNPJ, u"12345678000195"_s);
        QCOMPARE(lForm->edtCNPJ->text(), u"12.345.678/0001-95"_s);
        if (const QString lPasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !lPasta.isEmpty())
            lForm->grab().save(lPasta + u"/editor.png"_s);
        lForm->btnConfirmar->click();
    });
    // btnInserir opens the editor in insert mode, taken from the caption checked below.
    lConsulta->btnInserir->click();
    QVERIFY(lEditor.Executou());
    QVERIFY2(FErrosGerais.isEmpty(), qPrintable(FErrosGerais.join(u'\n')));
    QCOMPARE(lCaption, u"Empresa - Inclusão"_s);
    QVERIFY(lPaginaHabilitada);

    // Stored once, with the key of the before-store rule; the list shows it.
    QCOMPARE(Contar(u"ID_EMPRESA = 2 AND RAZAOSOCIAL = 'TRANSPORTES ALFA' AND CNPJ = '12.345.678/0001-95'"_s),
             1);
    QCOMPARE(FQry->RecordCount(), 2);
    QCOMPARE(FQry->Valor(u"ID_EMPRESA"_s).toInt(), 2);
    QCOMPARE(lConsulta->lblContador->text(), u"   2 de 2 Registro(s)   "_s);
    // The list is re-read and placed on the new row, which is grid row 1, the second one.
    QCOMPARE(lConsulta->dbGrid->currentIndex().row(), 1);
    QCOMPARE(FTab->AlteracoesPendentes(), 0);
}

void tst_cadastro::alteracaoVoltaAoRegistro()
{
    InserirEmpresa(1, u"PRIMEIRA"_s);
    InserirEmpresa(2, u"SEGUNDA"_s);
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    // The list is placed on company 2 so the editor opens it.
    FQry->Localizar(u"ID_EMPRESA"_s, 2);
    QCOMPARE(lConsulta->lblContador->text(), u"   2 de 2 Registro(s)   "_s);

    QString lCaption;
    QString lExibido;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        QVERIFY(lForm);
        lCaption = Caption(lForm);
        lExibido = lForm->edtRazao->text();
        lForm->edtRazao->setText(u"SEGUNDA ALTERADA"_s);
        lForm->btnConfirmar->click();
    });
    // A double click on the grid acts as "Alterar".
    QVERIFY(QTest::qWaitForWindowExposed(FContainer.get()));
    // Row 1 is company 2; column 1 is RAZAOSOCIAL in the query's column order.
    const QModelIndex lCelula = lConsulta->dbGrid->model()->index(1, 1);
    // (Qt Test's double click needs the press of a first click before it.)
    QTest::mouseClick(lConsulta->dbGrid->viewport(), Qt::LeftButton, {},
                      lConsulta->dbGrid->visualRect(lCelula).center());
    QTest::mouseDClick(lConsulta->dbGrid->viewport(), Qt::LeftButton, {},
                       lConsulta->dbGrid->visualRect(lCelula).center());
    QVERIFY2(FErrosGerais.isEmpty(), qPrintable(FErrosGerais.join(u'\n')));
    QVERIFY(lEditor.Executou());
    QCOMPARE(lCaption, u"Empresa - Alteração"_s);
    QCOMPARE(lExibido, u"SEGUNDA"_s);
    QCOMPARE(Contar(u"ID_EMPRESA = 2 AND RAZAOSOCIAL = 'SEGUNDA ALTERADA'"_s), 1);
    QCOMPARE(Contar(u"ID_EMPRESA = 1 AND RAZAOSOCIAL = 'PRIMEIRA'"_s), 1);
    // After the re-read the list stays on company 2 and shows the new name.
    QCOMPARE(FQry->Valor(u"RAZAOSOCIAL"_s).toString(), u"SEGUNDA ALTERADA"_s);
}

void tst_cadastro::exclusaoCanceladaEConfirmada()
{
    InserirEmpresa(1, u"PRIMEIRA"_s);
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    int lReaberturas = 0;
    // Each move into Navegacao counts as one re-read of the list.
    connect(FQry.get(), &RecordSet::EstadoAlterado, this, [&](TEstadoRecordSet e) {
        if (e == TEstadoRecordSet::Navegacao)
            ++lReaberturas;
    });

    QString lCaption;
    bool lPaginaHabilitada = true;
    TQuandoModal lCancelar([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        QVERIFY(lForm);
        lCaption = Caption(lForm);
        lPaginaHabilitada = lForm->pageDefault->isEnabled();
        lForm->btnCancelar->click();
    });
    lConsulta->btnExcluir->click();
    QVERIFY(lCancelar.Executou());
    QCOMPARE(lCaption, u"Empresa - Exclusão"_s);
    // In delete mode the editor shows the record but cannot edit it.
    QVERIFY(!lPaginaHabilitada); // every field disabled
    QCOMPARE(Contar(), 1);
    QCOMPARE(lReaberturas, 1); // the list is re-read once even though nothing changed

    lReaberturas = 0;
    TQuandoModal lConfirmar([&](QWidget* w) { dynamic_cast<TfrmEmpresaTeste*>(w)->btnConfirmar->click(); });
    lConsulta->btnExcluir->click();
    QVERIFY(lConfirmar.Executou());
    QVERIFY2(FErrosGerais.isEmpty(), qPrintable(FErrosGerais.join(u'\n')));
    QCOMPARE(Contar(), 0);
    // A confirmed delete re-reads the list twice, against once for a cancel.
    QCOMPARE(lReaberturas, 2);
    QCOMPARE(lConsulta->lblContador->text(), u"   0 de 0 Registro(s)   "_s);
    // With an empty list only "Inserir" and "Atualizar" stay enabled, since there is no row to
    // edit or delete.
    QVERIFY(lConsulta->btnInserir->isEnabled());
    QVERIFY(lConsulta->btnAtualizar->isEnabled());
    QVERIFY(!lConsulta->btnAlterar->isEnabled());
    QVERIFY(!lConsulta->btnExcluir->isEnabled());
}

void tst_cadastro::cancelarDescartaTudo()
{
    TRetornoCadastro lRetorno;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        lForm->edtRazao->setText(u"NAO GRAVAR"_s);
        lForm->btnCancelar->click();
    });
    // Called without a browse window; the result says whether anything changed and which key was
    // stored.
    lRetorno = TfrmDefaultCadastro::incluir<TfrmEmpresaTeste>(u"ID_EMPRESA"_s);
    QVERIFY(lEditor.Executou());
    QVERIFY(!lRetorno.Alterado);
    // Nothing was stored, so there is no key to return.
    QVERIFY(lRetorno.Identificador.isNull());
    QCOMPARE(Contar(), 0);
    QCOMPARE(FTab->AlteracoesPendentes(), 0);
    QCOMPARE(FTab->RecordCount(), 0);
    QCOMPARE(FTab->Estado(), TEstadoRecordSet::Navegacao);
}

void tst_cadastro::campoObrigatorioMantemOEditorAberto()
{
    bool lAbertoAposErro = false;
    bool lFechouPelaCaixa = false;
    bool lFechouAntes = true;
    QWidget* lFocoAposErro = nullptr;
    QLineEdit* lRazao = nullptr;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        lRazao = lForm->edtRazao;
        // The close box does nothing before a button was pressed.
        lFechouAntes = lForm->close();
        lForm->edtRazao->setText(u"   "_s);
        // The focus is moved away from the name box so the check below can tell whether the error
        // moves it back.
        lForm->edtCNPJ->setFocus();
        lForm->btnConfirmar->click();
        // The failed check leaves the editor open and the record still being inserted, so the user
        // can correct it.
        lAbertoAposErro = lForm->isVisible() && FTab->Estado() == TEstadoRecordSet::Insercao;
        lFocoAposErro = QApplication::focusWidget();
        // After a failed "Confirmar" the close box works.
        lFechouPelaCaixa = lForm->close();
    });
    const TRetornoCadastro lRetorno = TfrmDefaultCadastro::incluir<TfrmEmpresaTeste>(u"ID_EMPRESA"_s);
    QVERIFY(lEditor.Executou());
    QVERIFY(!lFechouAntes);
    QVERIFY(lAbertoAposErro);
    QVERIFY(lFechouPelaCaixa);
    QVERIFY(!lRetorno.Alterado);
    // The error goes through the general presenter with its process prefix; the database is never
    // reached.
    QCOMPARE(
        FErrosGerais,
        QStringList{
            u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n\r\nO Campo \"RAZAOSOCIAL\" é obrigatório!"_s});
    // Spaces are no value, but not a null one: the focus stays where it was.
    QVERIFY(lFocoAposErro != lRazao);
    QCOMPARE(Contar(), 0);
}

void tst_cadastro::aplicacaoRejeitadaNaoGravaNada()
{
    InserirEmpresa(1, u"EXISTENTE"_s);
    int lReaberturas = 0;
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    connect(FQry.get(), &RecordSet::EstadoAlterado, this, [&](TEstadoRecordSet e) {
        if (e == TEstadoRecordSet::Navegacao)
            ++lReaberturas;
    });
    bool lFechou = false;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        // A typed key skips the before-store rule, so the insert reaches the database and is
        // refused there.
        lForm->edtID->setText(u"1"_s); // the key of the stored company: the database refuses it
        lForm->edtRazao->setText(u"DUPLICADA"_s);
        lForm->btnConfirmar->click();
        lFechou = !lForm->isVisible();
    });
    lConsulta->btnInserir->click();
    QVERIFY(lEditor.Executou());
    QVERIFY(lFechou); // the editor closes (Alterado true) and the list is re-read
    QVERIFY(FErrosGerais.isEmpty());
    // The refusal comes through ErroAtualizacao into FBanco->Erros, not through the general
    // presenter.
    QCOMPARE(FBanco->Erros.size(), 1);
    QVERIFY2(
        FBanco->Erros[0].startsWith(
            u"Atenção!|Atenção, ocorreu erro de violação de chave primária, detalhe do erro abaixo, favor repetir todo procedimento.\r\n\r\n"_s),
        qPrintable(FBanco->Erros[0]));
    QCOMPARE(Contar(), 1);
    QCOMPARE(Contar(u"RAZAOSOCIAL = 'EXISTENTE'"_s), 1);
    QCOMPARE(FTab->AlteracoesPendentes(), 0);
    // One re-read after the closed editor, showing the single company that still exists.
    QCOMPARE(lReaberturas, 1);
    QCOMPARE(lConsulta->lblContador->text(), u"   1 de 1 Registro(s)   "_s);
}

void tst_cadastro::arvoreGravadaDeUmaVez_data()
{
    QTest::addColumn<QList<int>>("configuracoes");
    QTest::addColumn<bool>("gravado");
    // Two different configuration rows store together with their company; a repeated row makes the
    // whole apply fail, the company included.
    QTest::newRow("company and two rows") << QList<int>{1, 2} << true;
    QTest::newRow("a repeated row rejects the whole tree") << QList<int>{1, 1} << false;
}

void tst_cadastro::arvoreGravadaDeUmaVez()
{
    QFETCH(QList<int>, configuracoes);
    QFETCH(bool, gravado);

    // The company's key comes with the new row, so its rows take it at once.
    FTab->NovoRegistro = [this](RecordSet& r) {
        r.SetValor(u"ID_EMPRESA"_s, FBanco->DB().GetMaximo(u"EMPRESA"_s, u"ID_EMPRESA"_s, QString()));
    };
    RecordSet lConfig(u"tabCERTIFICADO_CONFIG"_s, &FBanco->Dtm());
    lConfig.SetSQL(u"SELECT * FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = :ID_EMPRESA"_s);
    // Detail of FTab: its ID_EMPRESA parameter follows the company row.
    lConfig.SetMaster(FTab.get(), {u"ID_EMPRESA"_s});
    lConfig.ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) {
        FBanco->Dtm().TratarErro(e.Erro);
    };
    TSchemaAdapter lAdaptador(&FBanco->Dtm());
    // Both record sets join one adapter, so their changes are applied together.
    lAdaptador.Adicionar(FTab.get());
    lAdaptador.Adicionar(&lConfig);
    gTabConfig = &lConfig;
    gAdaptador = &lAdaptador;

    bool lFechou = false;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaArvoreTeste*>(w);
        QVERIFY(lForm);
        lForm->edtRazao->setText(u"COM CONFIGURACAO"_s);
        for (int i : configuracoes)
            TfrmEmpresaArvoreTeste::AdicionarConfiguracao(i);
        QCOMPARE(Contar(), 0); // nothing reaches the database before "Confirmar"
        lForm->btnConfirmar->click();
        lFechou = !lForm->isVisible();
    });
    const TRetornoCadastro lRetorno = TfrmDefaultCadastro::incluir<TfrmEmpresaArvoreTeste>(u"ID_EMPRESA"_s);
    QVERIFY(lEditor.Executou());
    QVERIFY(lFechou);
    QVERIFY(lRetorno.Alterado); // also after a rejected apply: the caller re-reads
    QVERIFY(FErrosGerais.isEmpty());
    QCOMPARE(lAdaptador.AlteracoesPendentes(), 0);
    const int lConfiguracoes = FBanco->Valor(u"SELECT COUNT(*) FROM CERTIFICADO_CONFIG"_s).toInt();
    if (gravado) {
        // Key 1 because init left the table empty.
        QCOMPARE(lRetorno.Identificador.toInt(), 1);
        QCOMPARE(Contar(u"ID_EMPRESA = 1 AND RAZAOSOCIAL = 'COM CONFIGURACAO'"_s), 1);
        QCOMPARE(lConfiguracoes, 2);
        QVERIFY(FBanco->Erros.isEmpty());
    } else {
        QCOMPARE(Contar(), 0);
        QCOMPARE(lConfiguracoes, 0);
        QCOMPARE(FBanco->Erros.size(), 1);
        QVERIFY2(FBanco->Erros[0].contains(u"violação de chave primária"_s), qPrintable(FBanco->Erros[0]));
    }
    QVERIFY(FBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s));
    gTabConfig = nullptr;
    gAdaptador = nullptr;
    // FTab is closed before lConfig, its linked detail, goes out of scope at the end of the
    // function.
    FTab->Fechar();
}

void tst_cadastro::showFormNoSlotDeEditor()
{
    bool lNoSlot = false;
    TOperacao lOperacao = TOperacao::TConsulta;
    TQuandoModal lEditor([&](QWidget* w) {
        auto* lForm = dynamic_cast<TfrmEmpresaTeste*>(w);
        QVERIFY(lForm);
        // While it is shown, the editor is the current one in the shared slot; the slot is empty
        // again after it closes.
        lNoSlot = TfrmDefaultCadastro::Atual() == lForm;
        lOperacao = lForm->TipoOperacao();
        lForm->btnCancelar->click();
    });
    // ShowForm returns the dialog's result: Rejected after "Cancelar". With no operation given,
    // the editor opens for insert.
    QCOMPARE(TfrmDefaultCadastro::ShowForm<TfrmEmpresaTeste>(), int(QDialog::Rejected));
    QVERIFY(lEditor.Executou());
    QVERIFY(lNoSlot);
    QCOMPARE(lOperacao, TOperacao::TIncluir);
    QVERIFY(!TfrmDefaultCadastro::Atual());
}

void tst_cadastro::editorSemDadosRecusado()
{
    try {
        // incluir throws before any window opens, so no modal window is left behind.
        TfrmDefaultCadastro::incluir<TfrmSemDados>(u"ID"_s);
        QFAIL("an editor without a record set must not open");
    } catch (const std::exception& e) {
        QCOMPARE(TErroGeral::Mensagem(e), u"DataSet não foi setado na tela de cadastro, favor corrigir."_s);
    }
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_cadastro::consultaContadorEBotoes()
{
    // Manutencao builds the window inside the container and opens its list.
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    QCOMPARE(lConsulta->parentWidget(), FContainer.get());
    QVERIFY(lConsulta->isVisible());
    // The editing record set opens and closes with the list.
    QVERIFY(FQry->Ativo());
    QVERIFY(FTab->Ativo());
    QCOMPARE(lConsulta->lblContador->text(), u"   0 de 0 Registro(s)   "_s);
    QVERIFY(lConsulta->btnInserir->isEnabled());
    QVERIFY(!lConsulta->btnAlterar->isEnabled());

    for (int i = 1; i <= 3; ++i)
        InserirEmpresa(i, u"EMPRESA %1"_s.arg(i));
    // Rows inserted straight into the database are not seen until the list is refreshed.
    QCOMPARE(FQry->RecordCount(), 0); // not yet re-read
    lConsulta->btnAtualizar->click();
    QCOMPARE(FQry->RecordCount(), 3);
    QCOMPARE(lConsulta->lblContador->text(), u"   1 de 3 Registro(s)   "_s);
    QVERIFY(lConsulta->btnAlterar->isEnabled());
    QVERIFY(lConsulta->btnExcluir->isEnabled());
    QVERIFY(lConsulta->btnAtualizar->isEnabled());
    lConsulta->btnUltimo->click();
    QCOMPARE(lConsulta->lblContador->text(), u"   3 de 3 Registro(s)   "_s);
    QCOMPARE(lConsulta->dbGrid->currentIndex().row(), 2);
    lConsulta->dbGrid->setCurrentIndex(lConsulta->dbGrid->model()->index(1, 0));
    // RecNo counts from 0, so grid row 1 is RecNo 1 and the counter shows 2 of 3.
    QCOMPARE(FQry->RecNo(), 1);
    QCOMPARE(lConsulta->lblContador->text(), u"   2 de 3 Registro(s)   "_s);
    QCOMPARE(lConsulta->btnExcluir->toolTip(), u"Excluir registro selecionado"_s);
    QCOMPARE(lConsulta->btnSair->text(), u"  Sair"_s);

    // Closing the list also closes the editing record set.
    FQry->Fechar();
    QVERIFY(!FTab->Ativo());

    // "  Sair" only hides the window; it stays in the slot.
    lConsulta->btnSair->click();
    QVERIFY(!lConsulta->isVisible());
    QCOMPARE(TfrmDefaultConsulta::Atual(), lConsulta);
}

void tst_cadastro::consultaAtualizarEErros()
{
    InserirEmpresa(1, u"UM"_s);
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    QCOMPARE(FQry->RecordCount(), 1);

    // A failed refresh says nothing.
    FQry->SetSQL(u"SELECT * FROM TABELA_QUE_NAO_EXISTE"_s);
    lConsulta->btnAtualizar->click();
    QVERIFY(FErrosGerais.isEmpty());
    QVERIFY(lConsulta->btnAtualizar->isEnabled());

    // A failed search is reported with the process message.
    lConsulta->ParamSelecao()->Add(u"COLUNA_INEXISTENTE = 1"_s);
    lConsulta->btnPesquisar->click();
    QCOMPARE(FErrosGerais.size(), 1);
    QVERIFY2(FErrosGerais[0].startsWith(
                 u"Ocorreu o erro abaixo ao executar o processo escolhido.\r\nErro ao abrir"_s),
             qPrintable(FErrosGerais[0]));
}

void tst_cadastro::consultaSemDados()
{
    // Without a list the window reports the error through the presenter instead of opening one.
    TfrmDefaultConsulta::Manutencao<TfrmConsultaSemLista>(FContainer.get());
    QCOMPARE(FErrosGerais, QStringList{u"DataSet não foi assinalado, favor conferir!"_s});
    // Replaces the window above in the slot; its list opens with no rows.
    auto* lConsulta = TfrmDefaultConsulta::Manutencao<TfrmConsultaSemTabela>(FContainer.get());
    QCOMPARE(lConsulta->lblContador->text(), u"   0 de 0 Registro(s)   "_s);
    lConsulta->btnInserir->click();
    QCOMPARE(FErrosGerais.size(), 2);
    QCOMPARE(FErrosGerais[1], u"DataSet não foi assinalado no formulário de manutenção, favor corrigir!"_s);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_cadastro::manutencaoSubstituiAJanela()
{
    QPointer<TfrmDefaultConsulta> lPrimeira =
        TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    QVERIFY(lPrimeira);
    QPointer<TfrmDefaultConsulta> lSegunda =
        TfrmDefaultConsulta::Manutencao<TfrmEmpresasTeste>(FContainer.get());
    // A second Manutencao destroys the first window, and the container keeps one layout item.
    QVERIFY(!lPrimeira); // destroyed
    QCOMPARE(TfrmDefaultConsulta::Atual(), lSegunda.data());
    QCOMPARE(FContainer->layout()->count(), 1);
    // Embedded in the container, not a top-level window.
    QVERIFY(!lSegunda->isWindow());
    TfrmDefaultConsulta::DestruirAtual();
    QVERIFY(!lSegunda);
    QVERIFY(!TfrmDefaultConsulta::Atual());
}

void tst_cadastro::validarCamposObrigatorios_data()
{
    QTest::addColumn<QString>("razao");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<bool>("focoNaRazao");
    // The columns are checked in order and the first failure stops the check. Only a null value
    // moves the focus to its box; a value of only spaces fails without moving it.
    QTest::newRow("all filled") << u"ALFA"_s << u"1"_s << QString() << false;
    QTest::newRow("null: focus moves to its box") << QString() << u"1"_s << u"RAZAOSOCIAL"_s << true;
    QTest::newRow("spaces only; later columns unchecked")
        << u"   "_s << QString() << u"RAZAOSOCIAL"_s << false;
    QTest::newRow("second required column") << u"ALFA"_s << QString() << u"CNPJ"_s << false;
}

void tst_cadastro::validarCamposObrigatorios()
{
    QFETCH(QString, razao);
    QFETCH(QString, cnpj);
    QFETCH(QString, erro);
    QFETCH(bool, focoNaRazao);

    // Building the form binds its boxes to FTab, which lets the check find the box for a failing
    // column.
    TfrmEmpresaTeste lForm; // binds the boxes to the record set
    lForm.show();
    QVERIFY(QTest::qWaitForWindowActive(&lForm));
    // Key -1 so that opening reads no row before the insert.
    FTab->SetParametro(u"ID_EMPRESA"_s, -1);
    FTab->Abrir();
    FTab->Inserir();
    FTab->SetObrigatorio(u"RAZAOSOCIAL"_s, true);
    FTab->SetObrigatorio(u"CNPJ"_s, true);
    FTab->SetValor(u"ID_EMPRESA"_s, 99);
    FTab->SetValor(u"RAZAOSOCIAL"_s, razao.isNull() ? QVariant() : QVariant(razao));
    FTab->SetValor(u"CNPJ"_s, cnpj.isNull() ? QVariant() : QVariant(cnpj));
    // Focus starts on the ID box, so any move to the name box can be seen.
    lForm.edtID->setFocus();
    QString lMensagem;
    try {
        ValidarCamposObrigatorios(*FTab);
    } catch (const std::exception& e) {
        lMensagem = TErroGeral::Mensagem(e);
    }
    // Without the general prefix, the message is a line break followed by the column's sentence.
    QCOMPARE(lMensagem, erro.isEmpty() ? QString() : u"\r\nO Campo \"%1\" é obrigatório!"_s.arg(erro));
    QCOMPARE(QApplication::focusWidget() == lForm.edtRazao, focoNaRazao);
    FTab->Cancelar();
    // Lets the form close when it goes out of scope; without it a close is refused, as
    // campoObrigatorioMantemOEditorAberto shows.
    lForm.SetFecharOK(true);
}

void tst_cadastro::atualizarConsultaVoltaAoRegistro()
{
    for (int i = 1; i <= 3; ++i)
        InserirEmpresa(i, u"EMPRESA %1"_s.arg(i));
    FQry->Abrir();
    // MoverPara counts from 0, so position 1 is company 2.
    FQry->MoverPara(1);
    // Without a key, the refresh returns to the row the list was on.
    AtualizarConsulta(*FQry, u"ID_EMPRESA"_s);
    QCOMPARE(FQry->Valor(u"ID_EMPRESA"_s).toInt(), 2); // back to the row it was on
    AtualizarConsulta(*FQry, u"ID_EMPRESA"_s, 3);
    QCOMPARE(FQry->Valor(u"ID_EMPRESA"_s).toInt(), 3); // the given key wins
    QVERIFY(FBanco->Exec(u"DELETE FROM EMPRESA WHERE ID_EMPRESA = 3"_s));
    AtualizarConsulta(*FQry, u"ID_EMPRESA"_s);
    // When the remembered row is gone, the list falls back to its first row.
    QCOMPARE(FQry->RecNo(), 0); // gone: first row
    InserirEmpresa(4, u"NOVA"_s);
    // Without a key column the list is only re-read: companies 1, 2 and 4, three rows.
    AtualizarConsulta(*FQry);
    QCOMPARE(FQry->RecordCount(), 3);
}

QTEST_MAIN(tst_cadastro)
#include "tst_cadastro.moc"
