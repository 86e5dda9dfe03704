/*
 * Fills TMDFe models with fixed sample data for the manifest tests. PreencherComum writes the
 * parts shared by every model: identification, emitter, totals and technical contact. Each public
 * filler then adds its modal block, its unloading municipalities with their documents, and the
 * matching document counts. The alphanumeric variants start from an existing filler and overwrite
 * identifiers in place with letter-bearing CNPJ forms. Every access key comes from Chave, which
 * uses the same fixed emission time as dhEmi.
 */
#include "ModelosTeste.h"

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"

using namespace Qt::Literals::StringLiterals;

namespace modelos {

namespace {

// Fixed emission time, used both for dhEmi and for every key built by Chave, so the keys and the
// model always share one emission time.
const QDateTime Emissao(QDate(2025, 5, 20), QTime(8, 30, 0));

// Leaves the modal block, the documents and the document counts to the caller; only the emitter
// type and the modal vary between callers.
void PreencherComum(TMDFe& m, TTpEmitenteMDFe tpEmit, TModalMDFe modal)
{
    m.infMDFe.versao = 3.0;
    Tide& ide = m.Ide;
    ide.cUF = 35;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.tpEmit = tpEmit;
    ide.modelo = u"58"_s;
    ide.serie = 1;
    ide.nMDF = 4321;
    ide.cMDF = 12345678;
    ide.modal = modal;
    ide.dhEmi = Emissao;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = u"Karvo MDF-e 0.1"_s;
    ide.UFIni = u"SP"_s;
    ide.UFFim = u"RS"_s;
    // Two loading municipalities and two intermediate states, so the writer emits both lists with
    // more than one entry.
    auto& c1 = ide.infMunCarrega.Add();
    c1.cMunCarrega = 3550308;
    c1.xMunCarrega = u"São Paulo"_s;
    auto& c2 = ide.infMunCarrega.Add();
    c2.cMunCarrega = 3509502;
    c2.xMunCarrega = u"Campinas"_s;
    ide.infPercurso.Add().UFPer = u"PR"_s;
    ide.infPercurso.Add().UFPer = u"SC"_s;
    ide.dhIniViagem = QDateTime(QDate(2025, 5, 20), QTime(10, 0, 0));

    Temit& e = m.emit;
    // The emitter's CNPJ is written with punctuation here, while infRespTec, PreencherSeguro and
    // the keys use the bare digits of the same number.
    e.CNPJCPF = u"11.222.333/0001-81"_s;
    e.IE = u"123.456.789.110"_s;
    e.xNome = u"EMPRESA TESTE TRANSPORTES LTDA"_s;
    e.xFant = u"Transportes Teste"_s;
    e.enderEmit.xLgr = u"Rua das Acácias"_s;
    e.enderEmit.nro = u"45"_s;
    e.enderEmit.xCpl = u"Galpão 2"_s;
    e.enderEmit.xBairro = u"Vila Industrial"_s;
    e.enderEmit.cMun = 3550308;
    e.enderEmit.xMun = u"São Paulo"_s;
    e.enderEmit.CEP = 3102000;
    e.enderEmit.UF = u"SP"_s;
    e.enderEmit.fone = u"(11) 3333-4444"_s;
    e.enderEmit.email = u"fiscal@transportesteste.com.br"_s;

    Ttot& t = m.tot;
    // The load value and quantity carry one and four fractional digits.
    t.vCarga = 150000.5;
    t.cUnid = TUnidMed::uKG;
    t.qCarga = 25000.1234;

    m.infRespTec.CNPJ = u"11222333000181"_s;
    m.infRespTec.xContato = u"Suporte Karvo"_s;
    m.infRespTec.email = u"suporte@karvo.com.br"_s;
    m.infRespTec.fone = u"11999998888"_s;
}

// Fills one transport unit with two seals and two cargo units whose shares are q1 and q2. The
// unit's own share is their sum: 1.5 and 2.5 give 4.0, and 10.25 and 0.75 give 11.0. Only the
// container gets a seal of its own.
void PreencherUnidade(TinfUnidTranspCollectionItem& ut, const QString& placa, double q1, double q2)
{
    ut.tpUnidTransp = TpcnUnidTransp::utRodoReboque;
    ut.idUnidTransp = placa;
    ut.lacUnidTransp.Add().nLacre = u"LT-0001"_s;
    ut.lacUnidTransp.Add().nLacre = u"LT-0002"_s;
    auto& uc1 = ut.infUnidCarga.Add();
    uc1.tpUnidCarga = TpcnUnidCarga::ucContainer;
    uc1.idUnidCarga = u"MSCU1234567"_s;
    uc1.lacUnidCarga.Add().nLacre = u"LC-77"_s;
    uc1.qtdRat = q1;
    auto& uc2 = ut.infUnidCarga.Add();
    uc2.tpUnidCarga = TpcnUnidCarga::ucPallet;
    uc2.idUnidCarga = u"PALETE01"_s;
    uc2.qtdRat = q2;
    ut.qtdRat = q1 + q2;
}

// The quantity fields hold free text with units, not numbers.
void PreencherPerigoso(TPeriCollectionItem& p)
{
    p.nONU = u"1203"_s;
    p.xNomeAE = u"GASOLINA"_s;
    p.xClaRisco = u"3"_s;
    p.grEmb = u"II"_s;
    p.qTotProd = u"1000 L"_s;
    p.qVolTipo = u"5 tambores de 200 L"_s;
}

// Adds two insurance entries. The first, with the emitter responsible, has insurer, policy and two
// endorsement numbers. The second, with the service taker responsible, has only a CPF and a policy
// number, so the insurer fields stay empty.
void PreencherSeguro(TMDFe& m)
{
    auto& s1 = m.seg.Add();
    s1.respSeg = TRspSegMDFe::rsEmitente;
    s1.CNPJCPF = u"11222333000181"_s;
    s1.xSeg = u"SEGURADORA EXEMPLO SA"_s;
    s1.CNPJ = u"33000167000101"_s;
    s1.nApol = u"APOL2025000123"_s;
    s1.aver.Add().nAver = u"0554103532"_s;
    s1.aver.Add().nAver = u"0554103533"_s;
    auto& s2 = m.seg.Add();
    s2.respSeg = TRspSegMDFe::rsTomadorServico;
    s2.CNPJCPF = u"52998224725"_s;
    s2.nApol = u"APOL9"_s;
}

} // namespace

// Builds a key with the fixed emission time. The value passed after numero is 10000000 + numero,
// so numero 101 gives 10000101, and different numbers give different values.
QString Chave(int cUF, int modelo, const QString& cnpjEmitente, int numero)
{
    return MontarChaveAcesso(cUF, Emissao, cnpjEmitente, 1, numero, 1, 10000000 + numero, modelo);
}

// Road model with an ETC carrier: two CIOTs, two toll vouchers, three contracting parties
// identified by CNPJ, CPF and a foreign id, two payments, a tractor with an owner and two drivers,
// two trailers, and three CT-e in two unloading municipalities.
void PreencherRodoviario(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moRodoviario);
    m.Ide.tpTransp = TTransportadorMDFe::ttETC;

