// The DAMDFE: value formats, the printing component's settings and links,
// and the printed pages of manifests of every modal and size, read back with
// pdftotext, pdfinfo, pdfimages and zbarimg.
#include <gtest/gtest.h>

#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FerramentasPDF.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "ManifestosExemplo.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/Code128ChaveAcesso.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/IVisualizadorImpressao.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TElementoRelatorio.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"

using namespace Qt::Literals::StringLiterals;
namespace F = FormatacaoDAMDFe;
namespace Ex = ManifestosExemplo;

namespace
{

// --- value formats ---------------------------------------------------------

struct CasoFormato
{
  const char *nome;
  std::function<QString()> formatar;
  const char *esperado;
};

class FormatoTest : public ::testing::TestWithParam<CasoFormato>
{
};

// The formatter runs inside the test body, so an exception it throws is reported against this one
// case; the expected text is UTF-8 and converted before comparing.
TEST_P(FormatoTest, PrintsAsBrazilianDocumentsDo)
{
  EXPECT_EQ(GetParam().formatar(), QString::fromUtf8(GetParam().esperado));
}

// Each case feeds one raw value to a FormatacaoDAMDFe function. For example CEP(1310100) has seven
// digits, is padded to 01310100 and split after five as 01310-100, while Telefone("12345") is
// zero-filled to eight digits and split four and four as 0001-2345. Fourteen characters take the
// CNPJ mask, eleven digits the CPF mask, and other input such as 12345, or eleven characters with
// a letter, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Valores, FormatoTest,
    ::testing::Values(
        CasoFormato{"Cnpj", [] { return F::CNPJCPF(u"11222333000181"_s); }, "11.222.333/0001-81"},
        CasoFormato{"CnpjWithPunctuation", [] { return F::CNPJCPF(u"11.222.333/0001-81"_s); }, "11.222.333/0001-81"},
        CasoFormato{"Cpf", [] { return F::CNPJCPF(u"12345678909"_s); }, "123.456.789-09"},
        CasoFormato{"OtherLengthAsGiven", [] { return F::CNPJCPF(u"12345"_s); }, "12345"},
        CasoFormato{"CnpjPadded", [] { return F::CNPJ(u"4932216000146"_s); }, "04.932.216/0001-46"},
        // A CNPJ with letters: capitals, the same separators, never padded
        // nor stripped of its letters.
        CasoFormato{"CnpjAlphanumeric", [] { return F::CNPJCPF(u"12ABC34501DE35"_s); }, "12.ABC.345/01DE-35"},
        CasoFormato{"CnpjAlphanumericLowerCase", [] { return F::CNPJCPF(u"12.abc.345/01de-35"_s); },
                    "12.ABC.345/01DE-35"},
        CasoFormato{"CnpjMaskAlphanumeric", [] { return F::CNPJ(u"vl1j4zdw000163"_s); }, "VL.1J4.ZDW/0001-63"},
        CasoFormato{"ElevenWithALetterIsNoCpf", [] { return F::CNPJCPF(u"1234567890A"_s); }, "1234567890A"},
        CasoFormato{"KeyWithLettersInGroups",
                    [] { return F::ChaveEmGrupos(u"35261212ABC34501DE35580010000001231000000012"_s); },
                    "3526 1212 ABC3 4501 DE35 5800 1000 0001 2310 0000 0012"},
        CasoFormato{"KeyWithLettersOfId",
                    [] { return F::ChaveDoId(u"MDFe35261212ABC34501DE35580010000001231000000012"_s); },
                    "35261212ABC34501DE35580010000001231000000012"},
        CasoFormato{"CpfPadded", [] { return F::CPF(u"1234567890"_s); }, "012.345.678-90"},
        CasoFormato{"CepEightDigits", [] { return F::CEP(88010001); }, "88010-001"},
        CasoFormato{"CepSevenDigitsLeadingZero", [] { return F::CEP(1310100); }, "01310-100"},
        CasoFormato{"CepZeroEmpty", [] { return F::CEP(0); }, ""},
        CasoFormato{"Phone9", [] { return F::Telefone(u"912345678"_s); }, "91234-5678"},
        CasoFormato{"Phone10", [] { return F::Telefone(u"(11) 3333-4444"_s); }, "(11)3333-4444"},
        CasoFormato{"Phone0800", [] { return F::Telefone(u"0800 123 4567"_s); }, "0800-123-4567"},
        CasoFormato{"Phone10LeadingZeroNotFreeCall", [] { return F::Telefone(u"01133334444"_s); }, "(11)3333-4444"},
        CasoFormato{"Phone11", [] { return F::Telefone(u"11987654321"_s); }, "(11)98765-4321"},
        CasoFormato{"Phone12", [] { return F::Telefone(u"551133334444"_s); }, "+55(11)3333-4444"},
        CasoFormato{"Phone13", [] { return F::Telefone(u"5511987654321"_s); }, "+55(11)98765-4321"},
        CasoFormato{"PhoneCountryCodeThenZeros", [] { return F::Telefone(u"55001133334444"_s); }, "+55(11)3333-4444"},
        CasoFormato{"Phone8", [] { return F::Telefone(u"33334444"_s); }, "3333-4444"},
        CasoFormato{"PhoneShortFilledWithZeros", [] { return F::Telefone(u"12345"_s); }, "0001-2345"},
        CasoFormato{"PhoneZeroEmpty", [] { return F::Telefone(u"000"_s); }, ""},
        CasoFormato{"PhoneEmpty", [] { return F::Telefone(QString()); }, ""},
        CasoFormato{"PlateMercosul", [] { return F::Placa(u"ABC1D23"_s); }, "ABC-1D23"},
        CasoFormato{"KeyInGroups", [] { return F::ChaveEmGrupos(Ex::kChave); },
                    "3519 0311 2223 3300 0181 5800 1000 0001 2310 0000 1234"},
        CasoFormato{"KeyOfId", [] { return F::ChaveDoId(u"MDFe"_s + Ex::kChave); },
                    "35190311222333000181580010000001231000001234"},
        CasoFormato{"Weight", [] { return F::Decimal(1234.5, 4); }, "1.234,5000"},
        CasoFormato{"Value", [] { return F::Decimal(10500, 2); }, "10.500,00"},
        CasoFormato{"ValueMillions", [] { return F::Decimal(1234567.891, 2); }, "1.234.567,89"},
        CasoFormato{"Number", [] { return F::NumeroDocumento(123); }, "000.000.123"},
        CasoFormato{"NumberLarge", [] { return F::NumeroDocumento(987654321); }, "987.654.321"},
        CasoFormato{"DateTime", [] { return F::DataHora(QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9))); },
                    "05/03/2019 14:07:09"},
        CasoFormato{"DateTimeNull", [] { return F::DataHora(QDateTime()); }, ""},
        CasoFormato{"ObservationBreaks", [] { return F::Observacao(u"a;b&lt;BR&gt;c&lt;br&gt;d&Lt;bR&gT;e"_s); },
                    "a\nb\nc\nd\ne"}),
    [](const auto &info) { return std::string(info.param.nome); });

