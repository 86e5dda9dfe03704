#include "printing/TKarvoMDFeDAMDFeRL.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include "fiscal/TEventoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/IVisualizadorImpressao.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"
#include "printing/TfrmMDFeDAEventoRLRetrato.h"

using namespace Qt::Literals::StringLiterals;

void TKarvoMDFeDAMDFeRL::ImprimirDAMDFe(const TMDFe *MDFe)
{
  for (const TMDFe *m : Selecionar(MDFe)) {
    TfrlDAMDFeRLRetrato relatorio(*m, *this);
    std::unique_ptr<TRelatorio> r = relatorio.Montar();
    QPrinter impressora(QPrinter::HighResolution);
    if (!Impressora.isEmpty())
      impressora.setPrinterName(Impressora);
    impressora.setCopyCount(std::max(1, NumCopias));
    r->Imprimir(impressora, Visualizador, PrintDialog, MostrarPreview);
  }
}

QString TKarvoMDFeDAMDFeRL::ArquivoPDF(const TMDFe &MDFe) const
{
  return GetPathPDF() + FormatacaoDAMDFe::ChaveDoId(MDFe.infMDFe.Id) + u"-mdfe.pdf"_s;
}

void TKarvoMDFeDAMDFeRL::ImprimirDAMDFePDF(const TMDFe *MDFe)
{
  for (const TMDFe *m : Selecionar(MDFe)) {
    TfrlDAMDFeRLRetrato relatorio(*m, *this);
    std::unique_ptr<TRelatorio> r = relatorio.Montar();
    const QString numero = FormatacaoDAMDFe::NumeroDocumento(m->Ide.nMDF);
    r->Titulo = u"DAMDFe - MDFe nº "_s + numero;
    r->PalavrasChave = u"Número:"_s + numero + u"; Data de emissão: "_s + FormatacaoDAMDFe::Data(m->Ide.dhEmi) +
                       u"; CNPJ: "_s + m->emit.CNPJCPF;
    const QString arquivo = ArquivoPDF(*m);
    // The default folder beside the application does not exist on a new
    // installation; the export makes it rather than failing.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    std::function<void(int, int)> progresso;
    if (MostrarStatus && Visualizador)
      progresso = [v = Visualizador](int pagina, int paginas) { v->Progresso(pagina, paginas); };
    r->ExportarPDF(arquivo, progresso);
  }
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
  return GetPathPDF() + FormatacaoDAMDFe::SomenteDigitos(evento.InfEvento.Id) + u"-procEventoMDFe.pdf"_s;
}

void TKarvoMDFeDAMDFeRL::ImprimirEVENTOPDF(const TMDFe *MDFe)
{
  for (const auto &[evento, manifesto] : SelecionarEventos(MDFe)) {
    TfrmMDFeDAEventoRLRetrato relatorio(*evento, manifesto, *this);
    std::unique_ptr<TRelatorio> r = relatorio.Montar();
    const TRetInfEvento &ret = evento->RetInfEvento;
    r->Titulo = u"DAMDFe EVENTO - MDFe %1"_s.arg(ret.chMDFe);
    r->PalavrasChave = u"Número: %1; Data de emissão: %2; CNPJ: %3"_s.arg(
        FormatacaoDAMDFe::NumeroDocumento(ret.nSeqEvento), FormatacaoDAMDFe::Data(ret.dhRegEvento),
        evento->InfEvento.CNPJCPF);
    const QString arquivo = ArquivoPDFEvento(*evento);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    std::function<void(int, int)> progresso;
    if (MostrarStatus && Visualizador)
      progresso = [v = Visualizador](int pagina, int paginas) { v->Progresso(pagina, paginas); };
    r->ExportarPDF(arquivo, progresso);
  }
}
