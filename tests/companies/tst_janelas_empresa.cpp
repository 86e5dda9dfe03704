// The company windows offscreen on a real embedded database: the record-set
// rules of the company and configuration rows, the browse window, the editor
// with its CNPJ and CEP lookups (against a local stand-in of the services),
// the certificate picker with its import, the configuration window with its
// "Testar" against the local tax-administration simulator, and a new user's
// whole set-up through the main window.
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ServidorConsultas.h"
#include "app/TfrmPrincipal.h"
#include "companies/TEmitenteClass.h"
#include "companies/TRegrasCadastro.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "companies/janelas/TfrmCERTIFICADOconfig.h"
#include "companies/janelas/TfrmCERTIFICADOselecao.h"
#include "companies/janelas/TfrmCNPJconsulta.h"
#include "companies/janelas/TfrmEMPRESAScadastro.h"
#include "companies/janelas/TfrmEMPRESASmanutencao.h"
#include "data/RecordSet.h"
#include "data/RecordSetModel.h"
#include "data/TProtecaoDados.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "security/TArmazemCertificados.h"
#include "tests/ui/TBancoUI.h"
#include "tests/workflows/Simulador.h"
#include "ui/TErroGeral.h"
#include "ui/TfrmDefault.h"
#include "ui/TfrmDefaultConsulta.h"
#include "ui/ValidarCamposObrigatorios.h"

using namespace Qt::Literals::StringLiterals;
using simulador::Sim;

namespace {

// Runs aAcao on the next modal window accepted by aFiltro (polling the event
// loop); windows the filter refuses are left alone.
class TQuandoJanela : public QObject
{
public:
    // The limit is counted in 10 ms ticks, so the default of 15000 allows about 1500 polls. The
    // timer keeps firing while a test is blocked inside a modal dialog's event loop, and that is
    // how the action reaches the dialog.
    TQuandoJanela(std::function<bool(QWidget*)> aFiltro, std::function<void(QWidget*)> aAcao,
                  int aLimiteMs = 15000)
        : FFiltro(std::move(aFiltro)), FAcao(std::move(aAcao)), FRestante(aLimiteMs)
    {
        FTimer = startTimer(10);
    }
    bool Executou() const { return FExecutou; }

protected:
    void timerEvent(QTimerEvent* aEvento) override
    {
        // Ignores any other timer this object might own.
        if (aEvento->timerId() != FTimer)
            return;
        // The countdown uses the nominal interval, not the real time that has passed, so a busy
        // event loop stretches the limit.
        FRestante -= 10;
        // Only the active modal window is looked at. Non-modal windows are never matched.
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && FFiltro(w)) {
            // The timer is stopped before the action runs. The action may open nested modal loops,
            // and a later tick must not start it a second time, so it runs at most once.
            killTimer(FTimer);
            FExecutou = true;
            FAcao(w);
            return;
        }
        // When the time runs out the watcher gives up quietly and Executou stays false. The tests
        // assert on that value.
        if (FRestante <= 0)
            killTimer(FTimer);
    }

private:
    std::function<bool(QWidget*)> FFiltro;
    std::function<void(QWidget*)> FAcao;
    int FRestante;
    int FTimer = 0;
    bool FExecutou = false;
};

// When the action leaves the window open (a check failed inside it), the
// window is closed so that the test ends instead of waiting forever.
template <class T> std::unique_ptr<TQuandoJanela> Quando(std::function<void(T*)> aAcao)
{
    // The returned object has to be kept in a variable for as long as the awaited window may
    // appear. Destroying it deletes the QObject, and its timer goes with it.
    return std::make_unique<TQuandoJanela>([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                                           [aAcao](QWidget* w) {
                                               // If the action destroys the window, the QPointer
                                               // becomes null, so the check below never touches a
                                               // deleted widget.
                                               QPointer<QWidget> lJanela = w;
                                               aAcao(qobject_cast<T*>(w));
                                               if (lJanela && lJanela->isVisible())
                                                   if (auto* d = qobject_cast<QDialog*>(lJanela.data())) {
                                                       if (auto* f = qobject_cast<TfrmDefault*>(d))
                                                           f->SetFecharOK(true);
                                                       d->reject();
                                                   }
                                           });
}

// Answers the next message box with aBotao and keeps its title and text.
struct TCaixa
{
    QString Titulo;
    QString Texto;
};
// aCaixa is captured by reference, so it must outlive the watcher. If the box has no button of the
// requested kind, it is rejected instead.
std::unique_ptr<TQuandoJanela> Responder(TCaixa& aCaixa, QMessageBox::StandardButton aBotao = QMessageBox::Ok)
{
    return Quando<QMessageBox>([&aCaixa, aBotao](QMessageBox* m) {
        // The title and text are read before the click, because the click closes the box.
        aCaixa.Titulo = m->windowTitle();
        aCaixa.Texto = m->text();
        if (QAbstractButton* b = m->button(aBotao))
            b->click();
        else
            m->reject();
    });
}

// Screenshots are taken only when KARVO_SCREENSHOT_DIR is set; otherwise nothing happens. The
// result of saving is not checked.
void Captura(QWidget* aJanela, const QString& aNome)
{
    if (const QString lPasta = qEnvironmentVariable("KARVO_SCREENSHOT_DIR"); !lPasta.isEmpty())
        aJanela->grab().save(lPasta + u'/' + aNome + u".png"_s);
}

} // namespace

class tst_janelas_empresa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void regrasEmpresa_data();
    void regrasEmpresa();
    void regrasConfiguracao();
    void senhaGravadaEmTextoPuro();
    void listaDeEmpresas();
    void iniciarEmitenteIncompleto();
    void textoEndereco_data();
    void textoEndereco();
    void consultaCEPNoEditor();
    void consultaCEPErros();
    void consultaCNPJInvalidaNaoAbreDialogo();
    void editorRecusaCNPJInvalido();
    void editorAceitaCNPJAlfanumerico();
    void importacaoDeCertificado_data();
    void importacaoDeCertificado();
    void configuracaoRecusaSenhaErrada();
    void novoUsuario();

private:
    void InserirEmpresa(int aID, const QString& aCNPJ, const QString& aBairro = u"CENTRO"_s);
    int Contar(const QString& aSQL);
    QString Texto(const QString& aSQL);

    // FServidor answers the CNPJ and CEP lookups and records the paths it received in Registro().
    std::unique_ptr<TServidorConsultas> FServidor;
    std::unique_ptr<TBancoUI> FBanco;
    std::unique_ptr<TProtecaoDados> FProtecao;
    TEmitenteClass FEmitente;
    // FErros collects every message given to the TErroGeral presenter. FAvisos holds the company's
    // notices as "title: text".
    QStringList FErros;
    QStringList FAvisos;
    // Holds the KARVO_HOME value from before the run, so cleanupTestCase can restore it.
    QByteArray FHomeAntigo;
};

