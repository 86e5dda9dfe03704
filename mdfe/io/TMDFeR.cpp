/*
 * Fills a TMDFe model from manifest XML through a TLeitor that keeps the whole text and a current
 * group. LerDocumento passes the bytes through ConferirDocumentoMDFe and gives the resulting text
 * to the reader. LerXml then reads the Id and versao attributes of infMDFe, throwing when either
 * is missing, and calls the section readers in document order. Each section reader makes a group
 * current with rExtrai(level, tag) and reads fields from it with TCampos; repeated groups are
 * walked by index until extraction comes back empty. FVersao300, set from versao, decides which
 * layout-3.00-only fields are read.
 */
#include "mdfe/io/TMDFeR.h"

#include <cmath>

#include <QLocale>

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;
using enum TpcnTipoCampo;

namespace {

// Field readers over the current group of the reader.
class TCampos
{
public:
    // Keeps a reference to the reader, so each field read searches the group current at that
    // moment.
    explicit TCampos(TLeitor& leitor) : L(leitor) {}

    // parada is passed to rCampo as a stop tag, so the search ends before a nested group with a
    // same-named field.
    QString Str(const QString& tag, const QString& parada = {})
    {
        return L.rCampo(tcStr, tag, parada).toString();
    }
    // Read as a 64-bit number and then narrowed to int.
    int Int(const QString& tag) { return static_cast<int>(L.rCampo(tcInt, tag).toLongLong()); }
    double Dec(TpcnTipoCampo tipo, const QString& tag) { return L.rCampo(tipo, tag).toDouble(); }
    QDate Dat(const QString& tag) { return L.rCampo(tcDat, tag).toDate(); }
    QDateTime DatHor(const QString& tag) { return L.rCampo(tcDatHor, tag).toDateTime(); }
    // An enumeration is read as text and converted with DeCodigo, so a missing field reaches
    // DeCodigo as an empty string.
    template <EnumeracaoMDFe E> E Enum(const QString& tag) { return DeCodigo<E>(Str(tag)); }

    // Calls ler(item) for groups 1, 2, ... of `tag` at `nivel` until none is left.
    template <typename F> void Repetir(int nivel, const QString& tag, F&& ler)
    {
        // Items are counted from 1. The first empty extraction ends the loop, so the callback
        // always runs with its own group current.
        for (int item = 1;; ++item) {
            if (L.rExtrai(nivel, tag, QString(), item).isEmpty())
                return;
            ler();
        }
    }

