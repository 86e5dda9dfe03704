/*
 * Drives the road manifests stored in the MDFE table and its detail tables. An editing family of
 * record sets is registered in a schema adapter and stored by Salvar. A reading family is opened
 * by AbrirLeitura, and PreencherMDFe turns it into the fiscal model. The exchanges with the tax
 * administration (sending, contingency, consultation, cancelling, closing and imported events) go
 * through the TKarvoMDFe component. State is shared through FqryMDFE's current row and the
 * component's manifest list, which Enviar and EmitirContingencia expect to hold exactly one
 * manifest. Writes that settle a row's situation run in transactions of their own, and update or
 * lock conflicts become a message about another station.
 */
#include "workflows/TdtmMDFE.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDateTime>
#include <QDir>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TProtecaoDados.h"
#include "data/TSchemaAdapter.h"
#include "data/TdtmDefault.h"
#include "fiscal/EKarvoMDFeException.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TextoXML.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "security/TDFeSSL.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TMDFEclass.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TRegrasRodoviario.h"
#include "workflows/TReservaMDFe.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The manifest key, used both as the link of every direct detail to its master and as the filter
// of the manifest queries themselves.
const QStringList ChaveMDFE = {u"ID_EMPRESA"_s, u"ID_MDFE"_s, u"ID_SERIE"_s};

// The vehicle owner's columns, demanded when the vehicle is someone else's.
const QStringList ColunasProprietarioMDFe = {u"EMI_N_PROP_RNTRC"_s, u"EMI_N_PROP_TIPO"_s, u"EMI_N_PROP_UF"_s,
                                             u"EMI_N_PROP_RZSOCIAL"_s};

// Null or only blanks counts as empty; a numeric 0 reads as "0" and is not empty.
bool ValorVazio(const QVariant& aValor)
{
    return aValor.isNull() || aValor.toString().trimmed().isEmpty();
}

// Joins one equality per column, with the parameter named after the bare column so a master link
// can bind it by name. For example, {"ID_MDFE", "ID_SERIE"} with prefix "L." gives "L.ID_MDFE =
// :ID_MDFE AND L.ID_SERIE = :ID_SERIE".
QString Filtro(const QStringList& aColunas, const QString& aPrefixo = QString())
{
    QStringList partes;
    for (const QString& c : aColunas)
        partes << aPrefixo + c + u" = :"_s + c;
    return partes.join(u" AND "_s);
}