    Trodo& r = m.rodo;
    r.infANTT.RNTRC = u"12345678"_s;
    auto& ciot1 = r.infANTT.infCIOT.Add();
    ciot1.CIOT = u"123456789012"_s;
    ciot1.CNPJCPF = u"11444777000161"_s;
    auto& ciot2 = r.infANTT.infCIOT.Add();
    ciot2.CIOT = u"210987654321"_s;
    // The identifiers mix bare digits and punctuated CPF and CNPJ forms across entries.
    ciot2.CNPJCPF = u"123.456.789-09"_s;
    auto& d1 = r.infANTT.valePed.disp.Add();
    d1.CNPJForn = u"04088208000165"_s;
    d1.CNPJPg = u"11222333000181"_s;
    d1.nCompra = u"104900248825669"_s;
    d1.vValePed = 400.2;
    d1.tpValePed = TTipoValePedMDFe::tvpTAG;
    // The second voucher has no tpValePed, so it keeps the model's default.
    auto& d2 = r.infANTT.valePed.disp.Add();
    d2.CNPJForn = u"04088208000165"_s;
    d2.CNPJPg = u"12345678909"_s;
    d2.nCompra = u"104900248825670"_s;
    d2.vValePed = 35.5;
    r.infANTT.valePed.categCombVeic = TCategCombVeicMDFe::ccv07;
    auto& ct1 = r.infANTT.infContratante.Add();
    ct1.CNPJCPF = u"06990590000123"_s;
    ct1.xNome = u"INDUSTRIA CONTRATANTE SA"_s;
    ct1.infContrato.NroContrato = u"CT-2025/0042"_s;
    ct1.infContrato.vContratoGlobal = 250000.0;
    // This contracting party has only a CPF and no name; ct3 has a name and a foreign id but no
    // CNPJCPF.
    r.infANTT.infContratante.Add().CNPJCPF = u"11144477735"_s;
    auto& ct3 = r.infANTT.infContratante.Add();
    ct3.xNome = u"IMPORTADORA DEL PLATA"_s;
    ct3.idEstrangeiro = u"PASSPORT123"_s;

