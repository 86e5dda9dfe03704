/*
 * Fills TMDFe objects with fixed sample data for the printing tests. PreencherBase sets the
 * header, issuer, totals, protocol and QR code fields. Each modal filler calls it first and then
 * adds its own part. The air, water and rail fillers add one unloading municipality through
 * UmMunicipio. The road filler builds any number of municipalities and documents so page overflow
 * can be tested.
 */
#include "ManifestosExemplo.h"

using namespace Qt::Literals::StringLiterals;

namespace ManifestosExemplo
{

// Builds a 44-character key. modelo is zero-padded to two digits and semente to nine, which gives
// 42 characters, and leftJustified adds two '7's. So ChaveDocumento(55, 1) is
// "3519031122233300018" + "55" + "001" + "000000001" + "100000123" + "77". Wider numbers push the
// text past 44 characters, and left(44) cuts it.
QString ChaveDocumento(int modelo, int semente)
{
  return u"3519031122233300018%1001%2100000123"_s.arg(modelo, 2, 10, QLatin1Char('0'))
      .arg(semente, 9, 10, QLatin1Char('0'))
      .left(44)
      .leftJustified(44, QLatin1Char('7'));
}

void PreencherBase(TMDFe &m, TModalMDFe modal)
{
  m.infMDFe.versao = 3.00;
  m.infMDFe.Id = u"MDFe"_s + kChave;
  m.Ide.cUF = 35;
  m.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
  m.Ide.modelo = u"58"_s;
  m.Ide.serie = 1;
  m.Ide.nMDF = 123;
  m.Ide.modal = modal;
  // A bare clock. With cUF 35 in PCN mode, the DataHoraXML test shows this same value written as
  // 2019-03-05T14:07:09-03:00.
  m.Ide.dhEmi = QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9));
  m.Ide.tpEmis = TpcnTipoEmissao::teNormal;
  m.Ide.UFIni = u"SP"_s;
  m.Ide.UFFim = u"RJ"_s;
  m.emit.CNPJCPF = u"11222333000181"_s;
  m.emit.IE = u"111222333444"_s;
  m.emit.xNome = u"TRANSPORTES KARVO DE CARGAS LTDA"_s;
  m.emit.enderEmit.xLgr = u"RUA DAS PALMEIRAS"_s;
  m.emit.enderEmit.nro = u"1500"_s;
  m.emit.enderEmit.xCpl = u"GALPÃO 3"_s;
  m.emit.enderEmit.xBairro = u"DISTRITO INDUSTRIAL"_s;
  m.emit.enderEmit.CEP = 1310100; // 7 digits: 01310-100
  m.emit.enderEmit.xMun = u"SÃO PAULO"_s;
  m.emit.enderEmit.UF = u"SP"_s;
  m.emit.enderEmit.fone = u"1133334444"_s;
  m.tot.qCTe = 0;
  m.tot.qNFe = 0;
  m.tot.qMDFe = 0;
  m.tot.qCarga = 1234.5;
  m.tot.vCarga = 10500.0;
  // Mixes ';' with an already escaped tag, the forms PrepararTextoCampo produces for line breaks
  // and '<'.
  m.infAdic.infCpl = u"Carga frágil;Manter em local seco&lt;br&gt;Entregar até as 18h"_s;
  m.procMDFe.nProt = u"935190000012345"_s;
  m.procMDFe.dhRecbto = QDateTime(QDate(2019, 3, 5), QTime(14, 10, 0));
  m.procMDFe.cStat = 100;
  m.infMDFeSupl.qrCodMDFe = kQRCode;
}

