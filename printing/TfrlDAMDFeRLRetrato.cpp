/*
 * Builds the portrait DAMDFE as a banded TRelatorio. Montar creates the report and copies in the
 * title, creator and margins. It then calls the band builders one after another, and since each
 * AdicionarBanda appends, the call order is the printed order. Every builder reads the shared
 * manifest FMDFe and options FOpcoes, takes its widths from the report's usable width, and places
 * labels, rules, images and barcodes in millimetres relative to its band. Bands whose lists vary
 * in length start at a minimum height and set Altura once their rows are placed.
 */
#include "printing/TfrlDAMDFeRLRetrato.h"

#include <algorithm>

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TextoXML.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/TRelatorio.h"

using namespace Qt::Literals::StringLiterals;
namespace F = FormatacaoDAMDFe;

namespace
{

// Builds the label font used throughout this layout: one family with a sans-serif hint as
// fallback, at pt points, optionally bold.
QFont Fonte(double pt, bool negrito = false)
{
  QFont f(u"Liberation Sans"_s);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pt);
  f.setBold(negrito);
  return f;
}

// The document list pads its kind words with spaces to line the columns up,
// which needs a font of fixed width.
QFont FonteFixa(double pt)
{
  QFont f(u"Liberation Mono"_s);
  f.setStyleHint(QFont::Monospace);
  f.setPointSizeF(pt);
  return f;
}

// Alignments used by most labels: fully centred for cells, and left-aligned but vertically centred
// for list and address lines.
constexpr Qt::Alignment kCentro = Qt::AlignCenter;
constexpr Qt::Alignment kEsquerda = Qt::AlignLeft | Qt::AlignVCenter;
constexpr double kLinha = 3.4;   // line height of the lists (mm)
constexpr double kLegenda = 3.0; // caption height (mm)

// Width of the left block of the manifest data band: 349 of 742 units.
double LarguraEsquerda(double largura)
{
  // Example: with a usable width of 190 mm, the left block is 190 × 349 / 742 ≈ 89.4 mm and the
  // right block gets the remaining ≈ 100.6 mm.
  return largura * 349.0 / 742.0;
}

void LinhaH(TBandaRelatorio &b, double x1, double x2, double y)
{
  // A TLinha is given as a rectangle of zero height running from x1 to x2 at height y, in band
  // millimetres.
  b.Adicionar<TLinha>(QRectF(x1, y, x2 - x1, 0));
}

void LinhaV(TBandaRelatorio &b, double x, double y1, double y2)
{
  // The vertical counterpart: a rectangle of zero width at x, from y1 down to y2.
  b.Adicionar<TLinha>(QRectF(x, y1, 0, y2 - y1));
}

// A titled cell: small caption above, value below, both centred.
void Celula(TBandaRelatorio &b, double x, double y, double w, const QString &legenda, const QString &valor,
            double ptValor = 8, bool negrito = true)
{
  // The caption is 3 mm tall and the value box of 5 mm starts right below it, so a cell placed at
  // y needs the band to reach y + 8 mm.
  b.Adicionar<TRotulo>(QRectF(x, y, w, kLegenda), legenda, Fonte(5.5), kCentro);
  b.Adicionar<TRotulo>(QRectF(x, y + kLegenda, w, 5.0), valor, Fonte(ptValor, negrito), kCentro);
}

QString Padronizar(const QString &tipo)
{
  // Pads to 14 characters without cutting longer text, so the value after it starts in the 15th
  // column of the fixed font. BandaCabecalhoDocumentos places its captions on this same
  // 14-character step.
  return tipo.leftJustified(14, QLatin1Char(' '));
}

} // namespace

