/*
 * Lays out the printed form of one manifest event as a portrait banded TRelatorio. Montar first
 * picks the title and two notice lines from the event type. It then appends a title band, manifest
 * and emitter boxes when a manifest is given, the event box with the return status, a description
 * band, and a footer. Boxes are built by Caixa from rows of weighted cells, and payment events get
 * their description lines from LinhasDoPagamento. The constructor only stores its arguments.
 */
#include "printing/TfrmMDFeDAEventoRLRetrato.h"

#include <algorithm>
#include <vector>

#include "fiscal/TEventoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "printing/FormatacaoDAMDFe.h"
#include "printing/TRelatorio.h"

using namespace Qt::Literals::StringLiterals;
namespace F = FormatacaoDAMDFe;

namespace
{

// Same font recipe as the DAMDFE layout: one family with a sans-serif fallback hint.
QFont Fonte(double pt, bool negrito = false)
{
  QFont f(u"Liberation Sans"_s);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pt);
  f.setBold(negrito);
  return f;
}

// One cell of a box row. Peso is the cell's share of the row width relative to the other cells in
// that row, not a size in millimetres.
struct TCampo
{
  QString Legenda;
  QString Valor;
  double Peso;
};

// A framed box: bold heading line, then rows of captioned cells.
void Caixa(TRelatorio &r, const QString &titulo, const std::vector<std::vector<TCampo>> &linhas)
{
  const double W = r.LarguraUtilMm();
  constexpr double hTitulo = 5.0, hLinha = 8.5;
  // Height is 5 + 8.5 × rows + 0.5, so a two-row box is 22.5 mm. ManterComProxima keeps each box
  // on the same page as the band after it.
  auto &b = r.AdicionarBanda(TTipoBanda::Detalhe, hTitulo + hLinha * double(linhas.size()) + 0.5);
  b.ManterComProxima = true;
  b.Bordas = unsigned(TBorda::Todas);
  b.Adicionar<TRotulo>(QRectF(0, 0, W, hTitulo), titulo, Fonte(8, true), Qt::AlignLeft | Qt::AlignVCenter);
  double y = hTitulo;
  for (const auto &linha : linhas) {
    // Each row starts with a full-width rule under the heading or under the row above.
    b.Adicionar<TLinha>(QRectF(0, y, W, 0));
    double pesos = 0;
    for (const auto &c : linha)
      pesos += c.Peso;
    double x = 0;
    for (const auto &c : linha) {
      // Example: weights 1, 1, 2 and 3 add up to 7, so with W = 190 mm the MODELO cell is ≈ 27.1
      // mm and the date cell ≈ 81.4 mm.
      const double w = W * c.Peso / pesos;
      if (x > 0)
        b.Adicionar<TLinha>(QRectF(x, y, 0, hLinha));
      b.Adicionar<TRotulo>(QRectF(x, y + 0.3, w, 3), c.Legenda, Fonte(5.5), Qt::AlignLeft | Qt::AlignVCenter);
      b.Adicionar<TRotulo>(QRectF(x, y + 3.3, w, 5), c.Valor, Fonte(8.5, true), Qt::AlignLeft | Qt::AlignVCenter);
      x += w;
    }
    y += hLinha;
  }
}

QString RotuloComponente(TTipoCompMDFe tipo)
{
  // tcpOutros and any unlisted type both print "Outros".
  switch (tipo) {
  case TTipoCompMDFe::tcpValePedagio:
    return u"Vale-Pedágio"_s;
  case TTipoCompMDFe::tcpImpostos:
    return u"Impostos, taxas e contribuições"_s;
  case TTipoCompMDFe::tcpDespesas:
    return u"Despesas"_s;
  case TTipoCompMDFe::tcpFrete:
    return u"Frete"_s;
  default:
    return u"Outros"_s;
  }
}

