// karvo-mdfe for ERPs and accountants: importar, and the import's way to the
// local tax-administration simulator and back, on an embedded database and
// an installed application folder, run as an integrator would run them.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include "data/TProtecaoDados.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "security/TArmazemCertificados.h"
#include "security/TDadosCertificado.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace simulador;
using programa::TResultado;

namespace {

// The key with the month of today and its check digit made again: a listed
// document older than six months is refused by the editor's rules.
QString Redatar(const QString& aChave)
{
    // Anything that is not 44 characters long is returned unchanged.
    if (aChave.size() != 44)
        return aChave;
    // The 43 digits before the check digit: the first two kept, four of today's year and month,
    // then characters 6 to 42; the old check digit at position 43 is dropped.
    const QString base = aChave.left(2) + QDate::currentDate().toString(u"yyMM"_s) + aChave.mid(6, 37);
    int soma = 0;
    int peso = 2;
    // Weights run 2, 3, … 9 starting from the rightmost digit and then start again at 2, so the
    // ninth digit from the right gets weight 2 again.
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += base.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // Remainder 0 or 1 gives check digit 0, any other gives 11 minus the remainder: a sum of 300
    // leaves 300 % 11 = 3, and the digit is 8.
    const int resto = soma % 11;
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

// Applies aMudar to every CT-e and NF-e of every unloading municipality.
void CadaDocumento(QJsonObject& aMDFe, const std::function<void(QJsonArray&)>& aMudar)
{
    // QJsonObject and QJsonArray hand out copies, so each level is taken out, changed and written
    // back, from the municipality up to infDoc and the manifest.
    QJsonObject infDoc = aMDFe.value(u"infDoc"_s).toObject();
    QJsonArray municipios = infDoc[u"infMunDescarga"_s].toArray();
    for (qsizetype i = 0; i < municipios.size(); ++i) {
        QJsonObject mun = municipios[i].toObject();
        for (const QString& lista : {u"infCTe"_s, u"infNFe"_s}) {
            QJsonArray docs = mun.value(lista).toArray();
            aMudar(docs);
            // An empty list is not written back, so a municipality without infCTe or infNFe does
            // not gain an empty array.
            if (!docs.isEmpty())
                mun[lista] = docs;
        }
        municipios[i] = mun;
    }
    infDoc[u"infMunDescarga"_s] = municipios;
    aMDFe[u"infDoc"_s] = infDoc;
}

void RedatarChaves(QJsonObject& aMDFe)
{
    // Both key fields are looked at because the same lambda runs on the CT-e list and on the NF-e
    // list.
    CadaDocumento(aMDFe, [](QJsonArray& aDocs) {
        for (qsizetype j = 0; j < aDocs.size(); ++j) {
            QJsonObject d = aDocs[j].toObject();
            for (const QString& campo : {u"chCTe"_s, u"chNFe"_s})
                if (d.contains(campo))
                    d[campo] = Redatar(d[campo].toString());
            aDocs[j] = d;
        }
    });
}

// The documents listed twice, once.
void SemRepetidos(QJsonObject& aMDFe)
{
    CadaDocumento(aMDFe, [](QJsonArray& aDocs) {
        QJsonArray unicos;
        QStringList vistos;
        for (const QJsonValue& v : aDocs) {
            // A document is known by its two key fields joined; the first copy is kept and the
            // list keeps its order.
            const QString chave = v[u"chCTe"_s].toString() + v[u"chNFe"_s].toString();
            if (!vistos.contains(chave))
                unicos.append(v);
            vistos << chave;
        }
        aDocs = unicos;
    });
}

// Sets the value at a path of objects ("rodo.veicTracao.placa"); an array
// step takes its first item ("infDoc.infMunDescarga.0.cMunDescarga").
void Definir(QJsonObject& aObjeto, const QStringList& aCaminho, const QJsonValue& aValor)
{
    // At the last step an undefined value removes the field and any other value sets it.
    if (aCaminho.size() == 1) {
        if (aValor.isUndefined())
            aObjeto.remove(aCaminho.first());
        else
            aObjeto[aCaminho.first()] = aValor;
        return;
    }
    // A missing field gives an undefined value, which toObject turns into an empty object, so
    // missing objects along the path are created as it is walked.
    const QJsonValue filho = aObjeto.value(aCaminho.first());
    if (filho.isArray()) {
        QJsonArray a = filho.toArray();
        // The step after an array is its index; when nothing follows the index the item itself is
        // replaced by aValor, otherwise the rest of the path is applied inside that item.
        const int i = aCaminho.at(1).toInt();
        QJsonObject item = a[i].toObject();
        if (aCaminho.size() == 2)
            a[i] = aValor;
        else {
            Definir(item, aCaminho.mid(2), aValor);
            a[i] = item;
        }
        // The changed copy of the array replaces the one in the parent.
        aObjeto[aCaminho.first()] = a;
        return;
    }
    QJsonObject o = filho.toObject();
    Definir(o, aCaminho.mid(1), aValor);
    aObjeto[aCaminho.first()] = o;
}

// The ERP example of the README, with its CT-e key of this month.
QJsonObject ExemploErp()
{
    // The README's JSON is parsed and its document keys are given this month, so the editor does
    // not refuse them as too old.
    QJsonObject o = QJsonDocument::fromJson(readme::ExemploJsonErp()).object();
    RedatarChaves(o);
    return o;
}

// Unlike CliEmpresa, each test gets a fresh installation on the embedded engine, with company 1
// and its certificate configured.
class CliErp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator is reached and reset, so nothing from an earlier test remains in it.
        Sim();
        Controle(u"/reset"_s);
        FInstalacao = std::make_unique<TInstalacaoCli>(TMotor::Embarcado);
        FBanco = &FInstalacao->Banco();
        // Company 1 on series 1; its certificate is the first serial in the installation's store.
        InserirEmpresa(*FBanco, 1, 1);
        FInstalacao->ConfigurarCertificado(1, FInstalacao->Series().first());
        // Released here so the first command of the test can open the database.
        Liberar();
    }

