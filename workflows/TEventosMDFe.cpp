/*
 * Sends manifest events to the authorizer and records them in the database. Events on the
 * company's own manifest go through EnviarEmitente: driver inclusion, NF-e inclusion, payment and
 * payment change. Events on another company's manifest go through EnviarTerceiro: service
 * confirmation and closing as vehicle owner. Each public method validates its input, throwing
 * EKarvoOperacaoRecusada at the first problem, and passes a Detalhe callback that fills the event
 * detail. Both senders take the next sequence number and check it against LimiteSequenciaEvento.
 * They then ask the user when an Interacao exists, send the event, accept only status 135 or 136,
 * and store it in one transaction. The shared Manifestos and EventoMDFe lists of TKarvoMDFe are
 * cleared and refilled on every call.
 */
#include "workflows/TEventosMDFe.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/TdtmDefault.h"
#include "fiscal/EKarvoMDFeException.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TextoXML.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TMDFEclass.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;
using RegrasMDFE::Alfanumericos;

// Types not listed get 0, so any positive sequence number for them exceeds the limit and is
// refused.
int LimiteSequenciaEvento(TpcnTpEvento aTipo)
{
    switch (aTipo) {
    case TpcnTpEvento::teCancelamento:
    case TpcnTpEvento::teEncerramento: // by the emitter or by a third party
    case TpcnTpEvento::tePagamentoOperacao:
        return 1;
    case TpcnTpEvento::teInclusaoCondutor:
    case TpcnTpEvento::teInclusaoDFe:
    case TpcnTpEvento::teConfirmaServMDFe:
    case TpcnTpEvento::teAlteracaoPagtoServMDFe:
        return 99;
    default:
        return 0;
    }
}

QString MensagemLimiteSequencia(TpcnTpEvento aTipo)
{
    return u"Limite de eventos deste tipo atingido para o MDF-e (máximo %1)."_s.arg(
        LimiteSequenciaEvento(aTipo));
}

namespace {

[[noreturn]] void Recusar(const QString& aTexto)
{
    throw EKarvoOperacaoRecusada(aTexto);
}

// Binds aValores positionally and returns the first column of the first row. A failed prepare, a
// failed execution or an empty result throws EKarvoDataException.
int Contar(TdtmMDFE& aDtm, const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(aDtm.DtmDefault()->Banco());
    if (!q.prepare(aSQL))
        throw EKarvoDataException(q.lastError().text());
    for (const QVariant& v : aValores)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        throw EKarvoDataException(q.lastError().text());
    return q.value(0).toInt();
}

// Runs aAcao in one transaction: committed when it returns, rolled back when it throws.
void EmTransacao(TdtmMDFE& aDtm, const std::function<void()>& aAcao)
{
    // If the action throws or the commit fails, the catch rolls back and rethrows the original
    // exception unchanged, so no transaction is left open.
    QSqlDatabase banco = aDtm.DtmDefault()->Banco();
    if (!banco.transaction())
        throw EKarvoDataException(banco.lastError().text());
    try {
        aAcao();
        if (!banco.commit())
            throw EKarvoDataException(banco.lastError().text());
    } catch (...) {
        banco.rollback();
        throw;
    }
}

// DFe exceptions carry their text in Message(). Any other exception falls back to what(), decoded
// as UTF-8.
QString TextoErro(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const EKarvoDFeException*>(&e))
        return d->Message();
    return QString::fromUtf8(e.what());
}

void ConferirChaveEProtocolo(const QString& aChave, const QString& aProtocolo)
{
    // The key is checked before the protocol, so with both wrong the user sees the key message.
    if (aChave.size() != 44 || !ChaveAcessoValida(aChave) || aChave.mid(20, 2) != u"58"_s)
        Recusar(u"Chave de acesso do MDF-e inválida."_s);
    static const QRegularExpression quinze(u"^[0-9]{15}$"_s);
    if (!quinze.match(aProtocolo).hasMatch())
        Recusar(u"O protocolo de autorização do MDF-e deve ter 15 dígitos."_s);
}

} // namespace

