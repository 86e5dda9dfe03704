#pragma once

#include <QPointer>

#include "printing/IVisualizadorImpressao.h"

class QWidget;

// The desktop's printer dialog and preview window for the reports.
class TVisualizadorImpressaoQt : public IVisualizadorImpressao
{
public:
  explicit TVisualizadorImpressaoQt(QWidget *pai = nullptr);

  bool EscolherImpressora(QPrinter &impressora) override;
  void Visualizar(QPrinter &impressora, const std::function<void(QPrinter &)> &pintar) override;

  // Called with the preview dialog right after it is built and before it is
  // shown modally; tests use it to inspect and close the dialog.
  std::function<void(class QPrintPreviewDialog &)> AoAbrirPreview;

private:
  QPointer<QWidget> FPai;
};
