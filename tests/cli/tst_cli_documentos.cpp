// karvo-mdfe document commands (ler, gerar, assinar, verificar, validar,
// damdfe), run as a user would run them: on the sample manifests, with the
// throw-away test PKI, with xmlsec1 as the independent signature oracle.
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ExemplosReadme.h"
#include "ProgramaCli.h"
#include "security/TArmazemCertificados.h"
#include "security/TDadosCertificado.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace programa;

namespace {

// The model's complete JSON example.
QString Exemplo()
{
    // KARVO_SOURCE_DIR is a preprocessor macro, so this reads the file in the source tree, not a
    // copy. ReadmeJsonExampleIsGenerated requires the README's JSON to parse equal to this file,
    // and CliErros uses it as %M.
    return QString::fromUtf8(KARVO_SOURCE_DIR) + u"/tests/mdfe/model/data/manifesto-rodoviario.json"_s;
}

QString Schemas()
{
    // The folder of MDF-e 3.00 XSDs that --schemas receives. ReadmeCommandLinesRun also copies its
    // *.xsd files into an installed layout, and the same path replaces the README placeholder DIR.
    return QString::fromUtf8(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s;
}

// File names resolved through Amostra. LerShowsTheProtocolOfAProcessedManifest shows that
// Processado carries a procMDFe block, and assinar refuses it. NaoAssinado is the base from which
// most tests derive their inputs.
const QString NaoAssinado = u"mdfe-nao-assinado-rodo-nfe.xml"_s;
const QString Processado = u"mdfeproc-indentado-rodo-nfe.xml"_s;

// The test PKI and a scratch folder, made once for the whole module.
class CliDocumentos : public ::testing::Test
{
protected:
    // SetUpTestSuite and TearDownTestSuite run once per test suite. Each fixture derived below is
    // a suite of its own, so the PKI is created and removed again for CliFusoDaMaquina,
    // CliDetalhesEvento and CliErros. Pki and Certificado only read what Criar made.
    static void SetUpTestSuite() { ASSERT_TRUE(TPkiSuite::Criar()); }
    static void TearDownTestSuite() { TPkiSuite::Remover(); }
    static QString Pki(const QString& aNome) { return TPkiSuite::Arquivo(aNome); }
    static QStringList Certificado() { return TPkiSuite::Certificado(); }
    // FTemp is an instance member, so each test gets its own scratch folder, which QTemporaryDir
    // removes when the fixture is destroyed. Unlike the PKI, files never carry over from one test
    // to the next. Temp only joins a name onto that folder and creates nothing.
    QString Temp(const QString& aNome) const { return FTemp.filePath(aNome); }

    // xmlsec1 checks the signature against the test root only.
    static int XmlSec1(const QString& aArquivo, const QString& aElemento)
    {
        QProcess p;
        // Output is never read, only the exit code; the merged channel keeps both streams
        // together.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"xmlsec1"_s, {u"--verify"_s, u"--id-attr:Id"_s, aElemento, u"--trusted-pem"_s,
                               Pki(u"ca.pem"_s), aArquivo});
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitCode();
    }

    // Lives as long as the test fixture.
    QTemporaryDir FTemp;
};

// ler then gerar gives back the same model: the JSON of the generated document
// is the JSON read, plus the QR code the writer adds when the manifest has none.
TEST_F(CliDocumentos, LerThenGerarReproducesTheManifest)
{
    // ler prints the model as JSON on standard output, which is TResultado::Saida; errors go to
    // Erro.
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    // fromJson yields a null document when parsing fails, and object() is then empty. The isEmpty
    // assertion catches non-JSON output and prints it.
    const QJsonObject modelo = QJsonDocument::fromJson(lido.Saida).object();
    ASSERT_FALSE(modelo.isEmpty()) << lido.Saida.constData();
    // The Id is "MDFe" followed by the 44-digit key that gerar --json reports alone as "chave"
    // further down.
    EXPECT_EQ(modelo[u"infMDFe"_s][u"Id"_s].toString(),
              u"MDFe41190876676436000167580010000500001000437558"_s);
    EXPECT_EQ(modelo[u"Ide"_s][u"UFIni"_s].toString(), u"PR"_s);

    // ler's output goes back through a file, so the round trip runs exactly as a user would run
    // it.
    Gravar(Temp(u"lido.json"_s), lido.Saida);
    const TResultado gerado =
        Rodar({u"gerar"_s, Temp(u"lido.json"_s), u"-o"_s, Temp(u"gerado.xml"_s), u"--json"_s});
    ASSERT_EQ(gerado.Codigo, 0) << gerado.Erro.toStdString();
    const QJsonObject resposta = QJsonDocument::fromJson(gerado.Saida).object();
    EXPECT_TRUE(resposta[u"ok"_s].toBool());
    EXPECT_EQ(resposta[u"chave"_s].toString(), u"41190876676436000167580010000500001000437558"_s);

    const TResultado relido = Rodar({u"ler"_s, Temp(u"gerado.xml"_s)});
    ASSERT_EQ(relido.Codigo, 0) << relido.Erro.toStdString();
    QJsonObject segundo = QJsonDocument::fromJson(relido.Saida).object();
    // The QR text must name the same key and tpAmb=2, the value of this sample.
    EXPECT_TRUE(segundo[u"infMDFeSupl"_s][u"qrCodMDFe"_s].toString().contains(
        u"chMDFe=41190876676436000167580010000500001000437558&tpAmb=2"_s));
    // With infMDFeSupl gone, the whole-object comparison at the end ignores only the block the
    // writer added. Any other field gained or lost still fails it.
    segundo.remove(u"infMDFeSupl"_s);
    // The sample's dhEmi carries -02:00, an offset Paraná does not have in
    // August: the instant is kept and written in the state's zone.
    QJsonObject ide = segundo[u"Ide"_s].toObject();
    // If the sample's offset is -02:00, equal instants mean it read 15:00:00-02:00, since both
    // that and 14:00:00-03:00 are 17:00 UTC.
    EXPECT_EQ(ide[u"dhEmi"_s].toString(), u"2019-08-16T14:00:00-03:00"_s);
    // QDateTime equality compares instants, not text, so this holds across the two offsets.
    EXPECT_EQ(QDateTime::fromString(ide[u"dhEmi"_s].toString(), Qt::ISODate),
              QDateTime::fromString(modelo[u"Ide"_s][u"dhEmi"_s].toString(), Qt::ISODate));
    // The original string is put back, so the last EXPECT_EQ is blind only to the offset text and
    // still sees every other difference.
    ide[u"dhEmi"_s] = modelo[u"Ide"_s][u"dhEmi"_s];
    segundo[u"Ide"_s] = ide;
    EXPECT_EQ(segundo, modelo);

    // Without -o the XML goes to standard output.
    const TResultado padrao = Rodar({u"gerar"_s, Temp(u"lido.json"_s)});
    ASSERT_EQ(padrao.Codigo, 0);
    // trimmed ignores a final newline that one output path may add and the other not. The rest
    // must be byte for byte the file -o wrote.
    EXPECT_EQ(padrao.Saida.trimmed(), Ler(Temp(u"gerado.xml"_s)).trimmed());
}