// If the DFe call fails while cStat is still 0, no valid reply was read. The failure is then
// rethrown as EKarvoMDFeException, warning that the event may have been registered. With a nonzero
// cStat, the original exception goes to the caller, which reads the status itself.
void TEventosMDFe::Enviar(int aLote, const QString& aErro)
{
    TKarvoMDFe& k = FDtm.KarvoMDFe();
    try {
        k.EnviarEvento(aLote);
    } catch (const EKarvoDFeException& e) {
        const int cStat = k.WebServices().EnvEvento().cStat;
        if (cStat == 0) {
            QString causa = e.Message().trimmed();
            if (causa.isEmpty())
                causa = u"A SEFAZ não devolveu uma resposta válida ao evento."_s;
            throw EKarvoMDFeException(aErro + u"\r\n"_s + causa +
                                      u"\r\n\r\nO evento pode ter sido registrado pela SEFAZ: consulte a "
                                      u"situação do MDF-e para confirmar."_s);
        }
        throw;
    }
}

bool TEventosMDFe::EnviarEmitente(const QByteArray& aXmlMDFe, const TEventoEmitente& aEvento)
{
    TKarvoMDFe& k = FDtm.KarvoMDFe();
    TManifestos& lista = k.Manifestos();
    // The XML is loaded here only to get the manifest number and series for the sequence lookup.
    // It is loaded again after the question and Configurar, and m refers to that second load.
    lista.Clear();
    lista.LoadFromString(aXmlMDFe, false);
    if (lista.Count() == 0)
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    const int vID = lista.Items(0).MDFe().Ide.nMDF;
    const int vID_SERIE = lista.Items(0).MDFe().Ide.serie;

    // The lookup uses the text code TIPO, while the limit uses the enum Tipo. Example: if the
    // lookup gives 2 for a cancellation, 2 > 1 refuses it before the user is asked.
    const int n = FDtm.MDFEclass().GetNEW_ID_MDFE_EVENTO_SEQUENCIA(vID, vID_SERIE, aEvento.TIPO);
    if (n > LimiteSequenciaEvento(aEvento.Tipo))
        Recusar(MensagemLimiteSequencia(aEvento.Tipo));
    // Without an Interacao no question is asked and the event goes out. A No answer returns false,
    // with nothing sent or stored.
    if (FDtm.Interacao() && !FDtm.Interacao()->Perguntar(aEvento.Titulo, aEvento.Pergunta))
        return false;

    FDtm.Configurar();
    const QDateTime dataHora = QDateTime::currentDateTimeUtc(); // written in the configured zone
    const int lote = TdtmMDFE::NumeroLoteEvento();
    lista.Clear();
    lista.LoadFromString(aXmlMDFe, false);
    const TMDFe& m = lista.Items(0).MDFe();

    TEventoMDFe& eventos = k.EventoMDFe();
    eventos.Evento.Clear();
    eventos.idLote = lote;
    TInfEvento& ev = eventos.Evento.Add().InfEvento;
    ev.CNPJCPF = Alfanumericos(FDtm.Emitente()->CNPJ());
    ev.dhEvento = dataHora;
    ev.tpEvento = aEvento.Tipo;
    ev.chMDFe = m.procMDFe.chMDFe;
    ev.nSeqEvento = n;
    ev.detEvento.nProt = m.procMDFe.nProt;
    // The type-specific callback runs after the common fields and nProt are set, so it only adds
    // its own part of the detail.
    aEvento.Detalhe(ev.detEvento);

    try {
        Enviar(lote, aEvento.Erro);
    } catch (const EKarvoDFeException& e) {
        const int cStat = k.WebServices().EnvEvento().cStat;
        if (cStat == 631) {
            // Registered before but never stored here: the consultation brings
            // the authorizer's events into the history.
            try {
                FDtm.ConsultarMDFe(vID, vID_SERIE);
            } catch (const std::exception&) {
                // the message below still tells what to do
            }
            throw EKarvoMDFeException(e.Message() +
                                      u"\r\nO histórico de eventos foi atualizado pela consulta; confirme "
                                      u"novamente para enviar com a próxima sequência."_s);
        }
        // Other rejections that carry a status become an EKarvoMDFeException with the code and the
        // reason. With status 0, the exception from Enviar passes through unchanged.
        if (cStat != 0)
            throw EKarvoMDFeException(u"%1\r\nCódigo:%2\r\nMotivo: %3"_s.arg(aEvento.Erro)
                                          .arg(cStat)
                                          .arg(k.WebServices().EnvEvento().xMotivo));
        throw;
    }
    const TRetEventoMDFe& retorno = k.WebServices().EnvEvento().EventoRetorno();
    // A reply with no retEvento entries leaves a default-constructed record, which is then judged
    // by the status check below like any reply.
    const TRetInfEvento r =
        retorno.retEvento.Count() > 0 ? retorno.retEvento[0].RetInfEvento : TRetInfEvento();
    if (r.cStat != 135 && r.cStat != 136)
        throw EKarvoMDFeException(
            u"%1\r\nCódigo:%2\r\nMotivo: %3"_s.arg(aEvento.Erro).arg(r.cStat).arg(r.xMotivo));

    // The sequence and protocol are kept as soon as the authorizer accepts, so they describe the
    // registered event even if storing it fails afterwards.
    FSequencia = n;
    FProtocolo = r.nProt;
    try {
        // The event row and the rows added by Linhas, such as the included NF-e, are written
        // together or not at all.
        EmTransacao(FDtm, [&] {
            FDtm.SalvarEvento(vID, vID_SERIE, aEvento.TIPO, aEvento.Observacao, dataHora, lote,
                              aEvento.MunicipioCarrega);
            if (aEvento.Linhas)
                aEvento.Linhas(vID, vID_SERIE);
        });
    } catch (const std::exception& e) {
        throw EKarvoMDFeException(u"Ocorreram erros ao gravar o evento no banco de dados\r\n"_s +
                                  TextoErro(e));
    }
    return true;
}