    // The embedded database is used by one program at a time.
    void Liberar() { FInstalacao->Liberar(); }

    // Only the web service commands get --ca with the simulator's CA; the others get --home alone.
    TResultado Rodar(const QStringList& aArgumentos)
    {
        // The commands of the web services trust the simulator's authority.
        static const QStringList servicos = {u"enviar"_s, u"encerrar"_s, u"nao-encerrados"_s,
                                             u"distribuicao"_s};
        QStringList argumentos{u"--home"_s, FBanco->Pasta()};
        // value(0) gives an empty string for an empty list, which matches none of the services.
        if (servicos.contains(aArgumentos.value(0)))
            argumentos << u"--ca"_s << Sim().Pki + u"/ca.pem"_s;
        return programa::Rodar(argumentos + aArgumentos, FInstalacao->Execucao());
    }

    QString Arquivo(const QString& aNome, const QByteArray& aDados)
    {
        // Files go to the fixture's own temporary folder; Truncate lets the same name be written
        // again with new data.
        const QString caminho = FTmp.filePath(aNome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(aDados);
        // The QFile is closed as it goes out of scope, so the data is on disk before the path is
        // used.
        return caminho;
    }

    TResultado Importar(const QJsonObject& aMDFe, const QStringList& aOpcoes = {})
    {
        // Every import writes viagem.json again and imports it for company 1, with aOpcoes after.
        return Rodar(QStringList{u"importar"_s, Arquivo(u"viagem.json"_s, QJsonDocument(aMDFe).toJson()),
                                 u"--empresa"_s, u"1"_s} +
                     aOpcoes);
    }

    // The rows of every manifest table.
    std::map<QString, int> Contagens()
    {
        // Table names come from the Firebird catalog: user tables (RDB$SYSTEM_FLAG = 0) whose
        // names begin with MDFE, trimmed because the catalog pads names.
        std::map<QString, int> contagens;
        QStringList tabelas;
        {
            // The query lives in its own block so it is gone before the counts and the Liberar.
            QSqlQuery q(FBanco->Dtm().Banco());
            EXPECT_TRUE(q.exec(u"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                               u"RDB$RELATION_NAME STARTING WITH 'MDFE' AND RDB$SYSTEM_FLAG = 0"_s));
            while (q.next())
                tabelas << q.value(0).toString();
        }
        for (const QString& t : tabelas)
            contagens[t] = FBanco->Contar(u"SELECT COUNT(*) FROM "_s + t);
        // After the direct reads the database is released for the next command.
        Liberar();
        // At least 25 tables, so a catalog read that found nothing cannot make two empty maps
        // compare equal.
        EXPECT_GE(contagens.size(), 25u);
        return contagens;
    }

    // FBanco points into this installation and is valid only while it exists.
    std::unique_ptr<TInstalacaoCli> FInstalacao;
    TBancoTeste* FBanco = nullptr;
    QTemporaryDir FTmp;
};

// The README's trip goes in: number drawn, every group stored, and the
// stored manifest given back as the sending will assemble it.
TEST_F(CliErp, ImportarExemploDoReadme)
{
    const QJsonObject exemplo = ExemploErp();
    ASSERT_FALSE(exemplo.isEmpty());
    const TResultado r = Importar(exemplo, {u"--json"_s});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.Saida).object();
    // The first number drawn on series 1 is 1, and an imported manifest starts in state A.
    EXPECT_EQ(o[u"ID_MDFE"_s].toInt(), 1) << r.Saida.constData();
    EXPECT_EQ(o[u"ID_SERIE"_s].toInt(), 1);
    EXPECT_EQ(o[u"ID_SITUACAO"_s].toString(), u"A"_s);
    const QJsonObject m = o[u"manifesto"_s].toObject();
    const QJsonObject antt = m[u"rodo"_s][u"infANTT"_s].toObject();
    // The payment, its two components and the PIX key go from the README trip into the rows and
    // come back in the stored manifest.
    EXPECT_EQ(antt[u"infPag"_s][0][u"vContrato"_s].toDouble(), 4950.75) << r.Saida.constData();
    EXPECT_EQ(antt[u"infPag"_s][0][u"Comp"_s].toArray().size(), 2);
    EXPECT_EQ(antt[u"infPag"_s][0][u"infBanc"_s][u"PIX"_s].toString(), u"financeiro@cliente.com.br"_s);
    EXPECT_EQ(antt[u"infContratante"_s][0][u"xNome"_s].toString(), u"CLIENTE DO FRETE LTDA"_s);
    EXPECT_EQ(antt[u"valePed"_s][u"categCombVeic"_s].toString(), u"07"_s);
    EXPECT_EQ(m[u"prodPred"_s][u"xProd"_s].toString(), u"PECAS AUTOMOTIVAS"_s);
    // The CT-e key given back is the one with this month that went in.
    EXPECT_EQ(m[u"infDoc"_s][u"infMunDescarga"_s][0][u"infCTe"_s][0][u"chCTe"_s].toString(),
              exemplo[u"infDoc"_s][u"infMunDescarga"_s][0][u"infCTe"_s][0][u"chCTe"_s].toString());
    EXPECT_EQ(m[u"Ide"_s][u"infMunCarrega"_s].toArray().size(), 2);

    // Counted in the database itself: one download party, one seal of a transport unit of a CT-e,
    // and two payment components.
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_AUT_DOWNLOAD WHERE ID_MDFE = 1"_s), 1);
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CTE_UNIDTRANS_LACRE WHERE ID_MDFE = 1"_s), 1);
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_COMP WHERE ID_MDFE = 1"_s), 2);
    // Released after the direct counts, before the next command.
    Liberar();

    // The next one draws the next number; another series starts its own.
    ASSERT_EQ(Importar(exemplo).Codigo, 0);
    // Series 7 has no manifest yet, so its first number is also 1.
    const TResultado outraSerie = Importar(exemplo, {u"--serie"_s, u"7"_s, u"--json"_s});
    ASSERT_EQ(outraSerie.Codigo, 0) << outraSerie.Erro.toStdString();
    const QJsonObject s = QJsonDocument::fromJson(outraSerie.Saida).object();
    EXPECT_EQ(s[u"ID_SERIE"_s].toInt(), 7);
    EXPECT_EQ(s[u"ID_MDFE"_s].toInt(), 1);
    // Series 1 now holds the two imports made on it in this test.
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1"_s), 2);
    Liberar();
}

// One refusal case; Caminho is walked by Definir, so array steps are indexes given as text.
struct TRecusa
{
    const char* Nome;
    QStringList Caminho; // the field changed ("." separated path, array items by index)
    QJsonValue Valor;    // undefined: removed
    QString Esperado;    // in the message on stderr
};

class CliErpRecusa : public CliErp, public ::testing::WithParamInterface<TRecusa>
{
};

// Every wrong input is refused naming the field, and the database stays as
// it was: the rows of every manifest table are counted before and after.
TEST_P(CliErpRecusa, NadaEGravado)
{
    // A manifest is imported first so the counts compare a database that has rows.
    ASSERT_EQ(Importar(ExemploErp()).Codigo, 0); // one manifest already there
    const auto antes = Contagens();
    QJsonObject mdfe = ExemploErp();
    const TRecusa& c = GetParam();
    // Only that one field changes; the rest is the valid README trip.
    Definir(mdfe, c.Caminho, c.Valor);
    const TResultado r = Importar(mdfe);
    // A refused input ends with 1.
    EXPECT_EQ(r.Codigo, 1) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(c.Esperado)) << r.Erro.toStdString();
    // The maps compare table by table, so one row left behind in any MDFE table fails the test.
    EXPECT_EQ(Contagens(), antes);
}

// A driver with a fixed name and the given CPF.
QJsonObject Condutor(const QString& aCPF)
{
    return {{u"xNome"_s, u"OUTRO"_s}, {u"CPF"_s, aCPF}};
}

// Each expected text starts with the path of the field, arrays shown by index in brackets as in
// "Ide.infMunCarrega[1].cMunCarrega"; the last case checks that a field the model does not know is
// refused by its name.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliErpRecusa,
    ::testing::Values(
        TRecusa{"OutroEmitente", {u"emit"_s, u"CNPJCPF"_s}, u"11444777000161"_s, u"emit.CNPJCPF:"_s},
        TRecusa{"MunicipioDesconhecido",
                {u"Ide"_s, u"infMunCarrega"_s, u"1"_s, u"cMunCarrega"_s},
                9999999,
                u"Ide.infMunCarrega[1].cMunCarrega: município 9999999 desconhecido"_s},
        TRecusa{"MunicipioDeDescargaDesconhecido",
                {u"infDoc"_s, u"infMunDescarga"_s, u"0"_s, u"cMunDescarga"_s},
                4199999,
                u"infDoc.infMunDescarga[0].cMunDescarga:"_s},
        TRecusa{"ChaveDoCTeInvalida",
                {u"infDoc"_s, u"infMunDescarga"_s, u"0"_s, u"infCTe"_s, u"0"_s, u"chCTe"_s},
                u"31241211222333000181570010000012341000012340"_s,
                u"infDoc.infMunDescarga[0].infCTe[0]:"_s},
        TRecusa{"ChaveDoMDFeInvalida",
                {u"infMDFe"_s, u"Id"_s},
                u"MDFe31241211222333000181580010000000011000000010"_s,
                u"infMDFe.Id: Chave de acesso inválida"_s},
        TRecusa{"SemCondutor",
                {u"rodo"_s, u"veicTracao"_s, u"condutor"_s},
                QJsonValue(QJsonValue::Undefined),
                u"Favor informar ao menos 1 condutor."_s},
        TRecusa{"SemSeguro",
                {u"seg"_s},
                QJsonValue(QJsonValue::Undefined),
                u"Favor informar os dados do Seguro."_s},
        TRecusa{"CIOTInvalido",
                {u"rodo"_s, u"infANTT"_s, u"infCIOT"_s, u"0"_s, u"CIOT"_s},
                u"123"_s,
                u"rodo.infANTT.infCIOT[0]:"_s},
        TRecusa{"PagamentoDeDocumentoInvalido",
                {u"rodo"_s, u"infANTT"_s, u"infPag"_s, u"0"_s, u"CNPJCPF"_s},
                u"11444777000160"_s,
                u"rodo.infANTT.infPag[0]:"_s},
        TRecusa{"ContratanteInvalido",
                {u"rodo"_s, u"infANTT"_s, u"infContratante"_s, u"0"_s, u"CNPJCPF"_s},
                u"123"_s,
                u"rodo.infANTT.infContratante[0]:"_s},
        TRecusa{"GrupoQueABaseNaoGuarda",
                {u"infDoc"_s, u"infMunDescarga"_s, u"0"_s, u"infCTe"_s, u"0"_s, u"peri"_s},
                QJsonArray{QJsonObject{
                    {u"nONU"_s, u"1203"_s}, {u"xClaRisco"_s, u"3"_s}, {u"qTotProd"_s, u"1000 L"_s}}},
                u"infDoc.infMunDescarga[0].infCTe[0]: SegCodBarra e peri"_s},
        // Refused by the database in the middle of the write (two drivers of
        // the same CPF): what was already written goes back with the rest.
        TRecusa{"RecusadoPelaBase",
                {u"rodo"_s, u"veicTracao"_s, u"condutor"_s},
                QJsonArray{Condutor(u"11144477735"_s), Condutor(u"11144477735"_s)},
                u"O MDF-e não foi gravado"_s},
        TRecusa{"CampoDesconhecido", {u"rodo"_s, u"veicTracao"_s, u"cor"_s}, u"azul"_s, u"cor"_s}),
    [](const ::testing::TestParamInfo<TRecusa>& aInfo) { return std::string(aInfo.param.Nome); });

