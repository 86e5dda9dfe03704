#pragma once

#include <memory>

#include <QPointer>

#include "printing/IVisualizadorImpressao.h"

class QProgressDialog;
class QWidget;

// The desktop's printer dialog, preview window and progress window for the
// reports.
class TVisualizadorImpressaoQt : public IVisualizadorImpressao
{
public:
  explicit TVisualizadorImpressaoQt(QWidget *pai = nullptr);
  ~TVisualizadorImpressaoQt() override;

  bool EscolherImpressora(QPrinter &impressora) override;
  void Visualizar(QPrinter &impressora, const std::function<void(QPrinter &)> &pintar) override;
  // Shows "Gerando página n de m" while a PDF is written; hides at the end.
  void Progresso(int pagina, int paginas) override;

  // Called with the preview dialog right after it is built and before it is
  // shown modally; tests use it to inspect and close the dialog.
  std::function<void(class QPrintPreviewDialog &)> AoAbrirPreview;

private:
  QPointer<QWidget> FPai;
  std::unique_ptr<QProgressDialog> FProgresso;
};