// Keeps only the characters '0' to '9', in order: "12.345-6" becomes "123456" and a text without
// digits becomes empty.
QString Digitos(const QString& aTexto)
{
    QString r;
    r.reserve(aTexto.size());
    for (const QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString Texto(const RecordSet* aRs, const QString& aColuna)
{
    // A null number must not read as "0".
    const QVariant valor = aRs->Valor(aColuna);
    // A null gives the empty text, and anything else is trimmed, so " AB " reads "AB".
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

// A coded column as an integer; a null or non-numeric value gives aPadrao.
int Codigo(const RecordSet* aRs, const QString& aColuna, int aPadrao)
{
    const QVariant valor = aRs->Valor(aColuna);
    if (valor.isNull())
        return aPadrao;
    bool ok = false;
    // The value goes through text, so " 2 " gives 2, while "2.5", "A" or an empty text fail the
    // parse and give aPadrao.
    const int v = valor.toString().trimmed().toInt(&ok);
    return ok ? v : aPadrao;
}

// numeric(18,2) into a whole-number field: nearest, halves to the even neighbour.
int Arredondar(const QVariant& aValor)
{
    // std::nearbyint under the default rounding mode, so 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3;
    // a null converts to 0.
    return int(std::nearbyint(aValor.toDouble()));
}

// The enumerator with ordinal aCodigo when it lies within 0..aUltimo;
// otherwise the field keeps what it had.
template <typename E> void Enumerar(E& aCampo, int aCodigo, int aUltimo)
{
    // For example, with aUltimo 6 the codes 0 to 6 are cast, while -1 (the callers' default for
    // null) or 7 leave aCampo untouched.
    if (aCodigo >= 0 && aCodigo <= aUltimo)
        aCampo = static_cast<E>(aCodigo);
}

// The largest aColuna of the rows of aRs in the cache (those of the current
// master row) plus 1; 1 when none.
int ProximoNumero(const RecordSet& aRs, const QString& aColuna)
{
    // Only rows already fetched are scanned, and null values are skipped: rows numbered 1 and 3
    // give 4, and an empty set gives 1.
    int maior = 0;
    for (int i = 0; i < aRs.RecordCount(); ++i) {
        const QVariant v = aRs.Valor(i, aColuna);
        if (!v.isNull())
            maior = std::max(maior, v.toInt());
    }
    return maior + 1;
}

// The required-field rule used when no window layer installed its own.
void ObrigatoriosSemJanela(const RecordSet& aRs)
{
    // Stops at the first required column that is null, or blank when its type is QString; a blank
    // in a column of another type passes.
    for (const TColuna& c : aRs.Colunas()) {
        if (!c.Obrigatorio)
            continue;
        const QVariant v = aRs.Valor(c.Nome);
        if (v.isNull() || (c.Tipo.id() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            throw EKarvoDataException(u"\r\nO Campo \"%1\" é obrigatório!"_s.arg(c.Nome));
    }
}

// Prefers the DFe message, then the data layer's own message, and only then what(), so the text
// shown is the one these exceptions carry.
QString TextoErro(const std::exception& e)
{
    if (const auto* dfe = dynamic_cast<const EKarvoDFeException*>(&e))
        return dfe->Message();
    if (const auto* dados = dynamic_cast<const EKarvoDataException*>(&e))
        return dados->Mensagem();
    return QString::fromUtf8(e.what());
}

// Another station wrote (or holds) the same manifest row in a transaction
// that overlapped ours: Firebird's update conflict / lock conflict.
class EConflitoAtualizacao : public EKarvoDataException
{
public:
    using EKarvoDataException::EKarvoDataException;
};

// A true result makes ErroBanco throw EConflitoAtualizacao, which callers turn into the message
// about another station instead of a raw database error.
bool Conflito(const QSqlError& aErro)
{
    // SQLCODE -913 (isc_deadlock, isc_update_conflict) and -901 with a lock
    // conflict, as Qt's Firebird driver reports them; the texts are checked
    // too, because the code alone also covers other lock errors.
    const QString texto = aErro.databaseText();
    return aErro.nativeErrorCode() == u"-913"_s ||
           texto.contains(u"update conflicts with concurrent update"_s, Qt::CaseInsensitive) ||
           texto.contains(u"lock conflict"_s, Qt::CaseInsensitive);
}

// Never returns: conflicts are thrown as EConflitoAtualizacao and everything else as
// EKarvoDataException, both with the driver's full text.
[[noreturn]] void ErroBanco(const QSqlError& aErro)
{
    if (Conflito(aErro))
        throw EConflitoAtualizacao(aErro.text());
    throw EKarvoDataException(aErro.text());
}

// Positions `q` on the manifest row of the company with the columns asked;
// false when there is none. With `aTravar` the row is locked: WITH LOCK takes
// the lock as the row is fetched, so a station holding it shows as an error
// here, not as a missing row.
bool LerLinhaMDFE(QSqlQuery& q, const QString& aColunas, int aEmpresa, const QVariant& vID,
                  const QVariant& vID_SERIE, bool aTravar)
{
    // The columns are spliced into the text, so callers pass only fixed column lists; the key
    // values themselves are bound.
    if (!q.prepare(u"SELECT "_s + aColunas +
                   u" FROM MDFE WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s +
                   (aTravar ? u" WITH LOCK"_s : QString())))
        ErroBanco(q.lastError());
    q.addBindValue(aEmpresa);
    q.addBindValue(vID);
    q.addBindValue(vID_SERIE);
    if (!q.exec())
        ErroBanco(q.lastError());
    if (q.next())
        return true;
    // A lock refused during the fetch surfaces here, as an invalid next() with an error set, and
    // is raised instead of being read as a missing row.
    if (q.lastError().isValid())
        ErroBanco(q.lastError());
    return false;
}

// Runs one statement with bound values inside the caller's transaction.
void Executar(QSqlDatabase& aBanco, const QString& aSQL, const QVariantList& aValores)
{
    // Values are bound by position, so aValores must follow the order of the '?' marks in aSQL.
    QSqlQuery q(aBanco);
    if (!q.prepare(aSQL))
        ErroBanco(q.lastError());
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores.at(i));
    if (!q.exec())
        ErroBanco(q.lastError());
    // An UPDATE that touches no row throws; inside EmTransacao this also rolls back any earlier
    // statement of the same transaction.
    if (q.numRowsAffected() == 0 && aSQL.startsWith(u"UPDATE"_s))
        throw EKarvoDataException(u"O MDF-e não foi encontrado na base de dados."_s);
}

// Runs aAcao in one transaction of its own: committed when it returns,
// rolled back when it throws.
void EmTransacao(QSqlDatabase aBanco, const std::function<void(QSqlDatabase&)>& aAcao)
{
    // A failure of aAcao or of the commit rolls back and propagates; conflicts reach the caller as
    // EConflitoAtualizacao through ErroBanco.
    if (!aBanco.transaction())
        ErroBanco(aBanco.lastError());
    try {
        aAcao(aBanco);
    } catch (...) {
        aBanco.rollback();
        throw;
    }
    if (!aBanco.commit()) {
        // The error is copied before rollback, which could replace lastError with its own outcome.
        const QSqlError erro = aBanco.lastError();
        aBanco.rollback();
        ErroBanco(erro);
    }
}

// Gives the label shown in messages for a situation code, and returns any code it does not know
// unchanged.
QString RotuloSituacao(const QString& aSituacao)
{
    if (aSituacao == u"E"_s)
        return u"Autorizado"_s;
    if (aSituacao == u"C"_s)
        return u"Cancelado"_s;
    if (aSituacao == u"D"_s)
        return u"Denegado"_s;
    if (aSituacao == u"F"_s)
        return u"Encerrado"_s;
    if (aSituacao == u"A"_s)
        return u"Aberto"_s;
    if (aSituacao == u"P"_s)
        return u"Pendente"_s;
    return aSituacao;
}

// Shown whenever a conflict on the manifest row means another station is transmitting it at the
// same time.
const QString MensagemOutraEstacao =
    u"O MDF-e está sendo enviado por outra estação. Aguarde o fim do envio e consulte a situação do MDF-e."_s;

// Variant of a date-time column: null when not informed.
QVariant DataHora(const QDateTime& aValor)
{
    // An invalid date-time is bound as a typed null, so the column receives NULL rather than an
    // empty value.
    return aValor.isValid() ? QVariant(aValor) : QVariant(QMetaType(QMetaType::QDateTime));
}

// The time-zone setting of a configuration row (TIME_ZONE_MODO 0 the
// machine's, 1 by state, 2 manual with TIME_ZONE_MANUAL 0 to 3 for "-02:00"
// to "-05:00"); the machine's when there is no row.
TTimeZoneConf FusoDaConfiguracao(const RecordSet* aConfig)
{
    TTimeZoneConf fuso;
    // With no configuration row the default-constructed setting is returned, the machine's zone by
    // the comment above.
    if (aConfig->Vazio())
        return fuso;
    switch (Codigo(aConfig, u"TIME_ZONE_MODO"_s, 0)) {
    case 1:
        fuso.setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        break;
    case 2: {
        static const QString manuais[] = {u"-02:00"_s, u"-03:00"_s, u"-04:00"_s, u"-05:00"_s};
        // A null or unreadable TIME_ZONE_MANUAL gives 1, so "-03:00"; an index outside 0 to 3
        // falls back to 1 as well.
        const int indice = Codigo(aConfig, u"TIME_ZONE_MANUAL"_s, 1);
        fuso.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        fuso.setTimeZoneStr(manuais[indice >= 0 && indice < 4 ? indice : 1]);
        break;
    }
    default:
        fuso.setModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
        break;
    }
    return fuso;
}

} // namespace

// CriarEdicao and CriarLeitura build both record-set families at once, so all the F... record sets
// exist before any method runs.
TdtmMDFE::TdtmMDFE(TdtmDefault* aDtmDefault, TEmitenteClass* aEmitente, const TProtecaoDados* aProtecao,
                   const QString& aPastaAplicacao, QObject* aParent)
    : QObject(aParent), ValidarCamposObrigatorios(ObrigatoriosSemJanela), FDtmDefault(aDtmDefault),
      FEmitente(aEmitente), FProtecao(aProtecao), FPastaAplicacao(aPastaAplicacao),
      FMDFEclass(std::make_unique<TMDFEclass>(aDtmDefault, aEmitente)),
      FschMDFE(std::make_unique<TSchemaAdapter>(aDtmDefault))
{
    FKarvoMDFe = new TKarvoMDFe(this);
    FKarvoMDFe->Configuracoes().WebServices().SetQuebradeLinha(u"|"_s);
    // Every status change of the component is reported to the interaction layer by
    // KarvoMDFeStatusChange as a wait message.
    FKarvoMDFe->OnStatusChange = [this](TKarvoMDFe&) { KarvoMDFeStatusChange(); };
    FDAMDFE = std::make_unique<TKarvoMDFeDAMDFeRL>();
    FDAMDFE->SetKarvoMDFe(FKarvoMDFe);
    CriarEdicao();
    CriarLeitura();
}

TdtmMDFE::~TdtmMDFE() = default;

RecordSet* TdtmMDFE::Criar(const QString& aNome, const QString& aSQL)
{
    // Record sets are created with this object as their QObject parent.
    auto* rs = new RecordSet(aNome, FDtmDefault, this);
    rs->SetSQL(aSQL);
    return rs;
}

// Makes a member of the editing family. It filters by aLigacao, follows aMestre's current row, and
// gets the default before-save check and error reporting. It is registered in FschMDFE, whose
// ApplyUpdates and RecordSets order (masters first) Salvar and DuplicarMDFe rely on.
RecordSet* TdtmMDFE::Detalhe(const QString& aNome, const QString& aTabela, RecordSet* aMestre,
                             const QStringList& aLigacao, const QString& aOrdem)
{
    RecordSet* rs = Criar(aNome, u"SELECT * FROM %1 WHERE %2"_s.arg(aTabela, Filtro(aLigacao)));
    rs->SetMaster(aMestre, aLigacao);
    if (!aOrdem.isEmpty())
        rs->SetOrdem({aOrdem});
    rs->AntesDeGravar = [this](RecordSet& r) { AntesDeGravarPadrao(r); };
    rs->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) { FDtmDefault->TratarErro(e.Erro); };
    FschMDFE->Adicionar(rs);
    return rs;
}

RecordSet* TdtmMDFE::Leitura(const QString& aNome, const QString& aSQL, RecordSet* aMestre,
                             const QStringList& aLigacao, const QString& aOrdem)
{
    // Reading members get no save hooks and are not registered in FschMDFE, so nothing read
    // through them is ever applied.
    RecordSet* rs = Criar(aNome, aSQL);
    rs->SetMaster(aMestre, aLigacao);
    if (!aOrdem.isEmpty())
        rs->SetOrdem({aOrdem});
    return rs;
}

void TdtmMDFE::AntesDeGravarPadrao(RecordSet& aRs)
{
    // The window layer may replace ValidarCamposObrigatorios, and an empty function skips the
    // required-field check altogether.
    if (ValidarCamposObrigatorios)
        ValidarCamposObrigatorios(aRs);
}

// Shared by the editing payment sets and the in-memory ones, so both follow the same numbering,
// defaults and rules.
void TdtmMDFE::RegrasPagamento(RecordSet* aPagamentos, RecordSet* aComponentes, RecordSet* aParcelas)
{
    // The rules of a row come before the required-field check.
    const auto regra = [this](RecordSet* aRs, void (*aRegra)(RecordSet&)) {
        // The specific rule runs first, and only then the required-field check, so its message
        // wins when both would fail.
        aRs->AntesDeGravar = [this, aRegra](RecordSet& r) {
            aRegra(r);
            AntesDeGravarPadrao(r);
        };
    };
    aPagamentos->NovoRegistro = [](RecordSet& r) {
        // A new payment takes the next number among the payments of the current manifest already
        // fetched, e.g. 1 and 2 give 3.
        r.SetValor(u"ID_PAG"_s, ProximoNumero(r, u"ID_PAG"_s));
        r.SetValor(u"ESTRANGEIRO"_s, u"N"_s);
        r.SetValor(u"IND_ALTO_DESEMP"_s, u"N"_s);
        r.SetValor(u"IND_PAG"_s, 0);
        r.SetValor(u"IND_ANTECIPA_ADIANT"_s, u"N"_s);
        r.SetValor(u"BANC_TIPO"_s, 0);
        r.SetValor(u"V_CONTRATO"_s, 0);
    };
    regra(aPagamentos, RegrasMDFE::ConferirPagamento);
    aComponentes->NovoRegistro = [](RecordSet& r) {
        r.SetValor(u"ID_COMP"_s, ProximoNumero(r, u"ID_COMP"_s));
        r.SetValor(u"TP_COMP"_s, u"04"_s);
    };
    regra(aComponentes, RegrasMDFE::ConferirComponentePagamento);
    aParcelas->NovoRegistro = [](RecordSet& r) {
        r.SetValor(u"N_PARCELA"_s, ProximoNumero(r, u"N_PARCELA"_s));
    };
    regra(aParcelas, RegrasMDFE::ConferirParcela);
}

// Builds payment record sets that never read a row because of "1 = 0" and are owned by aDono. They
// carry the tables' columns, sizes and required flags, with the same rules and defaults as the
// editing sets.
TdtmMDFE::TPagamentosMemoria TdtmMDFE::CriarPagamentosMemoria(QObject* aDono)
{
    // Statements that read no row: the columns (with the tables' sizes and
    // required flags) without the manifest key. Nothing is ever applied.
    const auto criar = [&](const QString& aNome, const QString& aSQL) {
        auto* rs = new RecordSet(aNome, FDtmDefault, aDono);
        rs->SetSQL(aSQL);
        return rs;
    };
    TPagamentosMemoria m;
    m.memPAG =
        criar(u"memPAG"_s, u"SELECT ID_PAG, XNOME, ESTRANGEIRO, CNPJCPF, V_CONTRATO, IND_ALTO_DESEMP, "
                           u"IND_PAG, V_ADIANT, IND_ANTECIPA_ADIANT, TP_ANTECIP, BANC_TIPO, COD_BANCO, "
                           u"COD_AGENCIA, CNPJ_IPEF, PIX FROM MDFE_PAG WHERE 1 = 0"_s);
    m.memPAG->SetOrdem({u"ID_PAG"_s});
    m.memPAG_COMP =
        criar(u"memPAG_COMP"_s, u"SELECT ID_PAG, ID_COMP, TP_COMP, V_COMP, X_COMP FROM MDFE_PAG_COMP "
                                u"WHERE ID_PAG = :ID_PAG AND 1 = 0"_s);
    // Components and instalments follow the current in-memory payment by ID_PAG alone, since these
    // rows have no manifest key.
    m.memPAG_COMP->SetMaster(m.memPAG, {u"ID_PAG"_s});
    m.memPAG_COMP->SetOrdem({u"ID_COMP"_s});
    m.memPAG_PRAZO =
        criar(u"memPAG_PRAZO"_s, u"SELECT ID_PAG, N_PARCELA, D_VENC, V_PARCELA FROM MDFE_PAG_PRAZO "
                                 u"WHERE ID_PAG = :ID_PAG AND 1 = 0"_s);
    m.memPAG_PRAZO->SetMaster(m.memPAG, {u"ID_PAG"_s});
    m.memPAG_PRAZO->SetOrdem({u"N_PARCELA"_s});
    RegrasPagamento(m.memPAG, m.memPAG_COMP, m.memPAG_PRAZO);
    return m;
}

void TdtmMDFE::MontarPagamento(const RecordSet& aPagamento, RecordSet& aComponentes, RecordSet& aParcelas,
                               TinfPagCollectionItem& aPag)
{
    // Reads the current row of aPagamento and walks every row of aComponentes and aParcelas,
    // leaving both cursors at their end.
    const RecordSet* p = &aPagamento;
    aPag.xNome = Texto(p, u"XNOME"_s);
    // A foreign party's document goes out as typed; a domestic one goes through
    // RegrasMDFE::Alfanumericos.
    if (Texto(p, u"ESTRANGEIRO"_s) == u"S"_s)
        aPag.idEstrangeiro = Texto(p, u"CNPJCPF"_s);
    else
        aPag.CNPJCPF = RegrasMDFE::Alfanumericos(Texto(p, u"CNPJCPF"_s));
    aPag.vContrato = p->Valor(u"V_CONTRATO"_s).toDouble();
    aPag.indAltoDesemp = Texto(p, u"IND_ALTO_DESEMP"_s) == u"S"_s ? TIndicador::tiSim : TIndicador::tiNao;
    // Only the code 1 means payment in instalments; null, 0 or any other value gives a cash
    // payment.
    aPag.indPag = Codigo(p, u"IND_PAG"_s, 0) == 1 ? TIndPagMDFe::ipPrazo : TIndPagMDFe::ipVista;
    aPag.vAdiant = p->Valor(u"V_ADIANT"_s).toDouble();
    aPag.indAntecipaAdiant =
        Texto(p, u"IND_ANTECIPA_ADIANT"_s) == u"S"_s ? TIndicador::tiSim : TIndicador::tiNao;
    aPag.tpAntecip = DeCodigo<TTipoAntecipMDFe>(Texto(p, u"TP_ANTECIP"_s));
    // A null BANC_TIPO becomes -1 and fills no bank data.
    switch (Codigo(p, u"BANC_TIPO"_s, -1)) {
    case 0:
        aPag.infBanc.codBanco = Texto(p, u"COD_BANCO"_s);
        aPag.infBanc.codAgencia = Texto(p, u"COD_AGENCIA"_s);
        break;
    case 1:
        aPag.infBanc.CNPJIPEF = RegrasMDFE::Alfanumericos(Texto(p, u"CNPJ_IPEF"_s));
        break;
    case 2:
        aPag.infBanc.PIX = Texto(p, u"PIX"_s);
        break;
    default:
        break; // the writer's alert names the missing bank data
    }
    for (aComponentes.First(); !aComponentes.Eof(); aComponentes.Next()) {
        auto& comp = aPag.Comp.Add();
        comp.tpComp = DeCodigo<TTipoCompMDFe>(Texto(&aComponentes, u"TP_COMP"_s));
        comp.vComp = aComponentes.Valor(u"V_COMP"_s).toDouble();
        comp.xComp = Texto(&aComponentes, u"X_COMP"_s);
    }
    // Numbered by position, so the numbers are always 1, 2, 3...
    for (aParcelas.First(); !aParcelas.Eof(); aParcelas.Next()) {
        auto& parcela = aPag.infPrazo.Add();
        // The position after Add, so instalments stored as 2, 5 and 7 go out as 1, 2 and 3.
        parcela.nParcela = aPag.infPrazo.Count();
        parcela.dVenc = aParcelas.Valor(u"D_VENC"_s).toDate();
        parcela.vParcela = aParcelas.Valor(u"V_PARCELA"_s).toDouble();
    }
}

void TdtmMDFE::CriarEdicao()
{
    // The municipality and state lists are opened by tabMDFE's AntesDeAbrir and closed when
    // tabMDFE closes.
    FqryCIDADES = Criar(u"qryCIDADES"_s, u"SELECT * FROM CIDADES"_s);
    FqryCIDADES_UF = Criar(u"qryCIDADES_UF"_s, u"SELECT * FROM CIDADES_UF"_s);
    FqryCIDADES_LOCAL_CARREGAMENTO = Criar(u"qryCIDADES_LOCAL_CARREGAMENTO"_s,
                                           u"SELECT * FROM CIDADES WHERE ID_CIDADES_UF = :ID_CIDADES_UF"_s);
    FqryCIDADES_MUNICIPIO_DESCARREGAMENTO =
        Criar(u"qryCIDADES_MUNICIPIO_DESCARREGAMENTO"_s,
              u"SELECT * FROM CIDADES WHERE ID_CIDADES_UF = :ID_CIDADES_UF"_s);

    // tabMDFE holds at most the one manifest of its three key parameters; ID_EMPRESA and ID_SERIE
    // are set in AntesDeAbrir, ID_MDFE by the caller.
    FtabMDFE = Criar(u"tabMDFE"_s, u"SELECT * FROM MDFE WHERE "_s + Filtro(ChaveMDFE));
    // A stored manifest changes only while it is open and no transmission of
    // it is unsettled. The row is locked for the rest of the apply, so a
    // station that starts sending it meanwhile waits for the edit (and then
    // signs what was saved).
    FschMDFE->AntesDeAplicar = [this](QSqlDatabase& aBanco) {
        // The ID_MDFE parameter tells what is applied: null or not positive is a new manifest,
        // which has nothing stored to protect.
        const QVariant id = FtabMDFE->Parametro(u"ID_MDFE"_s);
        if (id.isNull() || id.toInt() <= 0)
            return; // a new manifest
        const QVariant serie = FtabMDFE->Parametro(u"ID_SERIE"_s);
        // The table holds the one manifest: empty, it is being deleted.
        const bool exclusao = FtabMDFE->Vazio();
        QString motivo;
        try {
            // Locks the row for the rest of the apply; a lock or update conflict means another
            // station holds it, and becomes the other-station message.
            motivo = MotivoBloqueio(aBanco, id, serie, true, exclusao);
        } catch (const EConflitoAtualizacao&) {
            motivo = MensagemOutraEstacao;
        }
        if (!motivo.isEmpty())
            throw EKarvoOperacaoRecusada(motivo);
        // A manifest issued in contingency that is corrected is signed anew
        // at its next sending.
        if (!exclusao) {
            // A plain query rather than Executar, since a row that is not pending contingency
            // matches no row here and Executar would treat that as missing.
            QSqlQuery q(aBanco);
            if (!q.prepare(u"UPDATE MDFE SET XML_STRING = NULL WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND "
                           u"ID_SERIE = ? AND ID_SITUACAO = 'P'"_s))
                ErroBanco(q.lastError());
            q.addBindValue(FEmitente->ID());
            q.addBindValue(id);
            q.addBindValue(serie);
            if (!q.exec())
                ErroBanco(q.lastError());
        }
    };
    FtabMDFE->AntesDeAbrir = [this](RecordSet& r) {
        // A negative series from the company record stops the opening before any parameter is set.
        if (FEmitente->MDFE_ID_SERIE() < 0)
            throw EKarvoDataException(
                u"Erro com o número de série do MDF-e, favor conferir no cadastro do Emitente."_s);
        r.SetParametro(u"ID_EMPRESA"_s, FEmitente->ID());
        r.SetParametro(u"ID_SERIE"_s, FEmitente->MDFE_ID_SERIE());
        // The municipality names of the lookups come from these lists.
        FqryCIDADES->Abrir();
        FqryCIDADES_UF->Abrir();
    };
    connect(FtabMDFE, &RecordSet::EstadoAlterado, this, [this](TEstadoRecordSet e) {
        // Only the Fechado state matters: closing the manifest also closes the lists it opened.
        if (e != TEstadoRecordSet::Fechado)
            return;
        FqryCIDADES->Fechar();
        FqryCIDADES_UF->Fechar();
    });
    FtabMDFE->NovoRegistro = [this](RecordSet& r) {
        // GetID_UF throws for a company without a state, so no new row is started for it.
        const QString uf = FEmitente->GetID_UF(); // refuses a company without a state
        // The clock of the company's zone, whatever the machine's.
        const QDateTime agora = AgoraNoFuso();
        r.SetValor(u"ID_EMPRESA"_s, FEmitente->ID());
        // -1 is the placeholder that Salvar recognises as a new manifest and replaces with a drawn
        // number.
        r.SetValor(u"ID_MDFE"_s, -1);
        r.SetValor(u"ID_SERIE"_s, FEmitente->MDFE_ID_SERIE());
        r.SetValor(u"DATAHORA_EMISSAO"_s, agora);
        r.SetValor(u"DATAHORA_INICIO_VIAGEM"_s, agora);
        r.SetValor(u"ID_UF_INICIAL"_s, uf);
        r.SetValor(u"ID_TIPO_EMITENTE"_s, 0);
        r.SetValor(u"ID_MODALIDADE"_s, 0);
        r.SetValor(u"ID_FORMA_EMISSAO"_s, 0);
        r.SetValor(u"ID_SITUACAO"_s, u"A"_s);
        r.SetValor(u"EMI_N_PROP"_s, u"N"_s);
        r.SetValor(u"TOTF_VLR_TOT_MERCADORIA"_s, 0);
        r.SetValor(u"TOTF_PES_BRUTO"_s, 0);
        // Unit code 1 is KG and 2 is TON in PreencherMDFe, which refuses any other code.
        r.SetValor(u"TOTF_COD_UNIDADE"_s, 1); // KG: the only units accepted are KG and TON
        r.SetValor(u"LOTACAO"_s, u"N"_s);
        r.SetValor(u"LOTACAO_CARREGA_TIPO"_s, 0);
        r.SetValor(u"LOTACAO_DESCARREGA_TIPO"_s, 0);
        r.SetValor(u"IND_CARREGA_POSTERIOR"_s, u"N"_s);
    };
    FtabMDFE->AntesDeGravar = [this](RecordSet& r) { AntesDeGravarPadrao(r); };
    FtabMDFE->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) {
        FDtmDefault->TratarErro(e.Erro);
    };
    FschMDFE->Adicionar(FtabMDFE);

    // Details in the order they open: the route, the vehicle and its people,
    // the documents, then seals, insurance and download parties.
    FtabMDFE_LOCAL_CARREGAMENTO = Detalhe(u"tabMDFE_LOCAL_CARREGAMENTO"_s, u"MDFE_LOCAL_CARREGAMENTO"_s,
                                          FtabMDFE, ChaveMDFE, u"DTHR"_s);
    // Shows the municipality name of ID_MUNICIPIO by matching ID_CIDADES_IBGE in the municipality
    // list.
    FtabMDFE_LOCAL_CARREGAMENTO->AdicionarLookup(u"lookCIDADE"_s, u"ID_MUNICIPIO"_s, FqryCIDADES,
                                                 u"ID_CIDADES_IBGE"_s, u"DESCRICAO"_s);
    FtabMDFE_UF_PERCURSO =
        Detalhe(u"tabMDFE_UF_PERCURSO"_s, u"MDFE_UF_PERCURSO"_s, FtabMDFE, ChaveMDFE, u"DTHR"_s);
    FtabMDFE_LOCAL_DESCARREGAMENTO =
        Detalhe(u"tabMDFE_LOCAL_DESCARREGAMENTO"_s, u"MDFE_LOCAL_DESCARREGAMENTO"_s, FtabMDFE, ChaveMDFE);
    FtabMDFE_LOCAL_DESCARREGAMENTO->AdicionarLookup(u"lookCIDADE"_s, u"ID_CIDADES_IBGE"_s, FqryCIDADES,
                                                    u"ID_CIDADES_IBGE"_s, u"DESCRICAO"_s);
    FtabMDFE_CIOT = Detalhe(u"tabMDFE_CIOT"_s, u"MDFE_CIOT"_s, FtabMDFE, ChaveMDFE);
    // The rules of a row come before the required-field check.
    const auto regra = [this](RecordSet* aRs, void (*aRegra)(RecordSet&)) {
        aRs->AntesDeGravar = [this, aRegra](RecordSet& r) {
            aRegra(r);
            AntesDeGravarPadrao(r);
        };
    };
    // The code may be the empty text (only the responsible party known).
    FtabMDFE_CIOT->SetObrigatorio(u"CIOT"_s, false);
    regra(FtabMDFE_CIOT, RegrasMDFE::ConferirCIOT);
    FtabMDFE_CONTRATANTES = Detalhe(u"tabMDFE_CONTRATANTES"_s, u"MDFE_CONTRATANTES"_s, FtabMDFE, ChaveMDFE);
    FtabMDFE_CONTRATANTES->NovoRegistro = [](RecordSet& r) { r.SetValor(u"ESTRANGEIRO"_s, u"N"_s); };
    regra(FtabMDFE_CONTRATANTES, RegrasMDFE::ConferirContratante);
    FtabMDFE_VALEPEDAGIO = Detalhe(u"tabMDFE_VALEPEDAGIO"_s, u"MDFE_VALEPEDAGIO"_s, FtabMDFE, ChaveMDFE);
    FtabMDFE_VALEPEDAGIO->NovoRegistro = [](RecordSet& r) { r.SetValor(u"VALOR"_s, 0); };
    regra(FtabMDFE_VALEPEDAGIO, RegrasMDFE::ConferirValePedagio);

    // Payments of the freight contract, each with its components and
    // instalments; new numbers are the largest in the cache plus one.
    const QStringList ligacaoPagamento = ChaveMDFE + QStringList{u"ID_PAG"_s};
    FtabMDFE_PAG = Detalhe(u"tabMDFE_PAG"_s, u"MDFE_PAG"_s, FtabMDFE, ChaveMDFE, u"ID_PAG"_s);
    FtabMDFE_PAG_COMP =
        Detalhe(u"tabMDFE_PAG_COMP"_s, u"MDFE_PAG_COMP"_s, FtabMDFE_PAG, ligacaoPagamento, u"ID_COMP"_s);
    FtabMDFE_PAG_PRAZO =
        Detalhe(u"tabMDFE_PAG_PRAZO"_s, u"MDFE_PAG_PRAZO"_s, FtabMDFE_PAG, ligacaoPagamento, u"N_PARCELA"_s);
    RegrasPagamento(FtabMDFE_PAG, FtabMDFE_PAG_COMP, FtabMDFE_PAG_PRAZO);
    FtabMDFE_REBOQUE = Detalhe(u"tabMDFE_REBOQUE"_s, u"MDFE_REBOQUE"_s, FtabMDFE, ChaveMDFE);
    FtabMDFE_CONDUTORES = Detalhe(u"tabMDFE_CONDUTORES"_s, u"MDFE_CONDUTORES"_s, FtabMDFE, ChaveMDFE);

    // CT-e and NF-e rows are linked to the current unloading municipality by its state and
    // municipality code as well as the manifest key.
    const QStringList ligacaoDocumento = ChaveMDFE + QStringList{u"ID_CIDADES_UF"_s, u"ID_CIDADES_IBGE"_s};
    const QStringList ligacaoUnidade = ChaveMDFE + QStringList{u"ID_CHAVE"_s};
    // Seals of a transport unit add its identification to the unit's link, and seals of a load add
    // the load's identifier to that.
    const QStringList ligacaoLacreUnidade = ligacaoUnidade + QStringList{u"ID_IDENTIFICACAO"_s};
    const QStringList ligacaoLacreCarga = ligacaoLacreUnidade + QStringList{u"ID_IDENTIFICADOR"_s};

    FtabMDFE_CTE = Detalhe(u"tabMDFE_CTE"_s, u"MDFE_CTE"_s, FtabMDFE_LOCAL_DESCARREGAMENTO, ligacaoDocumento);
    FtabMDFE_CTE->NovoRegistro = [](RecordSet& r) { r.SetValor(u"ID_IND_REENTREGA"_s, u"N"_s); };
    FtabMDFE_CTE->AntesDeGravar = [this](RecordSet& r) {
        // The key is checked against model "57" and today's date before the required-field check.
        RegrasMDFE::ConferirChaveDocumento(r, u"57"_s, QDate::currentDate());
        AntesDeGravarPadrao(r);
    };
    FtabMDFE_CTE->AdicionarLookup(u"lookCIDADE"_s, u"ID_CIDADES_IBGE"_s, FqryCIDADES, u"ID_CIDADES_IBGE"_s,
                                  u"DESCRICAO"_s);
    FtabMDFE_CTE_UNIDTRANS =
        Detalhe(u"tabMDFE_CTE_UNIDTRANS"_s, u"MDFE_CTE_UNIDTRANS"_s, FtabMDFE_CTE, ligacaoUnidade);
    FtabMDFE_CTE_UNIDTRANS_LACRE = Detalhe(u"tabMDFE_CTE_UNIDTRANS_LACRE"_s, u"MDFE_CTE_UNIDTRANS_LACRE"_s,
                                           FtabMDFE_CTE_UNIDTRANS, ligacaoLacreUnidade);
    FtabMDFE_CTE_CARGTRANS = Detalhe(u"tabMDFE_CTE_CARGTRANS"_s, u"MDFE_CTE_CARGTRANS"_s,
                                     FtabMDFE_CTE_UNIDTRANS, ligacaoLacreUnidade);
    FtabMDFE_CTE_CARGTRANS_LACRE = Detalhe(u"tabMDFE_CTE_CARGTRANS_LACRE"_s, u"MDFE_CTE_CARGTRANS_LACRE"_s,
                                           FtabMDFE_CTE_CARGTRANS, ligacaoLacreCarga);

    FtabMDFE_NFE = Detalhe(u"tabMDFE_NFE"_s, u"MDFE_NFE"_s, FtabMDFE_LOCAL_DESCARREGAMENTO, ligacaoDocumento);
    FtabMDFE_NFE->NovoRegistro = [](RecordSet& r) { r.SetValor(u"ID_IND_REENTREGA"_s, u"N"_s); };
    FtabMDFE_NFE->AdicionarLookup(u"lookCIDADE"_s, u"ID_CIDADES_IBGE"_s, FqryCIDADES, u"ID_CIDADES_IBGE"_s,
                                  u"DESCRICAO"_s);
    // The municipality columns are copied from the selected unloading row before the key check, so
    // a new NF-e cannot land under another municipality.
    FtabMDFE_NFE->AntesDeGravar = [this](RecordSet& r) {
        // An NF-e belongs to the unloading municipality selected in the editor.
        if (!FtabMDFE_LOCAL_DESCARREGAMENTO->Vazio()) {
            r.SetValor(u"ID_CIDADES_UF"_s, FtabMDFE_LOCAL_DESCARREGAMENTO->Valor(u"ID_CIDADES_UF"_s));
            r.SetValor(u"ID_CIDADES_IBGE"_s, FtabMDFE_LOCAL_DESCARREGAMENTO->Valor(u"ID_CIDADES_IBGE"_s));
        }
        RegrasMDFE::ConferirChaveDocumento(r, u"55"_s, QDate::currentDate());
        AntesDeGravarPadrao(r);
    };
    FtabMDFE_NFE_UNIDTRANS =
        Detalhe(u"tabMDFE_NFE_UNIDTRANS"_s, u"MDFE_NFE_UNIDTRANS"_s, FtabMDFE_NFE, ligacaoUnidade);
    FtabMDFE_NFE_UNIDTRANS_LACRE = Detalhe(u"tabMDFE_NFE_UNIDTRANS_LACRE"_s, u"MDFE_NFE_UNIDTRANS_LACRE"_s,
                                           FtabMDFE_NFE_UNIDTRANS, ligacaoLacreUnidade);
    FtabMDFE_NFE_CARGTRANS = Detalhe(u"tabMDFE_NFE_CARGTRANS"_s, u"MDFE_NFE_CARGTRANS"_s,
                                     FtabMDFE_NFE_UNIDTRANS, ligacaoLacreUnidade);
    FtabMDFE_NFE_CARGTRANS_LACRE = Detalhe(u"tabMDFE_NFE_CARGTRANS_LACRE"_s, u"MDFE_NFE_CARGTRANS_LACRE"_s,
                                           FtabMDFE_NFE_CARGTRANS, ligacaoLacreCarga);

    FtabMDFE_LACRE = Detalhe(u"tabMDFE_LACRE"_s, u"MDFE_LACRE"_s, FtabMDFE, ChaveMDFE, u"LACRE"_s);
    FtabMDFE_SEGUROS = Detalhe(u"tabMDFE_SEGUROS"_s, u"MDFE_SEGUROS"_s, FtabMDFE, ChaveMDFE);
    FtabMDFE_SEGUROS_AVERBACAO = Detalhe(u"tabMDFE_SEGUROS_AVERBACAO"_s, u"MDFE_SEGUROS_AVERBACAO"_s,
                                         FtabMDFE_SEGUROS, ChaveMDFE + QStringList{u"CNPJ"_s, u"APOLICE"_s});
    // A changed endorsement counts as a change of its policy until the editor confirms.
    const auto seguroEmEdicao = [this](RecordSet&) {
        if (FtabMDFE_SEGUROS->Estado() == TEstadoRecordSet::Navegacao && !FtabMDFE_SEGUROS->Vazio())
            FtabMDFE_SEGUROS->Editar();
    };
    FtabMDFE_SEGUROS_AVERBACAO->AposGravar = seguroEmEdicao;
    FtabMDFE_SEGUROS_AVERBACAO->AposExcluir = seguroEmEdicao;
    FtabMDFE_AUT_DOWNLOAD = Detalhe(u"tabMDFE_AUT_DOWNLOAD"_s, u"MDFE_AUT_DOWNLOAD"_s, FtabMDFE, ChaveMDFE);
}

void TdtmMDFE::CriarLeitura()
{
    // qryMDFE reads the manifest of its key parameters; ID_EMPRESA is set in AntesDeAbrir, ID_MDFE
    // and ID_SERIE by AbrirLeitura.
    FqryMDFE = Criar(u"qryMDFE"_s, u"SELECT * FROM MDFE WHERE "_s + Filtro(ChaveMDFE));
    FqryEMPRESA =
        Criar(u"qryEMPRESA"_s, u"SELECT E.*, U.CODIBGE AS UF_IBGE, C.DESCRICAO AS CIDADE FROM EMPRESA E "
                               u"LEFT JOIN CIDADES_UF U ON U.ID_CIDADES_UF = E.ID_CIDADES_UF "
                               u"LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = E.ID_CIDADES_IBGE "
                               u"WHERE E.ID_EMPRESA = :ID_EMPRESA"_s);
    FqryCERTIFICADO_CONFIG =
        Criar(u"qryCERTIFICADO_CONFIG"_s, u"SELECT * FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = :ID_EMPRESA "
                                          u"AND ID_MODELO = 58"_s);
    // Both the company and certificate queries are bound to the current company each time they
    // open.
    for (RecordSet* r : {FqryEMPRESA, FqryCERTIFICADO_CONFIG})
        r->AntesDeAbrir = [this](RecordSet& rs) { rs.SetParametro(u"ID_EMPRESA"_s, FEmitente->ID()); };
    // Opening qryMDFE reopens the certificate configuration and the company, which PreencherMDFe
    // reads alongside it.
    FqryMDFE->AntesDeAbrir = [this](RecordSet& r) {
        r.SetParametro(u"ID_EMPRESA"_s, FEmitente->ID());
        FqryCERTIFICADO_CONFIG->Abrir();
        FqryEMPRESA->Abrir();
    };
    connect(FqryMDFE, &RecordSet::EstadoAlterado, this, [this](TEstadoRecordSet e) {
        if (e != TEstadoRecordSet::Fechado)
            return;
        FqryCERTIFICADO_CONFIG->Fechar();
        FqryEMPRESA->Fechar();
    });

    // E.g. todas("MDFE_LACRE", ChaveMDFE, "LACRE") gives "SELECT * FROM MDFE_LACRE WHERE
    // ID_EMPRESA = :ID_EMPRESA AND ... ORDER BY LACRE".
    const auto todas = [](const QString& aTabela, const QStringList& aLigacao,
                          const QString& aOrdem = QString()) {
        return u"SELECT * FROM %1 WHERE %2%3"_s.arg(aTabela, Filtro(aLigacao),
                                                    aOrdem.isEmpty() ? QString() : u" ORDER BY "_s + aOrdem);
    };
    // Selects the key columns ahead of aColunas, so a detail row carries the values its own
    // children link by.
    const auto colunas = [](const QString& aTabela, const QString& aColunas, const QStringList& aLigacao,
                            const QString& aOrdem = QString()) {
        return u"SELECT %1, %2 FROM %3 WHERE %4%5"_s.arg(
            ChaveMDFE.join(u", "_s), aColunas, aTabela, Filtro(aLigacao),
            aOrdem.isEmpty() ? QString() : u" ORDER BY "_s + aOrdem);
    };

    FqryMDFE_UF_PERCURSO =
        Leitura(u"qryMDFE_UF_PERCURSO"_s, todas(u"MDFE_UF_PERCURSO"_s, ChaveMDFE, u"DTHR"_s), FqryMDFE,
                ChaveMDFE, u"DTHR"_s);
    // Joins the municipality name under MUNICIPIO, which PreencherMDFe writes as xMunCarrega; a
    // code with no match gives a null name.
    FqryMDFE_LOCAL_CARREGAMENTO = Leitura(
        u"qryMDFE_LOCAL_CARREGAMENTO"_s,
        u"SELECT L.ID_EMPRESA, L.ID_MDFE, L.ID_SERIE, L.ID_MUNICIPIO, C.DESCRICAO AS MUNICIPIO, L.DTHR "
        u"FROM MDFE_LOCAL_CARREGAMENTO L LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = L.ID_MUNICIPIO WHERE "_s +
            Filtro(ChaveMDFE, u"L."_s) + u" ORDER BY L.DTHR"_s,
        FqryMDFE, ChaveMDFE, u"DTHR"_s);
    FqryMDFE_CONDUTORES =
        Leitura(u"qryMDFE_CONDUTORES"_s, colunas(u"MDFE_CONDUTORES"_s, u"NOME, ID_CPF"_s, ChaveMDFE),
                FqryMDFE, ChaveMDFE);
    FqryMDFE_REBOQUE =
        Leitura(u"qryMDFE_REBOQUE"_s,
                colunas(u"MDFE_REBOQUE"_s, u"INTT, PLACA, ID_TIPO_RODADO, UF, CAPKG, CAPM3, TARA, RENAVAN"_s,
                        ChaveMDFE),
                FqryMDFE, ChaveMDFE);
    FqryMDFE_VALEPEDAGIO =
        Leitura(u"qryMDFE_VALEPEDAGIO"_s,
                colunas(u"MDFE_VALEPEDAGIO"_s, u"CNPJFORN, CNPJPG, NCOMPRA, VALOR, TP_VALE_PED"_s, ChaveMDFE),
                FqryMDFE, ChaveMDFE);
    const QStringList ligacaoPagamento = ChaveMDFE + QStringList{u"ID_PAG"_s};
    FqryMDFE_PAG = Leitura(u"qryMDFE_PAG"_s, todas(u"MDFE_PAG"_s, ChaveMDFE, u"ID_PAG"_s), FqryMDFE,
                           ChaveMDFE, u"ID_PAG"_s);
    FqryMDFE_PAG_COMP =
        Leitura(u"qryMDFE_PAG_COMP"_s, todas(u"MDFE_PAG_COMP"_s, ligacaoPagamento, u"ID_COMP"_s),
                FqryMDFE_PAG, ligacaoPagamento, u"ID_COMP"_s);
    FqryMDFE_PAG_PRAZO =
        Leitura(u"qryMDFE_PAG_PRAZO"_s, todas(u"MDFE_PAG_PRAZO"_s, ligacaoPagamento, u"N_PARCELA"_s),
                FqryMDFE_PAG, ligacaoPagamento, u"N_PARCELA"_s);
    FqryMDFE_EVENTO = Leitura(u"qryMDFE_EVENTO"_s, todas(u"MDFE_EVENTO"_s, ChaveMDFE, u"ID_MDFE_EVENTO"_s),
                              FqryMDFE, ChaveMDFE, u"ID_MDFE_EVENTO"_s);
    // Ordered inside the SQL only; no record-set order is passed for the included-document events.
    FqryMDFE_EVENTO_DFE =
        Leitura(u"qryMDFE_EVENTO_DFE"_s, todas(u"MDFE_EVENTO_DFE"_s, ChaveMDFE, u"ID_MDFE_EVENTO, CH_NFE"_s),
                FqryMDFE, ChaveMDFE);
    FqryMDFE_LACRE = Leitura(u"qryMDFE_LACRE"_s, colunas(u"MDFE_LACRE"_s, u"LACRE"_s, ChaveMDFE, u"LACRE"_s),
                             FqryMDFE, ChaveMDFE, u"LACRE"_s);
    FqryMDFE_SEGUROS =
        Leitura(u"qryMDFE_SEGUROS"_s, todas(u"MDFE_SEGUROS"_s, ChaveMDFE), FqryMDFE, ChaveMDFE);
    const QStringList ligacaoApolice = ChaveMDFE + QStringList{u"CNPJ"_s, u"APOLICE"_s};
    FqryMDFE_SEGUROS_AVERBACAO =
        Leitura(u"qryMDFE_SEGUROS_AVERBACAO"_s,
                colunas(u"MDFE_SEGUROS_AVERBACAO"_s, u"CNPJ, APOLICE, NAVER"_s, ligacaoApolice),
                FqryMDFE_SEGUROS, ligacaoApolice);
    FqryMDFE_CIOT =
        Leitura(u"qryMDFE_CIOT"_s, colunas(u"MDFE_CIOT"_s, u"CIOT, CNPJ"_s, ChaveMDFE), FqryMDFE, ChaveMDFE);
    FqryMDFE_CONTRATANTES =
        Leitura(u"qryMDFE_CONTRATANTES"_s, todas(u"MDFE_CONTRATANTES"_s, ChaveMDFE), FqryMDFE, ChaveMDFE);
    FqryMDFE_LOCAL_DESCARREGAMENTO =
        Leitura(u"qryMDFE_LOCAL_DESCARREGAMENTO"_s,
                u"SELECT D.*, C.DESCRICAO AS CIDADE_NOME FROM MDFE_LOCAL_DESCARREGAMENTO D "
                u"LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = D.ID_CIDADES_IBGE WHERE "_s +
                    Filtro(ChaveMDFE, u"D."_s),
                FqryMDFE, ChaveMDFE);

    // The reading documents link to the unloading row by municipality code and manifest key,
    // without the state column used in editing.
    const QStringList ligacaoDocumento = ChaveMDFE + QStringList{u"ID_CIDADES_IBGE"_s};
    const QStringList ligacaoUnidade = ChaveMDFE + QStringList{u"ID_CHAVE"_s};
    const QStringList ligacaoLacreUnidade = ligacaoUnidade + QStringList{u"ID_IDENTIFICACAO"_s};
    const QStringList ligacaoLacreCarga = ligacaoLacreUnidade + QStringList{u"ID_IDENTIFICADOR"_s};
    // Builds one document family: documents under the unloading row, their transport units, the
    // units' seals, the loads of each unit and the loads' seals, each following the current row of
    // the level above.
    const auto familia = [&](const QString& aDoc, RecordSet*& aDocRs, RecordSet*& aUnid,
                             RecordSet*& aUnidLacre, RecordSet*& aCarga, RecordSet*& aCargaLacre) {
        const QString base = u"MDFE_"_s + aDoc;
        aDocRs = Leitura(u"qry"_s + base, todas(base, ligacaoDocumento), FqryMDFE_LOCAL_DESCARREGAMENTO,
                         ligacaoDocumento);
        aUnid = Leitura(u"qry"_s + base + u"_UNIDTRANS"_s, todas(base + u"_UNIDTRANS"_s, ligacaoUnidade),
                        aDocRs, ligacaoUnidade);
        aUnidLacre =
            Leitura(u"qry"_s + base + u"_UNIDTRANS_LACRE"_s,
                    todas(base + u"_UNIDTRANS_LACRE"_s, ligacaoLacreUnidade), aUnid, ligacaoLacreUnidade);
        aCarga = Leitura(u"qry"_s + base + u"_CARGTRANS"_s,
                         todas(base + u"_CARGTRANS"_s, ligacaoLacreUnidade), aUnid, ligacaoLacreUnidade);
        aCargaLacre =
            Leitura(u"qry"_s + base + u"_CARGTRANS_LACRE"_s,
                    todas(base + u"_CARGTRANS_LACRE"_s, ligacaoLacreCarga), aCarga, ligacaoLacreCarga);
    };
    familia(u"CTE"_s, FqryMDFE_CTE, FqryMDFE_CTE_UNIDTRANS, FqryMDFE_CTE_UNIDTRANS_LACRE,
            FqryMDFE_CTE_CARGTRANS, FqryMDFE_CTE_CARGTRANS_LACRE);
    familia(u"NFE"_s, FqryMDFE_NFE, FqryMDFE_NFE_UNIDTRANS, FqryMDFE_NFE_UNIDTRANS_LACRE,
            FqryMDFE_NFE_CARGTRANS, FqryMDFE_NFE_CARGTRANS_LACRE);
}

void TdtmMDFE::ConferirConfirmacao(bool aRegrasRodoviarias)
{
    // Runs on the editor's rows before they are stored; each failed check throws with the message
    // to show, and the first one to fail stops the rest.
    RecordSet* m = FtabMDFE;

    // The owner's data is demanded only when the vehicle is someone else's.
    const bool outroProprietario = m->Valor(u"EMI_N_PROP"_s).toString() == u"S"_s;
    // The owner columns become required or optional according to EMI_N_PROP before the stores that
    // follow check them.
    for (const QString& coluna : ColunasProprietarioMDFe)
        m->SetObrigatorio(coluna, outroProprietario);

    if (FtabMDFE_LOCAL_CARREGAMENTO->RecordCount() == 0)
        throw EKarvoDataException(u"Favor informar ao menos 1 local de carregamento."_s);
    if (ValorVazio(m->Valor(u"ID_UF_FINAL"_s)))
        throw EKarvoDataException(u"Favor informar o local de descarregamento."_s);
    const QList<QPair<QString, QString>> veiculo = {
        {u"VEICULO_TIPO_CARROCERIA"_s, u"Favor informar o tipo de carroceria do veículo."_s},
        {u"VEICULO_PLACA"_s, u"Favor informar o tipo a Placa do veículo."_s},
        {u"VEICULO_TARA"_s, u"Favor informar o tipo a Tara do veículo."_s},
        {u"VEICULO_UF"_s, u"Favor informar a UF do veículo."_s},
        {u"VEICULO_TIPO_RODADO"_s, u"Favor informar o tipo rodado do veículo."_s}};
    for (const auto& [coluna, mensagem] : veiculo)
        if (ValorVazio(m->Valor(coluna)))
            throw EKarvoDataException(mensagem);
    if (FtabMDFE_CONDUTORES->RecordCount() == 0)
        throw EKarvoDataException(u"Favor informar ao menos 1 condutor."_s);
    // The documents of every unloading municipality count. The CIOT is
    // demanded where the authorizer demands it (of a TAC, below).
    const RegrasRodoviario::TFontes fontes{FtabMDFE,
                                           FtabMDFE_LOCAL_CARREGAMENTO,
                                           FtabMDFE_LOCAL_DESCARREGAMENTO,
                                           FtabMDFE_CTE,
                                           FtabMDFE_NFE,
                                           FtabMDFE_REBOQUE,
                                           FtabMDFE_CIOT,
                                           FtabMDFE_CONTRATANTES,
                                           FtabMDFE_VALEPEDAGIO,
                                           FtabMDFE_PAG,
                                           FtabMDFE_PAG_COMP,
                                           FtabMDFE_PAG_PRAZO};
    // Counts across every unloading municipality, moving the unloading cursor and putting it back.
    const int documentos = RegrasRodoviario::ContarDocumentos(fontes);
    const QVariant tipo = m->Valor(u"ID_TIPO_EMITENTE"_s);
    // Emitter type 0 needs at least one document and one insurance row; type 1 needs NF-e unless
    // the load is declared to come later; a null or other type needs neither.
    if (!tipo.isNull() && tipo.toInt() == 0) {
        if (documentos == 0)
            throw EKarvoDataException(u"Favor informar ao menos um CT-e."_s);
        if (FtabMDFE_SEGUROS->RecordCount() == 0)
            throw EKarvoDataException(u"Favor informar os dados do Seguro."_s);
    } else if (!tipo.isNull() && tipo.toInt() == 1) {
        // Documents loaded later are included by event.
        if (Texto(m, u"IND_CARREGA_POSTERIOR"_s) != u"S"_s && documentos == 0)
            throw EKarvoDataException(u"Favor informar ao menos uma NF-e."_s);
    }
    // With aRegrasRodoviarias false only the checks above run, and the road rules and payment
    // checks are skipped.
    if (!aRegrasRodoviarias)
        return;
    RegrasRodoviario::ConferirManifesto(fontes, FEmitente->CNPJ());
    // A payment changed and then cancelled in its window is checked too.
    RegrasRodoviario::ConferirPagamentos(fontes);
}

int TdtmMDFE::Salvar()
{
    // Rows still being typed are stored first, so their rules run before a
    // number is drawn.
    for (RecordSet* r : FschMDFE->RecordSets())
        if (r->Estado() == TEstadoRecordSet::Insercao || r->Estado() == TEstadoRecordSet::Edicao)
            r->Gravar();
    // A new manifest is one whose ID_MDFE still holds the -1 placeholder; anything else is applied
    // directly and its count of failed rows returned.
    const bool novo = !FtabMDFE->Vazio() && FtabMDFE->Valor(u"ID_MDFE"_s).toInt() == -1;
    if (!novo)
        return FschMDFE->ApplyUpdates();

    // The number is the largest stored plus one. Another station saving a
    // manifest of the same company and series at the same moment may draw
    // it too: its row makes this insert fail on the key, and the next
    // number is drawn. Only that refusal of the manifest row is retried;
    // anything else is shown as it comes.
    const auto tratar = FtabMDFE->ErroAtualizacao;
    std::optional<TErroAtualizacao> erroManifesto;
    FtabMDFE->ErroAtualizacao = [&](RecordSet&, const TErroAtualizacao& e) { erroManifesto = e; };
    int falhas = 0;
    try {
        for (int tentativa = 0;; ++tentativa) {
            erroManifesto.reset();
            FtabMDFE->Editar();
            // The number comes from GetNEW_ID_MDFE; a rival station committing the same number
            // first makes this insert fail on the unique key.
            FtabMDFE->SetValor(u"ID_MDFE"_s, FMDFEclass->GetNEW_ID_MDFE());
            FtabMDFE->Gravar();
            falhas = FschMDFE->ApplyUpdates();
            if (falhas == 0)
                break;
            // Back to the placeholder, so the next attempt draws a fresh number.
            FtabMDFE->Editar();
            // Back to -1, so a new attempt draws again and a final failure leaves the row
            // recognised as new.
            FtabMDFE->SetValor(u"ID_MDFE"_s, -1);
            FtabMDFE->Gravar();
            // Only an insert of the manifest row refused on the unique key is a taken number; any
            // other failure ends the loop at once.
            const bool numeroTomado =
                erroManifesto && erroManifesto->Acao == TAcaoAtualizacao::Inserir &&
                TdtmDefault::ClassificarErro(erroManifesto->Erro) == TTipoErroBanco::ChaveUnica;
            // The tenth attempt stops retrying, and the recorded error is passed to the usual
            // handler so the user still sees it.
            if (!numeroTomado || tentativa >= 9) {
                if (erroManifesto && tratar)
                    tratar(*FtabMDFE, *erroManifesto);
                break;
            }
        }
    } catch (...) {
        // The usual handler is restored on every path, including an exception thrown by an apply.
        FtabMDFE->ErroAtualizacao = tratar;
        throw;
    }
    FtabMDFE->ErroAtualizacao = tratar;
    return falhas;
}

// Gives the text that refuses an edit or deletion of the stored row, or an empty text when it is
// allowed or when the row is not found. With aTravar the read takes the row's lock, so a conflict
// reaches the caller as EConflitoAtualizacao.
QString TdtmMDFE::MotivoBloqueio(QSqlDatabase& aBanco, const QVariant& vID, const QVariant& vID_SERIE,
                                 bool aTravar, bool aExclusao) const
{
    // The signed XML is stored just before the transmission, and its status
    // cleared; an answer of the tax administration (a refusal, or "not held"
    // from a consultation) fills the status again. A signed XML without a
    // status is therefore a transmission whose outcome nobody saw.
    QSqlQuery q(aBanco);
    if (!LerLinhaMDFE(
            q,
            u"ID_SITUACAO, CASE WHEN XML_STRING IS NOT NULL AND XML_STATUS_CODIGO IS NULL THEN 1 ELSE 0 "
            u"END, XML_STATUS_CODIGO"_s,
            FEmitente->ID(), vID, vID_SERIE, aTravar))
        return QString();
    const QString situacao = q.value(0).toString().trimmed();
    // Issued in contingency: its DAMDFE travels with the cargo. It is
    // corrected only after the tax administration refused it, and it is
    // never deleted.
    const bool pendente = situacao == u"P"_s;
    // A pending contingency manifest ('P') may never be deleted, whatever its status.
    if (pendente && aExclusao)
        return u"O MDF-e %1 série %2 foi emitido em contingência (situação: %3) e não pode ser excluído."_s
            .arg(vID.toString(), vID_SERIE.toString(), RotuloSituacao(situacao));
    // Any situation other than open ('A') or pending contingency is refused for both edits and
    // deletion.
    if (situacao != u"A"_s && !pendente)
        return u"O MDF-e %1 série %2 não está aberto (situação: %3) e não pode ser alterado nem excluído."_s
            .arg(vID.toString(), vID_SERIE.toString(), RotuloSituacao(situacao));
    // The computed column is 1 for a signed XML without status, an unsettled transmission that
    // blocks changes until a consultation settles it.
    if (q.value(1).toInt() == 1)
        return u"O MDF-e %1 série %2 foi transmitido à SEFAZ e a resposta não chegou: ele pode ter sido "
               u"autorizado.\r\nConsulte a situação do MDF-e na SEFAZ antes de alterá-lo ou excluí-lo."_s.arg(
                   vID.toString(), vID_SERIE.toString());
    // A contingency row with a null status, or with the 0 written at issue, stays locked until a
    // refusal stores a positive code.
    if (pendente && (q.value(2).isNull() || q.value(2).toInt() <= 0))
        return u"O MDF-e %1 série %2 foi emitido em contingência e só pode ser alterado depois que a SEFAZ "
               u"rejeitar a sua transmissão."_s.arg(vID.toString(), vID_SERIE.toString());
    return QString();
}

bool TdtmMDFE::EnvioPendente(int vID, int vID_SERIE)
{
    QSqlQuery q(FDtmDefault->Banco());
    // Only an open row counts here; a pending contingency row with a signed XML and no status is
    // not reported.
    if (!q.prepare(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? AND "
                   u"ID_SITUACAO = 'A' AND XML_STRING IS NOT NULL AND XML_STATUS_CODIGO IS NULL"_s))
        ErroBanco(q.lastError());
    q.addBindValue(FEmitente->ID());
    q.addBindValue(vID);
    q.addBindValue(vID_SERIE);
    if (!q.exec() || !q.next())
        ErroBanco(q.lastError());
    return q.value(0).toInt() > 0;
}

void TdtmMDFE::VerificarAlteracao(int vID, int vID_SERIE, bool aExclusao)
{
    QSqlDatabase banco = FDtmDefault->Banco();
    // Reads without a lock, so it only warns ahead of time; the locked check inside the apply is
    // the one that guards the write.
    const QString motivo = MotivoBloqueio(banco, vID, vID_SERIE, false, aExclusao);
    if (!motivo.isEmpty())
        throw EKarvoOperacaoRecusada(motivo);
}

void TdtmMDFE::Cancelar()
{
    // Pending row edits are cancelled first, then every change the schema adapter held is dropped.
    for (RecordSet* r : FschMDFE->RecordSets())
        if (r->Estado() == TEstadoRecordSet::Insercao || r->Estado() == TEstadoRecordSet::Edicao)
            r->Cancelar();
    FschMDFE->CancelarAtualizacoes();
}

bool TdtmMDFE::AbrirLeitura(int vID, int vID_SERIE)
{
    // Closing first forces a fresh read of the manifest and of everything opened with it.
    FqryMDFE->Fechar();
    FqryMDFE->SetParametro(u"ID_MDFE"_s, vID);
    FqryMDFE->SetParametro(u"ID_SERIE"_s, vID_SERIE);
    FqryMDFE->Abrir();
    return !FqryMDFE->Vazio();
}

void TdtmMDFE::PreencherMDFe(TMDFe& aMDFe)
{
    // Expects AbrirLeitura to have opened the manifest. The cursors of every reading detail are
    // moved, and the fields whose codes are unknown keep the values aMDFe already had.
    const RecordSet* m = FqryMDFE;
    Tide& ide = aMDFe.Ide;

    // --- identification ---
    ide.cUF = FqryEMPRESA->Valor(u"UF_IBGE"_s).toInt();
    // The environment is taken from the certificate configuration only when it exists, and only
    // for the codes 0 and 1.
    if (!FqryCERTIFICADO_CONFIG->Vazio())
        Enumerar(ide.tpAmb, Codigo(FqryCERTIFICADO_CONFIG, u"ID_TIPO_AMBIENTE"_s, -1), 1);
    Enumerar(ide.tpEmit, Codigo(m, u"ID_TIPO_EMITENTE"_s, -1), 1);
    ide.modelo = u"58"_s;
    ide.serie = m->Valor(u"ID_SERIE"_s).toInt();
    ide.nMDF = m->Valor(u"ID_MDFE"_s).toInt();
    // The numeric code of the key repeats the manifest number.
    ide.cMDF = ide.nMDF;
    ide.dhEmi = m->Valor(u"DATAHORA_EMISSAO"_s).toDateTime();
    Enumerar(ide.modal, Codigo(m, u"ID_MODALIDADE"_s, -1), 3);
    ide.indCarregaPosterior =
        Texto(m, u"IND_CARREGA_POSTERIOR"_s) == u"S"_s ? TIndicador::tiSim : TIndicador::tiNao;
    switch (Codigo(m, u"ID_FORMA_EMISSAO"_s, -1)) {
    case 0:
        ide.tpEmis = TpcnTipoEmissao::teNormal;
        break;
    case 1:
        ide.tpEmis = TpcnTipoEmissao::teContingencia;
        break;
    default:
        break;
    }
    // A null carrier type defaults to 9 (none); other codes not listed leave the field as it was.
    switch (Codigo(m, u"ID_TIPO_TRANSPORTADOR"_s, 9)) {
    case 0:
        ide.tpTransp = TTransportadorMDFe::ttETC;
        break;
    case 1:
        ide.tpTransp = TTransportadorMDFe::ttTAC;
        break;
    case 2:
        ide.tpTransp = TTransportadorMDFe::ttCTC;
        break;
    case 9:
        ide.tpTransp = TTransportadorMDFe::ttNenhum;
        break;
    default:
        break;
    }
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = u"1.0"_s;
    ide.UFIni = Texto(m, u"ID_UF_INICIAL"_s);
    ide.UFFim = Texto(m, u"ID_UF_FINAL"_s);
    // The route states go out in DTHR order, the order of the reading query.
    for (FqryMDFE_UF_PERCURSO->First(); !FqryMDFE_UF_PERCURSO->Eof(); FqryMDFE_UF_PERCURSO->Next())
        ide.infPercurso.Add().UFPer = Texto(FqryMDFE_UF_PERCURSO, u"ID_UF"_s);
    for (FqryMDFE_LOCAL_CARREGAMENTO->First(); !FqryMDFE_LOCAL_CARREGAMENTO->Eof();
         FqryMDFE_LOCAL_CARREGAMENTO->Next()) {
        auto& item = ide.infMunCarrega.Add();
        item.cMunCarrega = FqryMDFE_LOCAL_CARREGAMENTO->Valor(u"ID_MUNICIPIO"_s).toInt();
        item.xMunCarrega = FqryMDFE_LOCAL_CARREGAMENTO->Valor(u"MUNICIPIO"_s).toString();
    }

    // --- emitter ---
    const RecordSet* e = FqryEMPRESA;
    Temit& emit = aMDFe.emit;
    emit.CNPJCPF = ManterAlfanumericos(Texto(e, u"CNPJ"_s));
    emit.IE = Digitos(Texto(e, u"IE_ESTADUAL"_s));
    emit.xNome = Texto(e, u"RAZAOSOCIAL"_s);
    emit.xFant = Texto(e, u"NOMEFANTASIA"_s);
    emit.enderEmit.xLgr = Texto(e, u"ENDERECO"_s);
    emit.enderEmit.nro = Texto(e, u"NUMERO"_s);
    emit.enderEmit.xCpl = Texto(e, u"COMPLEMENTO"_s);
    emit.enderEmit.xBairro = Texto(e, u"BAIRRO"_s);
    emit.enderEmit.cMun = e->Valor(u"ID_CIDADES_IBGE"_s).toInt();
    emit.enderEmit.xMun = Texto(e, u"CIDADE"_s);
    // CEP digits as an integer: "12345-678" gives 12345678, and a text without digits gives 0.
    emit.enderEmit.CEP = Digitos(Texto(e, u"CEP"_s)).toInt();
    emit.enderEmit.UF = e->Valor(u"ID_CIDADES_UF"_s).toString();
    emit.enderEmit.fone = Digitos(e->Valor(u"TELEFONE"_s).toString());
    emit.enderEmit.email = e->Valor(u"EMAIL"_s).toString();

    // --- road transport ---
    Trodo& rodo = aMDFe.rodo;
    rodo.infANTT.RNTRC = Texto(m, u"VEICULO_RNTRC"_s);
    for (FqryMDFE_CIOT->First(); !FqryMDFE_CIOT->Eof(); FqryMDFE_CIOT->Next()) {
        auto& item = rodo.infANTT.infCIOT.Add();
        // Each CIOT row gives one item, with a CNPJ or CPF passed through
        // RegrasMDFE::Alfanumericos.
        item.CIOT = Texto(FqryMDFE_CIOT, u"CIOT"_s); // may be empty: only the responsible party
        item.CNPJCPF = RegrasMDFE::Alfanumericos(Texto(FqryMDFE_CIOT, u"CNPJ"_s));
    }
    for (FqryMDFE_CONTRATANTES->First(); !FqryMDFE_CONTRATANTES->Eof(); FqryMDFE_CONTRATANTES->Next()) {
        const RecordSet* c = FqryMDFE_CONTRATANTES;
        auto& item = rodo.infANTT.infContratante.Add();
        item.xNome = Texto(c, u"XNOME"_s);
        if (Texto(c, u"ESTRANGEIRO"_s) == u"S"_s)
            item.idEstrangeiro = Texto(c, u"CNPJ"_s);
        else
            item.CNPJCPF = RegrasMDFE::Alfanumericos(Texto(c, u"CNPJ"_s));
        item.infContrato.NroContrato = Texto(c, u"NRO_CONTRATO"_s);
        item.infContrato.vContratoGlobal = c->Valor(u"V_CONTRATO_GLOBAL"_s).toDouble();
    }
    for (FqryMDFE_VALEPEDAGIO->First(); !FqryMDFE_VALEPEDAGIO->Eof(); FqryMDFE_VALEPEDAGIO->Next()) {
        auto& disp = rodo.infANTT.valePed.disp.Add();
        disp.CNPJForn = RegrasMDFE::Alfanumericos(Texto(FqryMDFE_VALEPEDAGIO, u"CNPJFORN"_s));
        disp.CNPJPg = RegrasMDFE::Alfanumericos(Texto(FqryMDFE_VALEPEDAGIO, u"CNPJPG"_s));
        disp.nCompra = Digitos(Texto(FqryMDFE_VALEPEDAGIO, u"NCOMPRA"_s));
        const double valor = FqryMDFE_VALEPEDAGIO->Valor(u"VALOR"_s).toDouble();
        // A zero or null value leaves vValePed unset rather than writing 0.
        if (valor > 0)
            disp.vValePed = valor;
        // Empty or an unknown code: not informed.
        disp.tpValePed = DeCodigo<TTipoValePedMDFe>(Texto(FqryMDFE_VALEPEDAGIO, u"TP_VALE_PED"_s));
    }
    rodo.infANTT.valePed.categCombVeic = DeCodigo<TCategCombVeicMDFe>(Texto(m, u"VALEPED_CATEG_COMB_VEIC"_s));
    // Each payment's components and instalments follow the current payment, so MontarPagamento
    // sees only that payment's rows.
    for (FqryMDFE_PAG->First(); !FqryMDFE_PAG->Eof(); FqryMDFE_PAG->Next())
        MontarPagamento(*FqryMDFE_PAG, *FqryMDFE_PAG_COMP, *FqryMDFE_PAG_PRAZO, rodo.infANTT.infPag.Add());
    TveicTracao& tracao = rodo.veicTracao;
    tracao.cInt = m->Valor(u"VEICULO_CODIGO_INTERNO"_s).toString();
    tracao.placa = m->Valor(u"VEICULO_PLACA"_s).toString();
    tracao.RENAVAM = m->Valor(u"VEICULO_RENAVAN"_s).toString();
    // Weights and capacities are numeric(18,2) rounded by Arredondar, e.g. 7350.5 gives 7350.
    tracao.tara = Arredondar(m->Valor(u"VEICULO_TARA"_s));
    tracao.capKG = Arredondar(m->Valor(u"VEICULO_CAPACIDADE_KG"_s));
    tracao.capM3 = Arredondar(m->Valor(u"VEICULO_CAPACIDADE_M3"_s));
    Enumerar(tracao.tpRod, Codigo(m, u"VEICULO_TIPO_RODADO"_s, -1), 6);
    Enumerar(tracao.tpCar, Codigo(m, u"VEICULO_TIPO_CARROCERIA"_s, -1), 5);
    tracao.UF = Texto(m, u"VEICULO_UF"_s);
    // The owner of a vehicle that is not the emitter's: without it the carrier
    // type of the manifest cannot be accepted.
    if (Texto(m, u"EMI_N_PROP"_s) == u"S"_s) {
        Tprop& prop = tracao.prop;
        prop.CNPJCPF = RegrasMDFE::Alfanumericos(Texto(m, u"EMI_N_PROP_CPF_CNPJ"_s));
        prop.RNTRC = Digitos(Texto(m, u"EMI_N_PROP_RNTRC"_s));
        prop.xNome = Texto(m, u"EMI_N_PROP_RZSOCIAL"_s);
        prop.IE = Texto(m, u"EMI_N_PROP_IE"_s);
        prop.UF = Texto(m, u"EMI_N_PROP_UF"_s);
        Enumerar(prop.tpProp, Codigo(m, u"EMI_N_PROP_TIPO"_s, -1), 2);
    }
    for (FqryMDFE_CONDUTORES->First(); !FqryMDFE_CONDUTORES->Eof(); FqryMDFE_CONDUTORES->Next()) {
        auto& condutor = tracao.condutor.Add();
        condutor.xNome = Texto(FqryMDFE_CONDUTORES, u"NOME"_s);
        condutor.CPF = Digitos(Texto(FqryMDFE_CONDUTORES, u"ID_CPF"_s));
    }
    for (FqryMDFE_REBOQUE->First(); !FqryMDFE_REBOQUE->Eof(); FqryMDFE_REBOQUE->Next()) {
        const RecordSet* r = FqryMDFE_REBOQUE;
        auto& reboque = rodo.veicReboque.Add();
        reboque.cInt = Texto(r, u"INTT"_s);
        reboque.placa = Texto(r, u"PLACA"_s);
        reboque.RENAVAM = Texto(r, u"RENAVAN"_s);
        reboque.tara = Arredondar(r->Valor(u"TARA"_s));
        reboque.capKG = Arredondar(r->Valor(u"CAPKG"_s));
        reboque.capM3 = Arredondar(r->Valor(u"CAPM3"_s));
        Enumerar(reboque.tpCar, Codigo(r, u"ID_TIPO_RODADO"_s, -1), 5);
        reboque.UF = Texto(r, u"UF"_s);
    }

    // --- documents by unloading municipality ---
    const int tipoEmitente = Codigo(m, u"ID_TIPO_EMITENTE"_s, -1);
    // Walks units, their seals, their loads and the loads' seals, nested so each inner set shows
    // only the rows of the current outer row.
    const auto unidades = [](RecordSet* aUnid, RecordSet* aUnidLacre, RecordSet* aCarga,
                             RecordSet* aCargaLacre, TColecao<TinfUnidTranspCollectionItem>& aDestino) {
        for (aUnid->First(); !aUnid->Eof(); aUnid->Next()) {
            auto& unid = aDestino.Add();
            unid.qtdRat = aUnid->Valor(u"QUANTIDADE"_s).toDouble();
            Enumerar(unid.tpUnidTransp, Codigo(aUnid, u"ID_TIPO"_s, -1), 6);
            unid.idUnidTransp = Texto(aUnid, u"ID_IDENTIFICACAO"_s);
            for (aUnidLacre->First(); !aUnidLacre->Eof(); aUnidLacre->Next())
                unid.lacUnidTransp.Add().nLacre = Texto(aUnidLacre, u"ID_LACRE"_s);
            for (aCarga->First(); !aCarga->Eof(); aCarga->Next()) {
                auto& c = unid.infUnidCarga.Add();
                c.qtdRat = aCarga->Valor(u"QUANTIDADE"_s).toDouble();
                Enumerar(c.tpUnidCarga, Codigo(aCarga, u"ID_TIPO"_s, -1), 3);
                c.idUnidCarga = Texto(aCarga, u"ID_IDENTIFICADOR"_s);
                for (aCargaLacre->First(); !aCargaLacre->Eof(); aCargaLacre->Next())
                    c.lacUnidCarga.Add().nLacre = Texto(aCargaLacre, u"ID_LACRE"_s);
            }
        }
    };
    int qCTe = 0;
    int qNFe = 0;
    RecordSet* d = FqryMDFE_LOCAL_DESCARREGAMENTO;
    // For each unloading municipality the document set shows that municipality's rows, and the
    // counters add them up across all municipalities.
    for (d->First(); !d->Eof(); d->Next()) {
        auto& mun = aMDFe.infDoc.infMunDescarga.Add();
        mun.cMunDescarga = d->Valor(u"ID_CIDADES_IBGE"_s).toInt();
        mun.xMunDescarga = Texto(d, u"CIDADE_NOME"_s);
        if (tipoEmitente == 0) {
            for (FqryMDFE_CTE->First(); !FqryMDFE_CTE->Eof(); FqryMDFE_CTE->Next()) {
                auto& cte = mun.infCTe.Add();
                cte.chCTe = Texto(FqryMDFE_CTE, u"ID_CHAVE"_s);
                unidades(FqryMDFE_CTE_UNIDTRANS, FqryMDFE_CTE_UNIDTRANS_LACRE, FqryMDFE_CTE_CARGTRANS,
                         FqryMDFE_CTE_CARGTRANS_LACRE, cte.infUnidTransp);
                ++qCTe;
            }
        } else if (tipoEmitente == 1) {
            for (FqryMDFE_NFE->First(); !FqryMDFE_NFE->Eof(); FqryMDFE_NFE->Next()) {
                auto& nfe = mun.infNFe.Add();
                nfe.chNFe = Texto(FqryMDFE_NFE, u"ID_CHAVE"_s);
                unidades(FqryMDFE_NFE_UNIDTRANS, FqryMDFE_NFE_UNIDTRANS_LACRE, FqryMDFE_NFE_CARGTRANS,
                         FqryMDFE_NFE_CARGTRANS_LACRE, nfe.infUnidTransp);
                ++qNFe;
            }
        }
    }

    // --- totals, seals, insurance, additional information ---
    aMDFe.tot.qNFe = qNFe;
    aMDFe.tot.qCTe = qCTe;
    aMDFe.tot.vCarga = m->Valor(u"TOTF_VLR_TOT_MERCADORIA"_s).toDouble();
    // Only 1 (KG) and 2 (TON) are accepted, and any other code, null included, stops the assembly.
    switch (Codigo(m, u"TOTF_COD_UNIDADE"_s, -1)) {
    case 1:
        aMDFe.tot.cUnid = TUnidMed::uKG;
        break;
    case 2:
        aMDFe.tot.cUnid = TUnidMed::uTON;
        break;
    default:
        throw EKarvoDataException(u"Unidade de medida do peso bruto inválida: use KG ou TON."_s);
    }
    aMDFe.tot.qCarga = m->Valor(u"TOTF_PES_BRUTO"_s).toDouble();
    for (FqryMDFE_LACRE->First(); !FqryMDFE_LACRE->Eof(); FqryMDFE_LACRE->Next())
        aMDFe.lacres.Add().nLacre = Texto(FqryMDFE_LACRE, u"LACRE"_s);
    for (FqryMDFE_SEGUROS->First(); !FqryMDFE_SEGUROS->Eof(); FqryMDFE_SEGUROS->Next()) {
        const RecordSet* s = FqryMDFE_SEGUROS;
        auto& seg = aMDFe.seg.Add();
        Enumerar(seg.respSeg, Codigo(s, u"ID_RESPONSAVEL"_s, -1), 1);
        seg.CNPJCPF = ManterAlfanumericos(s->Valor(u"ID_CNPJCPF"_s).toString());
        seg.xSeg = Texto(s, u"NOME"_s);
        seg.CNPJ = ManterAlfanumericos(s->Valor(u"CNPJ"_s).toString());
        seg.nApol = Texto(s, u"APOLICE"_s);
        for (FqryMDFE_SEGUROS_AVERBACAO->First(); !FqryMDFE_SEGUROS_AVERBACAO->Eof();
             FqryMDFE_SEGUROS_AVERBACAO->Next())
            seg.aver.Add().nAver = Texto(FqryMDFE_SEGUROS_AVERBACAO, u"NAVER"_s);
    }
    // --- predominant product and full-load points ---
    const QString tipoCarga = Texto(m, u"PROD_PRED_TP_CARGA"_s);
    // The predominant product group is written only when a cargo type is informed; without one,
    // the full-load points are skipped too.
    if (!tipoCarga.isEmpty()) {
        TprodPred& prod = aMDFe.prodPred;
        prod.tpCarga = DeCodigo<TTipoCargaMDFe>(tipoCarga);
        prod.xProd = Texto(m, u"PROD_PRED_XPROD"_s);
        prod.cEAN = Texto(m, u"PROD_PRED_CEAN"_s).toUpper();
        prod.NCM = Digitos(Texto(m, u"PROD_PRED_NCM"_s));
        if (Texto(m, u"LOTACAO"_s) == u"S"_s) {
            // A point type of 0 or null is located by CEP, and any other type by latitude and
            // longitude.
            const auto ponto = [&](const QString& aPrefixo, TinfLocalLotacao& aPonto) {
                if (Codigo(m, aPrefixo + u"_TIPO"_s, 0) == 0) {
                    aPonto.CEP = Digitos(Texto(m, aPrefixo + u"_CEP"_s));
                } else {
                    aPonto.latitude = m->Valor(aPrefixo + u"_LATITUDE"_s).toDouble();
                    aPonto.longitude = m->Valor(aPrefixo + u"_LONGITUDE"_s).toDouble();
                }
            };
            ponto(u"LOTACAO_CARREGA"_s, prod.infLotacao.infLocalCarrega);
            ponto(u"LOTACAO_DESCARREGA"_s, prod.infLotacao.infLocalDescarrega);
        }
    }
    aMDFe.infAdic.infCpl = Texto(m, u"INF_ADIC_CONTRIBUINTE"_s);
    aMDFe.infAdic.infAdFisco = Texto(m, u"INF_ADIC_FISCO"_s);
}

QString TdtmMDFE::PastaSchemas() const
{
    // All folders hang under the application folder; the documents folder ends in '/', so the
    // subfolders below can be appended directly.
    return QDir(FPastaAplicacao).filePath(u"SCHEMAS/MDFE/3.0/"_s);
}

QString TdtmMDFE::PastaDocumentos() const
{
    return QDir(FPastaAplicacao).filePath(u"DOCUMENTOS/"_s);
}

QString TdtmMDFE::PastaPDF() const
{
    return PastaDocumentos() + u"PDF/"_s;
}

QString TdtmMDFE::PastaArquivos() const
{
    return PastaDocumentos() + u"ARQUIVOS/"_s;
}

QString TdtmMDFE::PastaTMP() const
{
    return PastaDocumentos() + u"TMP/"_s;
}

void TdtmMDFE::Configurar(TConfiguracoesMDFe& aConfiguracoes)
{
    // Creates the PDF, file and temporary folders first, and throws naming the first one that
    // cannot be made.
    for (const QString& pasta : {PastaPDF(), PastaArquivos(), PastaTMP()})
        if (!QDir().mkpath(pasta))
            throw EKarvoDataException(u"Não foi possível criar a pasta %1"_s.arg(pasta));

    TArquivosConfMDFe& arquivos = aConfiguracoes.Arquivos();
    arquivos.SetAdicionarLiteral(true);
    arquivos.SetEmissaoPathMDFe(true);
    arquivos.SetSepararPorMes(true);
    arquivos.SetSepararPorCNPJ(true);
    arquivos.SetSepararPorModelo(true);
    arquivos.SetSalvar(true);
    arquivos.SetPathMDFe(PastaArquivos());
    arquivos.SetPathEvento(PastaArquivos());
    arquivos.SetPathSalvar(PastaTMP());
    arquivos.SetPathSchemas(PastaSchemas());

    TGeralConfMDFe& geral = aConfiguracoes.Geral();
    geral.SetFormaEmissao(TpcnTipoEmissao::teNormal);
    geral.SetSalvar(true);
    geral.SetVersaoDF(TVersaoMDFe::ve300);
    // The portable preset: certificates and HTTPS on OpenSSL, signatures by
    // xmlsec. The Windows back-ends do not exist on this platform.
    geral.SetSSLLib(TSSLLib::libOpenSSL);
    geral.SetExibirErroSchema(true);
    geral.SetFormatoAlerta(u"[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%"_s);

    TWebServicesConf& ws = aConfiguracoes.WebServices();
    ws.SetTimeOut(18000);
    ws.SetAguardarConsultaRet(5000);
    ws.SetIntervaloTentativas(3000);
    ws.SetTentativas(10);
    ws.SetAjustaAguardaConsultaRet(true);
    ws.SetSalvar(true);
    ws.SetVisualizar(false);

    // The configuration row is read fresh and never left open.
    struct TFechar
    {
        RecordSet* Rs;
        ~TFechar() { Rs->Fechar(); }
    } fechar{FqryCERTIFICADO_CONFIG};
    // Reopened even when already open, so the settings reflect the database and not an earlier
    // read.
    FqryCERTIFICADO_CONFIG->Fechar();
    FqryCERTIFICADO_CONFIG->Abrir();
    const RecordSet* c = FqryCERTIFICADO_CONFIG;
    // A stored password is trimmed, passed to FProtecao->Desproteger, and the result trimmed
    // again.
    const auto senha = [&](const QString& aColuna) {
        return FProtecao->Desproteger(c->Valor(aColuna).toString().trimmed()).trimmed();
    };

    aConfiguracoes.Certificados().SetNumeroSerie(Texto(c, u"CERTIFICADO_NUMERO"_s));
    aConfiguracoes.Certificados().SetSenha(senha(u"CERTIFICADO_SENHA"_s).toUtf8());
    ws.SetUF(Texto(c, u"WS_UF_DESTINO"_s));
    // A null environment code defaults to 1, homologation; codes other than 0 and 1 leave the
    // environment as it was.
    switch (Codigo(c, u"ID_TIPO_AMBIENTE"_s, 1)) {
    case 0:
        ws.SetAmbiente(TpcnTipoAmbiente::taProducao);
        break;
    case 1:
        ws.SetAmbiente(TpcnTipoAmbiente::taHomologacao);
        break;
    default:
        break;
    }
    ws.TimeZoneConf().Assign(FusoDaConfiguracao(c));
    ws.SetProxyHost(Texto(c, u"WS_PROXY_HOST"_s));
    ws.SetProxyPort(Texto(c, u"WS_PROXY_PORTA"_s));
    ws.SetProxyUser(Texto(c, u"WS_PROXY_USUARIO"_s));
    ws.SetProxyPass(senha(u"WS_PROXY_SENHA"_s));
    FPathPDF = PastaPDF();
    FDAMDFE->SetPathPDF(FPathPDF);

    // The e-mail settings are rebuilt from scratch each time, so no value of an earlier
    // configuration survives.
    FEmail = TConfiguracaoEmail();
    FEmail.Host = Texto(c, u"EMAIL_SERVIDOR"_s);
    FEmail.Porta = Texto(c, u"EMAIL_PORTA"_s);
    FEmail.Usuario = Texto(c, u"EMAIL_USUARIO"_s);
    FEmail.Senha = senha(u"EMAIL_SENHA"_s);
    FEmail.SSL = Texto(c, u"EMAIL_SENHA_SEGURA"_s) == u"S"_s;
}

// --- date-times of the manifests ---

TTimeZoneConf TdtmMDFE::FusoHorario()
{
    // Opens the configuration only if it was closed, and closes it again afterwards, so an open
    // state of the caller is kept.
    const bool aberto = FqryCERTIFICADO_CONFIG->Ativo();
    if (!aberto)
        FqryCERTIFICADO_CONFIG->Abrir();
    const TTimeZoneConf fuso = FusoDaConfiguracao(FqryCERTIFICADO_CONFIG);
    if (!aberto)
        FqryCERTIFICADO_CONFIG->Fechar();
    return fuso;
}

QString TdtmMDFE::UFFusoHorario() const
{
    // A company without a state is refused where it matters (new manifest,
    // assembly); here the zone falls back to the capital's.
    try {
        // An empty state makes the zone fall back to the capital's, by the comment above.
        return FEmitente->GetID_UF().trimmed();
    } catch (const EKarvoDataException&) {
        return QString();
    }
}

QDateTime TdtmMDFE::AgoraNoFuso()
{
    // The company's clock now, from its state and the zone setting of the configuration row.
    return AgoraNoFusoHorario(UFFusoHorario(), FusoHorario());
}

QDateTime TdtmMDFE::RelogioNoFuso(const QDateTime& aDataHora)
{
    // A value with no instant (see TemInstante) is returned unchanged.
    if (!TemInstante(aDataHora))
        return aDataHora;
    return RelogioNoFusoHorario(aDataHora, UFFusoHorario(), FusoHorario());
}

QVariant TdtmMDFE::DataHoraBanco(const QDateTime& aDataHora) const
{
    // Uses the zone already set in the component by Configurar, not the configuration row, and an
    // invalid result becomes NULL through DataHora.
    return DataHora(RelogioNoFusoHorario(aDataHora, UFFusoHorario(),
                                         FKarvoMDFe->Configuracoes().WebServices().TimeZoneConf()));
}

QString TdtmMDFE::SufixoNoFuso(const QDateTime& aRelogio)
{
    return TextoDeslocamento(DeslocamentoFusoHorario(UFFusoHorario(), aRelogio, FusoHorario()));
}

// --- the component and the transactions with the tax administration ---

void TdtmMDFE::Mensagem(const QString& aTitulo, const QString& aTexto, int aTipo) const
{
    // Without an interaction layer messages are dropped silently.
    if (FInteracao)
        FInteracao->Mensagem(aTitulo, aTexto, static_cast<IInteracaoMDFe::TTipoMensagem>(aTipo));
}

void TdtmMDFE::Configurar()
{
    // Certificates are looked up under the CERTIFICADOS folder of the application folder.
    FKarvoMDFe->SSL().SetPathCertificados(QDir(FPastaAplicacao).filePath(u"CERTIFICADOS"_s));
    Configurar(FKarvoMDFe->Configuracoes());
}

void TdtmMDFE::GerarMDFE(int vID, int vID_SERIE)
{
    // Adds the manifest to the component's list without clearing it first, so callers that need a
    // single item clear the list beforehand.
    if (!AbrirLeitura(vID, vID_SERIE))
        throw EKarvoDataException(u"MDF-e não encontrado na base de dados, por favor tente novamente!"_s);
    Manifesto& item = FKarvoMDFe->Manifestos().Add();
    PreencherMDFe(item.MDFe());
    FKarvoMDFe->Manifestos().GerarMDFe();
}

int TdtmMDFE::cStatRecibo() const
{
    TWebServices& ws = FKarvoMDFe->WebServices();
    // The status of a synchronous sending comes from EnviarSinc, and that of a batch sending from
    // Retorno.
    return FKarvoMDFe->EnvioSincrono() ? ws.EnviarSinc().cStat : ws.Retorno().cStat;
}

void TdtmMDFE::GravarAutorizacao(Manifesto& aItem)
{
    const TProcMDFe& p = aItem.MDFe().procMDFe;
    // When the processed result carries no key, the item's own identifier is stored instead.
    const QString chave = p.chMDFe.isEmpty() ? aItem.NumID() : p.chMDFe;
    const QByteArray processado = aItem.XMLAssinado();
    EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
        Executar(
            b,
            u"UPDATE MDFE SET ID_SITUACAO = ?, XML_CHAVE = ?, XML_PROTOCOLO = ?, XML_STRING_PROTOCOLO = ?, "
            u"XML_PROCOCOLO_DATAHORA = ?, XML_STATUS_CODIGO = ?, XML_XMOTIVO = ? "
            u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
            {u"E"_s, chave, p.nProt, QString::fromUtf8(processado), DataHoraBanco(p.dhRecbto), p.cStat,
             p.xMotivo.left(255), FEmitente->ID(), FqryMDFE->Valor(u"ID_MDFE"_s),
             FqryMDFE->Valor(u"ID_SERIE"_s)});
    });
}