    TLeitor& L;
};

// The unit's own apportioned quantity comes after its cargo units, whose
// qtdRat a plain field search would find first: take the last qtdRat of the
// group, and only when it lies after the last cargo unit.
double QtdRatUnidade(const QString& grupo)
{
    // PosLast positions are 1-based, with 0 meaning not found, as the arithmetic below relies on.
    const qsizetype fimCarga = TLeitor::PosLast(u"</infUnidCarga>"_s, grupo);
    const qsizetype abre = TLeitor::PosLast(u"<qtdRat>"_s, grupo);
    const qsizetype fecha = TLeitor::PosLast(u"</qtdRat>"_s, grupo);
    // Accepted only when the last </qtdRat> lies after the last cargo unit, or when there is no
    // cargo unit at all; otherwise the only qtdRat values belong to cargo units.
    if (!(fecha > fimCarga || fimCarga == 0))
        return 0.0;
    if (abre == 0 || fecha == 0)
        return 0.0;
    // Example: the group "<qtdRat>2.5</qtdRat>" gives abre 1 and fecha 12, so inicio is 8 and
    // tamanho is 3, and "2.5" is read.
    const qsizetype inicio = abre - 1 + 8; // 1-based position to 0-based, past "<qtdRat>"
    const qsizetype tamanho = fecha - 1 - inicio;
    if (tamanho <= 0)
        return 0.0;
    bool ok = false;
    // The C locale keeps the dot as decimal separator whatever the system locale; text that does
    // not parse gives 0.
    const double valor = QLocale::c().toDouble(grupo.mid(inicio, tamanho).trimmed(), &ok);
    if (!ok)
        return 0.0;
    // Rounded to four decimals, so 1.23456 becomes 1.2346.
    return std::round(valor * 10000.0) / 10000.0;
}

// State of a vehicle whose owner group (with its own UF) comes before it: the
// vehicle's UF is the element that follows its tpCar. Indented documents put
// blanks between the two, which are skipped.
QString UFVeiculo(TCampos& c)
{
    const QString& grupo = c.L.Grupo;
    // Without an owner group the first UF in the vehicle group is the vehicle's own.
    if (!grupo.contains(u"<prop>"_s))
        return c.Str(u"UF"_s);
    // indexOf is 0-based here; 8 is the length of "</tpCar>".
    const qsizetype pos = grupo.indexOf(u"</tpCar>"_s);
    if (pos < 0)
        return {};
    qsizetype inicio = pos + 8;
    // Example: "</tpCar>\n  <UF>SP</UF>" skips the newline and spaces and returns "SP".
    while (inicio < grupo.size() && grupo.at(inicio).isSpace())
        ++inicio;
    // When <UF> does not follow, the position goes back to just after </tpCar>. The two characters
    // four places later are returned as they are.
    if (!QStringView(grupo).mid(inicio).startsWith(u"<UF>"_s))
        inicio = pos + 8;
    return grupo.mid(inicio + 4, 2);
}

// Transport units of a document at `nivel` (their seals and cargo units below).
void LerUnidadesTransporte(TCampos& c, int nivel, TColecao<TinfUnidTranspCollectionItem>& destino)
{
    c.Repetir(nivel, u"infUnidTransp"_s, [&] {
        auto& ut = destino.Add();
        // The unit's whole group is copied before the nested loops make the seal and cargo groups
        // current, because QtdRatUnidade has to look at all of it.
        const QString grupo = c.L.Grupo;
        ut.tpUnidTransp = c.Enum<TpcnUnidTransp>(u"tpUnidTransp"_s);
        ut.idUnidTransp = c.Str(u"idUnidTransp"_s);
        // Not read with Dec: a plain field search would return the first cargo unit's qtdRat.
        ut.qtdRat = QtdRatUnidade(grupo);
        c.Repetir(nivel + 1, u"lacUnidTransp"_s, [&] { ut.lacUnidTransp.Add().nLacre = c.Str(u"nLacre"_s); });
        c.Repetir(nivel + 1, u"infUnidCarga"_s, [&] {
            auto& uc = ut.infUnidCarga.Add();
            uc.tpUnidCarga = c.Enum<TpcnUnidCarga>(u"tpUnidCarga"_s);
            uc.idUnidCarga = c.Str(u"idUnidCarga"_s);
            // Inside the cargo group the first qtdRat is the cargo unit's own.
            uc.qtdRat = c.Dec(tcDe2, u"qtdRat"_s);
            c.Repetir(nivel + 2, u"lacUnidCarga"_s,
                      [&] { uc.lacUnidCarga.Add().nLacre = c.Str(u"nLacre"_s); });
        });
    });
}

void LerPerigosos(TCampos& c, int nivel, TColecao<TPeriCollectionItem>& destino)
{
    c.Repetir(nivel, u"peri"_s, [&] {
        auto& p = destino.Add();
        p.nONU = c.Str(u"nONU"_s);
        p.xNomeAE = c.Str(u"xNomeAE"_s);
        p.xClaRisco = c.Str(u"xClaRisco"_s);
        p.grEmb = c.Str(u"grEmb"_s);
        p.qTotProd = c.Str(u"qTotProd"_s);
        p.qVolTipo = c.Str(u"qVolTipo"_s);
    });
}

void LerProp(TCampos& c, int nivel, Tprop& prop)
{
    // An absent owner group leaves prop as it was.
    if (c.L.rExtrai(nivel, u"prop"_s).isEmpty())
        return;
    // The document number is read with the reader's CNPJ/CPF helper rather than a single tag.
    prop.CNPJCPF = c.L.rCampoCNPJCPF();
    prop.RNTRC = c.Str(u"RNTRC"_s);
    prop.xNome = c.Str(u"xNome"_s);
    prop.IE = c.Str(u"IE"_s);
    prop.UF = c.Str(u"UF"_s);
    prop.tpProp = c.Enum<TpcteProp>(u"tpProp"_s);
}

} // namespace

TMDFeR::TMDFeR(TMDFe& AOwner) : FMDFe(AOwner), FLeitor(std::make_unique<TLeitor>()) {}

TMDFeR::~TMDFeR() = default;

bool TMDFeR::LerXml()
{
    TLeitor& L = *FLeitor;
    // The whole text is made current so the attribute search covers the entire document, not a
    // group left from an earlier read.
    L.Grupo = L.Arquivo();

    FMDFe.infMDFe.Id = L.rAtributo(u"Id="_s, u"infMDFe"_s);
    // An Id that ChaveDoTexto cannot turn into an access key counts as missing.
    if (ChaveDoTexto(FMDFe.infMDFe.Id).isEmpty())
        throw EKarvoDFeException(u"Não encontrei o atributo: Id"_s);
    // -1 is the fallback for missing or unparsable text, so an explicit versao of -1 is rejected
    // too.
    const double versao = TextoParaDecimal(L.rAtributo(u"versao="_s, u"infMDFe"_s), -1);
    if (versao == -1)
        throw EKarvoDFeException(u"Não encontrei o atributo: versao"_s);
    FMDFe.infMDFe.versao = versao;
    // For example, versao "1.00" leaves FVersao300 false, and "3.00" sets it.
    FVersao300 = versao >= 3.0;

    LerIde();
    LerEmit();
    LerInfModal();
    LerInfDoc();
    LerSeg();
    if (FVersao300)
        LerProdPred();
    LerTot();
    LerLacresAutXML();
    LerInfAdicRespTec();
    LerInfMDFeSupl();
    // Resets the current group to the whole text; LerProtocolo's level-1 extraction runs after
    // that.
    LerSignature();
    LerProtocolo();
    // Returns true on every completed read; failures are reported only by the exceptions above.
    return true;
}

