/*
 * Produces the processed manifest text, an mdfeProc element holding the signed manifest followed
 * by its protocol, through a TGerador that the writer owns. When the protocol group has neither
 * XML_MDFe nor XML_Prot, GerarXML first gathers them. The manifest file gives the manifest text
 * and its key. The protocol comes from a receipt-query answer, a status-query answer or the
 * group's own fields, depending on which paths are set. Each failure is recorded as an alert in
 * the generator, and a pending alert suppresses the output.
 */
#include "mdfe/io/TProcMDFeW.h"

#include <optional>

#include <QFile>
#include <QRegularExpression>

#include "mdfe/io/ProtocoloMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;
using enum TpcnTipoCampo;

namespace {

const QString NAME_SPACE_MDFE = u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;

// Text of a file in UTF-8; no value when the file cannot be read.
std::optional<QString> LerArquivo(const QString& caminho)
{
    // An empty path gives no value before QFile is used, and an unreadable file gives none either;
    // an existing empty file gives an empty string.
    if (caminho.isEmpty())
        return std::nullopt;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

// Value of the first Id attribute that starts with "MDFe", without the prefix.
QString ChaveDoManifesto(const QString& xml)
{
    // Accepts spaces around the equals sign and either quote character; for Id="MDFeABC" the
    // capture is ABC. The \b word boundary keeps a name that only ends in Id, such as xId, from
    // matching.
    static const QRegularExpression id(u"\\bId\\s*=\\s*[\"']MDFe([^\"']*)[\"']"_s);
    const QRegularExpressionMatch m = id.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Wraps valor as it stands, with no escaping: Elemento("nProt", "123") gives <nProt>123</nProt>.
QString Elemento(const QString& tag, const QString& valor)
{
    return u"<"_s + tag + u">"_s + valor + u"</"_s + tag + u">"_s;
}

} // namespace

TProcMDFeW::TProcMDFeW(TProcMDFe& procMDFe) : FProc(procMDFe), FGerador(std::make_unique<TGerador>()) {}

TProcMDFeW::~TProcMDFeW() = default;

bool TProcMDFeW::GerarXML()
{
    TGerador& g = *FGerador;
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();

    // Gathering runs only when both texts are empty; if either one is already set, nothing is
    // gathered and the output below needs both.
    if (FProc.XML_MDFe.isEmpty() && FProc.XML_Prot.isEmpty()) {
        FProc.nProt.clear();
        const std::optional<QString> xmlMDFe = LerArquivo(FProc.PathMDFe);
        if (!xmlMDFe)
            g.wAlerta(u"XR04"_s, u"MDFe"_s, u"MDFe"_s, u"Arquivo não encontrado"_s);
        FProc.chMDFe = ChaveDoManifesto(xmlMDFe.value_or(QString()));
        if (FProc.chMDFe.isEmpty())
            g.wAlerta(u"XR01"_s, u"ID/MDFe"_s, u"Numero da chave do MDFe"_s, u"Nenhum valor informado"_s);

        const bool temRecibo = !FProc.PathRetConsReciMDFe.isEmpty();
        const bool temSituacao = !FProc.PathRetConsSitMDFe.isEmpty();
        QString protocolo;
        bool camposProprios = false;

        if (!temRecibo && !temSituacao) {
            if (!FProc.chMDFe.isEmpty() || !FProc.nProt.isEmpty())
                camposProprios = true;
            else
                g.wAlerta(u"XR06"_s, u"RECIBO/SITUAÇÃO"_s, u"RECIBO/SITUAÇÃO"_s, u"Arquivo não encontrado"_s);
        } else if (temRecibo && !temSituacao) {
            const std::optional<QString> recibo = LerArquivo(FProc.PathRetConsReciMDFe);
            if (!recibo) {
                g.wAlerta(u"XR06"_s, u"PROTOCOLO"_s, u"PROTOCOLO"_s, u"Arquivo não encontrado"_s);
            } else {
                TLeitor leitor;
                leitor.setArquivo(*recibo);
                // Walks the protMDFe groups by item number from 1 until rExtrai gives an empty
                // text, stopping at the first group whose chMDFe equals the manifest's key and
                // whose nProt is set.
                for (int item = 1;; ++item) {
                    const QString grupo = leitor.rExtrai(1, u"protMDFe"_s, QString(), item);
                    if (grupo.isEmpty())
                        break;
                    const QString chave = leitor.rCampo(tcStr, u"chMDFe"_s).toString();
                    const QString nProt = leitor.rCampo(tcStr, u"nProt"_s).toString();
                    if (chave == FProc.chMDFe && !nProt.isEmpty()) {
                        FProc.nProt = nProt;
                        protocolo = grupo;
                        // A match clears every alert raised so far in this call, including the
                        // XR01 added for each earlier group that did not match.
                        g.ListaDeAlertas.clear();
                        break;
                    }
                    g.wAlerta(u"XR01"_s, u"PROTOCOLO/MDFe"_s, u"Numero do protocolo"_s,
                              u"Nenhum valor informado"_s);
                }
            }
        } else if (temSituacao && !temRecibo) {
            const std::optional<QString> situacao = LerArquivo(FProc.PathRetConsSitMDFe);
            if (!situacao) {
                g.wAlerta(u"XR06"_s, u"SITUAÇÃO"_s, u"SITUAÇÃO"_s, u"Arquivo não encontrado"_s);
            } else {
                const QString& t = *situacao;
                // A cancelled manifest (101) answers with the cancellation
                // protocol; otherwise the approval protocol counts.
                const QString cStat = TextoEntre(t, u"<cStat>"_s, u"</cStat>"_s).trimmed();
                const QString parte = cStat != u"101"_s ? TextoEntre(t, u"<infProt"_s, u"</infProt>"_s)
                                                        : TextoEntre(t, u"<infCanc"_s, u"</infCanc>"_s);
                auto noTodo = [&](const QString& tag) {
                    return Elemento(tag, TextoEntre(t, u"<"_s + tag + u">"_s, u"</"_s + tag + u">"_s));
                };
                auto naParte = [&](const QString& tag) {
                    return Elemento(tag, TextoEntre(parte, u"<"_s + tag + u">"_s, u"</"_s + tag + u">"_s));
                };
                // The protocol is rebuilt with its elements in a fixed order; dhRecbto and nProt
                // come from the part chosen above, and every other value comes from the whole
                // answer.
                protocolo = u"<protMDFe versao=\""_s + FProc.Versao + u"\"><infProt>"_s + noTodo(u"tpAmb"_s) +
                            noTodo(u"verAplic"_s) + noTodo(u"chMDFe"_s) + naParte(u"dhRecbto"_s) +
                            naParte(u"nProt"_s) + noTodo(u"digVal"_s) + noTodo(u"cStat"_s) +
                            noTodo(u"xMotivo"_s) + u"</infProt></protMDFe>"_s;
            }
        }

        if (camposProprios) {
            // The state of the manifest (first digits of its key) gives the
            // time zone of the reception time.
            protocolo = TextoProtocoloMDFe(FProc, u"versao=\""_s + FProc.Versao + u"\""_s,
                                           ChaveDoTexto(FProc.chMDFe).left(2).toInt(), true);
        }

        FProc.XML_MDFe = xmlMDFe.value_or(QString());
        FProc.XML_Prot = protocolo;
    }

    if (g.ListaDeAlertas.isEmpty() && !FProc.XML_MDFe.isEmpty() && !FProc.XML_Prot.isEmpty()) {
        const bool identar = g.Opcoes.IdentarXML;
        // Indentation is switched off only for the XML declaration and restored right after, so
        // the caller's setting governs the rest of the text.
        g.Opcoes.IdentarXML = false;
        g.wGrupo(u"?xml version=\"1.0\" encoding=\"UTF-8\"?"_s, QString(), false);
        g.Opcoes.IdentarXML = identar;
        g.wGrupo(u"mdfeProc versao=\""_s + FProc.Versao + u"\" "_s + NAME_SPACE_MDFE, QString());
        // Only the MDFe element is copied, from "<MDFe xmlns" through its closing tag; 7 is the
        // length of "</MDFe>". For inicio 40 and fim 900 the copy is mid(40, 867). The closing tag
        // is searched from inicio, so one before the opening tag is not taken. Without either
        // marker the manifest is left out and only the protocol follows.
        const qsizetype inicio = FProc.XML_MDFe.indexOf(u"<MDFe xmlns"_s);
        const qsizetype fim = FProc.XML_MDFe.indexOf(u"</MDFe>"_s, inicio < 0 ? 0 : inicio);
        if (inicio >= 0 && fim >= 0)
            g.wTexto(FProc.XML_MDFe.mid(inicio, fim + 7 - inicio));
        g.wTexto(FProc.XML_Prot);
        g.wGrupo(u"/mdfeProc"_s);
        AlertarCaractereProibido(g);
    }

    return g.ListaDeAlertas.isEmpty();
}
