/*
 * Converts the manifest's events between objects, XML, INI text and file names. Two lookup tables
 * link each event kind to its six-digit code, its name as text and its descriptions, and
 * StrToTpEvento, TpEventoToStr and the TInfEvento helpers all go through them. TRetEventoMDFe uses
 * its own TLeitor to read both a signed event and the service's reply.
 * TEventoMDFe::LerXMLFromString copies that reading into a new entry of the Evento list. GerarXML
 * writes the first entry of that list through the owned TGerador, collecting alerts instead of
 * stopping, and LerFromIni fills the list from numbered INI sections.
 */
#include "fiscal/TEventoMDFe.h"

#include <array>

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// One row per event kind: its enumerator, the enumerator's name as text (used by TpEventoNome and
// TpEventoToDescPasta) and the six-digit code written in tpEvento (used by TpEventoToStr and
// StrToTpEvento).
struct TTipoEventoInfo
{
    TpcnTpEvento Valor;
    const char16_t* Nome;
    const char16_t* Codigo;
};

// Info indexes this array by the enumerator's integer value, so the rows must stay in the
// enumeration's order with one row per enumerator. A row out of place makes TpEventoToStr return
// another kind's code, and a new kind needs its row inserted at the matching position.
constexpr std::array<TTipoEventoInfo, QuantidadeTpEvento> TiposEvento{{
    {TpcnTpEvento::teNaoMapeado, u"teNaoMapeado", u"-99999"},
    {TpcnTpEvento::teCCe, u"teCCe", u"110110"},
    {TpcnTpEvento::teCancelamento, u"teCancelamento", u"110111"},
    {TpcnTpEvento::teManifDestConfirmacao, u"teManifDestConfirmacao", u"210200"},
    {TpcnTpEvento::teManifDestCiencia, u"teManifDestCiencia", u"210210"},
    {TpcnTpEvento::teManifDestDesconhecimento, u"teManifDestDesconhecimento", u"210220"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, u"teManifDestOperNaoRealizada", u"210240"},
    {TpcnTpEvento::teEncerramento, u"teEncerramento", u"110112"},
    {TpcnTpEvento::teEPEC, u"teEPEC", u"110113"},
    {TpcnTpEvento::teInclusaoCondutor, u"teInclusaoCondutor", u"110114"},
    {TpcnTpEvento::teMultiModal, u"teMultiModal", u"110160"},
    {TpcnTpEvento::teRegistroPassagem, u"teRegistroPassagem", u"310620"},
    {TpcnTpEvento::teRegistroPassagemBRId, u"teRegistroPassagemBRId", u"510620"},
    {TpcnTpEvento::teEPECNFe, u"teEPECNFe", u"110140"},
    {TpcnTpEvento::teRegistroCTe, u"teRegistroCTe", u"610600"},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, u"teRegistroPassagemNFeCancelado", u"610501"},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, u"teRegistroPassagemNFeRFID", u"610550"},
    {TpcnTpEvento::teCTeCancelado, u"teCTeCancelado", u"610601"},
    {TpcnTpEvento::teMDFeCancelado, u"teMDFeCancelado", u"610611"},
    {TpcnTpEvento::teVistoriaSuframa, u"teVistoriaSuframa", u"990900"},
    {TpcnTpEvento::tePedProrrog1, u"tePedProrrog1", u"111500"},
    {TpcnTpEvento::tePedProrrog2, u"tePedProrrog2", u"111501"},
    {TpcnTpEvento::teCanPedProrrog1, u"teCanPedProrrog1", u"111502"},
    {TpcnTpEvento::teCanPedProrrog2, u"teCanPedProrrog2", u"111503"},
    {TpcnTpEvento::teEventoFiscoPP1, u"teEventoFiscoPP1", u"411500"},
    {TpcnTpEvento::teEventoFiscoPP2, u"teEventoFiscoPP2", u"411501"},
    {TpcnTpEvento::teEventoFiscoCPP1, u"teEventoFiscoCPP1", u"411502"},
    {TpcnTpEvento::teEventoFiscoCPP2, u"teEventoFiscoCPP2", u"411503"},
    {TpcnTpEvento::teRegistroPassagemNFe, u"teRegistroPassagemNFe", u"610500"},
    {TpcnTpEvento::teConfInternalizacao, u"teConfInternalizacao", u"990910"},
    {TpcnTpEvento::teCTeAutorizado, u"teCTeAutorizado", u"000000"},
    {TpcnTpEvento::teMDFeAutorizado, u"teMDFeAutorizado", u"610610"},
    {TpcnTpEvento::tePrestDesacordo, u"tePrestDesacordo", u"610110"},
    {TpcnTpEvento::teGTV, u"teGTV", u"110170"},
    {TpcnTpEvento::teMDFeAutorizado2, u"teMDFeAutorizado2", u"310610"},
    {TpcnTpEvento::teNaoEmbarque, u"teNaoEmbarque", u"110115"},
    {TpcnTpEvento::teMDFeCancelado2, u"teMDFeCancelado2", u"310611"},
    {TpcnTpEvento::teMDFeAutorizadoComCTe, u"teMDFeAutorizadoComCTe", u"610614"},
    {TpcnTpEvento::teRegPasNfeProMDFe, u"teRegPasNfeProMDFe", u"610510"},
    {TpcnTpEvento::teRegPasNfeProMDFeCte, u"teRegPasNfeProMDFeCte", u"610514"},
    {TpcnTpEvento::teRegPasAutMDFeComCte, u"teRegPasAutMDFeComCte", u"610554"},
    {TpcnTpEvento::teCancelamentoMDFeAutComCTe, u"teCancelamentoMDFeAutComCTe", u"610615"},
    {TpcnTpEvento::teAverbacaoExportacao, u"teAverbacaoExportacao", u"790700"},
    {TpcnTpEvento::teAutCteComplementar, u"teAutCteComplementar", u"240130"},
    {TpcnTpEvento::teCancCteComplementar, u"teCancCteComplementar", u"240131"},
    {TpcnTpEvento::teCTeSubstituicao, u"teCTeSubstituicao", u"240140"},
    {TpcnTpEvento::teCTeAnulacao, u"teCTeAnulacao", u"240150"},
    {TpcnTpEvento::teLiberacaoEPEC, u"teLiberacaoEPEC", u"240160"},
    {TpcnTpEvento::teLiberacaoPrazoCanc, u"teLiberacaoPrazoCanc", u"240170"},
    {TpcnTpEvento::teAutorizadoRedespacho, u"teAutorizadoRedespacho", u"440130"},
    {TpcnTpEvento::teautorizadoRedespIntermed, u"teautorizadoRedespIntermed", u"440140"},
    {TpcnTpEvento::teAutorizadoSubcontratacao, u"teAutorizadoSubcontratacao", u"440150"},
    {TpcnTpEvento::teautorizadoServMultimodal, u"teautorizadoServMultimodal", u"440160"},
    {TpcnTpEvento::teInclusaoDFe, u"teInclusaoDFe", u"110115"},
    {TpcnTpEvento::tePagamentoOperacao, u"tePagamentoOperacao", u"110116"},
    {TpcnTpEvento::teConfirmaServMDFe, u"teConfirmaServMDFe", u"110117"},
    {TpcnTpEvento::teAlteracaoPagtoServMDFe, u"teAlteracaoPagtoServMDFe", u"110118"},
    {TpcnTpEvento::teEncerramentoFisco, u"teEncerramentoFisco", u"310112"},
}};

