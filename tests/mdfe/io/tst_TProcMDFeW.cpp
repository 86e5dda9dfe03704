// Processed manifest for distribution: manifest plus protocol, gathered from
// files or from the protocol fields, with the alerts for what is missing.

#include <QFile>
#include <QTemporaryDir>

#include "Conformidade.h"
#include "ModelosTeste.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/io/TProcMDFeW.h"
#include "mdfe/io/TSignatureW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TTimeZoneConf.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests TProcMDFeW, which builds a processed manifest (mdfeProc) and leaves the text in
// Gerador().ArquivoFormatoXML and any problems in Gerador().ListaDeAlertas. It takes the manifest
// and its protocol from files (manifest, receipt answer, situation answer), from protocol fields,
// or from ready XML texts. The fixture writes input files into a fresh temporary directory and
// reads sample answers from the test data directory. When a part is missing, the tests expect
// GerarXML to return false, give named alerts and produce empty output.
const QString kChaveAmostra = u"35231005472475000102580200000700031636764375"_s;

// Each test gets its own QTemporaryDir, so reusing a file name such as recibo.xml only matters
// within one test.
class TProcMDFeWTest : public ::testing::Test
{
protected:
    // Runs before every test. The expected dhRecbto texts carry the -03:00 offset, even where the
    // test builds a QDateTime without a zone, so they depend on this detection mode.
    void SetUp() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN); }

    // Opening WriteOnly truncates an existing file, so writing recibo.xml again replaces it. The
    // path is returned even when opening fails, so a failed write appears later as a
    // file-not-found alert rather than here.
    QString Gravar(const QString& nome, const QByteArray& conteudo)
    {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(conteudo);
        return caminho;
    }
    // Returns an empty array when the sample cannot be opened, so a missing sample fails the test
    // through the writer's alerts.
    static QByteArray Dados(const QString& relativo)
    {
        QFile f(QStringLiteral(KARVO_TEST_DATA_DIR) + u"/"_s + relativo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A manifest whose key is the one of the receipt-answer samples.
    QString ManifestoDaAmostra()
    {
        return Gravar(
            u"mdfe.xml"_s,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
            "<infMDFe Id=\"MDFe" +
                kChaveAmostra.toLatin1() + "\" versao=\"3.00\"><ide><cUF>35</cUF></ide></infMDFe></MDFe>");
    }
    // Returns a copy of the alerts, so each call reflects the generator's state at that moment.
    static QStringList Alertas(const TProcMDFeW& p) { return p.Gerador().ListaDeAlertas; }

    QTemporaryDir pasta;
};

// An approved receipt answer for the manifest's key. GerarXML fills proc.chMDFe from the manifest
// and proc.nProt from the answer, which shows the writer changes the TProcMDFe it was given.
TEST_F(TProcMDFeWTest, ReciboComProtocoloDoManifesto)
{
    TProcMDFe proc;
    proc.Versao = u"3.00"_s;
    proc.PathMDFe = ManifestoDaAmostra();
    proc.PathRetConsReciMDFe = Gravar(u"recibo.xml"_s, Dados(u"respostas/retConsReci-autorizado.xml"_s));
    TProcMDFeW p(proc);
    ASSERT_TRUE(p.GerarXML()) << qPrintable(Alertas(p).join(u'\n'));
    EXPECT_EQ(proc.chMDFe, kChaveAmostra);
    EXPECT_EQ(proc.nProt, u"935230000069676"_s);
    const QString xml = p.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(xml.startsWith(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><MDFe xmlns="_s));
    EXPECT_TRUE(xml.contains(
        u"</MDFe><protMDFe versao=\"3.00\"><infProt Id=\"MDFe935230000069676\"><tpAmb>2</tpAmb>"_s));
    EXPECT_TRUE(xml.endsWith(u"</infProt></protMDFe></mdfeProc>"_s));
}

TEST_F(TProcMDFeWTest, ReciboSemProtocoloDoManifestoLevantaAlertas)
{
    // Both answers must end with exactly one alert for the missing protocol number and no output,
    // whether the number is absent or belongs to another key.
    for (const QString& resposta :
         {u"respostas/retConsReci-rejeitado.xml"_s, u"respostas/retConsReci-autorizado.xml"_s}) {
        TProcMDFe proc;
        proc.Versao = u"3.00"_s;
        // The rejected answer has no protocol number; the approved one is for
        // another key than this manifest's.
        proc.PathMDFe =
            resposta.contains(u"rejeitado"_s)
                ? ManifestoDaAmostra()
                : Gravar(u"outro.xml"_s, "<MDFe xmlns=\"x\"><infMDFe "
                                         "Id=\"MDFe35190312345678000195580010000001231000000010\"/></MDFe>");
        // In the second pass this replaces the first pass's recibo.xml.
        proc.PathRetConsReciMDFe = Gravar(u"recibo.xml"_s, Dados(resposta));
        TProcMDFeW p(proc);
        EXPECT_FALSE(p.GerarXML());
        ASSERT_EQ(Alertas(p).size(), 1) << qPrintable(resposta);
        EXPECT_TRUE(Alertas(p).first().contains(
            u"XR01/PROTOCOLO/MDFe(Numero do protocolo) - Nenhum valor informado"_s))
            << qPrintable(Alertas(p).first());
        EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.isEmpty());
    }
}

// Three cases. With no files at all, three alerts are expected. With only a missing receipt path,
// or only a missing situation path, exactly one alert is expected, named after the path that was
// given.
TEST_F(TProcMDFeWTest, ArquivosAusentes)
{
    // Neither a receipt path nor a situation path is set, which gives the combined RECIBO/SITUAÇÃO
    // alert.
    TProcMDFe semNada;
    semNada.PathMDFe = pasta.filePath(u"nao-existe.xml"_s);
    TProcMDFeW p(semNada);
    EXPECT_FALSE(p.GerarXML());
    const QString alertas = Alertas(p).join(u'\n');
    EXPECT_TRUE(alertas.contains(u"XR04/MDFe(MDFe) - Arquivo não encontrado"_s)) << qPrintable(alertas);
    EXPECT_TRUE(alertas.contains(u"XR01/ID/MDFe(Numero da chave do MDFe) - Nenhum valor informado"_s));
    EXPECT_TRUE(alertas.contains(u"XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado"_s));
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.isEmpty());

    TProcMDFe semRecibo;
    semRecibo.PathMDFe = ManifestoDaAmostra();
    semRecibo.PathRetConsReciMDFe = pasta.filePath(u"sem-recibo.xml"_s);
    TProcMDFeW q(semRecibo);
    EXPECT_FALSE(q.GerarXML());
    ASSERT_EQ(Alertas(q).size(), 1);
    EXPECT_TRUE(Alertas(q).first().contains(u"XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado"_s));

    TProcMDFe semSituacao;
    semSituacao.PathMDFe = ManifestoDaAmostra();
    semSituacao.PathRetConsSitMDFe = pasta.filePath(u"sem-situacao.xml"_s);
    TProcMDFeW s(semSituacao);
    EXPECT_FALSE(s.GerarXML());
    ASSERT_EQ(Alertas(s).size(), 1);
    EXPECT_TRUE(Alertas(s).first().contains(u"XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado"_s));
}

// A situation answer whose protMDFe is copied as it stands. A second answer, changed into a
// cancellation, is expected to take its receipt time and protocol number from the cancellation
// event.
TEST_F(TProcMDFeWTest, ConsultaDeSituacaoAutorizadaOuCancelada)
{
    const QByteArray autorizada =
        "<retConsSitMDFe versao=\"3.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo><cUF>35</cUF><protMDFe "
        "versao=\"3.00\"><infProt>"
        "<tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><chMDFe>35231005472475000102580200000700031636764375</"
        "chMDFe>"
        "<dhRecbto>2023-10-06T13:00:00-03:00</dhRecbto><nProt>935230000069676</nProt><digVal>ZGln</digVal>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso do "
        "MDF-e</xMotivo></infProt></protMDFe></retConsSitMDFe>";
    TProcMDFe proc;
    proc.Versao = u"3.00"_s;
    proc.PathMDFe = ManifestoDaAmostra();
    proc.PathRetConsSitMDFe = Gravar(u"sit.xml"_s, autorizada);
    TProcMDFeW p(proc);
    ASSERT_TRUE(p.GerarXML()) << qPrintable(Alertas(p).join(u'\n'));
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.contains(
        u"</MDFe><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><chMDFe>35231005472475000102580200000700031636764375</chMDFe><dhRecbto>2023-10-06T13:00:00-03:00</dhRecbto><nProt>935230000069676</nProt><digVal>ZGln</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></mdfeProc>"_s));

    QByteArray cancelada = autorizada;
    // The pattern ends with <cUF>, which only follows the top-level status, so the cStat 100
    // inside infProt is left alone. The 101 expected later can therefore only come from the
    // answer's top-level status.
    cancelada.replace("<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo><cUF>",
                      "<cStat>101</cStat><xMotivo>Cancelamento de MDF-e homologado</xMotivo><cUF>");
    // Adds a cancellation event after the protocol, with its own dhRecbto and nProt.
    cancelada.replace("</protMDFe>",
                      "</protMDFe><procEventoMDFe><infCanc><dhRecbto>2023-10-07T09:00:00-03:00</"
                      "dhRecbto><nProt>935230000070000</nProt></infCanc></procEventoMDFe>");
    TProcMDFe proc2;
    proc2.Versao = u"3.00"_s;
    proc2.PathMDFe = ManifestoDaAmostra();
    proc2.PathRetConsSitMDFe = Gravar(u"sit2.xml"_s, cancelada);
    TProcMDFeW q(proc2);
    ASSERT_TRUE(q.GerarXML());
    // digVal still comes from the original protocol, while the time, number and status come from
    // the cancellation.
    EXPECT_TRUE(q.Gerador().ArquivoFormatoXML.contains(
        u"<dhRecbto>2023-10-07T09:00:00-03:00</dhRecbto><nProt>935230000070000</nProt><digVal>ZGln</digVal><cStat>101</cStat>"_s));
}

