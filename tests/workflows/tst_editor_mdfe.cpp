// The manifest editor and its sub-editors driven offscreen on a real embedded
// database: a complete road manifest composed through the windows and
// confirmed, then issued against the local simulator; the checks of
// "Confirmar" in their order; cancelling and a refused save; the quick entry
// of documents (keys pasted or read by a barcode reader, XML files).
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeSSL.h"
#include "security/TDadosCertificado.h"
#include "tests/data/BancoTeste.h"
#include "tests/mdfe/io/Conformidade.h"
#include "tests/ui/TBancoUI.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TfrmMDFEcadastro.h"
#include "workflows/janelas/TfrmMDFEdocumentoCADASTRO.h"
#include "workflows/janelas/TfrmMDFEreboqueCADASTRO.h"
#include "workflows/janelas/TfrmMDFEsegurosCADASTRO.h"
#include "workflows/janelas/TfrmMDFEunidCARGAcadastro.h"
#include "workflows/janelas/TfrmMDFEunidTRANSPORTEcadastro.h"
#include "workflows/janelas/TfrmMDFEvalepedagioCADASTRO.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

class TInteracaoTeste : public IInteracaoMDFe
{
public:
    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem) override
    {
        Mensagens << aTitulo + u": "_s + aTexto;
    }
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override
    {
        Perguntas << aTitulo + u": "_s + aTexto;
        return Resposta;
    }
    void MostrarEspera(const QString&) override {}
    void FecharEspera() override {}

    QStringList Mensagens;
    QStringList Perguntas;
    bool Resposta = true;
};

void Escolher(QComboBox* aCombo, const QVariant& aCodigo)
{
    aCombo->setCurrentIndex(aCombo->findData(aCodigo));
}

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
                             u"MDFE_SEGUROS"_s,
                             u"MDFE_SEGUROS_AVERBACAO"_s,
                             u"MDFE_LACRE"_s,
                             u"MDFE_AUT_DOWNLOAD"_s};

} // namespace

class TstEditorMDFe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void composicaoCompleta();
    void verificacoesDoConfirmar_data();
    void verificacoesDoConfirmar();
    void cancelarNaoGravaNada();
    void gravacaoRecusadaMantemODigitado();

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
    void IncluirCTe(TfrmMDFEcadastro* aEditor, int aMunicipio, int aNumero, bool aComUnidades);
    QMap<QString, int> Contagens();
    QString Situacao(int aID);
    void Captura(QWidget* aJanela, const QString& aNome);

    std::unique_ptr<TBancoTeste> FBanco;
    QTemporaryDir FPasta;
    TEmitenteClass FEmitente;
    TInteracaoTeste FInteracao;
    std::unique_ptr<TdtmMDFE> FDtm;
    QStringList FErros;
    QStringList FErrosBanco;
    QStringList FFalhas;
};

void TstEditorMDFe::initTestCase()
{
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
    FBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    InserirEmpresa(*FBanco, 1, 1);
    FEmitente.SetConexao(&FBanco->Dtm());
    FEmitente.IniciarEmitente(1);
    QCOMPARE(FEmitente.ID(), 1);
    FDtm = std::make_unique<TdtmMDFE>(&FBanco->Dtm(), &FEmitente, &FBanco->Protecao(), FPasta.path());
    FDtm->SetInteracao(&FInteracao);
    FBanco->Dtm().ApresentarErro = [this](const QString&, const QString& aTexto) { FErrosBanco << aTexto; };
}

void TstEditorMDFe::cleanupTestCase()
{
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
    FInteracao.Resposta = true;
}

void TstEditorMDFe::cleanup()
{
    FDtm->tabMDFE()->Fechar();
}

std::unique_ptr<TfrmMDFEcadastro> TstEditorMDFe::NovoEditor()
{
    auto editor = std::make_unique<TfrmMDFEcadastro>(FDtm.get());
    editor->SetTipoOperacao(TOperacao::TIncluir);
    RecordSet* m = FDtm->tabMDFE();
    m->Fechar();
    m->Abrir();
    m->Inserir();
    editor->show();
    return editor;
}