    // Cash payment through a bank, by the contracting party.
    auto& pag = r.infANTT.infPag.Add();
    pag.xNome = u"INDUSTRIA CONTRATANTE SA"_s;
    pag.CNPJCPF = u"06990590000123"_s;
    auto& frete = pag.Comp.Add();
    frete.tpComp = TTipoCompMDFe::tcpFrete;
    frete.vComp = 4200.0;
    auto& outros = pag.Comp.Add();
    outros.tpComp = TTipoCompMDFe::tcpOutros;
    outros.vComp = 300.5;
    outros.xComp = u"Taxa de descarga"_s;
    // vContrato equals the sum of the components: 4200.0 + 300.5 = 4500.5.
    pag.vContrato = 4500.5;
    pag.indAltoDesemp = TIndicador::tiSim;
    pag.indPag = TIndPagMDFe::ipVista;
    pag.infBanc.codBanco = u"001"_s;
    pag.infBanc.codAgencia = u"1234-5"_s;
    // A foreign payer paid through an electronic payment institution.
    auto& pagExt = r.infANTT.infPag.Add();
    pagExt.idEstrangeiro = u"EXT-99887"_s;
    // The single component has no tpComp, and vContrato repeats its 100.0. The institution is
    // given by CNPJIPEF rather than by bank and agency codes.
    pagExt.Comp.Add().vComp = 100.0;
    pagExt.vContrato = 100.0;
    pagExt.infBanc.CNPJIPEF = u"04088208000165"_s;

    TveicTracao& v = r.veicTracao;
    v.cInt = u"V001"_s;
    v.placa = u"ABC1D23"_s;
    v.RENAVAM = u"01280189999"_s;
    v.tara = 8500;
    v.capKG = 30000;
    v.capM3 = 90;
    v.prop.CNPJCPF = u"11444777000161"_s;
    v.prop.RNTRC = u"87654321"_s;
    v.prop.xNome = u"OUTRA TRANSPORTADORA LTDA"_s;
    v.prop.IE = u"ISENTO"_s;
    v.prop.UF = u"PR"_s;
    v.prop.tpProp = TpcteProp::tpOutros;
    auto& m1 = v.condutor.Add();
    m1.xNome = u"JOSE DA SILVA TESTE"_s;
    m1.CPF = u"12345678909"_s;
    auto& m2 = v.condutor.Add();
    m2.xNome = u"João Araújo"_s;
    m2.CPF = u"52998224725"_s;
    v.tpRod = TpcteTipoRodado::trCavaloMecanico;
    v.tpCar = TpcteTipoCarroceria::tcFechada;
    v.UF = u"SC"_s;

