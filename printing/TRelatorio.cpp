/*
 * Implements a banded A4 portrait report. Preparar sorts the bands into headers, flowing details
 * and summaries, and page footers, then places them on pages in millimetres. Pintar draws each
 * placement at the margin offset on a printer or PDF writer. FPaginas is rebuilt by every Preparar
 * and read by Pintar, which therefore always lays out first. GerarPDF renders into a memory buffer
 * and appends an incremental update that adds the title, keywords and creator; ExportarPDF writes
 * that buffer at once, and Imprimir routes a printer job through an optional viewer's dialog and
 * preview.
 */
#include "printing/TRelatorio.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include "mdfe/xml/ArquivoCompleto.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/IVisualizadorImpressao.h"

using namespace Qt::Literals::StringLiterals;

namespace
{

// A4 in millimetres; with the default margins the usable area is 210 − 6 − 5.1 = 198.9 mm wide and
// 297 − 8 − 8 = 281 mm high.
constexpr double kLarguraA4Mm = 210.0;
constexpr double kAlturaA4Mm = 297.0;

EKarvoDFeException Erro(const QString &mensagem)
{
  return EKarvoDFeException(mensagem);
}

} // namespace

TRelatorio::TRelatorio() = default;
TRelatorio::~TRelatorio() = default;

TBandaRelatorio &TRelatorio::AdicionarBanda(TTipoBanda tipo, double alturaMm)
{
  FBandas.push_back(std::make_unique<TBandaRelatorio>(tipo, alturaMm));
  return *FBandas.back();
}

double TRelatorio::LarguraUtilMm() const
{
  return kLarguraA4Mm - MargensMm.left() - MargensMm.right();
}

double TRelatorio::AlturaUtilMm() const
{
  return kAlturaA4Mm - MargensMm.top() - MargensMm.bottom();
}

int TRelatorio::Preparar(QPaintDevice &dispositivo)
{
  TContextoRelatorio ctx;
  ctx.Dispositivo = &dispositivo;
  // Band heights may depend on the device's fonts, so the scale comes from the device's vertical
  // logical DPI, at 25.4 mm per inch.
  ctx.PixelsPorMm = dispositivo.logicalDpiY() / 25.4;

  std::vector<const TBandaRelatorio *> cabecalhos, fluxo, rodapes;
  for (const auto &b : FBandas) {
    switch (b->Tipo) {
    case TTipoBanda::Cabecalho:
      cabecalhos.push_back(b.get());
      break;
    case TTipoBanda::Detalhe:
    case TTipoBanda::Resumo:
      fluxo.push_back(b.get());
      break;
    case TTipoBanda::RodapePagina:
      rodapes.push_back(b.get());
      break;
    }
  }
  // Summary bands follow every detail, whatever order they were added in.
  std::stable_partition(fluxo.begin(), fluxo.end(),
                        [](const TBandaRelatorio *b) { return b->Tipo == TTipoBanda::Detalhe; });

  double alturaRodapes = 0;
  for (const auto *b : rodapes)
    alturaRodapes += b->AlturaNecessaria(ctx);
  // Footers sit at the bottom of every page, so flowing bands may only reach limite; for example
  // 281 mm usable minus a 10 mm footer leaves 271 mm.
  const double limite = AlturaUtilMm() - alturaRodapes;

  FPaginas.clear();
  double y = 0;
  bool temFluxo = false;
  // Starts a page: resets y and temFluxo, then stacks the headers from the top, skipping those
  // marked for the first page only on every later page.
  auto novaPagina = [&] {
    FPaginas.emplace_back();
    y = 0;
    temFluxo = false;
    const bool primeira = FPaginas.size() == 1;
    for (const auto *b : cabecalhos) {
      if (b->Paginas == TPaginasBanda::Primeira && !primeira)
        continue;
      const double h = b->AlturaNecessaria(ctx);
      FPaginas.back().push_back({b, y, h});
      y += h;
    }
  };
  // Footers are stacked from limite downwards in order, however much of the page the content used.
  auto fecharPagina = [&] {
    double yr = limite;
    for (const auto *b : rodapes) {
      const double h = b->AlturaNecessaria(ctx);
      FPaginas.back().push_back({b, yr, h});
      yr += h;
    }
  };

  novaPagina();
  std::vector<double> alturas(fluxo.size());
  for (size_t i = 0; i < fluxo.size(); ++i)
    alturas[i] = fluxo[i]->AlturaNecessaria(ctx);
  for (size_t i = 0; i < fluxo.size(); ++i) {
    double precisa = alturas[i];
    // A band kept with the next one (a group caption) moves to the next page
    // together with the first line of its group.
    if (fluxo[i]->ManterComProxima && i + 1 < fluxo.size())
      precisa += alturas[i + 1];
    // A break needs content already on the page, so a band taller than a fresh page is still
    // placed rather than opening page after page. The 1e-6 tolerance keeps rounding from breaking
    // a page that fits exactly. Example: limite 271, y 250, a 15 mm caption kept with a 10 mm line
    // needs 275 > 271, so both move to the next page.
    if (temFluxo && y + precisa > limite + 1e-6) {
      fecharPagina();
      novaPagina();
    }
    FPaginas.back().push_back({fluxo[i], y, alturas[i]});
    y += alturas[i];
    temFluxo = true;
  }
  // The last page always gets its footers; with no flowing bands the report still has one page
  // holding headers and footers.
  fecharPagina();
  return NumeroPaginas();
}

