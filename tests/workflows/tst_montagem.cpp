// A stored manifest becomes the document: the component configuration from
// the company's row, and the mapping of every row of a road manifest
// composed through the editing record sets. The document written from it,
// signed by xmlsec1, is valid for the official schemas.
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFileInfo>

#include "MDFeTeste.h"
#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/io/TSignatureW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "tests/data/BancoTeste.h"
#include "tests/mdfe/io/Conformidade.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Tests TdtmMDFE against one embedded database that the whole suite shares. Each test starts from
// the same state: the MDFE and CERTIFICADO_CONFIG tables are emptied, company 1 is inserted and
// loaded into the emitter, and a new TdtmMDFE is built over the connection, the emitter, the
// database's data protection and a temporary folder. Configuration tests store a
// CERTIFICADO_CONFIG row, call Configurar on a fresh TConfiguracoesMDFe, and check the settings
// and that the row's query is closed afterwards. Assembly tests compose a manifest, then call
// AbrirLeitura before PreencherMDFe, which fills a TMDFe. Some then write it with TMDFeW, add an
// empty signature, sign it with xmlsec1 and validate it with xmllint.
class TMontagem : public ::testing::Test
{
protected:
    // One database serves every test. Per test, only MDFE and CERTIFICADO_CONFIG are cleared
    // directly, so rows in other tables go only if deletions from those two tables cascade to
    // them.
    static void SetUpTestSuite() { sBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado); }
    static void TearDownTestSuite() { sBanco.reset(); }

    // An ASSERT that fails here ends SetUp, and gtest then skips the test body, so no test runs
    // with a half-built emitter or Dtm.
    void SetUp() override
    {
        // The time-zone configuration is a shared instance that outlives each test, so its mode is
        // put back to tzPCN before every test.
        TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        // ComporManifesto is expected to return number 1, which holds only while MDFE starts
        // empty.
        sBanco->Exec(u"DELETE FROM MDFE"_s);
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        InserirEmpresa(*sBanco, 1, 1);
        Emitente.SetConexao(&sBanco->Dtm());
        Emitente.IniciarEmitente(1);
        ASSERT_EQ(Emitente.ID(), 1);
        // QTemporaryDir can fail to create its folder; Dtm's DOCUMENTOS folders are created under
        // this path, so the test stops here if there is none.
        ASSERT_TRUE(Pasta.isValid());
        // Dtm keeps pointers to the connection, to Emitente and to the protection, so it is built
        // only after the emitter is started on company 1.
        Dtm = std::make_unique<TdtmMDFE>(&sBanco->Dtm(), &Emitente, &sBanco->Protecao(), Pasta.path());
    }

    // Stores company 1's row for model 58 with the certificate and proxy passwords protected by
    // the database's key. The e-mail password is stored unprotected. The serial number, proxy host
    // and proxy user carry surrounding blanks, which Configurar is expected to drop. aAmbiente is
    // bound to ID_TIPO_AMBIENTE, and an invalid QVariant stores NULL.
    void InserirConfiguracao(const QVariant& aAmbiente, const QString& aSenha = u"senha do pfx"_s)
    {
        // The same protection instance that Dtm received encrypts the values here, so Configurar
        // can read them back in clear.
        TProtecaoDados& p = sBanco->Protecao();
        sBanco->Exec(
            u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
            u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE, WS_PROXY_HOST, "
            u"WS_PROXY_PORTA, WS_PROXY_USUARIO, WS_PROXY_SENHA, EMAIL_SERVIDOR, EMAIL_PORTA, "
            u"EMAIL_USUARIO, EMAIL_SENHA, EMAIL_SENHA_SEGURA) "
            u"VALUES (1, 58, 1, ' 0a1b2c ', ?, 'MG', ?, ' proxy.local ', 3128, ' joao ', ?, "
            u"'smtp.local', 587, 'mdfe', ?, 'S')"_s,
            {p.Proteger(aSenha), aAmbiente, p.Proteger(u"senha do proxy"_s), u"senha antiga em claro"_s});
        // A second model's row is not the manifest's.
        sBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                     u"CERTIFICADO_NUMERO, ID_TIPO_AMBIENTE) VALUES (1, 67, 1, 'OUTRO', 0)"_s);
    }

    // Static so that SetUpTestSuite and TearDownTestSuite can reach it. Tests reach it only
    // through the fixture.
    static std::unique_ptr<TBancoTeste> sBanco;
    // A new folder for each test, removed when the fixture is destroyed.
    QTemporaryDir Pasta;
    TEmitenteClass Emitente;
    // Declared after Pasta and Emitente, so it is destroyed before them, while the emitter it
    // points to still exists.
    std::unique_ptr<TdtmMDFE> Dtm;
};

std::unique_ptr<TBancoTeste> TMontagem::sBanco;

