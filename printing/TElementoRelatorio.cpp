/*
 * Implements the report elements. Each one turns its millimetre area into device pixels through
 * the context at paint time and draws itself inside a save/restore pair, so its pen, font, clip
 * and hints do not reach the next element. Labels fit text into a fixed box by wrapping or
 * shrinking it. Memos wrap text and report the height they need, so their band can grow. Barcodes
 * are encoded once, in the constructor, into a list of rectangles that Pintar scales to the area.
 * The text helpers are called in order: DistribuirLinhas, then AlinharLinhas, then draw.
 */
#include "printing/TElementoRelatorio.h"

#include <memory>

#include <zint.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/Code128ChaveAcesso.h"

using namespace Qt::Literals::StringLiterals;

namespace
{

// Inner space between a label's frame and its text.
constexpr double kFolgaMm = 0.6;

void PintarBordas(QPainter &p, const QRectF &r, unsigned bordas, double espessuraPx)
{
  // With no bits set, nothing is drawn and the painter state is left untouched.
  if (bordas == 0)
    return;
  p.save();
  p.setPen(QPen(Qt::black, espessuraPx));
  p.setBrush(Qt::NoBrush);
  if (bordas & unsigned(TBorda::Esquerda))
    p.drawLine(r.topLeft(), r.bottomLeft());
  if (bordas & unsigned(TBorda::Topo))
    p.drawLine(r.topLeft(), r.topRight());
  if (bordas & unsigned(TBorda::Direita))
    p.drawLine(r.topRight(), r.bottomRight());
  if (bordas & unsigned(TBorda::Base))
    p.drawLine(r.bottomLeft(), r.bottomRight());
  p.restore();
}

QRectF NaPagina(const QRectF &area, QPointF origemMm)
{
  // Area is relative to its band, so it is moved by the band's page origin.
  return area.translated(origemMm);
}

// Lays a memo's text out in lines of the given width (device pixels); words
// longer than a line are broken anywhere rather than running out of the box.
double DistribuirLinhas(QTextLayout &layout, double larguraPx)
{
  QTextOption opcao;
  opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opcao);
  layout.beginLayout();
  double y = 0;
  for (;;) {
    // An invalid line means all the text has been placed, which ends the loop.
    QTextLine linha = layout.createLine();
    if (!linha.isValid())
      break;
    linha.setLineWidth(larguraPx);
    linha.setPosition(QPointF(0, y));
    // Lines are stacked downwards, and the returned y is the total height in device pixels.
    y += linha.height();
  }
  layout.endLayout();
  return y;
}

// Horizontal alignment of laid-out text, line by line.
void AlinharLinhas(QTextLayout &layout, double larguraPx, Qt::Alignment alinhamento)
{
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine linha = layout.lineAt(i);
    double x = 0;
    // DistribuirLinhas leaves every line at x = 0. For a width of 100 and a line of 60, centring
    // moves it to 20 and right alignment to 40.
    if (alinhamento & Qt::AlignHCenter)
      x = (larguraPx - linha.naturalTextWidth()) / 2;
    else if (alinhamento & Qt::AlignRight)
      x = larguraPx - linha.naturalTextWidth();
    linha.setPosition(QPointF(x, linha.position().y()));
  }
}

QString TextoDoMemo(const QString &texto)
{
  // The text is cut before the replacements, so the limit counts the original characters. "\r\n"
  // is handled first so that the pair becomes a single break.
  QString t = texto.left(kMaxCaracteresTexto);
  t.replace(u"\r\n"_s, u"\n"_s);
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return t;
}

} // namespace

QRectF TContextoRelatorio::Px(const QRectF &mm) const
{
  return QRectF(mm.x() * PixelsPorMm, mm.y() * PixelsPorMm, mm.width() * PixelsPorMm,
                mm.height() * PixelsPorMm);
}

TElementoRelatorio::~TElementoRelatorio() = default;

double TElementoRelatorio::FundoNecessario(const TContextoRelatorio &) const
{
  // Only TMemo overrides this, so every other element ends at its own area's bottom.
  return Area.bottom();
}

TRotulo::TRotulo(const QRectF &area, const QString &texto, const QFont &fonte,
                 Qt::Alignment alinhamento)
    : TElementoRelatorio(area), Texto(texto), Fonte(fonte), Alinhamento(alinhamento)
{
}

QString TRotulo::TextoFinal(const TContextoRelatorio &ctx) const
{
  // Without a brace there is nothing to substitute.
  if (!Texto.contains(QLatin1Char('{')))
    return Texto.left(kMaxCaracteresTexto);
  QString t = Texto.left(kMaxCaracteresTexto);
  t.replace(u"{PAGINAS}"_s, QString::number(ctx.Paginas));
  t.replace(u"{PAGINA}"_s, QString::number(ctx.Pagina));
  return t;
}

