// Today's events from the database against the local simulator over mutual
// TLS: DF-e inclusion, payment of the operation and its change by the
// emitter, confirmation of the service and closing by the vehicle's owner by
// another company; each registered, stored with its rows and read back from
// the consultation, each refusal leaving the database as the authorizer sees
// it, and the repair after a duplicate (631).
#include <functional>
#include <memory>

#include <QSqlQuery>
#include <QSqlRecord>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "Simulador.h"
#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"
#include "tests/data/BancoTeste.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TEventosMDFe.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using simulador::Controle;
using simulador::Sim;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Google Test looks for a PrintTo overload matching the argument type when an EXPECT_EQ on lists
// fails, so a failing list shows as [a | b] instead of raw bytes; items that contain " | "
// themselves cannot be told apart.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(u" | "_s).toStdString() << ']';
}

namespace {

// The second company's document. It is also the payer in every payment built by Pagamento and the
// vehicle owner in the closing test, so the other company is that party when it acts on the first
// company's manifest.
const QString CNPJOutra = u"11444777000161"_s;
// The owner's CPF in the TAC Agregado payment test, and a valid driver CPF in the test where the
// answer is no.
const QString CPFProprietario = u"52998224725"_s;

// Turns the two exception types the workflows raise into their text and returns an empty string
// when nothing is thrown, so comparing with QString() asserts success. Any other exception type
// passes through and fails the test.
QString Erro(const std::function<void()>& aAcao)
{
    try {
        // Inner EXPECTs inside the action still report, because the lambda runs here rather than
        // in a separate thread or process.
        aAcao();
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    } catch (const EKarvoDataException& e) {
        return e.Mensagem();
    }
    return QString();
}

// Appends one cash payment paid by PIX, with a single freight component of 1000 equal to the
// contract value of 1000. The reference it returns lets callers change the item in place, for
// example to a term payment with instalments or to set the high-performance flag.
TinfPagCollectionItem& Pagamento(TinfPagCollection& aLista, const QString& aNome = u"CONTRATANTE DO FRETE"_s)
{
    TinfPagCollectionItem& p = aLista.Add();
    p.xNome = aNome;
    p.CNPJCPF = CNPJOutra;
    auto& comp = p.Comp.Add();
    comp.tpComp = TTipoCompMDFe::tcpFrete;
    comp.vComp = 1000;
    p.vContrato = 1000;
    p.indPag = TIndPagMDFe::ipVista;
    p.infBanc.PIX = u"fiscal@contratante.com.br"_s;
    return p;
}

} // namespace