TEST_F(TMontagem, ConfigurarGivesTheCompanySettingsWithPasswordsInClear)
{
    // Code 0 for the environment, expected below to become production.
    InserirConfiguracao(0);
    TConfiguracoesMDFe c;
    Dtm->Configurar(c);
    // Configurar itself is expected to create the three DOCUMENTOS folders under the temporary
    // path.
    for (const QString& pasta : {u"DOCUMENTOS/PDF"_s, u"DOCUMENTOS/ARQUIVOS"_s, u"DOCUMENTOS/TMP"_s})
        EXPECT_TRUE(QFileInfo(QDir(Pasta.path()).filePath(pasta)).isDir()) << qPrintable(pasta);
    EXPECT_FALSE(QFileInfo::exists(Dtm->PastaSchemas())) << "the schemas are installed, never created";
    EXPECT_EQ(c.Arquivos().PathMDFe(), Dtm->PastaArquivos());
    // The file path is given with a trailing separator, so that file names can be appended to it
    // directly.
    EXPECT_TRUE(c.Arquivos().PathMDFe().endsWith(u'/'));
    EXPECT_EQ(c.Arquivos().PathSalvar(), Dtm->PastaTMP());
    // The schema path is derived from the same folder and must match while the folder itself is
    // never created.
    EXPECT_EQ(c.Arquivos().PathSchemas(), QDir(Pasta.path()).filePath(u"SCHEMAS/MDFE/3.0/"_s));
    EXPECT_TRUE(c.Arquivos().SepararPorMes());
    EXPECT_EQ(c.Geral().VersaoDF(), TVersaoMDFe::ve300);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsXmlSec);
    EXPECT_EQ(c.WebServices().TimeOut(), 18000);
    EXPECT_EQ(c.WebServices().Tentativas(), 10);
    // The stored ' 0a1b2c ' comes back trimmed and upper-cased.
    EXPECT_EQ(c.Certificados().NumeroSerie(), u"0A1B2C"_s);
    EXPECT_EQ(c.Certificados().Senha(), QByteArray("senha do pfx"));
    EXPECT_EQ(c.WebServices().UF(), u"MG"_s);
    EXPECT_EQ(c.WebServices().Ambiente(), TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(c.WebServices().ProxyHost(), u"proxy.local"_s);
    // PORTA is stored as the integer 3128 but is given to the component as text.
    EXPECT_EQ(c.WebServices().ProxyPort(), u"3128"_s);
    EXPECT_EQ(c.WebServices().ProxyUser(), u"joao"_s);
    EXPECT_EQ(c.WebServices().ProxyPass(), u"senha do proxy"_s);
    // EMAIL_SENHA was stored without protection and must come back unchanged, not fail to decrypt.
    EXPECT_EQ(Dtm->EmailConfig().Senha, u"senha antiga em claro"_s) << "a value stored before protection";
    EXPECT_EQ(Dtm->EmailConfig().Porta, u"587"_s);
    EXPECT_TRUE(Dtm->EmailConfig().SSL);
    EXPECT_EQ(Dtm->PathPDF(), Dtm->PastaPDF());
    // After Configurar returns, the query over the configuration row must be closed.
    EXPECT_FALSE(Dtm->qryCERTIFICADO_CONFIG()->Ativo());
}

TEST_F(TMontagem, EnvironmentCodes)
{
    // Each case first sets Anterior on the component, so the test can tell whether Configurar
    // replaced the value. Code 0 must make homologation into production. Code 1 and NULL must make
    // production into homologation. The unknown code 7 must end as production.
    const struct
    {
        QVariant Codigo;
        TpcnTipoAmbiente Anterior;
        TpcnTipoAmbiente Esperado;
    } casos[] = {
        {0, TpcnTipoAmbiente::taHomologacao, TpcnTipoAmbiente::taProducao},
        {1, TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao},
        {QVariant(), TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao},
        {7, TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taProducao},
    };
    for (const auto& caso : casos) {
        // An invalid QVariant prints as an empty label in the trace.
        SCOPED_TRACE(caso.Codigo.toString().toStdString());
        // The fixture clears the table only once per test, so each round clears it again before
        // inserting the same company and model.
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        InserirConfiguracao(caso.Codigo);
        TConfiguracoesMDFe c;
        c.WebServices().SetAmbiente(caso.Anterior);
        Dtm->Configurar(c);
        EXPECT_EQ(c.WebServices().Ambiente(), caso.Esperado);
    }
    // Without a configuration row the proxy port stays empty, not "0".
    sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
    // A row with only its keys leaves every other column NULL.
    sBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG) VALUES (1, 58, 1)"_s);
    {
        TConfiguracoesMDFe c;
        Dtm->Configurar(c);
        // A NULL port yields an empty string, not the text of a zero.
        EXPECT_EQ(c.WebServices().ProxyPort(), QString());
        EXPECT_EQ(c.WebServices().Ambiente(), TpcnTipoAmbiente::taHomologacao);
    }
}