// First part: the protocol is built from fields. A preset nProt is expected to come out empty, and
// the zone-less dhRecbto gains -03:00. Second part: ready texts with no file paths.
TEST_F(TProcMDFeWTest, CamposDoProtocoloETextosProntos)
{
    TProcMDFe proc;
    proc.Versao = u"3.00"_s;
    proc.PathMDFe = ManifestoDaAmostra();
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = u"SVRS1"_s;
    proc.dhRecbto = QDateTime(QDate(2023, 10, 6), QTime(13, 0, 0));
    proc.nProt = u"apagado pela coleta"_s;
    proc.cStat = 100;
    proc.xMotivo = u"Autorizado o uso do MDF-e"_s;
    TProcMDFeW p(proc);
    ASSERT_TRUE(p.GerarXML());
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.contains(
        u"<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><chMDFe>"_s +
        kChaveAmostra + u"</chMDFe><dhRecbto>2023-10-06T13:00:00-03:00</dhRecbto><nProt></nProt>"_s));

    TProcMDFe prontos;
    prontos.Versao = u"3.00"_s;
    // The input's XML declaration and the text after </MDFe> are both expected to be gone from the
    // output, while XML_Prot is expected verbatim.
    prontos.XML_MDFe =
        u"<?xml version=\"1.0\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe/></MDFe>lixo"_s;
    prontos.XML_Prot = u"<protMDFe versao=\"3.00\"/>"_s;
    TProcMDFeW q(prontos);
    ASSERT_TRUE(q.GerarXML());
    EXPECT_EQ(
        q.Gerador().ArquivoFormatoXML,
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe/></MDFe><protMDFe versao=\"3.00\"/></mdfeProc>"_s);
}

