// Issuing, cancelling and closing stored manifests against the local
// simulator over mutual TLS, on a real embedded database: every outcome,
// including the faults of the transmission, ends with the database telling
// what the tax administration holds.
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPrinter>
#include <QSqlQuery>
#include <QSqlRecord>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/IVisualizadorImpressao.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "security/TArmazemCertificados.h"
#include "security/TDFeSSL.h"
#include "security/TDadosCertificado.h"
#include "tests/data/BancoTeste.h"
#include "tests/mdfe/xml/FusoDaMaquina.h"
#include "tests/printing/FerramentasPDF.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using simulador::Controle;
using simulador::Sim;

namespace {

// The desktop's printer dialog and preview, with the previewed pages written
// to a PDF file instead of a screen; or a printer that fails.
class TVisualizadorPDF : public IVisualizadorImpressao
{
public:
    // Keeps the PDF path the preview writes to; with aFalhar set, every preview throws instead,
    // and the tests then pass an empty path because nothing is written.
    explicit TVisualizadorPDF(const QString& aArquivo, bool aFalhar = false)
        : Arquivo(aArquivo), Falhar(aFalhar)
    {}
    // Accepts the printer choice without showing a dialog, so the printing component always goes
    // on to the preview.
    bool EscolherImpressora(QPrinter&) override { return true; }
    void Visualizar(QPrinter&, const std::function<void(QPrinter&)>& aPintar) override
    {
        // The count goes up before the failure check, so a failing printer still counts one
        // preview attempt; the printer-failure test relies on that to show the preview was reached
        // after the approval.
        ++Visualizacoes;
        // The message of this exception is expected verbatim at the end of the user's error
        // message in the printer-failure test.
        if (Falhar)
            throw EKarvoDFeException(u"Impressora fora de linha."_s);
        // The printer handed in is ignored: the pages are painted onto a new high-resolution PDF
        // printer at Arquivo. FerramentasPDF can then read its text and render a page to PNG for
        // barcode decoding.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(Arquivo);
        aPintar(pdf);
    }

    // Output PDF path, read back by the tests through FerramentasPDF.
    QString Arquivo;
    bool Falhar;
    // Number of times the component asked for a preview; the tests expect exactly one per
    // approval.
    int Visualizacoes = 0;
};

// Runs aAction and returns the message of the first of the two application exception types it
// throws, or an empty string when nothing is thrown. Many checks use "empty" to mean the step
// succeeded. Any other exception type is not caught here and leaves the lambda.
QString Erro(const std::function<void()>& aAcao)
{
    try {
        aAcao();
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    } catch (const EKarvoDataException& e) {
        return e.Mensagem();
    }
    return QString();
}

} // namespace

// Shared fixture: one embedded database lives for the whole suite, while each test gets a reset
// simulator, emptied manifest tables, a new temporary application folder and a freshly built
// TdtmMDFE whose messages go to Interacao.
class TEmissao : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Sim() is reached once before the database exists. Later calls to Sim() read its Pki
        // folder and password for the TLS and certificate setup.
        Sim();
        sBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    }
    // Destroying the database here, after the last test, matches its creation in SetUpTestSuite;
    // the member is static, so no per-test teardown touches it.
    static void TearDownTestSuite() { sBanco.reset(); }

    void SetUp() override
    {
        // Clears faults and held manifests left in the simulator by the previous test. Tests
        // install one-off faults through /fault, and the last test uses /reset to make the
        // simulator forget an approved manifest.
        Controle(u"/reset"_s);
        // Emptying MDFE makes ComporManifesto start numbering from 1 again; the first test asserts
        // the IDs 1 and 2.
        sBanco->Exec(u"DELETE FROM MDFE"_s);
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        InserirEmpresa(*sBanco, 1, 1);
        Emitente.SetConexao(&sBanco->Dtm());
        Emitente.IniciarEmitente(1);
        // A fatal assertion in SetUp stops the test before the body runs, so no test proceeds
        // without emitter 1 loaded.
        ASSERT_EQ(Emitente.ID(), 1);

        // An installed application folder: the schemas and the company
        // certificate in the application's store.
        const QStringList series =
            simulador::PrepararPastaEmissao(Pasta.path(), {u"empresa.p12"_s, u"outra.p12"_s});
        // The serials come back in the order of the certificate files passed: index 0 is the
        // company's certificate, index 1 the other one used as a wrong certificate.
        SerieEmpresa = series.at(0);
        SerieOutra = series.at(1);
        // By default every test issues with the company's own certificate.
        InserirConfiguracao(SerieEmpresa);

        // Built after the configuration row exists. It receives the database connection, the
        // emitter, the protection used for stored passwords, and the temporary folder as the
        // application folder.
        Dtm = std::make_unique<TdtmMDFE>(&sBanco->Dtm(), &Emitente, &sBanco->Protecao(), Pasta.path());
        // Routes every message and wait-window text to Interacao, whose Mensagens, Tipos, Espera
        // and Aberta the tests inspect.
        Dtm->SetInteracao(&Interacao);
        // Trusts the simulator's CA for the TLS connection.
        Dtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
        // Points the component's web-service endpoints at the services file prepared for this
        // folder.
        Dtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(Pasta.path()));
    }

    // Replaces the single configuration row of company 1. An empty serial is stored as NULL, which
    // the bad-input test uses for "no certificate configured". The password is stored through
    // Protecao().Proteger, in the form the application reads back.
    void InserirConfiguracao(const QString& aSerie)
    {
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        sBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                     u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) "
                     u"VALUES (1, 58, 1, ?, ?, 'MG', 1)"_s,
                     {aSerie.isEmpty() ? QVariant() : QVariant(aSerie),
                      sBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});
    }

    // What the management window does on "Enviar MDF-e".
    void Emitir(int aID, int aTimeOut = 18000)
    {
        // Configurar comes first because it reads the stored configuration; the no-viewer test
        // also checks that it gives the printing component its PDF folder.
        Dtm->Configurar();
        // Set after Configurar, so the per-call value is not overwritten by the configuration. The
        // fault tests pass a shorter value than the default so the delayed reply counts as lost.
        Dtm->KarvoMDFe().Configuracoes().WebServices().SetTimeOut(aTimeOut);
        // Emptying the list leaves the manifest generated next as the only one; other tests read
        // Manifestos()[0] and expect Count() to be 1.
        Dtm->KarvoMDFe().Manifestos().Clear();
        Dtm->GerarMDFE(aID, 1);
        Dtm->Enviar();
    }

    // Returns the MDFE row of company 1, series 1 with the given ID. The checks are non-fatal, so
    // a missing row records a failure and returns an empty record whose values compare as null or
    // empty.
    QSqlRecord Linha(int aID)
    {
        QSqlQuery q(sBanco->Dtm().Banco());
        q.prepare(u"SELECT * FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(aID);
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q.record();
    }

    // Checks every column an approval writes, then checks the stored processed manifest itself. It
    // must pass the procMDFe schema under xmllint and its signature must verify with xmlsec1
    // against the simulator's CA.
    void EsperarAutorizado(int aID)
    {
        const QSqlRecord r = Linha(aID);
        // On failure, all messages the component showed are printed, which usually tell why the
        // approval did not happen.
        EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"E"_s)
            << qPrintable(Interacao.Mensagens.join(u'\n'));
        EXPECT_EQ(r.value(u"XML_CHAVE"_s).toString().trimmed().size(), 44);
        EXPECT_FALSE(r.value(u"XML_PROTOCOLO"_s).toString().isEmpty());
        EXPECT_TRUE(r.value(u"XML_PROCOCOLO_DATAHORA"_s).toDateTime().isValid());
        EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 100);
        const QByteArray proc = r.value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
        // A fatal assertion here returns only from this helper, skipping the external tools when
        // there is no processed manifest to check.
        ASSERT_TRUE(proc.contains("<mdfeProc")) << proc.left(200).constData();
        // The file is named by manifest ID inside the temporary folder so tests with two manifests
        // keep both documents apart.
        QFile f(QDir(Pasta.path()).filePath(u"proc-%1.xml"_s.arg(aID)));
        f.open(QIODevice::WriteOnly);
        f.write(proc);
        f.close();
        QString saida;
        EXPECT_EQ(
            simulador::Executar(
                u"xmllint"_s,
                {u"--noout"_s, u"--schema"_s,
                 QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/procMDFe_v3.00.xsd"_s, f.fileName()},
                &saida),
            0)
            << qPrintable(saida);
        // --id-attr:Id with the namespace-qualified infMDFe lets xmlsec1 resolve the signature's
        // reference to the Id attribute of infMDFe. A zero exit means the signature verified.
        EXPECT_EQ(simulador::Executar(u"xmlsec1"_s,
                                      {u"--verify"_s, u"--id-attr:Id"_s,
                                       u"http://www.portalfiscal.inf.br/mdfe:infMDFe"_s, u"--trusted-pem"_s,
                                       Sim().Pki + u"/ca.pem"_s, f.fileName()},
                                      &saida),
                  0)
            << qPrintable(saida);
    }

    // Counts event rows for company 1 across series, for checks that a refused or unreadable event
    // adds no row.
    int Eventos(int aID)
    {
        return sBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s,
                              {aID});
    }

    // Shared by all tests of the suite and of every derived parameterised fixture; defined once
    // below.
    static std::unique_ptr<TBancoTeste> sBanco;
    // A new temporary folder per test, removed with the fixture. It serves as the installed
    // application folder and holds the checked documents.
    QTemporaryDir Pasta;
    TEmitenteClass Emitente;
    TInteracaoTeste Interacao;
    // Rebuilt in each SetUp, so component state such as the manifest list does not carry between
    // tests.
    std::unique_ptr<TdtmMDFE> Dtm;
    QString SerieEmpresa;
    QString SerieOutra;
};