void TdtmMDFE::GravarRecusa(const QVariant& vID, const QVariant& vID_SERIE, int acStat,
                            const QString& axMotivo)
{
    // Only an open row: another station may have had it approved meanwhile.
    EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
        QSqlQuery q(b);
        if (!q.prepare(u"UPDATE MDFE SET XML_STATUS_CODIGO = ?, XML_XMOTIVO = ? WHERE ID_EMPRESA = ? AND "
                       u"ID_MDFE = ? AND ID_SERIE = ? AND ID_SITUACAO IN ('A', 'P')"_s))
            ErroBanco(q.lastError());
        q.addBindValue(acStat);
        q.addBindValue(u"%1 - %2"_s.arg(acStat).arg(axMotivo).left(255));
        q.addBindValue(FEmitente->ID());
        q.addBindValue(vID);
        q.addBindValue(vID_SERIE);
        if (!q.exec())
            ErroBanco(q.lastError());
    });
}

bool TdtmMDFE::ConferirRegrasRodoviario(int vID, int vID_SERIE)
{
    // Reopens the reading family, so the checks and the key ages concern what is stored right now.
    if (!AbrirLeitura(vID, vID_SERIE))
        throw EKarvoDataException(u"MDF-e não encontrado na base de dados, por favor tente novamente!"_s);
    // The editor's checks of today's groups, again on what is stored (a
    // manifest may have been composed before they existed).
    const RegrasRodoviario::TFontes fontes{FqryMDFE,
                                           FqryMDFE_LOCAL_CARREGAMENTO,
                                           FqryMDFE_LOCAL_DESCARREGAMENTO,
                                           FqryMDFE_CTE,
                                           FqryMDFE_NFE,
                                           FqryMDFE_REBOQUE,
                                           FqryMDFE_CIOT,
                                           FqryMDFE_CONTRATANTES,
                                           FqryMDFE_VALEPEDAGIO,
                                           FqryMDFE_PAG,
                                           FqryMDFE_PAG_COMP,
                                           FqryMDFE_PAG_PRAZO};
    RegrasRodoviario::ConferirManifesto(fontes, Texto(FqryEMPRESA, u"CNPJ"_s));
    RegrasRodoviario::ConferirPagamentos(fontes);
    // Keys listed too long before the sending are refused by the tax
    // administration; at the limit the user decides.
    const QDate hoje = QDate::currentDate();
    QStringList noLimite;
    RecordSet* d = FqryMDFE_LOCAL_DESCARREGAMENTO;
    // The unloading cursor is saved so the editor or the assembly finds it where it was.
    const int atual = d->RecNo();
    for (d->First(); !d->Eof(); d->Next()) {
        for (RecordSet* docs : {FqryMDFE_CTE, FqryMDFE_NFE}) {
            for (docs->First(); !docs->Eof(); docs->Next()) {
                const RegrasMDFE::TIdadeChave idade =
                    RegrasMDFE::ConferirIdadeChave(Texto(docs, u"ID_CHAVE"_s), hoje);
                // A key past the limit stops everything; one just at the limit only collects a
                // question.
                if (idade.Situacao == RegrasMDFE::TIdadeChave::Antiga)
                    throw EKarvoDataException(idade.Mensagem);
                if (idade.Situacao == RegrasMDFE::TIdadeChave::NoLimite)
                    noLimite << idade.Mensagem;
            }
        }
    }
    if (atual >= 0)
        d->MoverPara(atual);
    for (const QString& pergunta : noLimite) {
        // Each question at the limit is asked in turn, and a refusal returns false; with no
        // interaction layer all of them pass.
        if (FInteracao && !FInteracao->Perguntar(u"Atenção"_s, pergunta))
            return false;
    }
    return true;
}