void tst_janelas_empresa::initTestCase()
{
    Sim();
    FServidor = std::make_unique<TServidorConsultas>();
    QVERIFY(FServidor->Ativo());
    // The database configuration is the server's INI text plus a WEBSERVICES section whose
    // ARQUIVO_CA points to ca.pem in the simulator's PKI folder.
    FBanco = std::make_unique<TBancoUI>(FServidor->ConfigINI() + u"[WEBSERVICES]\r\nARQUIVO_CA="_s +
                                        Sim().Pki + u"/ca.pem\r\n"_s);
    QVERIFY2(FBanco->Valido(), qPrintable(FBanco->Falha()));
    // A fresh application folder: its certificate store and the services file
    // pointing at the simulator.
    FHomeAntigo = qgetenv("KARVO_HOME");
    // The application folder becomes the test database's folder, so the certificate store and the
    // services file are both looked for there.
    qputenv("KARVO_HOME", QFile::encodeName(FBanco->Pasta()));
    const QString lServicos = simulador::ArquivoServicos(FBanco->Pasta());
    // QFile::rename fails when the target already exists, and the QVERIFY then stops the whole
    // case.
    QVERIFY(QFile::rename(lServicos, QDir(FBanco->Pasta()).filePath(u"KarvoMDFeServicos.ini"_s)));
    const QString lSchemas = QDir(FBanco->Pasta()).filePath(u"SCHEMAS/MDFE/3.0"_s);
    QDir().mkpath(lSchemas);
    const QDir lOficiais(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s);
    // The XSD files are copied from the source tree into SCHEMAS/MDFE/3.0 of the test folder. A
    // failed copy is not checked here.
    for (const QString& x : lOficiais.entryList({u"*.xsd"_s}, QDir::Files))
        QFile::copy(lOficiais.filePath(x), QDir(lSchemas).filePath(x));

    FProtecao = std::make_unique<TProtecaoDados>(FBanco->Pasta() + u"/chave.bin"_s);
    FEmitente.SetConexao(&FBanco->Dtm());
    // The notice kind is dropped. listaDeEmpresas relies on the "title: text" form when it checks
    // the last notice.
    FEmitente.Avisar = [this](const QString& aTitulo, const QString& aTexto, TEmitenteClass::TTipoAviso) {
        FAvisos << aTitulo + u": "_s + aTexto;
    };
    // The rules are installed after SetConexao, with the same database and current company that
    // the windows get through TContextoEmpresas below.
    RegrasCadastro::Instalar(FBanco->Dtm(), FEmitente, *FProtecao, ValidarCamposObrigatorios);
    TContextoEmpresas::Definir(
        {&FBanco->Dtm(), &FEmitente, &FBanco->Config(), FProtecao.get(), FBanco->Pasta()});
    // Errors go into FErros instead of an error box. That way no unexpected modal window blocks a
    // test, and tests can compare the exact messages.
    TErroGeral::DefinirApresentador([this](const QString& aMensagem) { FErros << aMensagem; });
}

void tst_janelas_empresa::init()
{
    // The certificate store folder is removed as well, so every certificate test starts with an
    // empty store and the selector lists 0 rows.
    FBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
    FBanco->Exec(u"DELETE FROM EMPRESA"_s);
    QDir(FBanco->Pasta() + u"/CERTIFICADOS"_s).removeRecursively();
    // Tests compare Registro() with the exact requests of their own run, so the server is reset
    // here.
    FServidor->Limpar();
    // Each test starts with no company current (ID -1).
    FEmitente.Clear();
    FErros.clear();
    FAvisos.clear();
    FBanco->Erros.clear();
}

void tst_janelas_empresa::cleanup()
{
    // Destroying the current browse window means the next Manutencao call builds a new one.
    // Closing both tables makes the next Abrir read rows inserted by SQL.
    TfrmDefaultConsulta::DestruirAtual();
    FBanco->Dtm().tabEMPRESA()->Fechar();
    FBanco->Dtm().tabCERTIFICADO_CONFIG()->Fechar();
}

void tst_janelas_empresa::cleanupTestCase()
{
    TErroGeral::DefinirApresentador({});
    FBanco.reset();
    FServidor.reset();
    qputenv("KARVO_HOME", FHomeAntigo);
}

void tst_janelas_empresa::InserirEmpresa(int aID, const QString& aCNPJ, const QString& aBairro)
{
    // The company name is built from the ID, so ID 2 gives "TRANSPORTES 2 LTDA", the name
    // listaDeEmpresas expects in its question. An empty aBairro makes the row incomplete. A
    // failing QVERIFY2 here returns only from this helper.
    QVERIFY2(
        FBanco->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, "
                     u"BAIRRO, CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, TELEFONE, RESPONSAVEL) "
                     u"VALUES (?, ?, ?, '0623079040081', 'RUA DOS TESTES', '100', ?, '30130010', 3106200, "
                     u"'MG', 1, '3133334444', 'ANA')"_s,
                     {aID, u"TRANSPORTES %1 LTDA"_s.arg(aID), aCNPJ, aBairro}),
        qPrintable(FBanco->Falha()));
}

int tst_janelas_empresa::Contar(const QString& aSQL)
{
    return FBanco->Valor(aSQL).toInt();
}

QString tst_janelas_empresa::Texto(const QString& aSQL)
{
    // The trim removes the padding of fixed-size columns before values are compared.
    return FBanco->Valor(aSQL).toString().trimmed();
}

// --- record-set rules ---

void tst_janelas_empresa::regrasEmpresa_data()
{
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("erro");
    // An empty erro means the row must be stored with the CNPJ given in gravado. Otherwise Gravar
    // must throw that exact message. Rows with digits only take their message from ConferirCNPJ on
    // the unformatted CNPJ.
    QTest::newRow("empty CNPJ") << QString() << QString() << QString();
    QTest::newRow("typed with separators") << u"11.222.333/0001-81"_s << u"11222333000181"_s << QString();
    QTest::newRow("wrong check digit")
        << u"11.222.333/0001-82"_s << QString() << ConferirCNPJ(u"11222333000182"_s);
    QTest::newRow("too short") << u"1122233300018"_s << QString() << ConferirCNPJ(u"1122233300018"_s);
    // A CNPJ with letters: stored as its capitals and digits.
    QTest::newRow("letters typed in lower case")
        << u"12.abc.345/01de-35"_s << u"12ABC34501DE35"_s << QString();
    QTest::newRow("letters, wrong check digit")
        << u"12.ABC.345/01DE-36"_s << QString() << u"CNPJ inválido."_s;
    QTest::newRow("letter in a check position")
        << u"12ABC34501DEX5"_s << QString()
        << u"CNPJ deve ter 14 posições: 12 letras ou números e 2 dígitos verificadores."_s;
}