// --- status line -------------------------------------------------------------

struct CasoStatus
{
  const char *nome;
  TpcnTipoAmbiente tpAmb;
  int cStat;
  bool cancelada;
  bool encerrado;
  const char *esperado;
};

class StatusTest : public ::testing::TestWithParam<CasoStatus>
{
};

// The cases show an order of precedence. The test environment text appears even with both flags
// set and cStat 101, and cStat 0 gives the not-sent text despite the cancel flag. Cancellation, by
// cStat 101 or by flag, outranks the closed flag, and the closed text needs cStat 100. An approved
// manifest with no flags gets an empty status.
TEST_P(StatusTest, LaterCasesReplaceEarlierOnes)
{
  const CasoStatus &c = GetParam();
  TMDFe m;
  // PreencherBase supplies identification, emitter and protocol without modal data, which is
  // enough for TextoStatus; the fields under test are overwritten afterwards.
  Ex::PreencherBase(m, TModalMDFe::moRodoviario);
  m.Ide.tpAmb = c.tpAmb;
  m.procMDFe.cStat = c.cStat;
  TOpcoesDAMDFe opcoes;
  opcoes.MDFeCancelada = c.cancelada;
  opcoes.MDFeEncerrado = c.encerrado;
  // TextoStatus is asked of the report object directly, so no PDF is produced for these cases.
  EXPECT_EQ(TfrlDAMDFeRLRetrato(m, opcoes).TextoStatus(), QString::fromUtf8(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, StatusTest,
    ::testing::Values(
        CasoStatus{"TestEnvironmentWins", TpcnTipoAmbiente::taHomologacao, 101, true, true,
                   "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"},
        CasoStatus{"NotSent", TpcnTipoAmbiente::taProducao, 0, true, false, "MDF-E NÃO ENVIADO PARA SEFAZ"},
        CasoStatus{"Approved", TpcnTipoAmbiente::taProducao, 100, false, false, ""},
        CasoStatus{"CancelledByStatus", TpcnTipoAmbiente::taProducao, 101, false, false, "MDF-e CANCELADO"},
        CasoStatus{"CancelledByFlag", TpcnTipoAmbiente::taProducao, 100, true, false, "MDF-e CANCELADO"},
        CasoStatus{"Closed", TpcnTipoAmbiente::taProducao, 100, false, true, "MDF-e ENCERRADO"},
        CasoStatus{"ClosedFlagNeedsApproval", TpcnTipoAmbiente::taProducao, 101, false, true, "MDF-e CANCELADO"},
        CasoStatus{"Denied", TpcnTipoAmbiente::taProducao, 110, false, false, "MDF-e DENEGADO"}),
    [](const auto &info) { return std::string(info.param.nome); });

// --- the printing component ----------------------------------------------------

// A preview that writes what it is shown into a PDF file, as the desktop
// preview hands its printer to the report.
class TVisualizadorArquivo : public IVisualizadorImpressao
{
public:
  // Path the preview writes its PDF to; it must be set before the printing component calls
  // Visualizar.
  QString Arquivo;
  int Previews = 0;
  int Dialogos = 0;
  bool AceitarDialogo = true;
  // Copy count the printer carried when the preview received it, read before the output is
  // switched to PDF.
  int Copias = 0;

  // Counts each dialog and answers with AceitarDialogo; false stands for a cancelled dialog, after
  // which the tests expect no preview.
  bool EscolherImpressora(QPrinter &) override
  {
    ++Dialogos;
    return AceitarDialogo;
  }
  // Records the call, redirects the printer into a PDF at Arquivo and runs the report's paint
  // callback on it, so pages meant for paper can be read back like an exported PDF.
  void Visualizar(QPrinter &impressora, const std::function<void(QPrinter &)> &pintar) override
  {
    ++Previews;
    Copias = impressora.copyCount();
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(Arquivo);
    pintar(impressora);
  }
};

class DAMDFeTest : public ::testing::Test
{
protected:
  // Temporary folder removed with the fixture; it holds the exported PDFs and the page images read
  // for barcodes.
  QTemporaryDir dir;
  // The printing component under test; gtest builds a new fixture for each test, so settings
  // changed in one test do not reach the next.
  TKarvoMDFeDAMDFeRL damdfe;

  // Points PDF output into the temporary folder and clears the protocol text, which is set on
  // TKarvoMDFeDAMDFeClass itself, not on an instance, and so would otherwise carry over between
  // tests.
  void SetUp() override
  {
    damdfe.SetPathPDF(dir.path());
    damdfe.Sistema = u"Karvo MDF-e"_s;
    damdfe.Usuario = u"OPERADOR"_s;
    TKarvoMDFeDAMDFeClass::SetProtocoloMDFe(QString());
  }
  // Cleared again so a test that sets it, as ProtocolTextSettingReplacesTheStoredProtocol does,
  // cannot change what later tests print.
  void TearDown() override { TKarvoMDFeDAMDFeClass::SetProtocoloMDFe(QString()); }

  // Exports one manifest and returns the path ArquivoPDF derives for it; exporting the same
  // manifest again writes the same file, which the tests that export repeatedly rely on.
  QString Exportar(const TMDFe &m)
  {
    damdfe.ImprimirDAMDFePDF(&m);
    const QString pdf = damdfe.ArquivoPDF(m);
    // EXPECT rather than ASSERT, so the caller still gets the path and its own checks report what
    // is missing.
    EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    return pdf;
  }

  // Renders one page to a PNG in the temporary folder and returns what the barcode reader decoded,
  // as type-prefixed strings such as CODE-128:<key> and QR-Code:<address>.
  QStringList Codigos(const QString &pdf, int pagina)
  {
    return FerramentasPDF::CodigosLidos(
        FerramentasPDF::PaginaPNG(pdf, pagina, 200, dir.filePath(u"pagina%1"_s.arg(pagina))));
  }
};

// Text with runs of spaces made single, as pdftotext spreads columns.
QString Simples(QString t)
{
  // Compiled once and shared by every call; only spaces and tabs collapse, so newlines remain and
  // the text can still be split into lines.
  static const QRegularExpression espacos(u"[ \\t]+"_s);
  // replace acts on the copy taken by value, leaving the caller's string untouched.
  return t.replace(espacos, u" "_s);
}

} // namespace

// Each entry point of the base class throws EKarvoDFeException whose message is the operation
// name; FAIL marks the test failed if a call returns normally instead.
TEST(DAMDFeClass, BasePrintsNothingAndNamesTheOperation)
{
  TKarvoMDFeDAMDFeClass base;
  TMDFe m;
  try {
    base.ImprimirDAMDFe(&m);
    FAIL() << "no error";
  } catch (const EKarvoDFeException &e) {
    EXPECT_EQ(e.Message(), u"Imprimir"_s);
  }
  try {
    base.ImprimirDAMDFePDF(&m);
    FAIL() << "no error";
  } catch (const EKarvoDFeException &e) {
    EXPECT_EQ(e.Message(), u"ImprimirPDF"_s);
  }
}

TEST(DAMDFeClass, InitialSettings)
{
  TKarvoMDFeDAMDFeRL d;
  EXPECT_TRUE(d.MostrarPreview);
  EXPECT_TRUE(d.MostrarStatus);
  EXPECT_TRUE(d.PrintDialog);
  EXPECT_EQ(d.NumCopias, 1);
  EXPECT_DOUBLE_EQ(d.MargemSuperior, 0.8);
  EXPECT_DOUBLE_EQ(d.MargemInferior, 0.8);
  EXPECT_DOUBLE_EQ(d.MargemEsquerda, 0.6);
  EXPECT_DOUBLE_EQ(d.MargemDireita, 0.51);
  EXPECT_FALSE(d.ExpandirLogoMarca);
  EXPECT_FALSE(d.MDFeCancelada);
  EXPECT_FALSE(d.MDFeEncerrado);
  EXPECT_FALSE(d.UsarSeparadorPathPDF);
  EXPECT_EQ(d.KarvoMDFe(), nullptr);
}

// The link is checked from both ends. An object of another type is refused with an exception and
// the link stays empty. A new component replaces the old one and clears the old one's back
// pointer, and destroying either side clears the pointer the other holds.
TEST(DAMDFeClass, LinkAcceptsOnlyTheManifestComponentAndIsMutual)
{
  TKarvoMDFeDAMDFeRL d;
  QObject outro;
  try {
    d.SetKarvoMDFe(&outro);
    FAIL() << "no error";
  } catch (const EKarvoDFeException &e) {
    EXPECT_EQ(e.Message(), u"DAMDFe deve ser do tipo TKarvoMDFe"_s);
  }
  EXPECT_EQ(d.KarvoMDFe(), nullptr);

  TKarvoMDFe primeiro;
  d.SetKarvoMDFe(&primeiro);
  // Linking from the printing side also sets the component's DAMDFE pointer.
  EXPECT_EQ(d.KarvoMDFe(), &primeiro);
  EXPECT_EQ(primeiro.DAMDFE(), &d);
  {
    // Destroyed at the end of this block while d is still linked to it.
    TKarvoMDFe segundo;
    d.SetKarvoMDFe(&segundo);
    EXPECT_EQ(primeiro.DAMDFE(), nullptr); // the replaced component forgets it
    EXPECT_EQ(segundo.DAMDFE(), &d);
  }
  EXPECT_EQ(d.KarvoMDFe(), nullptr); // the component went away
  {
    TKarvoMDFe terceiro;
    {
      // Reverse case: the printing component is destroyed first.
      TKarvoMDFeDAMDFeRL curto;
      curto.SetKarvoMDFe(&terceiro);
      EXPECT_EQ(terceiro.DAMDFE(), &curto);
    }
    EXPECT_EQ(terceiro.DAMDFE(), nullptr); // the printing component went away
  }
}

// KARVO_HOME is set before the component is constructed, and the default folder is its pdf
// subfolder. A path given by SetPathPDF is trimmed and gets a trailing separator. The linked
// component's file rules apply only after UsarSeparadorPathPDF is set.
TEST(DAMDFeClass, PdfFolder)
{
  QTemporaryDir home;
  qputenv("KARVO_HOME", home.path().toUtf8());
  TKarvoMDFeDAMDFeRL d;
  EXPECT_EQ(d.GetPathPDF(), home.path() + u"/pdf/"_s); // default beside the application
  d.SetPathPDF(u"  /tmp/karvo-pdf  "_s);
  EXPECT_EQ(d.GetPathPDF(), u"/tmp/karvo-pdf/"_s); // trimmed, with its separator
  d.SetPathPDF(home.path());

  TKarvoMDFe componente;
  // A manifest is added so the CNPJ and issue-date rules have data to build the folder from.
  Ex::PreencherBase(componente.Manifestos().Add().MDFe(), TModalMDFe::moRodoviario);
  auto &arquivos = componente.Configuracoes().Arquivos();
  arquivos.SetSepararPorCNPJ(true);
  arquivos.SetSepararPorMes(true);
  arquivos.SetAdicionarLiteral(true);
  d.SetKarvoMDFe(&componente);
  EXPECT_EQ(d.GetPathPDF(), home.path() + u"/"_s); // rules only on request
  d.UsarSeparadorPathPDF = true;
  arquivos.SetEmissaoPathMDFe(true);
  // The CNPJ 11222333000181 gives the first level and the issue date of the fixture, 05/03/2019,
  // gives 201903. AdicionarLiteral adds MDFe. Asking for the path also creates the folders, as the
  // next line checks.
  EXPECT_EQ(d.GetPathPDF(), home.path() + u"/11222333000181/201903/MDFe/"_s);
  EXPECT_TRUE(QDir(home.path() + u"/11222333000181/201903/MDFe"_s).exists());
  arquivos.SetEmissaoPathMDFe(false);
  // Without EmissaoPathMDFe the month is taken from the current date, so the expectation is built
  // from QDate::currentDate.
  EXPECT_EQ(d.GetPathPDF(),
            home.path() + u"/11222333000181/"_s + QDate::currentDate().toString(u"yyyyMM"_s) + u"/MDFe/"_s);
  // Reached even when expectations above fail, since EXPECT does not leave the test.
  qunsetenv("KARVO_HOME");
}

// Two municipalities share ten documents, two of each of the five kinds, which is why the totals
// line reads 2 2 2 for CT-e, NF-e and MDF-e. The expected strings use single spaces because the
// text passes through Simples.
TEST_F(DAMDFeTest, RoadManifestOnOnePage)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 2, 10);
  damdfe.Site = u"www.karvo.com.br"_s;
  damdfe.Email = u"fiscal@karvo.com.br"_s;
  const QString pdf = Exportar(m);
  // The file is named after the access key followed by -mdfe.pdf.
  EXPECT_EQ(QFileInfo(pdf).fileName(), Ex::kChave + u"-mdfe.pdf"_s);
  EXPECT_EQ(FerramentasPDF::Paginas(pdf), 1);
  // Title and Keywords come from the PDF's document information; the number appears in the
  // NumeroDocumento format 000.000.123.
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Title"_s), u"DAMDFe - MDFe nº 000.000.123"_s);
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Keywords"_s),
            u"Número:000.000.123; Data de emissão: 05/03/2019; CNPJ: 11222333000181"_s);

  const QString t = Simples(FerramentasPDF::Texto(pdf));
  for (const QString &esperado : {
           u"TRANSPORTES KARVO DE CARGAS LTDA"_s,
           u"RUA DAS PALMEIRAS, 1500"_s,
           u"GALPÃO 3"_s,
           u"DISTRITO INDUSTRIAL"_s,
           u"CEP: 01310-100 - SÃO PAULO - SP"_s,
           u"CNPJ: 11.222.333/0001-81"_s,
           u"INSCRIÇÃO ESTADUAL: 111222333444"_s,
           u"TELEFONE: (11)3333-4444"_s,
           u"SITE: www.karvo.com.br"_s,
           u"E-MAIL: fiscal@karvo.com.br"_s,
           u"DAMDFE"_s,
           u"Documento Auxiliar de Manifesto Eletrônico"_s,
           u"Controle do Fisco"_s,
           u"Chave de acesso"_s,
           u"3519 0311 2223 3300 0181 5800 1000 0001 2310 0000 1234"_s,
           u"PROTOCOLO DE AUTORIZAÇÃO DE USO"_s,
           u"935190000012345 05/03/2019 14:10:00"_s,
           u"MODELO"_s, u"SÉRIE"_s, u"NÚMERO"_s, u"FOLHA"_s, u"DATA E HORA DE EMISSÃO"_s,
           u"UF Carrega"_s, u"UF Descar."_s,
           u"58 001 000.000.123 1/1 05/03/2019 14:07:09 SP RJ"_s,
           u"Veículo"_s, u"Placa"_s, u"RNTRC"_s,
           u"ABC-1D23 87654321"_s,
           u"DEF-4567 55554444"_s,
           u"GHI-8J90 12345678"_s, // the carrier's RNTRC of layout 3.00
           u"Condutor"_s,
           u"123.456.789-09 JOÃO DA SILVA"_s,
           u"012.345.678-90 MARIA SOUZA"_s,
           u"Vale Pedágio"_s, u"Responsável CNPJ"_s, u"Fornecedor CNPJ"_s, u"N. Comprovante"_s,
           u"11.222.333/0001-81 04.932.216/0001-46 000123456"_s,
           u"MODAL RODOVIÁRIO DE CARGA"_s,
           u"QTDE CT-e"_s, u"QTDE NF-e"_s, u"QTDE MDF-e"_s, u"PESO TOTAL (Kg)"_s, u"VALOR DA MERCADORIA R$"_s,
           u"2 2 2 1.234,5000 10.500,00"_s,
           u"RELAÇÃO DOS DOCUMENTOS FISCAIS ELETRÔNICOS"_s,
           u"TP DOC. CNPJ/CPF EMITENTE SÉRIE/NRO. DOCUMENTO TP DOC. CNPJ/CPF EMITENTE SÉRIE/NRO. DOCUMENTO"_s,
           u"Município CIDADE DE DESCARGA 1"_s,
           u"Município CIDADE DE DESCARGA 2"_s,
           u"CT 11.222.333/0001-81 - 2-3"_s,
           u"NF 99.888.777/0001-66 - 3-4"_s,
           u"Observação"_s,
           u"Carga frágil"_s,
           u"Manter em local seco"_s,
           u"Entregar até as 18h"_s,
           u"USUÁRIO: OPERADOR"_s,
           u"Desenvolvido por Karvo MDF-e"_s,
       }) {
    EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString();
  }
  // The printing time differs on every run, so only its shape dd/MM/yyyy HH:mm is checked.
  EXPECT_TRUE(t.contains(QRegularExpression(u"DATA E HORA DA IMPRESSÃO: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"_s)));
  EXPECT_FALSE(t.contains(u"MDF-e CANCELADO"_s));
  // Documents in the order CT-e, CT, NF-e, NF, MDF-e within a municipality,
  // two a line: municipality 1 got documents 1, 3, 5, 7, 9 (CT-e, CT, MDF-e,
  // NF-e, NF) and prints CT-e|CT, NF-e|NF, MDF-e.
  const qsizetype mun1 = t.indexOf(u"CIDADE DE DESCARGA 1"_s);
  // indexOf returns -1 for a missing heading; ASSERT_LT stops the test then, or when the order is
  // reversed, before mid is taken.
  const qsizetype mun2 = t.indexOf(u"CIDADE DE DESCARGA 2"_s);
  ASSERT_LT(mun1, mun2);
  // Text from municipality 1's heading up to municipality 2's, so the checks below cannot be met
  // by municipality 2's documents.
  const QString bloco1 = t.mid(mun1, mun2 - mun1);
  // With two documents a line, the CT-e key is followed on the same line by the CT entry.
  EXPECT_TRUE(bloco1.contains(u"CT-e "_s + F::ChaveEmGrupos(Ex::ChaveDocumento(57, 1)) + u" CT "_s))
      << bloco1.toStdString();
  EXPECT_TRUE(bloco1.contains(u"NF-e "_s + F::ChaveEmGrupos(Ex::ChaveDocumento(55, 7)) + u" NF "_s));
  EXPECT_TRUE(bloco1.contains(u"MDF-e "_s + F::ChaveEmGrupos(Ex::ChaveDocumento(58, 5))));

  // The barcode reads as the access key and the QR code as the address.
  const QStringList codigos = Codigos(pdf, 1);
  // The codes are decoded from the rendered image by an external reader, not by the report code.
  EXPECT_TRUE(codigos.contains(u"CODE-128:"_s + Ex::kChave)) << codigos.join(u"|"_s).toStdString();
  EXPECT_TRUE(codigos.contains(u"QR-Code:"_s + Ex::kQRCode)) << codigos.join(u"|"_s).toStdString();
}

