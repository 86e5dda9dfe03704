// The event report: cancellation, closing and driver inclusion printed from
// the manifest component's event list, read back with pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <functional>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "FerramentasPDF.h"
#include "ManifestosExemplo.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TRelatorio.h"
#include "printing/TfrmMDFeDAEventoRLRetrato.h"

using namespace Qt::Literals::StringLiterals;
namespace Ex = ManifestosExemplo;

namespace
{

// Collapses each run of spaces or tabs into one space, so the column padding that pdftotext
// inserts does not break substring checks; newlines stay, so an expectation that spans two printed
// lines still fails.
QString Simples(QString t)
{
  // Static, so the pattern is compiled once and shared by every call.
  static const QRegularExpression espacos(u"[ \\t]+"_s);
  return t.replace(espacos, u" "_s);
}

// Appends an event to the component's event list with a fixed author, organ and dates and a
// registered return (status 135 and a protocol). Returns a reference to the new item so the caller
// can fill the detail for that kind of event.
TInfEventoCollectionItem &NovoEvento(TKarvoMDFe &c, TpcnTpEvento tipo, const QString &codigo, int seq)
{
  auto &e = c.EventoMDFe().Evento.Add();
  e.InfEvento.tpEvento = tipo;
  e.InfEvento.chMDFe = Ex::kChave;
  e.InfEvento.CNPJCPF = u"11222333000181"_s;
  e.InfEvento.nSeqEvento = seq;
  e.InfEvento.setcOrgao(35);
  e.InfEvento.dhEvento = QDateTime(QDate(2019, 3, 6), QTime(8, 30, 0));
  // The Id is "ID", the event code, the key and the sequence padded to two digits; for code 110112
  // and sequence 1 it ends in "01". The PDF file name is built from this Id without its "ID"
  // prefix.
  e.InfEvento.Id = u"ID"_s + codigo + Ex::kChave + QString::number(seq).rightJustified(2, QLatin1Char('0'));
  e.RetInfEvento.chMDFe = Ex::kChave;
  e.RetInfEvento.nSeqEvento = seq;
  // These return fields are what the report prints as "135 - Evento registrado..." and as the
  // protocol followed by the registration time.
  e.RetInfEvento.cStat = 135;
  e.RetInfEvento.xMotivo = u"Evento registrado e vinculado a MDF-e"_s;
  e.RetInfEvento.nProt = u"935190000099999"_s;
  e.RetInfEvento.dhRegEvento = QDateTime(QDate(2019, 3, 6), QTime(8, 31, 5));
  return e;
}

// Each test gets its own temporary directory for the PDFs and a printer wired to the component, so
// ImprimirEVENTOPDF prints the events the test appended to the component's list.
class EventoTest : public ::testing::Test
{
protected:
  QTemporaryDir dir;
  TKarvoMDFe componente;
  TKarvoMDFeDAMDFeRL damdfe;

  void SetUp() override
  {
    damdfe.SetPathPDF(dir.path());
    // Printed together as "Karvo MDF-e - OPERADOR" at the foot of the report.
    damdfe.Sistema = u"Karvo MDF-e"_s;
    damdfe.Usuario = u"OPERADOR"_s;
    // Without this link the printer has no event list and no manifest list to read.
    damdfe.SetKarvoMDFe(&componente);
  }

  // Looks up the file written for one event, checks that it has a single page and returns its
  // normalized text; the page check is an EXPECT, so the text is still returned and checked when
  // that check fails.
  QString Texto(const TInfEventoCollectionItem &e)
  {
    const QString pdf = damdfe.ArquivoPDFEvento(e);
    EXPECT_EQ(FerramentasPDF::Paginas(pdf), 1) << pdf.toStdString();
    return Simples(FerramentasPDF::Texto(pdf));
  }
};

} // namespace