bool TEventosMDFe::EnviarTerceiro(const QString& aChave, const QString& aProtocolo, TpcnTpEvento aTipo,
                                  const QString& aTIPO, const QString& aPergunta, const QString& aTitulo,
                                  const QString& aErro, const QString& aObservacao,
                                  const std::function<void(TDetEvento&)>& aDetalhe)
{
    // n is mutable here because a confirmation number already taken is retried with the next one.
    int n = FDtm.MDFEclass().GetNEW_ID_EVENTO_TERCEIRO_SEQUENCIA(aChave, aTIPO);
    if (n > LimiteSequenciaEvento(aTipo))
        Recusar(MensagemLimiteSequencia(aTipo));
    if (FDtm.Interacao() && !FDtm.Interacao()->Perguntar(aTitulo, aPergunta))
        return false;

    TKarvoMDFe& k = FDtm.KarvoMDFe();
    FDtm.Configurar();
    k.Manifestos().Clear();
    QDateTime dataHora;
    int lote = 0;
    TRetInfEvento r;
    for (;;) {
        dataHora = QDateTime::currentDateTimeUtc();
        // Example: a base of 5000 with n = 3 gives batch 5003. After a 631 on a confirmation, n
        // becomes 4 and the retry uses a fresh base plus 4.
        lote = TdtmMDFE::NumeroLoteEvento() + n; // a new batch number for each try
        TEventoMDFe& eventos = k.EventoMDFe();
        eventos.Evento.Clear();
        eventos.idLote = lote;
        TInfEvento& ev = eventos.Evento.Add().InfEvento;
        ev.CNPJCPF = Alfanumericos(FDtm.Emitente()->CNPJ());
        ev.dhEvento = dataHora;
        ev.tpEvento = aTipo;
        ev.chMDFe = aChave;
        ev.nSeqEvento = n;
        ev.detEvento.nProt = aProtocolo;
        aDetalhe(ev.detEvento);
        try {
            Enviar(lote, aErro);
        } catch (const EKarvoDFeException& e) {
            const int cStat = k.WebServices().EnvEvento().cStat;
            // Several contracting parties number their confirmations in one
            // sequence: a number taken by another is followed by the next.
            if (cStat == 631 && aTipo == TpcnTpEvento::teConfirmaServMDFe) {
                // Retrying ends in a refusal as soon as n passes the type's limit of 99.
                if (++n > LimiteSequenciaEvento(aTipo))
                    Recusar(MensagemLimiteSequencia(aTipo));
                continue;
            }
            if (cStat != 0)
                throw EKarvoMDFeException(u"%1\r\nCódigo:%2\r\nMotivo: %3"_s.arg(aErro).arg(cStat).arg(
                    k.WebServices().EnvEvento().xMotivo));
            throw;
        }
        const TRetEventoMDFe& retorno = k.WebServices().EnvEvento().EventoRetorno();
        r = retorno.retEvento.Count() > 0 ? retorno.retEvento[0].RetInfEvento : TRetInfEvento();
        break;
    }
    if (r.cStat != 135 && r.cStat != 136)
        throw EKarvoMDFeException(u"%1\r\nCódigo:%2\r\nMotivo: %3"_s.arg(aErro).arg(r.cStat).arg(r.xMotivo));

    FSequencia = n;
    FProtocolo = r.nProt;
    try {
        EmTransacao(FDtm, [&] {
            FDtm.SalvarEventoTerceiro(aChave, aProtocolo, aTIPO, n, aObservacao, dataHora, lote);
        });
    } catch (const std::exception& e) {
        // The program does not consult other companies' manifests: the
        // protocol is all the user has of the registration.
        throw EKarvoMDFeException(
            u"Evento registrado com protocolo %1, mas não foi gravado no banco de dados: %2"_s.arg(
                r.nProt, TextoErro(e)));
    }
    return true;
}