// Thirty municipalities and 600 documents must span at least three pages. Headings and document
// kinds are counted page by page, and the totals must be exactly 30 and 600, so page breaks
// neither drop nor repeat entries. The bands for every page, the first page only and the last page
// only are checked on each page.
TEST_F(DAMDFeTest, ManyMunicipalitiesRunOverPagesWithRepeatedBands)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 30, 600);
  const QString pdf = Exportar(m);
  const int paginas = FerramentasPDF::Paginas(pdf);
  ASSERT_GE(paginas, 3);
  int documentos = 0;
  int municipios = 0;
  // Matches a kind at the start of a line or after whitespace, followed by a space. CT-e is listed
  // before CT, and CT needs a space right after it, so a CT-e entry counts once and never also as
  // CT.
  static const QRegularExpression tipo(u"(^|\\s)(CT-e|CT|NF-e|NF|MDF-e) "_s);
  for (int p = 1; p <= paginas; ++p) {
    SCOPED_TRACE(p);
    const QString t = Simples(FerramentasPDF::Texto(pdf, p));
    // Every page: manifest data and the list heading.
    EXPECT_TRUE(t.contains(u"DAMDFE"_s));
    EXPECT_TRUE(t.contains(u"3519 0311 2223 3300 0181 5800 1000 0001 2310 0000 1234"_s));
    // Page number and count as the FOLHA column prints them, for example " 2/3 " on page two of
    // three; the spaces around it stop 1/3 from matching inside 11/3.
    EXPECT_TRUE(t.contains(u" %1/%2 "_s.arg(p).arg(paginas)));
    EXPECT_TRUE(t.contains(u"RELAÇÃO DOS DOCUMENTOS FISCAIS ELETRÔNICOS"_s));
    // First page only: road, modal title and totals.
    EXPECT_EQ(t.contains(u"Vale Pedágio"_s), p == 1);
    EXPECT_EQ(t.contains(u"MODAL RODOVIÁRIO DE CARGA"_s), p == 1);
    EXPECT_EQ(t.contains(u"QTDE CT-e"_s), p == 1);
    // Last page only: the observation footer.
    EXPECT_EQ(t.contains(u"Observação"_s), p == paginas);
    EXPECT_EQ(t.contains(u"Desenvolvido por"_s), p == paginas);
    municipios += int(t.count(u"Município CIDADE DE DESCARGA"_s));
    for (const QString &linha : t.split(QLatin1Char('\n'))) {
      if (linha.contains(u"QTDE"_s)) // the totals' captions name the kinds too
        continue;
      auto it = tipo.globalMatch(linha);
      while (it.hasNext()) {
        it.next();
        ++documentos;
      }
    }
  }
  EXPECT_EQ(municipios, 30);
  EXPECT_EQ(documentos, 600);
  // Page 2 is read to show that the barcode and QR code repeat beyond the first page.
  const QStringList codigos = Codigos(pdf, 2);
  EXPECT_TRUE(codigos.contains(u"CODE-128:"_s + Ex::kChave)) << codigos.join(u"|"_s).toStdString();
  EXPECT_TRUE(codigos.contains(u"QR-Code:"_s + Ex::kQRCode));
}