// The manifest's own events, compared before the whole list: 110115 is also
// the code of another document kind's event that comes earlier in the list.
constexpr TpcnTpEvento EventosDoManifesto[] = {
    TpcnTpEvento::teCancelamento,           TpcnTpEvento::teEncerramento,
    TpcnTpEvento::teInclusaoCondutor,       TpcnTpEvento::teInclusaoDFe,
    TpcnTpEvento::tePagamentoOperacao,      TpcnTpEvento::teConfirmaServMDFe,
    TpcnTpEvento::teAlteracaoPagtoServMDFe, TpcnTpEvento::teEncerramentoFisco,
    TpcnTpEvento::teRegistroPassagem,       TpcnTpEvento::teRegistroPassagemBRId,
};

// Direct lookup with no range check, so AValue must be one of the enumerators counted by
// QuantidadeTpEvento.
const TTipoEventoInfo& Info(TpcnTpEvento AValue)
{
    return TiposEvento[static_cast<std::size_t>(AValue)];
}

// Plain description written as descEvento, and the report's upper-case one.
struct TTextosEvento
{
    TpcnTpEvento Valor;
    const char16_t* Desc;
    const char16_t* Descricao;
};

// Only the kinds listed here have texts. For any other kind, DescEvento gives an empty string and
// DescricaoTipoEvento gives Não Definido. teEncerramentoFisco has a report text but an empty plain
// one.
constexpr TTextosEvento TextosEvento[] = {
    {TpcnTpEvento::teCCe, u"Carta de Correcao", u"CARTA DE CORREÇÃO ELETRÔNICA"},
    {TpcnTpEvento::teCancelamento, u"Cancelamento", u"CANCELAMENTO DO MDF-e"},
    {TpcnTpEvento::teManifDestConfirmacao, u"Confirmacao da Operacao", u"CONFIRMAÇÃO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestCiencia, u"Ciencia da Operacao", u"CIÊNCIA DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestDesconhecimento, u"Desconhecimento da Operacao",
     u"DESCONHECIMENTO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, u"Operacao nao Realizada", u"OPERAÇÃO NÃO REALIZADA"},
    {TpcnTpEvento::teEncerramento, u"Encerramento", u"ENCERRAMENTO"},
    {TpcnTpEvento::teEPEC, u"EPEC", u"EPEC"},
    {TpcnTpEvento::teEPECNFe, u"EPEC", u"EPEC"},
    {TpcnTpEvento::teInclusaoCondutor, u"Inclusao Condutor", u"INCLUSAO CONDUTOR"},
    {TpcnTpEvento::teMultiModal, u"Registro Multimodal", u"REGISTRO MULTIMODAL"},
    {TpcnTpEvento::teRegistroPassagem, u"Registro de Passagem", u"REGISTRO DE PASSAGEM"},
    {TpcnTpEvento::teRegistroPassagemBRId, u"Registro de Passagem BRId", u"REGISTRO DE PASSAGEM BRId"},
    {TpcnTpEvento::teRegistroCTe, u"CT-e Autorizado para NF-e", u"CT-e Autorizado para NF-e"},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, u"Registro de Passagem para NF-e Cancelado",
     u"Registro de Passagem para NF-e Cancelado"},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, u"Registro de Passagem para NF-e RFID",
     u"Registro de Passagem para NF-e RFID"},
    {TpcnTpEvento::teCTeCancelado, u"CT-e Cancelado", u"CT-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado, u"MDF-e Cancelado", u"MDF-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado2, u"MDF-e Cancelado", u"MDF-e Cancelado"},
    {TpcnTpEvento::teVistoriaSuframa, u"Vistoria SUFRAMA", u"Vistoria SUFRAMA"},
    {TpcnTpEvento::teConfInternalizacao, u"Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     u"Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
    {TpcnTpEvento::teCTeAutorizado, u"CT-e Autorizado", u"CT-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado, u"MDF-e Autorizado", u"MDF-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado2, u"MDF-e Autorizado", u"MDF-e Autorizado"},
    {TpcnTpEvento::teInclusaoDFe, u"Inclusao DF-e", u"INCLUSÃO DE DF-e"},
    {TpcnTpEvento::tePagamentoOperacao, u"Pagamento Operacao MDF-e", u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"},
    {TpcnTpEvento::teConfirmaServMDFe, u"Confirmacao Servico Transporte",
     u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"},
    {TpcnTpEvento::teAlteracaoPagtoServMDFe, u"Alteracao Pagamento Servico MDFe",
     u"ALTERAÇÃO DO PAGAMENTO DO SERVIÇO DE TRANSPORTE"},
    {TpcnTpEvento::teEncerramentoFisco, u"", u"ENCERRAMENTO PELO FISCO"},
};

// Linear search of TextosEvento that returns null when the kind has no row; each caller turns that
// null into its own default.
const TTextosEvento* Textos(TpcnTpEvento AValue)
{
    for (const auto& t : TextosEvento)
        if (t.Valor == AValue)
            return &t;
    return nullptr;
}

// Written as the xmlns of the generated eventoMDFe root.
const QString NamespaceMDFe = u"http://www.portalfiscal.inf.br/mdfe"_s;

// The groups inside detEvento: the driver (only from its own group, so that a
// payer's name and CPF never become the driver's), the included NF-e, the
// trips and the payments. Read from a reader of their own over the detail.
void LerDetalhesDosGrupos(const QString& ADetalhe, TDetEvento& d)
{
    // TMDFeR is built over a model, but here only its reader and its LerInfPag are used.
    TMDFe modelo;
    TMDFeR leitor(modelo);
    TLeitor& l = leitor.Leitor();
    l.setArquivo(ADetalhe);
    // The driver's fields are taken only when a condutor group exists, so an event without one
    // leaves xNome and CPF as they were.
    if (!l.rExtrai(1, u"condutor"_s).isEmpty()) {
        d.xNome = l.rCampo(TpcnTipoCampo::tcStr, u"xNome"_s).toString();
        d.CPF = l.rCampo(TpcnTipoCampo::tcStr, u"CPF"_s).toString();
    }
    // Each pass asks for the n-th infDoc and adds one item, and the loop ends at the first n that
    // extracts nothing, so two documents make two items. Items are appended to whatever infDoc
    // already holds.
    for (int n = 1; !l.rExtrai(1, u"infDoc"_s, QString(), n).isEmpty(); ++n) {
        TinfDocInclusaoCollectionItem& doc = d.infDoc.Add();
        doc.cMunDescarga = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cMunDescarga"_s).toLongLong());
        doc.xMunDescarga = l.rCampo(TpcnTipoCampo::tcStr, u"xMunDescarga"_s).toString();
        doc.chNFe = l.rCampo(TpcnTipoCampo::tcStr, u"chNFe"_s).toString();
    }
    // The trip numbers are read only when infViagens is present; otherwise they keep their
    // previous values.
    if (!l.rExtrai(1, u"infViagens"_s).isEmpty()) {
        d.infViagens.qtdViagens =
            static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"qtdViagens"_s).toLongLong());
        d.infViagens.nroViagem =
            static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"nroViagem"_s).toLongLong());
    }
    // Each infPag found is read by LerInfPag at level 2 into a new item of d.infPag, with n
    // counting up the same way as for infDoc.
    for (int n = 1; !l.rExtrai(1, u"infPag"_s, QString(), n).isEmpty(); ++n)
        leitor.LerInfPag(2, d.infPag.Add());
}