// One embedded database is shared by all tests of a suite. Each test resets the simulator, clears
// the manifest, third-party event and certificate tables, and builds two companies, each with its
// own certificate configuration and its own TdtmMDFE.
class TEventos : public ::testing::Test
{
protected:
    // Sim() comes before the database is created; its Senha and Pki are read later for every
    // certificate row and CA file.
    static void SetUpTestSuite()
    {
        Sim();
        sBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado);
    }
    // Released here so the static database is closed at the end of the suite rather than during
    // static destruction.
    static void TearDownTestSuite() { sBanco.reset(); }

    // The order matters. Company rows and certificate configurations must exist before Modulo runs
    // IniciarEmitente and the modules read their settings.
    void SetUp() override
    {
        // Clearing the simulator matters because the sequences it has registered (the 631 and
        // duplicate cases) would otherwise carry over between tests.
        Controle(u"/reset"_s);
        sBanco->Exec(u"DELETE FROM MDFE"_s);
        sBanco->Exec(u"DELETE FROM MDFE_EVENTO_TERCEIRO"_s);
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        InserirEmpresa(*sBanco, 1, 1);
        // Company 2 gets the state MG and CNPJOutra, the document the tests use for the
        // contracting party and the owner.
        InserirEmpresa(*sBanco, 2, 1, u"MG"_s, CNPJOutra);
        // The series come back in the order of the file names, so at(0) belongs to empresa.p12
        // (company 1) and at(1) to outra.p12 (company 2).
        const QStringList series =
            simulador::PrepararPastaEmissao(Pasta.path(), {u"empresa.p12"_s, u"outra.p12"_s});
        Configuracao(1, series.at(0));
        Configuracao(2, series.at(1));
        Empresa = Modulo(1, Emitente);
        Outra = Modulo(2, EmitenteOutra);
    }

    // One certificate configuration row per company. The password is stored after passing through
    // the database's Protecao, the same object Modulo hands to TdtmMDFE, which can therefore read
    // it back.
    void Configuracao(int aEmpresa, const QString& aSerie)
    {
        sBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                     u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) "
                     u"VALUES (?, 58, 1, ?, ?, 'MG', 1)"_s,
                     {aEmpresa, aSerie, sBanco->Protecao().Proteger(QString::fromUtf8(Sim().Senha))});
    }

    // The module keeps pointers to the database, the emitter, the protection object and the shared
    // Interacao, so all of them must outlive it. Both modules record their questions and messages
    // in that one Interacao.
    std::unique_ptr<TdtmMDFE> Modulo(int aEmpresa, TEmitenteClass& aEmitente)
    {
        aEmitente.SetConexao(&sBanco->Dtm());
        aEmitente.IniciarEmitente(aEmpresa);
        auto dtm = std::make_unique<TdtmMDFE>(&sBanco->Dtm(), &aEmitente, &sBanco->Protecao(), Pasta.path());
        dtm->SetInteracao(&Interacao);
        // The simulator's CA makes the mutual TLS connection accept the simulator's server
        // certificate.
        dtm->KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
        // The services file in the folder points the web service calls to the simulator.
        dtm->KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(simulador::ArquivoServicos(Pasta.path()));
        return dtm;
    }

    // A manifest of the company composed as the editor does, approved with
    // the carregamento posterior or the vehicle's owner of the given columns
    // (set in the document sent, so that the composed manifest needs no other
    // change for the road rules, and in the row once approved); returns its
    // processed XML.
    QByteArray Aprovado(int& aID, const QVariantMap& aColunas = {})
    {
        // Creates the manifest row as the editor would and returns its ID. Configurar, Clear and
        // GerarMDFE then leave this manifest as the only item, so Items(0) below is this manifest.
        aID = ComporManifesto(*Empresa);
        Empresa->Configurar();
        Empresa->KarvoMDFe().Manifestos().Clear();
        Empresa->GerarMDFE(aID, 1);
        TMDFe& m = Empresa->KarvoMDFe().Manifestos().Items(0).MDFe();
        // The column value is compared as text, so only the string "S" switches the flag.
        if (aColunas.value(u"IND_CARREGA_POSTERIOR"_s) == u"S"_s)
            m.Ide.indCarregaPosterior = TIndicador::tiSim;
        if (aColunas.value(u"EMI_N_PROP"_s) == u"S"_s) {
            Tprop& prop = m.rodo.veicTracao.prop;
            prop.CNPJCPF = aColunas.value(u"EMI_N_PROP_CPF_CNPJ"_s).toString();
            prop.RNTRC = aColunas.value(u"EMI_N_PROP_RNTRC"_s).toString();
            prop.xNome = aColunas.value(u"EMI_N_PROP_RZSOCIAL"_s).toString();
            prop.IE = aColunas.value(u"EMI_N_PROP_IE"_s).toString();
            prop.UF = aColunas.value(u"EMI_N_PROP_UF"_s).toString();
            // The owner type comes in as an int column value and is cast straight to the enum.
            prop.tpProp = static_cast<TpcteProp>(aColunas.value(u"EMI_N_PROP_TIPO"_s).toInt());
        }
        // The row update runs after sending, so the document sent carries the changes made on the
        // model while the stored row then matches it.
        Empresa->Enviar();
        for (auto it = aColunas.begin(); it != aColunas.end(); ++it)
            sBanco->Exec(u"UPDATE MDFE SET %1 = ? WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s.arg(it.key()),
                         {it.value(), aID});
        const QSqlRecord r = Linha(aID);
        // The status is trimmed so padding in the stored value does not break the comparison. On
        // failure, the recorded messages explain the refusal.
        EXPECT_EQ(r.value(u"ID_SITUACAO"_s).toString().trimmed(), u"E"_s)
            << qPrintable(Interacao.Mensagens.join(u'\n'));
        // This processed XML is the input every event method takes in the tests.
        return r.value(u"XML_STRING_PROTOCOLO"_s).toString().toUtf8();
    }

    // Always reads company 1, series 1. EXPECT rather than ASSERT lets a missing row continue as
    // an empty record.
    QSqlRecord Linha(int aID)
    {
        QSqlQuery q(sBanco->Dtm().Banco());
        q.prepare(u"SELECT * FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(aID);
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q.record();
    }

    // The manifest's event rows: "TIPO SEQUENCIA STATUS OBSERVACAO" in order.
    QStringList Eventos(int aID)
    {
        QStringList r;
        QSqlQuery q(sBanco->Dtm().Banco());
        q.prepare(u"SELECT TIPO, SEQUENCIA, STATUS, OBSERVACAO, ID_MUNICIPIO_CARREGA FROM MDFE_EVENTO "
                  u"WHERE ID_EMPRESA = 1 AND ID_MDFE = ? ORDER BY ID_MDFE_EVENTO"_s);
        q.addBindValue(aID);
        EXPECT_TRUE(q.exec());
        // The municipality suffix appears only when ID_MUNICIPIO_CARREGA is set. For example, an
        // inclusion gives "INCDFE 1 135 Inclusão de DF-e mun 3106200", while a closing gives "ENC
        // 1 135 Encerramento".
        while (q.next())
            r << u"%1 %2 %3 %4%5"_s.arg(q.value(0).toString())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toString(),
                          q.value(4).isNull() ? QString() : u" mun "_s + q.value(4).toString());
        return r;
    }

    // Lists each included NF-e with the unloading UF, the municipality and its event's type,
    // joined through the full event key. Sorting by NF-e key makes the result independent of the
    // order the keys were sent in.
    QStringList NFeIncluidas(int aID)
    {
        QStringList r;
        QSqlQuery q(sBanco->Dtm().Banco());
        q.prepare(u"SELECT D.CH_NFE, D.ID_CIDADES_UF, D.ID_CIDADES_IBGE, E.TIPO FROM MDFE_EVENTO_DFE D "
                  u"JOIN MDFE_EVENTO E ON E.ID_EMPRESA = D.ID_EMPRESA AND E.ID_MDFE = D.ID_MDFE AND "
                  u"E.ID_SERIE = D.ID_SERIE AND E.ID_MDFE_EVENTO = D.ID_MDFE_EVENTO "
                  u"WHERE D.ID_EMPRESA = 1 AND D.ID_MDFE = ? ORDER BY D.CH_NFE"_s);
        q.addBindValue(aID);
        EXPECT_TRUE(q.exec());
        while (q.next())
            r << u"%1 %2 %3 %4"_s.arg(q.value(0).toString(), q.value(1).toString().trimmed())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toString());
        return r;
    }

    // Reads the events of every company on manifests of others, oldest first, and checks each row
    // on the way. The protocol must have 15 characters and the XML must be the processed event.
    QStringList EventosTerceiros()
    {
        QStringList r;
        QSqlQuery q(sBanco->Dtm().Banco());
        EXPECT_TRUE(
            q.exec(u"SELECT ID_EMPRESA, TIPO, SEQUENCIA, STATUS, OBSERVACAO, CHAVE, NUMERO_PROTOCOLO, "
                   u"XML FROM MDFE_EVENTO_TERCEIRO ORDER BY ID_EVENTO_TERCEIRO"_s));
        while (q.next()) {
            EXPECT_EQ(q.value(6).toString().size(), 15);
            EXPECT_TRUE(q.value(7).toString().contains(u"<procEventoMDFe"_s));
            // An empty observation leaves a trailing space, as in "2 CONFSERV 1 135 ".
            r << u"%1 %2 %3 %4 %5"_s.arg(q.value(0).toInt())
                     .arg(q.value(1).toString())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toInt())
                     .arg(q.value(4).toString());
        }
        return r;
    }

    // Created in SetUpTestSuite. Derived suites such as TRecusas inherit that function, so it runs
    // again for them.
    static std::unique_ptr<TBancoTeste> sBanco;
    // Holds the certificates and the services file the modules were pointed to.
    QTemporaryDir Pasta;
    TEmitenteClass Emitente;
    TEmitenteClass EmitenteOutra;
    TInteracaoTeste Interacao;
    // Declared after the emitters, the interaction and the folder, so both modules are destroyed
    // first and never outlive what they point to.
    std::unique_ptr<TdtmMDFE> Empresa;
    std::unique_ptr<TdtmMDFE> Outra;
};

