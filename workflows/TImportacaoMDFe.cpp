/*
 * Imports a parsed manifest model into the manifest data module as a new manifest of the company,
 * or refuses it with a message that names the model field at fault. Importar checks the emitter,
 * key and modal, opens the manifest record set, lets Preencher fill the manifest row and then each
 * child list row by row through Linha, and stores everything with the data module's Salvar. Every
 * row passes through NoCampo, so a rule's or a required field's refusal becomes "field: reason".
 * While importing, the default data module's error display is replaced so that a database refusal
 * becomes part of the thrown message. Any failure cancels the pending changes and closes the
 * record set before rethrowing.
 */
#include "workflows/TImportacaoMDFe.h"

#include <functional>

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TdtmDefault.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A refusal of the import: the field of the model, then why.
[[noreturn]] void Recusar(const QString& aCampo, const QString& aMotivo)
{
    // Builds the message as "field: reason", e.g. "tot.cUnid: Unidade de medida do peso bruto
    // inválida: use KG ou TON."; being noreturn, callers can use it as a branch with nothing after
    // it.
    throw EKarvoOperacaoRecusada(u"%1: %2"_s.arg(aCampo, aMotivo));
}

// Runs aPasso; a refusal of a rule or of the required-field check of a row
// is said with the field of the model that filled it.
void NoCampo(const QString& aCampo, const std::function<void()>& aPasso)
{
    // A refusal already built is rethrown unchanged, so nested calls (Linha inside
    // NoCampo("MDF-e"), for instance) keep the innermost field instead of prefixing again; other
    // data exceptions get this call's field; any other exception passes through untouched.
    try {
        aPasso();
    } catch (const EKarvoOperacaoRecusada&) {
        throw;
    } catch (const EKarvoDataException& e) {
        Recusar(aCampo, e.Mensagem());
    }
}

// Keeps only digit characters, e.g. "12.345.678/0001-90" becomes "12345678000190", so documents
// compare regardless of punctuation.
QString Digitos(const QString& aTexto)
{
    QString d;
    for (const QChar c : aTexto)
        if (c.isDigit())
            d += c;
    return d;
}

// Not informed (the model's initial value) is stored as null.
QVariant Opcional(const QString& aTexto)
{
    // Whitespace-only text counts as not informed; informed text is stored trimmed.
    return aTexto.trimmed().isEmpty() ? QVariant() : QVariant(aTexto.trimmed());
}

QVariant Opcional(double aValor)
{
    // Zero counts as not informed, so a real value of 0.0 is also stored as null.
    return aValor == 0.0 ? QVariant() : QVariant(aValor);
}

QString SimNao(bool aSim)
{
    // Flags are stored as the letters "S" and "N".
    return aSim ? u"S"_s : u"N"_s;
}

// One row of a record set: inserted, filled and stored through its rules;
// the row is dropped again when anything refuses it.
void Linha(RecordSet* aRs, const QString& aCampo, const std::function<void(RecordSet&)>& aPreencher)
{
    // The row is inserted before filling; if filling or storing throws while the row is still
    // being inserted, it is cancelled so no half-filled row stays in the set, then the exception
    // goes on to NoCampo to gain the field.
    NoCampo(aCampo, [&] {
        aRs->Inserir();
        try {
            aPreencher(*aRs);
            aRs->Gravar();
        } catch (...) {
            if (aRs->Estado() == TEstadoRecordSet::Insercao)
                aRs->Cancelar();
            throw;
        }
    });
}

} // namespace

