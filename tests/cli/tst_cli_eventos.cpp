// karvo-mdfe evento against the local tax-administration simulator, on an
// embedded database and an installed application folder with two companies:
// the README's lines run as written, the data from options and from a JSON
// file, the exit codes of a refusal and of wrong usage.
#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "../data/BancoTeste.h"
#include "../workflows/MDFeTeste.h"
#include "../workflows/Simulador.h"
#include "ExemplosReadme.h"
#include "InstalacaoCli.h"
#include "companies/TEmitenteClass.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "security/TDFeSSL.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace simulador;
using programa::TResultado;

namespace {

// Tax id of company 2, also set as the owner of the second manifest's traction vehicle, which is
// what lets company 2 register the third-party closing on it.
const QString CNPJOutra = u"11444777000161"_s;

// Each test gets a reset simulator, a fresh installation with two companies that each have their
// own certificate, and two manifests of company 1 already approved.
class CliEventos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sim();
        // Resetting the simulator on every SetUp keeps events registered by an earlier test from
        // reaching this one.
        Controle(u"/reset"_s);
        // The certificate files are listed in company order, so Series().at(0) and at(1) below
        // match companies 1 and 2.
        FInstalacao = std::make_unique<TInstalacaoCli>(TMotor::Embarcado,
                                                       QStringList{u"empresa.p12"_s, u"outra.p12"_s});
        FBanco = &FInstalacao->Banco();
        const QString home = FBanco->Pasta();
        const TProtecaoDados& protecao = FInstalacao->Protecao();
        InserirEmpresa(*FBanco, 1, 1);
        // Company 2 sits in MG with CNPJOutra; company 1 takes InserirEmpresa's defaults.
        InserirEmpresa(*FBanco, 2, 1, u"MG"_s, CNPJOutra);
        FInstalacao->ConfigurarCertificado(1, FInstalacao->Series().at(0));
        FInstalacao->ConfigurarCertificado(2, FInstalacao->Series().at(1));
        {
            // The emitter and the data module live only inside this block, so they are destroyed
            // before Liberar hands the installation to the program runs.
            TEmitenteClass emitente;
            emitente.SetConexao(&FBanco->Dtm());
            emitente.IniciarEmitente(1);
            TdtmMDFE dtm(&FBanco->Dtm(), &emitente, &protecao, home);
            // The simulator's CA, the same file Rodar passes with --ca, so the TLS calls made
            // while sending here verify against the simulator's PKI.
            dtm.KarvoMDFe().SSL().SetArquivoCA(Sim().Pki + u"/ca.pem"_s);
            dtm.KarvoMDFe().Configuracoes().Arquivos().SetIniServicos(FInstalacao->Servicos());
            // Approved here, with the carregamento posterior and the owners set in
            // the document sent (the composed manifest passes the road rules the
            // sending checks without them): the first with carregamento posterior,
            // a TAC Agregado owning the traction vehicle and the other company as
            // contracting party; the second, another truck, owned by the other company.
            const auto aprovar = [&](int aID, const std::function<void(TMDFe&)>& aAjuste) {
                // Manifestos() is cleared after Configurar so that Items(0) is the manifest just
                // generated; without it the second call would adjust and send the first manifest
                // again.
                dtm.Configurar();
                dtm.KarvoMDFe().Manifestos().Clear();
                dtm.GerarMDFE(aID, 1);
                // The adjustment changes only the object in memory between generation and Enviar,
                // so these fields go to the simulator without being written to the MDFE row.
                aAjuste(dtm.KarvoMDFe().Manifestos().Items(0).MDFe());
                dtm.Enviar();
            };
            // ComporManifesto returns the ID_MDFE used for the GerarMDFE call and for every later
            // query.
            FNumero = ComporManifesto(dtm);
            aprovar(FNumero, [](TMDFe& m) {
                m.Ide.indCarregaPosterior = TIndicador::tiSim;
                Tprop& p = m.rodo.veicTracao.prop;
                p.CNPJCPF = u"52998224725"_s;
                p.RNTRC = u"87654321"_s;
                p.xNome = u"PROPRIETARIO AGREGADO"_s;
                p.IE = u"ISENTO"_s;
                p.UF = u"MG"_s;
                p.tpProp = TpcteProp::tpTACAgregado;
            });
            FSegundo = ComporManifesto(dtm);
            // The plate is changed in the row before GerarMDFE reads it; only company 1's row for
            // the second manifest is touched.
            FBanco->Exec(u"UPDATE MDFE SET VEICULO_PLACA = 'DEF2G34' WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s,
                         {FSegundo});
            aprovar(FSegundo, [](TMDFe& m) {
                Tprop& p = m.rodo.veicTracao.prop;
                // The owner must be company 2 for its encerrar-terceiro line to apply to this
                // manifest.
                p.CNPJCPF = CNPJOutra;
                p.RNTRC = u"87654321"_s;
                p.xNome = u"OUTRA TRANSPORTADORA"_s;
                p.IE = u"ISENTO"_s;
                p.UF = u"MG"_s;
                p.tpProp = TpcteProp::tpOutros;
            });
        }
        // Liberar runs once the setup objects above are gone, before any Rodar call.
        FInstalacao->Liberar();
    }

    // Every run gets the installation's database folder and the simulator's CA ahead of the test's
    // own arguments, so tests pass only the command itself.
    TResultado Rodar(const QStringList& aArgumentos)
    {
        return programa::Rodar(
            QStringList{u"--home"_s, FBanco->Pasta(), u"--ca"_s, Sim().Pki + u"/ca.pem"_s} + aArgumentos,
            FInstalacao->Execucao());
    }

    // One value of the database, which is then left to the program run next.
    QVariant Valor(const QString& aSQL, const QVariantList& aValores = {})
    {
        // On no row the EXPECT fails but the test goes on, and v stays invalid, so toString()
        // returns an empty string.
        QVariant v;
        {
            // The query lives in its own scope so it is destroyed before the commit and the
            // disconnect below.
            QSqlQuery q(FBanco->Dtm().Banco());
            q.prepare(aSQL);
            // Values bind positionally, in the order of the ? marks in aSQL.
            for (const QVariant& a : aValores)
                q.addBindValue(a);
            EXPECT_TRUE(q.exec() && q.next()) << aSQL.toStdString();
            v = q.value(0);
        }
        FBanco->Dtm().Banco().commit();
        FBanco->Dtm().Desconectar();
        return v;
    }

    QString Eventos(int aID)
    {
        // Lists company 1's events on aID in insertion order as "TIPO SEQUENCIA", e.g. "INCDFE 1"
        // after one inclusion; TRIM keeps any padding of TIPO out of the text.
        return Valor(u"SELECT LIST(TRIM(TIPO) || ' ' || SEQUENCIA, ', ') FROM (SELECT TIPO, SEQUENCIA FROM "
                     u"MDFE_EVENTO WHERE ID_EMPRESA = 1 AND ID_MDFE = ? ORDER BY ID_MDFE_EVENTO)"_s,
                     {aID})
            .toString();
    }

    std::unique_ptr<TInstalacaoCli> FInstalacao;
    TBancoTeste* FBanco = nullptr;
    int FNumero = 0;
    int FSegundo = 0;
};

} // namespace