struct CasoModal
{
  const char *nome;
  // Fills the whole manifest for one modal; the ManifestosExemplo functions fit this signature
  // directly.
  void (*preencher)(TMDFe &);
  const char *titulo;
  // Further texts that must appear; empty for the air and rail cases.
  std::vector<const char *> presentes;
};

class ModalTest : public DAMDFeTest, public ::testing::WithParamInterface<CasoModal>
{
};

// Each non-road modal fits on one page, prints its own title and band texts and never the road
// vehicle band, and only the waterway case shows the vessel code. The NF-e key built from seed 1
// appears in every case, so the document list prints whatever the modal.
TEST_P(ModalTest, PrintsItsTitleAndOnlyItsBands)
{
  TMDFe m;
  GetParam().preencher(m);
  const QString pdf = Exportar(m);
  EXPECT_EQ(FerramentasPDF::Paginas(pdf), 1);
  const QString t = Simples(FerramentasPDF::Texto(pdf));
  EXPECT_TRUE(t.contains(QString::fromUtf8(GetParam().titulo)));
  for (const char *p : GetParam().presentes)
    EXPECT_TRUE(t.contains(QString::fromUtf8(p))) << p;
  EXPECT_FALSE(t.contains(u"Veículo"_s)); // the road band is for road manifests
  EXPECT_EQ(t.contains(u"Código da Embarcação"_s), m.Ide.modal == TModalMDFe::moAquaviario);
  EXPECT_TRUE(t.contains(u"NF-e "_s + F::ChaveEmGrupos(Ex::ChaveDocumento(55, 1))));
  const QStringList codigos = Codigos(pdf, 1);
  EXPECT_TRUE(codigos.contains(u"CODE-128:"_s + Ex::kChave));
}