// Five zero-padded digits of a number of trips; an alert outside 1 to 99999.
void GerarNumeroViagens(TGerador& g, const QString& ATag, const QString& ADescricao, int AValor)
{
    // The number is padded before it is written, so 7 becomes 00007. A value of 0 is still
    // written, as 00000, and only the alert below marks it.
    g.wCampo(TpcnTipoCampo::tcStr, QString(), ATag, 5, 5, 1, QString::number(AValor).rightJustified(5, u'0'),
             ADescricao);
    if (AValor < 1 || AValor > 99999)
        g.wAlerta(QString(), ATag, ADescricao, u"Conteúdo inválido"_s);
}
} // namespace

// Code of the kind taken from the table; for example, teCancelamento gives 110111.
QString TpEventoToStr(TpcnTpEvento AValue)
{
    return QString::fromUtf16(Info(AValue).Codigo);
}

// Compares case-insensitively against the codes, and a text that matches no code, including an
// empty one, gives teNaoMapeado. For example, 110115 returns teInclusaoDFe from the first loop
// instead of teNaoEmbarque, which comes earlier in TiposEvento.
TpcnTpEvento StrToTpEvento(const QString& ACodigo)
{
    for (const TpcnTpEvento t : EventosDoManifesto)
        if (ACodigo.compare(QString::fromUtf16(Info(t).Codigo), Qt::CaseInsensitive) == 0)
            return t;
    for (const auto& t : TiposEvento)
        if (ACodigo.compare(QString::fromUtf16(t.Codigo), Qt::CaseInsensitive) == 0)
            return t.Valor;
    return TpcnTpEvento::teNaoMapeado;
}

// Enumerator name as text, for example teEncerramento.
QString TpEventoNome(TpcnTpEvento AValue)
{
    return QString::fromUtf16(Info(AValue).Nome);
}

// Drops the two-letter prefix and upper-cases the first letter: teautorizadoRedespIntermed becomes
// AutorizadoRedespIntermed and teCCe becomes CCe.
QString TpEventoToDescPasta(TpcnTpEvento AValue)
{
    QString nome = TpEventoNome(AValue).mid(2);
    if (!nome.isEmpty())
        nome[0] = nome[0].toUpper();
    return nome;
}

// Field-by-field copy of a payment. The Comp and infPrazo collections of d are cleared first and
// refilled with copies, so d ends up with exactly o's components and terms, never a mix of old and
// new.
void CopiarInfPag(const TinfPagCollectionItem& o, TinfPagCollectionItem& d)
{
    d.xNome = o.xNome;
    d.CNPJCPF = o.CNPJCPF;
    d.idEstrangeiro = o.idEstrangeiro;
    d.Comp.Clear();
    for (const TCompCollectionItem& c : o.Comp)
        d.Comp.Add() = c;
    d.vContrato = o.vContrato;
    d.indAltoDesemp = o.indAltoDesemp;
    d.indPag = o.indPag;
    d.vAdiant = o.vAdiant;
    d.indAntecipaAdiant = o.indAntecipaAdiant;
    d.infPrazo.Clear();
    for (const TinfPrazoCollectionItem& p : o.infPrazo)
        d.infPrazo.Add() = p;
    d.tpAntecip = o.tpAntecip;
    d.infBanc = o.infBanc;
}