bool TEventosMDFe::IncluirCondutor(const QByteArray& aXmlMDFe, const QString& axNome, const QString& aCPF)
{
    const QString nome = axNome.trimmed();
    // The name is trimmed before the 2–60 check, so "  Ana  " counts as 3 characters. The CPF
    // keeps only its digits before validation.
    const QString cpf = ManterDigitos(aCPF);
    if (nome.size() < 2 || nome.size() > 60)
        Recusar(u"O nome do condutor deve ter de 2 a 60 caracteres."_s);
    if (!CPFValido(cpf))
        Recusar(u"CPF do condutor inválido."_s);
    // The callbacks capture locals by reference. They are called only inside EnviarEmitente, while
    // those locals still exist.
    TEventoEmitente e{TpcnTpEvento::teInclusaoCondutor,
                      u"INCCOND"_s,
                      u"Deseja realmente incluir o condutor no MDF-e ?"_s,
                      u"Inclusão de Condutor"_s,
                      u"Ocorreu o seguinte erro ao incluir o condutor no MDF-e:"_s,
                      u"Inclusão de condutor: "_s + nome,
                      QVariant(),
                      [&](TDetEvento& d) {
                          d.xNome = nome;
                          d.CPF = cpf;
                      },
                      {}};
    return EnviarEmitente(aXmlMDFe, e);
}