INSTANTIATE_TEST_SUITE_P(
    Modais, ModalTest,
    ::testing::Values(CasoModal{"Air", Ex::PreencherAereo, "MODAL AÉREO DE CARGA", {}},
                      CasoModal{"Waterway", Ex::PreencherAquaviario, "MODAL AQUAVIÁRIO DE CARGA",
                                {"Código da Embarcação", "EMB-0042", "Nome da Embarcação", "NAVIO ESTRELA DO MAR",
                                 "Nome do Terminal de Carregamento", "Nome do Terminal de Descarregamento",
                                 "TC001 TERMINAL PORTUÁRIO DE SANTOS", "TD009 TERMINAL DO CAJU",
                                 "TC002 TERMINAL DO GUARUJÁ"}},
                      CasoModal{"Rail", Ex::PreencherFerroviario, "MODAL FERROVIÁRIO DE CARGA", {}}),
    [](const auto &info) { return std::string(info.param.nome); });

// A manifest issued in contingency and not yet approved: the sentence with
// its issue time (not the printing time); approved later, the protocol.
TEST_F(DAMDFeTest, ContingencyPrintsTheSentenceInsteadOfTheProtocol)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 2);
  m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
  m.Ide.dhEmi = QDateTime(QDate(2026, 12, 5), QTime(14, 30, 12));
  // The protocol is kept so the second half can restore it. The ASSERT checks that the fixture has
  // one, because without it the second half would prove nothing.
  const QString protocolo = m.procMDFe.nProt;
  ASSERT_FALSE(protocolo.isEmpty());
  // An empty protocol number is what makes this a contingency manifest that is not yet approved.
  m.procMDFe.nProt.clear();
  const QString t = Simples(FerramentasPDF::Texto(Exportar(m)));
  EXPECT_TRUE(t.contains(u"Impressão em contingência. Obrigatória a autorização em 168 horas"_s));
  // The issue time 14:30:12 prints without seconds, as 14:30.
  EXPECT_TRUE(t.contains(u"Emissão (05/12/2026 14:30)"_s)) << t.toStdString();

  m.procMDFe.nProt = protocolo;
  const QString aprovado = Simples(FerramentasPDF::Texto(Exportar(m)));
  EXPECT_FALSE(aprovado.contains(u"Impressão em contingência"_s));
  EXPECT_TRUE(aprovado.contains(protocolo));
}