// The groups of the ANTT and the predominant product given as JSON come back
// from the document gerar writes, field for field, under the model's names.
TEST_F(CliDocumentos, GruposDaANTTDoJsonVoltamDoDocumento)
{
    // The groups of the example put into a sample that writes without alerts.
    const QJsonObject exemplo = QJsonDocument::fromJson(Ler(Exemplo())).object();
    // Guards the indexing into infPag and Comp below: without infPag, pags[0] would be an
    // undefined value and the comparison would fail for the wrong reason.
    ASSERT_TRUE(exemplo[u"rodo"_s][u"infANTT"_s].toObject().contains(u"infPag"_s));
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    QJsonObject modelo = QJsonDocument::fromJson(lido.Saida).object();
    QJsonObject rodo = modelo[u"rodo"_s].toObject();
    // Only rodo.infANTT and prodPred come from the example; every other field stays as ler read it
    // from the sample.
    rodo[u"infANTT"_s] = exemplo[u"rodo"_s][u"infANTT"_s];
    modelo[u"rodo"_s] = rodo;
    modelo[u"prodPred"_s] = exemplo[u"prodPred"_s];
    Gravar(Temp(u"grupos.json"_s), QJsonDocument(modelo).toJson());
    const TResultado gerado = Rodar({u"gerar"_s, Temp(u"grupos.json"_s), u"-o"_s, Temp(u"exemplo.xml"_s)});
    ASSERT_EQ(gerado.Codigo, 0) << gerado.Erro.toStdString();
    const QByteArray xml = Ler(Temp(u"exemplo.xml"_s));
    // These are exact serialized fragments with no whitespace between tags. They fix the element
    // order and that these groups are written unindented.
    EXPECT_TRUE(xml.contains("<tpValePed>01</tpValePed></disp><categCombVeic>07</categCombVeic></valePed>"));
    EXPECT_TRUE(xml.contains("<infPrazo><nParcela>002</nParcela><dVenc>2024-03-15</dVenc>"));
    EXPECT_TRUE(xml.contains("<prodPred><tpCarga>05</tpCarga><xProd>PECAS AUTOMOTIVAS</xProd>"));

    const TResultado relido = Rodar({u"ler"_s, Temp(u"exemplo.xml"_s)});
    ASSERT_EQ(relido.Codigo, 0) << relido.Erro.toStdString();
    const QJsonObject segundo = QJsonDocument::fromJson(relido.Saida).object();
    // The JSON leaves out a field at its initial value: the component type
    // "01" is the first code of its enumeration.
    QJsonObject antt = exemplo[u"rodo"_s][u"infANTT"_s].toObject();
    // QJsonObject and QJsonArray accessors return copies, so each level is edited and then written
    // back upward in turn. Without those write-backs the change would never reach antt.
    QJsonArray pags = antt[u"infPag"_s].toArray();
    QJsonObject pag = pags[0].toObject();
    QJsonArray comps = pag[u"Comp"_s].toArray();
    QJsonObject comp = comps[1].toObject();
    // take removes and returns the field. Asserting "01" ensures the dropped field is exactly the
    // initial value the JSON omits, so a change to the example fails here instead of in the
    // comparison.
    ASSERT_EQ(comp.take(u"tpComp"_s).toString(), u"01"_s);
    comps[1] = comp;
    pag[u"Comp"_s] = comps;
    pags[0] = pag;
    antt[u"infPag"_s] = pags;
    EXPECT_EQ(segundo[u"rodo"_s][u"infANTT"_s].toObject(), antt);
    // Texts are written without accents.
    QJsonObject pred = exemplo[u"prodPred"_s].toObject();
    // The same unaccented text that the XML fragment check on prodPred expects.
    pred[u"xProd"_s] = u"PECAS AUTOMOTIVAS"_s;
    EXPECT_EQ(segundo[u"prodPred"_s].toObject(), pred);
}

TEST_F(CliDocumentos, LerShowsTheProtocolOfAProcessedManifest)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(Processado)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    const QJsonObject modelo = QJsonDocument::fromJson(lido.Saida).object();
    // Saida is printed on failure so a missing procMDFe block can be seen.
    EXPECT_EQ(modelo[u"procMDFe"_s][u"nProt"_s].toString(), u"943250017424744"_s) << lido.Saida.constData();
    EXPECT_EQ(modelo[u"procMDFe"_s][u"chMDFe"_s].toString(),
              u"43250509231542000139580010000050701307347338"_s);
    // cStat is read as a number, not as text.
    EXPECT_EQ(modelo[u"procMDFe"_s][u"cStat"_s].toInt(), 100);
}