void PreencherRodoviario(TMDFe &m, int municipios, int documentos)
{
  PreencherBase(m, TModalMDFe::moRodoviario);
  auto &rodo = m.rodo;
  rodo.infANTT.RNTRC = u"12345678"_s;
  rodo.veicTracao.placa = u"ABC1D23"_s;
  rodo.veicTracao.prop.RNTRC = u"87654321"_s;
  rodo.veicTracao.prop.CNPJCPF = u"11222333000181"_s;
  auto &c1 = rodo.veicTracao.condutor.Add();
  c1.xNome = u"JOÃO DA SILVA"_s;
  c1.CPF = u"12345678909"_s;
  auto &c2 = rodo.veicTracao.condutor.Add();
  c2.xNome = u"MARIA SOUZA"_s;
  c2.CPF = u"1234567890"_s; // 10 digits: printed with a leading zero
  auto &r1 = rodo.veicReboque.Add();
  r1.placa = u"DEF4567"_s;
  r1.prop.RNTRC = u"55554444"_s;
  auto &r2 = rodo.veicReboque.Add();
  r2.placa = u"GHI8J90"_s; // no owner RNTRC: the carrier's
  auto &v = rodo.infANTT.valePed.disp.Add();
  v.CNPJForn = u"4932216000146"_s; // 13 digits: padded
  v.CNPJPg = u"11222333000181"_s;
  v.nCompra = u"000123456"_s;

  // Counts documents from 1, so doc is always k + 1 and every key or number made from it is
  // distinct.
  int doc = 0;
  for (int i = 0; i < municipios; ++i) {
    auto &mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = u"CIDADE DE DESCARGA %1"_s.arg(i + 1);
  }
  // Documents go round the municipalities, and round the five kinds.
  for (int k = 0; k < documentos; ++k) {
    // Needs at least one municipality whenever documentos is positive, because the index is taken
    // modulo municipios. With 3 municipalities and 7 documents, municipality 0 gets documents 1, 4
    // and 7.
    auto &mun = m.infDoc.infMunDescarga.Items(k % municipios);
    ++doc;
    // The kinds cycle CTe, NFe, CT, NF, MDFe, and each one adds to its own total. Seven documents
    // give two CTe, two NFe and one each of the other three kinds.
    switch (k % 5) {
    case 0:
      mun.infCTe.Add().chCTe = ChaveDocumento(57, doc);
      ++m.tot.qCTe;
      break;
    case 1:
      mun.infNFe.Add().chNFe = ChaveDocumento(55, doc);
      ++m.tot.qNFe;
      break;
    case 2: {
      auto &ct = mun.infCT.Add();
      ct.nCT = QString::number(doc);
      ct.serie = 2;
      ++m.tot.qCT;
      break;
    }
    case 3: {
      auto &nf = mun.infNF.Add();
      nf.CNPJ = u"99888777000166"_s;
      nf.serie = 3;
      nf.nNF = doc;
      ++m.tot.qNF;
      break;
    }
    default:
      mun.infMDFeTransp.Add().chMDFe = ChaveDocumento(58, doc);
      ++m.tot.qMDFe;
      break;
    }
  }
}

namespace
{

void UmMunicipio(TMDFe &m)
{
  auto &mun = m.infDoc.infMunDescarga.Add();
  mun.xMunDescarga = u"RIO DE JANEIRO"_s;
  mun.infNFe.Add().chNFe = ChaveDocumento(55, 1);
  mun.infCTe.Add().chCTe = ChaveDocumento(57, 2);
  // The totals are set directly to match the one NFe and one CTe just added, after PreencherBase
  // has set both to zero.
  m.tot.qNFe = 1;
  m.tot.qCTe = 1;
}

} // namespace

void PreencherAereo(TMDFe &m)
{
  PreencherBase(m, TModalMDFe::moAereo);
  m.aereo.nac = 12;
  m.aereo.matr = 345;
  m.aereo.nVoo = u"AB1234"_s;
  m.aereo.cAerEmb = u"GRU"_s;
  m.aereo.cAerDes = u"GIG"_s;
  UmMunicipio(m);
}

void PreencherAquaviario(TMDFe &m)
{
  PreencherBase(m, TModalMDFe::moAquaviario);
  m.aquav.cEmbar = u"EMB-0042"_s;
  m.aquav.xEmbar = u"NAVIO ESTRELA DO MAR"_s;
  auto &t1 = m.aquav.infTermCarreg.Add();
  t1.cTermCarreg = u"TC001"_s;
  t1.xTermCarreg = u"TERMINAL PORTUÁRIO DE SANTOS"_s;
  auto &t2 = m.aquav.infTermCarreg.Add();
  t2.cTermCarreg = u"TC002"_s;
  t2.xTermCarreg = u"TERMINAL DO GUARUJÁ"_s;
  auto &t3 = m.aquav.infTermDescarreg.Add();
  t3.cTermDescarreg = u"TD009"_s;
  t3.xTermDescarreg = u"TERMINAL DO CAJU"_s;
  UmMunicipio(m);
}

void PreencherFerroviario(TMDFe &m)
{
  PreencherBase(m, TModalMDFe::moFerroviario);
  m.ferrov.xPref = u"PREF1"_s;
  m.ferrov.xOri = u"SANTOS"_s;
  m.ferrov.xDest = u"CAMPINAS"_s;
  UmMunicipio(m);
}

} // namespace ManifestosExemplo