void TdtmMDFE::Enviar()
{
    // Cleared at each sending, so only the outcome of this attempt can offer contingency.
    FContingenciaIndicada = false;
    TManifestos& lista = FKarvoMDFe->Manifestos();
    // The list must hold the single manifest that GerarMDFE added.
    if (lista.Count() != 1)
        throw EKarvoMDFeException(u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    // Today's rules on the stored manifest, before anything is signed.
    if (!ConferirRegrasRodoviario(FqryMDFE->Valor(u"ID_MDFE"_s).toInt(),
                                  FqryMDFE->Valor(u"ID_SERIE"_s).toInt()))
        return;

    // A manifest issued in contingency travels as it was signed and printed:
    // its stored XML goes unchanged (no new signature). Only one corrected in
    // the editor (its signed XML dropped) is signed anew.
    QByteArray assinadoEmContingencia;
    {
        QSqlQuery q(FDtmDefault->Banco());
        // The stored signed XML is reused only for a row in pending contingency; for any other row
        // the list item is signed afresh.
        if (LerLinhaMDFE(q, u"ID_SITUACAO, XML_STRING"_s, FEmitente->ID(), FqryMDFE->Valor(u"ID_MDFE"_s),
                         FqryMDFE->Valor(u"ID_SERIE"_s), false) &&
            q.value(0).toString().trimmed() == u"P"_s)
            assinadoEmContingencia = q.value(1).toString().trimmed().toUtf8();
    }
    if (!assinadoEmContingencia.isEmpty()) {
        lista.Clear();
        // Reloads the stored XML without a new signature, so the key printed on the contingency
        // DAMDFE is kept.
        if (!lista.LoadFromString(assinadoEmContingencia, false) || lista.Count() != 1)
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    } else {
        // Signing errors (no certificate, another company's certificate)
        // stop here, before anything is written.
        lista.Assinar();
    }
    Manifesto& item = lista.Items(0);
    try {
        // A schema error is shown with the last status code and the validator's message, before
        // the row is touched.
        lista.Validar();
    } catch (const EKarvoDFeException& e) {
        throw EKarvoMDFeException(u"Erro ao enviar !  cStat: \r\n"_s + QString::number(cStatRecibo()) +
                                  u";  \r\n"_s + e.Message());
    }

    const QVariant vID = FqryMDFE->Valor(u"ID_MDFE"_s);
    const QVariant vID_SERIE = FqryMDFE->Valor(u"ID_SERIE"_s);
    bool pendenteContingencia = false;
    bool corrigido = false;
    // The signed attempt is kept, so the row always shows what was sent
    // last, and its status is cleared until an answer comes: a row left so
    // (the reply lost, the program ended while sending) may have been
    // approved, and stays closed to edits until a consultation settles it.
    // The row is locked while it is checked and written: a station sending
    // the same manifest at the same moment holds it.
    try {
        // The row is locked, checked and rewritten in one transaction. A conflict means another
        // station is sending it, and becomes the other-station message.
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            QSqlQuery q(b);
            if (!LerLinhaMDFE(q, u"ID_SITUACAO, XML_CHAVE, XML_STRING"_s, FEmitente->ID(), vID, vID_SERIE,
                              true))
                throw EKarvoDataException(u"O MDF-e não foi encontrado na base de dados."_s);
            const QString situacao = q.value(0).toString().trimmed();
            if (situacao != u"A"_s && situacao != u"P"_s)
                throw EKarvoOperacaoRecusada(u"O MDF-e %1 série %2 não está aberto (situação: %3)."_s.arg(
                    vID.toString(), vID_SERIE.toString(), RotuloSituacao(situacao)));
            pendenteContingencia = situacao == u"P"_s;
            // The key of a contingency manifest is printed on the DAMDFE that
            // travels with the cargo: it may not change.
            const QString chave = item.MDFe().infMDFe.Id.mid(4, 44);
            if (pendenteContingencia && chave != q.value(1).toString().trimmed())
                throw EKarvoOperacaoRecusada(
                    u"A chave do MDF-e mudou (%1). O DAMDFE impresso em contingência deixaria de "
                    u"corresponder "
                    u"ao MDF-e; desfaça a alteração dos dados da chave."_s.arg(chave));
            // Corrected after a refusal (the editor emptied the signed XML).
            corrigido = pendenteContingencia && q.value(2).toString().trimmed().isEmpty();
            // The lock query's results are released before the update on the same row.
            q.finish();
            // Clearing the status marks the attempt as unsettled; MotivoBloqueio keeps the row
            // closed to changes until an answer or a consultation fills it again.
            Executar(b,
                     u"UPDATE MDFE SET XML_CHAVE = ?, XML_STRING = ?, XML_STATUS_CODIGO = NULL, XML_XMOTIVO "
                     u"= NULL "
                     u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
                     {item.MDFe().infMDFe.Id.mid(4, 44), QString::fromUtf8(item.XMLOriginal()),
                      FEmitente->ID(), vID, vID_SERIE});
        });
    } catch (const EConflitoAtualizacao&) {
        throw EKarvoOperacaoRecusada(MensagemOutraEstacao);
    }
    if (corrigido)
        Mensagem(
            u"Aviso!"_s,
            u"Os dados do MDF-e foram alterados: imprima novamente o DAMDFE de contingência para acompanhar "
            u"a carga."_s,
            int(IInteracaoMDFe::TTipoMensagem::Aviso));

    // The batch number is the local time as digits, e.g. "20xx0102030405" for 03:04:05 on the 2nd
    // of January.
    const QString lote = QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s);
    QString falha;
    bool enviado = false;
    try {
        // Printing waits until the approval is stored (below): a printer that
        // fails must not cost the approval.
        enviado = FKarvoMDFe->Enviar(lote, false, assinadoEmContingencia.isEmpty());
    } catch (const std::exception& e) {
        falha = TextoErro(e);
    }
    // No exception, no success and a status of 0: the service's own message, or a fixed text when
    // even that is empty, becomes the failure.
    if (falha.isEmpty() && !enviado && item.MDFe().procMDFe.cStat == 0) {
        // No status came back at all: the reply was lost or unreadable.
        TWebServices& ws = FKarvoMDFe->WebServices();
        falha = FKarvoMDFe->EnvioSincrono() ? ws.EnviarSinc().Msg : ws.Retorno().Msg;
        if (falha.isEmpty())
            falha = u"A SEFAZ não devolveu uma resposta válida."_s;
    }

    bool consultado = false;
    // Set while the outcome is unknown: no answer about this manifest came.
    bool pendente = false;
    // No verdict, and the tax administration does not hold the manifest.
    bool naoRecebido = false;
    QString erroGravacao;
    QString erroImpressao;
    bool gravado = false;
    const int cStatEnvio = item.MDFe().procMDFe.cStat;
    const QString xMotivoEnvio = item.MDFe().procMDFe.xMotivo;
    // An approval that arrived before a later step failed (the processed
    // file could not be written, say) is stored all the same.
    const bool aprovadoNoEnvio =
        TKarvoMDFe::cStatConfirmado(cStatEnvio) && !item.MDFe().procMDFe.nProt.isEmpty();
    // A contingency row refused with 539 makes the earlier normal sending a candidate for
    // approval.
    if (pendenteContingencia && cStatRecibo() == 539) {
        // Another key under this number: the normal sending whose outcome
        // was unknown when the manifest was issued in contingency may have
        // been approved after all.
        const QString texto = falha + xMotivoEnvio;
        QString chave539;
        // Copies the letters and digits after "chMDFe:" up to 44 of them, skipping spaces and
        // stopping at any other character.
        const qsizetype inicio = texto.indexOf(u"chMDFe:"_s);
        for (qsizetype i = inicio + 7; inicio >= 0 && i < texto.size() && chave539.size() < 44; ++i) {
            if (texto.at(i).isSpace())
                continue;
            if (!texto.at(i).isLetterOrNumber())
                break;
            chave539 += texto.at(i);
        }
        QString chaveAnterior;
        QByteArray xmlAnterior;
        {
            QSqlQuery q(FDtmDefault->Banco());
            if (!q.prepare(
                    u"SELECT XML_CHAVE_ANTERIOR, XML_STRING_ANTERIOR FROM MDFE WHERE ID_EMPRESA = ? AND "
                    u"ID_MDFE = ? AND ID_SERIE = ?"_s))
                ErroBanco(q.lastError());
            q.addBindValue(FEmitente->ID());
            q.addBindValue(vID);
            q.addBindValue(vID_SERIE);
            if (!q.exec())
                ErroBanco(q.lastError());
            if (q.next()) {
                chaveAnterior = q.value(0).toString().trimmed();
                xmlAnterior = q.value(1).toString().toUtf8();
            }
        }
        // Acts only when the refused key is exactly the one remembered at contingency, and that
        // sending's XML is stored.
        if (chave539.size() == 44 && chave539 == chaveAnterior && !xmlAnterior.isEmpty()) {
            QString erro;
            try {
                lista.Clear();
                lista.LoadFromString(xmlAnterior);
                FKarvoMDFe->Consultar();
                Manifesto& anterior = lista.Items(0);
                if (TKarvoMDFe::cStatConfirmado(anterior.MDFe().procMDFe.cStat) &&
                    !anterior.MDFe().procMDFe.nProt.isEmpty()) {
                    // The normal sending's approval is stored first, then the row is turned back
                    // to a normal issue with its XML and issue time.
                    GravarAutorizacao(anterior);
                    EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
                        Executar(
                            b,
                            u"UPDATE MDFE SET ID_FORMA_EMISSAO = 0, XML_STRING = ?, DATAHORA_EMISSAO = ? "
                            u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
                            {QString::fromUtf8(xmlAnterior), DataHoraBanco(anterior.MDFe().Ide.dhEmi),
                             FEmitente->ID(), vID, vID_SERIE});
                    });
                    Mensagem(
                        u"Aviso!"_s,
                        u"A SEFAZ já havia autorizado a transmissão normal deste MDF-e (chave %1). O DAMDFE "
                        u"impresso em contingência não vale: imprima o DAMDFE autorizado e substitua o que "
                        u"acompanha a carga."_s.arg(chaveAnterior),
                        int(IInteracaoMDFe::TTipoMensagem::Aviso));
                    // The normal approval replaced the contingency one, so nothing of this sending
                    // is shown or stored further.
                    return;
                }
                erro = u"Código de retorno não esperado: %1 - %2"_s.arg(anterior.MDFe().procMDFe.cStat)
                           .arg(anterior.MDFe().procMDFe.xMotivo);
            } catch (const std::exception& e) {
                erro = TextoErro(e);
            }
            // The row stays pending: nothing was written.
            Mensagem(u"Erro"_s, u"Erro ao enviar !  cStat: 539;  "_s + texto + u"\r\n"_s + erro,
                     int(IInteracaoMDFe::TTipoMensagem::Erro));
            return;
        }
    }
    // A failure with no status, or 204, means the manifest may already be registered, so a
    // consultation decides.
    if (!TKarvoMDFe::cStatConfirmado(cStatEnvio) &&
        ((!falha.isEmpty() && cStatEnvio == 0) || cStatEnvio == 204)) {
        // The manifest may be registered although no approval came back (a
        // lost reply), or it was registered by an earlier attempt (204,
        // duplicate): the tax administration's own record decides.
        pendente = true;
        try {
            FKarvoMDFe->Consultar();
            consultado = TKarvoMDFe::cStatConfirmado(item.MDFe().procMDFe.cStat) &&
                         !item.MDFe().procMDFe.nProt.isEmpty();
            const TMDFeConsulta& c = FKarvoMDFe->WebServices().Consulta();
            // 217 on a normal row means the attempt was not registered; the status is stored so
            // the row reopens to edits.
            if (c.cStat == 217 && !pendenteContingencia) {
                // Not held by the tax administration: the attempt was not
                // registered, and the manifest may change and be sent again.
                GravarRecusa(vID, vID_SERIE, c.cStat, c.XMotivo);
                pendente = false;
                // Contingency is offered later only when the sending itself failed with no status
                // and the manifest is not registered.
                naoRecebido = !falha.isEmpty() && cStatEnvio == 0;
            }
            // 217 on a contingency row also ends the doubt, but nothing is stored, so the row
            // stays pending contingency.
            if (c.cStat == 217)
                pendente = false;
        } catch (const std::exception&) {
            consultado = false; // the failure of the sending is what the user sees
        }
    } else if (!TKarvoMDFe::cStatConfirmado(cStatEnvio) && cStatEnvio != 0) {
        // A refusal of this manifest: it was not registered.
        try {
            // A plain refusal is stored at once, and if that write fails the row stays unsettled
            // and the user is told to consult.
            GravarRecusa(vID, vID_SERIE, cStatEnvio, xMotivoEnvio);
        } catch (const std::exception& e) {
            // The row stays unsettled: the person is told to consult.
            pendente = true;
            erroGravacao = u"\r\n"_s + TextoErro(e);
        }
    }

    try {
        const TProcMDFe& p = item.MDFe().procMDFe;
        // Without approval, whether from the sending or from a consultation, the failure or
        // unexpected status is thrown to the handler below with a hint to consult when it may be
        // approved.
        if (!consultado && !aprovadoNoEnvio) {
            const QString aviso =
                erroGravacao +
                (pendente
                     ? u"\r\n\r\nO MDF-e pode ter sido autorizado pela SEFAZ: consulte a situação do MDF-e "
                       u"para confirmar. Até a consulta ele não pode ser alterado nem excluído."_s
                     : QString());
            if (!falha.isEmpty())
                throw EKarvoMDFeException(falha + aviso);
            // 150 is an approval out of time: as valid as 100.
            if (!TKarvoMDFe::cStatConfirmado(cStatEnvio))
                throw EKarvoMDFeException(
                    u"Código de retorno não esperado: %1 - %2"_s.arg(cStatEnvio).arg(xMotivoEnvio) + aviso);
        }
        try {
            // A conflict while storing the approval means another station is settling the same
            // row.
            GravarAutorizacao(item);
        } catch (const EConflitoAtualizacao&) {
            throw EKarvoMDFeException(MensagemOutraEstacao);
        }
        gravado = true;
        // Printing comes after the approval is stored, and its error is only reported.
        erroImpressao = ImprimirAutorizado(item);
        if (consultado)
            Mensagem(
                u"Aviso!"_s,
                u"MDF-e enviado com sucesso!\r\n\r\nA resposta do envio não chegou, mas a consulta à SEFAZ "
                u"confirmou a autorização do MDF-e.\r\nProtocolo: "_s +
                    p.nProt,
                int(IInteracaoMDFe::TTipoMensagem::Aviso));
        else
            Mensagem(u"Aviso!"_s,
                     pendenteContingencia ? u"MDF-e emitido em contingência autorizado com sucesso!"_s
                                          : u"MDF-e enviado com sucesso!"_s,
                     int(IInteracaoMDFe::TTipoMensagem::Aviso));
    } catch (const std::exception& e) {
        // No verdict (no answer, or the service stopped): contingency is offered.
        const int cStatFinal = cStatRecibo();
        // No answer at all, or 108 or 109, adds the hint about contingency, which is never offered
        // for a manifest already in contingency.
        const bool semResposta =
            !pendenteContingencia && ((!falha.isEmpty() && cStatEnvio == 0 && cStatFinal == 0) ||
                                      cStatFinal == 108 || cStatFinal == 109);
        // The flag tells the caller to offer contingency, on the same conditions without the "no
        // answer" case unless the manifest is known not to be registered.
        FContingenciaIndicada =
            !pendenteContingencia && (naoRecebido || cStatFinal == 108 || cStatFinal == 109);
        Mensagem(u"Erro"_s,
                 u"Erro ao enviar !  cStat: "_s + QString::number(cStatFinal) + u";  "_s + TextoErro(e) +
                     (semResposta ? u"\r\n\r\nSem resposta da SEFAZ. Se a comunicação não puder ser "
                                    u"restabelecida, use o botão Emitir em Contingência."_s
                                  : QString()),
                 int(IInteracaoMDFe::TTipoMensagem::Erro));
    }
    // An approval stored in spite of a later failure is still reported with that failure.
    if (gravado && aprovadoNoEnvio && !falha.isEmpty())
        Mensagem(u"Erro"_s, u"O MDF-e foi autorizado e gravado, mas ocorreu um erro depois:\r\n"_s + falha,
                 int(IInteracaoMDFe::TTipoMensagem::Erro));
    if (!erroImpressao.isEmpty())
        Mensagem(u"Erro"_s,
                 u"O MDF-e foi autorizado e gravado, mas o DAMDFE não pôde ser impresso:\r\n"_s +
                     erroImpressao,
                 int(IInteracaoMDFe::TTipoMensagem::Erro));
}