// The README's event lines, as written there (plus --home and --ca): NUMERO
// is the manifest with carregamento posterior and a TAC Agregado; the third
// party's lines run for the other company (--empresa 2), on that manifest
// (confirmation) and on the one whose vehicle it owns (closing).
TEST_F(CliEventos, ReadmeEventLinesRun)
{
    // Key and protocol are read once per substitution, each read committing and disconnecting, so
    // the program run in between always finds the database free.
    const auto chave = [&](int aID) {
        return Valor(u"SELECT XML_CHAVE FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {aID})
            .toString()
            .trimmed();
    };
    const auto protocolo = [&](int aID) {
        return Valor(u"SELECT XML_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {aID})
            .toString()
            .trimmed();
    };
    QTemporaryDir pasta;
    // The README's JSON example is written to a temporary file whose path replaces the literal
    // pagamento.json argument.
    const QByteArray pagamento = readme::ExemploJsonPagamento();
    ASSERT_FALSE(pagamento.isEmpty());
    QFile f(QDir(pasta.path()).filePath(u"pagamento.json"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pagamento);
    f.close();

    QStringList rodados;
    for (const readme::TLinha& linha : readme::LinhasDeComando()) {
        // Only README lines naming an event command run; the other commands' lines are skipped.
        if (!readme::ComandosDeEvento().contains(linha.Nome()))
            continue;
        SCOPED_TRACE(linha.Texto.toStdString());
        // The two third-party commands must run as company 2, which owns the second manifest's
        // vehicle.
        const bool terceiro =
            linha.Nome() == u"evento confirmar-servico"_s || linha.Nome() == u"evento encerrar-terceiro"_s;
        // encerrar-terceiro targets the second manifest; every other line targets FNumero.
        const int alvo = linha.Nome() == u"evento encerrar-terceiro"_s ? FSegundo : FNumero;
        QStringList argumentos;
        for (int i = 0; i < linha.Argumentos.size(); ++i) {
            const QString& a = linha.Argumentos.at(i);
            // True only for the argument that directly follows --empresa.
            const bool empresa = i > 0 && linha.Argumentos.at(i - 1) == u"--empresa"_s;
            // Whole-argument placeholders are matched first, so an argument reading exactly CHAVE
            // takes the manifest key. For third-party lines the value after --empresa becomes 2.
            // Any other argument keeps its text with each CHAVE_NFE inside it replaced by a model
            // 55 key numbered 901.
            argumentos << (a == u"NUMERO"_s           ? QString::number(alvo)
                           : a == u"SERIE"_s          ? u"1"_s
                           : a == u"CHAVE"_s          ? chave(alvo)
                           : a == u"PROTOCOLO"_s      ? protocolo(alvo)
                           : a == u"AAAA-MM-DD"_s     ? QDate::currentDate().toString(Qt::ISODate)
                           : a == u"pagamento.json"_s ? f.fileName()
                           : empresa && terceiro
                               ? u"2"_s
                               : QString(a).replace(u"CHAVE_NFE"_s, ChaveDocumento(u"55"_s, 901)));
        }
        // --json makes the output a JSON object; a registered event carries a 15-character nProt.
        const TResultado r = Rodar(argumentos + QStringList{u"--json"_s});
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.Saida).object();
        EXPECT_TRUE(o[u"ok"_s].toBool()) << r.Saida.constData();
        EXPECT_EQ(o[u"nProt"_s].toString().size(), 15) << r.Saida.constData();
        rodados << linha.Nome();
    }
    // Each event command must appear in at least one README line, so an event the README forgets
    // makes the test fail.
    for (const QString& comando : readme::ComandosDeEvento())
        EXPECT_TRUE(rodados.contains(comando)) << comando.toStdString();
    // Company 1's events on FNumero, in the order the README lines ran; the third-party events are
    // stored in MDFE_EVENTO_TERCEIRO under company 2, each with status 135.
    EXPECT_EQ(Eventos(FNumero), u"INCCOND 1, INCDFE 1, PAGTO 1, ALTPAGTO 1"_s);
    EXPECT_EQ(
        Valor(u"SELECT LIST(TRIM(TIPO) || ' ' || SEQUENCIA || ' ' || STATUS, ', ') FROM MDFE_EVENTO_TERCEIRO "
              u"WHERE ID_EMPRESA = 2"_s)
            .toString(),
        u"CONFSERV 1 135, ENCTERC 1 135"_s);
    // After all the README lines have run, the manifest's situation must read E.
    EXPECT_EQ(Valor(u"SELECT ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s, {FNumero})
                  .toString()
                  .trimmed(),
              u"E"_s);
}

TEST_F(CliEventos, DataFromAJsonFileRefusalsAndUsage)
{
    const QString numero = QString::number(FNumero);
    QTemporaryDir pasta;
    const QString nfe1 = ChaveDocumento(u"55"_s, 11);
    const QString nfe2 = ChaveDocumento(u"55"_s, 12);
    QFile f(QDir(pasta.path()).filePath(u"inclusao.json"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One inclusion, given only by file: the loading municipality plus two NF-e keys, each with
    // its own unloading municipality.
    f.write(QJsonDocument(
                QJsonObject{
                    {u"cMunCarrega"_s, 3106200},
                    {u"infDoc"_s, QJsonArray{QJsonObject{{u"chNFe"_s, nfe1}, {u"cMunDescarga"_s, 4106902}},
                                             QJsonObject{{u"chNFe"_s, nfe2}, {u"cMunDescarga"_s, 4113700}}}}})
                .toJson());
    f.close();
    const TResultado incluido = Rodar({u"evento"_s, u"incluir-dfe"_s, numero, u"1"_s, u"--arquivo"_s,
                                       f.fileName(), u"--empresa"_s, u"1"_s});
    ASSERT_EQ(incluido.Codigo, 0) << incluido.Erro.toStdString();
    EXPECT_TRUE(incluido.Saida.startsWith("Evento registrado: sequência 1, protocolo "))
        << incluido.Saida.constData();
    // A single incluir-dfe event stores one MDFE_EVENTO_DFE row per document in infDoc.
    EXPECT_EQ(Valor(u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE WHERE ID_MDFE = ?"_s, {FNumero}).toInt(), 2);

    // Refused locally: exit 1, nothing stored.
    const TResultado repetido =
        Rodar({u"evento"_s, u"incluir-dfe"_s, numero, u"1"_s, u"--municipio-carregamento"_s, u"3106200"_s,
               u"--nfe"_s, nfe1 + u":4106902"_s, u"--empresa"_s, u"1"_s});
    // nfe1 was already included by the event above, so this is refused before anything is sent.
    EXPECT_EQ(repetido.Codigo, 1);
    EXPECT_TRUE(repetido.Erro.contains(u"A NF-e já foi incluída neste MDF-e por outro evento."_s))
        << repetido.Erro.toStdString();
    // Refused by the SEFAZ: exit 1 with its code, nothing stored.
    const TResultado outraUF =
        Rodar({u"evento"_s, u"incluir-dfe"_s, numero, u"1"_s, u"--municipio-carregamento"_s, u"3550308"_s,
               u"--nfe"_s, ChaveDocumento(u"55"_s, 13) + u":4106902"_s, u"--empresa"_s, u"1"_s, u"--json"_s});
    EXPECT_EQ(outraUF.Codigo, 1);
    const QJsonObject o = QJsonDocument::fromJson(outraUF.Saida).object();
    EXPECT_FALSE(o[u"ok"_s].toBool());
    // A refusal by the SEFAZ still writes JSON on standard output, with ok false and its code
    // inside mensagem.
    EXPECT_TRUE(o[u"mensagem"_s].toString().contains(u"Código:456"_s)) << outraUF.Saida.constData();
    // Neither refusal added an event: only the first inclusion is stored.
    EXPECT_EQ(Eventos(FNumero), u"INCDFE 1"_s);

    // Wrong usage: exit 2.
    EXPECT_EQ(Rodar({u"evento"_s, u"--empresa"_s, u"1"_s}).Codigo, 2);
    EXPECT_EQ(Rodar({u"evento"_s, u"desconhecido"_s, numero, u"1"_s, u"--empresa"_s, u"1"_s}).Codigo, 2);
    // pagamento is given without its second positional argument.
    EXPECT_EQ(Rodar({u"evento"_s, u"pagamento"_s, numero, u"--empresa"_s, u"1"_s}).Codigo, 2);
    // A manifest not in the database has nothing to register events on.
    EXPECT_EQ(Rodar({u"evento"_s, u"incluir-condutor"_s, u"999"_s, u"1"_s, u"--nome"_s, u"JOSE"_s, u"--cpf"_s,
                     u"52998224725"_s, u"--empresa"_s, u"1"_s})
                  .Codigo,
              1);
}