std::unique_ptr<TRelatorio> TfrlDAMDFeRLRetrato::Montar() const
{
  auto r = std::make_unique<TRelatorio>();
  r->Titulo = TituloRelatorio;
  r->Criador = FOpcoes.Sistema;
  // The option margins are multiplied by 10 to fill MargensMm, so an option value of 0.6 gives 6
  // mm.
  r->MargensMm = QMarginsF(FOpcoes.MargemEsquerda * 10, FOpcoes.MargemSuperior * 10, FOpcoes.MargemDireita * 10,
                           FOpcoes.MargemInferior * 10);
  BandaDadosMDFe(*r);
  // The road band goes in only for road manifests, right after the data band. The waterway band
  // comes only for waterway manifests, and after the document heading rather than before the modal
  // title.
  if (FMDFe.Ide.modal == TModalMDFe::moRodoviario)
    BandaRodoviario(*r);
  BandaTituloModal(*r);
  BandaTotais(*r);
  BandaCabecalhoDocumentos(*r);
  if (FMDFe.Ide.modal == TModalMDFe::moAquaviario)
    BandaAquaviario(*r);
  BandasDocumentos(*r);
  BandasRodape(*r);
  return r;
}

void TfrlDAMDFeRLRetrato::BandaDadosMDFe(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const double L = LarguraEsquerda(W);
  const double RW = W - L;
  constexpr double H = 50.0;
  // This header band sets no Paginas, unlike the first-page-only bands below. The vertical rule at
  // L splits the emitter and identification strip on the left from the title, barcodes and
  // protocol on the right.
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, H);
  b.Bordas = unsigned(TBorda::Todas);
  LinhaV(b, L, 0, H);

  // Emitter block.
  const QImage logo = Logo();
  const auto &emit = FMDFe.emit;
  const auto &end = emit.enderEmit;
  // With ExpandirLogoMarca the logo fills the emitter block, up to 87.3 mm wide or L − 2 if
  // narrower, and neither the name nor the address is printed.
  if (FOpcoes.ExpandirLogoMarca) {
    b.Adicionar<TImagem>(QRectF(1, 1, std::min(87.3, L - 2), 37.6), logo, true);
  } else {
    // A long company name takes two lines rather than being cut.
    b.Adicionar<TRotulo>(QRectF(1, 0.4, L - 2, 6.2), emit.xNome, Fonte(10, true), kCentro).MaxLinhas = 2;
    double x = 1;
    // Without a loadable logo the address text starts at 1 mm; with one it starts at 28 mm, past
    // the 25.4 mm image plus a small gap.
    if (!logo.isNull()) {
      b.Adicionar<TImagem>(QRectF(1, 7, 25.4, 25.4), logo, false);
      x = 28;
    }
    QStringList linhas;
    QString logradouro = end.xLgr;
    // A street number of "0", after trimming, is left out. So nro "0" prints only the street,
    // while nro "12" prints the street followed by ", 12".
    if (end.nro.trimmed() != u"0"_s)
      logradouro += u", "_s + end.nro;
    linhas << logradouro;
    if (!end.xCpl.isEmpty())
      linhas << end.xCpl;
    if (!end.xBairro.isEmpty())
      linhas << end.xBairro;
    linhas << u"CEP: "_s + F::CEP(end.CEP) + u" - "_s + end.xMun + u" - "_s + end.UF;
    linhas << u"CNPJ: "_s + F::CNPJCPF(emit.CNPJCPF);
    linhas << u"INSCRIÇÃO ESTADUAL: "_s + emit.IE;
    linhas << u"TELEFONE: "_s + F::Telefone(end.fone);
    if (!FOpcoes.Site.isEmpty())
      linhas << u"SITE: "_s + FOpcoes.Site;
    if (!FOpcoes.Email.isEmpty())
      linhas << u"E-MAIL: "_s + FOpcoes.Email;
    // At most nine lines of 3.3 mm each, starting at 6.8 mm, end by 36.5 mm, which is above the
    // identification strip at 41.2 mm.
    double y = 6.8;
    for (const QString &l : linhas) {
      b.Adicionar<TRotulo>(QRectF(x, y, L - x - 1, 3.3), l, Fonte(7), kEsquerda);
      y += 3.3;
    }
  }

  // Identification strip at the bottom of the left block.
  constexpr double yFaixa = 41.2;
  LinhaH(b, 0, L, yFaixa);
  // The seven weights add up to 92, and each cell takes its share of L. With L ≈ 89.4 mm, the date
  // cell gets 89.4 × 28 / 92 ≈ 27.2 mm.
  const double pesos[] = {9, 8, 17, 10, 28, 10, 10};
  const QString legendas[] = {u"MODELO"_s, u"SÉRIE"_s, u"NÚMERO"_s, u"FOLHA"_s, u"DATA E HORA DE EMISSÃO"_s,
                              u"UF Carrega"_s, u"UF Descar."_s};
  // The series is zero-padded to three digits, so series 1 prints as "001".
  const QString valores[] = {FMDFe.Ide.modelo,
                             QString::number(FMDFe.Ide.serie).rightJustified(3, QLatin1Char('0')),
                             F::NumeroDocumento(FMDFe.Ide.nMDF),
                             u"{PAGINA}/{PAGINAS}"_s,
                             F::DataHora(FMDFe.Ide.dhEmi),
                             FMDFe.Ide.UFIni,
                             FMDFe.Ide.UFFim};
  double x = 0;
  for (int i = 0; i < 7; ++i) {
    const double w = L * pesos[i] / 92.0;
    // No divider is drawn before the first cell because the band border already draws that edge.
    if (i > 0)
      LinhaV(b, x, yFaixa, H);
    Celula(b, x, yFaixa + 0.4, w, legendas[i], valores[i], 7.5);
    x += w;
  }

  // Identification of the document, barcode and QR code, protocol.
  b.Adicionar<TRotulo>(QRectF(L + 1.5, 1, 30, 8), u"DAMDFE"_s, Fonte(16, true), kEsquerda);
  b.Adicionar<TMemo>(QRectF(L + 31, 1, RW - 32, 8),
                     u"Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"_s, Fonte(7.5),
                     Qt::AlignLeft | Qt::AlignTop);
  LinhaH(b, L, W, 10);
  const QString chave = Chave();
  const QString qr = FMDFe.infMDFeSupl.qrCodMDFe.trimmed();
  // The QR code takes the right of the block; the key barcode keeps the rest.
  const double ladoQR = 26.0;
  // Without a QR code, the key area spans the right block less 1 mm on each side. With one, it
  // also gives up 26 mm for the square and a further 2 mm of gap.
  const double larguraChave = qr.isEmpty() ? RW - 2 : RW - ladoQR - 4;
  b.Adicionar<TRotulo>(QRectF(L + 1, 10.4, larguraChave, kLegenda), u"Controle do Fisco"_s, Fonte(6), kCentro);
  if (!chave.isEmpty()) {
    // The whole width of its block: a key with letters takes up to 354
    // modules, and they must stay wide enough to be read.
    const double larguraBarras = larguraChave - 2;
    // The bars are 2 mm narrower than their area, so the centring offset is 1 mm on each side.
    b.Adicionar<TCodigoBarras>(QRectF(L + 1 + (larguraChave - larguraBarras) / 2, 13.8, larguraBarras, 12.5),
                               TTipoCodigoBarras::Code128, chave.toLatin1());
  }
  // The QR square sits 1.5 mm from the right edge and spans 11 to 37 mm, just above the rule at 38
  // mm.
  if (!qr.isEmpty())
    b.Adicionar<TCodigoBarras>(QRectF(W - ladoQR - 1.5, 11, ladoQR, ladoQR), TTipoCodigoBarras::QRCode, qr.toUtf8());
  b.Adicionar<TRotulo>(QRectF(L + 1, 27, larguraChave, kLegenda), u"Chave de acesso"_s, Fonte(6), kCentro);
  b.Adicionar<TRotulo>(QRectF(L + 1, 30, larguraChave, 5.5), F::ChaveEmGrupos(chave), Fonte(8, true), kCentro);
  LinhaH(b, L, W, 38);
  b.Adicionar<TRotulo>(QRectF(L + 1, 38.4, RW - 2, kLegenda), u"PROTOCOLO DE AUTORIZAÇÃO DE USO"_s, Fonte(6),
                       kCentro);
  // A contingency sentence is long, so it goes in a small-font memo that wraps within 8 mm. An
  // authorised protocol fits on one bold line.
  if (EmContingencia())
    b.Adicionar<TMemo>(QRectF(L + 1, 41.6, RW - 2, 8), LinhaProtocolo(), Fonte(6), Qt::AlignHCenter | Qt::AlignTop);
  else
    b.Adicionar<TRotulo>(QRectF(L + 1, 42, RW - 2, 6.5), LinhaProtocolo(), Fonte(9, true), kCentro);
}

