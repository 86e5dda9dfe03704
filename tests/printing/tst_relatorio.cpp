// The banded-report layer: layout over pages, repeated headers, page numbers,
// word-wrapped memos, images, barcodes and the PDF and printer outputs,
// checked with poppler and zbar as independent readers.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FerramentasPDF.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/TRelatorio.h"

using namespace Qt::Literals::StringLiterals;

namespace
{

// A fixed family keeps text metrics, and with them band heights and page breaks, the same from run
// to run.
QFont Fonte(double pt, bool negrito = false)
{
  QFont f(u"Liberation Sans"_s);
  f.setPointSizeF(pt);
  f.setBold(negrito);
  return f;
}

// Each test writes into its own temporary directory, removed with the fixture.
class RelatorioTest : public ::testing::Test
{
protected:
  QTemporaryDir dir;
  QString Arquivo(const QString &nome) const { return dir.filePath(nome); }
};

// A report with a header on every page, one on the first page only, a page
// footer with the page indicator, n numbered detail lines and a summary.
void MontarListagem(TRelatorio &r, int linhas)
{
  r.Titulo = u"Listagem de teste"_s;
  // A header band with no page setting appears on every page, as the page-by-page counts confirm.
  auto &cab = r.AdicionarBanda(TTipoBanda::Cabecalho, 12);
  cab.Bordas = unsigned(TBorda::Todas);
  cab.Adicionar<TRotulo>(QRectF(0, 0, r.LarguraUtilMm(), 12), u"CABEÇALHO DE TODAS AS PÁGINAS"_s,
                         Fonte(12, true), Qt::AlignCenter);
  auto &primeira = r.AdicionarBanda(TTipoBanda::Cabecalho, 8);
  // Limits this header to the first page; later pages start right after the every-page header.
  primeira.Paginas = TPaginasBanda::Primeira;
  primeira.Adicionar<TRotulo>(QRectF(0, 0, 100, 8), u"SOMENTE NA PRIMEIRA"_s, Fonte(9));
  for (int i = 0; i < linhas; ++i) {
    auto &d = r.AdicionarBanda(TTipoBanda::Detalhe, 5);
    // Numbers are zero-padded to four digits, so 7 gives "Linha 0007 de dados"; this makes "Linha
    // 0300" unambiguous and lets " de dados" count each line once.
    d.Adicionar<TRotulo>(QRectF(0, 0, 80, 5), u"Linha %1 de dados"_s.arg(i + 1, 4, 10, QLatin1Char('0')),
                         Fonte(9));
  }
  auto &resumo = r.AdicionarBanda(TTipoBanda::Resumo, 10);
  resumo.Adicionar<TRotulo>(QRectF(0, 0, 100, 10), u"FIM DA LISTAGEM"_s, Fonte(10, true));
  auto &rodape = r.AdicionarBanda(TTipoBanda::RodapePagina, 6);
  // {PAGINA} and {PAGINAS} become the current page and the total, as in "Folha 2/7", so the total
  // must be known before the first page is painted.
  rodape.Adicionar<TRotulo>(QRectF(0, 0, r.LarguraUtilMm(), 6), u"Folha {PAGINA}/{PAGINAS}"_s, Fonte(8),
                            Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

// Three lines fit on one page, so each band appears once and the footer reads 1/1.
TEST_F(RelatorioTest, OnePageReportHasEveryBandOnce)
{
  TRelatorio r;
  MontarListagem(r, 3);
  const QString pdf = Arquivo(u"uma.pdf"_s);
  r.ExportarPDF(pdf);
  EXPECT_EQ(FerramentasPDF::Paginas(pdf), 1);
  const QString texto = FerramentasPDF::Texto(pdf);
  EXPECT_EQ(texto.count(u"CABEÇALHO DE TODAS AS PÁGINAS"_s), 1);
  EXPECT_TRUE(texto.contains(u"SOMENTE NA PRIMEIRA"_s));
  EXPECT_TRUE(texto.contains(u"Linha 0003 de dados"_s));
  EXPECT_TRUE(texto.contains(u"FIM DA LISTAGEM"_s));
  EXPECT_TRUE(texto.contains(u"Folha 1/1"_s));
}

TEST_F(RelatorioTest, DetailsFlowOverPagesWithRepeatedHeadersAndPageCount)
{
  TRelatorio r;
  MontarListagem(r, 300);
  const QString pdf = Arquivo(u"varias.pdf"_s);
  r.ExportarPDF(pdf);
  const int paginas = FerramentasPDF::Paginas(pdf);
  // 300 lines of 5 mm on pages of about 260 mm: six or seven pages.
  ASSERT_GE(paginas, 6);
  // NumeroPaginas reports the count from the layout, which must match what poppler finds in the
  // file.
  ASSERT_EQ(paginas, r.NumeroPaginas());
  int linhasVistas = 0;
  for (int p = 1; p <= paginas; ++p) {
    const QString texto = FerramentasPDF::Texto(pdf, p);
    SCOPED_TRACE(p);
    EXPECT_EQ(texto.count(u"CABEÇALHO DE TODAS AS PÁGINAS"_s), 1);
    EXPECT_EQ(texto.contains(u"SOMENTE NA PRIMEIRA"_s), p == 1);
    EXPECT_TRUE(texto.contains(u"Folha %1/%2"_s.arg(p).arg(paginas)));
    EXPECT_EQ(texto.contains(u"FIM DA LISTAGEM"_s), p == paginas);
    // Each detail line holds " de dados" once, so the sum over all pages must be 300.
    linhasVistas += int(texto.count(u" de dados"_s));
  }
  EXPECT_EQ(linhasVistas, 300); // none lost, none repeated
  EXPECT_TRUE(FerramentasPDF::Texto(pdf, paginas).contains(u"Linha 0300 de dados"_s));

  // No band runs into the page footer or past the page.
  for (const auto &pagina : r.Paginas()) {
    double fim = 0;
    for (const auto &c : pagina) {
      EXPECT_GE(c.Topo + 1e-6, fim);
      fim = c.Topo + c.Altura;
    }
    EXPECT_LE(fim, r.AlturaUtilMm() + 1e-6);
  }
}

TEST_F(RelatorioTest, GroupCaptionKeptWithItsFirstLine)
{
  TRelatorio r;
  // The filler leaves 8 mm, enough for the 5 mm caption alone but not for the caption and its 5 mm
  // line together, so ManterComProxima must push the caption to page 2.
  auto &enchimento = r.AdicionarBanda(TTipoBanda::Detalhe, r.AlturaUtilMm() - 8);
  enchimento.Adicionar<TRotulo>(QRectF(0, 0, 50, 5), u"topo"_s, Fonte(9));
  auto &grupo = r.AdicionarBanda(TTipoBanda::Detalhe, 5);
  grupo.ManterComProxima = true;
  grupo.Adicionar<TRotulo>(QRectF(0, 0, 80, 5), u"GRUPO"_s, Fonte(9));
  auto &linha = r.AdicionarBanda(TTipoBanda::Detalhe, 5);
  linha.Adicionar<TRotulo>(QRectF(0, 0, 80, 5), u"item do grupo"_s, Fonte(9));
  const QString pdf = Arquivo(u"grupo.pdf"_s);
  r.ExportarPDF(pdf);
  ASSERT_EQ(FerramentasPDF::Paginas(pdf), 2);
  EXPECT_FALSE(FerramentasPDF::Texto(pdf, 1).contains(u"GRUPO"_s));
  EXPECT_TRUE(FerramentasPDF::Texto(pdf, 2).contains(u"GRUPO"_s));
}

TEST_F(RelatorioTest, MemoWrapsAndItsBandGrows)
{
  TRelatorio r;
  QString longo;
  for (int i = 0; i < 60; ++i)
    longo += u"palavra%1 "_s.arg(i);
  // Two hundred X with no space cannot break at a word, so the memo must split the run itself.
  longo += u"\nSEGUNDA_LINHA_MANUAL "_s + QString(200, QLatin1Char('X')); // an unbreakable run
  auto &b = r.AdicionarBanda(TTipoBanda::Detalhe, 10);
  // The band is declared 10 mm high but must grow to the memo's wrapped height.
  b.Adicionar<TMemo>(QRectF(0, 0, 60, 10), longo, Fonte(9)).Bordas = unsigned(TBorda::Todas);
  auto &depois = r.AdicionarBanda(TTipoBanda::Detalhe, 5);
  depois.Adicionar<TRotulo>(QRectF(0, 0, 60, 5), u"DEPOIS DO MEMO"_s, Fonte(9));
  const QString pdf = Arquivo(u"memo.pdf"_s);
  r.ExportarPDF(pdf);
  ASSERT_EQ(r.Paginas().size(), 1u);
  const auto &pagina = r.Paginas()[0];
  ASSERT_EQ(pagina.size(), 2u);
  EXPECT_GT(pagina[0].Altura, 30.0); // 60 words and 200 X in a 6 cm column
  // The following band starts exactly where the grown band ends, since the first band sits at top
  // 0.
  EXPECT_DOUBLE_EQ(pagina[1].Topo, pagina[0].Altura);
  const QString texto = FerramentasPDF::Texto(pdf);
  EXPECT_TRUE(texto.contains(u"palavra0"_s));
  EXPECT_TRUE(texto.contains(u"palavra59"_s));
  EXPECT_TRUE(texto.contains(u"SEGUNDA_LINHA_MANUAL"_s));
  // Only the run contains X, so keeping just the X characters and finding 200 shows that the run
  // was wrapped, not cut.
  EXPECT_EQ(QString(texto).remove(QRegularExpression(u"[^X]"_s)).size(), 200);
}

// A text longer than any field of the documents is cut before layout: one
// unbroken hostile token would otherwise keep the layout busy for minutes.
TEST(TextoLongo, CutBeforeLayout)
{
  // An in-memory image serves as the paint device, so heights are measured without writing a file.
  QImage dispositivo(200, 200, QImage::Format_RGB32);
  TContextoRelatorio ctx;
  ctx.Dispositivo = &dispositivo;
  ctx.PixelsPorMm = 4;
  const auto altura = [&](qsizetype n) {
    return TMemo(QRectF(0, 0, 190, 10), QString(n, QLatin1Char('X')), Fonte(7.5)).AlturaTexto(ctx);
  };
  // Below the limit, more text still measures taller.
  EXPECT_GT(altura(kMaxCaracteresTexto), altura(kMaxCaracteresTexto - 1000));
  // Past the limit the text is cut, so 60000 characters measure the same as kMaxCaracteresTexto.
  EXPECT_DOUBLE_EQ(altura(60000), altura(kMaxCaracteresTexto));

  const TRotulo rotulo(QRectF(0, 0, 190, 5), QString(60000, QLatin1Char('Y')), Fonte(9));
  EXPECT_EQ(rotulo.TextoFinal(ctx).size(), kMaxCaracteresTexto);
  // The placeholder sits past the cut, and the final text is still exactly as long as the limit.
  const TRotulo pagina(QRectF(0, 0, 190, 5), QString(60000, QLatin1Char('Y')) + u"{PAGINA}"_s, Fonte(9));
  EXPECT_EQ(pagina.TextoFinal(ctx).size(), kMaxCaracteresTexto);
}

TEST_F(RelatorioTest, TitleKeywordsAndCreatorReachTheDocumentInformation)
{
  TRelatorio r;
  MontarListagem(r, 1);
  // Set after MontarListagem, so these replace the listing's own title.
  r.Titulo = u"DAMDFe - MDFe nº 000.000.123"_s;
  r.PalavrasChave = u"Número:000.000.123; Data de emissão: 05/03/2019; CNPJ: 11222333000181"_s;
  r.Criador = u"Karvo MDF-e"_s;
  const QString pdf = Arquivo(u"info.pdf"_s);
  r.ExportarPDF(pdf);
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Title"_s), r.Titulo);
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Keywords"_s), r.PalavrasChave);
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Creator"_s), r.Criador);
  EXPECT_EQ(FerramentasPDF::Paginas(pdf), 1); // the update keeps the file whole
}

TEST_F(RelatorioTest, ImageIsEmbeddedOnce)
{
  TRelatorio r;
  QImage img(64, 32, QImage::Format_RGB32);
  img.fill(Qt::darkBlue);
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 30);
  // Only the first image has pixels; the null one adds no image object, so the file holds exactly
  // one.
  b.Adicionar<TImagem>(QRectF(0, 0, 40, 20), img, false);
  b.Adicionar<TImagem>(QRectF(50, 0, 40, 20), QImage(), true); // a null image paints nothing
  const QString pdf = Arquivo(u"imagem.pdf"_s);
  r.ExportarPDF(pdf);
  EXPECT_EQ(FerramentasPDF::Imagens(pdf), 1);
}

// One symbol to draw: its kind, the bytes to encode, the name zbarimg prints for it and its area
// in mm.
struct CasoCodigo
{
  const char *nome;
  TTipoCodigoBarras tipo;
  const char *dados;
  const char *leitura; // zbarimg's symbology name
  QRectF area;
};

class CodigoBarrasTest : public RelatorioTest, public ::testing::WithParamInterface<CasoCodigo>
{
};

// Draws the symbol with a label below it, renders page 1 at 200 dpi and has zbar read the PNG. The
// list must hold exactly one entry of the form "CODE-128:data", so nothing else on the page may
// decode.
TEST_P(CodigoBarrasTest, DecodesToTheDataGiven)
{
  const CasoCodigo &c = GetParam();
  TRelatorio r;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 60);
  b.Adicionar<TCodigoBarras>(c.area, c.tipo, QByteArray(c.dados));
  b.Adicionar<TRotulo>(QRectF(0, 50, 100, 6), u"texto abaixo"_s, Fonte(9));
  const QString pdf = Arquivo(u"codigo.pdf"_s);
  r.ExportarPDF(pdf);
  const QString png = FerramentasPDF::PaginaPNG(pdf, 1, 200, Arquivo(u"codigo"_s));
  const QStringList lidos = FerramentasPDF::CodigosLidos(png);
  EXPECT_EQ(lidos, QStringList{QString::fromLatin1(c.leitura) + QLatin1Char(':') + QString::fromUtf8(c.dados)});
}

// The cases are 44 digits in Code 128, an odd-length mix of letters and digits, and a long
// consultation text in a QR Code; the last argument names each case from nome.
INSTANTIATE_TEST_SUITE_P(
    Simbolos, CodigoBarrasTest,
    ::testing::Values(
        CasoCodigo{"AccessKey", TTipoCodigoBarras::Code128, "35190311222333000181580010000001231000001234",
                   "CODE-128", QRectF(10, 5, 94.5, 15)},
        CasoCodigo{"OddDigitsAndLetters", TTipoCodigoBarras::Code128, "ABC-12345", "CODE-128",
                   QRectF(10, 5, 60, 15)},
        CasoCodigo{"ConsultationAddress", TTipoCodigoBarras::QRCode,
                   "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=35190311222333000181580010000001231000001234&tpAmb=2",
                   "QR-Code", QRectF(10, 5, 30, 30)}),
    [](const auto &info) { return std::string(info.param.nome); });

// Both checks happen in the constructor: 8000 bytes exceed what a QR Code can hold, and Code 128
// refuses empty data.
TEST(CodigoBarras, DataTheSymbologyCannotHoldIsRejected)
{
  EXPECT_THROW(TCodigoBarras(QRectF(0, 0, 10, 10), TTipoCodigoBarras::QRCode, QByteArray(8000, 'A')),
               EKarvoDFeException);
  EXPECT_THROW(TCodigoBarras(QRectF(0, 0, 10, 10), TTipoCodigoBarras::Code128, QByteArray()),
               EKarvoDFeException);
}

TEST_F(RelatorioTest, LabelTooLongShrinksAndStaysInsideItsBox)
{
  TRelatorio r;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 10);
  // 40 mm cannot hold this name at 9 pt; the label must shrink it so that the neighbour starting 5
  // mm to the right is still extracted intact.
  b.Adicionar<TRotulo>(QRectF(0, 0, 40, 6), u"TRANSPORTADORA DE CARGAS COM UM NOME MUITO COMPRIDO LTDA"_s, Fonte(9))
      .Bordas = unsigned(TBorda::Todas);
  b.Adicionar<TRotulo>(QRectF(45, 0, 40, 6), u"VIZINHO"_s, Fonte(9));
  const QString pdf = Arquivo(u"estreito.pdf"_s);
  r.ExportarPDF(pdf);
  const QString texto = FerramentasPDF::Texto(pdf);
  EXPECT_TRUE(texto.contains(u"VIZINHO"_s));
  EXPECT_TRUE(texto.contains(u"TRANSPORTADORA"_s)); // the start is kept
}