std::unique_ptr<TBancoTeste> TEmissao::sBanco;

TEST_F(TEmissao, IssueCancelAndCloseWriteEveryColumn)
{
    // IDs 1 and 2 follow from SetUp emptying MDFE.
    const int a = ComporManifesto(*Dtm);
    const int b = ComporManifesto(*Dtm);
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);

    Emitir(a);
    EsperarAutorizado(a);
    EXPECT_EQ(Interacao.Mensagens.last(), u"Aviso!: MDF-e enviado com sucesso!"_s);
    EXPECT_EQ(Linha(a).value(u"XML_STRING"_s).toString().contains(u"<Signature"_s), true);
    // The wait window shows the environment and the step separated by a carriage return.
    EXPECT_TRUE(Interacao.Espera.contains(u"Ambiente de Homologação\rEnviando dados da MDF-e..."_s))
        << qPrintable(Interacao.Espera.join(u" | "_s));
    // Checked after the call returns: the wait window opened while sending must be closed again.
    EXPECT_FALSE(Interacao.Aberta) << "the wait window closes when the component is idle";

    // Cancellation from the stored processed manifest.
    const QByteArray procA = Linha(a).value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
    // Cancels from the stored processed manifest, as the management window does. An empty error
    // means the cancellation was registered and written.
    EXPECT_TRUE(Erro([&] { Dtm->CancelarMDFe(procA, u"Erro na digitação da placa"_s); }).isEmpty());
    QSqlRecord r = Linha(a);
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"C"_s);
    EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 135);
    EXPECT_EQ(r.value(u"XML_XMOTIVO"_s).toString(), u"101 - MDF-e canceladoa"_s);
    EXPECT_FALSE(r.value(u"XML_CANC_PROTOCOLO"_s).toString().isEmpty());
    EXPECT_TRUE(r.value(u"XML_CANC_DATAHORA"_s).toDateTime().isValid());
    QSqlQuery q(sBanco->Dtm().Banco());
    // The event row carries the first event ID and sequence 1, type CANC, the registration status
    // 135, the justification as observation, a batch number above zero, and the same protocol as
    // the row's cancellation column.
    ASSERT_TRUE(q.exec(u"SELECT ID_MDFE_EVENTO, SEQUENCIA, TIPO, STATUS, OBSERVACAO, LOTE, NUMERO_PROTOCOLO "
                       u"FROM MDFE_EVENTO WHERE ID_MDFE = 1"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), u"CANC"_s);
    EXPECT_EQ(q.value(3).toInt(), 135);
    EXPECT_EQ(q.value(4).toString(), u"Erro na digitação da placa"_s);
    EXPECT_GT(q.value(5).toInt(), 0);
    EXPECT_EQ(q.value(6).toString(), r.value(u"XML_CANC_PROTOCOLO"_s).toString());
    // Walks the ARQUIVOS folder and its subfolders looking for any processed event file.
    bool arquivo = false;
    QDirIterator arquivos(Dtm->PastaArquivos(), {u"*-procEventoMDFe.xml"_s}, QDir::Files,
                          QDirIterator::Subdirectories);
    while (arquivos.hasNext()) {
        arquivos.next();
        arquivo = true;
    }
    EXPECT_TRUE(arquivo) << "the processed event is kept in the ARQUIVOS folder";

    // A second cancellation is refused by the tax administration: no new row.
    const QString recusa = Erro([&] { Dtm->CancelarMDFe(procA, u"Erro na digitação da placa"_s); });
    EXPECT_FALSE(recusa.isEmpty());
    EXPECT_EQ(Eventos(a), 1);
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"C"_s);

    // Closing.
    Emitir(b);
    // The second manifest is issued only now, so its approval and closing happen after the first
    // one's cancellation on the same simulator.
    EsperarAutorizado(b);
    const QByteArray procB = Linha(b).value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
    EXPECT_TRUE(Erro([&] { Dtm->EncerrarMDFe(procB); }).isEmpty());
    r = Linha(b);
    // A closed manifest is situation F with status 101 and this reason, and gets an event row of
    // type ENC with sequence 1.
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"F"_s);
    EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 101);
    EXPECT_EQ(r.value(u"XML_XMOTIVO"_s).toString(), u"101 - MDF-e Encerrada"_s);
    ASSERT_TRUE(q.exec(u"SELECT TIPO, OBSERVACAO, SEQUENCIA FROM MDFE_EVENTO WHERE ID_MDFE = 2"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"ENC"_s);
    EXPECT_EQ(q.value(1).toString(), u"Encerramento"_s);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_TRUE(Interacao.Espera.contains(u"Ambiente de Homologação\rEnviando evento..."_s));
}