// The lines of one payment of a payment event.
void LinhasDoPagamento(const TinfPagCollectionItem& pag, QStringList& linhas)
{
  // A foreign id, when present, is printed as is; otherwise the CNPJ/CPF is printed formatted.
  const QString documento = pag.idEstrangeiro.isEmpty() ? F::CNPJCPF(pag.CNPJCPF) : pag.idEstrangeiro;
  linhas << u"Responsável pelo pagamento : "_s + pag.xNome + u" - "_s + documento
     << u"Valor do contrato          : "_s + F::Decimal(pag.vContrato, 2)
     << u"Forma de pagamento         : "_s +
         (pag.indPag == TIndPagMDFe::ipVista ? u"À vista"_s : u"A prazo"_s);
  // Components are indented by two spaces. Only an "Outros" component with a non-empty xComp adds
  // that text in parentheses before its value.
  for (const TCompCollectionItem& c : pag.Comp)
    linhas << u"  "_s + RotuloComponente(c.tpComp) +
           (c.tpComp == TTipoCompMDFe::tcpOutros && !c.xComp.isEmpty() ? u" ("_s + c.xComp + u")"_s
                                         : QString()) +
           u": "_s + F::Decimal(c.vComp, 2);
  for (const TinfPrazoCollectionItem& p : pag.infPrazo)
    linhas << u"  Parcela "_s + QString::number(p.nParcela).rightJustified(3, u'0') + u" vencimento "_s +
           p.dVenc.toString(u"dd/MM/yyyy"_s) + u" valor "_s + F::Decimal(p.vParcela, 2);
  const TinfBanc& b = pag.infBanc;
  QString recebimento;
  // Only one receiving method is printed, checked in this order: PIX, then the IPEF CNPJ, then
  // bank and agency.
  if (!b.PIX.isEmpty())
    recebimento = u"PIX "_s + b.PIX;
  else if (!b.CNPJIPEF.isEmpty())
    recebimento = u"IPEF "_s + F::CNPJ(b.CNPJIPEF);
  else
    recebimento = u"Banco "_s + b.codBanco + u" Agência "_s + b.codAgencia;
  linhas << u"Recebimento                : "_s + recebimento;
}

} // namespace

TfrmMDFeDAEventoRLRetrato::TfrmMDFeDAEventoRLRetrato(const TInfEventoCollectionItem &evento, const TMDFe *MDFe,
                                                     const TOpcoesDAMDFe &opcoes, const QDateTime &agora)
    : FEvento(evento), FMDFe(MDFe), FOpcoes(opcoes), FAgora(agora)
{
}