TImportacaoMDFe::TResultado TImportacaoMDFe::Importar(const TMDFe& aMDFe)
{
    TEmitenteClass& emitente = *FDtm.Emitente();
    // Only the company's own manifests: the emitter is the company.
    const QString emitenteDocumento = Digitos(aMDFe.emit.CNPJCPF);
    // The check runs only when the model gives an emitter document; both sides are reduced to
    // digits, and the message names the company's ID and CNPJ.
    if (!emitenteDocumento.isEmpty() && emitenteDocumento != Digitos(emitente.CNPJ()))
        Recusar(u"emit.CNPJCPF"_s,
                u"o emitente %1 não é a empresa %2 (CNPJ %3)."_s.arg(
                    emitenteDocumento, QString::number(emitente.ID()), Digitos(emitente.CNPJ())));
    // An Id with the "MDFe" prefix keeps only what follows the first four characters; an empty Id
    // skips the key validation.
    const QString chave = aMDFe.infMDFe.Id.startsWith(u"MDFe"_s) ? aMDFe.infMDFe.Id.mid(4) : aMDFe.infMDFe.Id;
    if (!chave.isEmpty() && !ChaveAcessoValida(chave))
        Recusar(u"infMDFe.Id"_s, u"Chave de acesso inválida: %1"_s.arg(aMDFe.infMDFe.Id));
    // Only the road modal is accepted, before anything is opened or changed.
    if (aMDFe.Ide.modal != TModalMDFe::moRodoviario)
        Recusar(u"Ide.modal"_s, u"somente o modal rodoviário (1) é aceito."_s);

    RecordSet* m = FDtm.tabMDFE();
    m->Fechar();
    // The set is opened for parameter -1 rather than an existing manifest's ID; Preencher then
    // inserts the new row.
    m->SetParametro(u"ID_MDFE"_s, -1);
    TResultado resultado;
    // The database's refusal of the write, said instead of shown.
    const auto apresentar = FDtm.DtmDefault()->ApresentarErro;
    QString erroBanco;
    // The replacement captures erroBanco by reference, so it must be restored before this function
    // returns; both the catch block and the success path do so.
    FDtm.DtmDefault()->ApresentarErro = [&](const QString&, const QString& aTexto) { erroBanco = aTexto; };
    try {
        // Opening inside the try means that even a failure to open restores the handler and closes
        // the set.
        m->Abrir();
        Preencher(aMDFe);
        // A data exception raised by the data module's check or by the final store is refused
        // under the field "MDF-e".
        NoCampo(u"MDF-e"_s, [&] {
            FDtm.ConferirConfirmacao(true);
            // If the row has left edit state, Editar reopens it so Gravar has a pending change to
            // store.
            if (m->Estado() == TEstadoRecordSet::Navegacao)
                m->Editar();
            m->Gravar();
        });
        // A positive result from Salvar counts as failure; the message uses the text captured by
        // the replaced handler, or a generic sentence when the handler was never called.
        if (FDtm.Salvar() > 0)
            throw EKarvoOperacaoRecusada(u"O MDF-e não foi gravado: %1"_s.arg(
                erroBanco.isEmpty() ? u"a base de dados recusou a gravação."_s : erroBanco));
        // The identifiers are read from the stored row after Salvar and returned to the caller.
        resultado.ID_MDFE = m->Valor(u"ID_MDFE"_s).toInt();
        resultado.ID_SERIE = m->Valor(u"ID_SERIE"_s).toInt();
    } catch (...) {
        // The handler is restored first, so the cancellation and closing below report errors the
        // usual way; the original exception is then rethrown.
        FDtm.DtmDefault()->ApresentarErro = apresentar;
        if (m->Ativo())
            FDtm.Cancelar();
        m->Fechar();
        throw;
    }
    // Success path: the same restoration as the catch block, then the set is closed.
    FDtm.DtmDefault()->ApresentarErro = apresentar;
    m->Fechar();
    return resultado;
}