void tst_janelas_empresa::regrasEmpresa()
{
    QFETCH(QString, cnpj);
    QFETCH(QString, gravado);
    QFETCH(QString, erro);
    // Company 7 already exists, so the inserted row is expected to get ID 8, one above it.
    InserirEmpresa(7, u"11444777000161"_s);
    RecordSet* r = FBanco->Dtm().tabEMPRESA();
    r->Fechar();
    r->Abrir();
    // Opening EMPRESA opens the state list along with it, and closing EMPRESA closes the list, as
    // the end of the test checks.
    QVERIFY(FBanco->Dtm().tabCIDADES_UF()->Ativo()); // the state list opens with it
    r->Inserir();
    QCOMPARE(r->Valor(u"MDFE_ID_SERIE"_s).toInt(), 0);
    QCOMPARE(r->Valor(u"CTEOS_ID_SERIE"_s).toInt(), 0);
    r->SetValor(u"RAZAOSOCIAL"_s, u"NOVA"_s);
    // An empty CNPJ is written as a null QVariant, not as an empty string.
    r->SetValor(u"CNPJ"_s, cnpj.isEmpty() ? QVariant() : QVariant(cnpj));
    r->SetValor(u"TELEFONE"_s, u"(31) 3333-4444"_s);
    r->SetValor(u"CELULAR"_s, u"(31) 99999-8888"_s);
    r->SetValor(u"IE_ESTADUAL"_s, u"062.307.904/0081"_s);
    // Taking one second off keeps a CADASTRO_DATA written within the same second from comparing as
    // earlier.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    if (!erro.isEmpty()) {
        QVERIFY(!erro.isEmpty());
        try {
            r->Gravar();
            QFAIL("stored");
        } catch (const std::exception& e) {
            QCOMPARE(TErroGeral::Mensagem(e), erro);
        }
        // A refused Gravar leaves the record set in insert mode. Cancelar drops the new row, so
        // only company 7 is left in the table.
        QCOMPARE(r->Estado(), TEstadoRecordSet::Insercao);
        r->Cancelar();
        QCOMPARE(Contar(u"SELECT COUNT(*) FROM EMPRESA"_s), 1);
        return;
    }
    r->Gravar();
    QCOMPARE(r->ApplyUpdates(), 0);
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM EMPRESA WHERE ID_EMPRESA = 8"_s), 1);
    // Separators are stripped on storing: "(31) 3333-4444" becomes "3133334444", "(31) 99999-8888"
    // becomes "31999998888", and "062.307.904/0081" becomes "0623079040081".
    QCOMPARE(Texto(u"SELECT CNPJ FROM EMPRESA WHERE ID_EMPRESA = 8"_s), gravado);
    QCOMPARE(Texto(u"SELECT TELEFONE FROM EMPRESA WHERE ID_EMPRESA = 8"_s), u"3133334444"_s);
    QCOMPARE(Texto(u"SELECT CELULAR FROM EMPRESA WHERE ID_EMPRESA = 8"_s), u"31999998888"_s);
    QCOMPARE(Texto(u"SELECT IE_ESTADUAL FROM EMPRESA WHERE ID_EMPRESA = 8"_s), u"0623079040081"_s);
    QVERIFY(FBanco->Valor(u"SELECT CADASTRO_DATA FROM EMPRESA WHERE ID_EMPRESA = 8"_s).toDateTime() >= antes);
    r->Fechar();
    QVERIFY(!FBanco->Dtm().tabCIDADES_UF()->Ativo());
}

void tst_janelas_empresa::regrasConfiguracao()
{
    InserirEmpresa(3, u"11222333000181"_s);
    // A company must be current because the new row's defaults come from it: ID_EMPRESA 3 and
    // WS_UF_DESTINO 'MG', the state of the inserted company.
    FEmitente.IniciarEmitente(3);
    QCOMPARE(FEmitente.ID(), 3);
    RecordSet* r = FBanco->Dtm().tabCERTIFICADO_CONFIG();
    r->Fechar();
    r->Abrir();
    QVERIFY(r->Vazio());
    r->Inserir();
    const QList<QPair<QString, QVariant>> padroes = {{u"ID_EMPRESA"_s, 3},
                                                     {u"ID_MODELO"_s, 58},
                                                     {u"ID_SSL_TYPE"_s, 6},
                                                     {u"EMAIL_ENVIAR"_s, u"N"_s},
                                                     {u"TIME_ZONE_MODO"_s, 0},
                                                     {u"WS_UF_DESTINO"_s, u"MG"_s},
                                                     {u"ID_TIPO_AMBIENTE"_s, 1},
                                                     {u"ID_FORMA_EMISSAO"_s, 0},
                                                     {u"EMAIL_SENHA_SEGURA"_s, u"S"_s},
                                                     {u"ID_REPORT_ORIENTACAO"_s, 0},
                                                     {u"MANTER_ARQUIVOS_TEMPORARIOS"_s, u"S"_s}};
    // Values are compared as trimmed text, so numbers and fixed-width strings can be checked the
    // same way.
    for (const auto& [c, v] : padroes)
        QCOMPARE(r->Valor(c).toString().trimmed(), v.toString());

    // Sending mail makes its four columns required; the manual time zone its value.
    r->SetValor(u"EMAIL_ENVIAR"_s, u"S"_s);
    try {
        r->Gravar();
        QFAIL("stored without a mail server");
    } catch (const std::exception& e) {
        QCOMPARE(TErroGeral::Mensagem(e), u"\r\nO Campo \"EMAIL_SERVIDOR\" é obrigatório!"_s);
    }
    r->SetValor(u"EMAIL_ENVIAR"_s, u"N"_s);
    r->SetValor(u"TIME_ZONE_MODO"_s, 2);
    try {
        r->Gravar();
        QFAIL("stored without a manual time zone");
    } catch (const std::exception& e) {
        QCOMPARE(TErroGeral::Mensagem(e), u"\r\nO Campo \"TIME_ZONE_MANUAL\" é obrigatório!"_s);
    }
    r->SetValor(u"TIME_ZONE_MODO"_s, 0);
    // Both passwords are given in plain text; Gravar stores them protected. EMAIL_SENHA is left
    // unset and must stay NULL rather than become a protected empty value.
    r->SetValor(u"CERTIFICADO_SENHA"_s, u"segredo do certificado"_s);
    r->SetValor(u"WS_PROXY_SENHA"_s, u"segredo do proxy"_s);
    r->Gravar();
    QCOMPARE(r->ApplyUpdates(), 0);
    QCOMPARE(Contar(u"SELECT ID_CERTIFICADOCONFIG FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 3"_s), 1);
    const QString guardada =
        Texto(u"SELECT CERTIFICADO_SENHA FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 3"_s);
    QVERIFY(TProtecaoDados::EstaProtegido(guardada));
    // Unprotecting with the same key file gives back the original text, which shows the stored
    // value is a protected form and not the plain password.
    QVERIFY(!guardada.contains(u"segredo"_s));
    QCOMPARE(FProtecao->Desproteger(guardada), u"segredo do certificado"_s);
    QVERIFY(TProtecaoDados::EstaProtegido(
        Texto(u"SELECT WS_PROXY_SENHA FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 3"_s)));
    QVERIFY(FBanco->Valor(u"SELECT EMAIL_SENHA FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 3"_s).isNull());

    // A second row of another company starts at 1 again; this company's next is 2.
    r->Fechar();
    r->Abrir();
    QCOMPARE(r->RecordCount(), 1);
    r->Editar();
    r->Gravar(); // an unchanged protected password is not protected twice
    QCOMPARE(r->ApplyUpdates(), 0);
    QCOMPARE(Texto(u"SELECT CERTIFICADO_SENHA FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 3"_s), guardada);
}