TEST_F(TEmissao, RejectionKeepsTheLastSignedAttempt)
{
    const int a = ComporManifesto(*Dtm);
    // Issued more than 24 hours ago: refused.
    sBanco->Exec(u"UPDATE MDFE SET DATAHORA_EMISSAO = ? WHERE ID_MDFE = ?"_s,
                 {QDateTime::currentDateTime().addDays(-2), a});
    Emitir(a);
    const QSqlRecord r = Linha(a);
    // A refusal leaves the row open (A), but keeps the key and the signed XML of the last attempt
    // and no protocol.
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
    EXPECT_EQ(r.value(u"XML_CHAVE"_s).toString().trimmed().size(), 44);
    EXPECT_TRUE(r.value(u"XML_STRING"_s).toString().contains(u"<Signature"_s));
    EXPECT_TRUE(r.value(u"XML_PROTOCOLO"_s).isNull());
    ASSERT_FALSE(Interacao.Mensagens.isEmpty());
    EXPECT_TRUE(Interacao.Mensagens.last().startsWith(u"Erro: Erro ao enviar !  cStat: 228;  "_s))
        << qPrintable(Interacao.Mensagens.last());
    // A refusal is an answer: the manifest may be corrected and sent again.
    EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 228);
    EXPECT_TRUE(r.value(u"XML_XMOTIVO"_s).toString().startsWith(u"228 - "_s));
    EXPECT_FALSE(Interacao.Mensagens.last().contains(u"pode ter sido autorizado"_s));
    // The refusal came back as an answer, so the sending is not pending and VerificarAlteracao
    // allows edits.
    EXPECT_FALSE(Dtm->EnvioPendente(a, 1));
    EXPECT_TRUE(Erro([&] { Dtm->VerificarAlteracao(a, 1); }).isEmpty());
}

// Faults of the transmission: the database ends with what the simulator holds.
struct TCasoFalha
{
    // Becomes the instantiated test's name.
    const char* Nome;
    // Query string appended to the simulator's fault request for the synchronous reception
    // service.
    const char* Falha;
    // true when the fault lets the simulator register the manifest, so the test expects an
    // approval found by the follow-up consultation.
    bool Registrado; // the simulator processed the manifest before failing
};

class TFalhas : public TEmissao, public ::testing::WithParamInterface<TCasoFalha>
{
};

TEST_P(TFalhas, DatabaseTellsTheTruth)
{
    const TCasoFalha& caso = GetParam();
    const int a = ComporManifesto(*Dtm);
    // The fault only hits the synchronous reception; the follow-up consultation still works, so
    // the component can learn what the simulator holds.
    Controle(u"/fault?service=MDFeRecepcaoSinc&"_s + QString::fromLatin1(caso.Falha));
    // The short timeout makes the 12-second delay case end as a lost reply instead of a slow
    // success.
    Emitir(a, 4000);
    ASSERT_FALSE(Interacao.Mensagens.isEmpty());
    if (caso.Registrado) {
        EsperarAutorizado(a);
        // When the consultation finds the approval, the stored row matches an ordinary approval
        // and the last message says the consultation confirmed it.
        EXPECT_TRUE(Interacao.Mensagens.last().contains(u"confirmou a autorização"_s))
            << qPrintable(Interacao.Mensagens.last());
    } else {
        EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
        EXPECT_TRUE(Interacao.Mensagens.last().startsWith(u"Erro: Erro ao enviar !"_s))
            << qPrintable(Interacao.Mensagens.last());
        // The follow-up consultation found nothing registered: settled.
        EXPECT_FALSE(Dtm->EnvioPendente(a, 1));
        EXPECT_FALSE(Interacao.Mensagens.last().contains(u"pode ter sido autorizado"_s));
        // Sent again once the service is back: approved.
        Emitir(a);
        EsperarAutorizado(a);
    }
}

// Six cases, named by the parameter's Nome. Each of http500 and malformed appears with and without
// process=1, which flips whether the simulator registers the manifest.
INSTANTIATE_TEST_SUITE_P(Simulador, TFalhas,
                         ::testing::Values(TCasoFalha{"timeout", "kind=delay&seconds=12", true},
                                           TCasoFalha{"drop", "kind=drop", true},
                                           TCasoFalha{"http500", "kind=http500", false},
                                           TCasoFalha{"http500_processed", "kind=http500&process=1", true},
                                           TCasoFalha{"malformed", "kind=malformed&process=1", true},
                                           TCasoFalha{"malformed_unprocessed", "kind=malformed", false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// The reply of the sending and the follow-up consultation are both lost
// while the tax administration registers the manifest: the row keeps the
// signed attempt, stays closed to edits, and the next consultation stores
// the approval from it.
TEST_F(TEmissao, LostApprovalIsPendingUntilTheConsultationStoresIt)
{
    const int a = ComporManifesto(*Dtm);
    EXPECT_FALSE(Dtm->EnvioPendente(a, 1));
    // Both the reception reply and the follow-up consultation are dropped, so the component cannot
    // learn the outcome.
    Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop"_s);
    Controle(u"/fault?service=MDFeConsulta&kind=drop"_s);
    Emitir(a, 4000);
    QSqlRecord r = Linha(a);
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
    EXPECT_TRUE(r.value(u"XML_STRING"_s).toString().contains(u"<Signature"_s));
    // No processed manifest is stored, but the signed XML is kept, so a later consultation can use
    // the same key.
    EXPECT_TRUE(r.value(u"XML_STRING_PROTOCOLO"_s).isNull());
    ASSERT_FALSE(Interacao.Mensagens.isEmpty());
    EXPECT_TRUE(Interacao.Mensagens.last().startsWith(u"Erro: Erro ao enviar !"_s));
    EXPECT_TRUE(Interacao.Mensagens.last().contains(u"pode ter sido autorizado"_s))
        << qPrintable(Interacao.Mensagens.last());
    EXPECT_TRUE(Interacao.Mensagens.last().contains(u"consulte a situação do MDF-e"_s));
    // Pending: the component treats the row as possibly approved and locks it.
    EXPECT_TRUE(Dtm->EnvioPendente(a, 1));

    // No edit and no deletion until a consultation settles it.
    EXPECT_TRUE(Erro([&] { Dtm->VerificarAlteracao(a, 1); }).contains(u"pode ter sido autorizado"_s));
    // Edits and deletions go through the manifest record set and the schema adapter, the paths the
    // editing window uses. Each must fail with the pending message and leave the database
    // unchanged.
    RecordSet* m = Dtm->tabMDFE();
    m->SetParametro(u"ID_MDFE"_s, a);
    m->Abrir();
    ASSERT_FALSE(m->Vazio());
    m->Editar();
    m->SetValor(u"VEICULO_PLACA"_s, u"XYZ9876"_s);
    // The edit is posted to the record set only; the refusal is expected when Salvar tries to
    // write it.
    m->Gravar();
    EXPECT_TRUE(Erro([&] { Dtm->Salvar(); }).contains(u"pode ter sido autorizado"_s));
    // The plate in the database keeps its old value, proving Salvar wrote nothing.
    EXPECT_NE(Linha(a).value(u"VEICULO_PLACA"_s).toString().trimmed(), u"XYZ9876"_s);
    // Called after each refused write and before the next step, so the refused change is not
    // carried into the deletion attempt.
    Dtm->Cancelar();
    m->Excluir();
    EXPECT_TRUE(Erro([&] { Dtm->schMDFE()->ApplyUpdates(); }).contains(u"pode ter sido autorizado"_s));
    // The row is still there after the refused deletion.
    EXPECT_EQ(sBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_MDFE = ?"_s, {a}), 1);
    Dtm->Cancelar();
    m->Fechar();

    Interacao.Mensagens.clear();
    // The consultation now gets through and returns 100; it stores the approval, whose key must
    // equal the one of the signed attempt kept in the row.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), 100);
    EsperarAutorizado(a);
    EXPECT_EQ(Linha(a).value(u"XML_CHAVE"_s).toString().trimmed(),
              r.value(u"XML_CHAVE"_s).toString().trimmed());
    EXPECT_FALSE(Dtm->EnvioPendente(a, 1));
    EXPECT_TRUE(
        Erro([&] { Dtm->VerificarAlteracao(a, 1); }).contains(u"não está aberto (situação: Autorizado)"_s));
    // Now it can be closed as any approved manifest.
    const QByteArray proc = Linha(a).value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
    EXPECT_TRUE(Erro([&] { Dtm->EncerrarMDFe(proc); }).isEmpty());
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"F"_s);
}

// A consultation answering 301 or 302 is a refusal of today's road rules, not
// a denial: the approved manifest stays as it is and the answer is shown.
class TConsultaRecusada : public TEmissao, public ::testing::WithParamInterface<int>
{
};

TEST_P(TConsultaRecusada, LeavesTheManifestAsItWas)
{
    const int a = ComporManifesto(*Dtm);
    Emitir(a);
    EsperarAutorizado(a);
    // Installs a consultation fault answering with the parameter, 301 or 302.
    Controle(u"/fault?service=MDFeConsulta&kind=recusa&code=%1"_s.arg(GetParam()));
    Interacao.Mensagens.clear();
    // ConsultarMDFe returns the consultation's cStat even when it is a refusal.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), GetParam());
    const QSqlRecord r = Linha(a);
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"E"_s);
    EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 100);
    // Exactly one message is shown, an error, while the row keeps situation E and status 100.
    ASSERT_EQ(Interacao.Mensagens.size(), 1);
    EXPECT_TRUE(Interacao.Mensagens.last().startsWith(u"Erro: Falha na consulta do MDF-e."_s))
        << qPrintable(Interacao.Mensagens.last());
}

INSTANTIATE_TEST_SUITE_P(Simulador, TConsultaRecusada, ::testing::Values(301, 302));

// The transmission failed without reaching the tax administration and the
// consultation was lost too: pending; the consultation then finds nothing
// registered and frees the manifest for edits and a new sending.
TEST_F(TEmissao, UnregisteredPendingSendingIsFreedByTheConsultation)
{
    const int a = ComporManifesto(*Dtm);
    // Without process=1 the simulator does not register the manifest; the dropped consultation
    // leaves the component unable to tell, so the sending stays pending.
    Controle(u"/fault?service=MDFeRecepcaoSinc&kind=http500"_s);
    Controle(u"/fault?service=MDFeConsulta&kind=drop"_s);
    Emitir(a, 4000);
    ASSERT_TRUE(Dtm->EnvioPendente(a, 1));
    Interacao.Mensagens.clear();
    // 217 is the consultation answer the test expects for a manifest the simulator does not hold.
    // Unlike an approval, it frees the row: not pending, editable, still open, with status 217
    // stored.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), 217);
    EXPECT_FALSE(Dtm->EnvioPendente(a, 1));
    EXPECT_TRUE(Erro([&] { Dtm->VerificarAlteracao(a, 1); }).isEmpty());
    const QSqlRecord r = Linha(a);
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
    EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 217);
    ASSERT_EQ(Interacao.Mensagens.size(), 1);
    EXPECT_TRUE(
        Interacao.Mensagens.last().startsWith(u"Aviso!: O MDF-e não consta na base de dados da SEFAZ"_s))
        << qPrintable(Interacao.Mensagens.last());
    // A notice, not an error, because nothing went wrong with the manifest.
    EXPECT_EQ(Interacao.Tipos.last(), IInteracaoMDFe::TTipoMensagem::Aviso);
    // The earlier faults are not installed again, so this sending is expected to be approved.
    Emitir(a);
    EsperarAutorizado(a);
}