// The zone of the configuration row reaches the component (and with it every
// date-time written) and the editor's clock, whatever the machine's zone.
TEST_F(TMontagem, TimeZoneOfTheConfigurationRow)
{
    // Mode 1 gives tzPCN, whose January offset for MG is -03:00. Mode 2 gives tzManual, with the
    // manual values 0, 2 and 3 expected as -02:00, -04:00 and -05:00. Mode 0 and NULL both give
    // tzSistema, whose expected offset is the machine's own offset at 15 January 2024 08:30 local
    // time.
    const struct
    {
        QVariant Modo;
        QVariant Manual;
        TTimeZoneModoDeteccao Esperado;
        QString Fuso; // the offset of a January clock in MG, the company's state
    } casos[] = {
        {1, QVariant(), TTimeZoneModoDeteccao::tzPCN, u"-03:00"_s},
        {2, 0, TTimeZoneModoDeteccao::tzManual, u"-02:00"_s},
        {2, 2, TTimeZoneModoDeteccao::tzManual, u"-04:00"_s},
        {2, 3, TTimeZoneModoDeteccao::tzManual, u"-05:00"_s},
        {0, 3, TTimeZoneModoDeteccao::tzSistema,
         TextoDeslocamento(QDateTime(QDate(2024, 1, 15), QTime(8, 30)).offsetFromUtc())},
        {QVariant(), QVariant(), TTimeZoneModoDeteccao::tzSistema,
         TextoDeslocamento(QDateTime(QDate(2024, 1, 15), QTime(8, 30)).offsetFromUtc())},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Modo.toString().toStdString() + " " + caso.Manual.toString().toStdString());
        sBanco->Exec(u"DELETE FROM CERTIFICADO_CONFIG"_s);
        // The environment code does not matter here. The UPDATE below then sets the zone columns
        // on the model 58 row only, leaving the model 67 row alone.
        InserirConfiguracao(1);
        sBanco->Exec(
            u"UPDATE CERTIFICADO_CONFIG SET TIME_ZONE_MODO = ?, TIME_ZONE_MANUAL = ? WHERE ID_MODELO = 58"_s,
            {caso.Modo, caso.Manual});
        TConfiguracoesMDFe c;
        Dtm->Configurar(c);
        EXPECT_EQ(c.WebServices().TimeZoneConf().ModoDeteccao(), caso.Esperado);
        // The component's setting and the editor's clock must agree on the mode.
        EXPECT_EQ(Dtm->FusoHorario().ModoDeteccao(), caso.Esperado);
        const QDateTime relogio(QDate(2024, 1, 15), QTime(8, 30));
        // SufixoNoFuso turns a local clock into the offset text of the configured zone.
        EXPECT_EQ(Dtm->SufixoNoFuso(relogio), caso.Fuso);
        // An instant from the authorizer becomes the clock of that zone.
        const QDateTime instante(QDate(2024, 1, 15), QTime(11, 30), Qt::UTC);
        // With tzPCN, 11:30 UTC is expected to come back as 08:30 on 15 January with no offset
        // attached. Adding the zone's -03:00 back gives 11:30 UTC again, which is what the check
        // below rebuilds and compares.
        const QDateTime guardado = Dtm->RelogioNoFuso(instante);
        EXPECT_FALSE(TemInstante(guardado));
        EXPECT_EQ(QDateTime(guardado.date(), guardado.time(), Qt::OffsetFromUTC,
                            DeslocamentoFusoHorario(u"MG"_s, guardado, Dtm->FusoHorario()))
                      .toMSecsSinceEpoch(),
                  instante.toMSecsSinceEpoch());
        // A new manifest's clock: now, in that zone.
        const QDateTime agora = Dtm->AgoraNoFuso();
        // The expected clock is now in UTC moved to the zone's offset for MG under Dtm's zone
        // setting.
        const QDateTime esperado = QDateTime::currentDateTimeUtc().toOffsetFromUtc(
            DeslocamentoFusoHorario(u"MG"_s, QDateTime::currentDateTimeUtc(), Dtm->FusoHorario()));
        // Both clocks are read as UTC so that only their date and time fields are compared. The 5
        // seconds allow for the time between the two readings of the current time.
        EXPECT_LE(std::abs(QDateTime(agora.date(), agora.time(), Qt::UTC)
                               .secsTo(QDateTime(esperado.date(), esperado.time(), Qt::UTC))),
                  5);
    }
    // The query is still closed after repeated calls to Configurar.
    EXPECT_FALSE(Dtm->qryCERTIFICADO_CONFIG()->Ativo());
}

TEST_F(TMontagem, PasswordOfAnotherKeyStopsAndClosesTheRow)
{
    // A second protection instance with its own key file in the temporary folder. What it encrypts
    // cannot be opened with the database's key.
    TProtecaoDados outra(QDir(Pasta.path()).filePath(u"outra.chave"_s));
    sBanco->Exec(
        u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, CERTIFICADO_SENHA) "
        u"VALUES (1, 58, 1, ?)"_s,
        {outra.Proteger(u"x"_s)});
    TConfiguracoesMDFe c;
    // The failed decryption surfaces as EKarvoDataException out of Configurar.
    EXPECT_THROW(Dtm->Configurar(c), EKarvoDataException);
    // Even when Configurar throws, the configuration query must be left closed.
    EXPECT_FALSE(Dtm->qryCERTIFICADO_CONFIG()->Ativo());
}

TEST_F(TMontagem, MissingManifestIsNotFound)
{
    // No manifest 99 exists in the emptied table, so opening it reports false instead of throwing.
    EXPECT_FALSE(Dtm->AbrirLeitura(99, 1));
}