bool TMDFeR::LerDocumento(const QByteArray& ADocumento)
{
    // Only the text returned by ConferirDocumentoMDFe is read, never the raw bytes.
    FLeitor->setArquivo(ConferirDocumentoMDFe(ADocumento, TTipoDocumentoMDFe::tdManifesto).Texto);
    return LerXml();
}

void TMDFeR::LerIde()
{
    TCampos c(*FLeitor);
    // Without an ide group the Ide fields keep their previous values.
    if (FLeitor->rExtrai(1, u"ide"_s).isEmpty())
        return;
    Tide& ide = FMDFe.Ide;
    ide.cUF = c.Int(u"cUF"_s);
    ide.tpAmb = c.Enum<TpcnTipoAmbiente>(u"tpAmb"_s);
    ide.tpEmit = c.Enum<TTpEmitenteMDFe>(u"tpEmit"_s);
    if (FVersao300)
        ide.tpTransp = c.Enum<TTransportadorMDFe>(u"tpTransp"_s);
    ide.modelo = c.Str(u"mod"_s);
    ide.serie = c.Int(u"serie"_s);
    ide.nMDF = c.Int(u"nMDF"_s);
    // Read as text and converted, so leading zeros are lost ("01234567" becomes 1234567) and
    // non-numeric text gives 0.
    ide.cMDF = c.Str(u"cMDF"_s).toInt();
    ide.cDV = c.Int(u"cDV"_s);
    ide.modal = c.Enum<TModalMDFe>(u"modal"_s);
    ide.dhEmi = c.DatHor(u"dhEmi"_s);
    ide.tpEmis = c.Enum<TpcnTipoEmissao>(u"tpEmis"_s);
    ide.procEmi = c.Enum<TpcnProcessoEmissao>(u"procEmi"_s);
    ide.verProc = c.Str(u"verProc"_s);
    ide.UFIni = c.Str(u"UFIni"_s);
    ide.UFFim = c.Str(u"UFFim"_s);
    ide.dhIniViagem = c.DatHor(u"dhIniViagem"_s);
    if (FVersao300) {
        // Only the exact text "1" gives tiSim; an absent or empty field gives tiNao.
        ide.indCanalVerde = c.Str(u"indCanalVerde"_s) == u"1"_s ? TIndicador::tiSim : TIndicador::tiNao;
        ide.indCarregaPosterior =
            c.Str(u"indCarregaPosterior"_s) == u"1"_s ? TIndicador::tiSim : TIndicador::tiNao;
    }

    // Level 2 places these groups directly under ide.
    c.Repetir(2, u"infMunCarrega"_s, [&] {
        auto& item = ide.infMunCarrega.Add();
        item.cMunCarrega = c.Int(u"cMunCarrega"_s);
        item.xMunCarrega = c.Str(u"xMunCarrega"_s);
    });
    c.Repetir(2, u"infPercurso"_s, [&] { ide.infPercurso.Add().UFPer = c.Str(u"UFPer"_s); });
}

void TMDFeR::LerEmit()
{
    TCampos c(*FLeitor);
    if (FLeitor->rExtrai(1, u"emit"_s).isEmpty())
        return;
    Temit& emit = FMDFe.emit;
    emit.CNPJCPF = FLeitor->rCampoCNPJCPF();
    emit.IE = c.Str(u"IE"_s);
    emit.xNome = c.Str(u"xNome"_s);
    emit.xFant = c.Str(u"xFant"_s);
    // Without an address the issuer's name fields are still kept; only the address is skipped.
    if (FLeitor->rExtrai(2, u"enderEmit"_s).isEmpty())
        return;
    TenderEmit& end = emit.enderEmit;
    end.xLgr = c.Str(u"xLgr"_s);
    end.nro = c.Str(u"nro"_s);
    end.xCpl = c.Str(u"xCpl"_s);
    end.xBairro = c.Str(u"xBairro"_s);
    end.cMun = c.Int(u"cMun"_s);
    end.xMun = c.Str(u"xMun"_s);
    // Stored as a number, so a CEP with leading zeros loses them.
    end.CEP = c.Int(u"CEP"_s);
    end.UF = c.Str(u"UF"_s);
    end.fone = c.Str(u"fone"_s);
    end.email = c.Str(u"email"_s);
}