// Each sample manifest, read with `ler`, goes in for a company of its
// emitter. What the editor refuses in them (documents listed twice, and the
// groups today's road rules demand and these older documents lack) is refused
// first, the field named; corrected, it goes in.
TEST_F(CliErp, ImportarCadaAmostra)
{
    // Samples are taken in name order, so each run walks them the same way.
    const QDir amostras(QStringLiteral(KARVO_SOURCE_DIR) + u"/tests/cli/data/mdfe"_s);
    const QStringList arquivos = amostras.entryList({u"*.xml"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 3);
    for (const QString& arquivo : arquivos) {
        SCOPED_TRACE(arquivo.toStdString());
        // "ler" prints the manifest as JSON, which is what gets imported.
        const TResultado lido = Rodar({u"ler"_s, amostras.filePath(arquivo)});
        ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
        QJsonObject mdfe = QJsonDocument::fromJson(lido.Saida).object();
        const QJsonObject emit = mdfe[u"emit"_s].toObject();
        // The company gets the sample emitter's UF and CNPJ, so the import is not refused as
        // another emitter's.
        InserirEmpresa(*FBanco, 1, 1, emit[u"enderEmit"_s][u"UF"_s].toString(),
                       emit[u"CNPJCPF"_s].toString());
        Liberar();
        // Keys get this month before the first try.
        RedatarChaves(mdfe);

        // Only the refusals the sample deserves, each corrected as a clerk
        // would, until it goes in.
        const QString cnpjEmitente = emit[u"CNPJCPF"_s].toString();
        // Works on copies of rodo and infANTT and writes both back after aMudar.
        const auto mudarAntt = [&](const std::function<void(QJsonObject&)>& aMudar) {
            QJsonObject rodo = mdfe[u"rodo"_s].toObject();
            QJsonObject antt = rodo[u"infANTT"_s].toObject();
            aMudar(antt);
            rodo[u"infANTT"_s] = antt;
            mdfe[u"rodo"_s] = rodo;
        };
        // Each pair is a text from a refusal message and the change that answers it; the first
        // pair whose text the message contains is applied.
        const std::vector<std::pair<QString, std::function<void()>>> correcoes = {
            {u"chave repetida"_s, [&] { SemRepetidos(mdfe); }},
            {u"Favor informar o CIOT"_s,
             [&] {
                 mudarAntt([](QJsonObject& aAntt) {
                     aAntt[u"infCIOT"_s] = QJsonArray{
                         QJsonObject{{u"CIOT"_s, u"123456789012"_s}, {u"CNPJCPF"_s, u"11444777000161"_s}}};
                 });
             }},
            {u"categoria de combinação veicular"_s,
             [&] {
                 mudarAntt([](QJsonObject& aAntt) {
                     QJsonObject vale = aAntt[u"valePed"_s].toObject();
                     vale[u"categCombVeic"_s] = u"07"_s;
                     aAntt[u"valePed"_s] = vale;
                 });
             }},
            {u"produto predominante"_s,
             [&] {
                 mdfe[u"prodPred"_s] = QJsonObject{
                     {u"tpCarga"_s, u"05"_s},
                     {u"xProd"_s, u"CARGA GERAL"_s},
                     {u"NCM"_s, u"87089990"_s},
                     {u"infLotacao"_s,
                      QJsonObject{{u"infLocalCarrega"_s, QJsonObject{{u"CEP"_s, u"81460000"_s}}},
                                  {u"infLocalDescarrega"_s, QJsonObject{{u"CEP"_s, u"30130010"_s}}}}}};
             }},
            {u"pagamento do frete"_s,
             [&] {
                 // The payment and the contractor use the emitter's own CNPJ, so only the missing
                 // groups are added.
                 mudarAntt([&](QJsonObject& aAntt) {
                     aAntt[u"infPag"_s] = QJsonArray{QJsonObject{
                         {u"xNome"_s, u"CONTRATANTE DO FRETE LTDA"_s},
                         {u"CNPJCPF"_s, cnpjEmitente},
                         {u"Comp"_s, QJsonArray{QJsonObject{{u"tpComp"_s, u"01"_s}, {u"vComp"_s, 1000.0}}}},
                         {u"vContrato"_s, 1000.0},
                         {u"indPag"_s, u"0"_s},
                         {u"infBanc"_s, QJsonObject{{u"PIX"_s, u"fiscal@contratante.com.br"_s}}}}};
                 });
             }},
            {u"contratante do serviço"_s,
             [&] {
                 mudarAntt([&](QJsonObject& aAntt) {
                     aAntt[u"infContratante"_s] = QJsonArray{
                         QJsonObject{{u"CNPJCPF"_s, cnpjEmitente}, {u"xNome"_s, u"O PROPRIO EMITENTE"_s}}};
                 });
             }},
        };
        // The first try uses the sample as read, with only its keys redated.
        TResultado r = Importar(mdfe);
        // Bounded by the number of corrections, so a refusal that keeps coming back after its
        // change cannot loop without end.
        for (int tentativa = 0; r.Codigo != 0 && tentativa < int(correcoes.size()); ++tentativa) {
            // Every refusal along the way must be an input refusal, ending with 1.
            EXPECT_EQ(r.Codigo, 1) << r.Erro.toStdString();
            const auto correcao =
                std::find_if(correcoes.begin(), correcoes.end(),
                             [&](const auto& aCorrecao) { return r.Erro.contains(aCorrecao.first); });
            // A message no correction answers stops the loop, and the ASSERT below reports it.
            if (correcao == correcoes.end())
                break;
            correcao->second();
            r = Importar(mdfe);
        }
        ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        // Every document of the sample is stored, once.
        int documentos = 0;
        // Counted after the corrections, so a list made single by SemRepetidos counts each
        // document once.
        CadaDocumento(mdfe, [&](QJsonArray& aDocs) { documentos += int(aDocs.size()); });
        // CT-e and NF-e rows together must equal the documents in the JSON: none lost, none
        // doubled.
        EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_EMPRESA = 1"_s) +
                      FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_NFE WHERE ID_EMPRESA = 1"_s),
                  documentos);
        // The manifests are deleted so the next sample starts with no manifest of company 1.
        FBanco->Exec(u"DELETE FROM MDFE WHERE ID_EMPRESA = 1"_s);
        Liberar();
    }
}