void TRotulo::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  const QRectF caixa = ctx.Px(NaPagina(Area, origemMm));
  PintarBordas(p, caixa, Bordas, ctx.Px(0.2));
  const QString texto = TextoFinal(ctx);
  if (texto.isEmpty())
    return;
  // Padding is applied only on the sides, so the text keeps the full height of the box.
  const QRectF interno = caixa.adjusted(ctx.Px(kFolgaMm), 0, -ctx.Px(kFolgaMm), 0);
  // Measured with the device's metrics, so the width is in the same pixels as interno.
  const double largura = QFontMetricsF(Fonte, ctx.Dispositivo).horizontalAdvance(texto);
  p.save();
  p.setPen(Qt::black);
  // The clip keeps wrapped or cut text inside the box.
  p.setClipRect(caixa);
  if (largura <= interno.width()) {
    p.setFont(Fonte);
    p.drawText(interno, int(Alinhamento) | Qt::TextSingleLine, texto);
    p.restore();
    return;
  }
  // Too long for one line: first a few lines at a size that fits the box,
  // when allowed.
  if (MaxLinhas > 1) {
    // Tries sizes in steps of 0.05. The 1e-9 lets accumulated rounding still reach MenorEscala
    // itself: 0.7 gives seven tries, from 1.0 down to 0.7.
    for (double escala = 1.0; escala >= MenorEscala - 1e-9; escala -= 0.05) {
      QFont fonte = Fonte;
      fonte.setPointSizeF(Fonte.pointSizeF() * escala);
      QTextLayout layout(texto, fonte, ctx.Dispositivo);
      const double altura = DistribuirLinhas(layout, interno.width());
      // Too many lines, or taller than the box: the next smaller size is tried.
      if (layout.lineCount() > MaxLinhas || altura > caixa.height())
        continue;
      AlinharLinhas(layout, interno.width(), Alinhamento);
      double y = caixa.top();
      if (Alinhamento & Qt::AlignVCenter)
        y += (caixa.height() - altura) / 2;
      else if (Alinhamento & Qt::AlignBottom)
        y += caixa.height() - altura;
      layout.draw(&p, QPointF(interno.left(), y));
      p.restore();
      return;
    }
  }
  // One smaller line; what still does not fit is cut at the end, so the
  // start of the text always shows.
  QFont fonte = Fonte;
  // Scales so one line fits, but never below MenorEscala. In a box of 80 px, a 100 px text gets
  // 0.8. A 200 px text gets 0.4, clamped to 0.7; it is still 140 px wide, so the clip cuts it.
  const double escala = std::max(MenorEscala, interno.width() / largura);
  fonte.setPointSizeF(Fonte.pointSizeF() * escala);
  Qt::Alignment alinhamento = Alinhamento;
  if (largura * escala > interno.width())
    alinhamento = Qt::AlignLeft | (Alinhamento & Qt::AlignVertical_Mask);
  p.setFont(fonte);
  p.drawText(interno, int(alinhamento) | Qt::TextSingleLine, texto);
  p.restore();
}

TMemo::TMemo(const QRectF &area, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento)
    : TElementoRelatorio(area), Texto(texto), Fonte(fonte), Alinhamento(alinhamento)
{
}

double TMemo::AlturaTexto(const TContextoRelatorio &ctx) const
{
  if (Texto.isEmpty())
    return 0;
  QTextLayout layout(TextoDoMemo(Texto), Fonte, ctx.Dispositivo);
  const double larguraPx = ctx.Px(Area.width() - 2 * kFolgaMm);
  // The height is converted back to millimetres, and the padding is added above and below.
  return ctx.Mm(DistribuirLinhas(layout, larguraPx)) + 2 * kFolgaMm;
}

double TMemo::FundoNecessario(const TContextoRelatorio &ctx) const
{
  // A memo never shrinks below its area. For example, top 2, height 5 and text needing 12 give 14.
  return Area.top() + std::max(Area.height(), AlturaTexto(ctx));
}

void TMemo::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  QRectF mm = NaPagina(Area, origemMm);
  // The height is stretched to what the text needs, so the frame follows the band's growth.
  mm.setHeight(FundoNecessario(ctx) - Area.top());
  const QRectF caixa = ctx.Px(mm);
  PintarBordas(p, caixa, Bordas, ctx.Px(0.2));
  if (Texto.isEmpty())
    return;
  QTextLayout layout(TextoDoMemo(Texto), Fonte, ctx.Dispositivo);
  const double larguraPx = ctx.Px(Area.width() - 2 * kFolgaMm);
  // The same text, font, width and device as in AlturaTexto, so the painted lines match the
  // measured height.
  DistribuirLinhas(layout, larguraPx);
  p.save();
  p.setPen(Qt::black);
  AlinharLinhas(layout, larguraPx, Alinhamento);
  layout.draw(&p, caixa.topLeft() + QPointF(ctx.Px(kFolgaMm), ctx.Px(kFolgaMm)));
  p.restore();
}

TLinha::TLinha(const QRectF &area, double espessuraMm) : TElementoRelatorio(area), EspessuraMm(espessuraMm)
{
}

void TLinha::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  const QRectF r = ctx.Px(NaPagina(Area, origemMm));
  p.save();
  p.setPen(QPen(Qt::black, ctx.Px(EspessuraMm)));
  // Draws the area's diagonal.
  p.drawLine(r.topLeft(), r.bottomRight());
  p.restore();
}