void TMDFeR::LerInfModal()
{
    if (FLeitor->rExtrai(1, u"infModal"_s).isEmpty())
        return;
    // The modals are checked independently: each group present is read, and several can be filled
    // from one document.
    if (!FLeitor->rExtrai(2, u"rodo"_s).isEmpty())
        LerRodo();
    if (!FLeitor->rExtrai(2, u"aereo"_s).isEmpty())
        LerAereo();
    if (!FLeitor->rExtrai(2, u"aquav"_s).isEmpty())
        LerAquav();
    if (!FLeitor->rExtrai(2, u"ferrov"_s).isEmpty())
        LerFerrov();
}

// Relies on the rodo group made current by LerInfModal.
void TMDFeR::LerRodo()
{
    TCampos c(*FLeitor);
    TLeitor& L = *FLeitor;
    Trodo& rodo = FMDFe.rodo;

    // The owner's RNTRC never counts as the carrier's.
    rodo.RNTRC = c.Str(u"RNTRC"_s, u"prop"_s);
    rodo.CIOT = c.Str(u"CIOT"_s);
    rodo.codAgPorto = c.Str(u"codAgPorto"_s);

    // infANTT exists only in layout 3.00; older documents skip all of it.
    if (FVersao300 && !L.rExtrai(3, u"infANTT"_s).isEmpty()) {
        TinfANTT& antt = rodo.infANTT;
        antt.RNTRC = c.Str(u"RNTRC"_s);
        c.Repetir(4, u"infCIOT"_s, [&] {
            auto& ciot = antt.infCIOT.Add();
            ciot.CIOT = c.Str(u"CIOT"_s);
            // The CNPJ or CPF of each CIOT comes from the same CIOT group.
            ciot.CNPJCPF = L.rCampoCNPJCPF();
        });
        if (!L.rExtrai(4, u"valePed"_s).isEmpty()) {
            // The vehicle category follows the last voucher.
            antt.valePed.categCombVeic = c.Enum<TCategCombVeicMDFe>(u"categCombVeic"_s);
            c.Repetir(5, u"disp"_s, [&] {
                auto& disp = antt.valePed.disp.Add();
                disp.CNPJForn = c.Str(u"CNPJForn"_s);
                disp.CNPJPg = c.Str(u"CNPJPg"_s);
                // When there is no CNPJPg, the payer's CPF is stored in the same field.
                if (disp.CNPJPg.isEmpty())
                    disp.CNPJPg = c.Str(u"CPFPg"_s);
                disp.nCompra = c.Str(u"nCompra"_s);
                disp.vValePed = c.Dec(tcDe2, u"vValePed"_s);
                disp.tpValePed = c.Enum<TTipoValePedMDFe>(u"tpValePed"_s);
            });
        }
        c.Repetir(4, u"infContratante"_s, [&] {
            auto& contratante = antt.infContratante.Add();
            contratante.xNome = c.Str(u"xNome"_s);
            contratante.idEstrangeiro = c.Str(u"idEstrangeiro"_s);
            contratante.CNPJCPF = L.rCampoCNPJCPF();
            // A contractor without infContrato keeps empty contract fields.
            if (!L.rExtrai(5, u"infContrato"_s).isEmpty()) {
                contratante.infContrato.NroContrato = c.Str(u"NroContrato"_s);
                contratante.infContrato.vContratoGlobal = c.Dec(tcDe2, u"vContratoGlobal"_s);
            }
        });
        // Payments sit at level 4, so their components and instalments are one level below, at 5.
        c.Repetir(4, u"infPag"_s, [&] { LerInfPag(5, antt.infPag.Add()); });
    }

    QString tracao = L.rExtrai(3, u"veicTracao"_s);
    // The traction vehicle can be found under either tag; veicTracao is tried first.
    if (tracao.isEmpty())
        tracao = L.rExtrai(3, u"veicPrincipal"_s);
    if (!tracao.isEmpty()) {
        TveicTracao& v = rodo.veicTracao;
        v.cInt = c.Str(u"cInt"_s);
        v.placa = c.Str(u"placa"_s);
        v.RENAVAM = c.Str(u"RENAVAM"_s);
        v.tara = c.Int(u"tara"_s);
        v.capKG = c.Int(u"capKG"_s);
        v.capM3 = c.Int(u"capM3"_s);
        v.tpRod = c.Enum<TpcteTipoRodado>(u"tpRod"_s);
        v.tpCar = c.Enum<TpcteTipoCarroceria>(u"tpCar"_s);
        // The vehicle's UF comes from its position after tpCar, so an owner's UF earlier in the
        // group is not taken.
        v.UF = UFVeiculo(c);
        LerProp(c, 4, v.prop);
        c.Repetir(4, u"condutor"_s, [&] {
            auto& condutor = v.condutor.Add();
            condutor.xNome = c.Str(u"xNome"_s);
            condutor.CPF = c.Str(u"CPF"_s);
        });
    }

    c.Repetir(3, u"veicReboque"_s, [&] {
        auto& r = rodo.veicReboque.Add();
        r.cInt = c.Str(u"cInt"_s);
        r.placa = c.Str(u"placa"_s);
        r.RENAVAM = c.Str(u"RENAVAM"_s);
        r.tara = c.Int(u"tara"_s);
        r.capKG = c.Int(u"capKG"_s);
        r.capM3 = c.Int(u"capM3"_s);
        r.tpCar = c.Enum<TpcteTipoCarroceria>(u"tpCar"_s);
        r.UF = UFVeiculo(c);
        LerProp(c, 4, r.prop);
    });

    // Before layout 3.00 the toll voucher sits directly under rodo, at level 3, and has fewer
    // fields.
    if (!FVersao300 && !L.rExtrai(3, u"valePed"_s).isEmpty()) {
        c.Repetir(4, u"disp"_s, [&] {
            auto& disp = rodo.valePed.disp.Add();
            disp.CNPJForn = c.Str(u"CNPJForn"_s);
            disp.CNPJPg = c.Str(u"CNPJPg"_s);
            disp.nCompra = c.Str(u"nCompra"_s);
        });
    }

    // Road seals, so that a written manifest read back keeps them.
    c.Repetir(3, u"lacRodo"_s, [&] { rodo.lacRodo.Add().nLacre = c.Str(u"nLacre"_s); });
}