void TstEditorMDFe::NoModal(QWidget* aAtual, const std::function<void(QWidget*)>& aAcao,
                            const std::function<void()>& aAbrir)
{
    TQuandoModal quando(
        [&](QWidget* aJanela) {
            aAcao(aJanela);
            if (aJanela->isVisible()) {
                FFalhas << u"A janela \"%1\" ficou aberta"_s.arg(aJanela->windowTitle());
                if (auto* janela = qobject_cast<TfrmDefault*>(aJanela)) {
                    janela->SetFecharOK(true);
                    janela->reject();
                }
            }
        },
        aAtual);
    aAbrir();
    if (!quando.Executou())
        FFalhas << u"Nenhuma janela modal abriu"_s;
}

void TstEditorMDFe::Captura(QWidget* aJanela, const QString& aNome)
{
    if (const QString pasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !pasta.isEmpty())
        aJanela->grab().save(pasta + u"/"_s + aNome + u".png"_s);
}

QMap<QString, int> TstEditorMDFe::Contagens()
{
    QMap<QString, int> r;
    for (const QString& t : Tabelas)
        r[t] = FBanco->Contar(u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = 1"_s.arg(t));
    return r;
}

QString TstEditorMDFe::Situacao(int aID)
{
    QSqlQuery q(FBanco->Dtm().Banco());
    q.prepare(u"SELECT ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
    q.addBindValue(aID);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString().trimmed();
}

void TstEditorMDFe::IncluirCTe(TfrmMDFEcadastro* aEditor, int aMunicipio, int aNumero, bool aComUnidades)
{
    aEditor->pageDefault->setCurrentIndex(2);
    aEditor->pageDocumentos->setCurrentWidget(aEditor->tabCTe);
    aEditor->pagCTe.cmbMunicipio->setCurrentIndex(aMunicipio);
    NoModal(
        aEditor,
        [&](QWidget* aJanela) {
            auto* cte = qobject_cast<TfrmMDFEcteCADASTRO*>(aJanela);
            if (!cte) {
                FFalhas << u"CT-e: outra janela"_s;
                return;
            }
            cte->edtChave->setText(ChaveDocumento(u"57"_s, aNumero));
            if (!aComUnidades) {
                cte->btnConfirmar->click();
                return;
            }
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
                            c->btnCancelar->click();
                        },
                        [&] { u->btnCargaIncluir->click(); });
                    Captura(u, u"unidade-transporte"_s);
                    u->btnCancelar->click();
                },
                [&] { cte->btnUnidadeIncluir->click(); });
            if (cte->edtChave->isEnabled())
                FFalhas << u"CT-e: chave livre depois da unidade"_s;
            cte->btnCancelar->click();
        },
        [&] { aEditor->pagCTe.btnIncluir->click(); });
}