// Removes what the system decides and what a sending adds: the key and its
// parts, the number, the dates, the environment, the emitter's data, the
// protocol, the signature and the QR code.
QJsonObject Comparavel(QJsonObject aMDFe)
{
    // Through the model: a value written at its default is the same as one not written.
    aMDFe = TMDFeJson::ParaObjeto(*TMDFeJson::LerObjeto(aMDFe));
    // The reader gives the RNTRC and CIOT of the road group in the fields of
    // the old layout too.
    QJsonObject rodo = aMDFe.value(u"rodo"_s).toObject();
    rodo.remove(u"RNTRC"_s);
    rodo.remove(u"CIOT"_s);
    aMDFe[u"rodo"_s] = rodo;
    for (const QString& campo : {u"infMDFe"_s, u"emit"_s, u"procMDFe"_s, u"signature"_s, u"infMDFeSupl"_s,
                                 u"infRespTec"_s, u"tot"_s})
        aMDFe.remove(campo);
    // The fields of Ide filled by the numbering, the environment or the sending are removed; the
    // trip's own data stays.
    QJsonObject ide = aMDFe[u"Ide"_s].toObject();
    for (const QString& campo :
         {u"cUF"_s, u"tpAmb"_s, u"modelo"_s, u"serie"_s, u"nMDF"_s, u"cMDF"_s, u"cDV"_s, u"dhEmi"_s,
          u"tpEmis"_s, u"procEmi"_s, u"verProc"_s, u"dhIniViagem"_s})
        ide.remove(campo);
    // Municipality names are dropped from both the loading and the unloading lists, so only codes
    // are compared.
    QJsonArray carrega = ide[u"infMunCarrega"_s].toArray();
    for (qsizetype i = 0; i < carrega.size(); ++i) {
        QJsonObject c = carrega[i].toObject();
        c.remove(u"xMunCarrega"_s);
        carrega[i] = c;
    }
    ide[u"infMunCarrega"_s] = carrega;
    aMDFe[u"Ide"_s] = ide;
    QJsonObject infDoc = aMDFe[u"infDoc"_s].toObject();
    QJsonArray descarga = infDoc[u"infMunDescarga"_s].toArray();
    for (qsizetype i = 0; i < descarga.size(); ++i) {
        QJsonObject d = descarga[i].toObject();
        d.remove(u"xMunDescarga"_s);
        descarga[i] = d;
    }
    infDoc[u"infMunDescarga"_s] = descarga;
    aMDFe[u"infDoc"_s] = infDoc;
    return aMDFe;
}