// gerar --assinar and assinar sign what xmlsec1, verificar and the schemas accept;
// one changed value after signing is caught by both verifiers.
TEST_F(CliDocumentos, SignedManifestsVerifyAndValidate)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0);
    // The two inputs take different paths to a signature: m.json through gerar --assinar,
    // empresa.xml through assinar. Both are first passed through DaEmpresa.
    Gravar(Temp(u"m.json"_s), DaEmpresa(lido.Saida));
    Gravar(Temp(u"empresa.xml"_s), DaEmpresa(Ler(Amostra(NaoAssinado))));

    // Certificado() supplies the certificate arguments and is appended after the command's own.
    QStringList gerar{u"gerar"_s,     Temp(u"m.json"_s), u"--assinar"_s, u"-o"_s, Temp(u"gerado.xml"_s),
                      u"--schemas"_s, Schemas()};
    const TResultado gerado = Rodar(gerar + Certificado());
    ASSERT_EQ(gerado.Codigo, 0) << gerado.Erro.toStdString();
    const TResultado assinado = Rodar(
        QStringList{u"assinar"_s, Temp(u"empresa.xml"_s), u"-o"_s, Temp(u"assinado.xml"_s)} + Certificado());
    ASSERT_EQ(assinado.Codigo, 0) << assinado.Erro.toStdString();

    // Each output faces three independent checks: xmlsec1 against the test root, verificar
    // trusting ca.pem through --ca, and validar against the schemas. SCOPED_TRACE tags any failure
    // with the file.
    for (const QString& arquivo : {Temp(u"gerado.xml"_s), Temp(u"assinado.xml"_s)}) {
        SCOPED_TRACE(arquivo.toStdString());
        EXPECT_EQ(XmlSec1(arquivo, u"infMDFe"_s), 0);
        const TResultado verificado = Rodar({u"verificar"_s, arquivo, u"--ca"_s, Pki(u"ca.pem"_s)});
        EXPECT_EQ(verificado.Codigo, 0) << verificado.Erro.toStdString();
        const TResultado validado = Rodar({u"validar"_s, arquivo, u"--schemas"_s, Schemas(), u"--json"_s});
        EXPECT_EQ(validado.Codigo, 0) << validado.Erro.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(validado.Saida).object();
        // validar --json lists the schema files it used: the manifest's first, then the rodo
        // modal's. The QStringList comparison is order-sensitive.
        EXPECT_EQ(json[u"schemas"_s].toVariant().toStringList(),
                  (QStringList{u"mdfe_v3.00.xsd"_s, u"mdfeModalRodoviario_v3.00.xsd"_s}));
    }

    QByteArray alterado = Ler(Temp(u"assinado.xml"_s));
    ASSERT_TRUE(alterado.contains("<UFFim>SC</UFFim>"));
    // A single value changed after signing, inside the signed content. Both verifiers must now
    // reject the document.
    alterado.replace("<UFFim>SC</UFFim>", "<UFFim>SP</UFFim>");
    Gravar(Temp(u"alterado.xml"_s), alterado);
    const TResultado recusado = Rodar({u"verificar"_s, Temp(u"alterado.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)});
    // Exit code 1 is a refused document. Code 2 is kept for usage errors and missing inputs, as
    // the CliErros table shows.
    EXPECT_EQ(recusado.Codigo, 1);
    EXPECT_TRUE(recusado.Erro.contains(u"Assinatura inválida"_s)) << recusado.Erro.toStdString();
    EXPECT_NE(XmlSec1(Temp(u"alterado.xml"_s), u"infMDFe"_s), 0);
}

// gerar --assinar validates what it signed against the manifest's and the
// modal's schemas: one process does the whole job, and an invalid document
// is refused with nothing written.
TEST_F(CliDocumentos, GerarAssinarValidatesWhatItSigned)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0);
    Gravar(Temp(u"m.json"_s), DaEmpresa(lido.Saida));
    // A separate copy is altered, so m.json stays valid for the first run.
    QByteArray invalido = DaEmpresa(lido.Saida);
    // A driver's CPF with a letter: the writer writes it as stored, the modal's
    // schema refuses it.
    ASSERT_TRUE(invalido.contains("\"03720677940\""));
    // QByteArray::replace changes every occurrence of that quoted CPF in the JSON.
    invalido.replace("\"03720677940\"", "\"0372067794X\"");
    Gravar(Temp(u"invalido.json"_s), invalido);

    // The shared tail of both runs: sign, validate against Schemas(), report as JSON, with the
    // certificate arguments last.
    const QStringList assinar =
        QStringList{u"--assinar"_s, u"--schemas"_s, Schemas(), u"--json"_s} + Certificado();
    const TResultado valido =
        Rodar(QStringList{u"gerar"_s, Temp(u"m.json"_s), u"-o"_s, Temp(u"m.xml"_s)} + assinar);
    ASSERT_EQ(valido.Codigo, 0) << valido.Erro.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(valido.Saida).object();
    EXPECT_EQ(json[u"schemas"_s].toVariant().toStringList(),
              (QStringList{u"mdfe_v3.00.xsd"_s, u"mdfeModalRodoviario_v3.00.xsd"_s}));
    EXPECT_EQ(XmlSec1(Temp(u"m.xml"_s), u"infMDFe"_s), 0);

    const TResultado recusado =
        Rodar(QStringList{u"gerar"_s, Temp(u"invalido.json"_s), u"-o"_s, Temp(u"invalido.xml"_s)} + assinar);
    // The refusal names the modal in parentheses and the field, and the absent output file shows
    // that validation comes before anything is written.
    EXPECT_EQ(recusado.Codigo, 1);
    EXPECT_TRUE(recusado.Erro.contains(u"(rodo)"_s) && recusado.Erro.contains(u"CPF"_s))
        << recusado.Erro.toStdString();
    EXPECT_FALSE(QFile::exists(Temp(u"invalido.xml"_s)));

    // Without the schemas there is nothing to validate against: refused, nothing written.
    const TResultado semSchemas =
        Rodar(QStringList{u"gerar"_s, Temp(u"m.json"_s), u"-o"_s, Temp(u"sem.xml"_s), u"--assinar"_s,
                          u"--schemas"_s, Temp(u"nada"_s)} +
              Certificado());
    EXPECT_EQ(semSchemas.Codigo, 2);
    EXPECT_TRUE(semSchemas.Erro.contains(u"Schema não encontrado"_s)) << semSchemas.Erro.toStdString();
    EXPECT_FALSE(QFile::exists(Temp(u"sem.xml"_s)));
}

// A document command loads neither window, print, database nor HTTP
// libraries: the dynamic loader's own report of every library it loads (at
// start and later) names none of them.
TEST_F(CliDocumentos, DocumentCommandsLoadNoWindowDatabaseOrHttpLibrary)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0);
    Gravar(Temp(u"m.json"_s), DaEmpresa(lido.Saida));
    // Order matters: gerar writes m.xml, which the other three commands read. A failing gerar
    // stops the loop through the exit-code assertion.
    const QList<QStringList> comandos{QStringList{u"gerar"_s, Temp(u"m.json"_s), u"-o"_s, Temp(u"m.xml"_s),
                                                  u"--assinar"_s, u"--schemas"_s, Schemas()} +
                                          Certificado(),
                                      {u"validar"_s, Temp(u"m.xml"_s), u"--schemas"_s, Schemas()},
                                      {u"verificar"_s, Temp(u"m.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)},
                                      {u"ler"_s, Temp(u"m.xml"_s)}};
    for (const QStringList& comando : comandos) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LD_DEBUG=files makes the glibc dynamic loader report every object it opens, including
        // later dlopen calls, on standard error. Removing LD_DEBUG_OUTPUT keeps that report on
        // standard error instead of sending it to files.
        env.insert(u"LD_DEBUG"_s, u"files"_s);
        env.remove(u"LD_DEBUG_OUTPUT"_s);
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(KARVO_CLI), comando);
        // 120 s, twice the xmlsec1 helper's limit, since gerar also signs and validates.
        ASSERT_TRUE(p.waitForFinished(120000));
        // Standard error holds both the loader report and any message from the command. On failure
        // only its last 2000 characters are shown.
        const QString relato = QString::fromUtf8(p.readAllStandardError());
        ASSERT_EQ(p.exitCode(), 0) << comando.join(u' ').toStdString() << relato.right(2000).toStdString();
        // The report is there: the libraries the command does use are named.
        ASSERT_TRUE(relato.contains(u"file=libQt6Core.so"_s) && relato.contains(u"file=libxmlsec1"_s))
            << relato.left(2000).toStdString();
        // The match is on "file=" plus the name prefix, so any soname or version suffix counts,
        // such as libQt6Gui.so.6 or libxcb-shm.
        for (const QString& biblioteca :
             {u"libQt6Gui"_s, u"libQt6Widgets"_s, u"libQt6PrintSupport"_s, u"libQt6Sql"_s, u"libfbclient"_s,
              u"libcurl"_s, u"libX11"_s, u"libxcb"_s})
            EXPECT_FALSE(relato.contains(u"file="_s + biblioteca))
                << comando.first().toStdString() << " loads " << biblioteca.toStdString();
    }
}