void TRelatorio::ConfigurarPagina(QPagedPaintDevice &dispositivo) const
{
  QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, MargensMm, QPageLayout::Millimeter);
  layout.setMode(QPageLayout::FullPageMode);
  dispositivo.setPageLayout(layout);
}

void TRelatorio::Pintar(QPagedPaintDevice &dispositivo, const std::function<void(int, int)> &progresso)
{
  // Laid out again for this exact device, so the page count put into ctx matches its fonts.
  Preparar(dispositivo);
  QPainter p;
  if (!p.begin(&dispositivo))
    throw Erro(u"Não foi possível iniciar a impressão do relatório \"%1\"."_s.arg(Titulo));
  TContextoRelatorio ctx;
  ctx.Dispositivo = &dispositivo;
  ctx.PixelsPorMm = dispositivo.logicalDpiY() / 25.4;
  ctx.Paginas = NumeroPaginas();
  // The page layout is in full-page mode: the painter's origin is the paper's
  // corner, and the margins are applied here, the same on every device.
  const QPointF origem(MargensMm.left(), MargensMm.top());
  const double largura = LarguraUtilMm();
  for (int i = 0; i < NumeroPaginas(); ++i) {
    // The device starts on its first page, so newPage is called only between pages.
    if (i > 0 && !dispositivo.newPage())
      throw Erro(u"Não foi possível criar a página %1 do relatório \"%2\"."_s.arg(i + 1).arg(Titulo));
    ctx.Pagina = i + 1;
    for (const TColocacao &c : FPaginas[size_t(i)])
      c.Banda->Pintar(p, ctx, origem + QPointF(0, c.Topo), largura, c.Altura);
    if (progresso)
      progresso(i + 1, NumeroPaginas());
  }
  if (!p.end())
    throw Erro(u"Não foi possível concluir a impressão do relatório \"%1\"."_s.arg(Titulo));
}

QByteArray TRelatorio::GerarPDF(const std::function<void(int, int)> &progresso)
{
  QBuffer memoria;
  memoria.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the writer before the buffer is read, so the document is finished
    // when InformacoesPDF looks for its trailer.
    QPdfWriter pdf(&memoria);
    pdf.setResolution(600);
    pdf.setTitle(Titulo);
    pdf.setCreator(Criador);
    ConfigurarPagina(pdf);
    Pintar(pdf, progresso);
  }
  return InformacoesPDF(memoria.data(), Titulo, PalavrasChave, Criador);
}

void TRelatorio::ExportarPDF(const QString &arquivo, const std::function<void(int, int)> &progresso)
{
  // Drawn in memory and written at once: an interrupted or failed export
  // leaves no partial file, and an earlier file stays until the new one is whole.
  const QString erro = GravarArquivoCompleto(arquivo, GerarPDF(progresso));
  if (!erro.isEmpty())
    throw Erro(erro);
}

bool TRelatorio::Imprimir(QPrinter &impressora, IVisualizadorImpressao *visualizador, bool mostrarDialogo,
                          bool mostrarPreview)
{
  ConfigurarPagina(impressora);
  impressora.setDocName(Titulo);
  impressora.setCreator(Criador);
  if (visualizador && mostrarDialogo && !visualizador->EscolherImpressora(impressora))
    return false;
  if (visualizador && mostrarPreview) {
    // The preview paints on the printer it hands back, setting the page layout again first; the
    // validity check below applies only to direct printing, and painting errors return through
    // Visualizar.
    visualizador->Visualizar(impressora, [this](QPrinter &destino) {
      ConfigurarPagina(destino);
      Pintar(destino);
    });
    return true;
  }
  if (!impressora.isValid())
    throw Erro(u"Impressora \"%1\" não disponível."_s.arg(impressora.printerName()));
  Pintar(impressora, visualizador ? std::function<void(int, int)>([visualizador](int a, int b) {
                                      visualizador->Progresso(a, b);
                                    })
                                  : std::function<void(int, int)>());
  return true;
}