// Expects tabMDFE to be open (Importar opens it); it leaves the manifest row in edit state and
// every child row stored in its record set.
void TImportacaoMDFe::Preencher(const TMDFe& aMDFe)
{
    RecordSet* m = FDtm.tabMDFE();
    const Tide& ide = aMDFe.Ide;
    const Trodo& rodo = aMDFe.rodo;
    RecordSet* cidades = FDtm.qryCIDADES();
    // The state of a municipality of the reference table; refused when unknown.
    const auto ufMunicipio = [&](int aCodigo, const QString& aCampo) {
        // Localizar moves the cursor of the municipality query; the state is read from the row it
        // finds, trimmed.
        if (!cidades->Localizar(u"ID_CIDADES_IBGE"_s, aCodigo))
            Recusar(aCampo, u"município %1 desconhecido (código do IBGE)."_s.arg(aCodigo));
        return cidades->Valor(u"ID_CIDADES_UF"_s).toString().trimmed();
    };

    // --- the manifest row ---
    NoCampo(u"MDF-e"_s, [&] {
        // Inserting inside NoCampo("MDF-e") makes a required-field refusal of the manifest row
        // name "MDF-e"; refusals from Recusar keep their own field.
        m->Inserir();
        // Emitter type 3 is refused; the other types are stored as the enum's integer.
        if (ide.tpEmit == TTpEmitenteMDFe::teTranspCTeGlobalizado)
            Recusar(u"Ide.tpEmit"_s, u"o tipo de emitente 3 (CT-e globalizado) não é aceito."_s);
        m->SetValor(u"ID_TIPO_EMITENTE"_s, static_cast<int>(ide.tpEmit));
        // ETC maps to 0, TAC to 1 and CTC to 2; ttNenhum leaves the field unset.
        switch (ide.tpTransp) {
        case TTransportadorMDFe::ttETC:
            m->SetValor(u"ID_TIPO_TRANSPORTADOR"_s, 0);
            break;
        case TTransportadorMDFe::ttTAC:
            m->SetValor(u"ID_TIPO_TRANSPORTADOR"_s, 1);
            break;
        case TTransportadorMDFe::ttCTC:
            m->SetValor(u"ID_TIPO_TRANSPORTADOR"_s, 2);
            break;
        case TTransportadorMDFe::ttNenhum:
            break;
        }
        // Contingency stores 1; normal emission leaves the field unset; any other form is refused.
        if (ide.tpEmis == TpcnTipoEmissao::teContingencia)
            m->SetValor(u"ID_FORMA_EMISSAO"_s, 1);
        else if (ide.tpEmis != TpcnTipoEmissao::teNormal)
            Recusar(u"Ide.tpEmis"_s,
                    u"somente as formas de emissão normal (1) e contingência (2) são aceitas."_s);
        m->SetValor(u"IND_CARREGA_POSTERIOR"_s, SimNao(ide.indCarregaPosterior == TIndicador::tiSim));
        // An empty initial state is left unset, while an empty final state is stored as null
        // through Opcional.
        if (!ide.UFIni.isEmpty())
            m->SetValor(u"ID_UF_INICIAL"_s, ide.UFIni);
        m->SetValor(u"ID_UF_FINAL"_s, Opcional(ide.UFFim));
        // An invalid start date leaves the field unset; a valid one is converted by the data
        // module's RelogioNoFuso.
        if (ide.dhIniViagem.isValid())
            m->SetValor(u"DATAHORA_INICIO_VIAGEM"_s, FDtm.RelogioNoFuso(ide.dhIniViagem));

        const TveicTracao& v = rodo.veicTracao;
        m->SetValor(u"VEICULO_RNTRC"_s, Opcional(rodo.infANTT.RNTRC));
        m->SetValor(u"VEICULO_CODIGO_INTERNO"_s, Opcional(v.cInt));
        m->SetValor(u"VEICULO_PLACA"_s, Opcional(v.placa));
        m->SetValor(u"VEICULO_RENAVAN"_s, Opcional(v.RENAVAM));
        // Tare and capacities are stored as given, zero included, unlike the optional text fields
        // around them.
        m->SetValor(u"VEICULO_TARA"_s, v.tara);
        m->SetValor(u"VEICULO_CAPACIDADE_KG"_s, v.capKG);
        m->SetValor(u"VEICULO_CAPACIDADE_M3"_s, v.capM3);
        m->SetValor(u"VEICULO_TIPO_RODADO"_s, static_cast<int>(v.tpRod));
        m->SetValor(u"VEICULO_TIPO_CARROCERIA"_s, static_cast<int>(v.tpCar));
        m->SetValor(u"VEICULO_UF"_s, Opcional(v.UF));
        m->SetValor(u"VEICULO_COD_AGENDA_PORT"_s, Opcional(rodo.codAgPorto));
        const Tprop& p = v.prop;
        // The owner block is written only when the owner has a document or a name; otherwise
        // EMI_N_PROP and its fields stay unset.
        if (!p.CNPJCPF.isEmpty() || !p.xNome.isEmpty()) {
            m->SetValor(u"EMI_N_PROP"_s, u"S"_s);
            m->SetValor(u"EMI_N_PROP_CPF_CNPJ"_s, Opcional(p.CNPJCPF));
            m->SetValor(u"EMI_N_PROP_RNTRC"_s, Opcional(p.RNTRC));
            m->SetValor(u"EMI_N_PROP_RZSOCIAL"_s, Opcional(p.xNome));
            m->SetValor(u"EMI_N_PROP_IE"_s, Opcional(p.IE));
            m->SetValor(u"EMI_N_PROP_UF"_s, Opcional(p.UF));
            m->SetValor(u"EMI_N_PROP_TIPO"_s, static_cast<int>(p.tpProp));
        }
        // The code from ParaCodigo passes through Opcional, so an empty code is stored as null.
        m->SetValor(u"VALEPED_CATEG_COMB_VEIC"_s, Opcional(ParaCodigo(rodo.infANTT.valePed.categCombVeic)));

        const Ttot& tot = aMDFe.tot;
        m->SetValor(u"TOTF_VLR_TOT_MERCADORIA"_s, tot.vCarga);
        // KG stores 1 and TON stores 2; any other unit is refused.
        if (tot.cUnid == TUnidMed::uKG)
            m->SetValor(u"TOTF_COD_UNIDADE"_s, 1);
        else if (tot.cUnid == TUnidMed::uTON)
            m->SetValor(u"TOTF_COD_UNIDADE"_s, 2);
        else
            Recusar(u"tot.cUnid"_s, u"Unidade de medida do peso bruto inválida: use KG ou TON."_s);
        m->SetValor(u"TOTF_PES_BRUTO"_s, tot.qCarga);

        const TprodPred& prod = aMDFe.prodPred;
        // The predominant product is written only with a description; an NCM or EAN without one is
        // refused.
        if (!prod.xProd.isEmpty()) {
            m->SetValor(u"PROD_PRED_TP_CARGA"_s, ParaCodigo(prod.tpCarga));
            m->SetValor(u"PROD_PRED_XPROD"_s, prod.xProd);
            m->SetValor(u"PROD_PRED_CEAN"_s, Opcional(prod.cEAN));
            m->SetValor(u"PROD_PRED_NCM"_s, Opcional(prod.NCM));
            // A point counts as informed when it has a CEP or any nonzero coordinate.
            const auto informado = [](const TinfLocalLotacao& l) {
                return !l.CEP.isEmpty() || l.latitude != 0.0 || l.longitude != 0.0;
            };
            const TinfLotacao& lot = prod.infLotacao;
            // When either point is informed, both are written: type 0 with the CEP, otherwise type
            // 1 with coordinates; e.g. a loading point given by CEP and no unloading point gives
            // LOTACAO_DESCARREGA_TIPO 1 with latitude 0 and longitude 0.
            if (informado(lot.infLocalCarrega) || informado(lot.infLocalDescarrega)) {
                m->SetValor(u"LOTACAO"_s, u"S"_s);
                const auto ponto = [&](const QString& aPrefixo, const TinfLocalLotacao& l) {
                    if (!l.CEP.isEmpty()) {
                        m->SetValor(aPrefixo + u"_TIPO"_s, 0);
                        m->SetValor(aPrefixo + u"_CEP"_s, l.CEP);
                    } else {
                        m->SetValor(aPrefixo + u"_TIPO"_s, 1);
                        m->SetValor(aPrefixo + u"_LATITUDE"_s, l.latitude);
                        m->SetValor(aPrefixo + u"_LONGITUDE"_s, l.longitude);
                    }
                };
                ponto(u"LOTACAO_CARREGA"_s, lot.infLocalCarrega);
                ponto(u"LOTACAO_DESCARREGA"_s, lot.infLocalDescarrega);
            }
        } else if (!prod.NCM.isEmpty() || !prod.cEAN.isEmpty()) {
            Recusar(u"prodPred.xProd"_s, u"a descrição do produto predominante é obrigatória."_s);
        }
        m->SetValor(u"INF_ADIC_CONTRIBUINTE"_s, Opcional(aMDFe.infAdic.infCpl));
        m->SetValor(u"INF_ADIC_FISCO"_s, Opcional(aMDFe.infAdic.infAdFisco));
        // The row is stored once here, so its required fields are checked under "MDF-e" before any
        // child row, then reopened for editing; Importar stores it again at the end.
        m->Gravar();
        m->Editar();
    });

    // --- route ---
    // The lists keep the order in which the rows were included.
    const QDateTime inicio = QDateTime::currentDateTime();
    for (int i = 0; i < ide.infMunCarrega.Count(); ++i) {
        const QString campo = u"Ide.infMunCarrega[%1]"_s.arg(i);
        const int codigo = ide.infMunCarrega[i].cMunCarrega;
        // The state is resolved before Linha, so an unknown municipality is refused under
        // ".cMunCarrega" before any row is inserted.
        const QString uf = ufMunicipio(codigo, campo + u".cMunCarrega"_s);
        Linha(FDtm.tabMDFE_LOCAL_CARREGAMENTO(), campo, [&](RecordSet& r) {
            r.SetValor(u"ID_UF"_s, uf);
            r.SetValor(u"ID_MUNICIPIO"_s, codigo);
            r.SetValor(u"DTHR"_s, inicio.addMSecs(i));
        });
    }
    // The states of the route reuse the same inicio, so their order follows the same milliseconds
    // scheme.
    for (int i = 0; i < ide.infPercurso.Count(); ++i)
        Linha(FDtm.tabMDFE_UF_PERCURSO(), u"Ide.infPercurso[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"ID_UF"_s, ide.infPercurso[i].UFPer);
            r.SetValor(u"DTHR"_s, inicio.addMSecs(i));
        });

    // --- the road group ---
    const TinfANTT& antt = rodo.infANTT;
    for (int i = 0; i < antt.infCIOT.Count(); ++i)
        Linha(FDtm.tabMDFE_CIOT(), u"rodo.infANTT.infCIOT[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"CIOT"_s, antt.infCIOT[i].CIOT);
            r.SetValor(u"CNPJ"_s, antt.infCIOT[i].CNPJCPF);
        });
    for (int i = 0; i < antt.infContratante.Count(); ++i) {
        const auto& c = antt.infContratante[i];
        Linha(FDtm.tabMDFE_CONTRATANTES(), u"rodo.infANTT.infContratante[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"XNOME"_s, Opcional(c.xNome));
            r.SetValor(u"ESTRANGEIRO"_s, SimNao(!c.idEstrangeiro.isEmpty()));
            // A foreign identifier takes the place of CNPJ/CPF in the CNPJ column, and ESTRANGEIRO
            // records which of the two is stored.
            r.SetValor(u"CNPJ"_s, c.idEstrangeiro.isEmpty() ? c.CNPJCPF : c.idEstrangeiro);
            r.SetValor(u"NRO_CONTRATO"_s, Opcional(c.infContrato.NroContrato));
            r.SetValor(u"V_CONTRATO_GLOBAL"_s, Opcional(c.infContrato.vContratoGlobal));
        });
    }
    for (int i = 0; i < antt.valePed.disp.Count(); ++i) {
        const auto& d = antt.valePed.disp[i];
        Linha(FDtm.tabMDFE_VALEPEDAGIO(), u"rodo.infANTT.valePed.disp[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"CNPJFORN"_s, d.CNPJForn);
            r.SetValor(u"CNPJPG"_s, Opcional(d.CNPJPg));
            r.SetValor(u"NCOMPRA"_s, d.nCompra);
            r.SetValor(u"VALOR"_s, d.vValePed);
            r.SetValor(u"TP_VALE_PED"_s, Opcional(ParaCodigo(d.tpValePed)));
        });
    }
    for (int i = 0; i < antt.infPag.Count(); ++i) {
        const auto& p = antt.infPag[i];
        const QString campo = u"rodo.infANTT.infPag[%1]"_s.arg(i);
        Linha(FDtm.tabMDFE_PAG(), campo, [&](RecordSet& r) {
            r.SetValor(u"XNOME"_s, Opcional(p.xNome));
            r.SetValor(u"ESTRANGEIRO"_s, SimNao(!p.idEstrangeiro.isEmpty()));
            r.SetValor(u"CNPJCPF"_s, p.idEstrangeiro.isEmpty() ? p.CNPJCPF : p.idEstrangeiro);
            r.SetValor(u"V_CONTRATO"_s, p.vContrato);
            r.SetValor(u"IND_ALTO_DESEMP"_s, SimNao(p.indAltoDesemp == TIndicador::tiSim));
            // Payment in installments stores 1; any other indicator stores 0.
            r.SetValor(u"IND_PAG"_s, p.indPag == TIndPagMDFe::ipPrazo ? 1 : 0);
            r.SetValor(u"V_ADIANT"_s, Opcional(p.vAdiant));
            r.SetValor(u"IND_ANTECIPA_ADIANT"_s, SimNao(p.indAntecipaAdiant == TIndicador::tiSim));
            r.SetValor(u"TP_ANTECIP"_s, Opcional(ParaCodigo(p.tpAntecip)));
            const TinfBanc& b = p.infBanc;
            // CNPJ of the payment institution wins over PIX, and PIX over the bank and branch
            // codes; BANC_TIPO records which, as 1, 2 or 0.
            if (!b.CNPJIPEF.isEmpty()) {
                r.SetValor(u"BANC_TIPO"_s, 1);
                r.SetValor(u"CNPJ_IPEF"_s, b.CNPJIPEF);
            } else if (!b.PIX.isEmpty()) {
                r.SetValor(u"BANC_TIPO"_s, 2);
                r.SetValor(u"PIX"_s, b.PIX);
            } else {
                r.SetValor(u"BANC_TIPO"_s, 0);
                r.SetValor(u"COD_BANCO"_s, Opcional(b.codBanco));
                r.SetValor(u"COD_AGENCIA"_s, Opcional(b.codAgencia));
            }
        });
        // Components and terms follow their payment row; their field extends the payment's, e.g.
        // "rodo.infANTT.infPag[0].Comp[1]".
        for (int j = 0; j < p.Comp.Count(); ++j)
            Linha(FDtm.tabMDFE_PAG_COMP(), campo + u".Comp[%1]"_s.arg(j), [&](RecordSet& r) {
                r.SetValor(u"TP_COMP"_s, ParaCodigo(p.Comp[j].tpComp));
                r.SetValor(u"V_COMP"_s, p.Comp[j].vComp);
                r.SetValor(u"X_COMP"_s, Opcional(p.Comp[j].xComp));
            });
        for (int j = 0; j < p.infPrazo.Count(); ++j)
            Linha(FDtm.tabMDFE_PAG_PRAZO(), campo + u".infPrazo[%1]"_s.arg(j), [&](RecordSet& r) {
                // An invalid due date is stored as null.
                r.SetValor(u"D_VENC"_s,
                           p.infPrazo[j].dVenc.isValid() ? QVariant(p.infPrazo[j].dVenc) : QVariant());
                r.SetValor(u"V_PARCELA"_s, p.infPrazo[j].vParcela);
            });
    }
    const TveicTracao& v = rodo.veicTracao;
    for (int i = 0; i < v.condutor.Count(); ++i)
        Linha(FDtm.tabMDFE_CONDUTORES(), u"rodo.veicTracao.condutor[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"NOME"_s, v.condutor[i].xNome);
            r.SetValor(u"ID_CPF"_s, v.condutor[i].CPF);
        });
    for (int i = 0; i < rodo.veicReboque.Count(); ++i) {
        const auto& rb = rodo.veicReboque[i];
        Linha(FDtm.tabMDFE_REBOQUE(), u"rodo.veicReboque[%1]"_s.arg(i), [&](RecordSet& r) {
            r.SetValor(u"INTT"_s, Opcional(rb.cInt));
            r.SetValor(u"PLACA"_s, rb.placa);
            r.SetValor(u"RENAVAN"_s, Opcional(rb.RENAVAM));
            r.SetValor(u"TARA"_s, rb.tara);
            r.SetValor(u"CAPKG"_s, rb.capKG);
            r.SetValor(u"CAPM3"_s, rb.capM3);
            r.SetValor(u"ID_TIPO_RODADO"_s, static_cast<int>(rb.tpCar));
            r.SetValor(u"UF"_s, rb.UF);
        });
    }

    // --- documents by unloading municipality ---
    const bool cte = aMDFe.Ide.tpEmit == TTpEmitenteMDFe::teTransportadora;
    // Stores, for each transport unit, the unit row, its seals, then each cargo unit and its
    // seals, in that order, into the four record sets passed in, so CT-e and NF-e share the code;
    // the fields look like "infDoc.infMunDescarga[0].infCTe[1].infUnidTransp[0].lacUnidTransp[2]".
    const auto unidades = [&](const TColecao<TinfUnidTranspCollectionItem>& aUnidades, const QString& aCampo,
                              RecordSet* aUnid, RecordSet* aUnidLacre, RecordSet* aCarga,
                              RecordSet* aCargaLacre) {
        for (int u = 0; u < aUnidades.Count(); ++u) {
            const auto& unid = aUnidades[u];
            const QString campo = aCampo + u".infUnidTransp[%1]"_s.arg(u);
            Linha(aUnid, campo, [&](RecordSet& r) {
                r.SetValor(u"ID_TIPO"_s, static_cast<int>(unid.tpUnidTransp));
                r.SetValor(u"ID_IDENTIFICACAO"_s, unid.idUnidTransp);
                r.SetValor(u"QUANTIDADE"_s, unid.qtdRat);
            });
            for (int l = 0; l < unid.lacUnidTransp.Count(); ++l)
                Linha(aUnidLacre, campo + u".lacUnidTransp[%1]"_s.arg(l),
                      [&](RecordSet& r) { r.SetValor(u"ID_LACRE"_s, unid.lacUnidTransp[l].nLacre); });
            for (int c = 0; c < unid.infUnidCarga.Count(); ++c) {
                const auto& carga = unid.infUnidCarga[c];
                const QString campoCarga = campo + u".infUnidCarga[%1]"_s.arg(c);
                Linha(aCarga, campoCarga, [&](RecordSet& r) {
                    r.SetValor(u"ID_TIPO"_s, static_cast<int>(carga.tpUnidCarga));
                    r.SetValor(u"ID_IDENTIFICADOR"_s, carga.idUnidCarga);
                    r.SetValor(u"QUANTIDADE"_s, carga.qtdRat);
                });
                for (int l = 0; l < carga.lacUnidCarga.Count(); ++l)
                    Linha(aCargaLacre, campoCarga + u".lacUnidCarga[%1]"_s.arg(l),
                          [&](RecordSet& r) { r.SetValor(u"ID_LACRE"_s, carga.lacUnidCarga[l].nLacre); });
            }
        }
    };
    // A document listed twice would reach the database as a duplicate key:
    // said here with both places.
    QMap<QString, QString> chaves;
    // Keys are compared after RegrasMDFE::Alfanumericos, in one map across all municipalities and
    // across CT-e and NF-e; e.g. a key in infMunDescarga[0].infNFe[0] and again in
    // infMunDescarga[1].infNFe[2] is refused at the second, naming the first.
    const auto chaveUnica = [&](const QString& aChave, const QString& aCampo) {
        const QString chave = RegrasMDFE::Alfanumericos(aChave);
        if (chaves.contains(chave))
            Recusar(aCampo,
                    u"chave repetida no MDF-e: %1 (já listada em %2)."_s.arg(chave, chaves.value(chave)));
        chaves.insert(chave, aCampo);
    };
    for (int i = 0; i < aMDFe.infDoc.infMunDescarga.Count(); ++i) {
        const auto& mun = aMDFe.infDoc.infMunDescarga[i];
        const QString campo = u"infDoc.infMunDescarga[%1]"_s.arg(i);
        // What the editor cannot hold is refused rather than lost.
        if (mun.infCT.Count() > 0 || mun.infNF.Count() > 0 || mun.infMDFeTransp.Count() > 0)
            Recusar(campo, u"somente CT-e e NF-e são aceitos (infCT, infNF e infMDFeTransp não)."_s);
        // The document list must match the emitter type: a transport emitter with NF-e is refused,
        // and any other emitter with CT-e is refused.
        if (cte && mun.infNFe.Count() > 0)
            Recusar(campo + u".infNFe"_s,
                    u"o emitente prestador de serviço de transporte lista CT-e (infCTe)."_s);
        if (!cte && mun.infCTe.Count() > 0)
            Recusar(campo + u".infCTe"_s, u"o emitente de carga própria lista NF-e (infNFe)."_s);
        // The unloading row is stored before its documents, and an unknown municipality is refused
        // before that row is inserted.
        const QString uf = ufMunicipio(mun.cMunDescarga, campo + u".cMunDescarga"_s);
        Linha(FDtm.tabMDFE_LOCAL_DESCARREGAMENTO(), campo, [&](RecordSet& r) {
            r.SetValor(u"ID_CIDADES_UF"_s, uf);
            r.SetValor(u"ID_CIDADES_IBGE"_s, mun.cMunDescarga);
        });
        // Documents carrying a second bar code or dangerous-goods entries are refused.
        const auto semExtras = [&](const QString& aCampo, const QString& aSegCodBarra, int aPeri) {
            if (!aSegCodBarra.isEmpty() || aPeri > 0)
                Recusar(aCampo, u"SegCodBarra e peri não são aceitos."_s);
        };
        for (int j = 0; j < mun.infCTe.Count(); ++j) {
            const auto& doc = mun.infCTe[j];
            const QString campoDoc = campo + u".infCTe[%1]"_s.arg(j);
            semExtras(campoDoc, doc.SegCodBarra, doc.peri.Count());
            // Any nonzero partial-delivery quantity is refused.
            if (doc.infEntregaParcial.qtdTotal != 0.0 || doc.infEntregaParcial.qtdParcial != 0.0)
                Recusar(campoDoc + u".infEntregaParcial"_s, u"a entrega parcial não é aceita."_s);
            chaveUnica(doc.chCTe, campoDoc);
            Linha(FDtm.tabMDFE_CTE(), campoDoc, [&](RecordSet& r) {
                r.SetValor(u"ID_CHAVE"_s, doc.chCTe);
                // Redelivery is "S" only when the indicator is exactly "1".
                r.SetValor(u"ID_IND_REENTREGA"_s, SimNao(doc.indReentrega == u"1"_s));
            });
            unidades(doc.infUnidTransp, campoDoc, FDtm.tabMDFE_CTE_UNIDTRANS(),
                     FDtm.tabMDFE_CTE_UNIDTRANS_LACRE(), FDtm.tabMDFE_CTE_CARGTRANS(),
                     FDtm.tabMDFE_CTE_CARGTRANS_LACRE());
        }
        for (int j = 0; j < mun.infNFe.Count(); ++j) {
            const auto& doc = mun.infNFe[j];
            const QString campoDoc = campo + u".infNFe[%1]"_s.arg(j);
            semExtras(campoDoc, doc.SegCodBarra, doc.peri.Count());
            chaveUnica(doc.chNFe, campoDoc);
            Linha(FDtm.tabMDFE_NFE(), campoDoc, [&](RecordSet& r) {
                r.SetValor(u"ID_CHAVE"_s, doc.chNFe);
                r.SetValor(u"ID_IND_REENTREGA"_s, SimNao(doc.indReentrega == u"1"_s));
            });
            unidades(doc.infUnidTransp, campoDoc, FDtm.tabMDFE_NFE_UNIDTRANS(),
                     FDtm.tabMDFE_NFE_UNIDTRANS_LACRE(), FDtm.tabMDFE_NFE_CARGTRANS(),
                     FDtm.tabMDFE_NFE_CARGTRANS_LACRE());
        }
    }
    // The documents the checks of "Confirmar" count are those of the
    // municipality shown: the first that lists any.
    RecordSet* descarga = FDtm.tabMDFE_LOCAL_DESCARREGAMENTO();
    // The document counts are read with each unloading row current; the walk stops at the first
    // row that has any CT-e or NF-e, e.g. with rows A (no documents) and B (with documents) it
    // stays on B.
    for (descarga->First(); !descarga->Eof(); descarga->Next())
        if (FDtm.tabMDFE_CTE()->RecordCount() > 0 || FDtm.tabMDFE_NFE()->RecordCount() > 0)
            break;
    // When no row has documents, the cursor goes back to the first row, unless the set is empty.
    if (descarga->Eof() && !descarga->Vazio())
        descarga->First();

    // --- seals, insurance, download parties ---
    // The seals of the road modal are seals of the manifest here: one list.
    QStringList lacres;
    // Seals are merged by exact text, e.g. "123" listed in both lacres and rodo.lacRodo is stored
    // once, under the first field; texts differing by spaces stay separate.
    const auto lacre = [&](const QString& aCampo, const QString& aLacre) {
        if (lacres.contains(aLacre))
            return;
        lacres << aLacre;
        Linha(FDtm.tabMDFE_LACRE(), aCampo, [&](RecordSet& r) { r.SetValor(u"LACRE"_s, aLacre); });
    };
    for (int i = 0; i < aMDFe.lacres.Count(); ++i)
        lacre(u"lacres[%1]"_s.arg(i), aMDFe.lacres[i].nLacre);
    for (int i = 0; i < rodo.lacRodo.Count(); ++i)
        lacre(u"rodo.lacRodo[%1]"_s.arg(i), rodo.lacRodo[i].nLacre);
    for (int i = 0; i < aMDFe.seg.Count(); ++i) {
        const auto& s = aMDFe.seg[i];
        const QString campo = u"seg[%1]"_s.arg(i);
        Linha(FDtm.tabMDFE_SEGUROS(), campo, [&](RecordSet& r) {
            // The insurance responsible is stored as the enum's integer.
            r.SetValor(u"ID_RESPONSAVEL"_s, static_cast<int>(s.respSeg));
            r.SetValor(u"ID_CNPJCPF"_s, Opcional(s.CNPJCPF));
            r.SetValor(u"NOME"_s, s.xSeg);
            r.SetValor(u"CNPJ"_s, s.CNPJ);
            r.SetValor(u"APOLICE"_s, s.nApol);
        });
        for (int j = 0; j < s.aver.Count(); ++j)
            Linha(FDtm.tabMDFE_SEGUROS_AVERBACAO(), campo + u".aver[%1]"_s.arg(j),
                  [&](RecordSet& r) { r.SetValor(u"NAVER"_s, s.aver[j].nAver); });
    }
    for (int i = 0; i < aMDFe.autXML.Count(); ++i)
        Linha(FDtm.tabMDFE_AUT_DOWNLOAD(), u"autXML[%1]"_s.arg(i),
              [&](RecordSet& r) { r.SetValor(u"N_DOC"_s, aMDFe.autXML[i].CNPJCPF); });
    // The manifest row is left in edit state for Importar's final check and store.
    if (m->Estado() == TEstadoRecordSet::Navegacao)
        m->Editar();
}