// Several files in one call: each is done or refused on its own, the outputs
// go into the folder of -o under the inputs' names, the exit code is the worst.
TEST_F(CliDocumentos, SeveralFilesInOneCall)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0);
    Gravar(Temp(u"a.json"_s), DaEmpresa(lido.Saida));
    Gravar(Temp(u"b.json"_s), DaEmpresa(lido.Saida));
    // c.json is cut off before its closing braces, so it cannot be parsed.
    Gravar(Temp(u"c.json"_s), "{\"Ide\": {\"cUF\": 41,");
    // The folder is made beforehand; the outputs are written into it under the inputs' base names.
    QDir(FTemp.path()).mkdir(u"gerados"_s);
    const QString gerados = Temp(u"gerados"_s);

    // Inputs come in the order a, c, b. The exit code is 1, the worst of 0, 1 and 0.
    const TResultado gerado =
        Rodar(QStringList{u"gerar"_s, Temp(u"a.json"_s), Temp(u"c.json"_s), Temp(u"b.json"_s), u"-o"_s,
                          gerados, u"--assinar"_s, u"--schemas"_s, Schemas(), u"--json"_s} +
              Certificado());
    EXPECT_EQ(gerado.Codigo, 1) << gerado.Erro.toStdString();
    // With --json, each input prints one line in input order. A refused input is reported under
    // its own path, since it has no output.
    const QList<QByteArray> linhas = gerado.Saida.trimmed().split('\n');
    ASSERT_EQ(linhas.size(), 3) << gerado.Saida.constData();
    const QList<std::pair<QString, bool>> esperado = {
        {gerados + u"/a.xml"_s, true}, {Temp(u"c.json"_s), false}, {gerados + u"/b.xml"_s, true}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(linhas[i]).object();
        EXPECT_EQ(o[u"arquivo"_s].toString(), esperado[i].first) << linhas[i].constData();
        EXPECT_EQ(o[u"ok"_s].toBool(), esperado[i].second) << linhas[i].constData();
    }
    EXPECT_TRUE(gerado.Erro.contains(Temp(u"c.json"_s) + u": JSON inválido"_s)) << gerado.Erro.toStdString();
    // entryList sorts by name by default, and c.json leaves no file behind.
    EXPECT_EQ(QDir(gerados).entryList(QDir::Files), (QStringList{u"a.xml"_s, u"b.xml"_s}));

    QDir(FTemp.path()).mkdir(u"assinados"_s);
    const QString assinados = Temp(u"assinados"_s);
    QDir(FTemp.path()).mkdir(u"empresa"_s);
    // The inputs sit in a folder of their own, so the outputs in assinados keep the same names
    // without clashing with them.
    Gravar(Temp(u"empresa/"_s + NaoAssinado), DaEmpresa(Ler(Amostra(NaoAssinado))));
    Gravar(Temp(u"empresa/evento-cancelamento.xml"_s), DaEmpresa(Ler(Dados(u"evento-cancelamento.xml"_s))));
    const TResultado assinado =
        Rodar(QStringList{u"assinar"_s, Temp(u"empresa/"_s + NaoAssinado),
                          Temp(u"empresa/evento-cancelamento.xml"_s), u"-o"_s, assinados} +
              Certificado());
    ASSERT_EQ(assinado.Codigo, 0) << assinado.Erro.toStdString();
    EXPECT_EQ(XmlSec1(assinados + u'/' + NaoAssinado, u"infMDFe"_s), 0);
    // An event's signed element is infEvento, so that is the ID element xmlsec1 is given.
    EXPECT_EQ(XmlSec1(assinados + u"/evento-cancelamento.xml"_s, u"infEvento"_s), 0);

    // Four files: the two generated manifests and the signed event pass. The raw event from Dados
    // has no signature, so the count is three and the exit code is 1.
    const TResultado validado =
        Rodar({u"validar"_s, gerados + u"/a.xml"_s, assinados + u"/evento-cancelamento.xml"_s,
               Dados(u"evento-cancelamento.xml"_s), gerados + u"/b.xml"_s, u"--schemas"_s, Schemas()});
    EXPECT_EQ(validado.Codigo, 1); // the unsigned event
    EXPECT_EQ(validado.Saida.count("Documento válido"), 3) << validado.Saida.constData();
    EXPECT_TRUE(validado.Erro.contains(u"Signature"_s)) << validado.Erro.toStdString();

    // Several inputs need a folder; an output never replaces its input.
    EXPECT_EQ(Rodar({u"gerar"_s, Temp(u"a.json"_s), Temp(u"b.json"_s), u"-o"_s, Temp(u"x.xml"_s)}).Codigo, 2);
    Gravar(Temp(u"d.xml"_s), Ler(Amostra(NaoAssinado)));
    // -o is the folder that already holds d.xml, so the output would be d.xml itself. The command
    // is refused with code 2 and the input stays byte-identical to the sample.
    const TResultado sobre =
        Rodar(QStringList{u"assinar"_s, Temp(u"d.xml"_s), u"-o"_s, FTemp.path()} + Certificado());
    EXPECT_EQ(sobre.Codigo, 2);
    EXPECT_TRUE(sobre.Erro.contains(u"sobre ele mesmo"_s)) << sobre.Erro.toStdString();
    EXPECT_EQ(Ler(Temp(u"d.xml"_s)), Ler(Amostra(NaoAssinado)));
}