struct CasoStatusContingencia
{
  const char *nome;
  TpcnTipoAmbiente tpAmb;
  int cStat;
  const char *esperado;
};

class StatusContingenciaTest : public ::testing::TestWithParam<CasoStatusContingencia>
{
};

// Under teContingencia, cStat 0 gives the contingency text instead of the not-sent text of
// StatusTest. The test environment still takes precedence, and an approved manifest gets no
// status.
TEST_P(StatusContingenciaTest, FooterOfAContingencyManifest)
{
  const CasoStatusContingencia &c = GetParam();
  TMDFe m;
  Ex::PreencherBase(m, TModalMDFe::moRodoviario);
  m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
  m.Ide.tpAmb = c.tpAmb;
  m.procMDFe.cStat = c.cStat;
  // Default options: neither the cancelled nor the closed flag is set.
  EXPECT_EQ(TfrlDAMDFeRLRetrato(m, TOpcoesDAMDFe()).TextoStatus(), QString::fromUtf8(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, StatusContingenciaTest,
    ::testing::Values(
        CasoStatusContingencia{"NotYetSent", TpcnTipoAmbiente::taProducao, 0, "EMISSÃO EM CONTINGÊNCIA"},
        CasoStatusContingencia{"TestEnvironmentWins", TpcnTipoAmbiente::taHomologacao, 0,
                               "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"},
        CasoStatusContingencia{"Approved", TpcnTipoAmbiente::taProducao, 100, ""}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(DAMDFeTest, ProtocolTextSettingReplacesTheStoredProtocol)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 2);
  TKarvoMDFeDAMDFeClass::SetProtocoloMDFe(u"PROTOCOLO MANUAL 999"_s);
  const QString t = Simples(FerramentasPDF::Texto(Exportar(m)));
  // The class-level text replaces the protocol number stored in the manifest, and that number no
  // longer appears.
  EXPECT_TRUE(t.contains(u"PROTOCOLO MANUAL 999"_s));
  EXPECT_FALSE(t.contains(u"935190000012345"_s));
}

TEST_F(DAMDFeTest, StatusAndEmptyObservationOnThePage)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 2);
  // cStat 101 alone, with no option flags set, puts the cancelled status on the page.
  m.procMDFe.cStat = 101;
  // An empty observation still prints its heading.
  m.infAdic.infCpl.clear();
  m.procMDFe.dhRecbto = QDateTime();
  const QString pdf = Exportar(m);
  const QString t = Simples(FerramentasPDF::Texto(pdf));
  EXPECT_TRUE(t.contains(u"MDF-e CANCELADO"_s));
  EXPECT_TRUE(t.contains(u"Observação"_s));
  EXPECT_TRUE(t.contains(u"935190000012345"_s));
  // With a receipt time, the number would be followed by a date starting with 0, as in 05/03/2019;
  // without one, nothing follows it.
  EXPECT_FALSE(t.contains(u"935190000012345 0"_s)); // nothing after the number without a receipt time
}

TEST_F(DAMDFeTest, LogoFromFileFromDataOrNone)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 2);
  QImage img(120, 120, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString arquivo = dir.filePath(u"logo.png"_s);
  ASSERT_TRUE(img.save(arquivo));

  damdfe.Logo = arquivo;
  // pdfimages counts exactly one embedded image when the logo comes from a file path.
  EXPECT_EQ(FerramentasPDF::Imagens(Exportar(m)), 1);

  QByteArray dados;
  QBuffer buffer(&dados);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "BMP");
  // fromLatin1 maps each byte to one character, so the BMP bytes travel in the string field, and
  // the test expects the component to draw them as an image.
  damdfe.Logo = QString::fromLatin1(dados);
  EXPECT_EQ(FerramentasPDF::Imagens(Exportar(m)), 1);

  damdfe.Logo = arquivo;
  damdfe.ExpandirLogoMarca = true; // the logo replaces the name and address
  const QString pdf = Exportar(m);
  EXPECT_EQ(FerramentasPDF::Imagens(pdf), 1);
  EXPECT_FALSE(FerramentasPDF::Texto(pdf).contains(u"RUA DAS PALMEIRAS"_s));
  // Reset so the last export shows the name and address again.
  damdfe.ExpandirLogoMarca = false;

  // A string that is neither a file nor image data: the export still succeeds, with no image and
  // the usual name and address.
  damdfe.Logo = u"não é imagem nem arquivo"_s;
  const QString semLogo = Exportar(m); // no logo and no error
  EXPECT_EQ(FerramentasPDF::Imagens(semLogo), 0);
  EXPECT_TRUE(FerramentasPDF::Texto(semLogo).contains(u"RUA DAS PALMEIRAS"_s));
}