// Callers must have made the payment group current, as the Repetir in LerRodo does before each
// call.
void TMDFeR::LerInfPag(int nivel, TinfPagCollectionItem& item)
{
    // The payment's own fields come first, while its group is the current one;
    // then its components, instalments and bank data one level down.
    TCampos c(*FLeitor);
    TLeitor& L = *FLeitor;
    item.xNome = c.Str(u"xNome"_s);
    item.idEstrangeiro = c.Str(u"idEstrangeiro"_s);
    item.CNPJCPF = L.rCampoCNPJCPF(); // the exact tag <CNPJ>: CNPJIPEF is not taken
    item.vContrato = c.Dec(tcDe2, u"vContrato"_s);
    // Both indicators give tiSim only for the text "1".
    item.indAltoDesemp = c.Str(u"indAltoDesemp"_s) == u"1"_s ? TIndicador::tiSim : TIndicador::tiNao;
    item.indPag = c.Enum<TIndPagMDFe>(u"indPag"_s);
    item.vAdiant = c.Dec(tcDe2, u"vAdiant"_s);
    item.indAntecipaAdiant = c.Str(u"indAntecipaAdiant"_s) == u"1"_s ? TIndicador::tiSim : TIndicador::tiNao;
    item.tpAntecip = c.Enum<TTipoAntecipMDFe>(u"tpAntecip"_s);
    c.Repetir(nivel, u"Comp"_s, [&] {
        auto& comp = item.Comp.Add();
        comp.tpComp = c.Enum<TTipoCompMDFe>(u"tpComp"_s);
        comp.vComp = c.Dec(tcDe2, u"vComp"_s);
        comp.xComp = c.Str(u"xComp"_s);
    });
    c.Repetir(nivel, u"infPrazo"_s, [&] {
        auto& prazo = item.infPrazo.Add();
        prazo.nParcela = c.Int(u"nParcela"_s);
        prazo.dVenc = c.Dat(u"dVenc"_s);
        prazo.vParcela = c.Dec(tcDe2, u"vParcela"_s);
    });
    // The bank group is optional and leaves infBanc empty when absent.
    if (!L.rExtrai(nivel, u"infBanc"_s).isEmpty()) {
        item.infBanc.codBanco = c.Str(u"codBanco"_s);
        item.infBanc.codAgencia = c.Str(u"codAgencia"_s);
        item.infBanc.CNPJIPEF = c.Str(u"CNPJIPEF"_s);
        item.infBanc.PIX = c.Str(u"PIX"_s);
    }
}