// A closing or cancellation whose reply cannot be read says so, and that the
// event may be registered; the consultation then settles the row.
TEST_F(TEmissao, EventWithAnUnreadableReplyIsExplainedAndSettledByTheConsultation)
{
    const int a = ComporManifesto(*Dtm);
    Emitir(a);
    EsperarAutorizado(a);
    const QByteArray proc = Linha(a).value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();

    // The event service's reply is unreadable and the event is not registered.
    Controle(u"/fault?service=MDFeRecepcaoEvento&kind=malformed"_s);
    // The closing must explain the unreadable reply and say the event may be registered, while
    // leaving the row approved (E) and adding no event row.
    const QString encerramento = Erro([&] { Dtm->EncerrarMDFe(proc); });
    EXPECT_TRUE(encerramento.startsWith(
        u"Ocorreu o seguinte erro ao encerrar o MDF-e:\r\nA SEFAZ não devolveu uma resposta válida"_s))
        << qPrintable(encerramento);
    EXPECT_TRUE(encerramento.contains(u"O evento pode ter sido registrado pela SEFAZ"_s));
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"E"_s);
    EXPECT_EQ(Eventos(a), 0);

    // Registered, but the reply is cut: the consultation finds the cancellation.
    Controle(u"/fault?service=MDFeRecepcaoEvento&kind=malformed&process=1"_s);
    const QString cancelamento = Erro([&] { Dtm->CancelarMDFe(proc, u"Erro na digitação da placa"_s); });
    EXPECT_TRUE(cancelamento.startsWith(u"Ocorreu o seguinte erro ao cancelar o MDF-e:\r\n"_s))
        << qPrintable(cancelamento);
    EXPECT_TRUE(cancelamento.contains(u"O evento pode ter sido registrado pela SEFAZ"_s));
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"E"_s);
    // The consultation returns 101 for the cancelled manifest and writes the cancellation and its
    // event row; the row becomes C.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), 101);
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"C"_s);
    EXPECT_EQ(Eventos(a), 1);
}

TEST_F(TEmissao, DuplicateOfAnApprovedManifestIsRepairedFromTheConsultation)
{
    const int a = ComporManifesto(*Dtm);
    Emitir(a);
    EsperarAutorizado(a);
    // The row lost its approval (say, the write failed): sending again gets a
    // duplicate refusal, and the consultation restores the approval.
    sBanco->Exec(u"UPDATE MDFE SET ID_SITUACAO = 'A', XML_PROTOCOLO = NULL, XML_STRING_PROTOCOLO = NULL, "
                 u"XML_STATUS_CODIGO = NULL WHERE ID_MDFE = ?"_s,
                 {a});
    Emitir(a);
    EsperarAutorizado(a);
}

TEST_F(TEmissao, ApprovalIsStoredThenShownInTheInstalledPreview)
{
    const int a = ComporManifesto(*Dtm);
    TVisualizadorPDF visualizador(QDir(Pasta.path()).filePath(u"previa.pdf"_s));
    Dtm->DAMDFE().Visualizador = &visualizador;
    // Left behind by an earlier print of a cancelled manifest.
    TKarvoMDFeDAMDFeRL::SetProtocoloMDFe(u"941000000000999"_s);
    Dtm->DAMDFE().MDFeCancelada = true;

    Emitir(a);
    EsperarAutorizado(a);
    EXPECT_EQ(Interacao.Mensagens.last(), u"Aviso!: MDF-e enviado com sucesso!"_s);
    // Only one preview per approval, and the printed text must carry the new row's protocol, not
    // the stale one.
    ASSERT_EQ(visualizador.Visualizacoes, 1);
    const QString texto = FerramentasPDF::Texto(visualizador.Arquivo);
    EXPECT_TRUE(texto.contains(Linha(a).value(u"XML_PROTOCOLO"_s).toString().trimmed())) << qPrintable(texto);
    EXPECT_FALSE(texto.contains(u"941000000000999"_s)) << "the new approval prints its own protocol";
    // The cancelled flag is cleared for the approval's print.
    EXPECT_FALSE(Dtm->DAMDFE().MDFeCancelada);
    // Clears the pointer before the local viewer goes out of scope, since Dtm outlives this test
    // body.
    Dtm->DAMDFE().Visualizador = nullptr;
}