namespace
{

// PDF text string in UTF-16BE with its byte-order mark, hex-encoded, so any
// accent survives whatever reader opens the file.
QByteArray TextoPDF(const QString &texto)
{
  // Each UTF-16 code unit is written high byte first after the byte-order mark; for example "é"
  // (U+00E9) gives <FEFF00E9>.
  QByteArray utf16("\xFE\xFF", 2);
  for (QChar c : texto) {
    utf16.append(char(c.unicode() >> 8));
    utf16.append(char(c.unicode() & 0xFF));
  }
  return '<' + utf16.toHex().toUpper() + '>';
}

} // namespace

void GravarInformacoesPDF(const QString &arquivo, const QString &titulo, const QString &palavrasChave,
                          const QString &criador)
{
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly))
    throw Erro(u"Não foi possível gravar o arquivo PDF \"%1\": %2"_s.arg(arquivo, f.errorString()));
  const QByteArray conteudo = f.readAll();
  f.close();
  QByteArray completo;
  try {
    completo = InformacoesPDF(conteudo, titulo, palavrasChave, criador);
  } catch (const EKarvoDFeException &) {
    throw Erro(u"Arquivo PDF inválido: \"%1\"."_s.arg(arquivo));
  }
  const QString erro = GravarArquivoCompleto(arquivo, completo);
  if (!erro.isEmpty())
    throw Erro(erro);
}

QByteArray InformacoesPDF(const QByteArray &conteudo, const QString &titulo, const QString &palavrasChave,
                          const QString &criador)
{
  // Only the last trailer and startxref are read, so an already updated file is updated again on
  // its latest revision; startxref must follow trailer.
  const qsizetype posTrailer = conteudo.lastIndexOf("trailer");
  const qsizetype posStart = conteudo.lastIndexOf("startxref");
  if (posTrailer < 0 || posStart < posTrailer)
    throw Erro(u"Documento PDF inválido."_s);
  const QString trailer = QString::fromLatin1(conteudo.mid(posTrailer, conteudo.size() - posTrailer));
  static const QRegularExpression reSize(u"/Size\\s+(\\d+)"_s);
  static const QRegularExpression reRoot(u"/Root\\s+(\\d+\\s+\\d+)\\s+R"_s);
  static const QRegularExpression reInfo(u"/Info\\s+(\\d+)\\s+\\d+\\s+R"_s);
  static const QRegularExpression reStart(u"startxref\\s+(\\d+)"_s);
  const auto mSize = reSize.match(trailer);
  const auto mRoot = reRoot.match(trailer);
  const auto mStart = reStart.match(trailer);
  if (!mSize.hasMatch() || !mRoot.hasMatch() || !mStart.hasMatch())
    throw Erro(u"Documento PDF inválido."_s);

  // The new information dictionary replaces the old one under the same
  // object number, so the original trailer stays valid for older readers.
  const auto mInfo = reInfo.match(trailer);
  const int tamanho = mSize.captured(1).toInt();
  // Without /Info the new object takes the number /Size, the first unused one: /Size 12 and no
  // /Info give object 12 and a new /Size of 13, while /Info 5 0 R keeps object 5 and /Size 12.
  const int objeto = mInfo.hasMatch() ? mInfo.captured(1).toInt() : tamanho;
  const int novoTamanho = std::max(tamanho, objeto + 1);

  QByteArray atualizacao;
  if (!conteudo.endsWith('\n'))
    atualizacao += '\n';
  // The byte offset of the new object in the final document, counting the newline added above.
  const qsizetype posObjeto = conteudo.size() + atualizacao.size();
  atualizacao += QByteArray::number(objeto) + " 0 obj\n<<\n/Title " + TextoPDF(titulo) + "\n/Keywords " +
                 TextoPDF(palavrasChave) + "\n/Creator " + TextoPDF(criador) + "\n/Producer " +
                 TextoPDF(criador) + "\n>>\nendobj\n";
  const qsizetype posXref = conteudo.size() + atualizacao.size();
  // A one-entry cross-reference section in the fixed 20-byte entry form: offset 1234 becomes
  // "0000001234 00000 n " plus the newline.
  atualizacao += "xref\n" + QByteArray::number(objeto) + " 1\n" +
                 QByteArray::number(posObjeto).rightJustified(10, '0') + " 00000 n \n";
  // The new trailer keeps the old /Root and points /Prev at the previous cross-reference, so
  // readers see the old objects plus this one.
  atualizacao += "trailer\n<<\n/Size " + QByteArray::number(novoTamanho) + "\n/Info " +
                 QByteArray::number(objeto) + " 0 R\n/Root " + mRoot.captured(1).toLatin1() + " R\n/Prev " +
                 mStart.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(posXref) +
                 "\n%%EOF\n";
  return conteudo + atualizacao;
}