    auto& rb1 = r.veicReboque.Add();
    rb1.cInt = u"R001"_s;
    rb1.placa = u"REB1A23"_s;
    rb1.RENAVAM = u"987654321"_s;
    rb1.tara = 7500;
    rb1.capKG = 42500;
    rb1.capM3 = 100;
    rb1.prop.CNPJCPF = u"111.444.777-35"_s;
    rb1.prop.RNTRC = u"11223344"_s;
    rb1.prop.xNome = u"MARIA AGREGADA"_s;
    rb1.prop.IE = u"90.12345-67"_s;
    rb1.prop.UF = u"MG"_s;
    rb1.prop.tpProp = TpcteProp::tpTACAgregado;
    rb1.tpCar = TpcteTipoCarroceria::tcGraneleira;
    rb1.UF = u"RS"_s;
    // The second trailer sets only plate, tare, capacity, body type and UF, with no owner, cInt or
    // RENAVAM.
    auto& rb2 = r.veicReboque.Add();
    rb2.placa = u"REB2B34"_s;
    rb2.tara = 7000;
    rb2.capKG = 40000;
    rb2.tpCar = TpcteTipoCarroceria::tcSider;
    rb2.UF = u"SP"_s;

    r.lacRodo.Add().nLacre = u"RD-1001"_s;
    r.lacRodo.Add().nLacre = u"RD-1002"_s;

    auto& poa = m.infDoc.infMunDescarga.Add();
    poa.cMunDescarga = 4314902;
    poa.xMunDescarga = u"Porto Alegre"_s;
    auto& cte1 = poa.infCTe.Add();
    cte1.chCTe = Chave(35, 57, u"11222333000181"_s, 101);
    // The plates of the units in cte1 and cte3 match the two trailers. cte2 is marked for
    // redelivery and has no units.
    PreencherUnidade(cte1.infUnidTransp.Add(), u"REB1A23"_s, 1.5, 2.5);
    PreencherPerigoso(cte1.peri.Add());
    auto& cte2 = poa.infCTe.Add();
    cte2.chCTe = Chave(35, 57, u"11222333000181"_s, 102);
    cte2.indReentrega = u"1"_s;
    auto& cax = m.infDoc.infMunDescarga.Add();
    cax.cMunDescarga = 4305108;
    cax.xMunDescarga = u"Caxias do Sul"_s;
    auto& cte3 = cax.infCTe.Add();
    cte3.chCTe = Chave(35, 57, u"11222333000181"_s, 103);
    PreencherUnidade(cte3.infUnidTransp.Add(), u"REB2B34"_s, 10.25, 0.75);

    PreencherSeguro(m);
    m.prodPred.tpCarga = TTipoCargaMDFe::tcgCargaGeral;
    m.prodPred.xProd = u"PECAS AUTOMOTIVAS"_s;
    m.prodPred.cEAN = u"SEM GTIN"_s;
    m.prodPred.NCM = u"87"_s;
    // qCTe 3 counts two CT-e in Porto Alegre plus one in Caxias do Sul.
    m.tot.qCTe = 3;
    m.lacres.Add().nLacre = u"L-5450"_s;
    m.lacres.Add().nLacre = u"L-5455"_s;
    m.autXML.Add().CNPJCPF = u"60701190000104"_s;
    m.autXML.Add().CNPJCPF = u"12345678909"_s;
    m.infAdic.infAdFisco = u"Regime especial 123/2025"_s;
    // Holds &, < and >, which the writer must escape to keep the XML well formed.
    m.infAdic.infCpl = u"Carga frágil & <empilhável> - não tombar"_s;
}