TEST_F(RelatorioTest, LabelAllowedTwoLinesWrapsInsteadOfCutting)
{
  TRelatorio r;
  auto &b = r.AdicionarBanda(TTipoBanda::Cabecalho, 10);
  b.Adicionar<TRotulo>(QRectF(0, 0, 60, 8), u"TRANSPORTADORA RODOVIÁRIA DE CARGAS PESADAS E FRACIONADAS DO VALE LTDA"_s,
                       Fonte(10, true), Qt::AlignCenter)
      .MaxLinhas = 2;
  const QString pdf = Arquivo(u"duas.pdf"_s);
  r.ExportarPDF(pdf);
  const QString texto = FerramentasPDF::Texto(pdf);
  EXPECT_TRUE(texto.contains(u"TRANSPORTADORA"_s));
  EXPECT_TRUE(texto.contains(u"VALE LTDA"_s));
  EXPECT_EQ(texto.trimmed().count(QLatin1Char('\n')), 1); // two lines
}

TEST_F(RelatorioTest, UnwritablePdfFileIsAnError)
{
  TRelatorio r;
  MontarListagem(r, 1);
  // The subdirectories do not exist, so the file cannot be created and ExportarPDF throws.
  EXPECT_THROW(r.ExportarPDF(Arquivo(u"nao/existe/x.pdf"_s)), EKarvoDFeException);
}

TEST_F(RelatorioTest, PrinterOutputWithoutViewerPrintsAtOnce)
{
  TRelatorio r;
  MontarListagem(r, 120);
  QPrinter impressora(QPrinter::HighResolution);
  // PDF output lets the printed pages be read back and counted.
  impressora.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = Arquivo(u"impresso.pdf"_s);
  impressora.setOutputFileName(pdf);
  // The dialog and preview need a viewer; without one the pages go straight out.
  EXPECT_TRUE(r.Imprimir(impressora, nullptr, true, true));
  EXPECT_EQ(FerramentasPDF::Paginas(pdf), r.NumeroPaginas());
  // 120 lines of 5 mm need at least three pages, so the flow across pages is exercised.
  EXPECT_GE(r.NumeroPaginas(), 3);
  EXPECT_TRUE(FerramentasPDF::Texto(pdf, r.NumeroPaginas()).contains(u"FIM DA LISTAGEM"_s));
}