// Import, send to the simulator, and read back the stored processed XML:
// the model that went in comes back.
TEST_F(CliErp, ImportarEnviarLerDevolveOModelo)
{
    const QJsonObject exemplo = ExemploErp();
    const TResultado importado = Importar(exemplo, {u"--json"_s});
    ASSERT_EQ(importado.Codigo, 0) << importado.Erro.toStdString();
    // The number drawn is read from the JSON output and passed on as text.
    const QString numero = QString::number(QJsonDocument::fromJson(importado.Saida)[u"ID_MDFE"_s].toInt());
    // The arguments after "enviar" are the number and series 1.
    const TResultado enviado = Rodar({u"enviar"_s, numero, u"1"_s, u"--empresa"_s, u"1"_s});
    ASSERT_EQ(enviado.Codigo, 0) << enviado.Erro.toStdString();

    QByteArray processado;
    {
        QSqlQuery q(FBanco->Dtm().Banco());
        // The processed XML stored after approval is read straight from the database.
        q.prepare(u"SELECT XML_STRING_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = ?"_s);
        q.addBindValue(numero.toInt());
        ASSERT_TRUE(q.exec() && q.next());
        processado = q.value(0).toString().toUtf8();
    }
    // Released before "ler" runs.
    Liberar();
    const TResultado lido = Rodar({u"ler"_s, Arquivo(u"processado.xml"_s, processado)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    const QJsonObject devolvido = QJsonDocument::fromJson(lido.Saida).object();
    // A protocol number shows the XML read back is the approved one.
    EXPECT_FALSE(devolvido[u"procMDFe"_s][u"nProt"_s].toString().isEmpty());

    // The download parties are not written by the sending of this system.
    QJsonObject esperado = exemplo;
    esperado.remove(u"autXML"_s);
    const QJsonObject a = Comparavel(esperado);
    const QJsonObject b = Comparavel(devolvido);
    // Both sides go through Comparavel; on failure both JSONs are printed, one above the other.
    EXPECT_EQ(a, b) << QJsonDocument(a).toJson().constData() << "\n---\n"
                    << QJsonDocument(b).toJson().constData();
}

// The ERP's trip with another vehicle and another CT-e: the authorizer
// refuses a second open manifest of the same vehicle.
QJsonObject OutraViagem(const QString& aPlaca, int aCTe)
{
    // The README trip with its plate and first CT-e key changed.
    QJsonObject mdfe = ExemploErp();
    Definir(mdfe, {u"rodo"_s, u"veicTracao"_s, u"placa"_s}, aPlaca);
    // For aCTe 1 the parts are the 25-character prefix, "000000001", "1000", "00001" and "0", 44
    // characters; Redatar drops that last "0", sets this month and appends the computed check
    // digit.
    Definir(mdfe, {u"infDoc"_s, u"infMunDescarga"_s, u"0"_s, u"infCTe"_s, u"0"_s, u"chCTe"_s},
            Redatar(u"3124121122233300018157001"_s + u"%1"_s.arg(aCTe, 9, 10, QChar(u'0')) + u"1000"_s +
                    u"%1"_s.arg(aCTe, 5, 10, QChar(u'0')) + u"0"_s));
    return mdfe;
}

// Every open manifest sent at once, a refusal not stopping the others; the
// ones not closed listed and closed; the month exported in one ZIP whose
// documents xmlsec1 verifies.
TEST_F(CliErp, EnviarPendentesNaoEncerradosExportarPeriodo)
{
    // The third trip reuses the first one's plate, so once the first is approved the third is a
    // second open manifest of the same vehicle.
    ASSERT_EQ(Importar(OutraViagem(u"ABC1D23"_s, 1)).Codigo, 0);
    ASSERT_EQ(Importar(OutraViagem(u"DEF2G34"_s, 2)).Codigo, 0);
    ASSERT_EQ(Importar(OutraViagem(u"ABC1D23"_s, 3)).Codigo, 0); // the first one's vehicle

    // --pendentes sends every manifest in state A and goes on after a refusal.
    const TResultado enviados = Rodar({u"enviar"_s, u"--pendentes"_s, u"--empresa"_s, u"1"_s, u"--json"_s});
    // One refusal makes the whole run end with 1.
    EXPECT_EQ(enviados.Codigo, 1) << enviados.Erro.toStdString();
    const QJsonObject e = QJsonDocument::fromJson(enviados.Saida).object();
    const QJsonArray resultados = e[u"resultados"_s].toArray();
    ASSERT_EQ(resultados.size(), 3) << enviados.Saida.constData();
    // The first two are approved; the third stays in A, with ok false and a message.
    EXPECT_EQ(resultados[0][u"ID_SITUACAO"_s].toString(), u"E"_s) << enviados.Saida.constData();
    EXPECT_EQ(resultados[1][u"ID_SITUACAO"_s].toString(), u"E"_s);
    EXPECT_EQ(resultados[2][u"ID_SITUACAO"_s].toString(), u"A"_s);
    EXPECT_FALSE(resultados[2][u"ok"_s].toBool());
    EXPECT_FALSE(resultados[2][u"mensagem"_s].toString().isEmpty());
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_SITUACAO = 'E'"_s), 2);
    Liberar();

    const TResultado lista = Rodar({u"nao-encerrados"_s, u"--empresa"_s, u"1"_s, u"--json"_s});
    ASSERT_EQ(lista.Codigo, 0) << lista.Erro.toStdString();
    const QJsonArray naoEncerrados = QJsonDocument::fromJson(lista.Saida)[u"manifestos"_s].toArray();
    // Only the two approved manifests are open.
    ASSERT_EQ(naoEncerrados.size(), 2) << lista.Saida.constData();
    QList<int> numeros;
    for (const QJsonValue& v : naoEncerrados)
        numeros << v[u"ID_MDFE"_s].toInt();
    // Sorted, since the order of the listing is not what is checked.
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, (QList<int>{1, 2}));

    // Wrong usage is said before anything is sent.
    EXPECT_EQ(Rodar({u"nao-encerrados"_s, u"--encerrar"_s, u"--empresa"_s, u"1"_s}).Codigo, 2);
    // A five-digit municipality code with no --data is refused with 2 as well.
    EXPECT_EQ(
        Rodar({u"nao-encerrados"_s, u"--encerrar"_s, u"--municipio"_s, u"41069"_s, u"--empresa"_s, u"1"_s})
            .Codigo,
        2);
    const QString hoje = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    // Closes every open manifest of company 1 at municipality 4106902 with today's date.
    const TResultado encerrados = Rodar({u"nao-encerrados"_s, u"--encerrar"_s, u"--municipio"_s, u"4106902"_s,
                                         u"--data"_s, hoje, u"--empresa"_s, u"1"_s});
    ASSERT_EQ(encerrados.Codigo, 0) << encerrados.Erro.toStdString();
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_SITUACAO = 'F'"_s), 2);
    // Each closing leaves its event with status 135.
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE TIPO = 'ENC' AND STATUS = 135"_s), 2);
    Liberar();
    // After the closing the list is empty.
    const TResultado nenhum = Rodar({u"nao-encerrados"_s, u"--empresa"_s, u"1"_s, u"--json"_s});
    ASSERT_EQ(nenhum.Codigo, 0) << nenhum.Erro.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(nenhum.Saida)[u"manifestos"_s].toArray().isEmpty());

    // The month to the accountant.
    const QString mes = QDate::currentDate().toString(u"yyyy-MM"_s);
    const QString zip = FTmp.filePath(u"mes.zip"_s);
    // This month's export, PDFs included.
    const TResultado exportado = Rodar(
        {u"exportar"_s, u"--periodo"_s, mes, u"-o"_s, zip, u"--pdf"_s, u"--empresa"_s, u"1"_s, u"--json"_s});
    ASSERT_EQ(exportado.Codigo, 0) << exportado.Erro.toStdString();
    const QJsonObject x = QJsonDocument::fromJson(exportado.Saida).object();
    // Two manifests, two closing events and two PDFs.
    EXPECT_EQ(x[u"mdfe"_s].toInt(), 2) << exportado.Saida.constData();
    EXPECT_EQ(x[u"eventos"_s].toInt(), 2);
    EXPECT_EQ(x[u"pdf"_s].toInt(), 2);

    // Read back by another program, each document verified by xmlsec1.
    const QString pasta = FTmp.filePath(u"extraido"_s);
    QString saida;
    // Python's zipfile module extracts the ZIP, so it is read by another program.
    ASSERT_EQ(Executar(u"/usr/bin/python3"_s, {u"-m"_s, u"zipfile"_s, u"-e"_s, zip, pasta}, &saida), 0)
        << qPrintable(saida);
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files, QDir::Name);
    // Two manifests, two events and two PDFs make 6 files.
    EXPECT_EQ(arquivos.size(), 6) << arquivos.join(u' ').toStdString();
    int xmls = 0;
    for (const QString& a : arquivos) {
        SCOPED_TRACE(a.toStdString());
        const QString caminho = QDir(pasta).filePath(a);
        if (a.endsWith(u".pdf"_s)) {
            QFile pdf(caminho);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            // Each PDF starts with "%PDF-".
            EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
            continue;
        }
        // Events and manifests are told apart by file name, because the signed element differs
        // between them.
        const bool evento = a.endsWith(u"-procEventoMDFe.xml"_s);
        EXPECT_TRUE(evento || a.endsWith(u"-procMDFe.xml"_s));
        // The Id attribute is named with the MDF-e namespace before the element.
        EXPECT_EQ(
            Executar(u"xmlsec1"_s,
                     {u"--verify"_s, u"--id-attr:Id"_s,
                      u"http://www.portalfiscal.inf.br/mdfe:"_s + (evento ? u"infEvento"_s : u"infMDFe"_s),
                      u"--trusted-pem"_s, Sim().Pki + u"/ca.pem"_s, caminho},
                     &saida),
            0)
            << qPrintable(saida);
        ++xmls;
    }
    // Two manifests and two events make 4 XMLs.
    EXPECT_EQ(xmls, 4);

    // Another month has none of them; a month that does not exist is wrong usage.
    const TResultado vazio =
        Rodar({u"exportar"_s, u"--periodo"_s, u"2020-01"_s, u"--ate"_s, u"2020-02"_s, u"-o"_s,
               FTmp.filePath(u"vazio.zip"_s), u"--empresa"_s, u"1"_s, u"--json"_s});
    ASSERT_EQ(vazio.Codigo, 0) << vazio.Erro.toStdString();
    // With --ate the period runs to February 2020, when nothing was issued, so no manifest goes in
    // the ZIP.
    EXPECT_EQ(QJsonDocument::fromJson(vazio.Saida)[u"mdfe"_s].toInt(), 0);
    // Even empty, the ZIP must pass zipfile's -t test.
    EXPECT_EQ(
        Executar(u"/usr/bin/python3"_s, {u"-m"_s, u"zipfile"_s, u"-t"_s, FTmp.filePath(u"vazio.zip"_s)}), 0);
    // Month 13 is wrong usage.
    EXPECT_EQ(
        Rodar({u"exportar"_s, u"--periodo"_s, u"2024-13"_s, u"-o"_s, zip, u"--empresa"_s, u"1"_s}).Codigo, 2);
}

