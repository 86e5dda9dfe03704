// The manifest as JSON: names and formats, the round trip of a model with every
// field filled, what is left out, and the refusal of bad input naming the field.

#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "tests/mdfe/model/ModeloDeTeste.h"

using namespace Qt::Literals::StringLiterals;
using namespace modelo_de_teste;

namespace {

// Builds the model from JSON and checks that both signs of success hold: a model came back and the
// message stayed empty. It uses EXPECT rather than ASSERT because GoogleTest allows fatal
// assertions only in functions returning void. The model comes back even after a failure, so each
// caller still needs its own ASSERT_TRUE on the pointer before dereferencing it.
std::unique_ptr<TMDFe> LerOuFalhar(const QByteArray& json)
{
    QString erro;
    auto modelo = TMDFeJson::Ler(json, &erro);
    EXPECT_TRUE(modelo) << erro.toStdString();
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    return modelo;
}

// ---------------------------------------------------------------- round trip

class IdaEVolta : public testing::TestWithParam<QJsonDocument::JsonFormat>
{
};

// Gerar leaves out fields at their initial value, so such a field would come back equal without
// the JSON carrying it. The coverage check before the round trip makes every scalar field and
// every collection really pass through the text. The last check also needs the writer to be
// stable: text read and written again must match byte for byte in both formats.
TEST_P(IdaEVolta, ModeloComTodosOsCamposPreenchidosVoltaIgual)
{
    TMDFe original;
    // A fresh TPreenchedor starts its counter at 0, so the values depend only on the order in
    // which ParaCadaCampo visits the fields.
    TPreenchedor().Preencher(original);
    // The filler reaches every field: nothing is left at its initial value.
    ASSERT_EQ(CamposNoValorInicial(original), QStringList());

    // GetParam() is Indented or Compact, so reading is tested on both layouts of the same content.
    const QByteArray json = TMDFeJson::Gerar(original, GetParam());
    const auto lido = LerOuFalhar(json);
    ASSERT_TRUE(lido);
    // Diferencas compares date-times by instant, time spec and offset. A date-time read back in
    // another form, such as UTC instead of -03:00, is reported here even though it is the same
    // instant.
    EXPECT_EQ(Diferencas(original, *lido), QStringList());

    // Writing the model read back gives the same text.
    EXPECT_EQ(TMDFeJson::Gerar(*lido, GetParam()), json);
}

// Runs the round-trip test once for each JSON layout.
INSTANTIATE_TEST_SUITE_P(Formatos, IdaEVolta, testing::Values(QJsonDocument::Indented, QJsonDocument::Compact));

// The comparison used above sees a single changed field deep in the tree.
TEST(IdaEVolta, ComparacaoApontaOCampoAlterado)
{
    // Two separate fillers, each starting from counter 0, must produce identical models. The empty
    // list before the changes proves that, so each path reported afterwards comes only from the
    // two edits.
    TMDFe a;
    TMDFe b;
    TPreenchedor().Preencher(a);
    TPreenchedor().Preencher(b);
    ASSERT_EQ(Diferencas(a, b), QStringList());
    // The index 1 exists at every level because the filler adds ItensPorColecao = 2 items to each
    // collection. The deep path checks that Item and Caminho build nested paths correctly.
    b.infDoc.infMunDescarga[1].infNFe[0].infUnidTransp[1].infUnidCarga[0].lacUnidCarga[1].nLacre = u"X"_s;
    // QDateTime equality compares instants, so a plain == would miss this change. Iguais also
    // compares timeSpec and offsetFromUtc. The expected list follows the order in which
    // ParaCadaCampo visits the fields, so Ide comes before infDoc.
    b.Ide.dhEmi = b.Ide.dhEmi.toOffsetFromUtc(3600); // same instant, other form: still a difference
    EXPECT_EQ(Diferencas(a, b),
              (QStringList{u"Ide.dhEmi"_s,
                           u"infDoc.infMunDescarga[1].infNFe[0].infUnidTransp[1].infUnidCarga[0].lacUnidCarga[1].nLacre"_s}));
}

// ---------------------------------------------------------------- names and formats

TEST(Nomes, LeOsCaminhosDoManifesto)
{
    // Mixes groups, collections, codes, dates, decimals and non-ASCII text in one document. Codes
    // such as tpAmb, tpCar and cUnid are JSON strings, while cUF, CEP and cStat are JSON numbers.
    // versao is the number 3 and must read as the decimal 3.0.
    const auto modelo = LerOuFalhar(R"({
        "infMDFe": {"versao": 3, "Id": "MDFe35190312345678000195580010000001231000000010"},
        "Ide": {"cUF": 35, "tpAmb": "2", "modal": "1", "dhEmi": "2019-03-10T10:30:00-03:00",
                "infMunCarrega": [{"cMunCarrega": 3550308, "xMunCarrega": "SÃO PAULO"}]},
        "emit": {"CNPJCPF": "12.345.678/0001-95", "enderEmit": {"CEP": 1310100}},
        "rodo": {"veicTracao": {"placa": "ABC1D23", "tpCar": "02",
                                "condutor": [{"xNome": "JOSÉ", "CPF": "12345678909"}]}},
        "infDoc": {"infMunDescarga": [{"cMunDescarga": 4106902,
                   "infNFe": [{"chNFe": "41190312345678000195550010000001231000000011"}]}]},
        "tot": {"vCarga": 1500.5, "cUnid": "01", "qCarga": 1234.5678},
        "aereo": {"dVoo": "2019-03-11"},
        "infMDFeSupl": {"qrCodMDFe": "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=1&tpAmb=2"},
        "procMDFe": {"nProt": "935190000000001", "cStat": 100},
        "signature": {"DigestValue": "abc="}
    })");
    ASSERT_TRUE(modelo);
    EXPECT_EQ(modelo->infMDFe.versao, 3.0);
    EXPECT_EQ(modelo->infMDFe.Id, u"MDFe35190312345678000195580010000001231000000010"_s);
    EXPECT_EQ(modelo->Ide.cUF, 35);
    EXPECT_EQ(modelo->Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    // "10:30-03:00" is the same instant as 13:30 UTC, and QDateTime equality compares instants.
    // The next line checks that the -3 h offset is kept as well.
    EXPECT_EQ(modelo->Ide.dhEmi, QDateTime(QDate(2019, 3, 10), QTime(13, 30), Qt::UTC));
    EXPECT_EQ(modelo->Ide.dhEmi.offsetFromUtc(), -3 * 3600);
    ASSERT_EQ(modelo->Ide.infMunCarrega.Count(), 1);
    EXPECT_EQ(modelo->Ide.infMunCarrega[0].xMunCarrega, u"SÃO PAULO"_s);
    EXPECT_EQ(modelo->emit.CNPJCPF, u"12.345.678/0001-95"_s);
    // CEP is read as a plain integer, so 1310100 is compared with no leading zero.
    EXPECT_EQ(modelo->emit.enderEmit.CEP, 1310100);
    EXPECT_EQ(modelo->rodo.veicTracao.tpCar, TpcteTipoCarroceria::tcFechada);
    ASSERT_EQ(modelo->rodo.veicTracao.condutor.Count(), 1);
    EXPECT_EQ(modelo->rodo.veicTracao.condutor[0].CPF, u"12345678909"_s);
    EXPECT_EQ(modelo->rodo.veicTracao.condutor[0].xNome, u"JOSÉ"_s);
    ASSERT_EQ(modelo->infDoc.infMunDescarga.Count(), 1);
    ASSERT_EQ(modelo->infDoc.infMunDescarga[0].infNFe.Count(), 1);
    EXPECT_EQ(modelo->infDoc.infMunDescarga[0].infNFe[0].chNFe,
              u"41190312345678000195550010000001231000000011"_s);
    EXPECT_EQ(modelo->tot.vCarga, 1500.5);
    // "01" is the code of uKG, and cUnid codes need both digits.
    EXPECT_EQ(modelo->tot.cUnid, TUnidMed::uKG);
    EXPECT_EQ(modelo->tot.qCarga, 1234.5678);
    EXPECT_EQ(modelo->aereo.dVoo, QDate(2019, 3, 11));
    EXPECT_EQ(modelo->infMDFeSupl.qrCodMDFe, u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=1&tpAmb=2"_s);
    EXPECT_EQ(modelo->procMDFe.nProt, u"935190000000001"_s);
    EXPECT_EQ(modelo->procMDFe.cStat, 100);
    EXPECT_EQ(modelo->signature.DigestValue, u"abc="_s);
    // Absent fields keep their initial values.
    EXPECT_EQ(modelo->Ide.indCanalVerde, TIndicador::tiNao);
    // serie and indCanalVerde are absent from the input, so they keep the values of a
    // default-built model.
    EXPECT_EQ(modelo->Ide.serie, 0);
}

// Checks the text and number forms the writer produces, inspecting the QJsonObject instead of the
// formatted bytes.
TEST(Nomes, EscreveGruposColecoesCodigosEDatas)
{
    TMDFe modelo;
    modelo.Ide.cUF = 41;
    modelo.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // With no time spec given, the time is local and is written without any offset suffix.
    modelo.Ide.dhEmi = QDateTime(QDate(2019, 3, 10), QTime(10, 30));
    // A fixed offset of -3 × 3600 s is written as "-03:00".
    modelo.Ide.dhIniViagem = QDateTime(QDate(2019, 3, 10), QTime(11, 0), Qt::OffsetFromUTC, -3 * 3600);
    // UTC with 5 ms is written with "Z" and three millisecond digits, ".005". Whole seconds, as in
    // dhEmi, get no fraction.
    modelo.ferrov.dhTrem = QDateTime(QDate(2019, 3, 12), QTime(8, 15, 1, 5), Qt::UTC);
    modelo.aereo.dVoo = QDate(2019, 3, 11);
    // trCavaloMecanico is written as "03", a zero-padded text code, not as a number.
    modelo.rodo.veicTracao.tpRod = TpcteTipoRodado::trCavaloMecanico;
    modelo.rodo.veicTracao.condutor.Add().CPF = u"12345678909"_s;
    // Add returns a reference to the new item, so a nested item can be created and filled in one
    // chained expression.
    modelo.infDoc.infMunDescarga.Add().infNFe.Add().chNFe = u"4119"_s;
    modelo.tot.cUnid = TUnidMed::uTON;
    // 0.1 goes out as a JSON number and must compare equal to the same double once it is read into
    // a QJsonValue.
    modelo.tot.qCarga = 0.1;
    modelo.procMDFe.nProt = u"1"_s;

    // ParaObjeto gives the object before serialization. A key missing at any level yields an
    // undefined QJsonValue, which fails the comparisons below.
    const QJsonObject json = TMDFeJson::ParaObjeto(modelo);
    const QJsonObject ide = json[u"Ide"_s].toObject();
    EXPECT_EQ(ide[u"cUF"_s], QJsonValue(41));
    EXPECT_EQ(ide[u"tpAmb"_s], QJsonValue(u"2"_s));
    EXPECT_EQ(ide[u"dhEmi"_s], QJsonValue(u"2019-03-10T10:30:00"_s));
    EXPECT_EQ(ide[u"dhIniViagem"_s], QJsonValue(u"2019-03-10T11:00:00-03:00"_s));
    EXPECT_EQ(json[u"ferrov"_s][u"dhTrem"_s], QJsonValue(u"2019-03-12T08:15:01.005Z"_s));
    EXPECT_EQ(json[u"aereo"_s][u"dVoo"_s], QJsonValue(u"2019-03-11"_s));
    EXPECT_EQ(json[u"rodo"_s][u"veicTracao"_s][u"tpRod"_s], QJsonValue(u"03"_s));
    EXPECT_EQ(json[u"rodo"_s][u"veicTracao"_s][u"condutor"_s][0][u"CPF"_s], QJsonValue(u"12345678909"_s));
    EXPECT_EQ(json[u"infDoc"_s][u"infMunDescarga"_s][0][u"infNFe"_s][0][u"chNFe"_s], QJsonValue(u"4119"_s));
    EXPECT_EQ(json[u"tot"_s][u"cUnid"_s], QJsonValue(u"02"_s));
    EXPECT_EQ(json[u"tot"_s][u"qCarga"_s], QJsonValue(0.1));
    EXPECT_EQ(json[u"procMDFe"_s][u"nProt"_s], QJsonValue(u"1"_s));
    // Derived, not a field.
    EXPECT_FALSE(json[u"infMDFe"_s].toObject().contains(u"VersaoStr"_s));
}

// A road manifest as a carrier's system would send it.
TEST(Exemplo, ManifestoRodoviarioCompleto)
{
    // The path comes from concatenating the KARVO_TEST_DATA_DIR string literal with the file name
    // at compile time.
    QFile arquivo(QStringLiteral(KARVO_TEST_DATA_DIR "/manifesto-rodoviario.json"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const auto modelo = LerOuFalhar(arquivo.readAll());
    ASSERT_TRUE(modelo);

    // VersaoStr formats versao with two decimals inside the attribute text.
    EXPECT_EQ(modelo->infMDFe.VersaoStr(), u"versao=\"3.00\""_s);
    EXPECT_EQ(modelo->Ide.tpTransp, TTransportadorMDFe::ttETC);
    ASSERT_EQ(modelo->Ide.infMunCarrega.Count(), 2);
    EXPECT_EQ(modelo->Ide.infMunCarrega[1].xMunCarrega, u"PONTA GROSSA"_s);
    EXPECT_EQ(modelo->Ide.infPercurso.Count(), 0);
    EXPECT_EQ(modelo->emit.enderEmit.xCpl, u"GALPÃO 3"_s);
    EXPECT_EQ(modelo->rodo.infANTT.valePed.disp[0].vValePed, 152.4);
    EXPECT_EQ(modelo->rodo.veicTracao.prop.IE, u"ISENTO"_s);
    EXPECT_EQ(modelo->rodo.veicTracao.prop.tpProp, TpcteProp::tpTACIndependente);
    EXPECT_EQ(modelo->rodo.veicReboque[0].capKG, 30000);
    EXPECT_EQ(modelo->rodo.lacRodo[0].nLacre, u"RD-0001"_s);
    // The groups of the ANTT and the predominant product, with the codes of the model.
    const TinfANTT& antt = modelo->rodo.infANTT;
    // An item whose CIOT is empty must still keep its place, since the item at index 1 exists.
    EXPECT_TRUE(antt.infCIOT[1].CIOT.isEmpty());
    EXPECT_EQ(antt.valePed.disp[0].tpValePed, TTipoValePedMDFe::tvpTAG);
    EXPECT_EQ(antt.valePed.categCombVeic, TCategCombVeicMDFe::ccv07);
    EXPECT_EQ(antt.infContratante[0].infContrato.vContratoGlobal, 120000.0);
    ASSERT_EQ(antt.infPag.Count(), 1);
    EXPECT_EQ(antt.infPag[0].Comp[1].tpComp, TTipoCompMDFe::tcpValePedagio);
    EXPECT_EQ(antt.infPag[0].indPag, TIndPagMDFe::ipPrazo);
    // Dates inside nested collection items are read as plain QDate values.
    EXPECT_EQ(antt.infPag[0].infPrazo[1].dVenc, QDate(2024, 3, 15));
    EXPECT_EQ(antt.infPag[0].tpAntecip, TTipoAntecipMDFe::tanNaoPermite);
    EXPECT_EQ(antt.infPag[0].indAltoDesemp, TIndicador::tiNao);
    EXPECT_EQ(antt.infPag[0].infBanc.PIX, u"financeiro@cliente.com.br"_s);
    EXPECT_EQ(modelo->prodPred.tpCarga, TTipoCargaMDFe::tcgCargaGeral);
    EXPECT_EQ(modelo->prodPred.infLotacao.infLocalDescarrega.latitude, -23.55052);
    const auto& unidade = modelo->infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0];
    EXPECT_EQ(unidade.qtdRat, 4.0);
    EXPECT_EQ(unidade.infUnidCarga[0].qtdRat, 1.5);
    EXPECT_EQ(unidade.infUnidCarga[0].lacUnidCarga[0].nLacre, u"UC-1"_s);
    EXPECT_EQ(modelo->infDoc.infMunDescarga[0].infCTe[0].peri[0].grEmb, u"II"_s);
    EXPECT_EQ(modelo->infDoc.infMunDescarga[0].infCTe[0].indReentrega, u"1"_s);
    ASSERT_EQ(modelo->seg.Count(), 1);
    ASSERT_EQ(modelo->seg[0].aver.Count(), 2);
    EXPECT_EQ(modelo->seg[0].aver[1].nAver, u"AV0002"_s);
    EXPECT_EQ(modelo->tot.cUnid, TUnidMed::uKG);
    EXPECT_EQ(modelo->lacres.Count(), 2);
    // QDateTime equality compares instants, so this check passes for any offset in the file that
    // denotes 11:31:12 UTC.
    EXPECT_EQ(modelo->procMDFe.dhRecbto, QDateTime(QDate(2024, 1, 15), QTime(11, 31, 12), Qt::UTC));
    EXPECT_TRUE(modelo->infMDFeSupl.qrCodMDFe.endsWith(u"&tpAmb=2"));

    // Written again and read back, nothing changes; values at their initial
    // value and empty collections are left out.
    const QByteArray json = TMDFeJson::Gerar(*modelo);
    // The text is written with Gerar's default format and then parsed again. Diferencas must find
    // nothing, which also covers offsets and time specs.
    const auto relido = LerOuFalhar(json);
    ASSERT_TRUE(relido);
    EXPECT_EQ(Diferencas(*modelo, *relido), QStringList());
    // An empty collection such as infPercurso and a field at its initial value such as
    // indCanalVerde are both absent from the written object. A field with a non-initial value,
    // such as tpAmb, is present.
    const QJsonObject ide = TMDFeJson::ParaObjeto(*modelo)[u"Ide"_s].toObject();
    EXPECT_FALSE(ide.contains(u"infPercurso"_s));
    EXPECT_FALSE(ide.contains(u"indCanalVerde"_s));
    EXPECT_TRUE(ide.contains(u"tpAmb"_s));
}

// ---------------------------------------------------------------- what is left out

TEST(Omissao, ModeloNovoViraObjetoVazio)
{
    // Every group holds only initial values, so every group is left out and the whole manifest
    // becomes an empty object.
    TMDFe modelo;
    EXPECT_EQ(TMDFeJson::Gerar(modelo, QJsonDocument::Compact), "{}");
    // The reverse also holds: an empty object reads as a default model, with no field reported as
    // different.
    const auto lido = LerOuFalhar("{}");
    ASSERT_TRUE(lido);
    EXPECT_EQ(Diferencas(modelo, *lido), QStringList());
}

// The writer compares each field with the same field of a default-built group, not with enumerator
// 0.
TEST(Omissao, ValorInicialDoCampoNaoDoTipo)
{
    TMDFe modelo;
    // tiNao is the initial value of indCanalVerde although tiSim is the first enumerator.
    modelo.Ide.indCanalVerde = TIndicador::tiSim;
    // tiSim is written with its code "1" because it differs from this field's initial value.
    EXPECT_EQ(TMDFeJson::Gerar(modelo, QJsonDocument::Compact), R"({"Ide":{"indCanalVerde":"1"}})");
    modelo.Ide.indCanalVerde = TIndicador::tiNao;
    EXPECT_EQ(TMDFeJson::Gerar(modelo, QJsonDocument::Compact), "{}");
    // Informing an initial value explicitly is accepted.
    const auto lido = LerOuFalhar(R"({"Ide":{"indCanalVerde":"0","tpTransp":"0","serie":0,"verProc":""}})");
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Ide.indCanalVerde, TIndicador::tiNao);
}

// Items with no fields set are written as {} instead of being dropped. Dropping them would shift
// the index of every later item, so "2" would come back at index 0.
TEST(Omissao, ItensVaziosSaoMantidosNaOrdem)
{
    TMDFe modelo;
    modelo.lacres.Add();
    modelo.lacres.Add().nLacre = u"2"_s;
    modelo.lacres.Add();
    const QByteArray json = TMDFeJson::Gerar(modelo, QJsonDocument::Compact);
    EXPECT_EQ(json, R"({"lacres":[{},{"nLacre":"2"},{}]})");
    const auto lido = LerOuFalhar(json);
    ASSERT_TRUE(lido);
    ASSERT_EQ(lido->lacres.Count(), 3);
    EXPECT_EQ(lido->lacres[1].nLacre, u"2"_s);
    EXPECT_TRUE(lido->lacres[2].nLacre.isEmpty());
}

// ---------------------------------------------------------------- bad input

struct TCasoErro
{
    // Used as the GoogleTest name of the case, so it must be unique and contain only letters,
    // digits or underscores.
    const char* Nome;
    const char* Json;
    // Compared with the whole error text, so any change in wording, quotes or final period fails
    // the case.
    const char16_t* Mensagem; // the whole message expected
};

// GoogleTest prints a parameter in failure output through PrintTo. This prints only the case name
// instead of the struct's bytes.
void PrintTo(const TCasoErro& caso, std::ostream* saida)
{
    *saida << caso.Nome;
}

class EntradaRuim : public testing::TestWithParam<TCasoErro>
{
};

TEST_P(EntradaRuim, RecusaNomeandoOCampo)
{
    QString erro;
    // The same input is read twice: once with a place for the message and once without, at the
    // end.
    const auto modelo = TMDFeJson::Ler(QByteArray(GetParam().Json), &erro);
    EXPECT_FALSE(modelo);
    EXPECT_EQ(erro, QString::fromUtf16(GetParam().Mensagem));
    // Without a place for the message the result is the same.
    EXPECT_FALSE(TMDFeJson::Ler(QByteArray(GetParam().Json)));
}

// The messages fix the field path, including item indices, and the kind of value found. Integers
// over the int range are printed in exponent form, as 3e+09. The escaped key in
// ChaveRepetidaEscrita is reported as "nLacre", so duplicates are detected on decoded names. Codes
// must match exactly: "1" is not "01". Names are case-sensitive. Parse errors carry a line, a
// column and the innermost field path reached. The last argument names each test after
// TCasoErro::Nome.
INSTANTIATE_TEST_SUITE_P(
    Casos, EntradaRuim,
    testing::Values(
        TCasoErro{"TextoNoLugarDeInteiro", R"({"Ide": {"cUF": "35"}})",
                  u"Campo \"Ide.cUF\": esperado número inteiro, encontrado texto."},
        TCasoErro{"InteiroComFracao", R"({"Ide": {"cUF": 35.5}})",
                  u"Campo \"Ide.cUF\": número inteiro inválido: 35.5."},
        TCasoErro{"InteiroGrandeDemais", R"({"Ide": {"nMDF": 3000000000}})",
                  u"Campo \"Ide.nMDF\": número inteiro fora do intervalo permitido: 3e+09."},
        TCasoErro{"InteiroNegativo", R"({"Ide": {"nMDF": -5}})",
                  u"Campo \"Ide.nMDF\": número inteiro negativo não é permitido: -5."},
        TCasoErro{
            "InteiroNegativoEmItem", R"({"infDoc": {"infMunDescarga": [{"cMunDescarga": -4106902}]}})",
            u"Campo \"infDoc.infMunDescarga[0].cMunDescarga\": número inteiro negativo não é permitido: "
            u"-4106902."},
        TCasoErro{"ChaveRepetidaNaRaiz", R"({"Ide": {"nMDF": 1}, "Ide": {"nMDF": 2}})",
                  u"JSON inválido: o campo \"Ide\" aparece mais de uma vez no mesmo objeto."},
        TCasoErro{"ChaveRepetidaNumGrupo", R"({"Ide": {"nMDF": 1, "serie": 1, "nMDF": 2}})",
                  u"JSON inválido: o campo \"nMDF\" em \"Ide\" aparece mais de uma vez no mesmo objeto."},
        TCasoErro{
            "ChaveRepetidaEscrita", R"({"lacres": [{"nLacre": "1"}, {"nLacre": "2", "n\u004cacre": "3"}]})",
            u"JSON inválido: o campo \"nLacre\" em \"lacres[1]\" aparece mais de uma vez no mesmo objeto."},
        TCasoErro{"NumeroNoLugarDeTexto", R"({"emit": {"CNPJCPF": 12345678000195}})",
                  u"Campo \"emit.CNPJCPF\": esperado texto, encontrado número."},
        TCasoErro{"NuloNoLugarDeTexto", R"({"emit": {"xNome": null}})",
                  u"Campo \"emit.xNome\": esperado texto, encontrado nulo."},
        TCasoErro{"LogicoNoLugarDeDecimal",
                  R"({"infDoc": {"infMunDescarga": [{"infNFe": [{"chNFe": "1",
                      "infUnidTransp": [{"qtdRat": true}]}]}]}})",
                  u"Campo \"infDoc.infMunDescarga[0].infNFe[0].infUnidTransp[0].qtdRat\": esperado número, "
                  u"encontrado verdadeiro/falso."},
        TCasoErro{"CodigoComoNumero", R"({"Ide": {"tpAmb": 1}})",
                  u"Campo \"Ide.tpAmb\": esperado código (texto), encontrado número."},
        TCasoErro{"CodigoDesconhecido", R"({"Ide": {"tpAmb": "3"}})",
                  u"Campo \"Ide.tpAmb\": código \"3\" inválido; códigos aceitos: 1, 2."},
        TCasoErro{"TipoDeValePedagioExtinto",
                  R"({"rodo": {"infANTT": {"valePed": {"disp": [{"tpValePed": "02"}]}}}})",
                  u"Campo \"rodo.infANTT.valePed.disp[0].tpValePed\": código \"02\" inválido; códigos "
                  u"aceitos: 01, 04."},
        TCasoErro{"CodigoSemZeroAEsquerda", R"({"tot": {"cUnid": "1"}})",
                  u"Campo \"tot.cUnid\": código \"1\" inválido; códigos aceitos: 00, 01, 02, 03, 04, 05."},
        TCasoErro{"DataInexistente", R"({"aereo": {"dVoo": "2019-02-30"}})",
                  u"Campo \"aereo.dVoo\": data inválida \"2019-02-30\" (use AAAA-MM-DD)."},
        TCasoErro{"DataNoFormatoBrasileiro", R"({"aereo": {"dVoo": "11/03/2019"}})",
                  u"Campo \"aereo.dVoo\": data inválida \"11/03/2019\" (use AAAA-MM-DD)."},
        TCasoErro{"DataHoraInvalida", R"({"Ide": {"dhEmi": "ontem"}})",
                  u"Campo \"Ide.dhEmi\": data e hora inválida \"ontem\" (use AAAA-MM-DDThh:mm:ss, com o fuso "
                  u"opcional)."},
        TCasoErro{"DataHoraComoNumero", R"({"procMDFe": {"dhRecbto": 1552224600}})",
                  u"Campo \"procMDFe.dhRecbto\": esperado data e hora (texto ISO 8601), encontrado número."},
        TCasoErro{"CampoDesconhecido", R"({"Ide": {"cUF": 35, "cUFx": 35}})",
                  u"Campo \"Ide.cUFx\": campo desconhecido."},
        TCasoErro{"GrupoDesconhecidoNaRaiz", R"({"xpto": {}})", u"Campo \"xpto\": campo desconhecido."},
        TCasoErro{"NomeComOutraCaixa", R"({"ide": {"cUF": 35}})", u"Campo \"ide\": campo desconhecido."},
        TCasoErro{"DerivadoNaoEhCampo", R"({"infMDFe": {"VersaoStr": "versao=\"3.00\""}})",
                  u"Campo \"infMDFe.VersaoStr\": campo desconhecido."},
        TCasoErro{"CampoDesconhecidoEmItem",
                  R"({"rodo": {"veicTracao": {"condutor": [{"CPF": "1"}, {"CPF": "2", "RG": "3"}]}}})",
                  u"Campo \"rodo.veicTracao.condutor[1].RG\": campo desconhecido."},
        TCasoErro{"TipoErradoEmItem", R"({"rodo": {"veicTracao": {"condutor": [{"CPF": "1"}, {"CPF": 2}]}}})",
                  u"Campo \"rodo.veicTracao.condutor[1].CPF\": esperado texto, encontrado número."},
        TCasoErro{"ObjetoNoLugarDeLista", R"({"rodo": {"veicTracao": {"condutor": {"CPF": "1"}}}})",
                  u"Campo \"rodo.veicTracao.condutor\": esperado lista, encontrado objeto."},
        TCasoErro{"ItemQueNaoEhObjeto", R"({"lacres": ["L1"]})",
                  u"Campo \"lacres[0]\": esperado objeto, encontrado texto."},
        TCasoErro{"GrupoNulo", R"({"Ide": null})", u"Campo \"Ide\": esperado objeto, encontrado nulo."},
        TCasoErro{"ListaNaRaiz", R"([{"Ide": {}}])", u"JSON inválido: o manifesto deve ser um objeto."},
        TCasoErro{"VirgulaDupla", R"({"Ide": {"cUF": 35,, "serie": 1}})",
                  u"JSON inválido na linha 1, coluna 21, no campo \"Ide\": esperado ',' ou '}'."},
        TCasoErro{"FaltaVirgulaEmOutraLinha", "{\n  \"Ide\": {\n    \"cUF\": 35\n    \"serie\": 1\n  }\n}",
                  u"JSON inválido na linha 4, coluna 6, no campo \"Ide.cUF\": esperado ',' ou '}'."},
        TCasoErro{"ErroDentroDeItem",
                  R"({"infDoc": {"infMunDescarga": [{"cMunDescarga": 1}, {"cMunDescarga": 0x1}]}})",
                  u"JSON inválido na linha 1, coluna 72, no campo \"infDoc.infMunDescarga[1].cMunDescarga\": "
                  u"esperado ',' ou '}'."},
        TCasoErro{"TextoNaoTerminado", R"({"emit": {"xNome": "TRANSPORTES})",
                  u"JSON inválido na linha 1, coluna 33, no campo \"emit.xNome\": texto não terminado (falta "
                  u"'\"')."},
        TCasoErro{"Vazio", "", u"JSON inválido: o texto está vazio."},
        TCasoErro{"SoEspacos", " \n ", u"JSON inválido: o texto está vazio."},
        TCasoErro{
            "ListaNaoTerminada", R"({"lacres": [{"nLacre": "1"} {"nLacre": "2"}]})",
            u"JSON inválido na linha 1, coluna 30, no campo \"lacres[0]\": falta ',' entre os valores."},
        TCasoErro{"LixoNoFim", R"({} x)",
                  u"JSON inválido na linha 1, coluna 4: conteúdo depois do fim do documento."},
        TCasoErro{
            "Utf8Invalido", "{\"emit\": {\"xNome\": \"S\xC3\x28O\"}}",
            u"JSON inválido na linha 1, coluna 22, no campo \"emit.xNome\": texto com UTF-8 inválido."}),
    [](const testing::TestParamInfo<TCasoErro>& info) { return std::string(info.param.Nome); });

} // namespace
