/*
 * Builds the request XML of the manifest web services and reads their replies. Each request writer
 * goes through AbrirRaiz, which clears its generator and opens the root with the namespace and
 * version. It then writes its fields, closes the root and reports whether any alert was raised.
 * Each reply reader works on text already in its TLeitor: it extracts the root at level 1, then
 * its fields and the groups at level 2 below it. The consultation reply also splits out the
 * processed events it carries and gives each one to its own event reader.
 */
#include "fiscal/TMDFeMensagens.h"

#include <QRegularExpression>

#include "fiscal/TEventoMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// The default namespace that AbrirRaiz puts on every request root.
const QString NamespaceMDFe = u"http://www.portalfiscal.inf.br/mdfe"_s;

QString LerTexto(TLeitor& l, const QString& ATag)
{
    return l.rCampo(TpcnTipoCampo::tcStr, ATag).toString();
}

int LerInteiro(TLeitor& l, const QString& ATag)
{
    // The 64-bit value from the tcInt conversion is narrowed to int for fields such as cStat, cUF
    // and tMed.
    return static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, ATag).toLongLong());
}

TpcnTipoAmbiente LerAmbiente(TLeitor& l)
{
    return DeCodigo<TpcnTipoAmbiente>(LerTexto(l, u"tpAmb"_s));
}

// The contents of the procEventoMDFe wrappers directly inside aTexto. The
// authorizer puts each whole processed event (itself a procEventoMDFe) in a
// wrapper of the reply; older replies put the event and its answer straight
// in the wrapper. Wrappers are matched by depth, so both forms give one
// content per event.
QStringList ConteudosProcEvento(const QString& aTexto)
{
    // Capture 1 is the slash of a closing tag and capture 2 the slash of a self-closing one. The
    // optional prefix also matches a namespace-qualified tag, and \b keeps a longer name such as
    // procEventoMDFeX from matching.
    static const QRegularExpression marca(u"<(/?)(?:\\w+:)?procEventoMDFe\\b[^>]*?(/?)>"_s);
    QStringList conteudos;
    int profundidade = 0;
    qsizetype inicio = 0;
    for (auto it = marca.globalMatch(aTexto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A self-closing wrapper holds nothing and leaves the depth as it is.
        if (!m.captured(2).isEmpty())
            continue; // an empty element
        if (m.captured(1).isEmpty()) {
            // Only the outermost opening tag marks where a content starts; nested wrappers just
            // raise the depth.
            if (profundidade++ == 0)
                inicio = m.capturedEnd();
        } else if (profundidade > 0 && --profundidade == 0) {
            // The content runs from the end of the outermost opening tag to the start of its
            // matching closing tag. Example:
            // <procEventoMDFe><procEventoMDFe>A</procEventoMDFe></procEventoMDFe> takes the depth
            // 1, 2, 1, 0 and gives the single content <procEventoMDFe>A</procEventoMDFe>.
            conteudos.append(aTexto.mid(inicio, m.capturedStart() - inicio));
        }
    }
    return conteudos;
}

// Reads the protocol held in the reader's current group (a protMDFe).
void LerProtocolo(TLeitor& l, TProtMDFeCollectionItem& p, int ANivel)
{
    // The whole group text is kept even when infProt is missing and no other field gets read.
    p.XMLprotMDFe = l.Grupo;
    // infProt sits one level below the protMDFe group, which is at ANivel.
    if (l.rExtrai(ANivel + 1, u"infProt"_s).isEmpty())
        return;
    p.tpAmb = LerAmbiente(l);
    p.verAplic = LerTexto(l, u"verAplic"_s);
    p.chMDFe = LerTexto(l, u"chMDFe"_s);
    p.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRecbto"_s).toDateTime();
    p.nProt = LerTexto(l, u"nProt"_s);
    p.digVal = LerTexto(l, u"digVal"_s);
    p.cStat = LerInteiro(l, u"cStat"_s);
    p.xMotivo = LerTexto(l, u"xMotivo"_s);
}
} // namespace

TMensagemMDFe::TMensagemMDFe() : FGerador(std::make_unique<TGerador>()) {}
TMensagemMDFe::~TMensagemMDFe() = default;

void TMensagemMDFe::AbrirRaiz(const QString& ARaiz)
{
    // Clearing the text and alerts first lets a writer generate again without keeping the output
    // or alerts of an earlier call.
    FGerador->ArquivoFormatoXML.clear();
    FGerador->ListaDeAlertas.clear();
    FGerador->wGrupo(ARaiz + u" xmlns=\""_s + NamespaceMDFe + u"\" versao=\""_s + Versao + u"\""_s);
}