// The ERP lines of the README run as written there (plus the test's --home and --ca).
TEST_F(CliErp, ReadmeErpCommandLinesRun)
{
    // The trip file is written once under the name the README uses.
    const QString viagem = Arquivo(u"viagem.json"_s, QJsonDocument(ExemploErp()).toJson());
    QStringList rodados;
    for (const readme::TLinha& linha : readme::LinhasDeComando()) {
        // Only the lines of ERP commands are run.
        if (!readme::ComandosErp().contains(linha.Nome()))
            continue;
        SCOPED_TRACE(linha.Texto.toStdString());
        QStringList argumentos;
        // The README's placeholders become the test's file paths and today's date; every other
        // argument passes as written.
        for (const QString& a : linha.Argumentos)
            argumentos << (a == u"viagem.json"_s  ? viagem
                           : a == u"MES.zip"_s    ? FTmp.filePath(u"MES.zip"_s)
                           : a == u"AAAA-MM-DD"_s ? QDate::currentDate().toString(u"yyyy-MM-dd"_s)
                           : a == u"AAAA-MM"_s    ? QDate::currentDate().toString(u"yyyy-MM"_s)
                                                  : a);
        // Rodar adds --home and, for web service commands, --ca.
        const TResultado r = Rodar(argumentos);
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        rodados << linha.Nome();
    }
    // Every ERP command must have at least one README line that ran.
    for (const QString& comando : readme::ComandosErp())
        EXPECT_TRUE(rodados.contains(comando)) << comando.toStdString();
    // The trip went in, was approved and closed, and went out with its month.
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SITUACAO = 'F'"_s), 1);
    // Released after the direct count.
    Liberar();
    // The exported ZIP exists and is not empty.
    EXPECT_GT(QFileInfo(FTmp.filePath(u"MES.zip"_s)).size(), 0);
}