// Builds the object by delegating to the assignment operator, which copies the collections item by
// item.
TDetEvento::TDetEvento(const TDetEvento& AOutro)
{
    *this = AOutro;
}

TDetEvento& TDetEvento::operator=(const TDetEvento& o)
{
    // Self-assignment must return here, before infDoc.Clear() and infPag.Clear(); otherwise those
    // calls would empty the very collections being copied.
    if (this == &o)
        return *this;
    descEvento = o.descEvento;
    nProt = o.nProt;
    dtEnc = o.dtEnc;
    cUF = o.cUF;
    cMun = o.cMun;
    indEncPorTerceiro = o.indEncPorTerceiro;
    xJust = o.xJust;
    xNome = o.xNome;
    CPF = o.CPF;
    cMunCarrega = o.cMunCarrega;
    xMunCarrega = o.xMunCarrega;
    infDoc.Clear();
    for (const TinfDocInclusaoCollectionItem& doc : o.infDoc)
        infDoc.Add() = doc;
    infViagens = o.infViagens;
    infPag.Clear();
    // Payments go through CopiarInfPag so that their nested collections are rebuilt rather than
    // assigned.
    for (const TinfPagCollectionItem& pag : o.infPag)
        CopiarInfPag(pag, infPag.Add());
    return *this;
}

// An organ code set through setcOrgao takes priority, with zero meaning unset. When it is unset,
// the first two characters of chMDFe are used, so a key starting with 35 gives 35. An empty or
// non-numeric start of the key gives 0.
int TInfEvento::cOrgao() const
{
    if (FcOrgao != 0)
        return FcOrgao;
    bool ok = false;
    const int codigo = chMDFe.left(2).toInt(&ok);
    return ok ? codigo : 0;
}

// Plain description written as descEvento; it is empty for a kind without a text row.
QString TInfEvento::DescEvento() const
{
    const TTextosEvento* t = Textos(tpEvento);
    return t ? QString::fromUtf16(t->Desc) : QString();
}

QString TInfEvento::TipoEvento() const
{
    return TpEventoToStr(tpEvento);
}

QString TInfEvento::DescricaoTipoEvento(TpcnTpEvento ATipo)
{
    const TTextosEvento* t = Textos(ATipo);
    return t ? QString::fromUtf16(t->Descricao) : u"Não Definido"_s;
}

// The reader is owned here. The caller loads it through Leitor().setArquivo before calling LerXml,
// as LerXMLFromString does.
TRetEventoMDFe::TRetEventoMDFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetEventoMDFe::~TRetEventoMDFe() = default;

TRetEventoMDFeCollectionItem::TRetEventoMDFeCollectionItem()
    : RetEventoMDFe(std::make_unique<TRetEventoMDFe>())
{}
TRetEventoMDFeCollectionItem::~TRetEventoMDFeCollectionItem() = default;