// Called only for layout 3.00 documents.
void TMDFeR::LerProdPred()
{
    TCampos c(*FLeitor);
    TLeitor& L = *FLeitor;
    if (L.rExtrai(1, u"prodPred"_s).isEmpty())
        return;
    TprodPred& pred = FMDFe.prodPred;
    pred.tpCarga = c.Enum<TTipoCargaMDFe>(u"tpCarga"_s);
    pred.xProd = c.Str(u"xProd"_s);
    pred.cEAN = c.Str(u"cEAN"_s);
    pred.NCM = c.Str(u"NCM"_s);
    // Without infLotacao both loading places stay empty.
    if (L.rExtrai(2, u"infLotacao"_s).isEmpty())
        return;
    // Each place is optional. Latitude and longitude are read with six decimals.
    auto lerLocal = [&](const QString& tag, TinfLocalLotacao& local) {
        if (L.rExtrai(3, tag).isEmpty())
            return;
        local.CEP = c.Str(u"CEP"_s);
        local.latitude = c.Dec(tcDe6, u"latitude"_s);
        local.longitude = c.Dec(tcDe6, u"longitude"_s);
    };
    lerLocal(u"infLocalCarrega"_s, pred.infLotacao.infLocalCarrega);
    lerLocal(u"infLocalDescarrega"_s, pred.infLotacao.infLocalDescarrega);
}

// Relies on the aereo group made current by LerInfModal.
void TMDFeR::LerAereo()
{
    TCampos c(*FLeitor);
    Taereo& a = FMDFe.aereo;
    a.nac = c.Int(u"nac"_s);
    a.matr = c.Int(u"matr"_s);
    a.nVoo = c.Str(u"nVoo"_s);
    a.cAerEmb = c.Str(u"cAerEmb"_s);
    a.cAerDes = c.Str(u"cAerDes"_s);
    a.dVoo = c.Dat(u"dVoo"_s);
}

void TMDFeR::LerAquav()
{
    TCampos c(*FLeitor);
    Taquav& a = FMDFe.aquav;
    a.CNPJAgeNav = c.Str(u"CNPJAgeNav"_s);
    a.irin = c.Str(u"irin"_s);
    a.tpEmb = c.Str(u"tpEmb"_s);
    a.cEmbar = c.Str(u"cEmbar"_s);
    a.xEmbar = c.Str(u"xEmbar"_s);
    // The model field nViagem is filled from the tag nViag.
    a.nViagem = c.Str(u"nViag"_s);
    a.cPrtEmb = c.Str(u"cPrtEmb"_s);
    a.cPrtDest = c.Str(u"cPrtDest"_s);
    a.prtTrans = c.Str(u"prtTrans"_s);
    a.tpNav = c.Enum<TTipoNavegacao>(u"tpNav"_s);
    c.Repetir(3, u"infTermCarreg"_s, [&] {
        auto& t = a.infTermCarreg.Add();
        t.cTermCarreg = c.Str(u"cTermCarreg"_s);
        t.xTermCarreg = c.Str(u"xTermCarreg"_s);
    });
    c.Repetir(3, u"infTermDescarreg"_s, [&] {
        auto& t = a.infTermDescarreg.Add();
        t.cTermDescarreg = c.Str(u"cTermDescarreg"_s);
        t.xTermDescarreg = c.Str(u"xTermDescarreg"_s);
    });
    c.Repetir(3, u"infEmbComb"_s, [&] {
        auto& e = a.infEmbComb.Add();
        e.cEmbComb = c.Str(u"cEmbComb"_s);
        e.xBalsa = c.Str(u"xBalsa"_s);
    });
    c.Repetir(3, u"infUnidCargaVazia"_s, [&] {
        auto& u = a.infUnidCargaVazia.Add();
        u.idUnidCargaVazia = c.Str(u"idUnidCargaVazia"_s);
        u.tpUnidCargaVazia = c.Enum<TpcnUnidCarga>(u"tpUnidCargaVazia"_s);
    });
    c.Repetir(3, u"infUnidTranspVazia"_s, [&] {
        auto& u = a.infUnidTranspVazia.Add();
        u.idUnidTranspVazia = c.Str(u"idUnidTranspVazia"_s);
        u.tpUnidTranspVazia = c.Enum<TpcnUnidTransp>(u"tpUnidTranspVazia"_s);
    });
}

void TMDFeR::LerFerrov()
{
    TCampos c(*FLeitor);
    Tferrov& f = FMDFe.ferrov;
    // trem is optional, while the wagons are read at level 3 either way.
    if (!FLeitor->rExtrai(3, u"trem"_s).isEmpty()) {
        f.xPref = c.Str(u"xPref"_s);
        f.dhTrem = c.DatHor(u"dhTrem"_s);
        f.xOri = c.Str(u"xOri"_s);
        f.xDest = c.Str(u"xDest"_s);
        f.qVag = c.Int(u"qVag"_s);
    }
    c.Repetir(3, u"vag"_s, [&] {
        auto& v = f.vag.Add();
        v.pesoBC = c.Dec(tcDe3, u"pesoBC"_s);
        v.pesoR = c.Dec(tcDe3, u"pesoR"_s);
        v.tpVag = c.Str(u"tpVag"_s);
        v.serie = c.Str(u"serie"_s);
        v.nVag = c.Int(u"nVag"_s);
        v.nSeq = c.Int(u"nSeq"_s);
        v.TU = c.Dec(tcDe3, u"TU"_s);
    });
}