// A manifest listing CT-e of emitters whose CNPJ holds letters, with such a
// contracting party, CIOT holder, insurer, toll-voucher supplier and vehicle
// owner: typed in lower case, stored in capitals, sent as letters and digits,
// approved, read back and printed with its barcode readable.
TEST_F(TEmissao, AlphanumericCNPJsAndKeysAreApprovedReadBackAndPrinted)
{
    // The true argument makes ComporManifesto compose the manifest with the alphanumeric CNPJs the
    // comment above lists.
    const int a = ComporManifesto(*Dtm, 0, true);
    ASSERT_GT(a, 0);
    QSqlQuery q(sBanco->Dtm().Banco());
    ASSERT_TRUE(q.exec(u"SELECT CNPJ FROM MDFE_CONTRATANTES WHERE ID_MDFE = %1"_s.arg(a)));
    ASSERT_TRUE(q.next());
    // The contracting party's CNPJ keeps its punctuation in the database and is stored in
    // capitals.
    EXPECT_EQ(q.value(0).toString(), u"12.ABC.345/01DE-35"_s) << "stored in capitals, with its punctuation";
    ASSERT_TRUE(q.exec(u"SELECT ID_CHAVE FROM MDFE_CTE WHERE ID_MDFE = %1 ORDER BY ID_CHAVE"_s.arg(a)));
    QStringList chaves;
    while (q.next())
        chaves << q.value(0).toString().trimmed();
    ASSERT_EQ(chaves.size(), 3);
    for (const QString& chave : chaves) {
        EXPECT_EQ(chave, chave.toUpper());
        // mid(6, 14) takes the 14 characters from index 6, where the access key carries the
        // emitter's CNPJ. Each listed CT-e key holds one of the two alphanumeric CNPJs.
        EXPECT_TRUE(chave.mid(6, 14) == u"12ABC34501DE35"_s || chave.mid(6, 14) == u"VL1J4ZDW000163"_s)
            << qPrintable(chave);
    }

    TVisualizadorPDF visualizador(QDir(Pasta.path()).filePath(u"alfanumerico.pdf"_s));
    Dtm->DAMDFE().Visualizador = &visualizador;
    Emitir(a);
    EsperarAutorizado(a);
    Dtm->DAMDFE().Visualizador = nullptr;

    // The XML checks below show the CNPJs are sent without punctuation, as letters and digits, in
    // the contracting party, CIOT holder, insurer and toll-supplier elements.
    const QString proc = Linha(a).value(u"XML_STRING_PROTOCOLO"_s).toString();
    for (const QString& chave : chaves)
        EXPECT_TRUE(proc.contains(u"<chCTe>"_s + chave + u"</chCTe>"_s)) << qPrintable(chave);
    EXPECT_TRUE(proc.contains(u"<infContratante><CNPJ>12ABC34501DE35</CNPJ>"_s));
    EXPECT_TRUE(proc.contains(u"<CNPJ>VL1J4ZDW000163</CNPJ>"_s)) << "CIOT holder";
    EXPECT_TRUE(proc.contains(u"<CNPJ>00000000E08G12</CNPJ>"_s)) << "insurer";
    EXPECT_TRUE(proc.contains(u"<CNPJForn>00000000E08G12</CNPJForn>"_s));

    // Read back from the stored processed manifest.
    Dtm->KarvoMDFe().Manifestos().Clear();
    // Reading the stored processed manifest back must reproduce the contracting party's CNPJ and
    // the same sorted set of CT-e keys.
    ASSERT_TRUE(Dtm->KarvoMDFe().Manifestos().LoadFromString(proc.toUtf8()));
    const TMDFe& lido = Dtm->KarvoMDFe().Manifestos()[0].MDFe();
    EXPECT_EQ(lido.rodo.infANTT.infContratante[0].CNPJCPF, u"12ABC34501DE35"_s);
    QStringList lidas;
    for (const auto& mun : lido.infDoc.infMunDescarga)
        for (const auto& cte : mun.infCTe)
            lidas << cte.chCTe;
    lidas.sort();
    EXPECT_EQ(lidas, chaves);

    // Printed: the listed keys in groups of four and the manifest's barcode.
    ASSERT_EQ(visualizador.Visualizacoes, 1);
    const QString texto = FerramentasPDF::Texto(visualizador.Arquivo);
    const QString chave = Linha(a).value(u"XML_CHAVE"_s).toString().trimmed();
    // Builds the printed form of the first key's first eight characters: "ABCDEFGH" becomes "ABCD
    // EFGH" after a space is inserted at index 4, matching the print's groups of four.
    QString grupos = chaves.first().left(8);
    EXPECT_TRUE(texto.contains(grupos.insert(4, u' '))) << qPrintable(texto);
    // Renders page 1 at 300 dpi to a PNG in the temporary folder; the decoded codes must include a
    // CODE-128 barcode carrying the manifest's own key.
    const QString png =
        FerramentasPDF::PaginaPNG(visualizador.Arquivo, 1, 300, QDir(Pasta.path()).filePath(u"p"_s));
    EXPECT_TRUE(FerramentasPDF::CodigosLidos(png).contains(u"CODE-128:"_s + chave));

    // The owner of the traction vehicle with letters in its CNPJ (the
    // contracting party is then the emitter, another vehicle).
    const int b = ComporManifesto(*Dtm, 0, true);
    // The second manifest moves the alphanumeric CNPJ to the traction vehicle's owner and gives
    // the contracting party a digits-only CNPJ.
    sBanco->Exec(
        u"UPDATE MDFE SET VEICULO_PLACA = 'DEF4G56', EMI_N_PROP = 'S', "
        u"EMI_N_PROP_CPF_CNPJ = '12.ABC.345/0002-69', EMI_N_PROP_RNTRC = '87654321', "
        u"EMI_N_PROP_RZSOCIAL = 'ALFA TRANSPORTES LTDA', EMI_N_PROP_IE = 'ISENTO', EMI_N_PROP_UF = 'PR', "
        u"EMI_N_PROP_TIPO = 2, ID_TIPO_TRANSPORTADOR = 0 WHERE ID_MDFE = ?"_s,
        {b});
    sBanco->Exec(u"UPDATE MDFE_CONTRATANTES SET CNPJ = '11.222.333/0001-81' WHERE ID_MDFE = ?"_s, {b});
    Emitir(b);
    EsperarAutorizado(b);
    const QString procB = Linha(b).value(u"XML_STRING_PROTOCOLO"_s).toString();
    EXPECT_TRUE(procB.contains(u"<prop><CNPJ>12ABC345000269</CNPJ>"_s)) << qPrintable(procB);
    Dtm->KarvoMDFe().Manifestos().Clear();
    ASSERT_TRUE(Dtm->KarvoMDFe().Manifestos().LoadFromString(procB.toUtf8()));
    // The owner's CNPJ survives sending and reading back without punctuation.
    EXPECT_EQ(Dtm->KarvoMDFe().Manifestos()[0].MDFe().rodo.veicTracao.prop.CNPJCPF, u"12ABC345000269"_s);
}