void TstEditorMDFe::Compor(TfrmMDFEcadastro* e)
{
    // Main data, loading places, route, final state.
    Escolher(e->cmbTipoEmitente, 0);
    Escolher(e->cmbTipoTransportador, 0);
    Escolher(e->cmbUFFinal, u"PR"_s);
    Escolher(e->cmbCarregamentoUF, u"MG"_s);
    Escolher(e->cmbCarregamentoMunicipio, 3106200);
    e->btnCarregamentoIncluir->click();
    Escolher(e->cmbCarregamentoMunicipio, 3118601);
    e->btnCarregamentoIncluir->click();
    Escolher(e->cmbPercursoUF, u"SP"_s);
    e->btnPercursoIncluir->click();
    Captura(e, u"editor-principal"_s);

    // Vehicle, drivers.
    e->pageDefault->setCurrentIndex(1);
    e->edtRNTRC->setText(u"12345678"_s);
    e->edtCodigoInterno->setText(u"V01"_s);
    Digitar(e->edtPlaca, u"abc1d23"_s);
    Escolher(e->cmbVeiculoUF, u"MG"_s);
    Escolher(e->cmbTipoCarroceria, 2);
    Escolher(e->cmbTipoRodado, 3);
    e->edtTara->setText(u"1.500,50"_s);
    e->edtCapacidadeKG->setText(u"20000"_s);
    e->edtCapacidadeM3->setText(u"60"_s);
    e->edtRenavam->setText(u"12345678901"_s);
    Digitar(e->edtCondutorNome, u"ana silva"_s);
    Digitar(e->edtCondutorCPF, u"12345678909"_s);
    e->btnCondutorIncluir->click();
    Digitar(e->edtCondutorNome, u"RUI COSTA"_s);
    Digitar(e->edtCondutorCPF, u"98765432100"_s);
    e->btnCondutorIncluir->click();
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
            r->edtTara->setText(u"1501,5"_s);
            r->edtCapacidadeM3->setText(u"80"_s);
            r->edtRenavam->setText(u"98765432101"_s);
            Escolher(r->cmbTipoCarroceria, 3);
            Escolher(r->cmbUF, u"MG"_s);
            Captura(r, u"reboque"_s);
            r->btnConfirmar->click();
        },
        [&] { e->btnReboqueIncluir->click(); });

    // CIOT, contracting party, toll voucher.
    e->pageRodoviario->setCurrentIndex(2);
    e->edtCIOT->setText(u"123456789012"_s);
    e->rbCIOTCNPJ->setChecked(true);
    Digitar(e->edtCIOTDocumento, u"11444777000161"_s);
    e->btnCIOTIncluir->click();
    e->pageRodoviario->setCurrentIndex(3);
    e->edtContratante->setText(u"11444777000161"_s);
    e->btnContratanteIncluir->click();
    e->pageRodoviario->setCurrentIndex(4);
    NoModal(
        e,
        [&](QWidget* aJanela) {
            auto* v = qobject_cast<TfrmMDFEvalepedagioCADASTRO*>(aJanela);
            if (!v) {
                FFalhas << u"Vale pedágio: outra janela"_s;
                return;
            }
            Digitar(v->edtCNPJFornecedor, u"11444777000161"_s);
            v->edtNumeroCompra->setText(u"000123"_s);
            Digitar(v->edtResponsavel, u"11222333000181"_s);
            v->edtValor->setText(u"150,75"_s);
            Captura(v, u"vale-pedagio"_s);
            v->btnConfirmar->click();
        },
        [&] { e->btnValePedagioIncluir->click(); });

    // Two unloading municipalities, each with CT-e carrying units.
    e->pageDefault->setCurrentIndex(2);
    e->pageDocumentos->setCurrentIndex(0);
    Escolher(e->cmbDescarregamentoMunicipio, 4106902);
    e->btnDescarregamentoIncluir->click();
    Escolher(e->cmbDescarregamentoMunicipio, 4113700);
    e->btnDescarregamentoIncluir->click();
    IncluirCTe(e, 0, 1, true);
    IncluirCTe(e, 0, 2, false);
    IncluirCTe(e, 1, 3, true);
    e->pagCTe.cmbMunicipio->setCurrentIndex(0);
    Captura(e, u"editor-cte"_s);

    // Insurance with two endorsements.
    e->pageDefault->setCurrentIndex(3);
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
    e->pageDefault->setCurrentIndex(4);
    e->edtValorTotal->setText(u"12.345,67"_s);
    Escolher(e->cmbUnidade, 1);
    e->edtPesoBruto->setText(u"5000,5"_s);
    e->edtLacre->setText(u"L2"_s);
    e->btnLacreIncluir->click();
    e->edtLacre->setText(u"L1"_s);
    e->btnLacreIncluir->click();
    e->edtAutDownload->setText(u"11444777000161"_s);
    e->btnAutDownloadIncluir->click();
    Captura(e, u"editor-totalizadores"_s);
    e->pageDefault->setCurrentIndex(5);
    e->memContribuinte->setPlainText(u"MANIFESTO DE TESTE"_s);
    e->memFisco->setPlainText(u"INFORMACAO AO FISCO"_s);
}

