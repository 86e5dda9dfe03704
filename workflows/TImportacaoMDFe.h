#pragma once

#include <QString>

class TdtmMDFE;
struct TMDFe;

// A manifest composed elsewhere (an ERP's JSON, a document read back) stored
// as a new manifest of the current company in state "A", exactly as the
// editor's "Confirmar" stores one: every row goes through the editing record
// sets of the data module with their new-row defaults, rules and required-
// field checks, the checks of "Confirmar" run on the whole, and the number
// is drawn (largest plus one within company and series) inside the one
// transaction that writes the manifest and every child row.
//
// Refusals throw EKarvoOperacaoRecusada with a Portuguese message that starts
// with the field of the model at fault (for example
// "infDoc.infMunDescarga[0].infCTe[1]: Chave de acesso inválida"); nothing is
// written then and the editing family is left empty.
//
// Taken from the document: route, vehicle and trailers, owner, drivers,
// CIOT, contracting parties, toll vouchers, payments with components and
// instalments, unloading municipalities with their CT-e or NF-e and units,
// seals, insurance, download parties, totals, predominant product and full-
// load points, additional information, start of the trip. Decided by the
// system as for a manifest typed in the editor: number (the document's nMDF
// is not used), series (the company's, or the one given), issue date (now),
// environment and emitter (the company's).
class TImportacaoMDFe
{
public:
    struct TResultado
    {
        int ID_MDFE = 0;
        int ID_SERIE = 0;
    };

    explicit TImportacaoMDFe(TdtmMDFE& aDtm) : FDtm(aDtm) {}

    // Stores aMDFe; see above. Database errors of the write are refused the
    // same way, with the database's message.
    TResultado Importar(const TMDFe& aMDFe);

private:
    void Preencher(const TMDFe& aMDFe);
    TdtmMDFE& FDtm;
};