// Reads two optional parts of the loaded text: the event itself (eventoMDFe with infEvento,
// detEvento and Signature) and the service's reply (retEnvEvento or retEventoMDFe, with one
// infEvento per processed event). Returns true if either part was found, and false when neither
// exists or a value fails to convert.
bool TRetEventoMDFe::LerXml()
{
    bool result = false;
    TLeitor& l = *FLeitor;
    try {
        // Reaching the event root sets the result to true, even when infEvento or the signature
        // inside it is absent.
        if (!l.rExtrai(1, u"eventoMDFe"_s).isEmpty()) {
            if (!l.rExtrai(2, u"infEvento"_s).isEmpty()) {
                InfEvento.Id = l.rAtributo(u"Id="_s);
                InfEvento.setcOrgao(
                    static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cOrgao"_s).toLongLong()));
                InfEvento.tpAmb =
                    DeCodigo<TpcnTipoAmbiente>(l.rCampo(TpcnTipoCampo::tcStr, u"tpAmb"_s).toString());
                InfEvento.CNPJCPF = l.rCampoCNPJCPF();
                InfEvento.chMDFe = l.rCampo(TpcnTipoCampo::tcStr, u"chMDFe"_s).toString();
                InfEvento.dhEvento = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhEvento"_s).toDateTime();
                InfEvento.tpEvento = StrToTpEvento(l.rCampo(TpcnTipoCampo::tcStr, u"tpEvento"_s).toString());
                InfEvento.nSeqEvento =
                    static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"nSeqEvento"_s).toLongLong());
                // versaoEvento is taken from the attribute of the detEvento tag, so it is set only
                // when the detail group exists.
                if (!l.rExtrai(3, u"detEvento"_s).isEmpty()) {
                    TDetEvento& d = InfEvento.detEvento;
                    InfEvento.versaoEvento = l.rAtributo(u"versaoEvento="_s);
                    d.descEvento = l.rCampo(TpcnTipoCampo::tcStr, u"descEvento"_s).toString();
                    d.nProt = l.rCampo(TpcnTipoCampo::tcStr, u"nProt"_s).toString();
                    d.dtEnc = l.rCampo(TpcnTipoCampo::tcDat, u"dtEnc"_s).toDate();
                    d.cUF = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cUF"_s).toLongLong());
                    d.cMun = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cMun"_s).toLongLong());
                    d.xJust = l.rCampo(TpcnTipoCampo::tcStr, u"xJust"_s).toString();
                    // Only the text 1 counts as tiSim; an absent value or any other value gives
                    // tiNao.
                    d.indEncPorTerceiro =
                        l.rCampo(TpcnTipoCampo::tcStr, u"indEncPorTerceiro"_s).toString() == u"1"_s
                            ? TIndicador::tiSim
                            : TIndicador::tiNao;
                    d.cMunCarrega =
                        static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cMunCarrega"_s).toLongLong());
                    d.xMunCarrega = l.rCampo(TpcnTipoCampo::tcStr, u"xMunCarrega"_s).toString();
                    // At this point l.Grupo holds the detEvento just extracted at level 3, so the
                    // group reader sees only this event's detail.
                    LerDetalhesDosGrupos(l.Grupo, d);
                }
            }
            if (!l.rExtrai(2, u"Signature"_s).isEmpty()) {
                signature.URI = l.rAtributo(u"Reference URI="_s);
                signature.DigestValue = l.rCampo(TpcnTipoCampo::tcStr, u"DigestValue"_s).toString();
                signature.SignatureValue = l.rCampo(TpcnTipoCampo::tcStr, u"SignatureValue"_s).toString();
                signature.X509Certificate = l.rCampo(TpcnTipoCampo::tcStr, u"X509Certificate"_s).toString();
            }
            result = true;
        }

        // Without a reply root, the result tells only whether the event part was read.
        if (l.rExtrai(1, u"retEnvEvento"_s).isEmpty() && l.rExtrai(1, u"retEventoMDFe"_s).isEmpty())
            return result;

        versao = l.rAtributo(u"versao="_s);
        const QString resposta = l.Grupo;
        int n = 1;
        // Each infEvento of the reply becomes one retEvento item, and its raw text is kept in XML.
        // The object's own tpAmb, cStat and xMotivo are overwritten on every pass, so after the
        // loop they hold the last item's values.
        while (!l.rExtrai(2, u"infEvento"_s, QString(), n).isEmpty()) {
            TRetInfEvento& r = retEvento.Add().RetInfEvento;
            r.XML = l.Grupo.toUtf8();
            r.Id = l.rAtributo(u"Id="_s);
            r.tpAmb = DeCodigo<TpcnTipoAmbiente>(l.rCampo(TpcnTipoCampo::tcStr, u"tpAmb"_s).toString());
            r.verAplic = l.rCampo(TpcnTipoCampo::tcStr, u"verAplic"_s).toString();
            r.cOrgao = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cOrgao"_s).toLongLong());
            r.cStat = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cStat"_s).toLongLong());
            r.xMotivo = l.rCampo(TpcnTipoCampo::tcStr, u"xMotivo"_s).toString();
            r.chMDFe = l.rCampo(TpcnTipoCampo::tcStr, u"chMDFe"_s).toString();
            r.tpEvento = StrToTpEvento(l.rCampo(TpcnTipoCampo::tcStr, u"tpEvento"_s).toString());
            r.xEvento = l.rCampo(TpcnTipoCampo::tcStr, u"xEvento"_s).toString();
            r.nSeqEvento = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"nSeqEvento"_s).toLongLong());
            r.CNPJDest = l.rCampo(TpcnTipoCampo::tcStr, u"CNPJDest"_s).toString();
            r.emailDest = l.rCampo(TpcnTipoCampo::tcStr, u"emailDest"_s).toString();
            r.dhRegEvento = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRegEvento"_s).toDateTime();
            r.nProt = l.rCampo(TpcnTipoCampo::tcStr, u"nProt"_s).toString();
            tpAmb = r.tpAmb;
            cStat = r.cStat;
            xMotivo = r.xMotivo;
            ++n;
        }
        Q_UNUSED(resposta);
        // A reply with no infEvento still gets one empty item, so callers can take retEvento[0]
        // after any reply was read.
        if (retEvento.Count() == 0)
            retEvento.Add();
        return true;
    } catch (const std::exception&) {
        // A value that does not convert ends the reading; what was read stays.
        return false;
    }
}

TEventoMDFe::TEventoMDFe() : FGerador(std::make_unique<TGerador>()) {}
TEventoMDFe::~TEventoMDFe() = default;

// Replaces the list: the old items are dropped and each source item is copied in order.
void TEventoMDFe::AssignEventos(const TColecao<TInfEventoCollectionItem>& AOrigem)
{
    Evento.Clear();
    for (int i = 0; i < AOrigem.Count(); ++i)
        Evento.Add() = AOrigem[i];
}

// For example, teCancelamento with a 44-character key and nSeqEvento 1 gives ID, then 110111, then
// the key, then 01, for 54 characters in all. A sequence of 100 or more adds one digit and gives
// 55 characters. Non-alphanumeric characters of the key are dropped first.
QString TEventoMDFe::GerarIdEvento(const TInfEvento& AEvento)
{
    return u"ID"_s + AEvento.TipoEvento() + ManterAlfanumericos(AEvento.chMDFe) +
           QString::number(AEvento.nSeqEvento).rightJustified(2, u'0');
}