void tst_janelas_empresa::senhaGravadaEmTextoPuro()
{
    InserirEmpresa(1, u"11222333000181"_s);
    FEmitente.IniciarEmitente(1);
    // The row is written by SQL with the password in plain text, as an older row would hold it.
    // The window shows it as stored, and confirming must store it protected.
    FBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_SENHA, "
        u"WS_UF_DESTINO, ID_TIPO_AMBIENTE, ID_SSL_TYPE, EMAIL_ENVIAR, TIME_ZONE_MODO) "
        u"VALUES (1, 58, 1, 'antiga123', 'SP', 0, 3, 'N', 0)"_s);
    TfrmCERTIFICADOconfig janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCOMPARE(janela.edtSenha->echoMode(), QLineEdit::Password);
    QCOMPARE(janela.edtSenha->text(), u"antiga123"_s);
    QCOMPARE(janela.cbxUF->currentText(), u"SP"_s);
    QCOMPARE(janela.rdgAmbiente->checkedId(), 0);
    // An old protocol stays visible as stored.
    QCOMPARE(janela.cbxSSLType->currentText(), u"LT_TLSv1"_s);
    QCOMPARE(janela.windowTitle(), u"Configurações do Sistema"_s);
    janela.btnConfirmar->click();
    // The window reports failures through TErroGeral, so an empty FErros means the confirmation
    // went through.
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    const QString guardada =
        Texto(u"SELECT CERTIFICADO_SENHA FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 1"_s);
    QVERIFY(TProtecaoDados::EstaProtegido(guardada));
    QCOMPARE(FProtecao->Desproteger(guardada), u"antiga123"_s);
    QCOMPARE(Contar(u"SELECT ID_SSL_TYPE FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 1"_s), 3);
}

// --- browse window ---

void tst_janelas_empresa::listaDeEmpresas()
{
    QWidget container;
    container.resize(900, 500);
    container.show();
    // The browse window is created inside a shown container, so the isVisible checks below mean
    // something.
    auto* lista = TfrmDefaultConsulta::Manutencao<TfrmEMPRESASmanutencao>(&container);
    QVERIFY(!lista->btnIniciarEmitente->isEnabled()); // empty list
    QVERIFY(!lista->grpPesquisa->isVisible());
    QCOMPARE(lista->btnIniciarEmitente->toolTip(), u"Selecionar Emitente marcado"_s);

    InserirEmpresa(1, u"11222333000181"_s);
    InserirEmpresa(2, u"11444777000161"_s);
    // The rows were inserted by SQL after the window opened, so the list has to be reloaded before
    // the button becomes enabled.
    lista->btnAtualizar->click();
    QVERIFY(lista->btnIniciarEmitente->isEnabled());
    QCOMPARE(lista->qryDefault()->RecordCount(), 2);
    // Four visible columns with their captions, CNPJ and telephone formatted.
    QStringList titulos;
    QHeaderView* h = lista->dbGrid->horizontalHeader();
    // Visual positions are mapped to logical columns, so the captions come out in the order on
    // screen and hidden columns are skipped.
    for (int v = 0; v < h->count(); ++v) {
        const int logico = h->logicalIndex(v);
        if (!lista->dbGrid->isColumnHidden(logico))
            titulos << lista->dtsDefault()->headerData(logico, Qt::Horizontal).toString();
    }
    QCOMPARE(titulos, (QStringList{u"Razão Social"_s, u"CNPJ"_s, u"Telefone Fixo"_s, u"Responsável"_s}));
    Captura(&container, u"empresas-lista"_s);

    // Yes on the question makes the selected company current and hides the list.
    lista->dbGrid->selectRow(1);
    TCaixa pergunta;
    // The watcher must exist before the click, because the click blocks inside the modal question
    // until it is answered.
    auto r = Responder(pergunta, QMessageBox::Yes);
    lista->btnIniciarEmitente->click();
    QCOMPARE(pergunta.Titulo, u"Aviso!"_s);
    QCOMPARE(pergunta.Texto, u"Deseja inicar o Emitente selecionado ?\r\n\r\nEMITENTE: TRANSPORTES 2 LTDA"_s);
    QCOMPARE(FEmitente.ID(), 2);
    QVERIFY(!lista->isVisible());
    QVERIFY(FAvisos.last().startsWith(u"Aviso!: Emitente iniciado com sucesso !"_s));
}

void tst_janelas_empresa::iniciarEmitenteIncompleto()
{
    // An empty BAIRRO makes the company fail the completeness check when it is started from the
    // list.
    InserirEmpresa(1, u"11222333000181"_s, QString());
    QWidget container;
    container.resize(900, 500);
    container.show();
    auto* lista = TfrmDefaultConsulta::Manutencao<TfrmEMPRESASmanutencao>(&container);
    TCaixa pergunta;
    auto r = Responder(pergunta, QMessageBox::Yes);
    lista->btnIniciarEmitente->click();
    // The refusal reaches the user as an error message. The current company stays unset, and the
    // list stays open.
    QCOMPARE(FErros, QStringList{u"Emitente com os dados imcompletos, favor corrigir."_s});
    QCOMPARE(FEmitente.ID(), -1);
    QVERIFY(lista->isVisible());
}

// --- editor ---

void tst_janelas_empresa::textoEndereco_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("logradouro");
    QTest::addColumn<QString>("esperado");
    // The result is the type and the street joined by a space, in capitals, without accents, and
    // at most 50 characters long. An empty type leaves the leading space, so "Praça da Sé" becomes
    // " PRACA DA SE".
    QTest::newRow("accents") << QString() << u"Praça da Sé"_s << u" PRACA DA SE"_s;
    QTest::newRow("with type") << u"Avenida"_s << u"João Pinheiro"_s << u"AVENIDA JOAO PINHEIRO"_s;
    QTest::newRow("cut to 50 after accents")
        << u"Rua"_s << u"Conceição das Alagoas do Município de São Sebastião do Paraíso"_s
        << u"RUA CONCEICAO DAS ALAGOAS DO MUNICIPIO DE SAO SEBA"_s;
    // The tab and the euro sign each become a space, so "Rua\tA€B" becomes " RUA A B".
    QTest::newRow("other characters") << QString() << u"Rua\tA€B"_s << u" RUA A B"_s;
}

void tst_janelas_empresa::textoEndereco()
{
    QFETCH(QString, tipo);
    QFETCH(QString, logradouro);
    QFETCH(QString, esperado);
    QCOMPARE(TfrmEMPRESAScadastro::TextoEndereco(tipo, logradouro), esperado);
    QVERIFY(TfrmEMPRESAScadastro::TextoEndereco(tipo, logradouro).size() <= 50);
}