// Road model for a TAC with a single full-load CT-e, a term payment with instalments, and a PIX
// key instead of a bank.
void PreencherRodoviarioTAC(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moRodoviario);
    m.Ide.tpTransp = TTransportadorMDFe::ttTAC;

    Trodo& r = m.rodo;
    r.infANTT.RNTRC = u"12345678"_s;
    // The CIOT is not known yet: only the party responsible for it.
    r.infANTT.infCIOT.Add().CNPJCPF = u"52998224725"_s;
    auto& vale = r.infANTT.valePed.disp.Add();
    vale.CNPJForn = u"04088208000165"_s;
    vale.nCompra = u"104900248825669"_s;
    vale.vValePed = 120.4;
    vale.tpValePed = TTipoValePedMDFe::tvpLeituraPlaca;
    r.infANTT.valePed.categCombVeic = TCategCombVeicMDFe::ccv14;
    r.infANTT.infContratante.Add().CNPJCPF = u"11222333000181"_s;

    auto& pag = r.infANTT.infPag.Add();
    pag.xNome = u"EMPRESA TESTE TRANSPORTES LTDA"_s;
    pag.CNPJCPF = u"11222333000181"_s;
    auto& frete = pag.Comp.Add();
    frete.tpComp = TTipoCompMDFe::tcpFrete;
    frete.vComp = 4000.0;
    auto& pedagio = pag.Comp.Add();
    pedagio.tpComp = TTipoCompMDFe::tcpValePedagio;
    pedagio.vComp = 120.4;
    // 4000.0 of freight plus the 120.4 toll component, which matches the voucher's vValePed.
    pag.vContrato = 4120.4;
    pag.indPag = TIndPagMDFe::ipPrazo;
    pag.vAdiant = 1000.0;
    pag.indAntecipaAdiant = TIndicador::tiSim;
    // Two instalments of 1560.2 each, one month apart. Together with the 1000.0 advance they add
    // up to vContrato: 1000.0 + 2 × 1560.2 = 4120.4.
    for (int i = 1; i <= 2; ++i) {
        auto& parcela = pag.infPrazo.Add();
        parcela.nParcela = i;
        parcela.dVenc = QDate(2025, 6, 20).addMonths(i - 1);
        parcela.vParcela = 1560.2;
    }
    pag.tpAntecip = TTipoAntecipMDFe::tanPermiteConfirmacao;
    pag.infBanc.PIX = u"+5511999998888"_s;

    TveicTracao& v = r.veicTracao;
    v.placa = u"TAC1A23"_s;
    v.tara = 9000;
    v.prop.CNPJCPF = u"52998224725"_s;
    v.prop.RNTRC = u"87654321"_s;
    v.prop.xNome = u"JOAO AUTONOMO"_s;
    v.prop.UF = u"SP"_s;
    v.prop.tpProp = TpcteProp::tpTACIndependente;
    auto& c = v.condutor.Add();
    c.xNome = u"JOAO AUTONOMO"_s;
    c.CPF = u"52998224725"_s;
    v.tpRod = TpcteTipoRodado::trTruck;
    v.tpCar = TpcteTipoCarroceria::tcFechada;
    v.UF = u"SP"_s;

    // One CT-e: a full load, with its loading point by postal code and its
    // unloading point by coordinates.
    auto& poa = m.infDoc.infMunDescarga.Add();
    poa.cMunDescarga = 4314902;
    poa.xMunDescarga = u"Porto Alegre"_s;
    poa.infCTe.Add().chCTe = Chave(35, 57, u"11222333000181"_s, 301);
    m.tot.qCTe = 1;

    m.prodPred.tpCarga = TTipoCargaMDFe::tcgGranelPressurizada;
    m.prodPred.xProd = u"GAS LIQUEFEITO"_s;
    m.prodPred.cEAN = u"7891234567895"_s;
    m.prodPred.NCM = u"27111910"_s;
    m.prodPred.infLotacao.infLocalCarrega.CEP = u"01001000"_s;
    m.prodPred.infLotacao.infLocalDescarrega.latitude = -23.55052;
    m.prodPred.infLotacao.infLocalDescarrega.longitude = -46.633308;
}