// The company's own CNPJ holds letters and the installed schema package's
// manifest identifier is still digits only: nothing is signed, sent or stored.
TEST_F(TEmissao, CompanyWithLettersInItsCNPJIsRefusedBeforeSigning)
{
    // Reinserts company 1 with an alphanumeric CNPJ and reloads the emitter, so the next
    // generation uses it.
    InserirEmpresa(*sBanco, 1, 1, u"MG"_s, u"12.ABC.345/01DE-35"_s);
    Emitente.IniciarEmitente(1);
    const int a = ComporManifesto(*Dtm);
    ASSERT_GT(a, 0);
    // The exact message is expected, and it is thrown out of Emitir before anything is signed or
    // sent.
    EXPECT_EQ(Erro([&] { Emitir(a); }),
              u"O pacote de schemas do MDF-e instalado ainda não aceita emitente com CNPJ alfanumérico "
              u"(atributo Id do infMDFe). Atualize os schemas do MDF-e."_s);
    const QSqlRecord r = Linha(a);
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
    // No key and no XML are written, and the generated manifest in the component has an empty
    // signature value.
    EXPECT_TRUE(r.value(u"XML_CHAVE"_s).isNull());
    EXPECT_TRUE(r.value(u"XML_STRING"_s).isNull());
    ASSERT_EQ(Dtm->KarvoMDFe().Manifestos().Count(), 1);
    EXPECT_TRUE(Dtm->KarvoMDFe().Manifestos()[0].MDFe().signature.SignatureValue.isEmpty());
}

TEST_F(TEmissao, PrinterFailureAfterApprovalLosesNothing)
{
    const int a = ComporManifesto(*Dtm);
    // A viewer that fails on the preview; no PDF path is needed because nothing is written.
    TVisualizadorPDF visualizador(QString(), true);
    Dtm->DAMDFE().Visualizador = &visualizador;
    Emitir(a);
    EXPECT_EQ(visualizador.Visualizacoes, 1);
    EsperarAutorizado(a);
    // The success notice comes second to last and the printing error last, with the printer's
    // message after a line break. The approval stays stored.
    ASSERT_GE(Interacao.Mensagens.size(), 2);
    EXPECT_EQ(Interacao.Mensagens.at(Interacao.Mensagens.size() - 2),
              u"Aviso!: MDF-e enviado com sucesso!"_s);
    EXPECT_EQ(
        Interacao.Mensagens.last(),
        u"Erro: O MDF-e foi autorizado e gravado, mas o DAMDFE não pôde ser impresso:\r\nImpressora fora "
        u"de linha."_s);
    Dtm->DAMDFE().Visualizador = nullptr;
}

TEST_F(TEmissao, WithoutAViewerNothingIsPrinted)
{
    // The command line installs no viewer: an approval goes to no printer.
    const int a = ComporManifesto(*Dtm);
    // By default the printing component has no viewer, as when the application runs from the
    // command line.
    ASSERT_EQ(Dtm->DAMDFE().Visualizador, nullptr);
    Dtm->DAMDFE().MostrarPreview = false;
    Emitir(a);
    EsperarAutorizado(a);
    EXPECT_EQ(Interacao.Mensagens.last(), u"Aviso!: MDF-e enviado com sucesso!"_s);
    // The printing component's PDF path equals the component's PDF folder after Emitir ran
    // Configurar.
    EXPECT_EQ(Dtm->DAMDFE().PathPDF(), Dtm->PastaPDF())
        << "Configurar gives the printing component its folder";
}

TEST_F(TEmissao, BadInputStopsBeforeAnythingIsSent)
{
    const int a = ComporManifesto(*Dtm);
    // Checks that the row is still open, with no key and no XML written.
    const auto nadaGravado = [&] {
        const QSqlRecord r = Linha(a);
        EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
        EXPECT_TRUE(r.value(u"XML_CHAVE"_s).isNull());
        EXPECT_TRUE(r.value(u"XML_STRING"_s).isNull());
    };

    // A certificate configured for the other serial, which is not the company's: the sending must
    // fail before writing anything.
    InserirConfiguracao(SerieOutra);
    EXPECT_FALSE(Erro([&] { Emitir(a); }).isEmpty()) << "another company's certificate";
    nadaGravado();

    // A NULL certificate serial: the sending must fail too.
    InserirConfiguracao(QString());
    EXPECT_FALSE(Erro([&] { Emitir(a); }).isEmpty()) << "no certificate configured";
    nadaGravado();

    InserirConfiguracao(SerieEmpresa);
    // Emptied first so the count below shows GerarMDFE added nothing for the unknown ID 99.
    Dtm->KarvoMDFe().Manifestos().Clear();
    EXPECT_EQ(Erro([&] { Dtm->GerarMDFE(99, 1); }),
              u"MDF-e não encontrado na base de dados, por favor tente novamente!"_s);
    EXPECT_EQ(Dtm->KarvoMDFe().Manifestos().Count(), 0);

    // A required value missing in the stored row: the document does not pass
    // its validation and nothing is written.
    sBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = NULL WHERE ID_MDFE = ?"_s, {a});
    EXPECT_FALSE(Erro([&] { Emitir(a); }).isEmpty());
    nadaGravado();
}

// The consultation brings a row that lost a write back to what the tax
// administration holds: the approval, a cancellation or a closing whose
// write failed after the registration (the event row included).
struct TCasoConsulta
{
    const char* Nome;
    // Which event is performed before the lost write: 0 none, 1 cancellation, 2 closing.
    int Evento; // 0 none, 1 cancellation, 2 closing
    // Return value expected from ConsultarMDFe for the case.
    int cStat;
    const char* Situacao;
    // Start of the single information message; the manifest's key is appended to it in the check.
    const char* Mensagem;
};

class TConsultas : public TEmissao, public ::testing::WithParamInterface<TCasoConsulta>
{
};