void TstEditorMDFe::composicaoCompleta()
{
    const QMap<QString, int> antes = Contagens();
    TRetornoCadastro retorno;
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
            e->btnConfirmar->click();
        },
        [&] { retorno = TfrmDefaultCadastro::incluir(TfrmMDFEcadastro::Classe(FDtm.get()), u"ID_MDFE"_s); });
    QVERIFY2(FFalhas.isEmpty(), qPrintable(FFalhas.join(u'\n')));
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY(retorno.Alterado);
    const int numero = retorno.Identificador.toInt();
    QCOMPARE(numero, 1);
    QVERIFY(!FDtm->tabMDFE()->Ativo());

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
                                         {u"MDFE_SEGUROS"_s, 1},
                                         {u"MDFE_SEGUROS_AVERBACAO"_s, 2},
                                         {u"MDFE_LACRE"_s, 2},
                                         {u"MDFE_AUT_DOWNLOAD"_s, 1}};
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
    QCOMPARE(q.value(1).toDouble(), 1500.5);
    QCOMPARE(q.value(2).toString().trimmed(), u"PR"_s);
    QCOMPARE(q.value(3).toDouble(), 12345.67);
    QCOMPARE(q.value(4).toDouble(), 5000.5);
    QCOMPARE(q.value(5).toInt(), 1);
    QCOMPARE(q.value(6).toInt(), 0);
    QCOMPARE(q.value(7).toString().trimmed(), u"A"_s);
    QCOMPARE(q.value(8).toString(), u"MANIFESTO DE TESTE"_s);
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

void TstEditorMDFe::verificacoesDoConfirmar_data()
{
    // Each row fills the manifest up to a step and expects the message of
    // the first check still failing, in the order the checks run.
    QTest::addColumn<int>("passos");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("nada") << 0 << u"Favor informar ao menos 1 local de carregamento."_s;
    QTest::newRow("carregamento") << 1 << u"Favor informar o local de descarregamento."_s;
    QTest::newRow("uf final") << 2 << u"Favor informar o tipo de carroceria do veículo."_s;
    QTest::newRow("carroceria") << 3 << u"Favor informar o tipo a Placa do veículo."_s;
    QTest::newRow("placa") << 4 << u"Favor informar o tipo a Tara do veículo."_s;
    QTest::newRow("tara") << 5 << u"Favor informar a UF do veículo."_s;
    QTest::newRow("uf do veículo") << 6 << u"Favor informar o tipo rodado do veículo."_s;
    QTest::newRow("rodado") << 7 << u"Favor informar ao menos 1 condutor."_s;
    QTest::newRow("condutor") << 8 << u"Favor informar ao menos 1 CIOT."_s;
    QTest::newRow("ciot") << 9 << u"Favor informar ao menos um CT-e."_s;
    QTest::newRow("cte") << 10 << u"Favor informar os dados do Seguro."_s;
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
        QVERIFY(!e->edtPropRNTRC->isEnabled());
        e->chkProprietario->setChecked(true);
        QVERIFY(e->edtPropRNTRC->isEnabled());
        Escolher(e->cmbPropTipo, 0);
        Escolher(e->cmbPropUF, u"MG"_s);
        e->edtPropRazaoSocial->setText(u"JOSE DA SILVA"_s);
    }
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));

    e->btnConfirmar->click();
    QCOMPARE(FErros, QStringList{mensagem});
    QVERIFY(e->isVisible());
    QCOMPARE(Contagens(), antes);
    // The refused manifest can still be cancelled.
    e->btnCancelar->click();
    QVERIFY(!e->isVisible());
    QCOMPARE(Contagens(), antes);
}

void TstEditorMDFe::cancelarNaoGravaNada()
{
    const QMap<QString, int> antes = Contagens();
    TRetornoCadastro retorno;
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
    QCOMPARE(Contagens(), antes);
}

void TstEditorMDFe::gravacaoRecusadaMantemODigitado()
{
    // A save the database refuses (the same seal twice, which its key
    // refuses) keeps the window open with everything typed, and a second try
    // saves it all.
    const QMap<QString, int> antes = Contagens();
    auto e = NovoEditor();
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
    e->btnLacreIncluir->click();
    e->btnLacreIncluir->click(); // the same seal twice: the database refuses it
    e->memFisco->setPlainText(u"TEXTO QUE NAO SE PERDE"_s);
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));

    e->btnConfirmar->click();
    QCOMPARE(FErrosBanco.size(), 1);
    QVERIFY(e->isVisible());
    QCOMPARE(Contagens(), antes);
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

QTEST_MAIN(TstEditorMDFe)
#include "tst_editor_mdfe.moc"