// A shipper named as contracting party receives the carrier's manifest and
// its events through the distribution service, each once, saved in its folder.
TEST_F(CliErp, DistribuicaoAoContratante)
{
    {
        // The other certificate is imported into the installation's store.
        TArmazemCertificados armazem(QDir(FBanco->Pasta()).filePath(u"CERTIFICADOS"_s));
        const QString serie =
            armazem.ImportarArquivoPFX(Sim().Pki + u"/outra.p12"_s, Sim().Senha).NumeroSerie();
        // The installation's protection object, so the password is protected with the key the
        // program will use.
        const TProtecaoDados& protecao = FInstalacao->Protecao();
        // Company 2, in MG, with CNPJ 11444777000161, the CNPJ of the folder name checked below.
        InserirEmpresa(*FBanco, 2, 1, u"MG"_s, u"11444777000161"_s);
        FBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                     u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) "
                     u"VALUES (2, 58, 2, ?, ?, 'MG', 1)"_s,
                     {serie, protecao.Proteger(QString::fromUtf8(Sim().Senha))});
        Liberar();
    }
    // Company 1 imports and sends the README trip.
    const TResultado importado = Importar(ExemploErp(), {u"--json"_s});
    ASSERT_EQ(importado.Codigo, 0) << importado.Erro.toStdString();
    const QString numero = QString::number(QJsonDocument::fromJson(importado.Saida)[u"ID_MDFE"_s].toInt());
    ASSERT_EQ(Rodar({u"enviar"_s, numero, u"1"_s, u"--empresa"_s, u"1"_s}).Codigo, 0);

    // Each query is made as company 2 with JSON output; aOpcoes come after.
    const auto distribuicao = [&](const QStringList& aOpcoes = {}) {
        const TResultado r =
            Rodar(QStringList{u"distribuicao"_s, u"--empresa"_s, u"2"_s, u"--json"_s} + aOpcoes);
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        return QJsonDocument::fromJson(r.Saida).object();
    };
    const QJsonObject primeira = distribuicao();
    const QJsonArray docs = primeira[u"documentos"_s].toArray();
    // The first query brings one document: the approved manifest.
    ASSERT_EQ(docs.size(), 1) << QJsonDocument(primeira).toJson().constData();
    EXPECT_EQ(docs[0][u"schema"_s].toString(), u"procMDFe_v3.00.xsd"_s);
    const QString arquivo = docs[0][u"arquivo"_s].toString();
    EXPECT_TRUE(arquivo.endsWith(u"-mdfe.xml"_s)) << arquivo.toStdString();
    // Saved under DISTRIBUICAO and the CNPJ of the receiving company.
    EXPECT_TRUE(arquivo.contains(u"DISTRIBUICAO/11444777000161/"_s)) << arquivo.toStdString();
    // The document saved is the carrier's approved manifest, whole.
    const TResultado lido = Rodar({u"ler"_s, arquivo});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    EXPECT_FALSE(QJsonDocument::fromJson(lido.Saida)[u"procMDFe"_s][u"nProt"_s].toString().isEmpty());
    QString saida;
    EXPECT_EQ(Executar(u"xmlsec1"_s,
                       {u"--verify"_s, u"--id-attr:Id"_s, u"http://www.portalfiscal.inf.br/mdfe:infMDFe"_s,
                        u"--trusted-pem"_s, Sim().Pki + u"/ca.pem"_s, arquivo},
                       &saida),
              0)
        << qPrintable(saida);

    // The closing arrives next, alone; then nothing is new.
    ASSERT_EQ(Rodar({u"encerrar"_s, numero, u"1"_s, u"--empresa"_s, u"1"_s}).Codigo, 0);
    // After the closing, the next query brings only the closing event, since the manifest was
    // already received.
    const QJsonArray evento = distribuicao()[u"documentos"_s].toArray();
    ASSERT_EQ(evento.size(), 1);
    EXPECT_EQ(evento[0][u"schema"_s].toString(), u"procEventoMDFe_v3.00.xsd"_s);
    EXPECT_TRUE(evento[0][u"arquivo"_s].toString().endsWith(u"-procEventoMDFe.xml"_s));
    // With --ultimo nothing new comes, and ultNSU matches that of a query with no options.
    const QJsonObject nada = distribuicao({u"--ultimo"_s});
    EXPECT_TRUE(nada[u"documentos"_s].toArray().isEmpty());
    EXPECT_EQ(nada[u"ultNSU"_s].toString(), distribuicao()[u"ultNSU"_s].toString());

    // One NSU asked again.
    const QJsonArray um = distribuicao({u"--nsu"_s, docs[0][u"NSU"_s].toString()})[u"documentos"_s].toArray();
    // Asking for the first document's NSU brings that manifest again.
    ASSERT_EQ(um.size(), 1);
    EXPECT_EQ(um[0][u"schema"_s].toString(), u"procMDFe_v3.00.xsd"_s);
}

} // namespace