void TMDFeR::LerInfDoc()
{
    TCampos c(*FLeitor);
    if (FLeitor->rExtrai(1, u"infDoc"_s).isEmpty())
        return;
    // The flag is copied so the nested callbacks capture a local value.
    const bool v300 = FVersao300;
    c.Repetir(2, u"infMunDescarga"_s, [&] {
        auto& mun = FMDFe.infDoc.infMunDescarga.Add();
        mun.cMunDescarga = c.Int(u"cMunDescarga"_s);
        mun.xMunDescarga = c.Str(u"xMunDescarga"_s);

        c.Repetir(3, u"infCTe"_s, [&] {
            auto& cte = mun.infCTe.Add();
            cte.chCTe = c.Str(u"chCTe"_s);
            cte.SegCodBarra = c.Str(u"SegCodBarra"_s);
            if (v300)
                cte.indReentrega = c.Str(u"indReentrega"_s);
            // Each document's transport units sit at level 4, below the level-3 document group.
            LerUnidadesTransporte(c, 4, cte.infUnidTransp);
            if (v300) {
                LerPerigosos(c, 4, cte.peri);
                if (!FLeitor->rExtrai(4, u"infEntregaParcial"_s).isEmpty()) {
                    cte.infEntregaParcial.qtdTotal = c.Dec(tcDe2, u"qtdTotal"_s);
                    cte.infEntregaParcial.qtdParcial = c.Dec(tcDe2, u"qtdParcial"_s);
                }
            }
        });

        // Paper transport documents and paper invoices carry no dangerous goods, in either layout.
        c.Repetir(3, u"infCT"_s, [&] {
            auto& ct = mun.infCT.Add();
            ct.nCT = c.Str(u"nCT"_s);
            ct.serie = c.Int(u"serie"_s);
            ct.subser = c.Int(u"subser"_s);
            ct.dEmi = c.Dat(u"dEmi"_s);
            ct.vCarga = c.Dec(tcDe2, u"vCarga"_s);
            LerUnidadesTransporte(c, 4, ct.infUnidTransp);
        });

        c.Repetir(3, u"infNFe"_s, [&] {
            auto& nfe = mun.infNFe.Add();
            nfe.chNFe = c.Str(u"chNFe"_s);
            nfe.SegCodBarra = c.Str(u"SegCodBarra"_s);
            if (v300)
                nfe.indReentrega = c.Str(u"indReentrega"_s);
            LerUnidadesTransporte(c, 4, nfe.infUnidTransp);
            if (v300)
                LerPerigosos(c, 4, nfe.peri);
        });

        c.Repetir(3, u"infNF"_s, [&] {
            auto& nf = mun.infNF.Add();
            nf.CNPJ = c.Str(u"CNPJ"_s);
            nf.UF = c.Str(u"UF"_s);
            nf.nNF = c.Int(u"nNF"_s);
            nf.serie = c.Int(u"serie"_s);
            nf.dEmi = c.Dat(u"dEmi"_s);
            nf.vNF = c.Dec(tcDe2, u"vNF"_s);
            nf.PIN = c.Int(u"PIN"_s);
            LerUnidadesTransporte(c, 4, nf.infUnidTransp);
        });

        c.Repetir(3, u"infMDFeTransp"_s, [&] {
            auto& mdfe = mun.infMDFeTransp.Add();
            mdfe.chMDFe = c.Str(u"chMDFe"_s);
            if (v300)
                mdfe.indReentrega = c.Str(u"indReentrega"_s);
            LerUnidadesTransporte(c, 4, mdfe.infUnidTransp);
            if (v300)
                LerPerigosos(c, 4, mdfe.peri);
        });
    });
}

void TMDFeR::LerSeg()
{
    // Insurance is read only for layout 3.00.
    if (!FVersao300)
        return;
    TCampos c(*FLeitor);
    TLeitor& L = *FLeitor;
    c.Repetir(1, u"seg"_s, [&] {
        auto& seg = FMDFe.seg.Add();
        seg.nApol = c.Str(u"nApol"_s);
        c.Repetir(2, u"nAver"_s, [&] { seg.aver.Add().nAver = c.Str(u"nAver"_s); });
        if (!L.rExtrai(2, u"infResp"_s).isEmpty()) {
            seg.respSeg = c.Enum<TRspSegMDFe>(u"respSeg"_s);
            // The insurer's responsible party and its CNPJ or CPF come from infResp.
            seg.CNPJCPF = L.rCampoCNPJCPF();
        }
        if (!L.rExtrai(2, u"infSeg"_s).isEmpty()) {
            seg.xSeg = c.Str(u"xSeg"_s);
            seg.CNPJ = c.Str(u"CNPJ"_s);
        }
    });
}