bool TConsStatServ::GerarXML()
{
    AbrirRaiz(u"consStatServMDFe"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"DP03"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(tpAmb),
                     u"Identificação do Ambiente"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"DP04"_s, u"xServ"_s, 6, 6, 1, u"STATUS"_s,
                     u"Descrição do serviço"_s);
    FGerador->wGrupo(u"/consStatServMDFe"_s);
    // Any alert raised while these fields were written makes this false.
    return FGerador->ListaDeAlertas.isEmpty();
}

bool TConsReciMDFe::GerarXML()
{
    AbrirRaiz(u"consReciMDFe"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"BP03"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(tpAmb),
                     u"Identificação do Ambiente"_s);
    FGerador->wCampo(TpcnTipoCampo::tcEsp, u"BP04"_s, u"nRec"_s, 15, 15, 1, nRec, u"Numero do recibo"_s);
    FGerador->wGrupo(u"/consReciMDFe"_s);
    return FGerador->ListaDeAlertas.isEmpty();
}

bool TConsSitMDFe::GerarXML()
{
    AbrirRaiz(u"consSitMDFe"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"CP03"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(tpAmb),
                     u"Identificação do Ambiente"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"CP04"_s, u"xServ"_s, 9, 9, 1, u"CONSULTAR"_s,
                     u"Descrição do serviço"_s);
    // The key is written first and checked afterwards. An invalid key still produces a chMDFe
    // element, but it also adds an alert that makes GerarXML return false.
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"CP05"_s, u"chMDFe"_s, 44, 44, 1, ChaveDoTexto(chMDFe),
                     u"Chave do MDFe"_s);
    if (!ChaveAcessoValida(chMDFe))
        FGerador->wAlerta(u"CP05"_s, u"chMDFe"_s, u"Chave do MDFe"_s, u"Chave do MDFe inválida"_s);
    FGerador->wGrupo(u"/consSitMDFe"_s);
    return FGerador->ListaDeAlertas.isEmpty();
}

bool TConsMDFeNaoEnc::GerarXML()
{
    AbrirRaiz(u"consMDFeNaoEnc"_s);
    // The service's description carries an accent that must travel as it is.
    const bool acentos = FGerador->Opcoes.RetirarAcentos;
    // Accent removal is switched off only around these fields and then set back, so the
    // generator's setting is left as it was found.
    FGerador->Opcoes.RetirarAcentos = false;
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"CP03"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(tpAmb),
                     u"Identificação do Ambiente"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"CP04"_s, u"xServ"_s, 24, 24, 1, u"CONSULTAR NÃO ENCERRADOS"_s,
                     u"Descrição do serviço"_s);
    // Letters are kept along with digits, so an alphanumeric CNPJ is not cut down to its digits.
    FGerador->wCampoCNPJCPF(u"CP05"_s, u"CP05a"_s, ManterAlfanumericos(CNPJCPF));
    FGerador->Opcoes.RetirarAcentos = acentos;
    FGerador->wGrupo(u"/consMDFeNaoEnc"_s);
    return FGerador->ListaDeAlertas.isEmpty();
}

bool TDistDFeInt::GerarXML()
{
    AbrirRaiz(u"distDFeInt"_s);
    FGerador->wCampo(TpcnTipoCampo::tcStr, u"A03"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(tpAmb),
                     u"Identificação do Ambiente"_s);
    FGerador->wCampoCNPJCPF(u"A04"_s, u"A05"_s, ManterAlfanumericos(CNPJCPF));
    // With no NSU, the request asks for the documents after ultNSU (distNSU); with an NSU, it asks
    // for that exact one (consNSU). Both values lose their non-digits and are padded on the left
    // to 15 digits, so "1234" becomes "000000000001234".
    if (NSU.isEmpty()) {
        FGerador->wGrupo(u"distNSU"_s);
        FGerador->wCampo(TpcnTipoCampo::tcStr, u"A07"_s, u"ultNSU"_s, 15, 15, 1,
                         PreencherEsquerda(ManterDigitos(ultNSU), 15, u'0'), u"Último NSU recebido"_s);
        FGerador->wGrupo(u"/distNSU"_s);
    } else {
        FGerador->wGrupo(u"consNSU"_s);
        FGerador->wCampo(TpcnTipoCampo::tcStr, u"A09"_s, u"NSU"_s, 15, 15, 1,
                         PreencherEsquerda(ManterDigitos(NSU), 15, u'0'), u"NSU"_s);
        FGerador->wGrupo(u"/consNSU"_s);
    }
    FGerador->wGrupo(u"/distDFeInt"_s);
    return FGerador->ListaDeAlertas.isEmpty();
}

TRetornoMDFe::TRetornoMDFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetornoMDFe::~TRetornoMDFe() = default;