// The README's complete example is generated as it stands, and is the example
// the model's tests read; ler then gerar gives the same document back.
TEST_F(CliDocumentos, ReadmeJsonExampleIsGenerated)
{
    // readme::ExemploJson gives the JSON example from the README. Comparing it with the model's
    // file keeps the two from drifting apart.
    const QByteArray exemplo = readme::ExemploJson();
    ASSERT_FALSE(exemplo.isEmpty());
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(exemplo, &erro);
    // errorString names the parse failure, if any.
    ASSERT_EQ(erro.error, QJsonParseError::NoError) << erro.errorString().toStdString();
    EXPECT_EQ(doc, QJsonDocument::fromJson(Ler(Exemplo())));

    Gravar(Temp(u"exemplo.json"_s), exemplo);
    const TResultado gerado =
        Rodar({u"gerar"_s, Temp(u"exemplo.json"_s), u"-o"_s, Temp(u"exemplo.xml"_s), u"--json"_s});
    ASSERT_EQ(gerado.Codigo, 0) << gerado.Erro.toStdString();
    const QJsonObject resposta = QJsonDocument::fromJson(gerado.Saida).object();
    // The key gerar computes must match the approved protocol's chMDFe in the example and appear
    // inside its QR text.
    EXPECT_EQ(resposta[u"chave"_s].toString(), doc[u"procMDFe"_s][u"chMDFe"_s].toString());
    EXPECT_TRUE(doc[u"infMDFeSupl"_s][u"qrCodMDFe"_s].toString().contains(resposta[u"chave"_s].toString()));

    const TResultado lido = Rodar({u"ler"_s, Temp(u"exemplo.xml"_s)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    Gravar(Temp(u"lido.json"_s), lido.Saida);
    // A second gerar from ler's output must give byte-identical XML. This is stricter than the
    // JSON round trip, since it also covers the writer's formatting.
    const TResultado denovo = Rodar({u"gerar"_s, Temp(u"lido.json"_s), u"-o"_s, Temp(u"denovo.xml"_s)});
    ASSERT_EQ(denovo.Codigo, 0) << denovo.Erro.toStdString();
    EXPECT_EQ(Ler(Temp(u"denovo.xml"_s)), Ler(Temp(u"exemplo.xml"_s)));
}

// Every command line of the README runs as written, in the README's order, in
// a folder holding the files it names (the company commands run in
// tst_cli_emissao, against the simulator).
TEST_F(CliDocumentos, ReadmeCommandLinesRun)
{
    const QList<readme::TLinha> linhas = readme::LinhasDeComando();
    // A lower bound on the extracted lines, so an extractor that found nothing cannot make the
    // loop pass trivially.
    ASSERT_GE(linhas.size(), 10);
    const QString pasta = Temp(u"readme"_s);
    const QString home = Temp(u"home"_s);
    ASSERT_TRUE(QDir().mkpath(pasta) && QDir().mkpath(home));
    // The PFX is imported into the store under home/CERTIFICADOS. Its serial number later replaces
    // the README placeholder SERIE.
    TArmazemCertificados armazem(QDir(home).filePath(u"CERTIFICADOS"_s));
    const QString serie =
        armazem.ImportarArquivoPFX(Pki(u"empresa.p12"_s), Ler(Pki(u"senha.txt"_s)).trimmed()).NumeroSerie();
    ASSERT_FALSE(serie.isEmpty());
    const QDir aqui(pasta);
    // An installed application folder: the official schemas in SCHEMAS/MDFE/3.0.
    const QDir instalados(QDir(home).filePath(u"SCHEMAS/MDFE/3.0"_s));
    ASSERT_TRUE(QDir().mkpath(instalados.path()));
    // Every *.xsd in the source schema folder is copied; a failed copy stops the test.
    for (const QString& xsd : QDir(Schemas()).entryList({u"*.xsd"_s}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(Schemas()).filePath(xsd), instalados.filePath(xsd)));
    // The upper-case names are those the README lines use for their inputs, placed in the working
    // folder.
    ASSERT_TRUE(QFile::copy(Pki(u"empresa.p12"_s), aqui.filePath(u"EMPRESA.p12"_s)));
    ASSERT_TRUE(QFile::copy(Pki(u"senha.txt"_s), aqui.filePath(u"SENHA.txt"_s)));
    ASSERT_TRUE(QFile::copy(Pki(u"senha.txt"_s), aqui.filePath(u"PIN.txt"_s)));
    ASSERT_TRUE(QFile::copy(Dados(u"evento-cancelamento.xml"_s), aqui.filePath(u"EVENTO.xml"_s)));
    // The test PKI's authority, which verificar trusts besides the ICP-Brasil roots.
    ASSERT_TRUE(QFile::copy(Pki(u"ca.pem"_s), aqui.filePath(u"AC.pem"_s)));
    // The manifest the first lines read and sign: the README's own example,
    // before its approval (a processed manifest is signed already).
    QJsonObject exemplo = QJsonDocument::fromJson(readme::ExemploJson()).object();
    exemplo.remove(u"procMDFe"_s);
    Gravar(aqui.filePath(u"exemplo.json"_s), QJsonDocument(exemplo).toJson());
    // MDFE.xml must exist before the loop, since the first README lines read it.
    ASSERT_EQ(
        Rodar({u"gerar"_s, aqui.filePath(u"exemplo.json"_s), u"-o"_s, aqui.filePath(u"MDFE.xml"_s)}).Codigo,
        0);

    // Every line runs with KARVO_HOME set to the prepared home and with the README folder as
    // working folder, so relative names such as EVENTO.xml resolve there.
    TExecucao execucao = TExecucao().Com(u"KARVO_HOME"_s, home);
    execucao.Pasta = pasta;
    QStringList rodados;
    for (const readme::TLinha& linha : linhas) {
        SCOPED_TRACE(linha.Texto.toStdString());
        // Lines of the company, ERP and event categories are left to other tests; anything else
        // must be a document command, or the assertion fails.
        if (readme::ComandosDeEmpresa().contains(linha.Nome()) ||
            readme::ComandosErp().contains(linha.Nome()) || readme::ComandosDeEvento().contains(linha.Nome()))
            continue;
        ASSERT_TRUE(readme::ComandosDeDocumento().contains(linha.Nome()))
            << "a README command that no test runs: " << linha.Nome().toStdString();
        QStringList argumentos;
        for (const QString& a : linha.Argumentos)
            argumentos << (a == u"SERIE"_s ? serie : a == u"DIR"_s ? Schemas() : a);
        const TResultado r = Rodar(argumentos, execucao);
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        // When the line redirects its output, the captured standard output is written to that
        // file, so later lines can read it.
        if (!linha.Redirecao.isEmpty())
            Gravar(aqui.filePath(linha.Redirecao), r.Saida);
        // Every "-o X" must leave a non-empty file. QFileInfo::size is 0 for a missing file, so a
        // missing output fails the same way as an empty one.
        for (qsizetype i = 0; i + 1 < argumentos.size(); ++i) {
            if (argumentos[i] == u"-o"_s) {
                EXPECT_GT(QFileInfo(aqui.filePath(argumentos[i + 1])).size(), 0)
                    << argumentos[i + 1].toStdString();
            }
        }
        rodados << linha.Nome();
    }
    // Every document command must appear on at least one README line.
    for (const QString& comando : readme::ComandosDeDocumento())
        EXPECT_TRUE(rodados.contains(comando)) << comando.toStdString();
    // After all lines ran, a file bd.fdb must exist in the home folder.
    EXPECT_TRUE(QFileInfo(QDir(home).filePath(u"bd.fdb"_s)).isFile());
}

// A date-time carrying an offset keeps its instant and is written in the zone
// of the manifest's state, whatever the machine's zone.
class CliFusoDaMaquina : public CliDocumentos, public ::testing::WithParamInterface<const char*>
{
};

// The machine zone comes from the TZ passed to each run. UTC has offset +00:00 and Tokyo +09:00,
// so a writer that used the machine zone would not print -03:00.
TEST_P(CliFusoDaMaquina, DateTimesKeepTheirInstant)
{
    QJsonObject exemplo = QJsonDocument::fromJson(readme::ExemploJson()).object();
    ASSERT_FALSE(exemplo.isEmpty());
    QJsonObject ide = exemplo[u"Ide"_s].toObject();
    ide[u"dhIniViagem"_s] = u"2024-01-15T13:00:00Z"_s; // the same as 10:00 in Curitiba
    exemplo[u"Ide"_s] = ide;
    Gravar(Temp(u"exemplo.json"_s), QJsonDocument(exemplo).toJson());
    const TResultado r =
        Rodar({u"gerar"_s, Temp(u"exemplo.json"_s)}, TExecucao().Com(u"TZ"_s, QString::fromUtf8(GetParam())));
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // dhEmi and dhRecbto are the example's own values. For instance, 08:30-03:00 is 11:30 UTC,
    // which the process would see as 20:30+09:00 under Tokyo, yet it must still be written with
    // -03:00.
    EXPECT_TRUE(r.Saida.contains("<dhEmi>2024-01-15T08:30:00-03:00</dhEmi>"))
        << r.Saida.left(900).constData();
    EXPECT_TRUE(r.Saida.contains("<dhIniViagem>2024-01-15T10:00:00-03:00</dhIniViagem>"));
    EXPECT_TRUE(r.Saida.contains("<dhRecbto>2024-01-15T08:31:12-03:00</dhRecbto>"));

    // Read back, the instants are the same.
    Gravar(Temp(u"exemplo.xml"_s), r.Saida);
    const TResultado lido =
        Rodar({u"ler"_s, Temp(u"exemplo.xml"_s)}, TExecucao().Com(u"TZ"_s, QString::fromUtf8(GetParam())));
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    const QJsonObject modelo = QJsonDocument::fromJson(lido.Saida).object();
    EXPECT_EQ(modelo[u"Ide"_s][u"dhEmi"_s].toString(), u"2024-01-15T08:30:00-03:00"_s);
    EXPECT_EQ(modelo[u"procMDFe"_s][u"dhRecbto"_s].toString(), u"2024-01-15T08:31:12-03:00"_s);
}

// gtest test names may hold only letters, digits and underscores. "Asia/Tokyo" contains '/', so
// the name generator maps it to "Tokyo".
INSTANTIATE_TEST_SUITE_P(Fusos, CliFusoDaMaquina, ::testing::Values("UTC", "Asia/Tokyo"),
                         [](const auto& info) {
                             return info.param == std::string("UTC") ? std::string("UTC")
                                                                     : std::string("Tokyo");
                         });

// An event is checked against the event schema and the schema of its detail.
TEST_F(CliDocumentos, EventsAreSignedAndValidatedWithTheirDetail)
{
    const QString evento = Dados(u"evento-cancelamento.xml"_s);
    // The event from Dados is unsigned. validar refuses it with code 1 and names Signature.
    const TResultado semAssinatura = Rodar({u"validar"_s, evento, u"--schemas"_s, Schemas()});
    EXPECT_EQ(semAssinatura.Codigo, 1);
    EXPECT_TRUE(semAssinatura.Erro.contains(u"Signature"_s)) << semAssinatura.Erro.toStdString();

    Gravar(Temp(u"evento-empresa.xml"_s), DaEmpresa(Ler(evento)));
    const TResultado assinado =
        Rodar(QStringList{u"assinar"_s, Temp(u"evento-empresa.xml"_s), u"-o"_s, Temp(u"evento.xml"_s)} +
              Certificado());
    ASSERT_EQ(assinado.Codigo, 0) << assinado.Erro.toStdString();
    EXPECT_EQ(XmlSec1(Temp(u"evento.xml"_s), u"infEvento"_s), 0);
    EXPECT_EQ(Rodar({u"verificar"_s, Temp(u"evento.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)}).Codigo, 0);
    const TResultado valido = Rodar({u"validar"_s, Temp(u"evento.xml"_s), u"--schemas"_s, Schemas()});
    EXPECT_EQ(valido.Codigo, 0) << valido.Erro.toStdString();
    // The output names the detail schema that was used, alongside the event schema.
    EXPECT_TRUE(valido.Saida.contains("evCancMDFe_v3.00.xsd")) << valido.Saida.constData();

    // A justification shorter than the detail schema allows is reported for the detail.
    QByteArray curta = DaEmpresa(Ler(evento));
    // The event is signed again after the edit, so only the detail schema can fail. The error is
    // tagged with the detail element in parentheses.
    curta.replace("<xJust>Justificativa do cancelamento</xJust>", "<xJust>curta</xJust>");
    Gravar(Temp(u"curta.xml"_s), curta);
    ASSERT_EQ(Rodar(QStringList{u"assinar"_s, Temp(u"curta.xml"_s), u"-o"_s, Temp(u"curta-assinada.xml"_s)} +
                    Certificado())
                  .Codigo,
              0);
    const TResultado invalido =
        Rodar({u"validar"_s, Temp(u"curta-assinada.xml"_s), u"--schemas"_s, Schemas()});
    EXPECT_EQ(invalido.Codigo, 1);
    EXPECT_TRUE(invalido.Erro.contains(u"(evCancMDFe)"_s) && invalido.Erro.contains(u"xJust"_s))
        << invalido.Erro.toStdString();
}

// Each event detail is checked against its official schema file, which is not
// always named after the element (110115 evIncDFeMDFe: evInclusaoDFeMDFe).
struct TCasoDetalhe
{
    // Nome is the test name, TpEvento replaces 110111, Detalhe is the XML put in place of the
    // evCancMDFe block, and Schema is the file name validar must print.
    const char* Nome;
    const char* TpEvento;
    const char* Detalhe;
    const char* Schema;
};

class CliDetalhesEvento : public CliDocumentos, public ::testing::WithParamInterface<TCasoDetalhe>
{
};

TEST_P(CliDetalhesEvento, ValidatedByTheOfficialSchemaFile)
{
    const TCasoDetalhe& caso = GetParam();
    QByteArray xml = DaEmpresa(Ler(Dados(u"evento-cancelamento.xml"_s)));
    const qsizetype de = xml.indexOf("<evCancMDFe>");
    // The end is found as the start of the closing tag plus its length, so the replaced span
    // covers the whole block, tags included.
    const qsizetype ate = xml.indexOf("</evCancMDFe>") + qsizetype(std::strlen("</evCancMDFe>"));
    // de > 0 since the block is never at the start of the file. Both tags must be found, and
    // indexOf returns -1 when they are not.
    ASSERT_TRUE(de > 0 && ate > de);
    xml.replace(de, ate - de, caso.Detalhe);
    // Only the type digits after "ID" in the Id are changed; the rest of the Id stays.
    xml.replace("Id=\"ID110111", QByteArray(QByteArray("Id=\"ID") + caso.TpEvento));
    xml.replace("<tpEvento>110111</tpEvento>",
                QByteArray(QByteArray("<tpEvento>") + caso.TpEvento + "</tpEvento>"));
    Gravar(Temp(u"evento.xml"_s), xml);
    const TResultado assinado = Rodar(
        QStringList{u"assinar"_s, Temp(u"evento.xml"_s), u"-o"_s, Temp(u"assinado.xml"_s)} + Certificado());
    ASSERT_EQ(assinado.Codigo, 0) << assinado.Erro.toStdString();
    const TResultado r = Rodar({u"validar"_s, Temp(u"assinado.xml"_s), u"--schemas"_s, Schemas()});
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(r.Saida.contains(caso.Schema)) << r.Saida.constData();
}

// Three cases. The third checks a detail whose schema file name differs from its element name.
INSTANTIATE_TEST_SUITE_P(
    Detalhes, CliDetalhesEvento,
    ::testing::Values(
        TCasoDetalhe{"Encerramento", "110112",
                     "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>010101010101010</nProt>"
                     "<dtEnc>2013-10-31</dtEnc><cUF>35</cUF><cMun>3550308</cMun></evEncMDFe>",
                     "evEncMDFe_v3.00.xsd"},
        TCasoDetalhe{"InclusaoCondutor", "110114",
                     "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor>"
                     "<xNome>JOAO PEREIRA</xNome><CPF>11144477735</CPF></condutor></evIncCondutorMDFe>",
                     "evIncCondutorMDFe_v3.00.xsd"},
        TCasoDetalhe{"InclusaoDFe", "110115",
                     "<evIncDFeMDFe><descEvento>Inclusao DF-e</descEvento><nProt>010101010101010</nProt>"
                     "<cMunCarrega>3550308</cMunCarrega><xMunCarrega>SAO PAULO</xMunCarrega><infDoc>"
                     "<cMunDescarga>4106902</cMunDescarga><xMunDescarga>CURITIBA</xMunDescarga>"
                     "<chNFe>41240111444777000161550010000543211000543219</chNFe></infDoc></evIncDFeMDFe>",
                     "evInclusaoDFeMDFe_v3.00.xsd"}),
    [](const auto& info) { return std::string(info.param.Nome); });

// A fault inside the modal is found by the modal's schema and named as such.
TEST_F(CliDocumentos, ValidarChecksTheModal)
{
    // A signed sample whose plate is cut to one character. The error must be attributed to the
    // rodo modal and name the placa field.
    QByteArray xml = Ler(Amostra(u"mdfe-assinado-rodo-cte.xml"_s));
    ASSERT_TRUE(xml.contains("<placa>JAZ7G43</placa>"));
    xml.replace("<placa>JAZ7G43</placa>", "<placa>J</placa>");
    Gravar(Temp(u"modal.xml"_s), xml);
    const TResultado r = Rodar({u"validar"_s, Temp(u"modal.xml"_s), u"--schemas"_s, Schemas()});
    EXPECT_EQ(r.Codigo, 1);
    EXPECT_TRUE(r.Erro.contains(u"(rodo)"_s) && r.Erro.contains(u"placa"_s)) << r.Erro.toStdString();
}

TEST_F(CliDocumentos, DamdfeWritesThePdf)
{
    for (const QStringList& extra :
         {QStringList{}, QStringList{u"--cancelado"_s}, QStringList{u"--encerrado"_s}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        // extra is joined with no separator, giving damdfe.pdf, damdfe--cancelado.pdf and
        // damdfe--encerrado.pdf.
        const QString pdf = Temp(u"damdfe%1.pdf"_s.arg(extra.join(QString())));
        const TResultado r = Rodar(QStringList{u"damdfe"_s, Amostra(Processado), u"-o"_s, pdf} + extra);
        ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        const QByteArray dados = Ler(pdf);
        // A PDF starts with the "%PDF-" header; the size bound rejects a near-empty document.
        EXPECT_TRUE(dados.startsWith("%PDF-"));
        EXPECT_GT(dados.size(), 10000);
    }
    // Nothing else is left beside the output.
    EXPECT_EQ(QDir(FTemp.path()).entryList(QDir::Files).size(), 3);
}

// The printed event of a cancellation, read back with pdftotext.
TEST_F(CliDocumentos, EventoPdfPrintsTheEvent)
{
    const QString pdf = Temp(u"evento.pdf"_s);
    const TResultado r = Rodar({u"evento-pdf"_s, Dados(u"evento-cancelamento.xml"_s), u"-o"_s, pdf});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    QProcess texto;
    // The "-" argument makes pdftotext write the extracted text to standard output.
    texto.start(u"pdftotext"_s, {pdf, u"-"_s});
    ASSERT_TRUE(texto.waitForFinished(60000));
    const QString conteudo = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(conteudo.contains(u"CANCELAMENTO"_s)) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.contains(u"Justificativa do cancelamento"_s)) << conteudo.toStdString();
}

// Bad input: the exit code, the message, and no output file.
struct TCasoErro
{
    const char* Nome;
    // Codigo is the expected exit code, and Mensagem a substring that must appear in standard
    // error.
    QStringList Argumentos; // %T scratch folder, %P PKI, %A samples, %D data, %M JSON example
    int Codigo;
    QString Mensagem;
};

class CliErros : public CliDocumentos, public ::testing::WithParamInterface<TCasoErro>
{
};

TEST_P(CliErros, RefusedWithItsCodeAndWritesNothing)
{
    // Every input file is written for every case, whichever files that case names.
    Gravar(Temp(u"nao-json.json"_s), "{\"Ide\": {\"cUF\": 41,");
    // The inputs cover several faults: cUF as a string, an unknown key under Ide, a negative nMDF,
    // and nMDF given twice.
    Gravar(Temp(u"tipo.json"_s), R"({"Ide": {"cUF": "41"}})");
    Gravar(Temp(u"desconhecido.json"_s), R"({"Ide": {"cUF": 41, "placa": "X"}})");
    Gravar(Temp(u"texto.xml"_s), "isto nao e XML");
    Gravar(Temp(u"negativo.json"_s), R"({"Ide": {"cUF": 41, "nMDF": -5}})");
    Gravar(Temp(u"repetido.json"_s), R"({"Ide": {"nMDF": 5, "cUF": 41, "nMDF": 6}})");
    // An NF-e under a transport provider, which lists CT-e only.
    Gravar(Temp(u"alertas.json"_s),
           R"({"Ide": {"cUF": 41, "modelo": "58", "tpEmit": "1"}, "infDoc": {"infMunDescarga": [)"
           R"({"cMunDescarga": 3550308, "xMunDescarga": "SAO PAULO", "infNFe": [)"
           R"({"chNFe": "41240111444777000161550010000543211000543219"}]}]}})");
    Gravar(Temp(u"senha-errada.txt"_s), "errada\n");
    QStringList argumentos;
    // a is taken by value, so the placeholders are replaced in a copy. Each placeholder becomes
    // the path its helper returns for an empty name, followed by the rest of the argument.
    for (QString a : GetParam().Argumentos) {
        a.replace(u"%T"_s, FTemp.path());
        a.replace(u"%P"_s, Pki(QString()));
        a.replace(u"%A"_s, Amostra(QString()));
        a.replace(u"%D"_s, Dados(QString()));
        a.replace(u"%M"_s, Exemplo());
        argumentos.append(a);
    }
    // --json is appended to every case, including ler, damdfe and the unknown command.
    const TResultado r = Rodar(argumentos + QStringList{u"--json"_s});
    EXPECT_EQ(r.Codigo, GetParam().Codigo) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(GetParam().Mensagem)) << r.Erro.toStdString();
    // Each case's output path is %T/saida, so this single check covers every case.
    EXPECT_FALSE(QFile::exists(Temp(u"saida"_s)));
    // Only code 1 cases must print a JSON report; code 2 cases are checked through the exit code
    // and the message.
    if (r.Codigo == 1) {
        const QJsonObject json = QJsonDocument::fromJson(r.Saida).object();
        // toBool(true) defaults to true, so a missing "ok" key fails as well.
        EXPECT_FALSE(json[u"ok"_s].toBool(true));
        EXPECT_TRUE(json[u"mensagem"_s].toString().contains(GetParam().Mensagem));
    }
}

// Content refusals exit with 1. Missing files, a missing certificate, a wrong password, missing
// -o, an unknown option and an unknown command exit with 2.
INSTANTIATE_TEST_SUITE_P(
    Documentos, CliErros,
    ::testing::Values(
        TCasoErro{"JsonQueNaoAnalisa",
                  {u"gerar"_s, u"%T/nao-json.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"JSON inválido"_s},
        TCasoErro{"TipoErradoNomeiaOCampo",
                  {u"gerar"_s, u"%T/tipo.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"Campo \"Ide.cUF\": esperado número inteiro"_s},
        TCasoErro{"CampoDesconhecido",
                  {u"gerar"_s, u"%T/desconhecido.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"\"Ide.placa\": campo desconhecido"_s},
        TCasoErro{"NumeroNegativo",
                  {u"gerar"_s, u"%T/negativo.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"Campo \"Ide.nMDF\": número inteiro negativo não é permitido: -5"_s},
        TCasoErro{"CampoRepetido",
                  {u"gerar"_s, u"%T/repetido.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"o campo \"nMDF\" em \"Ide\" aparece mais de uma vez"_s},
        TCasoErro{"AlertasDoGerador",
                  {u"gerar"_s, u"%T/alertas.json"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"alerta(s) e não foi gravado"_s},
        // The README's example is an approved manifest: its signature is the approved one.
        TCasoErro{"GerarAssinarUmProcessado",
                  {u"gerar"_s, u"%M"_s, u"--assinar"_s, u"--pfx"_s, u"%P/empresa.p12"_s, u"--senha-arquivo"_s,
                   u"%P/senha.txt"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"já autorizado"_s},
        TCasoErro{"JsonAusente",
                  {u"gerar"_s, u"%T/nada.json"_s, u"-o"_s, u"%T/saida"_s},
                  2,
                  u"Arquivo não encontrado"_s},
        TCasoErro{"AssinarSemCertificado",
                  {u"gerar"_s, u"%M"_s, u"--assinar"_s, u"-o"_s, u"%T/saida"_s},
                  2,
                  u"Informe o certificado"_s},
        TCasoErro{"SenhaErrada",
                  {u"assinar"_s, u"%A/mdfe-nao-assinado-rodo-nfe.xml"_s, u"--pfx"_s, u"%P/empresa.p12"_s,
                   u"--senha-arquivo"_s, u"%T/senha-errada.txt"_s, u"-o"_s, u"%T/saida"_s},
                  2,
                  u"senha"_s},
        TCasoErro{"ArquivoDeSenhaAusente",
                  {u"assinar"_s, u"%A/mdfe-nao-assinado-rodo-nfe.xml"_s, u"--pfx"_s, u"%P/empresa.p12"_s,
                   u"--senha-arquivo"_s, u"%T/nada.txt"_s, u"-o"_s, u"%T/saida"_s},
                  2,
                  u"Arquivo não encontrado"_s},
        TCasoErro{"LerUmEvento", {u"ler"_s, u"%D/evento-cancelamento.xml"_s}, 1, u"não é um MDF-e"_s},
        TCasoErro{"LerTextoQueNaoEXml", {u"ler"_s, u"%T/texto.xml"_s}, 1, u"não é um XML válido"_s},
        TCasoErro{"LerArquivoAusente", {u"ler"_s, u"%T/nada.xml"_s}, 2, u"Arquivo não encontrado"_s},
        TCasoErro{"AssinarUmProcessado",
                  {u"assinar"_s, u"%A/mdfeproc-indentado-rodo-nfe.xml"_s, u"--pfx"_s, u"%P/empresa.p12"_s,
                   u"--senha-arquivo"_s, u"%P/senha.txt"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"não pode ser assinado"_s},
        TCasoErro{"VerificarSemAssinatura",
                  {u"verificar"_s, u"%A/mdfe-nao-assinado-rodo-nfe.xml"_s},
                  1,
                  u"Assinatura inválida"_s},
        TCasoErro{"ValidarOutroDocumento", {u"validar"_s, u"%M"_s}, 1, u"não é um XML válido"_s},
        TCasoErro{"ValidarSemSchemas",
                  {u"validar"_s, u"%A/mdfe-assinado-rodo-cte.xml"_s, u"--schemas"_s, u"%T/nada"_s},
                  2,
                  u"Schema não encontrado"_s},
        TCasoErro{"DamdfeSemSaida", {u"damdfe"_s, u"%A/mdfeproc-indentado-rodo-nfe.xml"_s}, 2, u"Uso:"_s},
        TCasoErro{"DamdfeDeUmEvento",
                  {u"damdfe"_s, u"%D/evento-cancelamento.xml"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"não é um MDF-e"_s},
        TCasoErro{"EventoPdfDeUmManifesto",
                  {u"evento-pdf"_s, u"%A/mdfe-nao-assinado-rodo-nfe.xml"_s, u"-o"_s, u"%T/saida"_s},
                  1,
                  u"não é um evento de MDF-e"_s},
        TCasoErro{"EventoPdfSemSaida", {u"evento-pdf"_s, u"%D/evento-cancelamento.xml"_s}, 2, u"Uso:"_s},
        TCasoErro{"OpcaoDesconhecida",
                  {u"ler"_s, u"%A/mdfe-nao-assinado-rodo-nfe.xml"_s, u"--nada"_s},
                  2,
                  u"nada"_s},
        TCasoErro{"ComandoDesconhecido", {u"imprimir"_s}, 2, u"Comando desconhecido"_s}),
    [](const ::testing::TestParamInfo<TCasoErro>& aInfo) { return std::string(aInfo.param.Nome); });

} // namespace