std::unique_ptr<TBancoTeste> TEventos::sBanco;

TEST_F(TEventos, InclusionOfTwoNFeIsStoredUnderOneRowAndRefusedAgainLocally)
{
    int id = 0;
    // Inclusion needs the carregamento posterior flag; without it the authorizer refuses with 708
    // (see the InclusaoSemCarregamentoPosterior case).
    const QByteArray proc = Aprovado(id, {{u"IND_CARREGA_POSTERIOR"_s, u"S"_s}});
    // Different numbers give two distinct keys of model 55, the kind IncluirDFe accepts.
    const QString nfe1 = ChaveDocumento(u"55"_s, 71);
    const QString nfe2 = ChaveDocumento(u"55"_s, 72);
    TEventosMDFe eventos(*Empresa);
    // The outer ASSERT checks that nothing was thrown; the inner EXPECT checks that the call
    // reported success after the confirmation question was answered yes.
    ASSERT_EQ(Erro([&] {
                  EXPECT_TRUE(
                      eventos.IncluirDFe(proc, 3106200, u"BELO HORIZONTE"_s,
                                         {{nfe2, 4106902, u"CURITIBA"_s}, {nfe1, 4113700, u"LONDRINA"_s}}));
              }),
              QString());
    EXPECT_EQ(Interacao.Perguntas.last(),
              u"Inclusão de DF-e no MDF-e: Deseja realmente incluir as NF-e no MDF-e ?"_s);
    EXPECT_EQ(Eventos(id), QStringList{u"INCDFE 1 135 Inclusão de DF-e mun 3106200"_s});
    // Both NF-e rows hang under the single event row. They are listed sorted, so nfe1 comes first
    // even though it was sent second.
    EXPECT_EQ(NFeIncluidas(id),
              (QStringList{nfe1 + u" PR 4113700 INCDFE"_s, nfe2 + u" PR 4106902 INCDFE"_s}));
    // The event stored is the processed one, its NF-e in the order given.
    QSqlQuery q(sBanco->Dtm().Banco());
    // Finds the manifest's one event row.
    ASSERT_TRUE(q.exec(u"SELECT XML FROM MDFE_EVENTO WHERE ID_MDFE = %1"_s.arg(id)));
    ASSERT_TRUE(q.next());
    const QString xml = q.value(0).toString();
    EXPECT_TRUE(xml.contains(u"<procEventoMDFe"_s));
    // nfe2 appearing before nfe1 in the stored XML shows the document keeps the order the caller
    // gave.
    EXPECT_LT(xml.indexOf(nfe2), xml.indexOf(nfe1));

    // Including one of them again is refused before anything is sent.
    EXPECT_EQ(Erro([&] {
                  // Checked against the NF-e already stored for the manifest, so no request
                  // reaches the simulator.
                  eventos.IncluirDFe(proc, 3106200, u"BELO HORIZONTE"_s, {{nfe1, 4106902, u"CURITIBA"_s}});
              }),
              u"A NF-e já foi incluída neste MDF-e por outro evento."_s);
    EXPECT_EQ(Eventos(id).size(), 1);

    // The consultation reads it back and imports nothing twice.
    Empresa->ConsultarMDFe(id, 1);
    EXPECT_EQ(Eventos(id).size(), 1);
}