bool TEventosMDFe::IncluirDFe(const QByteArray& aXmlMDFe, int acMunCarrega, const QString& axMunCarrega,
                              const QList<TNFeInclusao>& aNFe)
{
    if (aNFe.isEmpty())
        Recusar(u"Favor informar ao menos uma NF-e."_s);
    if (acMunCarrega <= 0)
        Recusar(u"Favor informar o município de carregamento."_s);
    // Duplicate keys are compared after ChaveDoTexto and only within this request. The query
    // further down catches keys stored by earlier events.
    QList<TNFeInclusao> notas;
    for (const TNFeInclusao& nota : aNFe) {
        TNFeInclusao n = nota;
        n.Chave = ChaveDoTexto(nota.Chave);
        if (n.Chave.size() != 44 || !ChaveAcessoValida(n.Chave) || n.Chave.mid(20, 2) != u"55"_s)
            Recusar(u"Chave de acesso de NF-e inválida."_s);
        for (const TNFeInclusao& outra : notas)
            if (outra.Chave == n.Chave)
                Recusar(u"NF-e já informada nesta inclusão."_s);
        if (n.cMunDescarga <= 0)
            Recusar(u"Favor informar o município de descarregamento."_s);
        notas.append(n);
    }
    {
        TKarvoMDFe& k = FDtm.KarvoMDFe();
        k.Manifestos().Clear();
        k.Manifestos().LoadFromString(aXmlMDFe, false);
        if (k.Manifestos().Count() == 0)
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
        const TMDFe& m = k.Manifestos().Items(0).MDFe();
        // Each NF-e is looked up among stored inclusions for this company, manifest number and
        // series. Any match refuses the whole request before the user is asked.
        for (const TNFeInclusao& n : notas)
            if (Contar(FDtm,
                       u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND "
                       u"ID_SERIE = ? AND CH_NFE = ?"_s,
                       {FDtm.Emitente()->ID(), m.Ide.nMDF, m.Ide.serie, n.Chave}) > 0)
                Recusar(u"A NF-e já foi incluída neste MDF-e por outro evento."_s);
    }
    TEventoEmitente e{TpcnTpEvento::teInclusaoDFe,
                      u"INCDFE"_s,
                      u"Deseja realmente incluir as NF-e no MDF-e ?"_s,
                      u"Inclusão de DF-e no MDF-e"_s,
                      u"Ocorreu o seguinte erro ao incluir DF-e no MDF-e:"_s,
                      u"Inclusão de DF-e"_s,
                      QVariant(acMunCarrega),
                      [&](TDetEvento& d) {
                          d.cMunCarrega = acMunCarrega;
                          d.xMunCarrega = axMunCarrega;
                          for (const TNFeInclusao& n : notas) {
                              auto& doc = d.infDoc.Add();
                              doc.cMunDescarga = n.cMunDescarga;
                              doc.xMunDescarga = n.xMunDescarga;
                              doc.chNFe = n.Chave;
                          }
                      },
                      [&](int vID, int vID_SERIE) {
                          // The unloading state comes from the municipality code, e.g. 3550308 /
                          // 100000 = 35 is passed to SiglaDaUF. The 0 argument is passed as it
                          // stands.
                          for (const TNFeInclusao& n : notas)
                              FDtm.SalvarEventoDFe(vID, vID_SERIE, 0, n.Chave,
                                                   SiglaDaUF(n.cMunDescarga / 100000), n.cMunDescarga);
                      }};
    return EnviarEmitente(aXmlMDFe, e);
}