// Own-cargo emitter: NF-e take the place of CT-e and tpTransp stays unset. The tractor has no
// owner. Three NF-e in two municipalities, the last under another CNPJ, hence qNFe 3.
void PreencherRodoviarioCargaPropria(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTranspCargaPropria, TModalMDFe::moRodoviario);
    Trodo& r = m.rodo;
    r.infANTT.RNTRC = u"12345678"_s;
    TveicTracao& v = r.veicTracao;
    v.placa = u"XYZ9K87"_s;
    v.tara = 4050;
    auto& c = v.condutor.Add();
    c.xNome = u"Nome do Motorista"_s;
    c.CPF = u"12345678909"_s;
    v.tpRod = TpcteTipoRodado::trToco;
    v.tpCar = TpcteTipoCarroceria::tcAberta;
    v.UF = u"SP"_s;

    auto& poa = m.infDoc.infMunDescarga.Add();
    poa.cMunDescarga = 4314902;
    poa.xMunDescarga = u"Porto Alegre"_s;
    auto& nfe1 = poa.infNFe.Add();
    nfe1.chNFe = Chave(35, 55, u"11222333000181"_s, 5001);
    PreencherUnidade(nfe1.infUnidTransp.Add(), u"XYZ9K87"_s, 3, 1);
    PreencherPerigoso(nfe1.peri.Add());
    auto& nfe2 = poa.infNFe.Add();
    nfe2.chNFe = Chave(35, 55, u"11222333000181"_s, 5002);
    auto& cax = m.infDoc.infMunDescarga.Add();
    cax.cMunDescarga = 4305108;
    cax.xMunDescarga = u"Caxias do Sul"_s;
    cax.infNFe.Add().chNFe = Chave(35, 55, u"06990590000123"_s, 77);
    PreencherSeguro(m);
    m.tot.qNFe = 3;
    m.lacres.Add().nLacre = u"L-1"_s;
}

// Indexes 0 and 1 exist because PreencherRodoviario adds at least two entries to each collection
// changed here. The values mix upper and lower case, with and without punctuation.
void PreencherRodoviarioAlfanumerico(TMDFe& m)
{
    PreencherRodoviario(m);
    Trodo& r = m.rodo;
    r.infANTT.infCIOT[0].CNPJCPF = u"VL1J4ZDW000163"_s;
    r.infANTT.valePed.disp[0].CNPJForn = u"00.000.000/e08g-12"_s;
    r.infANTT.valePed.disp[0].CNPJPg = u"12ABC345000269"_s;
    r.infANTT.infContratante[0].CNPJCPF = u"12.abc.345/01de-35"_s;
    r.infANTT.infPag[0].CNPJCPF = u"12.ABC.345/01DE-35"_s;
    r.infANTT.infPag[1].infBanc.CNPJIPEF = u"VL.1J4.ZDW/0001-63"_s;
    r.veicTracao.prop.CNPJCPF = u"12.ABC.345/0002-69"_s;
    m.seg[0].CNPJ = u"00000000E08G12"_s;
    m.seg[1].CNPJCPF = u"12ABC678000107"_s;
    m.autXML[0].CNPJCPF = u"vl1j4zdw000163"_s;
    // Renumbers every CT-e in unloading order from 901. Odd numbers (901 and 903) use
    // 12ABC34501DE35, and 902 uses VL1J4ZDW000163.
    int numero = 900;
    for (auto& mun : m.infDoc.infMunDescarga) {
        for (auto& cte : mun.infCTe) {
            ++numero;
            cte.chCTe = Chave(35, 57, numero % 2 ? u"12ABC34501DE35"_s : u"VL1J4ZDW000163"_s, numero);
        }
    }
}

