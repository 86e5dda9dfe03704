#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "printing/TElementoRelatorio.h"

// Where a band goes in the flow of a report.
enum class TTipoBanda
{
  Cabecalho,     // top of the page, before the details (see TPaginasBanda)
  Detalhe,       // the flowing body: as many per page as fit
  Resumo,        // after the last detail, once
  RodapePagina   // bottom of every page
};

// Which pages show a header band.
enum class TPaginasBanda
{
  Todas,
  Primeira
};

// A horizontal strip of a page holding elements. Its height is Altura, or more
// when a memo in it needs more room. A band is never split between pages.
class TBandaRelatorio
{
public:
  TBandaRelatorio(TTipoBanda tipo, double alturaMm) : Tipo(tipo), Altura(alturaMm) {}

  TTipoBanda Tipo;
  double Altura;
  TPaginasBanda Paginas = TPaginasBanda::Todas;
  unsigned Bordas = 0;         // TBorda bits of the band's frame
  bool ManterComProxima = false; // never left alone at the bottom of a page

  template <class T, class... Args> T &Adicionar(Args &&...args)
  {
    auto elemento = std::make_unique<T>(std::forward<Args>(args)...);
    T &ref = *elemento;
    FElementos.push_back(std::move(elemento));
    return ref;
  }

  const std::vector<std::unique_ptr<TElementoRelatorio>> &Elementos() const { return FElementos; }

  double AlturaNecessaria(const TContextoRelatorio &ctx) const;
  void Pintar(QPainter &p, const TContextoRelatorio &ctx, QPointF origemMm, double larguraMm,
              double alturaMm) const;

private:
  std::vector<std::unique_ptr<TElementoRelatorio>> FElementos;
};