TEST_F(TEventos, DuplicateOfALostInclusionIsRepairedByTheConsultation)
{
    int id = 0;
    const QByteArray proc = Aprovado(id, {{u"IND_CARREGA_POSTERIOR"_s, u"S"_s}});
    TEventosMDFe eventos(*Empresa);
    const QString nfe1 = ChaveDocumento(u"55"_s, 81);
    ASSERT_EQ(Erro([&] {
                  eventos.IncluirDFe(proc, 3106200, u"BELO HORIZONTE"_s, {{nfe1, 4106902, u"CURITIBA"_s}});
              }),
              QString());
    // The registration was not stored here (its write was lost).
    sBanco->Exec(u"DELETE FROM MDFE_EVENTO WHERE ID_MDFE = ?"_s, {id});

    const QString nfe2 = ChaveDocumento(u"55"_s, 82);
    // Without a row the next inclusion goes out again as sequence 1 and is answered as a
    // duplicate. The module then consults, imports the registered event, and appends a note to the
    // refusal.
    const QString msg = Erro([&] {
        eventos.IncluirDFe(proc, 3106200, u"BELO HORIZONTE"_s, {{nfe2, 4113700, u"LONDRINA"_s}});
    });
    EXPECT_TRUE(msg.startsWith(u"Rejeição: Duplicidade de evento"_s)) << qPrintable(msg);
    EXPECT_TRUE(
        msg.endsWith(u"\r\nO histórico de eventos foi atualizado pela consulta; confirme novamente para "
                     u"enviar com a próxima sequência."_s))
        << qPrintable(msg);
    // The imported row carries its own observation and the loading municipality of the registered
    // event.
    EXPECT_EQ(Eventos(id), QStringList{u"INCDFE 1 135 Importado pela consulta mun 3106200"_s});
    // Only nfe1, the key of the registered event, is restored. The refused nfe2 is not stored.
    EXPECT_EQ(NFeIncluidas(id), QStringList{nfe1 + u" PR 4106902 INCDFE"_s});

    // Confirmed again: the next sequence.
    ASSERT_EQ(Erro([&] {
                  eventos.IncluirDFe(proc, 3106200, u"BELO HORIZONTE"_s, {{nfe2, 4113700, u"LONDRINA"_s}});
              }),
              QString());
    EXPECT_EQ(eventos.Sequencia(), 2);
    EXPECT_EQ(Eventos(id).size(), 2);
    EXPECT_EQ(NFeIncluidas(id).size(), 2);

    // Closing then settles the manifest; the consultation repairs nothing more.
    ASSERT_EQ(Erro([&] { Empresa->EncerrarMDFe(proc); }), QString());
    Empresa->ConsultarMDFe(id, 1);
    // The consultation after the closing adds nothing. The third row is the closing, which has no
    // loading municipality.
    EXPECT_EQ(Eventos(id).size(), 3);
    EXPECT_EQ(Eventos(id).last(), u"ENC 1 135 Encerramento"_s);
}