void TfrlDAMDFeRLRetrato::BandaRodoviario(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const double M = W / 2;
  const auto &rodo = FMDFe.rodo;
  // Starts at 20 mm; the final height is set at the end once both columns are laid out.
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 20);
  b.Paginas = TPaginasBanda::Primeira;
  b.Bordas = unsigned(TBorda::Todas);

  auto secao = [&b](double x, double y, double w, const QString &titulo) {
    b.Adicionar<TRotulo>(QRectF(x, y, w, 4), titulo, Fonte(8, true), kEsquerda);
    return y + 4;
  };
  auto legenda = [&b](double x, double y, double w, const QString &texto) {
    b.Adicionar<TRotulo>(QRectF(x, y, w, kLegenda), texto, Fonte(6), kEsquerda);
  };
  auto valor = [&b](double x, double y, double w, const QString &texto) {
    b.Adicionar<TRotulo>(QRectF(x, y, w, kLinha), texto, Fonte(7.5), kEsquerda);
  };

  // The RNTRC of a vehicle is its owner's, else the carrier's.
  const QString rntrcTransportador = FMDFe.infMDFe.versao >= 3.0 ? rodo.infANTT.RNTRC : rodo.RNTRC;
  auto rntrc = [&rntrcTransportador](const Tprop &prop) {
    return prop.RNTRC.isEmpty() ? rntrcTransportador : prop.RNTRC;
  };

  double y = secao(1, 0.5, M - 2, u"Veículo"_s);
  legenda(1, y, 30, u"Placa"_s);
  legenda(32, y, M - 33, u"RNTRC"_s);
  y += kLegenda;
  valor(1, y, 30, F::Placa(rodo.veicTracao.placa));
  valor(32, y, M - 33, rntrc(rodo.veicTracao.prop));
  y += kLinha;
  // Each trailer gets one line under the tractor, with the same columns.
  for (const auto &reboque : rodo.veicReboque) {
    valor(1, y, 30, F::Placa(reboque.placa));
    valor(32, y, M - 33, rntrc(reboque.prop));
    y += kLinha;
  }

  y += 1;
  LinhaH(b, 0, M, y);
  y = secao(1, y + 0.5, M - 2, u"Vale Pedágio"_s);
  // The left half is split 34 %, 34 % and the rest. For example, with M − 2 = 93 mm the columns
  // are 31.62, 31.62 and 29.76 mm.
  const double c1 = (M - 2) * 0.34, c2 = (M - 2) * 0.34, c3 = (M - 2) - c1 - c2;
  legenda(1, y, c1, u"Responsável CNPJ"_s);
  legenda(1 + c1, y, c2, u"Fornecedor CNPJ"_s);
  legenda(1 + c1 + c2, y, c3, u"N. Comprovante"_s);
  y += kLegenda;
  // Vouchers are taken from valePed when it has any, else from the list under infANTT; the two
  // lists are never merged.
  const TdispCollection &vales = rodo.valePed.disp.Count() > 0 ? rodo.valePed.disp : rodo.infANTT.valePed.disp;
  for (const auto &vale : vales) {
    // The payer may be a person: a CPF printed in a CNPJ mask would be a
    // wrong number, so it keeps its own mask.
    const QString pagador = ManterAlfanumericos(vale.CNPJPg); // a CNPJ may hold letters
    // An 11-digit numeric value takes the CPF mask. A 14-character value, or one holding letters,
    // takes the CNPJ mask.
    const bool pagadorCPF = pagador.size() == 11 && EhNumerico(pagador);
    valor(1, y, c1, pagadorCPF ? F::CPF(vale.CNPJPg) : F::CNPJ(vale.CNPJPg));
    valor(1 + c1, y, c2, F::CNPJ(vale.CNPJForn));
    valor(1 + c1 + c2, y, c3, vale.nCompra);
    y += kLinha;
  }
  const double fimEsquerda = y + 1;

  double yc = secao(M + 1, 0.5, M - 2, u"Condutor"_s);
  legenda(M + 1, yc, 28, u"CPF"_s);
  legenda(M + 30, yc, M - 31, u"Nome"_s);
  yc += kLegenda;
  for (const auto &condutor : rodo.veicTracao.condutor) {
    valor(M + 1, yc, 28, F::CPF(condutor.CPF));
    valor(M + 30, yc, M - 31, condutor.xNome);
    yc += kLinha;
  }
  // Example with one vehicle, no trailer, no voucher and one driver: the left column ends at 20.4
  // mm and the right at 11.9 mm, so Altura is 20.4. The vertical divider is added only after this
  // step so that it spans the final height.
  b.Altura = std::max({20.0, fimEsquerda, yc + 1});
  LinhaV(b, M, 0, b.Altura);
}