void tst_janelas_empresa::consultaCEPNoEditor()
{
    InserirEmpresa(1, u"11222333000181"_s);
    TRetornoCadastro retorno;
    // The action runs inside the modal editor that incluir opens below, so the watcher is created
    // before that call.
    auto editor = Quando<TfrmEMPRESAScadastro>([this](TfrmEMPRESAScadastro* f) {
        QTest::keyClicks(f->edtRazaoSocial, u"TRANSPORTES BETA"_s);
        QTest::keyClicks(f->edtCEP, u"01001000"_s);
        // The CEP field adds its mask as the digits are typed.
        QCOMPARE(f->edtCEP->text(), u"01001-000"_s);
        f->btnConsultarCEP->click();
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        // The typed name survives the values set by the lookup.
        QCOMPARE(f->edtRazaoSocial->text(), u"TRANSPORTES BETA"_s);
        QCOMPARE(f->edtEndereco->text(), u" PRACA DA SE"_s);
        QCOMPARE(f->edtComplemento->text(), u"LADO ÍMPAR"_s);
        QCOMPARE(f->edtBairro->text(), u"SÉ"_s);
        QCOMPARE(f->cbxUF->currentText(), u"SP"_s);
        QCOMPARE(f->cbxMunicipio->currentText(), u"São Paulo"_s);
        // After a successful lookup, focus moves to the number, the one address field the lookup
        // leaves empty.
        QCOMPARE(f->focusWidget(), f->edtNumero);
        QTest::keyClicks(f->edtNumero, u"123"_s);
        Captura(f, u"empresa-editor-cep"_s);
        f->btnConfirmar->click();
    });
    retorno = TfrmDefaultCadastro::incluir<TfrmEMPRESAScadastro>(u"ID_EMPRESA"_s);
    QVERIFY(editor->Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    // Company 1 already exists, so the new company is expected to get ID 2. The CEP is stored with
    // its mask, while the request path uses only the digits.
    QCOMPARE(retorno.Identificador.toInt(), 2);
    QCOMPARE(Texto(u"SELECT ENDERECO || '|' || NUMERO || '|' || BAIRRO || '|' || ID_CIDADES_UF || '|' || "
                   u"ID_CIDADES_IBGE || '|' || CEP FROM EMPRESA WHERE ID_EMPRESA = 2"_s),
             u"PRACA DA SE|123|SÉ|SP|3550308|01001-000"_s);
    // No street type from the service: the street keeps its leading space.
    QCOMPARE(FBanco->Valor(u"SELECT ENDERECO FROM EMPRESA WHERE ID_EMPRESA = 2"_s).toString(),
             u" PRACA DA SE"_s);
    QCOMPARE(FServidor->Registro(), QStringList{u"/viacep/01001000/json/"_s});
}

void tst_janelas_empresa::consultaCEPErros()
{
    InserirEmpresa(1, u"11222333000181"_s);
    // From this point the CEP lookup answers "not found".
    FServidor->Caso(u"viacep"_s, u"nao-encontrado"_s);
    TCaixa aviso;
    auto editor = Quando<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro* f) {
        const QString endereco = f->edtEndereco->text();
        f->edtCEP->clear();
        f->btnConsultarCEP->click();
        // An empty CEP is refused before any request is made: the error goes to FErros, focus
        // returns to the field, and the server log stays empty.
        QCOMPARE(FErros, QStringList{u"Informe o número do CEP para continuar."_s});
        QCOMPARE(f->focusWidget(), f->edtCEP);
        QVERIFY(FServidor->Registro().isEmpty());

        QTest::keyClicks(f->edtCEP, u"99999999"_s);
        // Each Responder is kept in its own variable until the lambda ends. The earlier one has
        // already fired, so only the newest answers the next box.
        auto r = Responder(aviso);
        f->btnConsultarCEP->click();
        // The message repeats the CEP in its masked form. The address typed before is left
        // untouched.
        QCOMPARE(aviso.Texto, u"CEP 99999-999 não encontrado."_s);
        QCOMPARE(f->edtEndereco->text(), endereco);
        QCOMPARE(f->focusWidget(), f->edtCEP);

        // A failure of the service is shown in a box titled "Erro".
        FServidor->Caso(u"viacep"_s, u"lento"_s);
        TCaixa erro;
        auto r2 = Responder(erro);
        f->btnConsultarCEP->click();
        QCOMPARE(erro.Titulo, u"Erro"_s);
        QVERIFY2(erro.Texto.startsWith(u"O serviço de consulta de CEP não respondeu a tempo."_s),
                 qPrintable(erro.Texto));
        QCOMPARE(f->edtEndereco->text(), endereco);
        // Cancelling an edit reports no change, and the stored address is still the one
        // InserirEmpresa wrote.
        f->btnCancelar->click();
    });
    const TRetornoCadastro retorno = TfrmDefaultCadastro::alterar<TfrmEMPRESAScadastro>(u"ID_EMPRESA"_s, 1);
    QVERIFY(editor->Executou());
    QVERIFY(!retorno.Alterado);
    QCOMPARE(Texto(u"SELECT ENDERECO FROM EMPRESA WHERE ID_EMPRESA = 1"_s), u"RUA DOS TESTES"_s);
}

void tst_janelas_empresa::consultaCNPJInvalidaNaoAbreDialogo()
{
    TCaixa aviso;
    bool dialogo = false;
    auto editor = Quando<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro* f) {
        // The check digit is wrong. The lookup button must warn with the checker's message and
        // never open the lookup dialog or send a request.
        QTest::keyClicks(f->edtCNPJ, u"11222333000182"_s);
        auto d = Quando<TfrmCNPJconsulta>([&](TfrmCNPJconsulta* c) {
            dialogo = true;
            c->btnCancelar->click();
        });
        auto r = Responder(aviso);
        f->btnConsultarCNPJ->click();
        QCOMPARE(aviso.Titulo, u"Aviso!"_s);
        QCOMPARE(aviso.Texto, ConferirCNPJ(u"11222333000182"_s));
        f->btnCancelar->click();
    });
    // Cancelling the insert leaves the table empty.
    TfrmDefaultCadastro::incluir<TfrmEMPRESAScadastro>(u"ID_EMPRESA"_s);
    QVERIFY(editor->Executou());
    QVERIFY(!dialogo);
    QVERIFY(FServidor->Registro().isEmpty());
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM EMPRESA"_s), 0);
}

