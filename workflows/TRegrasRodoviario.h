#pragma once

#include <QDate>
#include <QString>

class RecordSet;

// Today's rules of a road manifest that the tax administration refuses
// (predominant product, full load, payment of the freight, contracting
// parties, vehicle owner and carrier type, toll-voucher category, vehicle
// composition and plates, unit of the weight), checked on the rows of one
// manifest: those being edited (the editor's "Confirmar") or those stored
// (before a sending). Each check throws EKarvoDataException with the
// Portuguese message to show; nothing is changed.
namespace RegrasRodoviario {

// The record sets of one manifest, all of the editing family or all of the
// reading family: the manifest row is the current row of Manifesto, and each
// other record set shows the rows of its master's current row (the documents
// those of the current unloading municipality, the components and
// instalments those of the current payment). The cursors of Descarregamento
// and Pagamentos are moved while counting and put back.
struct TFontes
{
    const RecordSet* Manifesto = nullptr;
    const RecordSet* Carregamento = nullptr;
    RecordSet* Descarregamento = nullptr;
    const RecordSet* CTe = nullptr;
    const RecordSet* NFe = nullptr;
    const RecordSet* Reboques = nullptr;
    const RecordSet* CIOT = nullptr;
    const RecordSet* Contratantes = nullptr;
    const RecordSet* ValesPedagio = nullptr;
    RecordSet* Pagamentos = nullptr;
    const RecordSet* Componentes = nullptr;
    const RecordSet* Parcelas = nullptr;
};

// The number of documents of the whole manifest: the CT-e (emitter type 0)
// or the NF-e (emitter type 1) of every unloading municipality.
int ContarDocumentos(const TFontes& aFontes);

// The checks of the manifest's groups, in this order: carregamento posterior,
// carrier type and vehicle owner, predominant product, full load, TAC
// carrier, contracting parties, toll-voucher category, tractor without
// trailer, plates, unit of the weight. aCNPJEmitente is the document of the
// company that issues the manifest.
void ConferirManifesto(const TFontes& aFontes, const QString& aCNPJEmitente);

// The checks of one payment of the freight (the current row of aPagamento,
// its components and instalments): at least one component, components
// adding up to the contract, cash payments without instalments or advance,
// instalments of a payment in instalments, due dates not before aEmissao
// nor before the previous instalment, instalments plus advance adding up to
// the contract. Sums are compared to the cent.
void ConferirPagamento(const RecordSet& aPagamento, const RecordSet& aComponentes, const RecordSet& aParcelas,
                       const QDate& aEmissao);

// ConferirPagamento for every payment of the manifest.
void ConferirPagamentos(const TFontes& aFontes);

// A value in the form of the lists and messages ("1.000,00").
QString FormatarValor(double aValor);

} // namespace RegrasRodoviario
