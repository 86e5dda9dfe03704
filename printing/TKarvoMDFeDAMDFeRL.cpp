/*
 * Implements the report-based DAMDFE printer. For each manifest or event the base class selects,
 * it builds a report with TfrlDAMDFeRLRetrato or TfrmMDFeDAEventoRLRetrato, whose Montar returns a
 * TRelatorio. That report is then either sent to a fresh QPrinter or rendered to PDF bytes and
 * written to a file. The PDF path sets the title and keywords before GerarPDF, which writes them
 * into the document. Each loop stops at the first exception, so items already printed or written
 * stay done.
 */
#include "printing/TKarvoMDFeDAMDFeRL.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include "fiscal/TEventoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ArquivoCompleto.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TextoXML.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/IVisualizadorImpressao.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"
#include "printing/TfrmMDFeDAEventoRLRetrato.h"

using namespace Qt::Literals::StringLiterals;

void TKarvoMDFeDAMDFeRL::ImprimirDAMDFe(const TMDFe *MDFe)
{
  for (const TMDFe *m : Selecionar(MDFe)) {
    // Each manifest gets its own report and QPrinter, so choices made in one printer dialog do not
    // carry over to the next manifest.
    TfrlDAMDFeRLRetrato relatorio(*m, *this);
    std::unique_ptr<TRelatorio> r = relatorio.Montar();
    QPrinter impressora(QPrinter::HighResolution);
    if (!Impressora.isEmpty())
      impressora.setPrinterName(Impressora);
    // A NumCopias of 0 or less still prints one copy.
    impressora.setCopyCount(std::max(1, NumCopias));
    // The result, false when the dialog was cancelled, is not checked: the loop goes on with the
    // next manifest.
    r->Imprimir(impressora, Visualizador, PrintDialog, MostrarPreview);
  }
}

QString TKarvoMDFeDAMDFeRL::ArquivoPDF(const TMDFe &MDFe) const
{
  return GetPathPDF() + FormatacaoDAMDFe::ChaveDoId(MDFe.infMDFe.Id) + u"-mdfe.pdf"_s;
}

namespace
{

void GravarPDF(const QString &arquivo, const QByteArray &pdf)
{
  // The default folder beside the application does not exist on a new
  // installation; the export makes it rather than failing.
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  const QString erro = GravarArquivoCompleto(arquivo, pdf);
  if (!erro.isEmpty())
    throw EKarvoDFeException(erro);
}

} // namespace

QByteArray TKarvoMDFeDAMDFeRL::DAMDFePDF(const TMDFe &MDFe)
{
  TfrlDAMDFeRLRetrato relatorio(MDFe, *this);
  std::unique_ptr<TRelatorio> r = relatorio.Montar();
  const QString numero = FormatacaoDAMDFe::NumeroDocumento(MDFe.Ide.nMDF);
  // Must be set before GerarPDF, which copies them into the PDF's document information.
  r->Titulo = u"DAMDFe - MDFe nº "_s + numero;
  r->PalavrasChave = u"Número:"_s + numero + u"; Data de emissão: "_s + FormatacaoDAMDFe::Data(MDFe.Ide.dhEmi) +
                     u"; CNPJ: "_s + MDFe.emit.CNPJCPF;
  std::function<void(int, int)> progresso;
  // Progress is reported only with status on and a viewer installed; an empty function makes the
  // report skip the callback. The lambda captures the viewer pointer itself.
  if (MostrarStatus && Visualizador)
    progresso = [v = Visualizador](int pagina, int paginas) { v->Progresso(pagina, paginas); };
  return r->GerarPDF(progresso);
}

void TKarvoMDFeDAMDFeRL::ImprimirDAMDFePDF(const TMDFe *MDFe)
{
  // Each PDF is rendered completely in memory before its file is written, so a rendering error
  // writes no file for that manifest.
  for (const TMDFe *m : Selecionar(MDFe))
    GravarPDF(ArquivoPDF(*m), DAMDFePDF(*m));
}

void TKarvoMDFeDAMDFeRL::ImprimirEVENTO(const TMDFe *MDFe)
{
  for (const auto &[evento, manifesto] : SelecionarEventos(MDFe)) {
    TfrmMDFeDAEventoRLRetrato relatorio(*evento, manifesto, *this);
    std::unique_ptr<TRelatorio> r = relatorio.Montar();
    QPrinter impressora(QPrinter::HighResolution);
    if (!Impressora.isEmpty())
      impressora.setPrinterName(Impressora);
    impressora.setCopyCount(std::max(1, NumCopias));
    r->Imprimir(impressora, Visualizador, PrintDialog, MostrarPreview);
  }
}

QString TKarvoMDFeDAMDFeRL::ArquivoPDFEvento(const TInfEventoCollectionItem &evento) const
{
  // The identifier without "ID": the key keeps the letters of its issuer's CNPJ.
  QString id = evento.InfEvento.Id.trimmed();
  // Only a leading "ID" in exactly that case is removed; the remainder goes through
  // ManterAlfanumericos before the suffix is added.
  if (id.startsWith(u"ID"_s))
    id.remove(0, 2);
  return GetPathPDF() + ManterAlfanumericos(id) + u"-procEventoMDFe.pdf"_s;
}

QByteArray TKarvoMDFeDAMDFeRL::PDFEvento(const TInfEventoCollectionItem &evento, const TMDFe *manifesto)
{
  TfrmMDFeDAEventoRLRetrato relatorio(evento, manifesto, *this);
  std::unique_ptr<TRelatorio> r = relatorio.Montar();
  const TRetInfEvento &ret = evento.RetInfEvento;
  r->Titulo = u"DAMDFe EVENTO - MDFe %1"_s.arg(ret.chMDFe);
  r->PalavrasChave = u"Número: %1; Data de emissão: %2; CNPJ: %3"_s.arg(
      FormatacaoDAMDFe::NumeroDocumento(ret.nSeqEvento), FormatacaoDAMDFe::Data(ret.dhRegEvento),
      evento.InfEvento.CNPJCPF);
  std::function<void(int, int)> progresso;
  if (MostrarStatus && Visualizador)
    progresso = [v = Visualizador](int pagina, int paginas) { v->Progresso(pagina, paginas); };
  return r->GerarPDF(progresso);
}

QByteArray TKarvoMDFeDAMDFeRL::EventoPDF(const TMDFe *MDFe)
{
  const auto eventos = SelecionarEventos(MDFe);
  // With no linked component or an empty event list the selection is empty, and an exception is
  // raised instead of an empty document.
  if (eventos.empty())
    throw EKarvoDFeException(u"Nenhum evento para imprimir."_s);
  return PDFEvento(*eventos.front().first, eventos.front().second);
}

void TKarvoMDFeDAMDFeRL::ImprimirEVENTOPDF(const TMDFe *MDFe)
{
  for (const auto &[evento, manifesto] : SelecionarEventos(MDFe))
    GravarPDF(ArquivoPDFEvento(*evento), PDFEvento(*evento, manifesto));
}