// The base class prints nothing: its ImprimirEVENTOPDF throws an exception naming the operation,
// and FAIL is reached only if no exception comes.
TEST(EventoClass, BaseNamesTheOperation)
{
  TKarvoMDFeDAMDFeClass base;
  try {
    base.ImprimirEVENTOPDF();
    FAIL() << "no error";
  } catch (const EKarvoDFeException &e) {
    EXPECT_EQ(e.Message(), u"ImprimirEVENTOPDF"_s);
  }
}

TEST_F(EventoTest, ClosingWithItsManifest)
{
  // With a manifest in the list, the report can find the one the event refers to and print the
  // manifest and emitter boxes.
  Ex::PreencherRodoviario(componente.Manifestos().Add().MDFe(), 1, 2);
  auto &e = NovoEvento(componente, TpcnTpEvento::teEncerramento, u"110112"_s, 1);
  e.InfEvento.detEvento.nProt = u"935190000012345"_s;
  e.InfEvento.detEvento.dtEnc = QDate(2019, 3, 6);
  e.InfEvento.detEvento.cUF = 33;
  e.InfEvento.detEvento.cMun = 3304557;
  // Prints every event of the list; the next line only computes where this event's file was
  // written.
  damdfe.ImprimirEVENTOPDF();
  const QString pdf = damdfe.ArquivoPDFEvento(e);
  EXPECT_EQ(QFileInfo(pdf).fileName(), u"110112"_s + Ex::kChave + u"01-procEventoMDFe.pdf"_s);
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Title"_s), u"DAMDFe EVENTO - MDFe "_s + Ex::kChave);
  // The keywords take the event's sequence grouped in threes, the event date and the unformatted
  // author CNPJ, not the manifest number 000.000.123 that the body shows.
  EXPECT_EQ(FerramentasPDF::CampoInfo(pdf, u"Keywords"_s),
            u"Número: 000.000.001; Data de emissão: 06/03/2019; CNPJ: 11222333000181"_s);
  const QString t = Texto(e);
  EXPECT_EQ(t.count(u"ENCERRAMENTO"_s), 3); // title, event box, and the authenticity line
  for (const QString &s : {
           u"Não possui valor fiscal, simples representação do Encerramento indicado abaixo."_s,
           u"CONSULTE A AUTENTICIDADE DO ENCERRAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s,
           u"MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS- MDF-e"_s,
           u"000.000.123"_s,
           u"05/03/2019 14:07:09"_s,
           u"3519 0311 2223 3300 0181 5800 1000 0001 2310 0000 1234"_s,
           u"EMITENTE"_s,
           u"TRANSPORTES KARVO DE CARGAS LTDA"_s,
           u"11.222.333/0001-81"_s,
           u"RUA DAS PALMEIRAS, 1500"_s,
           u"01310-100"_s,
           u"SÃO PAULO - SP"_s,
           u"(11)3333-4444"_s,
           u"PRODUÇÃO"_s,
           u"06/03/2019 08:30:00"_s,
           u"135 - Evento registrado e vinculado a MDF-e"_s,
           u"935190000099999 06/03/2019 08:31:05"_s,
           u"DESCRIÇÃO"_s,
           u"Protocolo do MDFe Encerrado: 935190000012345"_s,
           u"Data do Encerramento : 06/03/2019"_s,
           u"Código da UF : 33"_s,
           u"Código do Município : 3304557"_s,
           u"Karvo MDF-e - OPERADOR"_s,
       })
    EXPECT_TRUE(t.contains(s)) << s.toStdString();
  // tpAmb is left at its default here and the body shows PRODUÇÃO, so no test-environment warning
  // is printed.
  EXPECT_FALSE(t.contains(u"SEM VALOR FISCAL"_s));
}