void PreencherRodoviarioCargaPropriaAlfanumerico(TMDFe& m)
{
    PreencherRodoviarioCargaPropria(m);
    m.seg[0].CNPJ = u"12ABC34501DE35"_s;
    // The NF-e become 701, 702 and 703. 701 and 703 use 00000000E08G12, and 702 uses
    // 12ABC34501DE35.
    int numero = 700;
    for (auto& mun : m.infDoc.infMunDescarga) {
        for (auto& nfe : mun.infNFe) {
            ++numero;
            nfe.chNFe = Chave(35, 55, numero % 2 ? u"00000000E08G12"_s : u"12ABC34501DE35"_s, numero);
        }
    }
    // A key typed in lower case with its prefix is taken as the document's key.
    auto& nfe = m.infDoc.infMunDescarga[0].infNFe[0];
    // Applies to key 701, whose letters E and G become e and g after the "NFe" prefix.
    nfe.chNFe = u"NFe"_s + nfe.chNFe.toLower();
}

// The first CT-e has a partial delivery of 4.5 out of 10 and an aircraft unit holding one ULD. The
// second CT-e has only its key, so qCTe is 2.
void PreencherAereo(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moAereo);
    Taereo& a = m.aereo;
    a.nac = 1234;
    a.matr = 56;
    a.nVoo = u"AB1234"_s;
    a.cAerEmb = u"GRU"_s;
    a.cAerDes = u"POA"_s;
    a.dVoo = QDate(2025, 5, 21);
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 4314902;
    mun.xMunDescarga = u"Porto Alegre"_s;
    auto& cte = mun.infCTe.Add();
    cte.chCTe = Chave(35, 57, u"11222333000181"_s, 201);
    cte.infEntregaParcial.qtdTotal = 10;
    cte.infEntregaParcial.qtdParcial = 4.5;
    auto& ut = cte.infUnidTransp.Add();
    ut.tpUnidTransp = TpcnUnidTransp::utAeronave;
    ut.idUnidTransp = u"PRABC"_s;
    auto& uc = ut.infUnidCarga.Add();
    uc.tpUnidCarga = TpcnUnidCarga::ucULD;
    uc.idUnidCarga = u"AKE12345"_s;
    mun.infCTe.Add().chCTe = Chave(35, 57, u"11222333000181"_s, 202);
    PreencherSeguro(m);
    m.tot.qCTe = 2;
}

// Besides one CT-e, lists a transported MDF-e: model 58, another emitter's CNPJ, and marked for
// redelivery. Hence qCTe 1 and qMDFe 1.
void PreencherAquaviario(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moAquaviario);
    Taquav& a = m.aquav;
    a.irin = u"PS1234"_s;
    a.tpEmb = u"01"_s;
    a.cEmbar = u"EMB001"_s;
    a.xEmbar = u"Navio Exemplo"_s;
    a.nViagem = u"1234"_s;
    a.cPrtEmb = u"BRSSZ"_s;
    a.cPrtDest = u"BRRIG"_s;
    a.prtTrans = u"Itajaí"_s;
    a.tpNav = TTipoNavegacao::tnCabotagem;
    auto& t1 = a.infTermCarreg.Add();
    t1.cTermCarreg = u"12345678"_s;
    t1.xTermCarreg = u"Terminal Santos"_s;
    auto& t2 = a.infTermDescarreg.Add();
    t2.cTermDescarreg = u"87654321"_s;
    t2.xTermDescarreg = u"Terminal Rio Grande"_s;
    auto& e = a.infEmbComb.Add();
    e.cEmbComb = u"BAL01"_s;
    e.xBalsa = u"Balsa Um"_s;
    auto& uv = a.infUnidCargaVazia.Add();
    uv.idUnidCargaVazia = u"MSCU7654321"_s;
    uv.tpUnidCargaVazia = TpcnUnidCarga::ucContainer;
    auto& utv = a.infUnidTranspVazia.Add();
    utv.idUnidTranspVazia = u"REB7K65"_s;
    utv.tpUnidTranspVazia = TpcnUnidTransp::utRodoReboque;

    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 4315602;
    mun.xMunDescarga = u"Rio Grande"_s;
    auto& cte = mun.infCTe.Add();
    cte.chCTe = Chave(35, 57, u"11222333000181"_s, 301);
    auto& ut = cte.infUnidTransp.Add();
    ut.tpUnidTransp = TpcnUnidTransp::utNavio;
    ut.idUnidTransp = u"NAVIO01"_s;
    auto& transp = mun.infMDFeTransp.Add();
    transp.chMDFe = Chave(35, 58, u"11444777000161"_s, 9);
    transp.indReentrega = u"1"_s;
    PreencherSeguro(m);
    m.tot.qCTe = 1;
    m.tot.qMDFe = 1;
}

