/*
 * Implements the desktop viewer the reports call. It runs the printer dialog on the caller's
 * printer, a maximised preview that repaints through the given callback, and a window-modal
 * progress dialog. The progress dialog is created on first use and reused across calls, while each
 * printer or preview dialog lives for one call. All are parented to FPai, or have no parent once
 * it is destroyed.
 */
#include "printing/TVisualizadorImpressaoQt.h"

#include <exception>

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TVisualizadorImpressaoQt::TVisualizadorImpressaoQt(QWidget *pai) : FPai(pai) {}

TVisualizadorImpressaoQt::~TVisualizadorImpressaoQt() = default;

void TVisualizadorImpressaoQt::Progresso(int pagina, int paginas)
{
  if (!FProgresso) {
    FProgresso = std::make_unique<QProgressDialog>(FPai);
    FProgresso->setWindowModality(Qt::WindowModal);
    // No cancel button, so a running report cannot be interrupted; the dialog appears only after
    // 500 ms and closes itself when the value reaches the maximum.
    FProgresso->setCancelButton(nullptr);
    FProgresso->setMinimumDuration(500);
    FProgresso->setAutoClose(true);
  }
  FProgresso->setMaximum(paginas);
  FProgresso->setLabelText(u"Gerando página %1 de %2"_s.arg(pagina).arg(paginas));
  FProgresso->setValue(pagina);
  // Lets the dialog repaint during the synchronous painting loop while keyboard and mouse input
  // stays queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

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
                       // Rejecting through a queued call lets the paintRequested handler return
                       // first; the preview then closes and exec returns.
                       QTimer::singleShot(0, &dialogo, &QDialog::reject);
                     }
                   });
  if (AoAbrirPreview)
    QTimer::singleShot(0, &dialogo, [this, &dialogo] { AoAbrirPreview(dialogo); });
  dialogo.exec();
  if (erro)
    std::rethrow_exception(erro);
}
