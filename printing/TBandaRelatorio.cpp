/*
 * Works out a band's height from its elements and paints those elements, then the band's frame
 * lines on top of them.
 */
#include "printing/TBandaRelatorio.h"

#include <algorithm>

#include <QPainter>

double TBandaRelatorio::AlturaNecessaria(const TContextoRelatorio &ctx) const
{
  // Altura is the floor, and only a taller element raises it. For example, Altura 10 with a memo
  // whose bottom must be at 14 gives 14.
  double altura = Altura;
  for (const auto &e : FElementos)
    altura = std::max(altura, e->FundoNecessario(ctx));
  return altura;
}

void TBandaRelatorio::Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm,
                             double larguraMm, double alturaMm) const
{
  for (const auto &e : FElementos)
    e->Pintar(p, ctx, origemMm);
  // The frame is drawn after the elements, so its lines stay on top.
  if (Bordas == 0)
    return;
  const QRectF r = ctx.Px(QRectF(origemMm, QSizeF(larguraMm, alturaMm)));
  p.save();
  // A 0.25 mm pen, scaled to device pixels.
  p.setPen(QPen(Qt::black, ctx.Px(0.25)));
  if (Bordas & unsigned(TBorda::Esquerda))
    p.drawLine(r.topLeft(), r.bottomLeft());
  if (Bordas & unsigned(TBorda::Topo))
    p.drawLine(r.topLeft(), r.topRight());
  if (Bordas & unsigned(TBorda::Direita))
    p.drawLine(r.topRight(), r.bottomRight());
  if (Bordas & unsigned(TBorda::Base))
    p.drawLine(r.bottomLeft(), r.bottomRight());
  p.restore();
}