QDateTime TdtmMDFE::EmitirContingencia()
{
    TManifestos& lista = FKarvoMDFe->Manifestos();
    if (lista.Count() != 1)
        throw EKarvoMDFeException(u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    const QVariant vID = FqryMDFE->Valor(u"ID_MDFE"_s);
    const QVariant vID_SERIE = FqryMDFE->Valor(u"ID_SERIE"_s);
    // The same checks as a sending, so a contingency issue obeys the same rules and key ages.
    if (!ConferirRegrasRodoviario(vID.toInt(), vID_SERIE.toInt()))
        return {};

    // A normal sending whose outcome nobody saw may have reached the tax
    // administration: its own record decides first.
    QString chaveNormal;
    QByteArray xmlNormal;
    {
        QSqlQuery q(FDtmDefault->Banco());
        if (!LerLinhaMDFE(q, u"XML_CHAVE, XML_STRING, XML_STATUS_CODIGO"_s, FEmitente->ID(), vID, vID_SERIE,
                          false))
            throw EKarvoDataException(u"O MDF-e não foi encontrado na base de dados."_s);
        // A signed XML with no status is a normal sending whose outcome is unknown, and its key
        // and XML are kept.
        if (!q.value(1).toString().trimmed().isEmpty() && q.value(2).isNull()) {
            chaveNormal = q.value(0).toString().trimmed();
            xmlNormal = q.value(1).toString().trimmed().toUtf8();
        }
    }
    bool lembrarNormal = false;
    if (!xmlNormal.isEmpty()) {
        int cStat = 0;
        bool aprovado = false;
        try {
            lista.Clear();
            // The stored normal XML is reloaded without a new signature, so the consultation uses
            // its key.
            lista.LoadFromString(xmlNormal, false);
            FKarvoMDFe->Consultar();
            cStat = FKarvoMDFe->WebServices().Consulta().cStat;
            const TProcMDFe& p = lista.Items(0).MDFe().procMDFe;
            aprovado = TKarvoMDFe::cStatConfirmado(p.cStat) && !p.nProt.isEmpty();
        } catch (const std::exception&) {
            // A failed consultation counts as no verdict, and the contingency goes on.
            cStat = 0; // out of reach: the contingency goes on
        }
        // An approval found for the earlier sending is stored and ends the contingency before
        // anything else is written.
        if (aprovado) {
            try {
                GravarAutorizacao(lista.Items(0));
            } catch (const EConflitoAtualizacao&) {
                throw EKarvoMDFeException(MensagemOutraEstacao);
            }
            Mensagem(u"Contingência"_s,
                     u"O MDF-e já havia sido autorizado pela SEFAZ na transmissão normal. A emissão em "
                     u"contingência não é necessária."_s,
                     int(IInteracaoMDFe::TTipoMensagem::Informacao));
            return {};
        }
        // 217 settles the earlier attempt as not registered, so it need not be remembered.
        if (cStat == 217)
            GravarRecusa(vID, vID_SERIE, cStat, FKarvoMDFe->WebServices().Consulta().XMotivo);
        // Only a sending left without a verdict is remembered, so the 539 handling of Enviar can
        // check it later.
        lembrarNormal = cStat != 217;
        lista.Clear();
        // The list is rebuilt from the stored rows, because it now holds the reloaded normal XML.
        GerarMDFE(vID.toInt(), vID_SERIE.toInt());
    }
    Manifesto& item = lista.Items(0);

    Tide& ide = item.MDFe().Ide;
    ide.tpEmis = TpcnTipoEmissao::teContingencia;
    // Whole seconds: the stored time gives back the same key and text.
    const QDateTime agora = AgoraNoFuso();
    // Drops the milliseconds, e.g. 10:15:30.456 becomes 10:15:30.000, so the stored time matches
    // the one signed.
    ide.dhEmi = agora.addMSecs(-agora.time().msec());
    lista.Assinar();
    try {
        lista.Validar();
    } catch (const EKarvoDFeException& e) {
        throw EKarvoMDFeException(u"Erro ao emitir em contingência: "_s + e.Message());
    }

    // updContingencia, on an open row only (another station may be sending it).
    try {
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            QSqlQuery q(b);
            if (!LerLinhaMDFE(q, u"ID_SITUACAO, XML_CHAVE, XML_STRING, XML_STATUS_CODIGO"_s, FEmitente->ID(),
                              vID, vID_SERIE, true))
                throw EKarvoDataException(u"O MDF-e não foi encontrado na base de dados."_s);
            const QString situacao = q.value(0).toString().trimmed();
            if (situacao != u"A"_s)
                throw EKarvoOperacaoRecusada(u"O MDF-e %1 série %2 não está aberto (situação: %3)."_s.arg(
                    vID.toString(), vID_SERIE.toString(), RotuloSituacao(situacao)));
            // A normal sending whose outcome is still unknown (consulted
            // above without a verdict) is remembered: the authorizer may hold it.
            QVariant chaveAnterior, xmlAnterior;
            // The normal sending is remembered only if the row still holds it with a null status
            // and the same key as read before the consultation.
            if (lembrarNormal && !q.value(2).toString().isEmpty() && q.value(3).isNull() &&
                q.value(1).toString().trimmed() == chaveNormal) {
                chaveAnterior = q.value(1).toString().trimmed();
                xmlAnterior = q.value(2).toString();
            }
            q.finish();
            // Status 0 keeps MotivoBloqueio refusing edits until a refusal stores a positive code,
            // and the previous key and XML feed the 539 handling of Enviar.
            Executar(b,
                     u"UPDATE MDFE SET ID_SITUACAO = 'P', ID_FORMA_EMISSAO = 1, DATAHORA_EMISSAO = ?, "
                     u"XML_CHAVE = ?, "
                     u"XML_STRING = ?, XML_CHAVE_ANTERIOR = ?, XML_STRING_ANTERIOR = ?, "
                     u"XML_STATUS_CODIGO = 0, XML_XMOTIVO = '' "
                     u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
                     {DataHoraBanco(ide.dhEmi), item.MDFe().infMDFe.Id.mid(4, 44),
                      QString::fromUtf8(item.XMLOriginal()), chaveAnterior, xmlAnterior, FEmitente->ID(), vID,
                      vID_SERIE});
        });
    } catch (const EConflitoAtualizacao&) {
        throw EKarvoOperacaoRecusada(MensagemOutraEstacao);
    }
    // The DAMDFE that travels with the cargo (where there is a viewer), then
    // the deadline.
    // The preview has its own print button, which asks for the printer.
    const bool dialogo = FDAMDFE->PrintDialog;
    if (FDAMDFE->MostrarPreview)
        FDAMDFE->PrintDialog = false;
    const QString erroImpressao = ImprimirAutorizado(item);
    FDAMDFE->PrintDialog = dialogo;
    if (!erroImpressao.isEmpty())
        Mensagem(u"Erro"_s,
                 u"O MDF-e foi emitido em contingência e gravado, mas o DAMDFE não pôde ser impresso:\r\n"_s +
                     erroImpressao,
                 int(IInteracaoMDFe::TTipoMensagem::Erro));
    // 168 hours after the issue time, seven days, is shown and returned as the deadline.
    const QDateTime prazo = ide.dhEmi.addSecs(168 * 3600);
    Mensagem(
        u"Contingência"_s,
        u"MDF-e emitido em contingência. Transmita-o à SEFAZ pelo botão Enviar MDF-e assim que a comunicação "
        u"for restabelecida, até %1 (168 horas)."_s.arg(prazo.toString(u"dd/MM/yyyy hh:mm"_s)),
        int(IInteracaoMDFe::TTipoMensagem::Informacao));
    return prazo;
}

