/*
 * Extracts from NF-e or CT-e XML the key, unloading place, value and weight in one forward pass
 * with QXmlStreamReader. A stack of open element names gives each leaf its parent and tells
 * whether it lies inside infProt. Leaf values are written into the result as they appear or held
 * in locals. After the pass, the NF-e unloading place and the fallback to the protocol key are
 * settled.
 */
#include "workflows/TDocumentoFiscalXML.h"

#include <QStringList>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty or unparseable text yields 0 instead of failing the read.
double Numero(const QString& aTexto)
{
    bool ok = false;
    const double v = aTexto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Example: an Id of "NFe" followed by 44 digits gives the 44 digits. An Id without the prefix
// gives an empty key, which later falls back to the protocol key.
QString ChaveDoId(const QString& aId, const QString& aPrefixo)
{
    return aId.startsWith(aPrefixo) ? aId.mid(aPrefixo.size()) : QString();
}

} // namespace

TDocumentoFiscalXML TDocumentoFiscalXML::Ler(const QByteArray& aXml)
{
    TDocumentoFiscalXML r;
    QXmlStreamReader xml(aXml);
    QStringList caminho;
    QString chaveProtocolo;
    int munEntrega = 0;
    QString ufEntrega;
    int munDestinatario = 0;
    QString ufDestinatario;
    // CT-e cargo quantity: the unit code comes before the quantity.
    QString unidadeCarga;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!caminho.isEmpty())
                caminho.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString nome = xml.name().toString();
        // The parent is taken before the current name is pushed, so it is the enclosing element.
        const QString pai = caminho.isEmpty() ? QString() : caminho.last();
        caminho << nome;

        // Tipo is set when infNFe or infCte starts. Until then, leaves reach neither branch below
        // except a protocol key.
        if (nome == u"infNFe"_s) {
            r.Tipo = TTipo::NFe;
            r.Chave = ChaveDoId(xml.attributes().value(u"Id"_s).toString(), u"NFe"_s);
            continue;
        }
        if (nome == u"infCte"_s) {
            r.Tipo = TTipo::CTe;
            r.Chave = ChaveDoId(xml.attributes().value(u"Id"_s).toString(), u"CTe"_s);
            continue;
        }
        const bool folha = nome == u"chNFe"_s || nome == u"chCTe"_s || nome == u"cMun"_s || nome == u"UF"_s ||
                           nome == u"vNF"_s || nome == u"pesoB"_s || nome == u"cMunFim"_s ||
                           nome == u"UFFim"_s || nome == u"vCarga"_s || nome == u"cUnid"_s ||
                           nome == u"qCarga"_s;
        if (!folha)
            continue;
        // readElementText moves past the leaf's end tag, so no EndElement token arrives for it.
        // SkipChildElements drops any children the leaf has.
        const QString texto = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        caminho.removeLast(); // readElementText consumed the end element
        // Keys inside infProt are kept only as the fallback used when the Id attribute gave no
        // key.
        const bool emProtocolo = caminho.contains(u"infProt"_s);

        if ((nome == u"chNFe"_s || nome == u"chCTe"_s) && emProtocolo)
            chaveProtocolo = texto;
        else if (r.Tipo == TTipo::NFe) {
            // Each value counts only under its expected parent. pesoB adds up over all vol
            // elements, e.g. volumes of 10.5 and 4 give 14.5.
            if (pai == u"entrega"_s && nome == u"cMun"_s)
                munEntrega = texto.toInt();
            else if (pai == u"entrega"_s && nome == u"UF"_s)
                ufEntrega = texto;
            else if (pai == u"enderDest"_s && nome == u"cMun"_s)
                munDestinatario = texto.toInt();
            else if (pai == u"enderDest"_s && nome == u"UF"_s)
                ufDestinatario = texto;
            else if (pai == u"ICMSTot"_s && nome == u"vNF"_s)
                r.Valor = Numero(texto);
            else if (pai == u"vol"_s && nome == u"pesoB"_s)
                r.PesoKG += Numero(texto);
        } else if (r.Tipo == TTipo::CTe) {
            // cUnid is remembered for the qCarga that follows it in the same infQ. Example: cUnid
            // 02 and qCarga 1.5 add 1500 kg.
            if (pai == u"ide"_s && nome == u"cMunFim"_s)
                r.cMunDescarga = texto.toInt();
            else if (pai == u"ide"_s && nome == u"UFFim"_s)
                r.UFDescarga = texto;
            else if (pai == u"infCarga"_s && nome == u"vCarga"_s)
                r.Valor = Numero(texto);
            else if (pai == u"infQ"_s && nome == u"cUnid"_s)
                unidadeCarga = texto;
            else if (pai == u"infQ"_s && nome == u"qCarga"_s) {
                // 01 kilograms, 02 tonnes; volumes and units weigh nothing here.
                if (unidadeCarga == u"01"_s)
                    r.PesoKG += Numero(texto);
                else if (unidadeCarga == u"02"_s)
                    r.PesoKG += Numero(texto) * 1000;
            }
        }
    }
    // A reader error, or a document with neither infNFe nor infCte, discards everything gathered
    // and returns the default result with Tipo Nenhum.
    if (xml.hasError() || r.Tipo == TTipo::Nenhum)
        return {};
    if (r.Chave.isEmpty())
        r.Chave = chaveProtocolo;
    if (r.Tipo == TTipo::NFe) {
        // The delivery place wins only when its municipality code is positive. With entrega absent
        // or cMun 0, both municipality and UF come from enderDest.
        r.cMunDescarga = munEntrega > 0 ? munEntrega : munDestinatario;
        r.UFDescarga = munEntrega > 0 ? ufEntrega : ufDestinatario;
    }
    return r;
}
