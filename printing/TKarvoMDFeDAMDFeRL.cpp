#include "printing/TKarvoMDFeDAMDFeRL.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include "mdfe/model/TMDFe.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/IVisualizadorImpressao.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"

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