void TfrlDAMDFeRLRetrato::BandaTituloModal(TRelatorio &r) const
{
  QString titulo;
  // A modal outside these four leaves the title empty, but the 6 mm band is still added.
  switch (FMDFe.Ide.modal) {
  case TModalMDFe::moRodoviario:
    titulo = u"MODAL RODOVIÁRIO DE CARGA"_s;
    break;
  case TModalMDFe::moAereo:
    titulo = u"MODAL AÉREO DE CARGA"_s;
    break;
  case TModalMDFe::moAquaviario:
    titulo = u"MODAL AQUAVIÁRIO DE CARGA"_s;
    break;
  case TModalMDFe::moFerroviario:
    titulo = u"MODAL FERROVIÁRIO DE CARGA"_s;
    break;
  }
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 6);
  b.Paginas = TPaginasBanda::Primeira;
  b.Bordas = unsigned(TBorda::Todas);
  b.Adicionar<TRotulo>(QRectF(0, 0, r.LarguraUtilMm(), 6), titulo, Fonte(9, true), kCentro);
}

void TfrlDAMDFeRLRetrato::BandaTotais(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const auto &tot = FMDFe.tot;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 9.5);
  b.Paginas = TPaginasBanda::Primeira;
  b.Bordas = unsigned(TBorda::Todas);
  const QString legendas[] = {u"QTDE CT-e"_s, u"QTDE NF-e"_s, u"QTDE MDF-e"_s, u"PESO TOTAL (Kg)"_s,
                              u"VALOR DA MERCADORIA R$"_s};
  const QString valores[] = {QString::number(tot.qCTe), QString::number(tot.qNFe), QString::number(tot.qMDFe),
                             F::Decimal(tot.qCarga, 4), F::Decimal(tot.vCarga, 2)};
  // The five totals get equal cells, so with W = 190 mm each is 38 mm. Weight is shown with 4
  // decimals and value with 2.
  const double w = W / 5;
  for (int i = 0; i < 5; ++i) {
    if (i > 0)
      LinhaV(b, i * w, 0, 9.5);
    Celula(b, i * w, 0.5, w, legendas[i], valores[i], 9);
  }
}

