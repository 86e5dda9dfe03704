#pragma once

#include <QByteArray>
#include <QString>

// What a manifest takes from the XML of an NF-e or a CT-e (the document
// alone or its processed form with the protocol): the access key, the
// municipality where the goods are unloaded, the value and the gross weight
// of the cargo. Used to add documents to a manifest without typing keys.
struct TDocumentoFiscalXML
{
    enum class TTipo
    {
        Nenhum, // not an NF-e nor a CT-e, or not well-formed XML
        NFe,
        CTe
    };

    TTipo Tipo = TTipo::Nenhum;
    QString Chave;        // 44 digits as the document states them (not checked here)
    int cMunDescarga = 0; // IBGE code; 0 when the document gives none
    QString UFDescarga;
    double Valor = 0;  // NF-e: the invoice total; CT-e: the value of the cargo
    double PesoKG = 0; // NF-e: the volumes' gross weight; CT-e: the cargo quantities in kg or tonnes

    // Reads aXml. Never throws: anything it cannot read gives Tipo Nenhum.
    // The unloading municipality of an NF-e is the delivery place when the
    // invoice has one, else the recipient's address; of a CT-e, the end of
    // the service.
    static TDocumentoFiscalXML Ler(const QByteArray& aXml);
};