// The Id is replaced after NovoEvento while chMDFe keeps the sample key, so the expected name
// shows that the file name follows the Id and keeps its letters as written.
TEST_F(EventoTest, FileOfAnEventOnAKeyWithLettersKeepsThem)
{
  auto &e = NovoEvento(componente, TpcnTpEvento::teCancelamento, u"110111"_s, 1);
  const QString chave = u"35261212ABC34501DE35580010000001231000000012"_s;
  e.InfEvento.Id = u"ID110111"_s + chave + u"01"_s;
  EXPECT_EQ(QFileInfo(damdfe.ArquivoPDFEvento(e)).fileName(), u"110111"_s + chave + u"01-procEventoMDFe.pdf"_s);
}

TEST_F(EventoTest, CancellationInTestEnvironmentWithoutManifest)
{
  auto &e = NovoEvento(componente, TpcnTpEvento::teCancelamento, u"110111"_s, 1);
  // The homologation environment prints both the short and the long warning that the document has
  // no fiscal value.
  e.InfEvento.tpAmb = TpcnTipoAmbiente::taHomologacao;
  e.InfEvento.detEvento.nProt = u"935190000012345"_s;
  e.InfEvento.detEvento.xJust = u"Erro na digitação dos dados do veículo"_s;
  // With both cleared, the footer still ends with the dash that would separate them, as the last
  // pattern checks.
  damdfe.Sistema.clear();
  damdfe.Usuario.clear();
  damdfe.ImprimirEVENTOPDF();
  const QString t = Texto(e);
  EXPECT_TRUE(t.contains(u"CANCELAMENTO"_s));
  EXPECT_TRUE(t.contains(u"HOMOLOGAÇÃO - SEM VALOR FISCAL"_s));
  EXPECT_TRUE(t.contains(u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s));
  EXPECT_TRUE(t.contains(u"Protocolo do MDFe Cancelado: 935190000012345"_s));
  EXPECT_TRUE(t.contains(u"Motivo do Cancelamento : Erro na digitação dos dados do veículo"_s));
  // No manifest in the list: no manifest and no emitter box.
  EXPECT_FALSE(t.contains(u"MANIFESTO ELETRÔNICO"_s));
  EXPECT_FALSE(t.contains(u"EMITENTE"_s));
  // The pattern allows only digits, slashes, colons and spaces between "IMPRESSÃO:" and the final
  // dash, so any leftover system or user text on that line would fail it.
  EXPECT_TRUE(t.contains(QRegularExpression(u"IMPRESSÃO: [0-9/: ]+ -\\s*$"_s, QRegularExpression::MultilineOption))); // separator kept
}

// One ImprimirEVENTOPDF call writes a file for each event in the list; sequences 2 and 3 give the
// two events different Ids and so different files.
TEST_F(EventoTest, EveryEventOfTheListDriverInclusionAndUnknownKind)
{
  Ex::PreencherRodoviario(componente.Manifestos().Add().MDFe(), 1, 2);
  auto &inclusao = NovoEvento(componente, TpcnTpEvento::teInclusaoCondutor, u"110114"_s, 2);
  inclusao.InfEvento.detEvento.CPF = u"12345678909"_s;
  inclusao.InfEvento.detEvento.xNome = u"PEDRO ALVES"_s;
  auto &outro = NovoEvento(componente, TpcnTpEvento::teCCe, u"110110"_s, 3);
  // This key matches no manifest, so the report has no emitter to show, which the last check
  // confirms.
  outro.InfEvento.chMDFe = u"35190311222333000181580010000009991000009999"_s; // not in the list
  damdfe.ImprimirEVENTOPDF();
  const QString t1 = Texto(inclusao);
  EXPECT_TRUE(t1.contains(u"INCLUSÃO DE CONDUTOR"_s));
  EXPECT_TRUE(t1.contains(u"Dados do Motorista"_s));
  EXPECT_TRUE(t1.contains(u"CPF : 12345678909"_s));
  EXPECT_TRUE(t1.contains(u"Nome: PEDRO ALVES"_s));
  EXPECT_TRUE(t1.contains(u"EMITENTE"_s));
  const QString t2 = Texto(outro);
  EXPECT_TRUE(t2.contains(u"CARTA DE CORREÇÃO ELETRÔNICA"_s));
  // Simples keeps newlines, so this checks that for this kind no line ends with the description
  // heading.
  EXPECT_FALSE(t2.contains(u"DESCRIÇÃO\n"_s));
  EXPECT_FALSE(t2.contains(u"EMITENTE"_s));
}