void TMDFeR::LerTot()
{
    TCampos c(*FLeitor);
    if (FLeitor->rExtrai(1, u"tot"_s).isEmpty())
        return;
    Ttot& tot = FMDFe.tot;
    tot.qCTe = c.Int(u"qCTe"_s);
    tot.qCT = c.Int(u"qCT"_s);
    tot.qNFe = c.Int(u"qNFe"_s);
    tot.qNF = c.Int(u"qNF"_s);
    tot.qMDFe = c.Int(u"qMDFe"_s);
    tot.vCarga = c.Dec(tcDe2, u"vCarga"_s);
    tot.cUnid = c.Enum<TUnidMed>(u"cUnid"_s);
    // The cargo quantity is read with four decimals.
    tot.qCarga = c.Dec(tcDe4, u"qCarga"_s);
}

void TMDFeR::LerLacresAutXML()
{
    TCampos c(*FLeitor);
    // Both lists are level-1 groups repeated directly under the manifest's main group.
    c.Repetir(1, u"lacres"_s, [&] { FMDFe.lacres.Add().nLacre = c.Str(u"nLacre"_s); });
    c.Repetir(1, u"autXML"_s, [&] { FMDFe.autXML.Add().CNPJCPF = FLeitor->rCampoCNPJCPF(); });
}

void TMDFeR::LerInfAdicRespTec()
{
    TCampos c(*FLeitor);
    // The two groups are optional and independent of each other.
    if (!FLeitor->rExtrai(1, u"infAdic"_s).isEmpty()) {
        FMDFe.infAdic.infAdFisco = c.Str(u"infAdFisco"_s);
        FMDFe.infAdic.infCpl = c.Str(u"infCpl"_s);
    }
    if (!FLeitor->rExtrai(1, u"infRespTec"_s).isEmpty()) {
        TinfRespTec& r = FMDFe.infRespTec;
        r.CNPJ = c.Str(u"CNPJ"_s);
        r.xContato = c.Str(u"xContato"_s);
        r.email = c.Str(u"email"_s);
        r.fone = c.Str(u"fone"_s);
        r.idCSRT = c.Int(u"idCSRT"_s);
        r.hashCSRT = c.Str(u"hashCSRT"_s);
    }
}

void TMDFeR::LerInfMDFeSupl()
{
    if (FLeitor->rExtrai(1, u"infMDFeSupl"_s).isEmpty())
        return;
    // Other programs write the address inside a CDATA section, whose content
    // is literal; this system writes it escaped.
    const QString bruto = FLeitor->rCampo(tcEsp, u"qrCodMDFe"_s).toString().trimmed();
    const QString inicioCData = u"<![CDATA["_s;
    const QString fimCData = u"]]>"_s;
    // Example: "<![CDATA[abc]]>" yields "abc", trimmed of blanks inside the markers.
    if (bruto.startsWith(inicioCData) && bruto.endsWith(fimCData))
        FMDFe.infMDFeSupl.qrCodMDFe =
            bruto.mid(inicioCData.size(), bruto.size() - inicioCData.size() - fimCData.size()).trimmed();
    else
        FMDFe.infMDFeSupl.qrCodMDFe = FLeitor->rCampo(tcStr, u"qrCodMDFe"_s).toString();
}

void TMDFeR::LerSignature()
{
    TCampos c(*FLeitor);
    TLeitor& L = *FLeitor;
    // The whole text is made current, so the first Reference, DigestValue, SignatureValue and
    // X509Certificate in the document are taken.
    L.Grupo = L.Arquivo();
    TSignature& s = FMDFe.signature;
    s.URI = L.rAtributo(u"URI="_s, u"Reference"_s);
    s.DigestValue = c.Str(u"DigestValue"_s);
    s.SignatureValue = c.Str(u"SignatureValue"_s);
    s.X509Certificate = c.Str(u"X509Certificate"_s);
}

void TMDFeR::LerProtocolo()
{
    TCampos c(*FLeitor);
    // An unprocessed manifest has no protMDFe, and procMDFe then keeps its previous values.
    if (FLeitor->rExtrai(1, u"protMDFe"_s).isEmpty())
        return;
    TProcMDFe& p = FMDFe.procMDFe;
    p.tpAmb = c.Enum<TpcnTipoAmbiente>(u"tpAmb"_s);
    p.verAplic = c.Str(u"verAplic"_s);
    p.chMDFe = c.Str(u"chMDFe"_s);
    p.dhRecbto = c.DatHor(u"dhRecbto"_s);
    p.nProt = c.Str(u"nProt"_s);
    p.digVal = c.Str(u"digVal"_s);
    p.cStat = c.Int(u"cStat"_s);
    p.xMotivo = c.Str(u"xMotivo"_s);
}