bool TEventosMDFe::InformarPagamento(const QByteArray& aXmlMDFe, int aqtdViagens, int anroViagem,
                                     const TinfPagCollection& aPagamentos)
{
    if (aPagamentos.Count() == 0)
        Recusar(u"Favor informar ao menos um pagamento."_s);
    // The order decides the message. Trip 3 of 2 gets the "greater than" message first. Trip 0 of
    // 0 passes that check and then fails the range check.
    if (anroViagem > aqtdViagens)
        Recusar(u"O número da viagem não pode ser maior que a quantidade total de viagens."_s);
    if (aqtdViagens < 1 || aqtdViagens > 99999 || anroViagem < 1)
        Recusar(u"A quantidade de viagens e o número da viagem devem estar entre 1 e 99999."_s);
    {
        TKarvoMDFe& k = FDtm.KarvoMDFe();
        k.Manifestos().Clear();
        k.Manifestos().LoadFromString(aXmlMDFe, false);
        if (k.Manifestos().Count() == 0)
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
        const TMDFe& m = k.Manifestos().Items(0).MDFe();
        const Tprop& prop = m.rodo.veicTracao.prop;
        // For road manifests, the owner must have a document and be TAC Agregado. A non-road
        // manifest skips this check and gets the modal message below.
        if (m.Ide.modal == TModalMDFe::moRodoviario &&
            (prop.CNPJCPF.trimmed().isEmpty() || prop.tpProp != TpcteProp::tpTACAgregado))
            Recusar(
                u"O pagamento da operação só pode ser informado para veículo de proprietário TAC Agregado."_s);
        if (m.Ide.modal != TModalMDFe::moRodoviario)
            Recusar(u"O pagamento da operação só é permitido para MDF-e do modal rodoviário."_s);
    }
    TEventoEmitente e{TpcnTpEvento::tePagamentoOperacao,
                      u"PAGTO"_s,
                      u"Deseja realmente informar o pagamento da operação de transporte ?"_s,
                      u"Pagamento da Operação de Transporte"_s,
                      u"Ocorreu o seguinte erro ao informar o pagamento da operação:"_s,
                      u"Pagamento da operação: viagem %1 de %2"_s.arg(anroViagem).arg(aqtdViagens),
                      QVariant(),
                      [&](TDetEvento& d) {
                          d.infViagens = {aqtdViagens, anroViagem};
                          for (const TinfPagCollectionItem& p : aPagamentos)
                              CopiarInfPag(p, d.infPag.Add());
                      },
                      {}};
    return EnviarEmitente(aXmlMDFe, e);
}

bool TEventosMDFe::AlterarPagamento(const QByteArray& aXmlMDFe, const TinfPagCollectionItem& aPagamento)
{
    if (aPagamento.CNPJCPF.trimmed().isEmpty() && aPagamento.idEstrangeiro.trimmed().isEmpty() &&
        aPagamento.Comp.Count() == 0)
        Recusar(u"Favor informar o pagamento alterado."_s);
    {
        TKarvoMDFe& k = FDtm.KarvoMDFe();
        k.Manifestos().Clear();
        k.Manifestos().LoadFromString(aXmlMDFe, false);
        if (k.Manifestos().Count() == 0)
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
        if (k.Manifestos().Items(0).MDFe().Ide.modal != TModalMDFe::moRodoviario)
            Recusar(u"A alteração do pagamento só é permitida para MDF-e do modal rodoviário."_s);
    }
    // The stored note names the payer by name first, then by CNPJ/CPF, then by foreign id.
    const QString pagador = !aPagamento.xNome.trimmed().isEmpty()     ? aPagamento.xNome.trimmed()
                            : !aPagamento.CNPJCPF.trimmed().isEmpty() ? aPagamento.CNPJCPF.trimmed()
                                                                      : aPagamento.idEstrangeiro.trimmed();
    TEventoEmitente e{TpcnTpEvento::teAlteracaoPagtoServMDFe,
                      u"ALTPAGTO"_s,
                      u"Deseja realmente alterar o pagamento do serviço de transporte ?"_s,
                      u"Alteração do Pagamento do Serviço de Transporte"_s,
                      u"Ocorreu o seguinte erro ao alterar o pagamento do serviço:"_s,
                      u"Alteração do pagamento: "_s + pagador,
                      QVariant(),
                      [&](TDetEvento& d) { CopiarInfPag(aPagamento, d.infPag.Add()); },
                      {}};
    return EnviarEmitente(aXmlMDFe, e);
}