// Builds the event report directly, with no component and default options, and checks only the
// title, which groups sequence 1 as 000.000.001.
TEST(EventoRelatorio, TitleIsTheGroupedSequence)
{
  TInfEventoCollectionItem e;
  e.InfEvento.nSeqEvento = 1;
  TOpcoesDAMDFe opcoes;
  EXPECT_EQ(TfrmMDFeDAEventoRLRetrato(e, nullptr, opcoes).Montar()->Titulo, u"Evento: 000.000.001"_s);
}

namespace
{
// One of today's events, its details filled, and the texts its PDF must show.
struct TCasoEventoHoje
{
  // Used as the gtest parameter name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Nome;
  TpcnTpEvento Tipo;
  // A UTF-16 literal, turned into a QString when the Id is built.
  const char16_t* Codigo;
  // Fills the detail for this kind of event; it is called after nProt is set, so a case can
  // override it.
  std::function<void(TDetEvento&)> Detalhe;
  // Substrings that must each appear in the normalized text.
  QStringList Textos;
};

// Fills one payment whose components 1200.5 + 50 add up to the contract value 1250.5, paid in a
// single installment, so the contract line and the installment line both show 1.250,50.
void PagamentoDeTeste(TinfPagCollectionItem& p)
{
  p.xNome = u"CONTRATANTE DO FRETE"_s;
  p.CNPJCPF = u"11444777000161"_s;
  auto& c1 = p.Comp.Add();
  c1.tpComp = TTipoCompMDFe::tcpFrete;
  c1.vComp = 1200.5;
  auto& c2 = p.Comp.Add();
  c2.tpComp = TTipoCompMDFe::tcpValePedagio;
  c2.vComp = 50;
  p.vContrato = 1250.5;
  p.indPag = TIndPagMDFe::ipPrazo;
  auto& parcela = p.infPrazo.Add();
  parcela.nParcela = 1;
  parcela.dVenc = QDate(2019, 4, 10);
  parcela.vParcela = 1250.5;
  p.infBanc.codBanco = u"001"_s;
  p.infBanc.codAgencia = u"1234"_s;
}

// Adds a case parameter to the event fixture, so each case gets its own directory, component and
// printer.
class EventosDeHoje : public EventoTest, public ::testing::WithParamInterface<TCasoEventoHoje>
{
};
} // namespace

TEST_P(EventosDeHoje, PrintEachWithItsDetail)
{
  // Each case prints a single event with sequence 1 against one manifest, so Texto finds exactly
  // the file written for it.
  Ex::PreencherRodoviario(componente.Manifestos().Add().MDFe(), 1, 2);
  auto& e = NovoEvento(componente, GetParam().Tipo, QString::fromUtf16(GetParam().Codigo), 1);
  e.InfEvento.detEvento.nProt = u"935190000012345"_s;
  GetParam().Detalhe(e.InfEvento.detEvento);
  damdfe.ImprimirEVENTOPDF();
  const QString t = Texto(e);
  for (const QString& s : GetParam().Textos)
    EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.toStdString();
}

