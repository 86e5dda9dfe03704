/*
 * Row checks for the child tables of a manifest, and the age test of the access keys it lists.
 * Each Conferir function reads the current row through Texto and Valor, which turn null into empty
 * text or zero, and refuses through Recusar at the first rule that fails. Some checks also rewrite
 * columns of the row in place: documents go to capitals, the CIOT is trimmed, the key is
 * normalised, and the columns of unused bank forms are emptied.
 */
#include "workflows/TRegrasMDFE.h"

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TKarvoValidador.h"

using namespace Qt::Literals::StringLiterals;

namespace RegrasMDFE {

namespace {

// Null gives empty text and surrounding blanks are dropped, so a blank-only column counts as empty
// in every length check below.
QString Texto(const RecordSet& aRs, const QString& aColuna)
{
    const QVariant valor = aRs.Valor(aColuna);
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

// Null gives 0, so a missing amount fails the greater-than-zero checks.
double Valor(const RecordSet& aRs, const QString& aColuna)
{
    const QVariant valor = aRs.Valor(aColuna);
    return valor.isNull() ? 0.0 : valor.toDouble();
}

// An empty text passes, so callers that need content test for emptiness first.
bool SoDigitos(const QString& aTexto)
{
    for (const QChar c : aTexto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

[[noreturn]] void Recusar(const QString& aMensagem)
{
    throw EKarvoDataException(aMensagem);
}

// A CNPJ with letters is stored in capitals (punctuation kept): texts are
// compared with their letter case, and documents are looked up by equality.
void EmMaiusculas(RecordSet& aRs, const QString& aColuna)
{
    // The column is written only when upper-casing changes the text, so an already capitalised or
    // null value is left untouched.
    const QVariant valor = aRs.Valor(aColuna);
    if (!valor.isNull() && valor.toString() != valor.toString().toUpper())
        aRs.SetValor(aColuna, valor.toString().toUpper());
}

void ExigirDocumento(const QString& aDocumento)
{
    const QString erro = ConferirCPFouCNPJ(aDocumento);
    if (!erro.isEmpty())
        Recusar(erro);
}

// A document that is a CPF or CNPJ, or, for a foreign party, an identifier
// of aMinimo to 20 characters without blanks.
void ConferirDocumentoParte(RecordSet& aRs, const QString& aColuna, const QString& aVazio,
                            int aMinimoEstrangeiro, const QString& aMensagemEstrangeiro)
{
    // An empty document is refused with aVazio first. A foreign party (ESTRANGEIRO "S") skips the
    // CPF/CNPJ check and keeps its letter case. For example, a 4-character identifier passes with
    // a minimum of 2 but fails with a minimum of 5.
    const QString documento = Texto(aRs, aColuna);
    if (documento.isEmpty())
        Recusar(aVazio);
    if (Texto(aRs, u"ESTRANGEIRO"_s) == u"S"_s) {
        if (documento.size() < aMinimoEstrangeiro || documento.size() > 20 || documento.contains(u' '))
            Recusar(aMensagemEstrangeiro);
        return;
    }
    ExigirDocumento(documento);
    EmMaiusculas(aRs, aColuna);
}

void Esvaziar(RecordSet& aRs, const QStringList& aColunas)
{
    for (const QString& c : aColunas)
        if (!aRs.Valor(c).isNull())
            aRs.SetValor(c, QVariant());
}

} // namespace

QString Alfanumericos(const QString& aTexto)
{
    QString r;
    r.reserve(aTexto.size());
    // Upper-casing comes first, so lower-case letters of a CNPJ survive; punctuation, blanks and
    // letters outside A-Z are dropped.
    for (const QChar c : aTexto.toUpper())
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            r += c;
    return r;
}

QString ConferirCPFouCNPJ(const QString& aDocumento)
{
    const QString alfa = Alfanumericos(aDocumento);
    bool letra = false;
    for (const QChar c : alfa)
        letra = letra || c.isLetter();
    // Any letter, or 12 characters or more, sends the text to ConferirCNPJ. Eleven digits are
    // therefore checked as a CPF, and fourteen digits as a CNPJ.
    return (letra || alfa.size() >= 12) ? ConferirCNPJ(alfa) : ConferirCPF(alfa);
}

void ConferirCIOT(RecordSet& aRs)
{
    const QString ciot = Texto(aRs, u"CIOT"_s);
    // The code is optional, but when present it must be exactly 12 digits after trimming.
    if (!ciot.isEmpty() && (ciot.size() != 12 || !SoDigitos(ciot)))
        Recusar(u"Número do CIOT não é válido"_s);
    // Stored trimmed: the empty code is part of the key.
    if (aRs.Valor(u"CIOT"_s).isNull() || aRs.Valor(u"CIOT"_s).toString() != ciot)
        aRs.SetValor(u"CIOT"_s, ciot);
    // The responsible party's document is required, and either a CPF or a CNPJ is accepted.
    const QString documento = Texto(aRs, u"CNPJ"_s);
    if (documento.isEmpty())
        Recusar(u"Documento do Responsável inválido"_s);
    ExigirDocumento(documento);
    EmMaiusculas(aRs, u"CNPJ"_s);
}

void ConferirContratante(RecordSet& aRs)
{
    ConferirDocumentoParte(
        aRs, u"CNPJ"_s, u"Documento do Contratante inválido"_s, 2,
        u"A identificação do contratante estrangeiro deve ter de 2 a 20 caracteres, sem espaços."_s);
    const QString nome = Texto(aRs, u"XNOME"_s);
    if (!nome.isEmpty() && (nome.size() < 2 || nome.size() > 60))
        Recusar(u"A razão social ou nome do contratante deve ter de 2 a 60 caracteres."_s);
    // A contract number, when given, needs 2 to 20 characters and a positive global value. Without
    // a number, the global value is not checked.
    const QString contrato = Texto(aRs, u"NRO_CONTRATO"_s);
    if (!contrato.isEmpty()) {
        if (contrato.size() < 2 || contrato.size() > 20)
            Recusar(u"O número do contrato deve ter de 2 a 20 caracteres."_s);
        if (Valor(aRs, u"V_CONTRATO_GLOBAL"_s) <= 0)
            Recusar(u"Favor informar o valor global do contrato."_s);
    }
}

void ConferirValePedagio(RecordSet& aRs)
{
    // The supplier must be a CNPJ, so its alphanumerics go straight to ConferirCNPJ. The payer is
    // optional and may be a CPF or a CNPJ.
    const QString erro = ConferirCNPJ(Alfanumericos(Texto(aRs, u"CNPJFORN"_s)));
    if (!erro.isEmpty())
        Recusar(erro);
    EmMaiusculas(aRs, u"CNPJFORN"_s);
    const QString pagador = Texto(aRs, u"CNPJPG"_s);
    if (!pagador.isEmpty())
        ExigirDocumento(pagador);
    EmMaiusculas(aRs, u"CNPJPG"_s);
    const QString compra = Texto(aRs, u"NCOMPRA"_s);
    // The IDVPO is required and must be 1 to 20 digits; the emptiness test is needed because
    // SoDigitos alone accepts an empty text.
    if (compra.isEmpty() || compra.size() > 20 || !SoDigitos(compra))
        Recusar(u"O IDVPO (número do comprovante de compra) deve ter de 1 a 20 dígitos."_s);
    const QString tipo = Texto(aRs, u"TP_VALE_PED"_s);
    // An empty type is allowed; otherwise only "01" and "04" pass.
    if (!tipo.isEmpty() && tipo != u"01"_s && tipo != u"04"_s)
        Recusar(u"Tipo de vale-pedágio inválido: use 01 (TAG) ou 04 (Leitura de placa)."_s);
}

void ConferirPagamento(RecordSet& aRs)
{
    ConferirDocumentoParte(
        aRs, u"CNPJCPF"_s, u"Documento do Responsável inválido"_s, 5,
        u"A identificação do responsável estrangeiro deve ter de 5 a 20 caracteres, sem espaços."_s);
    const QVariant tipo = aRs.Valor(u"BANC_TIPO"_s);
    // Null maps to -1 so that it reaches the default branch without a refusal.
    switch (tipo.isNull() ? -1 : tipo.toInt()) {
    // For bank and agency, the lengths are measured on trimmed text. The other two forms' columns
    // are cleared, so only the chosen form stays stored.
    case 0: {
        const int banco = int(Texto(aRs, u"COD_BANCO"_s).size());
        const int agencia = int(Texto(aRs, u"COD_AGENCIA"_s).size());
        if (banco < 3 || banco > 5 || agencia < 1 || agencia > 10)
            Recusar(u"Favor informar o banco (3 a 5 caracteres) e a agência (1 a 10 caracteres)."_s);
        Esvaziar(aRs, {u"CNPJ_IPEF"_s, u"PIX"_s});
        break;
    }
    case 1: {
        // For a payment institution, only a valid CNPJ is accepted, not a CPF.
        const QString erro = ConferirCNPJ(Alfanumericos(Texto(aRs, u"CNPJ_IPEF"_s)));
        if (!erro.isEmpty())
            Recusar(erro);
        EmMaiusculas(aRs, u"CNPJ_IPEF"_s);
        Esvaziar(aRs, {u"COD_BANCO"_s, u"COD_AGENCIA"_s, u"PIX"_s});
        break;
    }
    case 2: {
        const int pix = int(Texto(aRs, u"PIX"_s).size());
        if (pix < 2 || pix > 60)
            Recusar(u"Favor informar a chave PIX (2 a 60 caracteres)."_s);
        Esvaziar(aRs, {u"COD_BANCO"_s, u"COD_AGENCIA"_s, u"CNPJ_IPEF"_s});
        break;
    }
    default:
        // Only the three forms exist; the required-field check names an empty one.
        if (!tipo.isNull())
            Recusar(u"Favor informar o banco (3 a 5 caracteres) e a agência (1 a 10 caracteres)."_s);
    }
    // This runs after the bank-form check, so a row with a bad form is refused for that before its
    // contract value is looked at.
    if (Valor(aRs, u"V_CONTRATO"_s) <= 0)
        Recusar(u"Favor informar o valor total do contrato."_s);
}

void ConferirComponentePagamento(RecordSet& aRs)
{
    if (Valor(aRs, u"V_COMP"_s) <= 0)
        Recusar(u"O valor do componente deve ser maior que zero."_s);
    // Type "99" also needs a description of 2 to 60 characters.
    if (Texto(aRs, u"TP_COMP"_s) == u"99"_s) {
        const int descricao = int(Texto(aRs, u"X_COMP"_s).size());
        if (descricao < 2 || descricao > 60)
            Recusar(u"Favor informar a descrição do componente do tipo Outros."_s);
    }
}

void ConferirParcela(RecordSet& aRs)
{
    // A null or unparsable date converts to an invalid QDate, so a missing date and a zero or
    // negative value give the same message.
    if (!aRs.Valor(u"D_VENC"_s).toDate().isValid() || Valor(aRs, u"V_PARCELA"_s) <= 0)
        Recusar(u"Favor informar o vencimento e o valor da parcela."_s);
}

void ConferirChaveDocumento(RecordSet& aRs, const QString& aModelo, const QDate& aHoje)
{
    // The key is written back only when normalising changes it, so the value stored is the value
    // validated.
    const QString chave = ChaveDoTexto(aRs.Valor(u"ID_CHAVE"_s).toString());
    if (aRs.Valor(u"ID_CHAVE"_s).toString() != chave)
        aRs.SetValor(u"ID_CHAVE"_s, chave);
    // The model sits in characters 21-22. A key checked against "55" that carries "57" is
    // therefore refused even when ChaveAcessoValida accepts it.
    if (chave.size() != 44 || !ChaveAcessoValida(chave) || chave.mid(20, 2) != aModelo)
        Recusar(u"Chave de acesso inválida: %1"_s.arg(chave));
    const TIdadeChave idade = ConferirIdadeChave(chave, aHoje);
    // Only Antiga refuses here. A key at exactly 6 months passes, and its NoLimite message is not
    // used by this function.
    if (idade.Situacao == TIdadeChave::Antiga)
        Recusar(idade.Mensagem);
}

TIdadeChave ConferirIdadeChave(const QString& aChave, const QDate& aReferencia)
{
    TIdadeChave r;
    bool okAno = false;
    bool okMes = false;
    const int ano = 2000 + aChave.mid(2, 2).toInt(&okAno);
    const int mes = aChave.mid(4, 2).toInt(&okMes);
    // If YY or MM is not numeric, the month is outside 1-12, or the reference date is invalid, the
    // default is returned: Aceita, 0 months, code 0, no message.
    if (!okAno || !okMes || mes < 1 || mes > 12 || !aReferencia.isValid())
        return r;
    // Counting year*12+month ignores days. A key of month 01 checked in month 07 of the same year
    // gives 6 (NoLimite), and in month 08 gives 7 (Antiga). A key dated after the reference gives
    // a negative count and stays Aceita.
    r.Meses = (aReferencia.year() * 12 + aReferencia.month()) - (ano * 12 + mes);
    const QString modelo = aChave.mid(20, 2);
    // Any model other than "57" and "55" gets 520.
    r.Codigo = modelo == u"57"_s ? 518 : modelo == u"55"_s ? 519 : 520;
    const QString mesTexto = aChave.mid(4, 2);
    const QString anoTexto = QString::number(ano);
    if (r.Meses > 6) {
        r.Situacao = TIdadeChave::Antiga;
        r.Mensagem = u"A chave %1 é de %2/%3, mais de 6 meses antes do envio; a SEFAZ rejeita o MDF-e (%4)."_s
                         .arg(aChave, mesTexto, anoTexto)
                         .arg(r.Codigo);
    } else if (r.Meses == 6) {
        r.Situacao = TIdadeChave::NoLimite;
        r.Mensagem =
            u"A chave %1 é de %2/%3, no limite de 6 meses; a SEFAZ pode rejeitar o MDF-e (%4). Deseja "
            u"enviar mesmo assim ?"_s.arg(aChave, mesTexto, anoTexto)
                .arg(r.Codigo);
    }
    return r;
}

} // namespace RegrasMDFE