TEST_F(TEventos, PaymentOfATacAgregadoAndItsChange)
{
    int id = 0;
    // These owner columns make the manifest one the payment event accepts. The default manifest is
    // refused locally (see PagamentoSemProprietario).
    const QByteArray proc = Aprovado(id, {{u"EMI_N_PROP"_s, u"S"_s},
                                          {u"EMI_N_PROP_CPF_CNPJ"_s, CPFProprietario},
                                          {u"EMI_N_PROP_RNTRC"_s, u"87654321"_s},
                                          {u"EMI_N_PROP_RZSOCIAL"_s, u"PROPRIETARIO AGREGADO"_s},
                                          {u"EMI_N_PROP_IE"_s, u"ISENTO"_s},
                                          {u"EMI_N_PROP_UF"_s, u"MG"_s},
                                          {u"EMI_N_PROP_TIPO"_s, 0}});
    TEventosMDFe eventos(*Empresa);
    TinfPagCollection pagamentos;
    Pagamento(pagamentos).indAltoDesemp = TIndicador::tiSim; // never written in the event
    // Twelve trips in total and this is trip 3. The stored observation reads "viagem 3 de 12".
    ASSERT_EQ(Erro([&] { eventos.InformarPagamento(proc, 12, 3, pagamentos); }), QString());
    EXPECT_EQ(Eventos(id), QStringList{u"PAGTO 1 135 Pagamento da operação: viagem 3 de 12"_s});
    // One payment per manifest.
    EXPECT_EQ(Erro([&] { eventos.InformarPagamento(proc, 12, 3, pagamentos); }),
              u"Limite de eventos deste tipo atingido para o MDF-e (máximo 1)."_s);

    TinfPagCollection alterado;
    Pagamento(alterado, u"NOVO RESPONSAVEL"_s);
    // Changes are not limited like the payment is. Each one takes the next sequence of its own
    // type, so the first change is 1 even though a PAGTO row already exists.
    ASSERT_EQ(Erro([&] { eventos.AlterarPagamento(proc, alterado[0]); }), QString());
    EXPECT_EQ(Eventos(id).last(), u"ALTPAGTO 1 135 Alteração do pagamento: NOVO RESPONSAVEL"_s);
    ASSERT_EQ(Erro([&] { eventos.AlterarPagamento(proc, alterado[0]); }), QString());
    EXPECT_EQ(Eventos(id).last(), u"ALTPAGTO 2 135 Alteração do pagamento: NOVO RESPONSAVEL"_s);

    // Read back from the stored XML: the payment of the event.
    TEventoMDFe lido;
    QSqlQuery q(sBanco->Dtm().Banco());
    ASSERT_TRUE(q.exec(u"SELECT XML FROM MDFE_EVENTO WHERE TIPO = 'PAGTO' AND ID_MDFE = %1"_s.arg(id)));
    ASSERT_TRUE(q.next());
    lido.LerXMLFromString(q.value(0).toString());
    ASSERT_EQ(lido.Evento[0].InfEvento.detEvento.infPag.Count(), 1);
    EXPECT_EQ(lido.Evento[0].InfEvento.detEvento.infViagens.qtdViagens, 12);
    EXPECT_EQ(lido.Evento[0].RetInfEvento.cStat, 135);
}

// Refusals, local or the authorizer's: nothing is stored.
struct TCasoRecusa
{
    // Used as the name of the instance, so it may only hold characters Google Test allows in
    // parameter names.
    const char* Nome;
    // Passed to Aprovado, which both sets the document sent and updates the row.
    QVariantMap Colunas;
    std::function<void(TEventosMDFe&, const QByteArray&)> Acao;
    // Compared with startsWith, because messages from the authorizer carry more text after the
    // code.
    const char16_t* Mensagem; // the start of the message
};

// Reuses the TEventos fixture, including its suite-level database and per-test reset.
class TRecusas : public TEventos, public ::testing::WithParamInterface<TCasoRecusa>
{
};