TRetangulo::TRetangulo(const QRectF &area, double espessuraMm)
    : TElementoRelatorio(area), EspessuraMm(espessuraMm)
{
}

void TRetangulo::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  const QRectF r = ctx.Px(NaPagina(Area, origemMm));
  p.save();
  // The fill comes before the frame, so the frame stays visible on top of it.
  if (Preenchimento.isValid())
    p.fillRect(r, Preenchimento);
  p.setPen(QPen(Qt::black, ctx.Px(EspessuraMm)));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
  p.restore();
}

TImagem::TImagem(const QRectF &area, const QImage &imagem, bool esticar)
    : TElementoRelatorio(area), Imagem(imagem), Esticar(esticar)
{
}

void TImagem::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  if (Imagem.isNull())
    return;
  QRectF r = ctx.Px(NaPagina(Area, origemMm));
  if (!Esticar) {
    // Scaled to fit while keeping its proportions, then centred in the area.
    QSizeF tamanho = QSizeF(Imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
    r = QRectF(r.center() - QPointF(tamanho.width() / 2, tamanho.height() / 2), tamanho);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(r, Imagem);
  p.restore();
}

TCodigoBarras::TCodigoBarras(const QRectF &area, TTipoCodigoBarras tipo, const QByteArray &dados)
    : TElementoRelatorio(area), Tipo(tipo), Dados(dados)
{
  // The deleter frees the zint symbol on every exit, including the throw.
  struct Liberar
  {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
  };
  // When the data is not a valid access key, Larguras is empty and the code falls through to zint.
  if (tipo == TTipoCodigoBarras::Code128) {
    // An access key is drawn from the symbol sequence its rule prescribes,
    // with quiet zones of ten modules on both sides.
    const QList<int> larguras =
        Code128ChaveAcesso::Larguras(Code128ChaveAcesso::Simbolos(QString::fromLatin1(dados)));
    if (!larguras.isEmpty()) {
      constexpr double kSilencio = 10;
      constexpr double kAltura = 50;
      double x = kSilencio;
      // Even indices are bars and odd ones are spaces; x advances for both. For example, widths 2,
      // 1, 2 starting at 10 give bars at 10 and 13, and end at 15.
      for (qsizetype i = 0; i < larguras.size(); ++i) {
        if (i % 2 == 0)
          Modulos.append(QRectF(x, 0, larguras[i], kAltura));
        x += larguras[i];
      }
      // The width includes both quiet zones. The height is in arbitrary units that Pintar scales
      // to the area.
      Tamanho = QSizeF(x + kSilencio, kAltura);
      return;
    }
  }
  std::unique_ptr<zint_symbol, Liberar> simbolo(ZBarcode_Create());
  if (!simbolo)
    throw std::bad_alloc();
  // No readable text is printed under the bars.
  simbolo->show_hrt = 0;
  if (tipo == TTipoCodigoBarras::Code128) {
    // Other data: zint picks the subsets by itself.
    simbolo->symbology = BARCODE_CODE128;
    simbolo->height = 50;
  } else {
    simbolo->symbology = BARCODE_QRCODE;
    simbolo->option_1 = 2; // error correction level M
  }
  // Vector output yields rectangles instead of a bitmap. A return code below ZINT_ERROR is a
  // warning, and the symbol is kept.
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      simbolo.get(), reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size()), 0);
  if (rc >= ZINT_ERROR || !simbolo->vector)
    throw EKarvoDFeException(u"Código de barras inválido: "_s + QString::fromUtf8(simbolo->errtxt));
  Tamanho = QSizeF(simbolo->vector->width, simbolo->vector->height);
  // The rectangles are copied out of zint's list before the symbol is freed at the end of the
  // constructor.
  for (const zint_vector_rect *r = simbolo->vector->rectangles; r; r = r->next)
    Modulos.append(QRectF(r->x, r->y, r->width, r->height));
}

void TCodigoBarras::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const
{
  // An empty size paints nothing, which also keeps the scale divisions below from dividing by
  // zero.
  if (Tamanho.isEmpty())
    return;
  QRectF r = ctx.Px(NaPagina(Area, origemMm));
  if (Tipo == TTipoCodigoBarras::QRCode) {
    // The QR symbol takes the shorter side and is centred. A Code 128 symbol is stretched on both
    // axes.
    const double lado = std::min(r.width(), r.height());
    r = QRectF(r.center() - QPointF(lado / 2, lado / 2), QSizeF(lado, lado));
  }
  const double ex = r.width() / Tamanho.width();
  const double ey = r.height() / Tamanho.height();
  QPainterPath caminho;
  // Winding fill keeps overlapping rectangles filled instead of cancelling them out, as the
  // odd-even default would.
  caminho.setFillRule(Qt::WindingFill);
  for (const QRectF &m : Modulos)
    caminho.addRect(QRectF(r.x() + m.x() * ex, r.y() + m.y() * ey, m.width() * ex, m.height() * ey));
  p.save();
  // Without antialiasing, adjacent modules meet with no grey seams.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillPath(caminho, Qt::black);
  p.restore();
}