TEST_P(TConsultas, RepairsTheLostWrite)
{
    const TCasoConsulta& caso = GetParam();
    const int a = ComporManifesto(*Dtm);
    Emitir(a);
    EsperarAutorizado(a);
    const QByteArray proc = Linha(a).value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
    const QString justificativa = u"Erro na digitacao da placa"_s;
    // Performs the case's event normally first, so the simulator holds it and the row and event
    // tables hold the result to compare against.
    if (caso.Evento == 1) {
        ASSERT_TRUE(Erro([&] { Dtm->CancelarMDFe(proc, justificativa); }).isEmpty());
    } else if (caso.Evento == 2) {
        ASSERT_TRUE(Erro([&] { Dtm->EncerrarMDFe(proc); }).isEmpty());
    }
    // The state after the successful write, used as the expected values after the repair.
    const QSqlRecord gravado = Linha(a);
    QString protocoloEvento;
    if (caso.Evento != 0) {
        QSqlQuery q(sBanco->Dtm().Banco());
        ASSERT_TRUE(q.exec(u"SELECT NUMERO_PROTOCOLO FROM MDFE_EVENTO WHERE ID_MDFE = %1"_s.arg(a)));
        ASSERT_TRUE(q.next());
        protocoloEvento = q.value(0).toString();
        ASSERT_FALSE(protocoloEvento.isEmpty());
    }

    // The write is lost: the row goes back to its state before it, and the
    // processed event file is gone with it.
    const auto arquivosEvento = [&] {
        QStringList lista;
        QDirIterator it(Dtm->PastaArquivos(), {u"*-procEventoMDFe.xml"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            lista << it.next();
        return lista;
    };
    // Removing the processed event files means the check further down sees only the file the
    // consultation writes.
    for (const QString& arquivo : arquivosEvento())
        QFile::remove(arquivo);
    if (caso.Evento == 0) {
        // For the approval case the row goes back to an unsent state, keeping its key and signed
        // XML.
        sBanco->Exec(u"UPDATE MDFE SET ID_SITUACAO = 'A', XML_PROTOCOLO = NULL, XML_STATUS_CODIGO = NULL, "
                     u"XML_XMOTIVO = NULL, XML_PROCOCOLO_DATAHORA = NULL WHERE ID_MDFE = ?"_s,
                     {a});
    } else {
        // For an event case the row goes back to plain approved (E, status 100) and its event rows
        // are deleted.
        sBanco->Exec(
            u"UPDATE MDFE SET ID_SITUACAO = 'E', XML_CANC_PROTOCOLO = NULL, XML_CANC_DATAHORA = NULL, "
            u"XML_CANC_STRING = NULL, XML_STATUS_CODIGO = 100, XML_XMOTIVO = NULL WHERE ID_MDFE = ?"_s,
            {a});
        sBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {a});
    }
    Interacao.Mensagens.clear();

    // The consultation must restore the situation, keep the key, and show one information message
    // ending with the key.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), caso.cStat);
    const QSqlRecord r = Linha(a);
    const QString chave = gravado.value(u"XML_CHAVE"_s).toString().trimmed();
    EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), QString::fromLatin1(caso.Situacao));
    EXPECT_EQ(r.value(u"XML_CHAVE"_s).toString().trimmed(), chave);
    ASSERT_EQ(Interacao.Mensagens.size(), 1);
    EXPECT_EQ(Interacao.Mensagens.last(), QString::fromUtf8(caso.Mensagem) + chave);
    EXPECT_EQ(Interacao.Tipos.last(), IInteracaoMDFe::TTipoMensagem::Informacao);

    if (caso.Evento == 0) {
        EsperarAutorizado(a);
        // The approval case restores the same protocol and the approval reason.
        EXPECT_EQ(r.value(u"XML_PROTOCOLO"_s).toString(), gravado.value(u"XML_PROTOCOLO"_s).toString());
        EXPECT_EQ(r.value(u"XML_XMOTIVO"_s).toString(), u"100 - Autorizado o uso do MDF-e"_s);
    } else if (caso.Evento == 1) {
        // The cancellation case stores 101 and the event's protocol and date-time, keeps the
        // approval protocol, and stores the consultation reply in XML_CANC_STRING.
        EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), 101);
        EXPECT_EQ(r.value(u"XML_CANC_PROTOCOLO"_s).toString(), protocoloEvento);
        EXPECT_TRUE(r.value(u"XML_CANC_DATAHORA"_s).toDateTime().isValid());
        EXPECT_TRUE(r.value(u"XML_CANC_STRING"_s).toString().contains(u"retConsSitMDFe"_s));
        EXPECT_EQ(r.value(u"XML_PROTOCOLO"_s).toString(), gravado.value(u"XML_PROTOCOLO"_s).toString());
    } else {
        // What the closing itself writes.
        EXPECT_EQ(r.value(u"XML_STATUS_CODIGO"_s).toInt(), gravado.value(u"XML_STATUS_CODIGO"_s).toInt());
        EXPECT_EQ(r.value(u"XML_XMOTIVO"_s).toString(), gravado.value(u"XML_XMOTIVO"_s).toString());
    }
    if (caso.Evento != 0) {
        QSqlQuery q(sBanco->Dtm().Banco());
        ASSERT_TRUE(
            q.exec(u"SELECT TIPO, NUMERO_PROTOCOLO, STATUS, OBSERVACAO, XML, SEQUENCIA, DTHR_PROTOCOLO "
                   u"FROM MDFE_EVENTO WHERE ID_MDFE = %1"_s.arg(a)));
        // The rebuilt event row must match the registered event: type, protocol, status 135,
        // observation, the processed event XML, sequence 1 and a valid registration time, and be
        // the only row.
        ASSERT_TRUE(q.next()) << "the missing event row is added";
        EXPECT_EQ(q.value(0).toString(), caso.Evento == 1 ? u"CANC"_s : u"ENC"_s);
        EXPECT_EQ(q.value(1).toString(), protocoloEvento);
        EXPECT_EQ(q.value(2).toInt(), 135);
        EXPECT_EQ(q.value(3).toString(), caso.Evento == 1 ? justificativa : u"Encerramento"_s);
        EXPECT_TRUE(q.value(4).toString().contains(u"procEventoMDFe"_s));
        EXPECT_EQ(q.value(5).toInt(), 1);
        EXPECT_TRUE(q.value(6).toDateTime().isValid());
        EXPECT_FALSE(q.next());
        // The processed event is written where the event sending writes it,
        // as a document of its own.
        const QStringList arquivos = arquivosEvento();
        ASSERT_EQ(arquivos.size(), 1);
        EXPECT_TRUE(arquivos[0].contains(caso.Evento == 1 ? u"Cancelamento"_s : u"Encerramento"_s))
            << qPrintable(arquivos[0]);
        QFile f(arquivos[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        EXPECT_TRUE(conteudo.contains("<procEventoMDFe") &&
                    conteudo.contains("xmlns=\"http://www.portalfiscal.inf.br/mdfe\""))
            << conteudo.left(300).constData();
        EXPECT_TRUE(conteudo.contains(protocoloEvento.toUtf8()));
    }

    // Consulting again changes nothing and adds no second event row.
    EXPECT_EQ(Dtm->ConsultarMDFe(a, 1), caso.cStat);
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), QString::fromLatin1(caso.Situacao));
    EXPECT_EQ(Eventos(a), caso.Evento == 0 ? 0 : 1);
}