TEST_P(TRecusas, LeaveNoRow)
{
    int id = 0;
    const QByteArray proc = Aprovado(id, GetParam().Colunas);
    TEventosMDFe eventos(*Empresa);
    const QString msg = Erro([&] { GetParam().Acao(eventos, proc); });
    EXPECT_TRUE(msg.startsWith(QString::fromUtf16(GetParam().Mensagem))) << qPrintable(msg);
    // Covers both local refusals and refusals from the authorizer. The DF-e count is over the
    // whole table, so no refused inclusion left NF-e rows for any manifest.
    EXPECT_TRUE(Eventos(id).isEmpty());
    EXPECT_EQ(sBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE"_s), 0);
}

// Inclusion cases that must get past the carregamento posterior check start from a manifest with
// this flag.
const QVariantMap Posterior{{u"IND_CARREGA_POSTERIOR"_s, u"S"_s}};

INSTANTIATE_TEST_SUITE_P(
    Simulador, TRecusas,
    ::testing::Values(
        TCasoRecusa{
            "InclusaoSemCarregamentoPosterior",
            {},
            [](TEventosMDFe& e, const QByteArray& p) {
                // The manifest has no carregamento posterior, so the request reaches the simulator
                // and comes back with code 708.
                e.IncluirDFe(p, 3106200, u"BELO HORIZONTE"_s,
                             {{ChaveDocumento(u"55"_s, 1), 4106902, u"CURITIBA"_s}});
            },
            u"Ocorreu o seguinte erro ao incluir DF-e no MDF-e:\r\nCódigo:708\r\nMotivo: Rejeição: MDF-e "
            u"deve possui indicação de carregamento posterior"},
        TCasoRecusa{"MunicipioDeCarregamentoDeOutraUF", Posterior,
                    [](TEventosMDFe& e, const QByteArray& p) {
                        // A loading municipality of another state, which the authorizer refuses
                        // with 456.
                        e.IncluirDFe(p, 3550308, u"SAO PAULO"_s,
                                     {{ChaveDocumento(u"55"_s, 1), 4106902, u"CURITIBA"_s}});
                    },
                    u"Ocorreu o seguinte erro ao incluir DF-e no MDF-e:\r\nCódigo:456"},
        TCasoRecusa{"MunicipioDeDescarregamentoDeOutraUF", Posterior,
                    [](TEventosMDFe& e, const QByteArray& p) {
                        // The unloading municipality is the same as the loading one, which the
                        // authorizer refuses with 612.
                        e.IncluirDFe(p, 3106200, u"BELO HORIZONTE"_s,
                                     {{ChaveDocumento(u"55"_s, 1), 3106200, u"BELO HORIZONTE"_s}});
                    },
                    u"Ocorreu o seguinte erro ao incluir DF-e no MDF-e:\r\nCódigo:612"},
        TCasoRecusa{"ChaveDeCTeNaInclusao", Posterior,
                    [](TEventosMDFe& e, const QByteArray& p) {
                        // A key of model 57 is refused locally as an invalid NF-e key.
                        e.IncluirDFe(p, 3106200, u"BELO HORIZONTE"_s,
                                     {{ChaveDocumento(u"57"_s, 1), 4106902, u"CURITIBA"_s}});
                    },
                    u"Chave de acesso de NF-e inválida."},
        TCasoRecusa{"NFeRepetidaNaInclusao", Posterior,
                    [](TEventosMDFe& e, const QByteArray& p) {
                        // The same key twice in one call is refused before sending.
                        e.IncluirDFe(p, 3106200, u"BELO HORIZONTE"_s,
                                     {{ChaveDocumento(u"55"_s, 1), 4106902, u"CURITIBA"_s},
                                      {ChaveDocumento(u"55"_s, 1), 4113700, u"LONDRINA"_s}});
                    },
                    u"NF-e já informada nesta inclusão."},
        TCasoRecusa{"InclusaoSemNFe", Posterior,
                    [](TEventosMDFe& e, const QByteArray& p) { e.IncluirDFe(p, 3106200, u"BH"_s, {}); },
                    u"Favor informar ao menos uma NF-e."},
        TCasoRecusa{
            "PagamentoSemProprietario",
            {},
            [](TEventosMDFe& e, const QByteArray& p) {
                // The default manifest has no owner, so the payment is refused locally.
                TinfPagCollection l;
                Pagamento(l);
                e.InformarPagamento(p, 1, 1, l);
            },
            u"O pagamento da operação só pode ser informado para veículo de proprietário TAC Agregado."},
        TCasoRecusa{"ViagemMaiorQueAQuantidade",
                    {},
                    [](TEventosMDFe& e, const QByteArray& p) {
                        TinfPagCollection l;
                        Pagamento(l);
                        // Trip 3 out of a total of 2 is refused locally.
                        e.InformarPagamento(p, 2, 3, l);
                    },
                    u"O número da viagem não pode ser maior que a quantidade total de viagens."},
        TCasoRecusa{"AlteracaoComParcelaAntesDaEmissao",
                    {},
                    [](TEventosMDFe& e, const QByteArray& p) {
                        TinfPagCollection l;
                        TinfPagCollectionItem& pag = Pagamento(l);
                        // A term payment whose single instalment fell due five days before today.
                        // Only the authorizer refuses it, with 736.
                        pag.indPag = TIndPagMDFe::ipPrazo;
                        auto& parcela = pag.infPrazo.Add();
                        parcela.nParcela = 1;
                        parcela.dVenc = QDate::currentDate().addDays(-5);
                        parcela.vParcela = 1000;
                        e.AlterarPagamento(p, pag);
                    },
                    u"Ocorreu o seguinte erro ao alterar o pagamento do serviço:\r\nCódigo:736"},
        TCasoRecusa{
            "CondutorComCPFInvalido",
            {},
            [](TEventosMDFe& e, const QByteArray& p) { e.IncluirCondutor(p, u"NOVO"_s, u"12345678900"_s); },
            u"CPF do condutor inválido."}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

TEST_F(TEventos, DriverInclusionIsStoredWithItsSequence)
{
    int id = 0;
    const QByteArray proc = Aprovado(id);
    TEventosMDFe eventos(*Empresa);
    // The CPF is given with punctuation and is accepted as it is.
    ASSERT_EQ(Erro([&] { eventos.IncluirCondutor(proc, u"OUTRO CONDUTOR"_s, u"529.982.247-25"_s); }),
              QString());
    ASSERT_EQ(Erro([&] { eventos.IncluirCondutor(proc, u"MAIS UM CONDUTOR"_s, u"11144477735"_s); }),
              QString());
    // Two inclusions of the same type take sequences 1 and 2.
    EXPECT_EQ(Eventos(id), (QStringList{u"INCCOND 1 135 Inclusão de condutor: OUTRO CONDUTOR"_s,
                                        u"INCCOND 2 135 Inclusão de condutor: MAIS UM CONDUTOR"_s}));
}

TEST_F(TEventos, AnsweringNoSendsNothing)
{
    int id = 0;
    const QByteArray proc = Aprovado(id);
    // The recorded interaction answers no to the confirmation question.
    Interacao.Resposta = false;
    TEventosMDFe eventos(*Empresa);
    // The method returns false instead of throwing, and nothing is sent or stored.
    EXPECT_FALSE(eventos.IncluirCondutor(proc, u"OUTRO CONDUTOR"_s, CPFProprietario));
    EXPECT_TRUE(Eventos(id).isEmpty());
}

TEST_F(TEventos, ConfirmationsOfAContractingPartyTakeTheNextNumberAfterA631)
{
    int id = 0;
    Aprovado(id); // the other company is its contracting party
    const QSqlRecord r = Linha(id);
    // Key and protocol are read from the approved row as a third party would type them, trimmed of
    // padding.
    const QString chave = r.value(u"XML_CHAVE"_s).toString().trimmed();
    const QString protocolo = r.value(u"XML_PROTOCOLO"_s).toString().trimmed();

    // The module of company 2 sends the events, so the rows are stored under ID_EMPRESA 2.
    TEventosMDFe confirmacao(*Outra);
    ASSERT_EQ(Erro([&] { confirmacao.ConfirmarServico(chave, protocolo); }), QString());
    ASSERT_EQ(Erro([&] { confirmacao.ConfirmarServico(chave, protocolo); }), QString());
    // Two confirmations of the same manifest take sequences 1 and 2, with no observation.
    EXPECT_EQ(EventosTerceiros(), (QStringList{u"2 CONFSERV 1 135 "_s, u"2 CONFSERV 2 135 "_s}));

    // Its rows are lost: the next try starts at 1, is answered 631 twice and
    // registered with 3.
    sBanco->Exec(u"DELETE FROM MDFE_EVENTO_TERCEIRO"_s);
    // With no rows left, the attempt starts at 1; sequences 1 and 2 are answered 631 and the event
    // is registered with 3, so only one row is stored.
    ASSERT_EQ(Erro([&] { confirmacao.ConfirmarServico(chave, protocolo); }), QString());
    EXPECT_EQ(confirmacao.Sequencia(), 3);
    EXPECT_EQ(EventosTerceiros(), QStringList{u"2 CONFSERV 3 135 "_s});

    // The emitter is no contracting party of its own manifest.
    TEventosMDFe propria(*Empresa);
    EXPECT_TRUE(
        Erro([&] {
            // Company 1 emitted the manifest. The authorizer refuses it as a contracting party
            // with 748, and nothing is added to the table.
            propria.ConfirmarServico(chave, protocolo);
        }).startsWith(u"Ocorreu o seguinte erro ao confirmar o serviço de transporte:\r\nCódigo:748"_s));
    EXPECT_EQ(EventosTerceiros().size(), 1);

    // Bad key and protocol are refused before sending.
    EXPECT_EQ(Erro([&] {
                  // Only the last digit of the 44-character key changes, for example 7 becomes 8
                  // and 9 becomes 0, so the check digit no longer matches and the key is refused
                  // locally.
                  confirmacao.ConfirmarServico(
                      chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10), protocolo);
              }),
              u"Chave de acesso do MDF-e inválida."_s);
    // 14 digits are refused before sending.
    EXPECT_EQ(Erro([&] { confirmacao.ConfirmarServico(chave, protocolo.left(14)); }),
              u"O protocolo de autorização do MDF-e deve ter 15 dígitos."_s);
}

TEST_F(TEventos, ClosingByTheOwnerAbroadIsStoredAndClosesTheManifest)
{
    int id = 0;
    // Owner type 2 with CNPJOutra makes company 2 the owner of the vehicle.
    Aprovado(id, {{u"EMI_N_PROP"_s, u"S"_s},
                  {u"EMI_N_PROP_CPF_CNPJ"_s, CNPJOutra},
                  {u"EMI_N_PROP_RNTRC"_s, u"87654321"_s},
                  {u"EMI_N_PROP_RZSOCIAL"_s, u"OUTRA TRANSPORTADORA"_s},
                  {u"EMI_N_PROP_IE"_s, u"ISENTO"_s},
                  {u"EMI_N_PROP_UF"_s, u"MG"_s},
                  {u"EMI_N_PROP_TIPO"_s, 2}});
    const QSqlRecord r = Linha(id);
    const QString chave = r.value(u"XML_CHAVE"_s).toString().trimmed();
    const QString protocolo = r.value(u"XML_PROTOCOLO"_s).toString().trimmed();
    const QDate hoje = QDate::currentDate();

    TEventosMDFe proprietario(*Outra);
    EXPECT_EQ(Erro([&] {
                  // A closing dated tomorrow is refused locally.
                  proprietario.EncerrarComoProprietario(chave, protocolo, hoje.addDays(1), u"EX"_s, 0, {});
              }),
              u"A data de encerramento não pode ser posterior à data atual."_s);
    // Municipality 0 is accepted only with the state EX. For PR it counts as missing.
    EXPECT_EQ(Erro([&] { proprietario.EncerrarComoProprietario(chave, protocolo, hoje, u"PR"_s, 0, {}); }),
              u"Favor informar o município de encerramento."_s);
    // With EX, the municipality is EXTERIOR and may be 0.
    ASSERT_EQ(Erro([&] { proprietario.EncerrarComoProprietario(chave, protocolo, hoje, u"EX"_s, 0, {}); }),
              QString());
    // The observation carries the date as dd/MM/yyyy together with the state and municipality
    // names.
    EXPECT_EQ(EventosTerceiros(), QStringList{u"2 ENCTERC 1 135 Encerramento em %1, EX - EXTERIOR"_s.arg(
                                      hoje.toString(u"dd/MM/yyyy"_s))});
    QSqlQuery q(sBanco->Dtm().Banco());
    ASSERT_TRUE(q.exec(u"SELECT XML FROM MDFE_EVENTO_TERCEIRO"_s));
    ASSERT_TRUE(q.next());
    // For EX, the event is written with these fixed state and municipality values and marked as
    // closed by a third party.
    EXPECT_TRUE(q.value(0).toString().contains(
        u"<cUF>99</cUF><cMun>9999999</cMun><indEncPorTerceiro>1</indEncPorTerceiro>"_s));
    // The stored ENCTERC row of company 2 refuses a second closing without sending.
    EXPECT_EQ(Erro([&] { proprietario.EncerrarComoProprietario(chave, protocolo, hoje, u"EX"_s, 0, {}); }),
              u"Este MDF-e já foi encerrado por esta empresa."_s);

    // The emitter's own manifest is closed with its own button.
    TEventosMDFe emitente(*Empresa);
    // The key's emitter is the company itself, so this window refuses and points to the emitter's
    // own closing.
    EXPECT_EQ(Erro([&] { emitente.EncerrarComoProprietario(chave, protocolo, hoje, u"EX"_s, 0, {}); }),
              u"Este MDF-e foi emitido pela própria empresa: use o botão Encerrar MDF-e."_s);

    // The emitter's consultation finds it closed.
    Empresa->ConsultarMDFe(id, 1);
    // The consultation by the emitter sees the closing registered by the owner and sets the row's
    // status to F.
    EXPECT_EQ(Linha(id).value(u"ID_SITUACAO"_s).toString().trimmed(), u"F"_s);
}