// Each case's Nome becomes the test name, through the last argument.
INSTANTIATE_TEST_SUITE_P(
  Tipos, EventosDeHoje,
  ::testing::Values(
    TCasoEventoHoje{
      "InclusaoDFe",
      TpcnTpEvento::teInclusaoDFe,
      u"110115",
      [](TDetEvento& d) {
        d.cMunCarrega = 3550308;
        d.xMunCarrega = u"SAO PAULO"_s;
        auto& doc = d.infDoc.Add();
        doc.chNFe = u"35190311222333000181550010000001231000001236"_s;
        doc.cMunDescarga = 3304557;
        doc.xMunDescarga = u"RIO DE JANEIRO"_s;
      },
      {u"INCLUSÃO DE DF-e"_s,
      u"Não possui valor fiscal, simples representação da Inclusão de DF-e indicada abaixo."_s,
      u"CONSULTE A AUTENTICIDADE DA INCLUSÃO DE DF-e NO SITE DA SEFAZ AUTORIZADORA."_s,
      u"Protocolo do MDFe : 935190000012345"_s, u"Município de Carregamento : 3550308 - SAO PAULO"_s,
      u"NF-e 3519 0311 2223 3300 0181 5500 1000 0001 2310 0000 1236 Descarga: 3304557 - RIO DE "
      u"JANEIRO"_s}},
    TCasoEventoHoje{"PagamentoOperacao",
            TpcnTpEvento::tePagamentoOperacao,
            u"110116",
            [](TDetEvento& d) {
              // The braces give 12 and then 3, printed as "Viagem : 3 de 12".
              d.infViagens = {12, 3};
              PagamentoDeTeste(d.infPag.Add());
            },
            {u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"_s,
            u"CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO DE TRANSPORTE NO SITE DA SEFAZ "
            u"AUTORIZADORA."_s,
            u"Viagem : 3 de 12"_s,
            u"Responsável pelo pagamento : CONTRATANTE DO FRETE - 11.444.777/0001-61"_s,
            u"Valor do contrato : 1.250,50"_s, u"Forma de pagamento : A prazo"_s,
            u"Frete: 1.200,50"_s, u"Vale-Pedágio: 50,00"_s,
            u"Parcela 001 vencimento 10/04/2019 valor 1.250,50"_s,
            u"Recebimento : Banco 001 Agência 1234"_s}},
    TCasoEventoHoje{
      "ConfirmaServMDFe",
      TpcnTpEvento::teConfirmaServMDFe,
      u"110117",
      [](TDetEvento&) {},
      {u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"_s,
      u"Não possui valor fiscal, simples representação da Confirmação do Serviço de Transporte "
      u"indicada abaixo."_s,
      u"Contratante (autor) : 11.222.333/0001-81"_s}},
    TCasoEventoHoje{
      "AlteracaoPagtoServMDFe",
      TpcnTpEvento::teAlteracaoPagtoServMDFe,
      u"110118",
      [](TDetEvento& d) {
        // Starts from the shared payment and turns it into a cash payment: the installments are
        // removed and the bank data reset, so only the PIX key is left to print as the receiving
        // method.
        PagamentoDeTeste(d.infPag.Add());
        d.infPag[0].indPag = TIndPagMDFe::ipVista;
        d.infPag[0].infPrazo.Clear();
        d.infPag[0].infBanc = {};
        d.infPag[0].infBanc.PIX = u"fiscal@contratante.com.br"_s;
      },
      {u"ALTERAÇÃO DO PAGAMENTO DO SERVIÇO"_s,
      u"CONSULTE A AUTENTICIDADE DA ALTERAÇÃO DO PAGAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s,
      u"Forma de pagamento : À vista"_s, u"Recebimento : PIX fiscal@contratante.com.br"_s}},
    TCasoEventoHoje{
      "EncerramentoPorTerceiro",
      TpcnTpEvento::teEncerramento,
      u"110112",
      [](TDetEvento& d) {
        d.dtEnc = QDate(2019, 3, 6);
        // The codes are printed exactly as given.
        d.cUF = 99;
        d.cMun = 9999999;
        d.indEncPorTerceiro = TIndicador::tiSim;
      },
      {u"Código da UF : 99"_s, u"Código do Município : 9999999"_s, u"Encerrado por terceiro : Sim"_s}}),
  [](const auto& aInfo) { return std::string(aInfo.param.Nome); });