// Two road manifests are added; the second gets its own key and number 124, so its file name and
// title differ from the first.
TEST_F(DAMDFeTest, ComponentListPrintsEveryManifestToItsOwnFile)
{
  TKarvoMDFe componente;
  for (int i = 0; i < 2; ++i)
    Ex::PreencherRodoviario(componente.Manifestos().Add().MDFe(), 1, 3);
  const QString segunda = u"35190311222333000181580010000001241000005678"_s;
  componente.Manifestos().Items(1).MDFe().infMDFe.Id = u"MDFe"_s + segunda;
  componente.Manifestos().Items(1).MDFe().Ide.nMDF = 124;
  damdfe.SetKarvoMDFe(&componente);
  // The component hands its whole list to its printing component.
  componente.Manifestos().ImprimirPDF();
  EXPECT_EQ(FerramentasPDF::CampoInfo(dir.filePath(Ex::kChave + u"-mdfe.pdf"_s), u"Title"_s),
            u"DAMDFe - MDFe nº 000.000.123"_s);
  EXPECT_EQ(FerramentasPDF::CampoInfo(dir.filePath(segunda + u"-mdfe.pdf"_s), u"Title"_s),
            u"DAMDFe - MDFe nº 000.000.124"_s);

  // And one item hands only its own manifest.
  QFile::remove(dir.filePath(Ex::kChave + u"-mdfe.pdf"_s));
  QFile::remove(dir.filePath(segunda + u"-mdfe.pdf"_s));
  componente.Manifestos().Items(1).ImprimirPDF();
  EXPECT_FALSE(QFile::exists(dir.filePath(Ex::kChave + u"-mdfe.pdf"_s)));
  EXPECT_TRUE(QFile::exists(dir.filePath(segunda + u"-mdfe.pdf"_s)));
}

TEST_F(DAMDFeTest, MissingPdfFolderIsCreated)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 1);
  // A nested folder that does not yet exist under the temporary folder; the export must create it
  // before writing.
  damdfe.SetPathPDF(dir.filePath(u"novo/pdf"_s));
  EXPECT_EQ(FerramentasPDF::Paginas(Exportar(m)), 1);
}

TEST_F(DAMDFeTest, PrinterGoesThroughDialogAndPreviewWithItsSettings)
{
  TMDFe m;
  // 200 documents over three municipalities make at least two pages.
  Ex::PreencherRodoviario(m, 3, 200);
  TVisualizadorArquivo visualizador;
  visualizador.Arquivo = dir.filePath(u"previa.pdf"_s);
  damdfe.Visualizador = &visualizador;
  damdfe.NumCopias = 0; // below one: one copy
  damdfe.ImprimirDAMDFe(&m);
  EXPECT_EQ(visualizador.Dialogos, 1);
  EXPECT_EQ(visualizador.Previews, 1);
  // The printer receives one copy even though 0 was asked.
  EXPECT_EQ(visualizador.Copias, 1);
  EXPECT_GE(FerramentasPDF::Paginas(visualizador.Arquivo), 2);
  EXPECT_TRUE(FerramentasPDF::Texto(visualizador.Arquivo).contains(u"MODAL RODOVIÁRIO DE CARGA"_s));

  damdfe.NumCopias = 3;
  // With the dialog off, Dialogos stays at 1 while a second preview runs with 3 copies.
  damdfe.PrintDialog = false;
  damdfe.ImprimirDAMDFe(&m);
  EXPECT_EQ(visualizador.Dialogos, 1);
  EXPECT_EQ(visualizador.Previews, 2);
  EXPECT_EQ(visualizador.Copias, 3);

  visualizador.AceitarDialogo = false; // cancelled dialog: nothing printed
  damdfe.PrintDialog = true;
  damdfe.ImprimirDAMDFe(&m);
  EXPECT_EQ(visualizador.Dialogos, 2);
  // Previews stays at 2, so nothing was painted after the dialog was refused.
  EXPECT_EQ(visualizador.Previews, 2);
}

// --- barcode of the access key ----------------------------------------------

struct CasoCodigoChave
{
  const char *chave;
  std::vector<int> simbolos; // start to check
  int modulos;               // start to stop, without quiet zones
};

class CodigoChaveTest : public ::testing::TestWithParam<CasoCodigoChave>
{
};

// The symbol sequence the tax administration prescribes: subset C for digit
// pairs, subset A for letters and short digit runs.
TEST_P(CodigoChaveTest, SymbolSequenceAndBars)
{
  const CasoCodigoChave &c = GetParam();
  const QList<int> simbolos = Code128ChaveAcesso::Simbolos(QString::fromLatin1(c.chave));
  EXPECT_EQ(std::vector<int>(simbolos.cbegin(), simbolos.cend()), c.simbolos);
  // Each symbol has six elements, three bars and three spaces, eleven modules wide, and the stop
  // has seven elements, thirteen modules wide. The first key's 31 symbols give 31 × 11 + 13 = 354
  // modules and 6 × 31 + 7 = 193 widths. The second key's 30 symbols give 343 modules and the
  // third key's 24 give 277.
  const QList<int> larguras = Code128ChaveAcesso::Larguras(simbolos);
  int total = 0;
  for (int l : larguras)
    total += l;
  EXPECT_EQ(total, c.modulos);
  EXPECT_EQ(larguras.size(), 6 * simbolos.size() + 7);

  // The element draws exactly those bars, with ten quiet modules each side.
  const TCodigoBarras codigo(QRectF(0, 0, 100, 12), TTipoCodigoBarras::Code128, QByteArray(c.chave));
  // Ten quiet modules on each side: 354 + 20 = 374 for the first key.
  EXPECT_EQ(codigo.Tamanho.width(), c.modulos + 20);
  // Widths alternate bar and space, starting and ending with a bar, so the odd count of 193 holds
  // (193 + 1) / 2 = 97 bars.
  ASSERT_EQ(codigo.Modulos.size(), (larguras.size() + 1) / 2);
  EXPECT_EQ(codigo.Modulos.first().x(), 10);
  EXPECT_EQ(codigo.Modulos.first().width(), larguras.first());
  // The last bar closes the stop pattern, so it ends exactly at the left quiet zone plus the code
  // width.
  EXPECT_EQ(codigo.Modulos.last().x() + codigo.Modulos.last().width(), c.modulos + 10);
}