// Three cases: the approval, a cancellation and a closing lost after registration, with the cStat
// and situation each consultation should leave.
INSTANTIATE_TEST_SUITE_P(
    Simulador, TConsultas,
    ::testing::Values(
        TCasoConsulta{"approved", 0, 100, "E",
                      "Autorizado: MDF-e autorizado para uso.\r\rChave de acesso: \r"},
        TCasoConsulta{"cancelled", 1, 101, "C", "Cancelado: MDF-e cancelado.\r\rChave de acesso: "},
        TCasoConsulta{"closed", 2, 132, "F", "Encerrado: MDF-e encerrado.\r\rChave de acesso: \r"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// Seconds from clock aDe to clock aAte, both bare clocks of one zone.
qint64 Segundos(const QDateTime& aDe, const QDateTime& aAte)
{
    // Rebuilds both values as UTC from their date and time, so only the wall clocks are compared
    // and no zone conversion interferes. For example, 10:00:00 to 10:02:30 on the same date gives
    // 150; a later aDe gives a negative value.
    return QDateTime(aDe.date(), aDe.time(), Qt::UTC).secsTo(QDateTime(aAte.date(), aAte.time(), Qt::UTC));
}

// Returns the text between the first "<tag>" and the first "</tag>", or an empty string when
// either is missing or the closing tag comes first. An opening tag with attributes is not found.
// For "<a><dhEmi>X</dhEmi></a>" and "dhEmi": de = 3, content starts at 3 + 5 + 2 = 10, ate = 11,
// length 11 - 3 - 5 - 2 = 1, giving "X".
QString Elemento(const QString& aXml, const QString& aTag)
{
    const qsizetype de = aXml.indexOf(u'<' + aTag + u'>');
    const qsizetype ate = aXml.indexOf(u"</"_s + aTag + u'>');
    return de < 0 || ate < de ? QString() : aXml.mid(de + aTag.size() + 2, ate - de - aTag.size() - 2);
}

QString Relogio(const QDateTime& aDataHora)
{
    // Date and time to the second, without zone or offset, in the form the documents use before
    // their offset.
    return aDataHora.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

class TFusos : public TEmissao, public ::testing::WithParamInterface<const char*>
{
};

// Every date-time of a manifest's rows is a clock of the company's zone (by
// its state, MG: -03:00), whatever the machine's zone: the protocol and the
// events come after the emission, and the documents carry the same instants
// with their offset.
TEST_P(TFusos, DateTimesAreStoredInTheCompanysZone)
{
    // Sets the machine's zone to the parameter for the test's duration.
    const TFusoDaMaquina maquina(GetParam());
    // Switches the stored configuration's time-zone mode before Emitir reads it through
    // Configurar.
    sBanco->Exec(u"UPDATE CERTIFICADO_CONFIG SET TIME_ZONE_MODO = 1"_s);
    // The current clock in the company's state, UTC minus three hours, the offset the comment
    // above gives for MG.
    const QDateTime agoraNoEstado = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    const int a = ComporManifesto(*Dtm);
    Emitir(a);
    EsperarAutorizado(a);
    QSqlRecord r = Linha(a);
    const QDateTime emissao = r.value(u"DATAHORA_EMISSAO"_s).toDateTime();
    const QDateTime protocolo = r.value(u"XML_PROCOCOLO_DATAHORA"_s).toDateTime();
    // The emission stored in the row must be within two minutes of the state's clock, whatever
    // zone the machine uses.
    EXPECT_LE(std::abs(Segundos(QDateTime(agoraNoEstado.date(), agoraNoEstado.time()), emissao)), 120)
        << qPrintable(Relogio(emissao));
    EXPECT_GE(Segundos(emissao, protocolo), 0)
        << qPrintable(Relogio(emissao) + u" > "_s + Relogio(protocolo));
    EXPECT_LE(Segundos(emissao, protocolo), 300);
    const QString proc = r.value(u"XML_STRING_PROTOCOLO"_s).toString();
    // dhEmi in the document is the row's clock followed by the state's offset.
    EXPECT_EQ(Elemento(proc, u"dhEmi"_s), Relogio(emissao) + u"-03:00"_s);
    const QDateTime dhRecbto = QDateTime::fromString(Elemento(proc, u"dhRecbto"_s), Qt::ISODate);
    ASSERT_TRUE(dhRecbto.isValid()) << qPrintable(Elemento(proc, u"dhRecbto"_s));
    // The reception instant, converted to -03:00, must show the same clock as the row's protocol
    // column.
    EXPECT_EQ(Relogio(dhRecbto.toOffsetFromUtc(-3 * 3600)), Relogio(protocolo));

    ASSERT_TRUE(Erro([&] { Dtm->CancelarMDFe(proc.toUtf8(), u"Erro na digitação da placa"_s); }).isEmpty());
    r = Linha(a);
    const QDateTime cancelamento = r.value(u"XML_CANC_DATAHORA"_s).toDateTime();
    // Each later step stores a clock in the same zone, in order: protocol, cancellation and event
    // at or after one another, each within five minutes.
    EXPECT_GE(Segundos(protocolo, cancelamento), 0);
    EXPECT_LE(Segundos(protocolo, cancelamento), 300);
    QSqlQuery q(sBanco->Dtm().Banco());
    ASSERT_TRUE(
        q.exec(u"SELECT DTHR_EVENTO, DTHR_PROTOCOLO, XML FROM MDFE_EVENTO WHERE ID_MDFE = %1"_s.arg(a)));
    ASSERT_TRUE(q.next());
    const QDateTime evento = q.value(0).toDateTime();
    const QDateTime registro = q.value(1).toDateTime();
    EXPECT_GE(Segundos(protocolo, evento), 0);
    EXPECT_GE(Segundos(evento, registro), 0);
    EXPECT_LE(Segundos(evento, registro), 300);
    // The row's event time is the registration's; the event was written a
    // moment before, in the company's zone.
    const QString dhEvento = Elemento(q.value(2).toString(), u"dhEvento"_s);
    EXPECT_TRUE(dhEvento.endsWith(u"-03:00"_s)) << qPrintable(dhEvento);
    // The event's dhEvento, brought to -03:00, is a bare clock at most 60 seconds before the row's
    // event time.
    const QDateTime escrito = QDateTime::fromString(dhEvento, Qt::ISODate).toOffsetFromUtc(-3 * 3600);
    EXPECT_GE(Segundos(QDateTime(escrito.date(), escrito.time()), evento), 0) << qPrintable(dhEvento);
    EXPECT_LE(Segundos(QDateTime(escrito.date(), escrito.time()), evento), 60) << qPrintable(dhEvento);
}

// Test names may hold only letters, digits and underscores, so "Asia/Tokyo" is named "Tokyo".
INSTANTIATE_TEST_SUITE_P(Maquinas, TFusos, ::testing::Values("UTC", "Asia/Tokyo"), [](const auto& aInfo) {
    return aInfo.param == std::string("UTC") ? std::string("UTC") : std::string("Tokyo");
});

TEST_F(TEmissao, ConsultationWithoutXmlOrUnknownToTheServiceWritesNothing)
{
    const int a = ComporManifesto(*Dtm);
    // Before any sending the row has no XML, so the consultation throws this message and the row
    // stays open.
    EXPECT_EQ(Erro([&] { Dtm->ConsultarMDFe(a, 1); }), u"XML da Manifesto Eletrônico não foi encontrado."_s);
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);

    // A manifest the service does not hold: the error is shown, the row stays.
    Emitir(a);
    EsperarAutorizado(a);
    // After an approval, the situation is set back to open only, keeping the key and XML.
    sBanco->Exec(u"UPDATE MDFE SET ID_SITUACAO = 'A' WHERE ID_MDFE = ?"_s, {a});
    // After this reset the simulator no longer holds the manifest.
    Controle(u"/reset"_s);
    Interacao.Mensagens.clear();
    // The consultation returns something other than 100, leaves the row open, and shows one error
    // ending with the row's key.
    const int cStat = Dtm->ConsultarMDFe(a, 1);
    EXPECT_NE(cStat, 100);
    EXPECT_EQ(Linha(a).value(u"ID_SITUACAO"_s).toString().trimmed(), u"A"_s);
    ASSERT_EQ(Interacao.Mensagens.size(), 1);
    EXPECT_TRUE(Interacao.Mensagens.last().startsWith(u"Erro: Falha na consulta do MDF-e.\r\n\r\n"_s))
        << qPrintable(Interacao.Mensagens.last());
    EXPECT_TRUE(Interacao.Mensagens.last().endsWith(u"Chave de acesso: \r\n"_s +
                                                    Linha(a).value(u"XML_CHAVE"_s).toString().trimmed()));
}
