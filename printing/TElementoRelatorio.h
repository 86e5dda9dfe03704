#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPaintDevice;
class QPainter;

// Geometry of the report layer is in millimetres, relative to the top-left
// corner of the band that holds the element; fonts are in points. The
// context turns millimetres into device pixels at paint time, so one layout
// serves a PDF writer and a printer of any resolution.
struct TContextoRelatorio
{
  QPaintDevice *Dispositivo = nullptr; // measures text; never owned
  double PixelsPorMm = 1.0;
  int Pagina = 1;                      // 1-based page being painted
  int Paginas = 1;                     // page count of the prepared report

  double Px(double mm) const { return mm * PixelsPorMm; }
  QRectF Px(const QRectF &mm) const;
  double Mm(double px) const { return px / PixelsPorMm; }
};

// One printable element of a band. Elements are plain values owned by their
// band; painting never changes them.
class TElementoRelatorio
{
public:
  explicit TElementoRelatorio(const QRectF &area) : Area(area) {}
  virtual ~TElementoRelatorio();

  QRectF Area; // millimetres, relative to the band

  // Lowest point (mm from the band's top) the element needs; a memo grows
  // with its text, every other element keeps its area.
  virtual double FundoNecessario(const TContextoRelatorio &ctx) const;

  // Paints with the band's top-left corner at origemMm (page millimetres).
  virtual void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const = 0;
};

// Line bits of a frame around an element or a band.
enum class TBorda : unsigned
{
  Nenhuma = 0,
  Esquerda = 1,
  Topo = 2,
  Direita = 4,
  Base = 8,
  Todas = 15
};

// No text of a printed document is longer than this (the longest field of
// the manifest, its complementary information, holds 5000 characters).
// Labels and memos print at most this many characters of their text: laying
// out a text costs more than its length, and a hostile document could
// otherwise keep the printing busy for minutes.
constexpr qsizetype kMaxCaracteresTexto = 5000;

// A short text in a box. "{PAGINA}" and "{PAGINAS}" in the text become the
// page number and the page count. A text wider than its box is word-wrapped
// into up to MaxLinhas lines, at a smaller size if need be (down to
// MenorEscala of the size); failing that it takes one line at the smaller
// size, left-aligned and cut on the right. Nothing is drawn outside the box.
class TRotulo : public TElementoRelatorio
{
public:
  TRotulo(const QRectF &area, const QString &texto, const QFont &fonte,
          Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);

  QString Texto;
  QFont Fonte;
  Qt::Alignment Alinhamento;
  unsigned Bordas = 0; // TBorda bits
  double MenorEscala = 0.7;
  int MaxLinhas = 1;

  QString TextoFinal(const TContextoRelatorio &ctx) const;
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};

// Word-wrapped text (up to kMaxCaracteresTexto characters); "\n" starts a new line. The element keeps
// its width and grows downwards as the text needs, and its band grows with it.
class TMemo : public TElementoRelatorio
{
public:
  TMemo(const QRectF &area, const QString &texto, const QFont &fonte,
        Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop);

  QString Texto;
  QFont Fonte;
  Qt::Alignment Alinhamento;
  unsigned Bordas = 0;

  double AlturaTexto(const TContextoRelatorio &ctx) const;
  double FundoNecessario(const TContextoRelatorio &ctx) const override;
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};

// A straight line from the area's top-left to its bottom-right corner: a zero
// height gives a horizontal line, a zero width a vertical one.
class TLinha : public TElementoRelatorio
{
public:
  explicit TLinha(const QRectF &area, double espessuraMm = 0.2);
  double EspessuraMm;
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};

// A rectangle frame, optionally filled.
class TRetangulo : public TElementoRelatorio
{
public:
  explicit TRetangulo(const QRectF &area, double espessuraMm = 0.2);
  double EspessuraMm;
  QColor Preenchimento; // invalid: not filled
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};

// An image drawn into its area, stretched or keeping its proportions
// (centred). A null image paints nothing.
class TImagem : public TElementoRelatorio
{
public:
  TImagem(const QRectF &area, const QImage &imagem, bool esticar);
  QImage Imagem;
  bool Esticar;
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};

enum class TTipoCodigoBarras
{
  Code128, // bars fill the whole area
  QRCode   // square symbol, as large as the area allows, centred
};

// A barcode encoded once, when the element is made, and drawn as vector
// modules so it stays sharp on paper and in PDF. Data that the symbology
// cannot encode makes the constructor throw EKarvoDFeException with the
// encoder's message.
class TCodigoBarras : public TElementoRelatorio
{
public:
  TCodigoBarras(const QRectF &area, TTipoCodigoBarras tipo, const QByteArray &dados);

  TTipoCodigoBarras Tipo;
  QByteArray Dados;

  // Dark modules in symbol units (bars for Code 128, squares for QR), and the
  // symbol size in the same units.
  QList<QRectF> Modulos;
  QSizeF Tamanho;

  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm) const override;
};