// A CNPJ with letters typed in lower case: shown in capitals with its
// separators, looked up with its letters, stored as its capitals and digits
// and listed in its printed form.
void tst_janelas_empresa::editorAceitaCNPJAlfanumerico()
{
    InserirEmpresa(1, u"11222333000181"_s);
    bool consultou = false;
    auto editor = Quando<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro* f) {
        QTest::keyClicks(f->edtRazaoSocial, u"TRANSPORTES ALFA"_s);
        f->edtCNPJ->setFocus();
        // Lower-case letters are shown as capitals, with the separators added by the field.
        QTest::keyClicks(f->edtCNPJ, u"12abc34501de35"_s);
        QCOMPARE(f->edtCNPJ->text(), u"12.ABC.345/01DE-35"_s);
        auto dialogo = Quando<TfrmCNPJconsulta>([&](TfrmCNPJconsulta* c) {
            // The lookup is asynchronous, so the test waits up to 10 s for the dialog's confirm
            // button to be enabled.
            QTRY_VERIFY_WITH_TIMEOUT(c->btnConfirmar->isEnabled(), 10000);
            consultou = true;
            c->btnCancelar->click();
        });
        // Whatever the dialog kept, the company's data are not replaced.
        TCaixa pergunta;
        // If an update question appears it is answered No, so the typed name has to survive either
        // way.
        auto resposta = Responder(pergunta, QMessageBox::No);
        f->btnConsultarCNPJ->click();
        QVERIFY(consultou);
        QCOMPARE(f->edtRazaoSocial->text(), u"TRANSPORTES ALFA"_s);
        QTest::keyClicks(f->edtCEP, u"01001000"_s);
        f->btnConsultarCEP->click();
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        f->edtNumero->setFocus();
        QTest::keyClicks(f->edtNumero, u"123"_s);
        Captura(f, u"empresa-editor-cnpj-alfanumerico"_s);
        f->btnConfirmar->click();
    });
    const TRetornoCadastro retorno = TfrmDefaultCadastro::incluir<TfrmEMPRESAScadastro>(u"ID_EMPRESA"_s);
    QVERIFY(editor->Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Texto(u"SELECT CNPJ FROM EMPRESA WHERE ID_EMPRESA = %1"_s.arg(retorno.Identificador.toInt())),
             u"12ABC34501DE35"_s);
    // The lookup path holds the CNPJ in capitals without separators.
    QVERIFY2(FServidor->Registro().contains(u"/brasilapi/12ABC34501DE35"_s),
             qPrintable(FServidor->Registro().join(u' ')));
    QCOMPARE(TfrmDefault::TFieldGetCPFCNPJFormat(u"12ABC34501DE35"_s), u"12.ABC.345/01DE-35"_s);
}

void tst_janelas_empresa::editorRecusaCNPJInvalido()
{
    auto editor = Quando<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro* f) {
        QTest::keyClicks(f->edtRazaoSocial, u"EMPRESA ERRADA"_s);
        QTest::keyClicks(f->edtCNPJ, u"11222333000182"_s);
        // Confirming with a bad CNPJ raises one error ending with the checker's message. The
        // editor stays open, so the test cancels it itself.
        f->btnConfirmar->click();
        QCOMPARE(FErros.size(), 1);
        QVERIFY2(FErros.first().endsWith(ConferirCNPJ(u"11222333000182"_s)), qPrintable(FErros.first()));
        QVERIFY(f->isVisible());
        f->btnCancelar->click();
    });
    const TRetornoCadastro retorno = TfrmDefaultCadastro::incluir<TfrmEMPRESAScadastro>(u"ID_EMPRESA"_s);
    QVERIFY(editor->Executou());
    QVERIFY(!retorno.Alterado);
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM EMPRESA"_s), 0);
}

// --- certificates ---

void tst_janelas_empresa::importacaoDeCertificado_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QByteArray>("senha");
    QTest::addColumn<QString>("erro");
    // An empty erro means the import must succeed. Otherwise erro only has to be contained in the
    // message.
    QTest::newRow("company's certificate") << u"empresa.p12"_s << Sim().Senha << QString();
    QTest::newRow("old RC2-40 file") << u"empresa-legacy.p12"_s << Sim().Senha << QString();
    QTest::newRow("wrong password")
        << u"empresa.p12"_s << QByteArray("errada")
        << u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s;
    QTest::newRow("another company") << u"outra.p12"_s << Sim().Senha
                                     << u"pertence a outro CNPJ (11.444.777/0001-61); a empresa tem o CNPJ "
                                        u"11.222.333/0001-81.\r\nO certificado não foi importado."_s;
    QTest::newRow("expired") << u"expirado.p12"_s << Sim().Senha << u"não pode ser usado."_s;
}

void tst_janelas_empresa::importacaoDeCertificado()
{
    QFETCH(QString, arquivo);
    QFETCH(QByteArray, senha);
    QFETCH(QString, erro);
    const QString pasta = FBanco->Pasta() + u"/CERTIFICADOS"_s;
    // The selector lists and imports into the test store folder, and it checks certificates
    // against CNPJ 11222333000181.
    TfrmCERTIFICADOselecao seletor(pasta, u"11222333000181"_s);
    seletor.Listar();
    QCOMPARE(seletor.grdCertificados->rowCount(), 0);
    try {
        seletor.Importar(Sim().Pki + u'/' + arquivo, senha);
        QVERIFY2(erro.isEmpty(), "imported");
    } catch (const std::exception& e) {
        // Any refused import must leave no file in the store and no row in the grid.
        QVERIFY2(!erro.isEmpty(), qPrintable(TErroGeral::Mensagem(e)));
        QVERIFY2(TErroGeral::Mensagem(e).contains(erro), qPrintable(TErroGeral::Mensagem(e)));
        // Nothing kept in the store.
        QVERIFY(QDir(pasta).entryList(QDir::Files).isEmpty());
        QCOMPARE(seletor.grdCertificados->rowCount(), 0);
        return;
    }
    QCOMPARE(seletor.grdCertificados->rowCount(), 1);
    QCOMPARE(seletor.grdCertificados->currentRow(), 0);
    // Column 2 holds the formatted CNPJ and column 5 the state text ("Válido" or "Vencido").
    QCOMPARE(seletor.grdCertificados->item(0, 2)->text(), u"11.222.333/0001-81"_s);
    QCOMPARE(seletor.grdCertificados->item(0, 5)->text(), u"Válido"_s);
    // The password used at import is kept, so the configuration window does not ask for it again.
    QCOMPARE(seletor.SenhaImportada(), senha);
    seletor.show();
    seletor.btnConfirmar->click();
    QVERIFY(!seletor.SerieEscolhida().isEmpty());

    // A certificate of the store that cannot sign for the company is listed but refused.
    TArmazemCertificados(pasta).ImportarArquivoPFX(Sim().Pki + u"/expirado.p12"_s, Sim().Senha);
    TfrmCERTIFICADOselecao outro(pasta, u"11222333000181"_s);
    outro.Listar();
    QCOMPARE(outro.grdCertificados->rowCount(), 2);
    int vencido = -1;
    // The row order of the two certificates is not assumed. The expired one is found by its state
    // text.
    for (int i = 0; i < 2; ++i)
        if (outro.grdCertificados->item(i, 5)->text() == u"Vencido"_s)
            vencido = i;
    QVERIFY(vencido >= 0);
    outro.show();
    outro.grdCertificados->selectRow(vencido);
    outro.btnConfirmar->click();
    // Confirming an unusable certificate keeps the selector open with no serial chosen and reports
    // the error.
    QVERIFY(outro.isVisible());
    QVERIFY(outro.SerieEscolhida().isEmpty());
    QVERIFY(FErros.last().contains(u"não pode ser usado"_s));
    outro.resize(900, 300);
    Captura(&outro, u"certificados-seletor"_s);
    outro.btnCancelar->click();
}