void TfrlDAMDFeRLRetrato::BandaCabecalhoDocumentos(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const double M = W / 2;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 9.5);
  // This heading sets no Paginas, like the data band, while the first-page bands set Primeira.
  b.Bordas = unsigned(TBorda::Todas);
  b.Adicionar<TRotulo>(QRectF(0, 0.3, W, 4.5), u"RELAÇÃO DOS DOCUMENTOS FISCAIS ELETRÔNICOS"_s, Fonte(8, true),
                       kCentro);
  LinhaH(b, 0, W, 5);
  LinhaV(b, M, 5, 9.5);
  // Captions over the columns of the fixed-width entries: the kind word takes
  // 14 characters, a CNPJ/CPF with its separator 21 more.
  // Every glyph of the fixed-width font advances 0.6 em.
  const double coluna = 0.6 * 6.5 * 25.4 / 72.0;
  // Both halves of the page carry the same captions because the entries are laid out in two
  // columns.
  for (double x0 : {0.0, M}) {
    b.Adicionar<TRotulo>(QRectF(x0, 5.5, 14 * coluna, 3.5), u"TP DOC."_s, Fonte(6, true), kEsquerda);
    b.Adicionar<TRotulo>(QRectF(x0 + 14 * coluna, 5.5, 21 * coluna, 3.5), u"CNPJ/CPF EMITENTE"_s, Fonte(6, true),
                         kEsquerda);
    b.Adicionar<TRotulo>(QRectF(x0 + 35 * coluna, 5.5, M - 35 * coluna, 3.5), u"SÉRIE/NRO. DOCUMENTO"_s,
                         Fonte(6, true), kEsquerda);
  }
}

