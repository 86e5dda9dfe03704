#pragma once

#include <memory>

#include <QByteArray>

struct TMDFe;
struct TinfPagCollectionItem;
class TLeitor;

// Fills a manifest model from the text of a manifest, either a bare MDFe or a
// processed mdfeProc with its protocol. The reader is tolerant: it looks every
// group up by name, reads the fields it knows and leaves everything else at
// its initial value; it never validates the document.
//
// Collections are appended to, never cleared, so it is meant for a freshly
// created model. The model is not owned and must outlive the reader.
class TMDFeR
{
public:
    explicit TMDFeR(TMDFe& AOwner);
    ~TMDFeR();
    TMDFeR(const TMDFeR&) = delete;
    TMDFeR& operator=(const TMDFeR&) = delete;

    // Reads the text placed in Leitor().Arquivo into the model and returns
    // true. Throws EKarvoDFeException "Não encontrei o atributo: Id" when
    // infMDFe has no Id with digits, and "Não encontrei o atributo: versao"
    // when its version is missing or not a number (infMDFe.Id is already set
    // then, nothing else is read). Digits that do not form a valid date throw
    // the toolkit's conversion error; what was read before stays in the model.
    bool LerXml();

    // Reads a whole document that comes from outside the program: it is first
    // checked as XML (ConferirDocumentoMDFe: well formed, an MDFe or mdfeProc
    // of the MDF-e namespace with exactly one infMDFe; prefixed names read like
    // default ones), then read as LerXml does. Throws EKarvoDFeException with
    // the reason when the document is refused, and as LerXml.
    bool LerDocumento(const QByteArray& ADocumento);

    // Reads the payment group current at level nivel - 1 (infPag of the road
    // group, or of a payment event) into item: its fields, then its components
    // (Comp), instalments (infPrazo) and bank data (infBanc) at level nivel.
    void LerInfPag(int nivel, TinfPagCollectionItem& item);

    TLeitor& Leitor() { return *FLeitor; }
    TMDFe& MDFe() { return FMDFe; }

private:
    void LerIde();
    void LerEmit();
    void LerInfModal();
    void LerRodo();
    void LerAereo();
    void LerAquav();
    void LerFerrov();
    void LerInfDoc();
    void LerSeg();
    void LerProdPred();
    void LerTot();
    void LerLacresAutXML();
    void LerInfAdicRespTec();
    void LerInfMDFeSupl();
    void LerSignature();
    void LerProtocolo();

    TMDFe& FMDFe;
    std::unique_ptr<TLeitor> FLeitor;
    bool FVersao300 = false;
};