void tst_janelas_empresa::configuracaoRecusaSenhaErrada()
{
    InserirEmpresa(1, u"11222333000181"_s);
    FEmitente.IniciarEmitente(1);
    // The certificate is placed in the store directly. Only its serial is typed into the window.
    const QString serie = TArmazemCertificados(FBanco->Pasta() + u"/CERTIFICADOS"_s)
                              .ImportarArquivoPFX(Sim().Pki + u"/empresa.p12"_s, Sim().Senha)
                              .NumeroSerie();
    TfrmCERTIFICADOconfig janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // A new configuration opens with ambiente 1 and with the state of the current company.
    QCOMPARE(janela.rdgAmbiente->checkedId(), 1);
    QCOMPARE(janela.cbxUF->currentText(), u"MG"_s);
    // The e-mail fields follow their check box; the manual time zone its choice.
    QVERIFY(!janela.edtEmailServidor->isEnabled());
    janela.chkEmailEnviar->setChecked(true);
    QVERIFY(janela.edtEmailServidor->isEnabled());
    janela.chkEmailEnviar->setChecked(false);
    QVERIFY(!janela.cbxFusoHorario->isEnabled());
    janela.rdgTimeZone->button(2)->click();
    QVERIFY(janela.cbxFusoHorario->isEnabled());
    janela.rdgTimeZone->button(0)->click();

    janela.edtNumeroSerie->setText(serie);
    janela.edtSenha->setText(u"errada"_s);
    // A password that does not open the certificate is refused on confirming. The window stays
    // open and nothing is stored.
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY2(FErros.first().startsWith(u"A senha informada não abre o certificado"_s),
             qPrintable(FErros.first()));
    QVERIFY(janela.isVisible());
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM CERTIFICADO_CONFIG"_s), 0);

    // "Testar" with the wrong password: the certificate cannot be opened.
    FErros.clear();
    // Testing with the same wrong password also fails with one error and leaves no result.
    janela.btnTestar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY(janela.ResultadoTeste().isEmpty());

    // A serial the store does not hold is refused too.
    FErros.clear();
    // A well-formed but unknown serial is refused too, and cancelling afterwards still stores
    // nothing.
    janela.edtNumeroSerie->setText(u"ABCDEF"_s);
    janela.btnConfirmar->click();
    QCOMPARE(FErros.size(), 1);
    QVERIFY(FErros.first().contains(u"não encontrado no repositório"_s));
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM CERTIFICADO_CONFIG"_s), 0);
    janela.btnCancelar->click();
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM CERTIFICADO_CONFIG"_s), 0);
}

// --- a new user's whole set-up ---