void TfrlDAMDFeRLRetrato::BandaAquaviario(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const double M = W / 2;
  const auto &aquav = FMDFe.aquav;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 20);
  b.Paginas = TPaginasBanda::Primeira;
  b.Bordas = unsigned(TBorda::Todas);
  b.Adicionar<TRotulo>(QRectF(1, 0.5, 40, kLegenda), u"Código da Embarcação"_s, Fonte(6), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(1, 3.5, 40, 4.5), aquav.cEmbar, Fonte(8, true), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(42, 0.5, W - 43, kLegenda), u"Nome da Embarcação"_s, Fonte(6), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(42, 3.5, W - 43, 4.5), aquav.xEmbar, Fonte(8, true), kEsquerda);
  LinhaH(b, 0, W, 8.5);
  const double y0 = 9;
  b.Adicionar<TRotulo>(QRectF(1, y0, 25, kLegenda), u"Código"_s, Fonte(6), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(27, y0, M - 28, kLegenda), u"Nome do Terminal de Carregamento"_s, Fonte(6), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(M + 1, y0, 25, kLegenda), u"Código"_s, Fonte(6), kEsquerda);
  b.Adicionar<TRotulo>(QRectF(M + 27, y0, M - 28, kLegenda), u"Nome do Terminal de Descarregamento"_s, Fonte(6),
                       kEsquerda);
  // Loading and unloading terminals are listed independently, so the two sides may have different
  // row counts.
  double ye = y0 + kLegenda;
  for (const auto &t : aquav.infTermCarreg) {
    b.Adicionar<TRotulo>(QRectF(1, ye, 25, kLinha), t.cTermCarreg, Fonte(7.5), kEsquerda);
    b.Adicionar<TRotulo>(QRectF(27, ye, M - 28, kLinha), t.xTermCarreg, Fonte(7.5), kEsquerda);
    ye += kLinha;
  }
  double yd = y0 + kLegenda;
  for (const auto &t : aquav.infTermDescarreg) {
    b.Adicionar<TRotulo>(QRectF(M + 1, yd, 25, kLinha), t.cTermDescarreg, Fonte(7.5), kEsquerda);
    b.Adicionar<TRotulo>(QRectF(M + 27, yd, M - 28, kLinha), t.xTermDescarreg, Fonte(7.5), kEsquerda);
    yd += kLinha;
  }
  // The height follows the longer list, with 20 mm as the minimum. The divider starts at 8.5 mm
  // because the vessel row above spans the full width.
  b.Altura = std::max({20.0, ye + 1, yd + 1});
  LinhaV(b, M, 8.5, b.Altura);
}

