#include "printing/TVisualizadorImpressaoQt.h"

#include <exception>

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

TVisualizadorImpressaoQt::TVisualizadorImpressaoQt(QWidget *pai) : FPai(pai) {}

bool TVisualizadorImpressaoQt::EscolherImpressora(QPrinter &impressora)
{
  QPrintDialog dialogo(&impressora, FPai);
  return dialogo.exec() == QDialog::Accepted;
}

void TVisualizadorImpressaoQt::Visualizar(QPrinter &impressora, const std::function<void(QPrinter &)> &pintar)
{
  QPrintPreviewDialog dialogo(&impressora, FPai);
  dialogo.setWindowState(Qt::WindowMaximized);
  // An error while painting must not cross the dialog's event loop: it is
  // kept, the preview closes, and the error reaches the caller afterwards.
  std::exception_ptr erro;
  QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                   [&pintar, &erro, &dialogo](QPrinter *destino) {
                     try {
                       pintar(*destino);
                     } catch (...) {
                       erro = std::current_exception();
                       QTimer::singleShot(0, &dialogo, &QDialog::reject);
                     }
                   });
  if (AoAbrirPreview)
    QTimer::singleShot(0, &dialogo, [this, &dialogo] { AoAbrirPreview(dialogo); });
  dialogo.exec();
  if (erro)
    std::rethrow_exception(erro);
}