QString TdtmMDFE::ImprimirAutorizado(Manifesto& aItem)
{
    // Without a viewer nothing is printed, and no error is reported.
    if (!FDAMDFE->Visualizador)
        return QString();
    // A new approval is neither cancelled nor closed, and carries its own
    // protocol, whatever an earlier print of another manifest left set.
    FDAMDFE->MDFeCancelada = false;
    FDAMDFE->MDFeEncerrado = false;
    TKarvoMDFeDAMDFeRL::SetProtocoloMDFe(QString());
    try {
        aItem.Imprimir();
    } catch (const std::exception& e) {
        // Printing errors come back as text, so the callers can report them without losing what
        // was stored.
        return TextoErro(e);
    }
    return QString();
}

namespace {
// The first result of the last event sending.
TRetInfEvento UltimoResultado(TKarvoMDFe& aComponente)
{
    // The first answer of the last event sending, or an empty result when there was none.
    const TRetEventoMDFe& retorno = aComponente.WebServices().EnvEvento().EventoRetorno();
    TRetInfEvento r;
    if (retorno.retEvento.Count() > 0)
        r = retorno.retEvento[0].RetInfEvento;
    return r;
}

// A processed event of a consultation as a document of its own: the reply
// gives it the namespace by inheritance, and an older reply holds the event
// and its answer without their wrapper.
QByteArray ProcEventoAvulso(QByteArray aXML)
{
    // Wraps a bare event and its answer in procEventoMDFe with the namespace, or adds the
    // namespace to an opening tag that lacks it; an empty text comes back unchanged.
    if (aXML.isEmpty())
        return aXML;
    const QByteArray ns = " xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
    const qsizetype abre = aXML.indexOf("<procEventoMDFe");
    if (abre < 0)
        aXML = "<procEventoMDFe versao=\"3.00\"" + ns + ">" + aXML.trimmed() + "</procEventoMDFe>";
    else if (!aXML.mid(abre, aXML.indexOf('>', abre) - abre).contains("xmlns"))
        aXML.insert(abre + qsizetype(sizeof("<procEventoMDFe") - 1), ns);
    return aXML;
}
} // namespace

