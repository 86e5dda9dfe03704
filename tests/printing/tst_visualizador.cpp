// The desktop preview of a report: the preview window shows every page of
// the report, and an error while painting reaches the caller after the
// window closes.
#include <QApplication>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "ManifestosExemplo.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"
#include "printing/TVisualizadorImpressaoQt.h"

using namespace Qt::Literals::StringLiterals;

// QtTest runs the private slots in declaration order; the _data slot feeds rows to the slot of the
// same name.
class TstVisualizador : public QObject
{
  Q_OBJECT

private slots:
  void previewShowsEveryPage_data();
  void previewShowsEveryPage();
  void paintingErrorReachesTheCaller();
  void damdfePreviewShowsEveryPage();
  void damdfePdfShowsProgress();
};

static void Montar(TRelatorio &r, int linhas)
{
  QFont f(u"Liberation Sans"_s);
  f.setPointSizeF(9);
  auto &cab = r.AdicionarBanda(TTipoBanda::Cabecalho, 10);
  // The page placeholders in the header make the preview depend on the total page count.
  cab.Adicionar<TRotulo>(QRectF(0, 0, 100, 10), u"Cabeçalho {PAGINA}/{PAGINAS}"_s, f);
  for (int i = 0; i < linhas; ++i)
    r.AdicionarBanda(TTipoBanda::Detalhe, 5).Adicionar<TRotulo>(QRectF(0, 0, 80, 5), u"linha %1"_s.arg(i), f);
}

void TstVisualizador::previewShowsEveryPage_data()
{
  QTest::addColumn<int>("linhas");
  QTest::newRow("one page") << 3;
  QTest::newRow("many pages") << 400;
}

void TstVisualizador::previewShowsEveryPage()
{
  QFETCH(int, linhas);
  TRelatorio r;
  Montar(r, linhas);
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  TVisualizadorImpressaoQt visualizador;
  int paginasVistas = -1;
  // Called with the open dialog: it records the page count of the preview widget and rejects the
  // dialog so the modal loop returns. If the hook never runs, paginasVistas stays -1 and the final
  // compare fails.
  visualizador.AoAbrirPreview = [&](QPrintPreviewDialog &dialogo) {
    auto *widget = dialogo.findChild<QPrintPreviewWidget *>();
    QVERIFY(widget);
    paginasVistas = widget->pageCount();
    dialogo.reject();
  };
  QVERIFY(r.Imprimir(impressora, &visualizador, false, true));
  // 400 lines of 5 mm need at least five pages.
  QVERIFY(r.NumeroPaginas() >= (linhas > 100 ? 5 : 1));
  QCOMPARE(paginasVistas, r.NumeroPaginas());
}

void TstVisualizador::paintingErrorReachesTheCaller()
{
  TRelatorio r;
  Montar(r, 3);
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  TVisualizadorImpressaoQt visualizador;
  bool lancou = false;
  try {
    // The painting callback throws, and Visualizar must let that exception reach this caller with
    // its type and message intact.
    visualizador.Visualizar(impressora, [](QPrinter &) { throw std::runtime_error("falha de teste"); });
  } catch (const std::runtime_error &e) {
    lancou = QString::fromUtf8(e.what()) == u"falha de teste"_s;
  }
  QVERIFY(lancou);
}

void TstVisualizador::damdfePreviewShowsEveryPage()
{
  TMDFe m;
  ManifestosExemplo::PreencherRodoviario(m, 12, 400);
  TVisualizadorImpressaoQt visualizador;
  int paginasVistas = -1;
  visualizador.AoAbrirPreview = [&](QPrintPreviewDialog &dialogo) {
    auto *widget = dialogo.findChild<QPrintPreviewWidget *>();
    QVERIFY(widget);
    paginasVistas = widget->pageCount();
    dialogo.reject();
  };
  TKarvoMDFeDAMDFeRL damdfe;
  damdfe.Visualizador = &visualizador;
  damdfe.PrintDialog = false;
  damdfe.ImprimirDAMDFe(&m);

  // Lays the same DAMDFe out again against a QPdfWriter, apart from the preview, to get the page
  // count the preview should have shown.
  QTemporaryDir dir;
  QPdfWriter medida(dir.filePath(u"medida.pdf"_s));
  TfrlDAMDFeRLRetrato relatorio(m, damdfe);
  auto r = relatorio.Montar();
  r->ConfigurarPagina(medida);
  const int paginas = r->Preparar(medida);
  QVERIFY(paginas >= 3);
  QCOMPARE(paginasVistas, paginas);
}

void TstVisualizador::damdfePdfShowsProgress()
{
  TMDFe m;
  ManifestosExemplo::PreencherRodoviario(m, 5, 300);
  QTemporaryDir dir;
  TVisualizadorImpressaoQt visualizador;
  TKarvoMDFeDAMDFeRL damdfe;
  damdfe.Visualizador = &visualizador;
  damdfe.SetPathPDF(dir.path());
  damdfe.ImprimirDAMDFePDF(&m);
  QVERIFY(QFileInfo(damdfe.ArquivoPDF(m)).size() > 0);
  QProgressDialog *progresso = nullptr;
  // The progress dialog is found among the top-level windows; if there are several, the last one
  // is kept.
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *p = qobject_cast<QProgressDialog *>(w))
      progresso = p;
  }
  QVERIFY(progresso);
  QVERIFY(progresso->maximum() >= 2);
  // Closed but still alive, so its final range and label can be read.
  QVERIFY(!progresso->isVisible()); // closed at the last page
  QVERIFY(progresso->labelText().startsWith(u"Gerando página"_s));
}

// QTEST_MAIN creates the QApplication that the dialogs and widgets need; the moc include builds
// the Q_OBJECT class declared in this file.
QTEST_MAIN(TstVisualizador)
#include "tst_visualizador.moc"