// Resets the generator and writes only Evento[0] into it. Problems found along the way become
// alerts instead of stopping the output, and the result is true only when no alert was raised. An
// empty list gives false with an empty output. As a side effect, the item's Id is replaced by the
// generated one.
bool TEventoMDFe::GerarXML()
{
    TGerador& g = *FGerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    if (Evento.Count() == 0)
        return false;
    TInfEventoCollectionItem& item = Evento[0];
    TInfEvento& ev = item.InfEvento;

    g.wGrupo(u"eventoMDFe xmlns=\""_s + NamespaceMDFe + u"\" versao=\""_s + Versao + u"\""_s);
    ev.Id = GerarIdEvento(ev);
    g.wGrupo(u"infEvento Id=\""_s + ev.Id + u"\""_s);
    // The two lengths follow from GerarIdEvento: 54 with a two-digit sequence and 55 with a
    // three-digit one. A key that is not 44 characters changes the length and raises this alert.
    if (ev.Id.size() != 54 && ev.Id.size() != 55)
        g.wAlerta(u"EP04"_s, u"ID"_s, QString(), u"ID de Evento inválido"_s);

    // Read once so that the cOrgao field and the formatting of the date use the same value.
    const int orgao = ev.cOrgao();
    g.wCampo(TpcnTipoCampo::tcInt, u"EP05"_s, u"cOrgao"_s, 1, 2, 1, orgao);
    g.wCampo(TpcnTipoCampo::tcStr, u"EP06"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(ev.tpAmb),
             u"Identificação do Ambiente"_s);

    const QString doc = ManterAlfanumericos(ev.CNPJCPF); // an author's CNPJ may hold letters
    // Eleven characters that are all digits are written as a CPF, and fourteen characters as a
    // CNPJ; any other length writes neither tag.
    if (doc.size() == 11 && EhNumerico(doc)) {
        g.wCampo(TpcnTipoCampo::tcStr, u"EP07"_s, u"CPF"_s, 11, 11, 1, doc, u"CPF"_s);
        if (!CPFValido(doc))
            g.wAlerta(u"HP11"_s, u"CPF"_s, u"CPF"_s, u"Conteúdo inválido"_s);
    } else if (doc.size() == 14) {
        g.wCampo(TpcnTipoCampo::tcStr, u"EP07"_s, u"CNPJ"_s, 14, 14, 1, doc, u"CNPJ(MF)"_s);
        if (!CNPJValido(doc))
            g.wAlerta(u"HP10"_s, u"CNPJ"_s, u"CNPJ(MF)"_s, u"Conteúdo inválido"_s);
    }

    g.wCampo(TpcnTipoCampo::tcStr, u"EP08"_s, u"chMDFe"_s, 44, 44, 1, ev.chMDFe.toUpper(), u"Chave do DFe"_s);
    if (!ChaveAcessoValida(ev.chMDFe))
        g.wAlerta(u"EP08"_s, u"chMDFe"_s, QString(), u"Chave de MDFe inválida"_s);

    QString dh;
    // An invalid date is written as an empty dhEvento. Version 3.00 uses DataHoraXML with the
    // organ code, while other versions replace it with a plain date and time that carries no
    // offset.
    if (ev.dhEvento.isValid()) {
        dh = DataHoraXML(ev.dhEvento, orgao);
        if (Versao != u"3.00"_s)
            dh = ev.dhEvento.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    }
    g.wCampo(TpcnTipoCampo::tcStr, u"EP09"_s, u"dhEvento"_s, 1, 25, 1, dh);
    g.wCampo(TpcnTipoCampo::tcInt, u"EP10"_s, u"tpEvento"_s, 6, 6, 1, ev.TipoEvento());
    g.wCampo(TpcnTipoCampo::tcInt, u"EP11"_s, u"nSeqEvento"_s, 1, 3, 1, ev.nSeqEvento);
    // The allowed range is 1 to 999; a value outside it is still written and only alerted.
    if (ev.nSeqEvento < 1 || ev.nSeqEvento > 999)
        g.wAlerta(u"EP11"_s, u"nSeqEvento"_s, QString(), u"Conteúdo inválido"_s);

    g.wGrupo(u"detEvento versaoEvento=\""_s + Versao + u"\""_s);
    const TDetEvento& d = ev.detEvento;
    // Each kind writes its own detail group, whose closing tag must match its opening tag. Kinds
    // not listed here get an empty detEvento.
    switch (ev.tpEvento) {
    case TpcnTpEvento::teCancelamento:
        g.wGrupo(u"evCancMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP04"_s, u"xJust"_s, 15, 255, 1, d.xJust);
        g.wGrupo(u"/evCancMDFe"_s);
        break;
    case TpcnTpEvento::teEncerramento:
        g.wGrupo(u"evEncMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt);
        g.wCampo(TpcnTipoCampo::tcDat, u"EP04"_s, u"dtEnc"_s, 10, 10, 1, d.dtEnc);
        g.wCampo(TpcnTipoCampo::tcInt, u"EP05"_s, u"cUF"_s, 2, 2, 1, d.cUF);
        g.wCampo(TpcnTipoCampo::tcInt, u"EP06"_s, u"cMun"_s, 7, 7, 1, d.cMun);
        if (d.indEncPorTerceiro == TIndicador::tiSim)
            g.wCampo(TpcnTipoCampo::tcStr, u"EP07"_s, u"indEncPorTerceiro"_s, 1, 1, 0, u"1"_s,
                     u"Indicador de encerramento por terceiro"_s);
        g.wGrupo(u"/evEncMDFe"_s);
        break;
    case TpcnTpEvento::teInclusaoDFe:
        g.wGrupo(u"evIncDFeMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt,
                 u"Protocolo de autorização do MDF-e"_s);
        g.wCampo(TpcnTipoCampo::tcInt, u"EP04"_s, u"cMunCarrega"_s, 7, 7, 1, d.cMunCarrega,
                 u"Código do Município de Carregamento"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP05"_s, u"xMunCarrega"_s, 2, 60, 1, d.xMunCarrega,
                 u"Nome do Município de Carregamento"_s);
        // An empty infDoc list raises an alert, but the group is still written and closed, just
        // without documents.
        if (d.infDoc.Count() == 0)
            g.wAlerta(u"EP06"_s, u"infDoc"_s, u"Documentos incluídos"_s, u"Nenhum valor informado"_s);
        for (const TinfDocInclusaoCollectionItem& doc : d.infDoc) {
            g.wGrupo(u"infDoc"_s, u"EP06"_s);
            g.wCampo(TpcnTipoCampo::tcInt, u"EP07"_s, u"cMunDescarga"_s, 7, 7, 1, doc.cMunDescarga,
                     u"Código do Município de Descarregamento"_s);
            g.wCampo(TpcnTipoCampo::tcStr, u"EP08"_s, u"xMunDescarga"_s, 2, 60, 1, doc.xMunDescarga,
                     u"Nome do Município de Descarregamento"_s);
            const QString chave = ManterAlfanumericos(doc.chNFe);
            g.wCampo(TpcnTipoCampo::tcStr, u"EP09"_s, u"chNFe"_s, 44, 44, 1, chave,
                     u"Chave de acesso da NF-e"_s);
            // Besides passing the key check, characters 21 and 22 of the key must read 55.
            if (!ChaveAcessoValida(chave) || chave.mid(20, 2) != u"55"_s)
                g.wAlerta(u"EP09"_s, u"chNFe"_s, u"Chave de acesso da NF-e"_s, u"Conteúdo inválido"_s);
            g.wGrupo(u"/infDoc"_s);
        }
        g.wGrupo(u"/evIncDFeMDFe"_s);
        break;
    case TpcnTpEvento::tePagamentoOperacao:
        g.wGrupo(u"evPagtoOperMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt,
                 u"Protocolo de autorização do MDF-e"_s);
        g.wGrupo(u"infViagens"_s, u"EP04"_s);
        GerarNumeroViagens(g, u"qtdViagens"_s, u"Quantidade total de viagens"_s, d.infViagens.qtdViagens);
        GerarNumeroViagens(g, u"nroViagem"_s, u"Número de referência da viagem"_s, d.infViagens.nroViagem);
        g.wGrupo(u"/infViagens"_s);
        if (d.infPag.Count() == 0)
            g.wAlerta(u"EP07"_s, u"infPag"_s, u"Informações do pagamento"_s, u"Nenhum valor informado"_s);
        for (const TinfPagCollectionItem& pag : d.infPag)
            GerarInfPag(g, pag, false);
        g.wGrupo(u"/evPagtoOperMDFe"_s);
        break;
    case TpcnTpEvento::teConfirmaServMDFe:
        g.wGrupo(u"evConfirmaServMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt,
                 u"Protocolo de autorização do MDF-e"_s);
        g.wGrupo(u"/evConfirmaServMDFe"_s);
        break;
    case TpcnTpEvento::teAlteracaoPagtoServMDFe:
        g.wGrupo(u"evAlteracaoPagtoServMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wCampo(TpcnTipoCampo::tcStr, u"EP03"_s, u"nProt"_s, 15, 15, 1, d.nProt,
                 u"Protocolo de autorização do MDF-e"_s);
        if (d.infPag.Count() == 0)
            g.wAlerta(u"EP04"_s, u"infPag"_s, u"Informações do pagamento"_s, u"Nenhum valor informado"_s);
        for (const TinfPagCollectionItem& pag : d.infPag)
            GerarInfPag(g, pag, false);
        g.wGrupo(u"/evAlteracaoPagtoServMDFe"_s);
        break;
    case TpcnTpEvento::teInclusaoCondutor:
        g.wGrupo(u"evIncCondutorMDFe"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP02"_s, u"descEvento"_s, 5, 60, 1, ev.DescEvento());
        g.wGrupo(u"condutor"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP04"_s, u"xNome"_s, 1, 60, 1, d.xNome);
        g.wCampo(TpcnTipoCampo::tcStr, u"EP05"_s, u"CPF"_s, 11, 11, 1, d.CPF);
        g.wGrupo(u"/condutor"_s);
        g.wGrupo(u"/evIncCondutorMDFe"_s);
        break;
    default:
        break;
    }
    g.wGrupo(u"/detEvento"_s);
    g.wGrupo(u"/infEvento"_s);
    // Only an event whose signature was read back (a non-empty URI) carries a Signature, placed
    // between the closing of infEvento and the closing of the root. A newly built event is written
    // unsigned.
    if (!item.signature.URI.isEmpty())
        GerarSignature(item.signature);
    g.wGrupo(u"/eventoMDFe"_s);
    return g.ListaDeAlertas.isEmpty();
}

void TEventoMDFe::GerarSignature(const TSignature& s)
{
    // The signature of a loaded event written back as it was read; its reference
    // is the event identifier itself.
    QString uri = s.URI;
    // For example, a URI read as ID110111…01 becomes #ID110111…01, while one that already starts
    // with # is kept as it is.
    if (!uri.startsWith(u'#'))
        uri.prepend(u'#');
    FGerador->wTexto(
        u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\""_s +
        uri +
        u"\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>"_s +
        s.DigestValue + u"</DigestValue></Reference></SignedInfo><SignatureValue>"_s + s.SignatureValue +
        u"</SignatureValue><KeyInfo><X509Data><X509Certificate>"_s + s.X509Certificate +
        u"</X509Certificate></X509Data></KeyInfo></Signature>"_s);
}

// Returns false when the file cannot be opened; otherwise the bytes are decoded as UTF-8 and read
// as a string.
bool TEventoMDFe::LerXML(const QString& CaminhoArquivo)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return LerXMLFromString(QString::fromUtf8(f.readAll()));
}

bool TEventoMDFe::LerXMLFromString(const QString& AXML)
{
    // A fresh reader object is made on each call, so earlier reads leave nothing behind in it.
    TRetEventoMDFe ret;
    ret.Leitor().setArquivo(AXML);
    const bool result = ret.LerXml();

    // A new item is appended even when the reading fails, and it holds whatever was read. The list
    // is not cleared, so successive reads accumulate, while GerarXML writes only the first item.
    TInfEventoCollectionItem& item = Evento.Add();
    TInfEvento& ev = item.InfEvento;
    ev.Id = ret.InfEvento.Id;
    ev.setcOrgao(ret.InfEvento.cOrgao());
    ev.tpAmb = ret.InfEvento.tpAmb;
    ev.CNPJCPF = ret.InfEvento.CNPJCPF;
    ev.chMDFe = ret.InfEvento.chMDFe;
    ev.dhEvento = ret.InfEvento.dhEvento;
    ev.tpEvento = ret.InfEvento.tpEvento;
    ev.nSeqEvento = ret.InfEvento.nSeqEvento;
    ev.versaoEvento = ret.InfEvento.versaoEvento;
    ev.detEvento = ret.InfEvento.detEvento;
    item.signature = ret.signature;
    // Only the first reply item is copied into the event's RetInfEvento.
    if (ret.retEvento.Count() > 0) {
        const TRetInfEvento& r = ret.retEvento[0].RetInfEvento;
        TRetInfEvento& dest = item.RetInfEvento;
        dest.Id = r.Id;
        dest.tpAmb = r.tpAmb;
        dest.verAplic = r.verAplic;
        dest.cOrgao = r.cOrgao;
        dest.cStat = r.cStat;
        dest.xMotivo = r.xMotivo;
        dest.chMDFe = r.chMDFe;
        dest.tpEvento = r.tpEvento;
        dest.xEvento = r.xEvento;
        dest.nSeqEvento = r.nSeqEvento;
        dest.CNPJDest = r.CNPJDest;
        dest.emailDest = r.emailDest;
        dest.dhRegEvento = r.dhRegEvento;
        dest.nProt = r.nProt;
        dest.XML = r.XML;
    }
    return result;
}

bool TEventoMDFe::LerDocumento(const QByteArray& ADocumento)
{
    // The document is first passed through ConferirDocumentoMDFe as an event, and its Texto is
    // then read as XML.
    return LerXMLFromString(ConferirDocumentoMDFe(ADocumento, TTipoDocumentoMDFe::tdEvento).Texto);
}

bool TEventoMDFe::LerFromIni(const QString& AIniString)
{
    // The list is emptied first, so the INI text replaces earlier events instead of adding to
    // them.
    Evento.Clear();
    // QSettings reads INI text only from a file.
    QTemporaryFile arquivo;
    // If the temporary file cannot be opened, the list stays empty and true is returned.
    if (!arquivo.open())
        return true;
    arquivo.write(AIniString.toUtf8());
    // Flushing before QSettings opens the file makes the written text visible to it. The file is
    // removed when arquivo goes out of scope.
    arquivo.flush();
    QSettings ini(arquivo.fileName(), QSettings::IniFormat);
    idLote = ini.value(u"EVENTO/idLote"_s, 0).toInt();
    // Sections EVENTO001 to EVENTO999 are read in order, and the first one with an empty or FIM
    // chMDFe ends the list. So a missing EVENTO002 also hides EVENTO003 and every section after
    // it.
    for (int i = 1; i <= 999; ++i) {
        const QString secao = u"EVENTO"_s + QString::number(i).rightJustified(3, u'0') + u"/"_s;
        const QString chave = ini.value(secao + u"chMDFe"_s).toString().trimmed();
        if (chave.isEmpty() || chave.compare(u"FIM"_s, Qt::CaseInsensitive) == 0)
            break;
        TInfEvento& ev = Evento.Add().InfEvento;
        ev.chMDFe = chave;
        ev.setcOrgao(ini.value(secao + u"cOrgao"_s, 0).toInt());
        ev.CNPJCPF = ini.value(secao + u"CNPJCPF"_s).toString();
        // dhEvento is tried first in ISO form, then as dd/MM/yyyy HH:mm:ss. If both fail, it stays
        // invalid and GerarXML writes it empty.
        ev.dhEvento = QDateTime::fromString(ini.value(secao + u"dhEvento"_s).toString(), Qt::ISODate);
        if (!ev.dhEvento.isValid())
            ev.dhEvento =
                QDateTime::fromString(ini.value(secao + u"dhEvento"_s).toString(), u"dd/MM/yyyy HH:mm:ss"_s);
        ev.tpEvento = StrToTpEvento(ini.value(secao + u"tpEvento"_s).toString());
        // A missing sequence number defaults to 1.
        ev.nSeqEvento = ini.value(secao + u"nSeqEvento"_s, 1).toInt();
        ev.detEvento.xJust = ini.value(secao + u"xJust"_s).toString();
        ev.detEvento.nProt = ini.value(secao + u"nProt"_s).toString();
        // dtEnc accepts the same two kinds of format: ISO first, then dd/MM/yyyy.
        QDate dt = QDate::fromString(ini.value(secao + u"dtEnc"_s).toString(), Qt::ISODate);
        if (!dt.isValid())
            dt = QDate::fromString(ini.value(secao + u"dtEnc"_s).toString(), u"dd/MM/yyyy"_s);
        ev.detEvento.dtEnc = dt;
        ev.detEvento.cUF = ini.value(secao + u"cUF"_s, 0).toInt();
        ev.detEvento.cMun = ini.value(secao + u"cMun"_s, 0).toInt();
        ev.detEvento.xNome = ini.value(secao + u"xNome"_s).toString();
        ev.detEvento.CPF = ini.value(secao + u"CPF"_s).toString();
    }
    return true;
}

QString TEventoMDFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const
{
    // The name uses the first event's key; with no event, the name starts directly with the
    // suffix.
    const QString chave = Evento.Count() > 0 ? Evento[0].InfEvento.chMDFe : QString();
    switch (tpEvento) {
    case TpcnTpEvento::teCancelamento:
        return chave + u"-can-eve.xml"_s;
    case TpcnTpEvento::teEncerramento:
        return chave + u"-ped-eve.xml"_s;
    case TpcnTpEvento::teInclusaoCondutor:
        return chave + u"-inc-eve.xml"_s;
    case TpcnTpEvento::teInclusaoDFe:
        return chave + u"-incdfe-eve.xml"_s;
    case TpcnTpEvento::tePagamentoOperacao:
        return chave + u"-pagto-eve.xml"_s;
    case TpcnTpEvento::teConfirmaServMDFe:
        return chave + u"-confserv-eve.xml"_s;
    case TpcnTpEvento::teAlteracaoPagtoServMDFe:
        return chave + u"-altpagto-eve.xml"_s;
    // Kinds without a file suffix raise EventoException instead of returning a name.
    default:
        throw EventoException(u"Obter nome do arquivo de Evento não Implementado!"_s);
    }
}