int TdtmMDFE::SalvarEvento(int vID, int vID_SERIE, const QString& vTipo, const QString& vJustificativa,
                           const QDateTime& vDataHoraEvento, int vNumeroLote,
                           const QVariant& vMunicipioCarrega)
{
    const TRetInfEvento r = UltimoResultado(*FKarvoMDFe);
    const TEventoMDFe& enviados = FKarvoMDFe->EventoMDFe();
    // The sequence of the event just sent when it is positive; otherwise a new one from FMDFEclass
    // for this manifest and type.
    const int sequencia = enviados.Evento.Count() > 0 && enviados.Evento[0].InfEvento.nSeqEvento > 0
                              ? enviados.Evento[0].InfEvento.nSeqEvento
                              : FMDFEclass->GetNEW_ID_MDFE_EVENTO_SEQUENCIA(vID, vID_SERIE, vTipo);
    // The identifier is kept so SalvarEventoDFe can attach included documents without being given
    // it.
    FIdUltimoEvento = InserirEvento(vID, vID_SERIE, vTipo, vJustificativa, vDataHoraEvento, vNumeroLote, r,
                                    sequencia, vMunicipioCarrega);
    return FIdUltimoEvento;
}

void TdtmMDFE::SalvarEventoDFe(int vID, int vID_SERIE, int vID_EVENTO, const QString& vChave,
                               const QString& vUF, int vMunicipio)
{
    QSqlDatabase banco = FDtmDefault->Banco();
    Executar(banco,
             u"INSERT INTO MDFE_EVENTO_DFE (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, CH_NFE, "
             u"ID_CIDADES_UF, ID_CIDADES_IBGE) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
             {FEmitente->ID(), vID, vID_SERIE, vID_EVENTO > 0 ? vID_EVENTO : FIdUltimoEvento, vChave, vUF,
              vMunicipio});
}

void TdtmMDFE::SalvarEventoTerceiro(const QString& vChave, const QString& vProtocoloMDFe,
                                    const QString& vTipo, int vSequencia, const QString& vObservacao,
                                    const QDateTime& vDataHoraEvento, int vNumeroLote)
{
    // Records an event on someone else's manifest with the answer of the last event sending; the
    // identifier comes from FMDFEclass and the reason is cut to 300 characters.
    const TRetInfEvento r = UltimoResultado(*FKarvoMDFe);
    QSqlDatabase banco = FDtmDefault->Banco();
    Executar(
        banco,
        u"INSERT INTO MDFE_EVENTO_TERCEIRO (ID_EMPRESA, ID_EVENTO_TERCEIRO, CHAVE, PROTOCOLO_MDFE, TIPO, "
        u"SEQUENCIA, DTHR_EVENTO, LOTE, DTHR_PROTOCOLO, NUMERO_PROTOCOLO, STATUS, MOTIVO, OBSERVACAO, XML) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {FEmitente->ID(), FMDFEclass->GetNEW_ID_EVENTO_TERCEIRO(), vChave, vProtocoloMDFe, vTipo, vSequencia,
         DataHoraBanco(vDataHoraEvento), vNumeroLote, DataHoraBanco(r.dhRegEvento), r.nProt, r.cStat,
         r.xMotivo.left(300), vObservacao, QString::fromUtf8(r.XML)});
}

void TdtmMDFE::ImportarEventosDaConsulta(int vID, int vID_SERIE)
{
    // Copies the registered events of the last consultation into MDFE_EVENTO, for this company
    // only. It skips types it does not map, answers other than 135 or 136, and any type and
    // sequence already stored.
    const TMDFeConsulta& c = FKarvoMDFe->WebServices().Consulta();
    const QString empresa = RegrasMDFE::Alfanumericos(FEmitente->CNPJ());
    for (int i = 0; i < c.procEventoMDFe.Count(); ++i) {
        const TRetEventoMDFe& ev = *c.procEventoMDFe[i].RetEventoMDFe;
        if (ev.retEvento.Count() == 0)
            continue;
        TRetInfEvento r = ev.retEvento[0].RetInfEvento;
        const TInfEvento& inf = ev.InfEvento;
        // The event's own type is preferred, and the answer's type is used when the event's is not
        // mapped.
        const TpcnTpEvento tipo = inf.tpEvento != TpcnTpEvento::teNaoMapeado ? inf.tpEvento : r.tpEvento;
        QString vTipo;
        switch (tipo) {
        case TpcnTpEvento::teCancelamento:
            vTipo = u"CANC"_s;
            break;
        case TpcnTpEvento::teEncerramento:
            vTipo = u"ENC"_s;
            break;
        case TpcnTpEvento::teInclusaoDFe:
            vTipo = u"INCDFE"_s;
            break;
        case TpcnTpEvento::tePagamentoOperacao:
            vTipo = u"PAGTO"_s;
            break;
        case TpcnTpEvento::teAlteracaoPagtoServMDFe:
            vTipo = u"ALTPAGTO"_s;
            break;
        default:
            continue;
        }
        if (RegrasMDFE::Alfanumericos(inf.CNPJCPF) != empresa || (r.cStat != 135 && r.cStat != 136))
            continue;
        // A missing or zero sequence is stored as 1.
        const int sequencia = std::max(inf.nSeqEvento, 1);
        QSqlQuery q(FDtmDefault->Banco());
        if (!q.prepare(
                u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? "
                u"AND TIPO = ? AND SEQUENCIA = ?"_s))
            throw EKarvoDataException(q.lastError().text());
        for (const QVariant& v : QVariantList{FEmitente->ID(), vID, vID_SERIE, vTipo, sequencia})
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            throw EKarvoDataException(q.lastError().text());
        // An event already stored with this type and sequence is left alone, so repeated
        // consultations add nothing twice.
        if (q.value(0).toInt() > 0)
            continue;
        if (!ev.XML.isEmpty())
            r.XML = ProcEventoAvulso(ev.XML);
        const bool inclusao = tipo == TpcnTpEvento::teInclusaoDFe;
        const int id = InserirEvento(
            vID, vID_SERIE, vTipo, u"Importado pela consulta"_s, inf.dhEvento, 0, r, sequencia,
            inclusao && inf.detEvento.cMunCarrega > 0 ? QVariant(inf.detEvento.cMunCarrega) : QVariant());
        if (inclusao)
            for (const TinfDocInclusaoCollectionItem& doc : inf.detEvento.infDoc)
                SalvarEventoDFe(vID, vID_SERIE, id, RegrasMDFE::Alfanumericos(doc.chNFe),
                                SiglaDaUF(doc.cMunDescarga / 100000), doc.cMunDescarga);
    }
}

int TdtmMDFE::InserirEvento(int vID, int vID_SERIE, const QString& vTipo, const QString& vJustificativa,
                            const QDateTime& vDataHoraEvento, const QVariant& vNumeroLote,
                            const TRetInfEvento& r, int aSequencia, const QVariant& vMunicipioCarrega)
{
    QSqlQuery q(FDtmDefault->Banco());
    if (!q.prepare(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, "
                   u"DTHR_EVENTO, LOTE, "
                   u"DTHR_PROTOCOLO, NUMERO_PROTOCOLO, STATUS, MOTIVO, OBSERVACAO, XML, SEQUENCIA, "
                   u"ID_MUNICIPIO_CARREGA) "
                   u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s))
        throw EKarvoDataException(q.lastError().text());
    // The identifier is drawn from FMDFEclass before the insert, and is returned to the caller.
    const int id = FMDFEclass->GetNEW_ID_MDFE_EVENTO(vID, vID_SERIE);
    const QVariantList valores = {FEmitente->ID(),
                                  vID,
                                  vID_SERIE,
                                  id,
                                  vTipo,
                                  DataHoraBanco(vDataHoraEvento),
                                  vNumeroLote,
                                  DataHoraBanco(r.dhRegEvento),
                                  r.nProt,
                                  r.cStat,
                                  r.xMotivo.left(300),
                                  vJustificativa,
                                  QString::fromUtf8(r.XML),
                                  aSequencia,
                                  vMunicipioCarrega.isValid() ? vMunicipioCarrega
                                                              : QVariant(QMetaType(QMetaType::Int))};
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    return id;
}

void TdtmMDFE::GravarEncerramento(QSqlDatabase& aBanco, int vID, int vID_SERIE)
{
    // Uses the caller's transaction, so it is written together with its event row, or not at all.
    Executar(aBanco,
             u"UPDATE MDFE SET ID_SITUACAO = ?, XML_STATUS_CODIGO = ?, XML_XMOTIVO = ? "
             u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
             {u"F"_s, 101, u"101 - MDF-e Encerrada"_s, FEmitente->ID(), vID, vID_SERIE});
}

int TdtmMDFE::NumeroLoteEvento()
{
    // Seconds since the start of the year with the year's last digit in
    // front: positive, below 2^31 and different at each second.
    const QDateTime agora = QDateTime::currentDateTime();
    const QDateTime inicio(QDate(agora.date().year(), 1, 1), QTime(0, 0));
    return (agora.date().year() % 10) * 100000000 + int(inicio.secsTo(agora)) + 1;
}

void TdtmMDFE::EnviarEvento(const QByteArray& aXmlMDFe, bool aCancelamento, const QString& aJustificativa,
                            int acMunEncerramento, const QDate& adtEncerramento)
{
    // Reloads the configuration, so the event uses the current certificate, environment and zone.
    Configurar();
    // An instant: the event is written in the configured zone, not the machine's.
    const QDateTime dataHoraEvento = QDateTime::currentDateTimeUtc();
    const int lote = NumeroLoteEvento();

    TManifestos& lista = FKarvoMDFe->Manifestos();
    lista.Clear();
    // Takes the key and protocol from the given processed XML, and the manifest number and series
    // from it too.
    lista.LoadFromString(aXmlMDFe, false);
    if (lista.Count() == 0)
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    const TMDFe& m = lista.Items(0).MDFe();
    const int vID = m.Ide.nMDF;
    const int vID_SERIE = m.Ide.serie;

    TEventoMDFe& eventos = FKarvoMDFe->EventoMDFe();
    eventos.Evento.Clear();
    eventos.idLote = lote;
    TInfEvento& ev = eventos.Evento.Add().InfEvento;
    ev.CNPJCPF = FEmitente->CNPJ();
    ev.dhEvento = dataHoraEvento;
    ev.chMDFe = m.procMDFe.chMDFe;
    ev.detEvento.nProt = m.procMDFe.nProt;
    if (aCancelamento) {
        ev.tpEvento = TpcnTpEvento::teCancelamento;
        ev.detEvento.xJust = aJustificativa;
    } else {
        ev.tpEvento = TpcnTpEvento::teEncerramento;
        ev.detEvento.dtEnc = adtEncerramento.isValid() ? adtEncerramento : QDate::currentDate();
        // The given municipality, else the first unloading municipality of the XML, else 0.
        const int cMun = acMunEncerramento > 0                 ? acMunEncerramento
                         : m.infDoc.infMunDescarga.Count() > 0 ? m.infDoc.infMunDescarga[0].cMunDescarga
                                                               : 0;
        ev.detEvento.cMun = cMun;
        // The state code is the first two digits of the municipality, e.g. 4321000 gives 43.
        ev.detEvento.cUF = QString::number(cMun).left(2).toInt();
    }

    try {
        FKarvoMDFe->EnviarEvento(lote);
    } catch (const EKarvoDFeException& e) {
        // No status came back (the reply was lost or unreadable): the event
        // may be registered all the same, and the consultation tells.
        const int cStat = FKarvoMDFe->WebServices().EnvEvento().cStat;
        QString causa = e.Message().trimmed();
        // A status with a message is a real refusal and goes on unchanged; only a missing status
        // or message is rewritten.
        if (cStat != 0 && !causa.isEmpty())
            throw;
        if (causa.isEmpty())
            causa = cStat != 0 ? u"Código:%1"_s.arg(cStat)
                               : u"A SEFAZ não devolveu uma resposta válida ao evento."_s;
        throw EKarvoMDFeException(
            (aCancelamento ? u"Ocorreu o seguinte erro ao cancelar o MDF-e:\r\n"_s
                           : u"Ocorreu o seguinte erro ao encerrar o MDF-e:\r\n"_s) +
            causa +
            (cStat == 0 ? u"\r\n\r\nO evento pode ter sido registrado pela SEFAZ: consulte a situação do "
                          u"MDF-e para confirmar."_s
                        : QString()));
    }

    const TRetEventoMDFe& retorno = FKarvoMDFe->WebServices().EnvEvento().EventoRetorno();
    const TRetInfEvento r =
        retorno.retEvento.Count() > 0 ? retorno.retEvento[0].RetInfEvento : TRetInfEvento();
    // Only 135 counts as registered; anything else, including an empty answer, is thrown with code
    // and reason.
    if (r.cStat != 135)
        throw EKarvoMDFeException(
            (aCancelamento ? u"Ocorreu o seguinte erro ao cancelar o MDF-e:\r\nCódigo:%1\r\nMotivo: %2"_s
                           : u"Ocorreu o seguinte erro ao encerrar o MDF-e:\r\nCódigo:%1\r\nMotivo: %2"_s)
                .arg(r.cStat)
                .arg(r.xMotivo));

    // The manifest's new state and its event row are one write: both or
    // neither. When it fails the registered event stays at the tax
    // administration and the row keeps its processed XML, from which the
    // next consultation finds the key and brings the row up to date.
    try {
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            if (aCancelamento)
                Executar(b,
                         u"UPDATE MDFE SET ID_SITUACAO = ?, XML_CANC_DATAHORA = ?, XML_CANC_PROTOCOLO = ?, "
                         u"XML_CANC_STRING = ?, XML_STATUS_CODIGO = ?, XML_XMOTIVO = ? "
                         u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
                         {u"C"_s, DataHoraBanco(r.dhRegEvento), r.nProt, QString::fromUtf8(r.XML), r.cStat,
                          u"101 - MDF-e canceladoa"_s, FEmitente->ID(), vID, vID_SERIE});
            else
                GravarEncerramento(b, vID, vID_SERIE);
            // The event row goes through FDtmDefault->Banco(), the connection whose transaction is
            // open here, so it shares the commit or rollback of the state change.
            SalvarEvento(vID, vID_SERIE, aCancelamento ? u"CANC"_s : u"ENC"_s,
                         aCancelamento ? aJustificativa : u"Encerramento"_s, r.dhRegEvento, lote);
        });
    } catch (const std::exception& e) {
        throw EKarvoMDFeException(u"Ocorreram erros ao gravar o evento no banco de dados\r\n"_s +
                                  TextoErro(e));
    }
}

void TdtmMDFE::CancelarMDFe(const QByteArray& aXmlMDFe, const QString& aJustificativa)
{
    EnviarEvento(aXmlMDFe, true, aJustificativa);
}

void TdtmMDFE::EncerrarMDFe(const QByteArray& aXmlMDFe, int acMun, const QDate& adtEnc)
{
    EnviarEvento(aXmlMDFe, false, QString(), acMun, adtEnc);
}