void tst_janelas_empresa::novoUsuario()
{
    // The main window gets the configuration, the current company and the database. SetJanelas
    // tells it how to open the two windows reached from its buttons.
    TfrmPrincipal principal(&FBanco->Config(), &FEmitente, &FBanco->Dtm());
    TfrmPrincipal::TJanelas janelas;
    janelas.EmpresaManutencao = [](QWidget* c) {
        TfrmDefaultConsulta::Manutencao<TfrmEMPRESASmanutencao>(c);
    };
    janelas.CertificadoConfig = [] { TfrmCERTIFICADOconfig::showConfig(); };
    principal.SetJanelas(janelas);
    principal.resize(1100, 700);
    principal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principal));

    // "Empresas/ Emitentes" with the mouse.
    QToolButton* empresas = principal.Botoes()[0][0];
    QCOMPARE(empresas->text(), u"Empresas/ Emitentes"_s);
    QTest::mouseClick(empresas, Qt::LeftButton);
    // The button opens the browse window as the current consult window, so the test finds it
    // through Atual.
    auto* lista = qobject_cast<TfrmEMPRESASmanutencao*>(TfrmDefaultConsulta::Atual());
    QVERIFY(lista);
    QVERIFY(!lista->btnIniciarEmitente->isEnabled());

    // Insert: CNPJ lookup (keyboard), CEP lookup, the rest typed.
    bool confirmouConsulta = false;
    auto editor = Quando<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro* f) {
        QCOMPARE(f->focusWidget(), f->edtCNPJ);
        QTest::keyClicks(f->edtCNPJ, u"11222333000181"_s);
        QCOMPARE(f->edtCNPJ->text(), u"11.222.333/0001-81"_s);
        // Tab from the CNPJ field moves focus to the lookup button, and Space then presses it from
        // the keyboard.
        QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
        QCOMPARE(f->focusWidget(), f->btnConsultarCNPJ);
        TCaixa pergunta;
        // Both watchers are created before the key press, because the press blocks first in the
        // lookup dialog and then in the update question.
        auto dialogo = Quando<TfrmCNPJconsulta>([&](TfrmCNPJconsulta* c) {
            QTRY_VERIFY_WITH_TIMEOUT(c->btnConfirmar->isEnabled(), 10000);
            QCOMPARE(c->edtRazaoSocial->text(), u"PETROLEO BRASILEIRO S A PETROBRAS"_s);
            Captura(c, u"cnpj-consulta"_s);
            confirmouConsulta = true;
            c->btnConfirmar->click();
        });
        auto resposta = Responder(pergunta, QMessageBox::Yes);
        QTest::keyClick(f->btnConsultarCNPJ, Qt::Key_Space);
        QVERIFY(confirmouConsulta);
        QCOMPARE(pergunta.Titulo, u"Confirmação"_s);
        QCOMPARE(pergunta.Texto, u"Deseja atualizar os dados com os dados da consulta ?"_s);
        QCOMPARE(f->edtRazaoSocial->text(), u"PETROLEO BRASILEIRO S A PETROBRAS"_s);
        QCOMPARE(f->edtFantasia->text(), u"PETROBRAS - EDISE"_s);
        QCOMPARE(f->edtDataAbertura->date(), QDate(1966, 9, 28));
        QCOMPARE(f->cbxUF->currentText(), u"RJ"_s);
        QCOMPARE(f->cbxMunicipio->currentText(), u"Rio de Janeiro"_s);
        // The lookup fills the telephone with its mask, and it is stored as "2121660000".
        QCOMPARE(f->edtTelefone->text(), u"(21)2166-0000"_s);
        QCOMPARE(f->edtCNAE->text(), u"0600001"_s);

        // The company's address is another one: CEP lookup.
        f->edtCEP->setFocus();
        f->edtCEP->clear();
        // The second lookup replaces the state and city, so the stored row holds SP and São
        // Paulo's code, not the values from the first lookup.
        QTest::keyClicks(f->edtCEP, u"01001000"_s);
        QTest::keyClick(f->edtCEP, Qt::Key_Tab);
        QCOMPARE(f->focusWidget(), f->btnConsultarCEP);
        QTest::keyClick(f->btnConsultarCEP, Qt::Key_Space);
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        QCOMPARE(f->cbxMunicipio->currentText(), u"São Paulo"_s);
        QCOMPARE(f->focusWidget(), f->edtNumero);
        QTest::keyClicks(f->edtNumero, u"1000"_s);
        f->edtIE->setFocus();
        QTest::keyClicks(f->edtIE, u"110.042.490.114"_s);
        f->pageDefault->setCurrentIndex(1);
        f->edtSerie->setFocus();
        // Up on the series spin box moves it from 0 to 1. The stored MDFE_ID_SERIE is 1.
        QTest::keyClick(f->edtSerie, Qt::Key_Up);
        QCOMPARE(f->edtSerie->value(), 1);
        f->pageDefault->setCurrentIndex(0);
        Captura(f, u"empresa-editor"_s);
        QTest::mouseClick(f->btnConfirmar, Qt::LeftButton);
    });
    QTest::mouseClick(lista->btnInserir, Qt::LeftButton);
    QVERIFY(editor->Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM EMPRESA"_s), 1);
    QCOMPARE(
        Texto(u"SELECT CNPJ || '|' || RAZAOSOCIAL || '|' || IE_ESTADUAL || '|' || ID_CIDADES_UF || '|' || "
              u"ID_CIDADES_IBGE || '|' || MDFE_ID_SERIE || '|' || TELEFONE FROM EMPRESA"_s),
        u"11222333000181|PETROLEO BRASILEIRO S A PETROBRAS|110042490114|SP|3550308|1|2121660000"_s);
    // Exactly two requests, in this order: the CNPJ lookup first, then the CEP lookup.
    QCOMPARE(FServidor->Registro(),
             (QStringList{u"/brasilapi/11222333000181"_s, u"/viacep/01001000/json/"_s}));
    QVERIFY(lista->btnIniciarEmitente->isEnabled());
    Captura(&principal, u"principal-empresas"_s);

    // Make it current.
    TCaixa iniciar;
    auto r = Responder(iniciar, QMessageBox::Yes);
    QTest::mouseClick(lista->btnIniciarEmitente, Qt::LeftButton);
    QCOMPARE(FEmitente.ID(), 1);
    // The main window's actions are refreshed after the company becomes current. The certificate
    // action depends on that.
    principal.AtualizarEstado();
    QVERIFY(principal.actCertificadoConfig->isEnabled());

    // "Certificado Digital": import the company's .pfx, homologation, "Testar", confirm.
    QString resultado;
    auto config = Quando<TfrmCERTIFICADOconfig>([&](TfrmCERTIFICADOconfig* c) {
        QCOMPARE(c->windowTitle(), u"Configurações do Sistema"_s);
        QCOMPARE(c->rdgAmbiente->checkedId(), 1);
        QVERIFY(c->edtNumeroSerie->text().isEmpty());
        auto seletor = Quando<TfrmCERTIFICADOselecao>([&](TfrmCERTIFICADOselecao* s) {
            QCOMPARE(s->grdCertificados->rowCount(), 0);
            std::unique_ptr<TQuandoJanela> senha; // lives on after the file dialog closes
            // The file dialog's action only creates the password watcher. The import asks for the
            // password after the file dialog has closed, so that watcher is held by the outer
            // variable.
            auto arquivo = Quando<QFileDialog>([&](QFileDialog* d) {
                senha = Quando<QInputDialog>([&](QInputDialog* i) {
                    QCOMPARE(i->textEchoMode(), QLineEdit::Password);
                    i->setTextValue(QString::fromUtf8(Sim().Senha));
                    i->accept();
                });
                d->selectFile(Sim().Pki + u"/empresa.p12"_s);
                static_cast<QDialog*>(d)->accept(); // QFileDialog::accept checks the selection
            });
            QTest::mouseClick(s->btnImportar, Qt::LeftButton);
            QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
            QCOMPARE(s->grdCertificados->rowCount(), 1);
            QCOMPARE(s->grdCertificados->currentRow(), 0);
            Captura(s, u"certificados-importado"_s);
            // Return on the grid may already confirm the choice. The button is clicked only if the
            // selector is still open, so the test works either way.
            QTest::keyClick(s->grdCertificados, Qt::Key_Return);
            if (s->isVisible())
                QTest::mouseClick(s->btnConfirmar, Qt::LeftButton);
        });
        QTest::mouseClick(c->btnSelecionarCertificado, Qt::LeftButton);
        QVERIFY(seletor->Executou());
        QVERIFY(!c->edtNumeroSerie->text().isEmpty());
        QCOMPARE(c->edtSenha->text(), QString::fromUtf8(Sim().Senha)); // asked once, at the import
        QVERIFY(c->lblCertificado->text().contains(u"válido até"_s));
        c->rdgAmbiente->button(1)->click();

        TCaixa status;
        auto caixa = Responder(status);
        // Testar sends a request to the simulator and shows its answer in a "Status do Serviço"
        // box. The same text is kept in ResultadoTeste.
        QTest::mouseClick(c->btnTestar, Qt::LeftButton);
        QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
        resultado = c->ResultadoTeste();
        QCOMPARE(status.Titulo, u"Status do Serviço"_s);
        QVERIFY2(status.Texto.startsWith(u"107 - "_s), qPrintable(status.Texto));
        Captura(c, u"configuracao"_s);
        c->pageDefault->setCurrentIndex(1);
        Captura(c, u"configuracao-outras"_s);
        c->pageDefault->setCurrentIndex(0);
        QTest::mouseClick(c->btnConfirmar, Qt::LeftButton);
    });
    QTest::mouseClick(principal.Botoes()[1][0], Qt::LeftButton);
    QVERIFY(config->Executou());
    QVERIFY2(FErros.isEmpty(), qPrintable(FErros.join(u'\n')));
    QVERIFY2(resultado.startsWith(u"107 - "_s), qPrintable(resultado));
    // The stored row uses configuration 1 for company 1, with ambiente 1 and the company's state
    // MG.
    QCOMPARE(Contar(u"SELECT COUNT(*) FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 1 AND ID_MODELO = 58 AND "
                    u"ID_CERTIFICADOCONFIG = 1 AND ID_TIPO_AMBIENTE = 1 AND WS_UF_DESTINO = 'MG'"_s),
             1);
    const QString senha = Texto(u"SELECT CERTIFICADO_SENHA FROM CERTIFICADO_CONFIG"_s);
    QVERIFY(TProtecaoDados::EstaProtegido(senha));
    QCOMPARE(FProtecao->Desproteger(senha).toUtf8(), Sim().Senha);
    QVERIFY(!Texto(u"SELECT CERTIFICADO_NUMERO FROM CERTIFICADO_CONFIG"_s).isEmpty());
    // The imported certificate is kept in the store as a file named by its serial plus ".p12".
    QVERIFY(QFile::exists(FBanco->Pasta() + u"/CERTIFICADOS/"_s +
                          Texto(u"SELECT CERTIFICADO_NUMERO FROM CERTIFICADO_CONFIG"_s) + u".p12"_s));
}

// QTEST_MAIN creates the QApplication and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_janelas_empresa)
#include "tst_janelas_empresa.moc"