INSTANTIATE_TEST_SUITE_P(
    Chaves, CodigoChaveTest,
    ::testing::Values(CasoCodigoChave{"35261212ABC34501DE35580010000001231000000012",
                                      {105, 35, 26, 12, 12, 101, 33, 34, 35, 19, 99, 45, 1,  101, 36, 37,
                                       99,  35, 58, 0,  10, 0,   0,  1,  23, 10, 0,  0,  0,  12,  39},
                                      354},
                      CasoCodigoChave{"520604VL1J4ZDW000163580120000007801267301616",
                                      {105, 52, 6, 4, 101, 54, 44, 17, 42, 20, 58, 36, 55, 99, 0,
                                       1,   63, 58, 1, 20,  0,  0,  7,  80, 12, 67, 30, 16, 16, 32},
                                      343},
                      CasoCodigoChave{"35190312345678000195580010000001231000000010",
                                      {105, 35, 19, 3, 12, 34, 56, 78, 0, 1, 95, 58,
                                       0,   10, 0,  0, 1,  23, 10, 0,  0, 0, 10, 10},
                                      277}));

// Simbolos returns an empty list for a 43-character string, for lower-case letters and for a
// letter where the accepted keys hold a digit. Larguras gives no widths for a two-symbol list or
// an empty one.
TEST(CodigoChave, NotAKeyHasNoSequence)
{
  EXPECT_TRUE(Code128ChaveAcesso::Simbolos(u"3526121ABC34501DE35580010000001231000000012"_s).isEmpty());
  EXPECT_TRUE(Code128ChaveAcesso::Simbolos(u"35261212abc34501de35580010000001231000000012"_s).isEmpty());
  EXPECT_TRUE(Code128ChaveAcesso::Simbolos(u"3526A212ABC34501DE35580010000001231000000012"_s).isEmpty());
  EXPECT_TRUE(Code128ChaveAcesso::Larguras({105, 106}).isEmpty());
  EXPECT_TRUE(Code128ChaveAcesso::Larguras({}).isEmpty());
}

// The DAMDFE of an emitter whose CNPJ holds letters: the key with its letters
// in groups of four, the CNPJs in their printed form, and a barcode that an
// independent reader decodes as the key.
TEST_F(DAMDFeTest, KeyWithLettersIsPrintedAndItsBarcodeReads)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 4);
  const QString chave = u"35261212ABC34501DE35580010000001231000000012"_s;
  m.infMDFe.Id = u"MDFe"_s + chave;
  m.emit.CNPJCPF = u"12ABC34501DE35"_s;
  m.infMDFeSupl.qrCodMDFe = u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + chave + u"&tpAmb=1"_s;
  // A CT-e key with letters is added to the fixture's first unloading municipality and prints in
  // groups of four, like the manifest key.
  m.infDoc.infMunDescarga[0].infCTe.Add().chCTe = u"520604VL1J4ZDW000163570120000007801267301616"_s;
  // Added to the newer voucher list beside the fixture's own voucher. Payer and supplier both hold
  // letters and keep the CNPJ mask, so 00000000E08G12 becomes 00.000.000/E08G-12.
  auto &vale = m.rodo.infANTT.valePed.disp.Add();
  vale.CNPJForn = u"00000000E08G12"_s;
  vale.CNPJPg = u"VL1J4ZDW000163"_s;
  vale.nCompra = u"888"_s;
  const QString pdf = Exportar(m);
  EXPECT_EQ(QFileInfo(pdf).fileName(), chave + u"-mdfe.pdf"_s);
  const QString t = Simples(FerramentasPDF::Texto(pdf));
  EXPECT_TRUE(t.contains(u"3526 1212 ABC3 4501 DE35 5800 1000 0001 2310 0000 0012"_s)) << t.toStdString();
  EXPECT_TRUE(t.contains(u"CNPJ: 12.ABC.345/01DE-35"_s));
  EXPECT_TRUE(t.contains(u"CT-e 5206 04VL 1J4Z DW00 0163 5701 2000 0007 8012 6730 1616"_s));
  EXPECT_TRUE(t.contains(u"VL.1J4.ZDW/0001-63 00.000.000/E08G-12 888"_s));
  const QStringList codigos = Codigos(pdf, 1);
  // The external reader decodes the key with letters from the Code 128 symbols, using the subset
  // switches that CodigoChaveTest checks.
  EXPECT_TRUE(codigos.contains(u"CODE-128:"_s + chave)) << codigos.join(u"|"_s).toStdString();
  EXPECT_TRUE(codigos.contains(u"QR-Code:"_s + m.infMDFeSupl.qrCodMDFe)) << codigos.join(u"|"_s).toStdString();
}

TEST_F(DAMDFeTest, TollVoucherPayerKeepsTheMaskOfItsNumber)
{
  TMDFe m;
  Ex::PreencherRodoviario(m, 1, 1);
  auto &v = m.rodo.infANTT.valePed.disp.Add();
  v.CNPJForn = u"04932216000146"_s;
  // An eleven-digit payer takes the CPF mask and prints first in its row, before the supplier CNPJ
  // and the voucher number.
  v.CNPJPg = u"12345678909"_s; // a person pays
  v.nCompra = u"777"_s;
  const QString t = Simples(FerramentasPDF::Texto(Exportar(m)));
  EXPECT_TRUE(t.contains(u"123.456.789-09 04.932.216/0001-46 777"_s));
  EXPECT_TRUE(t.contains(u"11.222.333/0001-81 04.932.216/0001-46 000123456"_s));

  auto &velho = m.rodo.valePed.disp.Add(); // the older list wins when it has items
  velho.CNPJForn = u"11222333000181"_s;
  velho.CNPJPg = u"99888777000166"_s;
  velho.nCompra = u"555"_s;
  const QString t2 = Simples(FerramentasPDF::Texto(Exportar(m)));
  // The older list's row also prints payer then supplier: 99.888.777/0001-66 before
  // 11.222.333/0001-81.
  EXPECT_TRUE(t2.contains(u"99.888.777/0001-66 11.222.333/0001-81 555"_s));
  EXPECT_FALSE(t2.contains(u"123.456.789-09 04.932.216/0001-46"_s));
  // The fixture's own voucher, number 000123456, is in the newer list and disappears with it.
  EXPECT_FALSE(t2.contains(u"000123456"_s));
}