int TdtmMDFE::ConsultarMDFe(int vID, int vID_SERIE)
{
    Configurar();
    TManifestos& lista = FKarvoMDFe->Manifestos();
    lista.Clear();

    // Consults the stored manifest and settles the row by the answer. It prefers the processed
    // XML, falls back to the signed XML, and returns the consultation's status.
    QString xml;
    // Only the signed XML is stored when the transmission's outcome was never
    // seen (or it was refused): the key is in it, and an approval found is
    // attached to it as the sending would have done.
    bool soAssinado = false;
    bool pendente = false;
    bool emContingencia = false;
    {
        QSqlQuery q(FDtmDefault->Banco());
        if (!q.prepare(u"SELECT XML_STRING_PROTOCOLO, XML_STRING, ID_SITUACAO, XML_STATUS_CODIGO FROM MDFE "
                       u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s))
            throw EKarvoDataException(q.lastError().text());
        q.addBindValue(FEmitente->ID());
        q.addBindValue(vID);
        q.addBindValue(vID_SERIE);
        if (!q.exec())
            throw EKarvoDataException(q.lastError().text());
        if (q.next()) {
            xml = q.value(0).toString().trimmed();
            if (xml.isEmpty()) {
                xml = q.value(1).toString().trimmed();
                soAssinado = !xml.isEmpty();
                // A signed-only open row with no status is an unsettled transmission, and one in
                // contingency is told apart for the 217 answer.
                pendente = soAssinado && q.value(2).toString().trimmed() == u"A"_s && q.value(3).isNull();
                emContingencia = soAssinado && q.value(2).toString().trimmed() == u"P"_s;
            }
        }
    }
    if (xml.isEmpty())
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    lista.LoadFromString(xml.toUtf8(), false);
    if (lista.Count() == 0)
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    // The consultation fills the item's processed result when the manifest is held, which the
    // writes below store.
    FKarvoMDFe->Consultar();

    TMDFeConsulta& c = FKarvoMDFe->WebServices().Consulta();
    Manifesto& item = lista.Items(0);
    const TProcMDFe& p = item.MDFe().procMDFe;
    const int cStat = c.cStat;
    // The processed key, or the key of the consultation when the item has none.
    const QString chave = p.chMDFe.isEmpty() ? c.MDFeChave() : p.chMDFe;

    // The processed event of type aTipo among the consultation's events, for
    // a row that lost (or never got) its event row.
    const auto eventoDaConsulta = [&](TpcnTpEvento aTipo, TRetInfEvento& aRet, TInfEvento& aInf) {
        // Takes the first answer whose type matches, or whose own type is unmapped while its
        // event's type matches, and uses the processed event XML when there is one.
        for (int i = 0; i < c.procEventoMDFe.Count(); ++i) {
            const TRetEventoMDFe& ev = *c.procEventoMDFe[i].RetEventoMDFe;
            for (int j = 0; j < ev.retEvento.Count(); ++j) {
                const TRetInfEvento& r = ev.retEvento[j].RetInfEvento;
                if (r.tpEvento == aTipo ||
                    (r.tpEvento == TpcnTpEvento::teNaoMapeado && ev.InfEvento.tpEvento == aTipo)) {
                    aRet = r;
                    // The processed event, as the event sending stores it.
                    if (!ev.XML.isEmpty())
                        aRet.XML = ev.XML;
                    aInf = ev.InfEvento;
                    return true;
                }
            }
        }
        return false;
    };
    // True when the row has no event of this type at all, whatever its sequence.
    const auto semEvento = [&](const QString& aTipo) {
        QSqlQuery q(FDtmDefault->Banco());
        if (!q.prepare(
                u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? "
                u"AND TIPO = ?"_s))
            throw EKarvoDataException(q.lastError().text());
        q.addBindValue(FEmitente->ID());
        q.addBindValue(vID);
        q.addBindValue(vID_SERIE);
        q.addBindValue(aTipo);
        if (!q.exec() || !q.next())
            throw EKarvoDataException(q.lastError().text());
        return q.value(0).toInt() == 0;
    };
    // Adds the event row of a registered cancellation or closing when the
    // database lacks it (its write failed after the registration).
    const auto repararEvento = [&](const QString& aTipo, TpcnTpEvento aTpEvento) {
        // Does nothing when the event row exists or the consultation does not show the event;
        // otherwise it inserts it and, when saving is on, writes its file.
        if (!semEvento(aTipo))
            return;
        TRetInfEvento r;
        TInfEvento inf;
        if (!eventoDaConsulta(aTpEvento, r, inf))
            return;
        const QString observacao =
            aTpEvento == TpcnTpEvento::teCancelamento ? inf.detEvento.xJust : u"Encerramento"_s;
        r.XML = ProcEventoAvulso(r.XML);
        const QDateTime dataHora = inf.dhEvento.isValid() ? inf.dhEvento : r.dhRegEvento;
        InserirEvento(vID, vID_SERIE, aTipo, observacao, dataHora, QVariant(QMetaType(QMetaType::Int)), r,
                      std::max({r.nSeqEvento, inf.nSeqEvento, 1}));
        TArquivosConfMDFe& arquivos = FKarvoMDFe->Configuracoes().Arquivos();
        if (!r.XML.isEmpty() && arquivos.Salvar()) {
            // The file name uses the event's Id without "ID"; with no Id it is built from the
            // event type, the key and the sequence in two digits, e.g. "...01".
            QString id = inf.Id.trimmed(); // without "ID", letters of the key kept
            if (id.startsWith(u"ID"_s))
                id.remove(0, 2);
            id = ManterAlfanumericos(id);
            if (id.isEmpty()) {
                TInfEvento tipo;
                tipo.tpEvento = aTpEvento;
                id = tipo.TipoEvento() + chave +
                     QString::number(std::max(r.nSeqEvento, 1)).rightJustified(2, u'0');
            }
            const QString pasta = arquivos.GetPathEvento(
                TpEventoToDescPasta(aTpEvento), inf.CNPJCPF.isEmpty() ? FEmitente->CNPJ() : inf.CNPJCPF,
                dataHora.isValid() ? dataHora : QDateTime::currentDateTime());
            FKarvoMDFe->Gravar(id + u"-procEventoMDFe.xml"_s, r.XML, pasta, true);
        }
    };
    // updEnviado: the approved or denied state with the item's protocol.
    const auto gravarEnviado = [&](QSqlDatabase& b, const QString& aSituacao, const QString& aMotivo) {
        // Stores the situation with the item's protocol, signed XML and the consultation's status.
        Executar(
            b,
            u"UPDATE MDFE SET ID_SITUACAO = ?, XML_CHAVE = ?, XML_PROTOCOLO = ?, XML_STRING_PROTOCOLO = ?, "
            u"XML_PROCOCOLO_DATAHORA = ?, XML_XMOTIVO = ?, XML_STATUS_CODIGO = ? "
            u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
            {aSituacao, chave, p.nProt, QString::fromUtf8(item.XMLAssinado()), DataHoraBanco(p.dhRecbto),
             aMotivo, cStat, FEmitente->ID(), vID, vID_SERIE});
    };

    const auto informar = [&](const QString& aTitulo, const QString& aTexto) {
        Mensagem(aTitulo, aTexto, int(IInteracaoMDFe::TTipoMensagem::Informacao));
    };
    // 100 and 150 store the approval, 101 the cancellation, 132 the closing and 110 the denial,
    // each with the events of the consultation; 217 is judged by the row's state.
    switch (cStat) {
    case 100:
    case 150: // approved out of time: as valid as 100
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            gravarEnviado(b, u"E"_s, u"%1 - Autorizado o uso do MDF-e"_s.arg(cStat));
            // Runs inside the same transaction, so the events and the new state are stored
            // together.
            ImportarEventosDaConsulta(vID, vID_SERIE);
        });
        informar(u"Autorizado"_s, u"MDF-e autorizado para uso.\r\rChave de acesso: \r"_s + chave);
        break;
    case 101:
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            // updCancelado
            Executar(b,
                     u"UPDATE MDFE SET ID_SITUACAO = ?, XML_CHAVE = ?, XML_PROTOCOLO = ?, "
                     u"XML_PROCOCOLO_DATAHORA = ?, XML_XMOTIVO = ?, XML_CANC_DATAHORA = ?, "
                     u"XML_CANC_PROTOCOLO = ?, XML_CANC_STRING = ?, XML_STATUS_CODIGO = ? "
                     u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s,
                     {u"C"_s, chave, p.nProt, DataHoraBanco(p.dhRecbto),
                      u"101 - Cancelamento de MDF-e homologado"_s, DataHoraBanco(c.DhRecbto), c.Protocolo,
                      QString::fromUtf8(c.RetWS), cStat, FEmitente->ID(), vID, vID_SERIE});
            repararEvento(u"CANC"_s, TpcnTpEvento::teCancelamento);
            ImportarEventosDaConsulta(vID, vID_SERIE);
        });
        informar(u"Cancelado"_s, u"MDF-e cancelado.\r\rChave de acesso: "_s + chave);
        break;
    case 132:
        // Closed at the tax administration: the row gets what the closing
        // write stores, so a closing whose write failed is repaired here.
        EmTransacao(FDtmDefault->Banco(), [&](QSqlDatabase& b) {
            // A closed manifest whose approval never reached the row gets it first, so the row
            // keeps its protocol.
            if (soAssinado && !p.nProt.isEmpty())
                gravarEnviado(b, u"E"_s, u"100 - Autorizado o uso do MDF-e"_s);
            GravarEncerramento(b, vID, vID_SERIE);
            repararEvento(u"ENC"_s, TpcnTpEvento::teEncerramento);
            ImportarEventosDaConsulta(vID, vID_SERIE);
        });
        informar(u"Encerrado"_s, u"MDF-e encerrado.\r\rChave de acesso: \r"_s + chave);
        break;
    case 110:
        // Denied. 301 and 302 are refusals of the road rules today, not
        // denials: they are shown as any other answer.
        EmTransacao(FDtmDefault->Banco(),
                    [&](QSqlDatabase& b) { gravarEnviado(b, u"D"_s, u"110 - MDF-e denegado"_s); });
        informar(u"Denegado"_s, u"MDF-e denegado.\r\rChave de acesso: \r"_s + chave);
        break;
    case 217:
        // A contingency manifest not yet sent is expected to be unknown to the tax administration,
        // so nothing is stored.
        if (emContingencia) {
            informar(u"Contingência"_s,
                     u"O MDF-e emitido em contingência ainda não foi transmitido à SEFAZ."_s);
            break;
        }
        // Only an unsettled open row is settled by 217; any other row falls through to the generic
        // failure message.
        if (pendente) {
            // The transmission never reached the tax administration's
            // records: settled, the manifest may change and be sent again.
            GravarRecusa(vID, vID_SERIE, cStat, c.XMotivo);
            Mensagem(u"Aviso!"_s,
                     u"O MDF-e não consta na base de dados da SEFAZ: o envio anterior não foi registrado.\r\n"
                     u"O MDF-e pode ser alterado e enviado novamente.\r\n\r\nChave de acesso: \r\n"_s +
                         chave,
                     int(IInteracaoMDFe::TTipoMensagem::Aviso));
            break;
        }
        [[fallthrough]];
    default:
        Mensagem(u"Erro"_s,
                 u"Falha na consulta do MDF-e.\r\n\r\n"_s + c.Msg + u"\r\n\r\nChave de acesso: \r\n"_s +
                     chave,
                 int(IInteracaoMDFe::TTipoMensagem::Erro));
        break;
    }
    return cStat;
}

void TdtmMDFE::KarvoMDFeStatusChange()
{
    if (!FInteracao)
        return;
    QString texto;
    // Idle closes the wait; the listed states show their text under the environment's name; any
    // other state is ignored.
    switch (FKarvoMDFe->Status()) {
    case TStatusKarvoMDFe::stMDFeIdle:
        FInteracao->FecharEspera();
        return;
    case TStatusKarvoMDFe::stMDFeStatusServico:
        texto = u"Verificando Status do servico..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeRecepcao:
        texto = u"Enviando dados da MDF-e..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeRetRecepcao:
        texto = u"Recebendo dados da MDF-e..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeConsulta:
        texto = u"Consultando MDF-e..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeRecibo:
        texto = u"Consultando recibo de lote..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeEmail:
        texto = u"Enviando Manifesto Eletrônico por e-mail..."_s;
        break;
    case TStatusKarvoMDFe::stMDFeEvento:
        texto = u"Enviando evento..."_s;
        break;
    default:
        return;
    }
    const QString ambiente =
        FKarvoMDFe->Configuracoes().WebServices().Ambiente() == TpcnTipoAmbiente::taProducao
            ? u"Ambiente de Produção"_s
            : u"Ambiente de Homologação"_s;
    FInteracao->MostrarEspera(ambiente + u"\r"_s + texto);
}

TdtmMDFE::TXmlArmazenado TdtmMDFE::LerXmlArmazenado(int vID, int vID_SERIE)
{
    QSqlQuery q(FDtmDefault->Banco());
    q.setForwardOnly(true);
    if (!q.prepare(u"SELECT XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = ? AND "
                   u"ID_MDFE = ? AND ID_SERIE = ?"_s))
        throw EKarvoDataException(q.lastError().text());
    q.addBindValue(FEmitente->ID());
    q.addBindValue(vID);
    q.addBindValue(vID_SERIE);
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    TXmlArmazenado xml;
    if (q.next()) {
        xml.Processado = q.value(0).toString().trimmed().toUtf8();
        xml.ProtocoloCancelamento = q.value(1).toString().trimmed();
    }
    return xml;
}

bool TdtmMDFE::LocalizarChave(const QString& aChave, int& vID, int& vID_SERIE, QString& aSituacao)
{
    QSqlQuery q(FDtmDefault->Banco());
    q.setForwardOnly(true);
    if (!q.prepare(
            u"SELECT ID_MDFE, ID_SERIE, ID_SITUACAO FROM MDFE WHERE ID_EMPRESA = ? AND XML_CHAVE = ?"_s))
        throw EKarvoDataException(q.lastError().text());
    q.addBindValue(FEmitente->ID());
    q.addBindValue(aChave.trimmed());
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    if (!q.next())
        return false;
    vID = q.value(0).toInt();
    vID_SERIE = q.value(1).toInt();
    aSituacao = q.value(2).toString().trimmed();
    return true;
}

int TdtmMDFE::DuplicarMDFe(int vID, int vID_SERIE)
{
    QSqlDatabase banco = FDtmDefault->Banco();
    // Columns of each table of the manifest's tree, read from the database's
    // own catalogue (never from typed text).
    const auto colunas = [&](const QString& aTabela) {
        QSqlQuery q(banco);
        q.setForwardOnly(true);
        q.prepare(u"SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                  u"ORDER BY RDB$FIELD_POSITION"_s);
        q.addBindValue(aTabela);
        if (!q.exec())
            throw EKarvoDataException(q.lastError().text());
        QStringList nomes;
        while (q.next())
            nomes << q.value(0).toString();
        return nomes;
    };
    // What a copy does not take: its own number, state and dates, and all
    // that belongs to the exchanges of the original.
    const QStringList semCopia = {
        u"XML_CHAVE"_s,          u"XML_PROTOCOLO"_s,   u"XML_PROCOCOLO_DATAHORA"_s, u"XML_STATUS_CODIGO"_s,
        u"XML_XMOTIVO"_s,        u"XML_STRING"_s,      u"XML_STRING_PROTOCOLO"_s,   u"XML_CANC_DATAHORA"_s,
        u"XML_CANC_PROTOCOLO"_s, u"XML_CANC_STRING"_s, u"XML_CHAVE_ANTERIOR"_s,     u"XML_STRING_ANTERIOR"_s};
    const QVariantList origem = {FEmitente->ID(), vID, vID_SERIE};
    const QString chave = u" WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s;
    {
        // Makes sure the source exists before any number is drawn.
        QSqlQuery q(banco);
        q.setForwardOnly(true);
        q.prepare(u"SELECT COUNT(*) FROM MDFE"_s + chave);
        for (int i = 0; i < origem.size(); ++i)
            q.bindValue(i, origem.at(i));
        if (!q.exec() || !q.next())
            throw EKarvoDataException(q.lastError().text());
        if (q.value(0).toInt() == 0)
            throw EKarvoDataException(u"MDF-e não encontrado na base de dados, por favor tente novamente!"_s);
    }

    // The copy goes to the company's current series, where its number is drawn.
    const int serie = FEmitente->MDFE_ID_SERIE();
    for (int tentativa = 0;; ++tentativa) {
        const int novo = FMDFEclass->GetNEW_ID_MDFE();
        try {
            EmTransacao(banco, [&](QSqlDatabase& b) {
                QStringList destino;
                QStringList fonte;
                for (const QString& c : colunas(u"MDFE"_s)) {
                    if (semCopia.contains(c))
                        continue;
                    destino << c;
                    // The new number and series, the situation 'A' and the new dates replace the
                    // original values; every other column is copied as it stands.
                    if (c == u"ID_MDFE"_s || c == u"ID_SERIE"_s)
                        fonte << u"CAST(? AS INTEGER)"_s;
                    else if (c == u"ID_SITUACAO"_s)
                        fonte << u"'A'"_s;
                    else if (c == u"DATAHORA_EMISSAO"_s || c == u"DATAHORA_INICIO_VIAGEM"_s)
                        fonte << u"CAST(? AS TIMESTAMP)"_s;
                    else
                        fonte << c;
                }
                const QDateTime agora = QDateTime::currentDateTime();
                QVariantList valores;
                // Values follow the order of the '?' marks in the column list; the three key
                // values of the source's WHERE come after them.
                for (const QString& c : destino) {
                    if (c == u"ID_MDFE"_s)
                        valores << novo;
                    else if (c == u"ID_SERIE"_s)
                        valores << serie;
                    else if (c == u"DATAHORA_EMISSAO"_s || c == u"DATAHORA_INICIO_VIAGEM"_s)
                        valores << agora;
                }
                Executar(b,
                         u"INSERT INTO MDFE (%1) SELECT %2 FROM MDFE"_s.arg(destino.join(u", "_s),
                                                                            fonte.join(u", "_s)) +
                             chave,
                         valores + origem);
                // The children, masters before details (the order of the
                // editing family), each with the new number.
                for (RecordSet* r : FschMDFE->RecordSets()) {
                    const QString tabela = r->TabelaAtualizacao();
                    if (tabela == u"MDFE"_s)
                        continue;
                    const QStringList nomes = colunas(tabela);
                    QStringList selecao;
                    QVariantList numero;
                    for (const QString& c : nomes) {
                        if (c == u"ID_MDFE"_s || c == u"ID_SERIE"_s) {
                            selecao << u"CAST(? AS INTEGER)"_s;
                            numero << (c == u"ID_MDFE"_s ? novo : serie);
                        } else {
                            selecao << c;
                        }
                    }
                    Executar(b,
                             u"INSERT INTO %1 (%2) SELECT %3 FROM %1"_s.arg(tabela, nomes.join(u", "_s),
                                                                            selecao.join(u", "_s)) +
                                 chave,
                             numero + origem);
                }
            });
            return novo;
        } catch (const EKarvoDataException&) {
            // Another station took the number meanwhile: draw the next one.
            if (tentativa >= 9 || FMDFEclass->GetNEW_ID_MDFE() == novo)
                throw;
        }
    }
}

std::unique_ptr<TReservaMDFe> TdtmMDFE::Reservar(int vID, int vID_SERIE, const QString& aOperacao)
{
    // Takes the manifest for aOperacao through TReservaMDFe; the mark stays while the returned
    // object lives.
    return std::make_unique<TReservaMDFe>(FDtmDefault, FEmitente->ID(), vID, vID_SERIE, aOperacao);
}
