#pragma once

#include <QDate>
#include <QString>

class RecordSet;

// Rules a manifest's rows must pass before they are stored, and the age
// check of the access keys it lists. Each Conferir... throws
// EKarvoDataException with the Portuguese message to show; the row is left
// as it was (the record set keeps it in insert or edit state).
namespace RegrasMDFE {

// Upper case, only "0"-"9" and "A"-"Z".
QString Alfanumericos(const QString& aTexto);

// Empty when aDocumento (a CPF or a CNPJ, with or without punctuation) is
// valid, otherwise the validator's message: its alphanumerics are checked as
// a CNPJ when they hold a letter or 12 characters or more, else as a CPF.
QString ConferirCPFouCNPJ(const QString& aDocumento);

// MDFE_CIOT: the code empty or 12 digits; the responsible party's document.
void ConferirCIOT(RecordSet& aRs);
// MDFE_CONTRATANTES: document or foreign identifier, name, contract.
void ConferirContratante(RecordSet& aRs);
// MDFE_VALEPEDAGIO: supplier and payer documents, IDVPO, voucher type.
void ConferirValePedagio(RecordSet& aRs);
// MDFE_PAG: responsible party, the chosen bank form (the columns of the
// other forms are emptied) and the contract value.
void ConferirPagamento(RecordSet& aRs);
// MDFE_PAG_COMP: value, and the description of the type Outros.
void ConferirComponentePagamento(RecordSet& aRs);
// MDFE_PAG_PRAZO: due date and value.
void ConferirParcela(RecordSet& aRs);
// MDFE_CTE (aModelo "57") and MDFE_NFE ("55"): ID_CHAVE becomes its
// alphanumerics and must be a valid key of that model and not too old on
// aHoje (see ConferirIdadeChave; a key at the limit passes).
void ConferirChaveDocumento(RecordSet& aRs, const QString& aModelo, const QDate& aHoje);

// Age of a listed access key against the date of the sending.
struct TIdadeChave
{
    enum TSituacao
    {
        Aceita,   // below 6 months, or dated after aReferencia
        NoLimite, // exactly 6 months: the tax administration may refuse it
        Antiga    // more than 6 months: refused
    };
    TSituacao Situacao = Aceita;
    int Meses = 0;
    int Codigo = 0;   // 518 CT-e, 519 NF-e, 520 MDF-e
    QString Mensagem; // the refusal, or the question at the limit; empty when accepted
};
// The key's month is its characters 3-6 (year 2000 + YY, month MM); the age
// is the number of calendar months from it to aReferencia.
TIdadeChave ConferirIdadeChave(const QString& aChave, const QDate& aReferencia);

} // namespace RegrasMDFE
