#pragma once

#include <functional>

class QPrinter;

// What printing needs from a person: the printer dialog and the preview
// window. The headless core declares it; the desktop application installs an
// implementation made of Qt widgets. Without one, reports go straight to the
// printer.
class IVisualizadorImpressao
{
public:
  virtual ~IVisualizadorImpressao() = default;

  // Shows the printer dialog on impressora; false when the user cancels.
  virtual bool EscolherImpressora(QPrinter &impressora) = 0;

  // Shows the pages painted by pintar in a modal preview, from which the user
  // may print them on impressora. Returns when the preview is closed.
  virtual void Visualizar(QPrinter &impressora, const std::function<void(QPrinter &)> &pintar) = 0;

  // Progress while a report is written: page of paginas. Default: silent.
  virtual void Progresso(int /*pagina*/, int /*paginas*/) {}
};