std::unique_ptr<TRelatorio> TfrmMDFeDAEventoRLRetrato::Montar() const
{
  const TInfEvento &inf = FEvento.InfEvento;
  const TRetInfEvento &ret = FEvento.RetInfEvento;
  auto r = std::make_unique<TRelatorio>();
  r->Titulo = u"Evento: "_s + F::NumeroDocumento(inf.nSeqEvento);
  r->Criador = FOpcoes.Sistema;
  r->MargensMm = QMarginsF(FOpcoes.MargemEsquerda * 10, FOpcoes.MargemSuperior * 10, FOpcoes.MargemDireita * 10,
                           FOpcoes.MargemInferior * 10);
  const double W = r->LarguraUtilMm();

  QString titulo, linha2, linha3, cabecalho;
  // Any type not listed here falls to the CC-e texts.
  switch (inf.tpEvento) {
  case TpcnTpEvento::teCancelamento:
    titulo = cabecalho = u"CANCELAMENTO"_s;
    linha2 = u"Não possui valor fiscal, simples representação do Cancelamento indicado abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::teEncerramento:
    titulo = cabecalho = u"ENCERRAMENTO"_s;
    linha2 = u"Não possui valor fiscal, simples representação do Encerramento indicado abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DO ENCERRAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::teInclusaoCondutor:
    titulo = cabecalho = u"INCLUSÃO DE CONDUTOR"_s;
    linha2 = u"Não possui valor fiscal, simples representação da Inclusão de Condutor indicada abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DA INCLUSÃO DE CONDUTOR NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::teInclusaoDFe:
    titulo = cabecalho = u"INCLUSÃO DE DF-e"_s;
    linha2 = u"Não possui valor fiscal, simples representação da Inclusão de DF-e indicada abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DA INCLUSÃO DE DF-e NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::tePagamentoOperacao:
    titulo = cabecalho = u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"_s;
    linha2 =
      u"Não possui valor fiscal, simples representação do Pagamento da Operação de Transporte indicado "
      u"abaixo."_s;
    linha3 =
      u"CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO DE TRANSPORTE NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::teConfirmaServMDFe:
    titulo = cabecalho = u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"_s;
    linha2 = u"Não possui valor fiscal, simples representação da Confirmação do Serviço de Transporte "
             u"indicada abaixo."_s;
    linha3 =
      u"CONSULTE A AUTENTICIDADE DA CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  case TpcnTpEvento::teAlteracaoPagtoServMDFe:
    titulo = cabecalho = u"ALTERAÇÃO DO PAGAMENTO DO SERVIÇO"_s;
    linha2 =
      u"Não possui valor fiscal, simples representação da Alteração do Pagamento do Serviço indicada "
      u"abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DA ALTERAÇÃO DO PAGAMENTO NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  default:
    titulo = cabecalho = u"CARTA DE CORREÇÃO ELETRÔNICA"_s;
    linha2 = u"Não possui valor fiscal, simples representação da CC-e indicada abaixo."_s;
    linha3 = u"CONSULTE A AUTENTICIDADE DA CARTA DE CORREÇÃO ELETRÔNICA NO SITE DA SEFAZ AUTORIZADORA."_s;
    break;
  }

  // 1. Title box.
  auto &t = r->AdicionarBanda(TTipoBanda::Detalhe, 18);
  t.Bordas = unsigned(TBorda::Todas);
  t.Adicionar<TRotulo>(QRectF(0, 1, W, 7), titulo, Fonte(14, true), Qt::AlignCenter);
  t.Adicionar<TRotulo>(QRectF(0, 8.5, W, 4), linha2, Fonte(8), Qt::AlignCenter);
  t.Adicionar<TRotulo>(QRectF(0, 12.8, W, 4), linha3, Fonte(8, true), Qt::AlignCenter);

  // 2 and 3. Manifest and emitter, when the manifest is known.
  if (FMDFe) {
    const TMDFe &m = *FMDFe;
    Caixa(*r, u"MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS- MDF-e"_s,
          {{{u"MODELO"_s, m.Ide.modelo, 1},
            {u"SÉRIE"_s, QString::number(m.Ide.serie), 1},
            {u"NÚMERO"_s, F::NumeroDocumento(m.Ide.nMDF), 2},
            {u"DATA E HORA DE EMISSÃO"_s, F::DataHora(m.Ide.dhEmi), 3}},
           {{u"Chave de acesso"_s, F::ChaveEmGrupos(F::ChaveDoId(m.infMDFe.Id)), 1}}});
    const auto &e = m.emit;
    const auto &end = e.enderEmit;
    Caixa(*r, u"EMITENTE"_s,
          {{{u"NOME / RAZÃO SOCIAL"_s, e.xNome, 3}, {u"CNPJ"_s, F::CNPJCPF(e.CNPJCPF), 1.3}},
           {{u"ENDEREÇO"_s, end.xLgr + u", "_s + end.nro, 3}, {u"BAIRRO"_s, end.xBairro, 1.6},
            {u"CEP"_s, F::CEP(end.CEP), 0.9}},
           {{u"MUNICÍPIO"_s, end.xMun + u" - "_s + end.UF, 3}, {u"FONE / FAX"_s, F::Telefone(end.fone), 1.3},
            {u"INSCRIÇÃO ESTADUAL"_s, e.IE, 1.2}}});
  }

  // 4. The event.
  Caixa(*r, cabecalho,
        {{{u"ORGÃO"_s, QString::number(inf.cOrgao()), 1},
          {u"AMBIENTE"_s,
           inf.tpAmb == TpcnTipoAmbiente::taProducao ? u"PRODUÇÃO"_s : u"HOMOLOGAÇÃO - SEM VALOR FISCAL"_s, 3},
          {u"DATA E HORA DE EMISSÃO DO EVENTO"_s, F::DataHora(inf.dhEvento), 2.2}},
         {{u"EVENTO"_s, inf.TipoEvento(), 1},
          {u"DESCRIÇÃO DO EVENTO"_s, inf.DescEvento(), 3},
          {u"SEQUÊNCIA DO EVENTO"_s, QString::number(inf.nSeqEvento), 2.2}},
         {{u"STATUS"_s, QString::number(ret.cStat) + u" - "_s + ret.xMotivo, 3},
          {u"Nº PROTOCOLO"_s, ret.nProt + u" "_s + F::DataHora(ret.dhRegEvento), 2}}});

  // 5. Description, for the three known events and for any test event.
  const bool homologacao = inf.tpAmb == TpcnTipoAmbiente::taHomologacao;
  QStringList linhas;
  const TDetEvento &det = inf.detEvento;
  // Types not handled here produce no lines; they still get the description band in the test
  // environment.
  switch (inf.tpEvento) {
  case TpcnTpEvento::teCancelamento:
    linhas << u"Protocolo do MDFe Cancelado: "_s + det.nProt << u"Motivo do Cancelamento     : "_s + det.xJust;
    break;
  case TpcnTpEvento::teEncerramento:
    linhas << u"Protocolo do MDFe Encerrado: "_s + det.nProt
           << u"Data do Encerramento       : "_s + det.dtEnc.toString(u"dd/MM/yyyy"_s)
           << u"Código da UF               : "_s + QString::number(det.cUF)
           << u"Código do Município        : "_s + QString::number(det.cMun);
    if (det.indEncPorTerceiro == TIndicador::tiSim)
      linhas << u"Encerrado por terceiro     : Sim"_s;
    break;
  case TpcnTpEvento::teInclusaoDFe:
    linhas << u"Protocolo do MDFe          : "_s + det.nProt
       << u"Município de Carregamento  : "_s + QString::number(det.cMunCarrega) + u" - "_s +
           det.xMunCarrega;
    for (const TinfDocInclusaoCollectionItem& doc : det.infDoc)
      linhas << u"NF-e "_s + F::ChaveEmGrupos(doc.chNFe) + u"  Descarga: "_s +
             QString::number(doc.cMunDescarga) + u" - "_s + doc.xMunDescarga;
    break;
  case TpcnTpEvento::tePagamentoOperacao:
  case TpcnTpEvento::teAlteracaoPagtoServMDFe:
    linhas << u"Protocolo do MDFe          : "_s + det.nProt;
    // Only the payment event prints the trip line; the payment alteration shares the rest of this
    // case.
    if (inf.tpEvento == TpcnTpEvento::tePagamentoOperacao)
      linhas << u"Viagem                     : "_s + QString::number(det.infViagens.nroViagem) +
             u" de "_s + QString::number(det.infViagens.qtdViagens);
    for (const TinfPagCollectionItem& pag : det.infPag)
      LinhasDoPagamento(pag, linhas);
    break;
  case TpcnTpEvento::teConfirmaServMDFe:
    linhas << u"Protocolo do MDFe          : "_s + det.nProt
       << u"Contratante (autor)        : "_s + F::CNPJCPF(inf.CNPJCPF);
    break;
  case TpcnTpEvento::teInclusaoCondutor:
    linhas << u"Dados do Motorista"_s << u"CPF : "_s + det.CPF << u"Nome: "_s + det.xNome;
    break;
  default:
    break;
  }
  if (!linhas.isEmpty() || homologacao) {
    // The band starts at 6 mm and is resized at the end. With the test notice and two lines, y
    // ends at 6 + 9.5 + 2 × 4.2 = 23.9, so Altura becomes 24.9 mm.
    auto &d = r->AdicionarBanda(TTipoBanda::Detalhe, 6);
    d.Bordas = unsigned(TBorda::Todas);
    d.Adicionar<TRotulo>(QRectF(0, 0, W, 5), u"DESCRIÇÃO"_s, Fonte(8, true), Qt::AlignLeft | Qt::AlignVCenter);
    d.Adicionar<TLinha>(QRectF(0, 5, W, 0));
    double y = 6;
    if (homologacao) {
      d.Adicionar<TRotulo>(QRectF(0, y, W, 9), u"AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"_s, Fonte(14, true),
                           Qt::AlignCenter);
      y += 9.5;
    }
    // The captions are padded to line the values up: a fixed-width font.
    QFont fixa(u"Liberation Mono"_s);
    fixa.setStyleHint(QFont::Monospace);
    fixa.setPointSizeF(8.5);
    for (const QString &l : linhas) {
      d.Adicionar<TRotulo>(QRectF(1, y, W - 2, 4.2), l, fixa, Qt::AlignLeft | Qt::AlignVCenter);
      y += 4.2;
    }
    d.Altura = y + 1;
  }

  // 6. Footer.
  auto &f = r->AdicionarBanda(TTipoBanda::Resumo, 6);
  f.Adicionar<TRotulo>(QRectF(0, 1, W * 0.5, 4), u"DATA E HORA DA IMPRESSÃO: "_s + F::DataHora(FAgora), Fonte(6.5),
                       Qt::AlignLeft | Qt::AlignVCenter);
  f.Adicionar<TRotulo>(QRectF(W * 0.5, 1, W * 0.5, 4), FOpcoes.Sistema + u" - "_s + FOpcoes.Usuario, Fonte(6.5),
                       Qt::AlignRight | Qt::AlignVCenter);
  return r;
}