void TfrlDAMDFeRLRetrato::BandasDocumentos(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  const double M = W / 2;
  const QFont fonte = FonteFixa(6.5);
  QStringList entradas;
  for (const auto &mun : FMDFe.infDoc.infMunDescarga) {
    auto &titulo = r.AdicionarBanda(TTipoBanda::Detalhe, 4.6);
    // Keeps the municipality title on the same page as its first line of entries.
    titulo.ManterComProxima = true;
    titulo.Adicionar<TRotulo>(QRectF(0, 0.4, W, 4), u"Município "_s + mun.xMunDescarga + u" "_s, Fonte(7.5, true),
                              kEsquerda);

    // The list is cleared for each municipality. Entries are grouped in the order CT-e, CT, NF-e,
    // NF, MDF-e, and a municipality with no documents still gets its title band.
    entradas.clear();
    for (const auto &d : mun.infCTe)
      entradas << Padronizar(u"CT-e"_s) + F::ChaveEmGrupos(d.chCTe);
    // A paper document has no emitter of its own in the manifest: the
    // manifest's emitter issued it.
    for (const auto &d : mun.infCT)
      entradas << Padronizar(u"CT"_s) + F::CNPJCPF(FMDFe.emit.CNPJCPF) + u" - "_s + QString::number(d.serie) +
                      u"-"_s + d.nCT;
    for (const auto &d : mun.infNFe)
      entradas << Padronizar(u"NF-e"_s) + F::ChaveEmGrupos(d.chNFe);
    for (const auto &d : mun.infNF)
      entradas << Padronizar(u"NF"_s) + F::CNPJCPF(d.CNPJ) + u" - "_s + QString::number(d.serie) + u"-"_s +
                      QString::number(d.nNF);
    for (const auto &d : mun.infMDFeTransp)
      entradas << Padronizar(u"MDF-e"_s) + F::ChaveEmGrupos(d.chMDFe);

    // Even entries in the left column, odd ones in the right, one pair a line.
    for (qsizetype i = 0; i < entradas.size(); i += 2) {
      auto &linha = r.AdicionarBanda(TTipoBanda::Detalhe, kLinha);
      linha.Adicionar<TRotulo>(QRectF(0, 0, M, kLinha), entradas[i], fonte, kEsquerda);
      if (i + 1 < entradas.size())
        linha.Adicionar<TRotulo>(QRectF(M, 0, M, kLinha), entradas[i + 1], fonte, kEsquerda);
    }
  }
}

void TfrlDAMDFeRLRetrato::BandasRodape(TRelatorio &r) const
{
  const double W = r.LarguraUtilMm();
  auto &obs = r.AdicionarBanda(TTipoBanda::Resumo, 17);
  // Each footer band is kept with the next, so the observation, status and printing line stay
  // together.
  obs.ManterComProxima = true;
  obs.Adicionar<TRotulo>(QRectF(0, 1, W, 3.5), u"Observação"_s, Fonte(7, true), kEsquerda);
  obs.Adicionar<TMemo>(QRectF(0, 4.5, W, 12), F::Observacao(FMDFe.infAdic.infCpl), Fonte(7.5))
      .Bordas = unsigned(TBorda::Todas);

  const QString status = TextoStatus();
  // An empty status adds no band at all.
  if (!status.isEmpty()) {
    auto &b = r.AdicionarBanda(TTipoBanda::Resumo, 10);
    b.ManterComProxima = true;
    b.Adicionar<TRotulo>(QRectF(0, 1, W, 9), status, Fonte(14, true), kCentro);
  }

  auto &fim = r.AdicionarBanda(TTipoBanda::Resumo, 5);
  QString impressao = u"DATA E HORA DA IMPRESSÃO: "_s + F::DataHoraMinutos(FAgora);
  if (!FOpcoes.Usuario.isEmpty())
    impressao += u"   USUÁRIO: "_s + FOpcoes.Usuario;
  fim.Adicionar<TRotulo>(QRectF(0, 1, W * 0.6, 4), impressao, Fonte(6), kEsquerda);
  // Without a Sistema name, the credit on the right is omitted.
  if (!FOpcoes.Sistema.isEmpty())
    fim.Adicionar<TRotulo>(QRectF(W * 0.6, 1, W * 0.4, 4), u"Desenvolvido por "_s + FOpcoes.Sistema, Fonte(6),
                           Qt::AlignRight | Qt::AlignVCenter);
}