bool TEventosMDFe::ConfirmarServico(const QString& aChave, const QString& aProtocolo)
{
    const QString chave = ChaveDoTexto(aChave);
    const QString protocolo = aProtocolo.trimmed();
    ConferirChaveEProtocolo(chave, protocolo);
    // The confirmation has no detail of its own, so only the common fields and the protocol are
    // sent.
    return EnviarTerceiro(chave, protocolo, TpcnTpEvento::teConfirmaServMDFe, u"CONFSERV"_s,
                          u"Confirma que o serviço de transporte deste MDF-e foi prestado à empresa ?"_s,
                          u"Confirmação do Serviço de Transporte"_s,
                          u"Ocorreu o seguinte erro ao confirmar o serviço de transporte:"_s, QString(),
                          [](TDetEvento&) {});
}

bool TEventosMDFe::EncerrarComoProprietario(const QString& aChave, const QString& aProtocolo,
                                            const QDate& adtEnc, const QString& aUF, int acMun,
                                            const QString& axMun)
{
    const QString chave = ChaveDoTexto(aChave);
    const QString protocolo = aProtocolo.trimmed();
    ConferirChaveEProtocolo(chave, protocolo);
    // Key positions 6 to 19 are compared with the emitter's uppercased CNPJ characters. A manifest
    // issued by this company is turned away to its own closing flow.
    if (chave.mid(6, 14) == Alfanumericos(FDtm.Emitente()->CNPJ()).toUpper())
        Recusar(u"Este MDF-e foi emitido pela própria empresa: use o botão Encerrar MDF-e."_s);
    // Only stored closings with status 135 or 136 block a new one; failed attempts do not.
    if (Contar(FDtm,
               u"SELECT COUNT(*) FROM MDFE_EVENTO_TERCEIRO WHERE ID_EMPRESA = ? AND CHAVE = ? AND "
               u"TIPO = 'ENCTERC' AND STATUS IN (135, 136)"_s,
               {FDtm.Emitente()->ID(), chave}) > 0)
        Recusar(u"Este MDF-e já foi encerrado por esta empresa."_s);
    // An invalid date gets the same message as a future date.
    if (!adtEnc.isValid() || adtEnc > QDate::currentDate())
        Recusar(u"A data de encerramento não pode ser posterior à data atual."_s);
    const QString uf = aUF.trimmed().toUpper();
    // UF EX means abroad. The state check and the municipality requirement are skipped, the fixed
    // codes 99 and 9999999 are sent, and the observation shows EXTERIOR as the place.
    const bool exterior = uf == u"EX"_s;
    if (!exterior && !SiglaUFValida(uf))
        Recusar(u"UF de encerramento inválida."_s);
    if (!exterior && acMun <= 0)
        Recusar(u"Favor informar o município de encerramento."_s);
    const int cUF = exterior ? 99 : CodigoDaUF(uf);
    const int cMun = exterior ? 9999999 : acMun;
    const QString observacao =
        u"Encerramento em %1, %2 - %3"_s.arg(adtEnc.toString(u"dd/MM/yyyy"_s), exterior ? u"EX"_s : uf,
                                             exterior ? u"EXTERIOR"_s : axMun.trimmed());
    return EnviarTerceiro(chave, protocolo, TpcnTpEvento::teEncerramento, u"ENCTERC"_s,
                          u"Deseja realmente encerrar o MDF-e como proprietário do veículo ?"_s,
                          u"Encerramento do MDF-e pelo Proprietário do Veículo"_s,
                          u"Ocorreu o seguinte erro ao encerrar o MDF-e:"_s, observacao, [&](TDetEvento& d) {
                              d.dtEnc = adtEnc;
                              d.cUF = cUF;
                              d.cMun = cMun;
                              d.indEncPorTerceiro = TIndicador::tiSim;
                          });
}