bool TretEnvMDFe::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        // Extracting the root at level 1 makes it the reader's current group, and the fields below
        // are read from it.
        if (l.rExtrai(1, u"retEnviMDFe"_s).isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        cUF = LerInteiro(l, u"cUF"_s);
        verAplic = LerTexto(l, u"verAplic"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        // infRec is optional; when it is missing, the receipt fields keep whatever they held.
        if (!l.rExtrai(2, u"infRec"_s).isEmpty()) {
            infRec.nRec = LerTexto(l, u"nRec"_s);
            infRec.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRecbto"_s).toDateTime();
            infRec.tMed = LerInteiro(l, u"tMed"_s);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsReciMDFe::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        if (l.rExtrai(1, u"retConsReciMDFe"_s).isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        verAplic = LerTexto(l, u"verAplic"_s);
        nRec = LerTexto(l, u"nRec"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        cUF = LerInteiro(l, u"cUF"_s);
        // The message fields copy the status, so cMsg and xMsg always equal cStat and xMotivo
        // after a successful read.
        cMsg = cStat;
        xMsg = xMotivo;
        // Protocols are read only for cStat 104; any other status leaves the list as it was. The
        // index starts at 1 and stops at the first occurrence that is missing.
        if (cStat == 104) {
            for (int i = 1; !l.rExtrai(2, u"protMDFe"_s, QString(), i).isEmpty(); ++i)
                LerProtocolo(l, ProtMDFe.Add(), 2);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetMDFe::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        if (l.rExtrai(1, u"retMDFe"_s).isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        cUF = LerInteiro(l, u"cUF"_s);
        verAplic = LerTexto(l, u"verAplic"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        // Only the first protMDFe is read, and only when one is present.
        if (!l.rExtrai(2, u"protMDFe"_s).isEmpty())
            LerProtocolo(l, ProtMDFe.Add(), 2);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TRetConsSitMDFe::TRetConsSitMDFe() = default;
TRetConsSitMDFe::~TRetConsSitMDFe() = default;

bool TRetConsSitMDFe::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        const QString resposta = l.rExtrai(1, u"retConsSitMDFe"_s);
        if (resposta.isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        verAplic = LerTexto(l, u"verAplic"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        cUF = LerInteiro(l, u"cUF"_s);
        // The protocol is read only for status 100 or 132, and only when it is present. chMDFe and
        // XMLprotMDFe then copy its fields; otherwise they keep what they held.
        if ((cStat == 100 || cStat == 132) && !l.rExtrai(2, u"protMDFe"_s).isEmpty()) {
            LerProtocolo(l, protMDFe, 2);
            XMLprotMDFe = protMDFe.XMLprotMDFe;
            chMDFe = protMDFe.chMDFe;
        }
        // The events are split from the whole root text captured before the fields were read. A
        // content the event reader cannot read still adds an item, with XML holding the raw text.
        for (const QString& conteudo : ConteudosProcEvento(resposta)) {
            TRetEventoMDFeCollectionItem& item = procEventoMDFe.Add();
            item.RetEventoMDFe->Leitor().setArquivo(conteudo);
            item.RetEventoMDFe->LerXml();
            item.RetEventoMDFe->XML = conteudo.toUtf8();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsStatServ::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        if (l.rExtrai(1, u"retConsStatServMDFe"_s).isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        verAplic = LerTexto(l, u"verAplic"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        cUF = LerInteiro(l, u"cUF"_s);
        dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRecbto"_s).toDateTime();
        tMed = LerInteiro(l, u"tMed"_s);
        dhRetorno = l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRetorno"_s).toDateTime();
        xObs = LerTexto(l, u"xObs"_s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsMDFeNaoEnc::LerXml()
{
    TLeitor& l = *FLeitor;
    try {
        if (l.rExtrai(1, u"retConsMDFeNaoEnc"_s).isEmpty())
            return false;
        versao = l.rAtributo(u"versao="_s);
        tpAmb = LerAmbiente(l);
        verAplic = LerTexto(l, u"verAplic"_s);
        cStat = LerInteiro(l, u"cStat"_s);
        xMotivo = LerTexto(l, u"xMotivo"_s);
        cUF = LerInteiro(l, u"cUF"_s);
        // Each infMDFe occurrence, counted from 1, adds one item with its key and protocol number.
        // A reply with none leaves the list unchanged.
        for (int i = 1; !l.rExtrai(2, u"infMDFe"_s, QString(), i).isEmpty(); ++i) {
            TRetInfMDFeCollectionItem& item = InfMDFe.Add();
            item.chMDFe = LerTexto(l, u"chMDFe"_s);
            item.nProt = LerTexto(l, u"nProt"_s);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
