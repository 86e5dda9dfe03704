/*
 * Builds the protMDFe text of a processed manifest from a TProcMDFe, passing each field value
 * through Elemento so the text is escaped. AlertarCaractereProibido scans a generator's whole
 * output for the first character that XML does not allow and records one alert for it.
 */
#include "mdfe/io/ProtocoloMDFe.h"

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Only the value is escaped; the tag name is inserted as given and must already be a valid name.
QString Elemento(const QString& tag, const QString& valor)
{
    return u"<"_s + tag + u">"_s + EscaparXML(valor) + u"</"_s + tag + u">"_s;
}
} // namespace

QString TextoProtocoloMDFe(const TProcMDFe& p, const QString& atributoVersao, int codigoUF, bool comFuso)
{
    QString dhRecbto;
    // An invalid reception time leaves dhRecbto empty, so the element is written as
    // <dhRecbto></dhRecbto>.
    if (p.dhRecbto.isValid())
        dhRecbto = comFuso ? DataHoraXMLPropria(p.dhRecbto, codigoUF)
                           : p.dhRecbto.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    // Elements are written in this fixed order, and every one appears even when its value is
    // empty.
    return u"<protMDFe "_s + atributoVersao + u"><infProt>"_s + Elemento(u"tpAmb"_s, ParaCodigo(p.tpAmb)) +
           Elemento(u"verAplic"_s, p.verAplic) + Elemento(u"chMDFe"_s, p.chMDFe) +
           Elemento(u"dhRecbto"_s, dhRecbto) + Elemento(u"nProt"_s, p.nProt) +
           Elemento(u"digVal"_s, p.digVal) + Elemento(u"cStat"_s, QString::number(p.cStat)) +
           Elemento(u"xMotivo"_s, p.xMotivo) + u"</infProt></protMDFe>"_s;
}

void AlertarCaractereProibido(TGerador& gerador)
{
    const qsizetype p = PosicaoCaractereProibidoXML(gerador.ArquivoFormatoXML);
    if (p < 0)
        return;
    // The code is upper-case hex padded to four digits, and the position is 1-based. For example,
    // code 0x1B found at index 9 gives "U+001B" and position 10.
    const QString codigo =
        QString::number(gerador.ArquivoFormatoXML.at(p).unicode(), 16).toUpper().rightJustified(4, u'0');
    gerador.wAlerta(u"XR07"_s, u"XML"_s, u"Documento"_s,
                    u"Caractere U+%1 não permitido em XML na posição %2"_s.arg(codigo).arg(p + 1));
}