// qVag 2 matches the two wagons; the second wagon leaves tpVag and nSeq unset.
void PreencherFerroviario(TMDFe& m)
{
    PreencherComum(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moFerroviario);
    Tferrov& f = m.ferrov;
    f.xPref = u"TR123"_s;
    f.dhTrem = QDateTime(QDate(2025, 5, 20), QTime(6, 15, 0));
    f.xOri = u"SPO"_s;
    f.xDest = u"POA"_s;
    f.qVag = 2;
    auto& v1 = f.vag.Add();
    v1.pesoBC = 60.5;
    v1.pesoR = 58.25;
    v1.tpVag = u"GDT"_s;
    v1.serie = u"ABC"_s;
    v1.nVag = 1234567;
    v1.nSeq = 1;
    v1.TU = 55.125;
    auto& v2 = f.vag.Add();
    v2.pesoBC = 61;
    v2.pesoR = 60;
    v2.serie = u"XYZ"_s;
    v2.nVag = 7654321;
    v2.TU = 54;
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 4314902;
    mun.xMunDescarga = u"Porto Alegre"_s;
    auto& cte = mun.infCTe.Add();
    cte.chCTe = Chave(35, 57, u"11222333000181"_s, 401);
    auto& ut = cte.infUnidTransp.Add();
    ut.tpUnidTransp = TpcnUnidTransp::utVagao;
    ut.idUnidTransp = u"VAG1234567"_s;
    ut.qtdRat = 12.5;
    PreencherSeguro(m);
    m.tot.qCTe = 1;
}

// Minimal own-cargo road model with quantidade NF-e in one municipality, numbered 1 to quantidade.
// Each NF-e has one tractor unit holding a pallet named P0, P1 and so on. quantidade 0 gives no
// NF-e and qNFe 0.
void PreencherComNFe(TMDFe& m, int quantidade)
{
    PreencherComum(m, TTpEmitenteMDFe::teTranspCargaPropria, TModalMDFe::moRodoviario);
    m.rodo.infANTT.RNTRC = u"12345678"_s;
    m.rodo.veicTracao.placa = u"XYZ9K87"_s;
    m.rodo.veicTracao.tara = 4050;
    auto& c = m.rodo.veicTracao.condutor.Add();
    c.xNome = u"Nome do Motorista"_s;
    c.CPF = u"12345678909"_s;
    m.rodo.veicTracao.UF = u"SP"_s;
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 4314902;
    mun.xMunDescarga = u"Porto Alegre"_s;
    for (int i = 0; i < quantidade; ++i) {
        auto& nfe = mun.infNFe.Add();
        nfe.chNFe = Chave(35, 55, u"11222333000181"_s, i + 1);
        auto& ut = nfe.infUnidTransp.Add();
        ut.tpUnidTransp = TpcnUnidTransp::utRodoTracao;
        ut.idUnidTransp = u"XYZ9K87"_s;
        auto& uc = ut.infUnidCarga.Add();
        uc.tpUnidCarga = TpcnUnidCarga::ucPallet;
        uc.idUnidCarga = u"P"_s + QString::number(i);
        uc.qtdRat = 1;
        ut.qtdRat = 1;
    }
    m.tot.qNFe = quantidade;
}

} // namespace modelos