TEST_F(TMontagem, RoadManifestMapsEveryRow)
{
    InserirConfiguracao(1);
    // Composes a manifest through Dtm's record sets. In the empty table it gets number 1.
    const int numero = ComporManifesto(*Dtm);
    ASSERT_EQ(numero, 1);
    ASSERT_TRUE(Dtm->AbrirLeitura(numero, 1));
    TMDFe m;
    // PreencherMDFe reads the manifest opened by AbrirLeitura, so it comes after a successful
    // open.
    Dtm->PreencherMDFe(m);

    EXPECT_EQ(m.Ide.cUF, 31);
    EXPECT_EQ(m.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    // ID_TIPO_TRANSPORTADOR is left empty in the composed manifest and maps to ttNenhum.
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttNenhum) << "empty carrier kind";
    EXPECT_EQ(m.Ide.modelo, u"58"_s);
    EXPECT_EQ(m.Ide.serie, 1);
    EXPECT_EQ(m.Ide.nMDF, 1);
    EXPECT_EQ(m.Ide.cMDF, 1);
    EXPECT_EQ(m.Ide.verProc, u"1.0"_s);
    EXPECT_EQ(m.Ide.UFIni, u"MG"_s) << "fixed-length column without its trailing blanks";
    EXPECT_EQ(m.Ide.UFFim, u"PR"_s);
    EXPECT_FALSE(m.Ide.dhIniViagem.isValid()) << "the start of the trip is not sent";
    ASSERT_EQ(m.Ide.infMunCarrega.Count(), 2);
    EXPECT_EQ(m.Ide.infMunCarrega[0].cMunCarrega, 3106200) << "in DTHR order";
    EXPECT_EQ(m.Ide.infMunCarrega[0].xMunCarrega, u"Belo Horizonte"_s);
    ASSERT_EQ(m.Ide.infPercurso.Count(), 1);
    EXPECT_EQ(m.Ide.infPercurso[0].UFPer, u"SP"_s);

    EXPECT_EQ(m.emit.CNPJCPF, u"11222333000181"_s);
    EXPECT_EQ(m.emit.IE, u"0623079040081"_s);
    EXPECT_EQ(m.emit.xNome, u"TRANSPORTES TESTE LTDA"_s);
    EXPECT_EQ(m.emit.xFant, u"TESTE"_s);
    EXPECT_EQ(m.emit.enderEmit.xLgr, u"RUA DOS TESTES"_s);
    EXPECT_EQ(m.emit.enderEmit.cMun, 3106200);
    EXPECT_EQ(m.emit.enderEmit.xMun, u"Belo Horizonte"_s);
    EXPECT_EQ(m.emit.enderEmit.CEP, 30130010);
    EXPECT_EQ(m.emit.enderEmit.UF, u"MG"_s);
    EXPECT_EQ(m.emit.enderEmit.fone, u"3133334444"_s);

    const Trodo& r = m.rodo;
    EXPECT_EQ(r.infANTT.RNTRC, u"12345678"_s);
    ASSERT_EQ(r.infANTT.infCIOT.Count(), 1);
    EXPECT_EQ(r.infANTT.infCIOT[0].CIOT, u"123456789012"_s);
    EXPECT_EQ(r.infANTT.infCIOT[0].CNPJCPF, u"11444777000161"_s);
    ASSERT_EQ(r.infANTT.infContratante.Count(), 1);
    ASSERT_EQ(r.infANTT.valePed.disp.Count(), 1);
    EXPECT_EQ(r.infANTT.valePed.disp[0].nCompra, u"000123"_s);
    EXPECT_DOUBLE_EQ(r.infANTT.valePed.disp[0].vValePed, 150.75);
    EXPECT_EQ(r.veicTracao.placa, u"ABC1D23"_s);
    // 1500.5 and 1501.5 round half to even, giving 1500 and 1502, not always upward.
    EXPECT_EQ(r.veicTracao.tara, 1500) << "1500.5 rounds to the even neighbour";
    EXPECT_EQ(r.veicTracao.capKG, 20000);
    EXPECT_EQ(r.veicTracao.tpRod, TpcteTipoRodado::trCavaloMecanico);
    EXPECT_EQ(r.veicTracao.tpCar, TpcteTipoCarroceria::tcFechada);
    ASSERT_EQ(r.veicTracao.condutor.Count(), 2);
    EXPECT_EQ(r.veicTracao.condutor[0].CPF, u"12345678909"_s);
    EXPECT_EQ(r.veicTracao.condutor[0].xNome, u"ANA SILVA"_s);
    ASSERT_EQ(r.veicReboque.Count(), 1);
    EXPECT_EQ(r.veicReboque[0].tara, 1502) << "1501.5 rounds to the even neighbour";
    EXPECT_EQ(r.veicReboque[0].tpCar, TpcteTipoCarroceria::tcGraneleira);

    ASSERT_EQ(m.infDoc.infMunDescarga.Count(), 2);
    const auto& curitiba = m.infDoc.infMunDescarga[0];
    EXPECT_EQ(curitiba.cMunDescarga, 4106902);
    EXPECT_EQ(curitiba.xMunDescarga, u"Curitiba"_s);
    ASSERT_EQ(curitiba.infCTe.Count(), 2);
    EXPECT_EQ(curitiba.infNFe.Count(), 0);
    ASSERT_EQ(curitiba.infCTe[0].infUnidTransp.Count(), 1);
    const auto& unidade = curitiba.infCTe[0].infUnidTransp[0];
    EXPECT_EQ(unidade.tpUnidTransp, TpcnUnidTransp::utRodoTracao);
    EXPECT_EQ(unidade.idUnidTransp, u"ABC1D23"_s);
    ASSERT_EQ(unidade.lacUnidTransp.Count(), 1);
    EXPECT_EQ(unidade.lacUnidTransp[0].nLacre, u"LU1"_s);
    ASSERT_EQ(unidade.infUnidCarga.Count(), 1);
    EXPECT_EQ(unidade.infUnidCarga[0].idUnidCarga, u"CONT123"_s);
    EXPECT_EQ(unidade.infUnidCarga[0].lacUnidCarga.Count(), 1);
    // The second unloading town holds one CT-e, which gives the total of 3 with Curitiba's two.
    EXPECT_EQ(m.infDoc.infMunDescarga[1].infCTe.Count(), 1);

    EXPECT_EQ(m.tot.qCTe, 3);
    EXPECT_EQ(m.tot.qNFe, 0);
    EXPECT_DOUBLE_EQ(m.tot.vCarga, 12345.67);
    EXPECT_EQ(m.tot.cUnid, TUnidMed::uKG);
    EXPECT_DOUBLE_EQ(m.tot.qCarga, 5000.5);
    ASSERT_EQ(m.lacres.Count(), 2);
    EXPECT_EQ(m.lacres[0].nLacre, u"L1"_s);
    ASSERT_EQ(m.seg.Count(), 1);
    EXPECT_EQ(m.seg[0].CNPJCPF, u"11222333000181"_s);
    EXPECT_EQ(m.seg[0].nApol, u"AP123"_s);
    ASSERT_EQ(m.seg[0].aver.Count(), 2);
    EXPECT_EQ(m.infAdic.infCpl, u"MANIFESTO DE TESTE"_s);
    // The composed manifest may hold download parties, but none reach the document.
    EXPECT_EQ(m.autXML.Count(), 0) << "download parties are not sent";

    // Written, signed and judged by the official schemas.
    m.infMDFe.versao = 3.00;
    TMDFeW w(m);
    ASSERT_TRUE(w.GerarXml()) << qPrintable(w.Gerador().ListaDeAlertas.join(u'\n'));
    // An empty signature whose URI is the Id without its first four characters. Its XML is placed
    // just before the closing MDFe tag, so that xmlsec1 has a Signature template to fill.
    TSignature vazia;
    vazia.URI = m.infMDFe.Id.mid(4);
    TSignatureW s(vazia);
    s.GerarXML();
    QString texto = w.Gerador().ArquivoFormatoXML;
    texto.replace(u"</MDFe>"_s, s.Gerador().ArquivoFormatoXML + u"</MDFe>"_s);
    // A UTF-8 XML declaration is prefixed to match the toUtf8 bytes given to xmlsec1.
    const QByteArray assinado =
        conformidade::AssinarComXmlsec("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto.toUtf8());
    // An empty string means xmllint reported no errors.
    EXPECT_EQ(conformidade::ValidarComXmllint(assinado, conformidade::CaminhoEsquema(u"mdfe_v3.00.xsd"_s)),
              QString());
    // The road modal is cut out of the signed document and checked against its own schema.
    EXPECT_EQ(
        conformidade::ValidarComXmllint(conformidade::ExtrairModal(assinado, u"rodo"_s),
                                        conformidade::CaminhoEsquema(u"mdfeModalRodoviario_v3.00.xsd"_s)),
        QString());
}

// A manifest stored with every group of today's road rules: CIOT without
// its code, foreign contracting party and one with a contract, toll voucher
// type and vehicle category, a payment in instalments by PIX and one in cash
// to a bank, the predominant product with full-load points by CEP and by
// coordinates, later loading. Assembled, written, signed and judged by the
// official schemas.
TEST_F(TMontagem, EveryRoadGroupOfTodayIsAssembledAndValid)
{
    InserirConfiguracao(1);
    // Starts from the same composed manifest. The statements below extend its rows and add new
    // ones.
    const int numero = ComporManifesto(*Dtm);
    ASSERT_EQ(numero, 1);
    // Due dates are set relative to today, so the instalments lie 30 and 60 days ahead whatever
    // day the test runs.
    const QDate hoje = QDate::currentDate();
    // The stored values come back normalized: the masked CPF '123.456.789-09' becomes 12345678909,
    // and 'sem gtin' becomes SEM GTIN. The loading point uses type 0 with a CEP and the unloading
    // point uses type 1 with coordinates, so the unloading point must have no CEP. EMI_N_PROP_TIPO
    // 1 maps to tpTACIndependente.
    sBanco->Exec(u"UPDATE MDFE SET PROD_PRED_TP_CARGA = '05', PROD_PRED_XPROD = 'PECAS DE AUTOMOVEIS', "
                 u"PROD_PRED_CEAN = 'sem gtin', PROD_PRED_NCM = '87082999', LOTACAO = 'S', "
                 u"LOTACAO_CARREGA_TIPO = 0, LOTACAO_CARREGA_CEP = '30130010', LOTACAO_DESCARREGA_TIPO = 1, "
                 u"LOTACAO_DESCARREGA_LATITUDE = -23.550520, LOTACAO_DESCARREGA_LONGITUDE = -46.633308, "
                 u"VALEPED_CATEG_COMB_VEIC = '02', IND_CARREGA_POSTERIOR = 'N', EMI_N_PROP = 'S', "
                 u"EMI_N_PROP_CPF_CNPJ = '123.456.789-09', EMI_N_PROP_RNTRC = '12345678', "
                 u"EMI_N_PROP_RZSOCIAL = 'JOAO DA SILVA', EMI_N_PROP_IE = 'ISENTO', EMI_N_PROP_UF = 'MG', "
                 u"EMI_N_PROP_TIPO = 1, ID_TIPO_TRANSPORTADOR = 1 WHERE ID_MDFE = 1"_s);
    // A CIOT with an empty code is still kept, as the second infCIOT, with its masked document
    // stripped to digits.
    sBanco->Exec(u"INSERT INTO MDFE_CIOT (ID_EMPRESA, ID_MDFE, ID_SERIE, CIOT, CNPJ) "
                 u"VALUES (1, 1, 1, '', '123.456.789-09')"_s);
    // Updates the contracting party already stored by ComporManifesto, adding a contract to it.
    sBanco->Exec(u"UPDATE MDFE_CONTRATANTES SET XNOME = 'CLIENTE LTDA', NRO_CONTRATO = 'CT-2026/1', "
                 u"V_CONTRATO_GLOBAL = 250000 WHERE ID_MDFE = 1"_s);
    // With ESTRANGEIRO 'S', the CNPJ column's value goes to idEstrangeiro and CNPJCPF stays empty.
    sBanco->Exec(u"INSERT INTO MDFE_CONTRATANTES (ID_EMPRESA, ID_MDFE, ID_SERIE, CNPJ, XNOME, ESTRANGEIRO) "
                 u"VALUES (1, 1, 1, 'PASSPORT123', 'ACME S.A.', 'S')"_s);
    sBanco->Exec(u"UPDATE MDFE_VALEPEDAGIO SET TP_VALE_PED = '01' WHERE ID_MDFE = 1"_s);
    // Payment 1 is in instalments (IND_PAG 1) with an advance, uses TP_ANTECIP 2
    // (tanPermiteConfirmacao) and is paid by PIX (BANC_TIPO 2), so no bank code is expected.
    sBanco->Exec(u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, XNOME, CNPJCPF, V_CONTRATO, "
                 u"IND_ALTO_DESEMP, IND_PAG, V_ADIANT, IND_ANTECIPA_ADIANT, TP_ANTECIP, BANC_TIPO, PIX) "
                 u"VALUES (1, 1, 1, 1, 'CLIENTE LTDA', '11.444.777/0001-61', 1000, 'S', 1, 200, 'S', 2, 2, "
                 u"'+5531999990000')"_s);
    // Component rows go in by column position. The second row's 200 is expected as Comp[1].
    sBanco->Exec(u"INSERT INTO MDFE_PAG_COMP VALUES (1, 1, 1, 1, 1, '04', 800, NULL)"_s);
    sBanco->Exec(u"INSERT INTO MDFE_PAG_COMP VALUES (1, 1, 1, 1, 2, '01', 200, NULL)"_s);
    // Stored numbers with a gap: the document numbers them 1, 2.
    sBanco->Exec(u"INSERT INTO MDFE_PAG_PRAZO VALUES (1, 1, 1, 1, 3, ?, 400)"_s, {hoje.addDays(60)});
    sBanco->Exec(u"INSERT INTO MDFE_PAG_PRAZO VALUES (1, 1, 1, 1, 1, ?, 400)"_s, {hoje.addDays(30)});
    // Payment 2 has no IND_PAG or TP_ANTECIP, so it is expected in cash with no advance. BANC_TIPO
    // 0 carries bank and agency.
    sBanco->Exec(
        u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, CNPJCPF, V_CONTRATO, BANC_TIPO, "
        u"COD_BANCO, COD_AGENCIA) VALUES (1, 1, 1, 2, '12345678909', 500, 0, '237', '1234')"_s);
    // Type '99' maps to tcpOutros and keeps its free description as xComp.
    sBanco->Exec(u"INSERT INTO MDFE_PAG_COMP VALUES (1, 1, 1, 2, 1, '99', 500, 'CARGA E DESCARGA')"_s);

    ASSERT_TRUE(Dtm->AbrirLeitura(numero, 1));
    TMDFe m;
    Dtm->PreencherMDFe(m);

    EXPECT_EQ(m.Ide.indCarregaPosterior, TIndicador::tiNao);
    const Tprop& prop = m.rodo.veicTracao.prop;
    EXPECT_EQ(prop.CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(prop.RNTRC, u"12345678"_s);
    EXPECT_EQ(prop.xNome, u"JOAO DA SILVA"_s);
    EXPECT_EQ(prop.IE, u"ISENTO"_s);
    EXPECT_EQ(prop.UF, u"MG"_s);
    EXPECT_EQ(prop.tpProp, TpcteProp::tpTACIndependente);
    const TinfANTT& antt = m.rodo.infANTT;
    ASSERT_EQ(antt.infCIOT.Count(), 2);
    QStringList ciots;
    for (int i = 0; i < antt.infCIOT.Count(); ++i)
        ciots << antt.infCIOT[i].CIOT + u"/"_s + antt.infCIOT[i].CNPJCPF;
    // The two CIOTs come from different rows and no order is asserted, so they are sorted before
    // comparing.
    ciots.sort();
    EXPECT_EQ(ciots, QStringList({u"/12345678909"_s, u"123456789012/11444777000161"_s}));
    ASSERT_EQ(antt.infContratante.Count(), 2);
    for (int i = 0; i < antt.infContratante.Count(); ++i) {
        const auto& c = antt.infContratante[i];
        // The parties are told apart by name, not by position.
        if (c.xNome == u"ACME S.A."_s) {
            EXPECT_EQ(c.idEstrangeiro, u"PASSPORT123"_s);
            EXPECT_TRUE(c.CNPJCPF.isEmpty());
        } else {
            EXPECT_EQ(c.CNPJCPF, u"11444777000161"_s);
            EXPECT_EQ(c.infContrato.NroContrato, u"CT-2026/1"_s);
            EXPECT_DOUBLE_EQ(c.infContrato.vContratoGlobal, 250000.0);
        }
    }
    ASSERT_EQ(antt.valePed.disp.Count(), 1);
    EXPECT_EQ(antt.valePed.disp[0].tpValePed, TTipoValePedMDFe::tvpTAG);
    EXPECT_EQ(antt.valePed.categCombVeic, TCategCombVeicMDFe::ccv02);
    ASSERT_EQ(antt.infPag.Count(), 2);
    const auto& prazo = antt.infPag[0];
    EXPECT_EQ(prazo.xNome, u"CLIENTE LTDA"_s);
    EXPECT_EQ(prazo.CNPJCPF, u"11444777000161"_s);
    EXPECT_DOUBLE_EQ(prazo.vContrato, 1000.0);
    EXPECT_EQ(prazo.indAltoDesemp, TIndicador::tiSim);
    EXPECT_EQ(prazo.indPag, TIndPagMDFe::ipPrazo);
    EXPECT_DOUBLE_EQ(prazo.vAdiant, 200.0);
    EXPECT_EQ(prazo.indAntecipaAdiant, TIndicador::tiSim);
    EXPECT_EQ(prazo.tpAntecip, TTipoAntecipMDFe::tanPermiteConfirmacao);
    EXPECT_EQ(prazo.infBanc.PIX, u"+5531999990000"_s);
    EXPECT_TRUE(prazo.infBanc.codBanco.isEmpty());
    ASSERT_EQ(prazo.Comp.Count(), 2);
    EXPECT_EQ(prazo.Comp[0].tpComp, TTipoCompMDFe::tcpFrete);
    EXPECT_DOUBLE_EQ(prazo.Comp[1].vComp, 200.0);
    ASSERT_EQ(prazo.infPrazo.Count(), 2);
    EXPECT_EQ(prazo.infPrazo[0].nParcela, 1);
    EXPECT_EQ(prazo.infPrazo[0].dVenc, hoje.addDays(30));
    EXPECT_EQ(prazo.infPrazo[1].nParcela, 2) << "numbered by position, not by the stored number";
    EXPECT_EQ(prazo.infPrazo[1].dVenc, hoje.addDays(60));
    const auto& vista = antt.infPag[1];
    EXPECT_EQ(vista.indPag, TIndPagMDFe::ipVista);
    EXPECT_EQ(vista.CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(vista.infBanc.codBanco, u"237"_s);
    EXPECT_EQ(vista.infBanc.codAgencia, u"1234"_s);
    EXPECT_EQ(vista.tpAntecip, TTipoAntecipMDFe::tanNenhum);
    ASSERT_EQ(vista.Comp.Count(), 1);
    EXPECT_EQ(vista.Comp[0].tpComp, TTipoCompMDFe::tcpOutros);
    EXPECT_EQ(vista.Comp[0].xComp, u"CARGA E DESCARGA"_s);
    EXPECT_EQ(m.prodPred.tpCarga, TTipoCargaMDFe::tcgCargaGeral);
    EXPECT_EQ(m.prodPred.xProd, u"PECAS DE AUTOMOVEIS"_s);
    EXPECT_EQ(m.prodPred.cEAN, u"SEM GTIN"_s);
    EXPECT_EQ(m.prodPred.NCM, u"87082999"_s);
    EXPECT_EQ(m.prodPred.infLotacao.infLocalCarrega.CEP, u"30130010"_s);
    EXPECT_DOUBLE_EQ(m.prodPred.infLotacao.infLocalDescarrega.latitude, -23.550520);
    EXPECT_DOUBLE_EQ(m.prodPred.infLotacao.infLocalDescarrega.longitude, -46.633308);
    EXPECT_TRUE(m.prodPred.infLotacao.infLocalDescarrega.CEP.isEmpty());

    m.infMDFe.versao = 3.00;
    TMDFeW w(m);
    ASSERT_TRUE(w.GerarXml()) << qPrintable(w.Gerador().ListaDeAlertas.join(u'\n'));
    TSignature vazia;
    vazia.URI = m.infMDFe.Id.mid(4);
    TSignatureW s(vazia);
    s.GerarXML();
    QString texto = w.Gerador().ArquivoFormatoXML;
    // Each new group must appear in the written XML before it is signed.
    EXPECT_TRUE(texto.contains(u"<prodPred>"_s)) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(u"<infPag>"_s));
    EXPECT_TRUE(texto.contains(u"<prop>"_s));
    texto.replace(u"</MDFe>"_s, s.Gerador().ArquivoFormatoXML + u"</MDFe>"_s);
    const QByteArray assinado =
        conformidade::AssinarComXmlsec("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto.toUtf8());
    EXPECT_EQ(conformidade::ValidarComXmllint(assinado, conformidade::CaminhoEsquema(u"mdfe_v3.00.xsd"_s)),
              QString());
    EXPECT_EQ(
        conformidade::ValidarComXmllint(conformidade::ExtrairModal(assinado, u"rodo"_s),
                                        conformidade::CaminhoEsquema(u"mdfeModalRodoviario_v3.00.xsd"_s)),
        QString());

    // A payment deleted takes its components and instalments; the manifest its payments.
    sBanco->Exec(u"DELETE FROM MDFE_PAG WHERE ID_MDFE = 1 AND ID_PAG = 1"_s);
    EXPECT_EQ(sBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO WHERE ID_MDFE = 1"_s), 0);
    sBanco->Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 1"_s);
    EXPECT_EQ(sBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_COMP"_s), 0);
}

TEST_F(TMontagem, CodedColumnsAndTheKindOfEmitter)
{
    // The second argument is passed to ComporManifesto as given. The returned number is still
    // expected to be 1.
    const int numero = ComporManifesto(*Dtm, 1);
    ASSERT_EQ(numero, 1);
    // CT-e rows of the same manifest: a carrier of its own cargo lists NF-e only.
    sBanco->Exec(
        u"INSERT INTO MDFE_CTE (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CHAVE, ID_IND_REENTREGA, ID_CIDADES_UF, "
        u"ID_CIDADES_IBGE) VALUES (1, 1, 1, ?, 'N', 'PR', 4106902)"_s,
        {ChaveDocumento(u"57"_s, 5)});
    // The cases run in order on the same row and their updates add up, so each case sees the
    // columns set by the ones before it. For example, "emitter kind 1" runs with unit 1 and
    // contingency already stored.
    const struct
    {
        const char* Nome;
        const char* Coluna;
        QVariant Valor;
        std::function<void(const TMDFe&)> Conferir;
    } casos[] = {
        {"carrier kind 2", "ID_TIPO_TRANSPORTADOR", 2,
         [](const TMDFe& m) { EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttCTC); }},
        {"unit 2 is TON", "TOTF_COD_UNIDADE", 2,
         [](const TMDFe& m) { EXPECT_EQ(m.tot.cUnid, TUnidMed::uTON); }},
        {"unit 1 is KG", "TOTF_COD_UNIDADE", 1,
         [](const TMDFe& m) { EXPECT_EQ(m.tot.cUnid, TUnidMed::uKG); }},
        {"contingency", "ID_FORMA_EMISSAO", 1,
         [](const TMDFe& m) { EXPECT_EQ(m.Ide.tpEmis, TpcnTipoEmissao::teContingencia); }},
        {"emitter kind 1", "ID_TIPO_EMITENTE", 1,
         [](const TMDFe& m) {
             // With emitter kind 1 only NF-e are counted: 3 in all, 2 of them in the first
             // unloading town.
             EXPECT_EQ(m.tot.qNFe, 3);
             EXPECT_EQ(m.tot.qCTe, 0);
             EXPECT_EQ(m.infDoc.infMunDescarga[0].infNFe.Count(), 2);
             EXPECT_EQ(m.infDoc.infMunDescarga[0].infCTe.Count(), 0);
             EXPECT_EQ(m.infDoc.infMunDescarga[0].infNFe[0].infUnidTransp[0].infUnidCarga[0].idUnidCarga,
                       u"4567"_s);
         }},
        {"emitter kind 2 carries no documents", "ID_TIPO_EMITENTE", 2,
         [](const TMDFe& m) {
             // Kind 2 lists no documents but keeps both unloading towns.
             EXPECT_EQ(m.tot.qNFe + m.tot.qCTe, 0);
             EXPECT_EQ(m.infDoc.infMunDescarga.Count(), 2);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // A column name cannot be a bound parameter, so it is put into the SQL text, while the
        // value is still bound.
        sBanco->Exec(u"UPDATE MDFE SET %1 = ? WHERE ID_MDFE = 1"_s.arg(QString::fromLatin1(caso.Coluna)),
                     {caso.Valor});
        ASSERT_TRUE(Dtm->AbrirLeitura(1, 1));
        TMDFe m;
        Dtm->PreencherMDFe(m);
        caso.Conferir(m);
    }
    // Only KG and TON are accepted today: a manifest stored with another
    // unit (M3 was the old default) is refused before anything is written.
    for (const QVariant& unidade :
         {QVariant(0), QVariant(3), QVariant(9), QVariant(QMetaType(QMetaType::Int))}) {
        SCOPED_TRACE(unidade.toString().toStdString());
        sBanco->Exec(u"UPDATE MDFE SET TOTF_COD_UNIDADE = ? WHERE ID_MDFE = 1"_s, {unidade});
        // Opening still succeeds. The unit is refused only when the TMDFe is filled.
        ASSERT_TRUE(Dtm->AbrirLeitura(1, 1));
        TMDFe m;
        try {
            Dtm->PreencherMDFe(m);
            // Reached only if PreencherMDFe returns normally, which counts as a failure.
            ADD_FAILURE() << "the unit should be refused";
        } catch (const EKarvoDataException& e) {
            EXPECT_EQ(e.Mensagem(), u"Unidade de medida do peso bruto inválida: use KG ou TON."_s);
        }
    }
}