// A signed manifest of ours and the answer to its receipt make a processed
// manifest that the official schema of mdfeProc accepts.
TEST_F(TProcMDFeWTest, ProcessadoPassaNoEsquemaOficial)
{
    // Builds a road manifest from the test models and serializes it. The serializer must succeed
    // before signing.
    TMDFe m;
    modelos::PreencherRodoviario(m);
    TMDFeW w(m);
    ASSERT_TRUE(w.GerarXml());
    TSignature vazia;
    // mid(4) drops the first four characters of the Id to form the signature URI.
    vazia.URI = m.infMDFe.Id.mid(4);
    TSignatureW s(vazia);
    s.GerarXML();
    QString modelo = w.Gerador().ArquivoFormatoXML;
    // An empty signature template goes just before </MDFe> so that xmlsec can fill it in.
    modelo.replace(u"</MDFe>"_s, s.Gerador().ArquivoFormatoXML + u"</MDFe>"_s);
    const QByteArray assinado = conformidade::AssinarComXmlsec(modelo.toUtf8());

    QByteArray recibo = Dados(u"respostas/retConsReci-autorizado.xml"_s);
    // Changes the sample answer's key to this manifest's key, so the writer finds a protocol for
    // it.
    recibo.replace(kChaveAmostra.toLatin1(), m.infMDFe.Id.mid(4).toLatin1());
    TProcMDFe proc;
    proc.Versao = u"3.00"_s;
    proc.PathMDFe = Gravar(u"assinado.xml"_s, assinado);
    proc.PathRetConsReciMDFe = Gravar(u"recibo.xml"_s, recibo);
    TProcMDFeW p(proc);
    ASSERT_TRUE(p.GerarXML()) << qPrintable(Alertas(p).join(u'\n'));
    const QByteArray processado = p.Gerador().ArquivoFormatoXML.toUtf8();
    const QString esquema = conformidade::CaminhoEsquema(u"procMDFe_v3.00.xsd"_s);
    // An empty string means no errors. The result is checked by two schema validators and by a
    // signature check on the processed file.
    EXPECT_EQ(conformidade::ValidarComLibxml2(processado, esquema), QString());
    EXPECT_EQ(conformidade::ValidarComXmllint(processado, esquema), QString());
    EXPECT_EQ(conformidade::VerificarComXmlsec(processado), QString());
}

} // namespace
