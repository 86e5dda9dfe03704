/*
 * Whole-manifest checks for road manifests, run on the record sets gathered in TFontes before
 * saving. ConferirManifesto reads the manifest row and counts child rows to apply the rules on
 * deferred loading, owner and carrier type, predominant product, full load, TAC carriers,
 * contracting parties, toll vouchers, plates and weight unit. ConferirPagamentos walks each
 * payment row and checks its components and instalments against the contract value to the cent.
 * Both refuse at the first failure with EKarvoDataException. While counting, both move the current
 * row of the unloading or payment set and restore it afterwards, except after a refused payment.
 */
#include "workflows/TRegrasRodoviario.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "workflows/TRegrasMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace RegrasRodoviario {

namespace {

QString Texto(const RecordSet* aRs, const QString& aColuna)
{
    const QVariant valor = aRs->Valor(aColuna);
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

QString Texto(const RecordSet* aRs, int aLinha, const QString& aColuna)
{
    // The row aLinha is read directly, without moving the current row.
    const QVariant valor = aRs->Valor(aLinha, aColuna);
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

// A coded column; null or not a number gives -1.
int Codigo(const RecordSet* aRs, const QString& aColuna)
{
    bool ok = false;
    const int v = Texto(aRs, aColuna).toInt(&ok);
    return ok ? v : -1;
}

double Decimal(const QVariant& aValor)
{
    return aValor.isNull() ? 0.0 : aValor.toDouble();
}

// Values compared to the cent.
qint64 Centavos(double aValor)
{
    // Rounding to whole cents absorbs binary error. For example, 0.1 + 0.2 is 0.30000000000000004,
    // which still becomes 30 cents and matches a contract of 0.30.
    return std::llround(aValor * 100.0);
}

int Linhas(const RecordSet* aRs)
{
    // A null or inactive set counts as 0 rows, so an absent child set reads as empty.
    return aRs && aRs->Ativo() ? aRs->RecordCount() : 0;
}

[[noreturn]] void Recusar(const QString& aMensagem)
{
    throw EKarvoDataException(aMensagem);
}

bool SoDigitos(const QString& aTexto, std::initializer_list<int> aTamanhos)
{
    // The text needs at least one digit and nothing but digits, and its length must be one of
    // aTamanhos; "1234" with {2, 8} fails.
    static const QRegularExpression digitos(u"^[0-9]+$"_s);
    if (!digitos.match(aTexto).hasMatch())
        return false;
    for (const int t : aTamanhos)
        if (aTexto.size() == t)
            return true;
    return false;
}

// A loading or unloading point of a full load: a CEP of 8 digits, or
// coordinates within range and not both zero.
bool PontoCompleto(const RecordSet* aM, const QString& aPonto)
{
    // Type 1 means coordinates; any other code, including a missing one (-1), means a CEP.
    if (Codigo(aM, u"LOTACAO_%1_TIPO"_s.arg(aPonto)) == 1) {
        const double latitude = Decimal(aM->Valor(u"LOTACAO_%1_LATITUDE"_s.arg(aPonto)));
        const double longitude = Decimal(aM->Valor(u"LOTACAO_%1_LONGITUDE"_s.arg(aPonto)));
        // A null latitude and longitude both read as 0, so they are refused by the both-zero rule.
        return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180 &&
               !(latitude == 0 && longitude == 0);
    }
    return SoDigitos(Texto(aM, u"LOTACAO_%1_CEP"_s.arg(aPonto)), {8});
}

} // namespace

QString FormatarValor(double aValor)
{
    // Uses the Brazilian format with two decimals, so 1499.99 becomes "1.499,99" in the refusal
    // messages.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(aValor, 'f', 2);
}

int ContarDocumentos(const TFontes& aFontes)
{
    const int tipo = Codigo(aFontes.Manifesto, u"ID_TIPO_EMITENTE"_s);
    // Emitter type 0 counts CT-e rows and type 1 counts NF-e rows; any other type counts nothing.
    const RecordSet* docs = tipo == 0 ? aFontes.CTe : tipo == 1 ? aFontes.NFe : nullptr;
    RecordSet* desc = aFontes.Descarregamento;
    if (!docs || !desc || !desc->Ativo() || desc->Vazio())
        return 0;
    // The unloading set is moved row by row, adding the rows the document set shows at each
    // position. The prior row is then restored so the caller's position is unchanged.
    const int atual = desc->RecNo();
    int n = 0;
    for (int i = 0; i < desc->RecordCount(); ++i) {
        desc->MoverPara(i);
        n += Linhas(docs);
    }
    desc->MoverPara(atual);
    return n;
}

void ConferirManifesto(const TFontes& aFontes, const QString& aCNPJEmitente)
{
    const RecordSet* m = aFontes.Manifesto;
    const int tipoEmitente = Codigo(m, u"ID_TIPO_EMITENTE"_s);
    const int tipoTransportador = Codigo(m, u"ID_TIPO_TRANSPORTADOR"_s);
    const bool rodoviario = Codigo(m, u"ID_MODALIDADE"_s) == 0;
    // The manifests of which the groups of the ANTT are demanded.
    const bool r = rodoviario && (tipoEmitente == 0 || (tipoEmitente == 1 && tipoTransportador >= 0));
    const int n = ContarDocumentos(aFontes);
    const QString emitente = RegrasMDFE::Alfanumericos(aCNPJEmitente);
    const QString ufInicial = Texto(m, u"ID_UF_INICIAL"_s);
    const QString ufFinal = Texto(m, u"ID_UF_FINAL"_s);

    // Documents included later, by event.
    if (Texto(m, u"IND_CARREGA_POSTERIOR"_s) == u"S"_s) {
        // Deferred loading is allowed only for own-cargo emitters (type 1). It needs one loading
        // and one unloading municipality with matching IDs (compared as trimmed text), one state
        // that is not EX, and no documents yet.
        if (tipoEmitente != 1)
            Recusar(u"Carregamento posterior só é permitido para emitente de carga própria (não prestador de "
                    u"serviço de transporte)."_s);
        const RecordSet* carga = aFontes.Carregamento;
        const RecordSet* desc = aFontes.Descarregamento;
        if (Linhas(carga) != 1 || Linhas(desc) != 1 ||
            Texto(carga, 0, u"ID_MUNICIPIO"_s) != Texto(desc, 0, u"ID_CIDADES_IBGE"_s))
            Recusar(u"Carregamento posterior exige um único município de carregamento e um único município "
                    u"de descarregamento, o mesmo."_s);
        if (ufInicial != ufFinal || ufInicial == u"EX"_s || ufFinal == u"EX"_s)
            Recusar(u"Carregamento posterior não é permitido em operação interestadual ou com o exterior."_s);
        if (n > 0)
            Recusar(u"Com carregamento posterior as NF-e são incluídas depois, pelo evento de inclusão de "
                    u"DF-e: exclua as NF-e do MDF-e."_s);
    }

    // Carrier type and the owner of the traction vehicle.
    const bool proprietario = Texto(m, u"EMI_N_PROP"_s) == u"S"_s;
    if (proprietario) {
        // The owner's alphanumeric document fixes the carrier type. Eleven characters (a CPF)
        // demand type 1; any other non-empty document demands a type that is set and is not 1. An
        // empty document skips both rules.
        const QString dono = RegrasMDFE::Alfanumericos(Texto(m, u"EMI_N_PROP_CPF_CNPJ"_s));
        if (!dono.isEmpty() && dono == emitente)
            Recusar(u"O proprietário do veículo deve ser diferente do emitente do MDF-e."_s);
        if (dono.size() == 11 && tipoTransportador != 1)
            Recusar(u"Proprietário do veículo com CPF: o tipo de transportador deve ser TAC."_s);
        if (!dono.isEmpty() && dono.size() != 11 && (tipoTransportador < 0 || tipoTransportador == 1))
            Recusar(u"Proprietário do veículo com CNPJ: o tipo de transportador deve ser ETC ou CTC."_s);
    } else if (tipoTransportador >= 0) {
        // Without an owner, the carrier type must stay unset (-1).
        Recusar(u"O tipo de transportador só deve ser informado quando o proprietário do veículo não é o "
                u"emitente."_s);
    }

    // Predominant product.
    const QString tipoCarga = Texto(m, u"PROD_PRED_TP_CARGA"_s);
    const QString produto = Texto(m, u"PROD_PRED_XPROD"_s);
    // Type and description go together. Both are required on ANTT manifests, and on other
    // manifests both are required as soon as either is filled.
    if ((r || !tipoCarga.isEmpty() || !produto.isEmpty()) && (tipoCarga.isEmpty() || produto.isEmpty()))
        Recusar(u"Favor informar o produto predominante da carga (tipo de carga e descrição)."_s);
    const QString ncm = Texto(m, u"PROD_PRED_NCM"_s);
    if (!ncm.isEmpty() && !SoDigitos(ncm, {2, 8}))
        Recusar(u"O NCM do produto predominante deve ter 2 ou 8 dígitos."_s);
    // The text is upper-cased before comparison, so "sem gtin" passes as "SEM GTIN".
    const QString gtin = Texto(m, u"PROD_PRED_CEAN"_s).toUpper();
    if (!gtin.isEmpty() && gtin != u"SEM GTIN"_s && !SoDigitos(gtin, {8, 12, 13, 14}))
        Recusar(u"O GTIN deve ser SEM GTIN ou ter 8, 12, 13 ou 14 dígitos."_s);

    // Full load: one document.
    const bool lotacao = Texto(m, u"LOTACAO"_s) == u"S"_s;
    const int pagamentos = Linhas(aFontes.Pagamentos);
    const QString mensagemLotacao =
        u"Favor informar os locais de carregamento e descarregamento da carga lotação."_s;
    // On an ANTT manifest, exactly one document makes it a full load: NCM, the full-load flag and
    // a payment are then required.
    if (r && n == 1) {
        if (ncm.isEmpty())
            Recusar(u"Favor informar o NCM do produto predominante (carga lotação)."_s);
        if (!lotacao)
            Recusar(mensagemLotacao);
    }
    // Any manifest flagged as a full load needs both points complete, even with several documents.
    if (lotacao && (!PontoCompleto(m, u"CARREGA"_s) || !PontoCompleto(m, u"DESCARREGA"_s)))
        Recusar(mensagemLotacao);
    if (r && n == 1 && pagamentos == 0)
        Recusar(u"Favor informar o pagamento do frete (carga lotação)."_s);

    // Autonomous carrier (TAC).
    const int tipoProprietario = Codigo(m, u"EMI_N_PROP_TIPO"_s);
    // A TAC carrier is carrier type 1, or an owner whose owner type is 0 or 1; either way, payment
    // and CIOT rows are required.
    const bool tac =
        tipoTransportador == 1 || (proprietario && (tipoProprietario == 0 || tipoProprietario == 1));
    if (tac && pagamentos == 0)
        Recusar(u"Favor informar o pagamento do frete com os dados bancários (transportador TAC)."_s);
    const int ciots = Linhas(aFontes.CIOT);
    if (tac && ciots == 0)
        Recusar(u"Favor informar o CIOT (transportador TAC)."_s);

    // Contracting parties.
    const RecordSet* contratantes = aFontes.Contratantes;
    const RecordSet* vales = aFontes.ValesPedagio;
    bool valeComPagador = false;
    // A toll voucher with a payer can stand in for a contracting party, as can a CIOT row.
    for (int i = 0; i < Linhas(vales); ++i)
        valeComPagador = valeComPagador || !Texto(vales, i, u"CNPJPG"_s).isEmpty();
    if (r && Linhas(contratantes) == 0 && ciots == 0 && !valeComPagador)
        Recusar(u"Favor informar ao menos um contratante do serviço de transporte."_s);
    // With an owner, the only contracting party allowed is a single domestic one whose
    // alphanumerics equal the emitter's, so punctuation in either document does not matter.
    if (proprietario && (Linhas(contratantes) != 1 || Texto(contratantes, 0, u"ESTRANGEIRO"_s) == u"S"_s ||
                         RegrasMDFE::Alfanumericos(Texto(contratantes, 0, u"CNPJ"_s)) != emitente))
        Recusar(u"Com proprietário do veículo informado, o contratante só pode ser o próprio emitente."_s);

    // Toll vouchers.
    if (Linhas(vales) > 0 && Texto(m, u"VALEPED_CATEG_COMB_VEIC"_s).isEmpty())
        Recusar(u"Favor informar a categoria de combinação veicular do vale-pedágio."_s);

    // Vehicle composition and plates.
    const RecordSet* reboques = aFontes.Reboques;
    if (Codigo(m, u"VEICULO_TIPO_RODADO"_s) == 3 && Linhas(reboques) == 0)
        Recusar(u"Cavalo mecânico exige ao menos um reboque."_s);
    // Plates are checked only when neither state is EX. Trimmed plates must be exactly 7 capitals
    // or digits, so a lower-case or hyphenated plate is refused.
    if (ufInicial != u"EX"_s && ufFinal != u"EX"_s) {
        static const QRegularExpression placaValida(u"^[A-Z0-9]{7}$"_s);
        QStringList placas = {Texto(m, u"VEICULO_PLACA"_s)};
        for (int i = 0; i < Linhas(reboques); ++i)
            placas << Texto(reboques, i, u"PLACA"_s);
        for (const QString& placa : placas)
            if (!placaValida.match(placa).hasMatch())
                Recusar(u"Placa %1 inválida: informe 7 letras e números, sem hífen."_s.arg(placa));
    }

    // Unit of the gross weight.
    const int unidade = Codigo(m, u"TOTF_COD_UNIDADE"_s);
    if (unidade != 1 && unidade != 2)
        Recusar(u"Favor informar a unidade de medida do peso bruto (KG ou TON)."_s);
}

void ConferirPagamento(const RecordSet& aPagamento, const RecordSet& aComponentes, const RecordSet& aParcelas,
                       const QDate& aEmissao)
{
    // The sum of the components must equal V_CONTRATO to the cent. A contract of 1500.00 with
    // components 1000.00 and 499.99 compares 150000 with 149999 and is refused, showing 1.499,99
    // and 1.500,00.
    const int componentes = Linhas(&aComponentes);
    if (componentes == 0)
        Recusar(u"Favor informar ao menos um componente do pagamento."_s);
    const double contrato = Decimal(aPagamento.Valor(u"V_CONTRATO"_s));
    double soma = 0;
    for (int i = 0; i < componentes; ++i)
        soma += Decimal(aComponentes.Valor(i, u"V_COMP"_s));
    if (Centavos(soma) != Centavos(contrato))
        Recusar(
            u"A soma dos componentes do pagamento (%1) deve ser igual ao valor total do contrato (%2)."_s.arg(
                FormatarValor(soma), FormatarValor(contrato)));

    // IND_PAG 1 means instalments. Anything else, including null, is treated as cash, which allows
    // neither instalments nor an advance.
    const bool aPrazo = Codigo(&aPagamento, u"IND_PAG"_s) == 1;
    const double adiantamento = Decimal(aPagamento.Valor(u"V_ADIANT"_s));
    const int parcelas = Linhas(&aParcelas);
    if (!aPrazo && parcelas > 0)
        Recusar(u"Pagamento à vista não pode ter parcelas."_s);
    if (!aPrazo && Centavos(adiantamento) > 0)
        Recusar(u"Valor do adiantamento só pode ser informado para pagamento a prazo."_s);
    if (aPrazo && parcelas == 0)
        Recusar(u"Favor informar as parcelas do pagamento a prazo."_s);

    // In the order of their numbers (the list's order).
    QDate anterior;
    double somaParcelas = 0;
    // No due date may fall before the issue date (when one is known) or before the previous row's
    // date. Messages number the rows from 1, in list order.
    for (int i = 0; i < parcelas; ++i) {
        const QDate vencimento = aParcelas.Valor(i, u"D_VENC"_s).toDate();
        if (aEmissao.isValid() && vencimento < aEmissao)
            Recusar(u"A parcela %1 vence antes da data de emissão do MDF-e."_s.arg(i + 1));
        if (anterior.isValid() && vencimento < anterior)
            Recusar(u"A parcela %1 vence antes da parcela anterior."_s.arg(i + 1));
        anterior = vencimento;
        somaParcelas += Decimal(aParcelas.Valor(i, u"V_PARCELA"_s));
    }
    // With instalments, the advance plus the instalments must equal the contract. For example,
    // 1500.00 as a 500.00 advance and two rows of 500.00 passes.
    if (aPrazo && Centavos(somaParcelas + adiantamento) != Centavos(contrato))
        Recusar(
            u"A soma das parcelas mais o adiantamento (%1) deve ser igual ao valor total do contrato (%2)."_s
                .arg(FormatarValor(somaParcelas + adiantamento), FormatarValor(contrato)));
}

void ConferirPagamentos(const TFontes& aFontes)
{
    RecordSet* pagamentos = aFontes.Pagamentos;
    if (!pagamentos || !pagamentos->Ativo() || pagamentos->Vazio())
        return;
    // Instalments are compared with the issue date only, with its time dropped.
    const QDate emissao = aFontes.Manifesto->Valor(u"DATAHORA_EMISSAO"_s).toDateTime().date();
    const int atual = pagamentos->RecNo();
    // A payment refused stays current, so the list shows which.
    for (int i = 0; i < pagamentos->RecordCount(); ++i) {
        pagamentos->MoverPara(i);
        // Components and instalments are read from the sets in TFontes while this payment row is
        // current.
        ConferirPagamento(*pagamentos, *aFontes.Componentes, *aFontes.Parcelas, emissao);
    }
    // This line is reached only when every payment passes; a refusal leaves the loop at the
    // failing row.
    pagamentos->MoverPara(atual);
}

} // namespace RegrasRodoviario
