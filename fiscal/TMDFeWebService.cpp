/*
 * Builds, sends and reads the MDF-e web service requests. There is one class for each service:
 * status, batch and synchronous reception, receipt polling and re-query, situation query,
 * open-manifest query, events, DFe distribution and a raw passthrough. Each Clear sets the
 * service's layout, WSDL, operation, result element and file prefixes. DefinirURL and
 * DefinirDadosMsg then prepare the request, and TratarResposta reads the reply through
 * ExtrairRetorno and returns whether its status means success. All of them share the owner's
 * configuration and manifest list: replies attach protocols to the listed manifests through
 * ProcessarProtocolos, which rebuilds and saves each processed XML. TWebServices holds one
 * instance of each service and chains the batch reception to the receipt polling.
 */
#include "fiscal/TMDFeWebService.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

#include "fiscal/EKarvoMDFeException.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/io/TProcMDFeW.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "mdfe/xml/TextoXML.h"
#include "security/TDFeSSL.h"

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString CRLF = u"\r\n"_s;

// Gives the environment as its code text through ParaCodigo, for the log messages below.
QString Cod(TpcnTipoAmbiente AAmbiente)
{
    return ParaCodigo(AAmbiente);
}

// Copies the configured generator options into a request's generator.
void AplicarOpcoes(TConfiguracoesMDFe& cfg, TGerador& g)
{
    g.Opcoes.FormatoAlerta = cfg.Geral().FormatoAlerta();
    g.Opcoes.RetirarAcentos = cfg.Geral().RetirarAcentos();
    g.Opcoes.RetirarEspacos = cfg.Geral().RetirarEspacos();
    g.Opcoes.IdentarXML = cfg.Geral().IdentarXML();
    // Unlike the other options, the line-break setting comes from the web services configuration
    // rather than the general one.
    g.Opcoes.QuebraLinha = cfg.WebServices().QuebradeLinha();
}

// The text of the n-th element ATag (1-based) of ATexto, tags included.
QString ElementoN(const QString& ATexto, const QString& ATag, int n)
{
    // de is where the next search starts: just past the closing tag of the previous match, so each
    // round moves forward. An n of zero or less never equals i, so the loop runs past every
    // occurrence and returns an empty string.
    qsizetype de = 0;
    for (int i = 1;; ++i) {
        qsizetype abre = ATexto.indexOf(u"<"_s + ATag, de);
        // Skips matches where ATag is only the start of a longer name. For example, with ATag
        // "MDFe", "<MDFeX" is rejected and the search moves one character on.
        while (abre >= 0) {
            const QChar c =
                abre + 1 + ATag.size() < ATexto.size() ? ATexto.at(abre + 1 + ATag.size()) : QChar();
            if (c == u'>' || c == u' ' || c == u'/')
                break;
            abre = ATexto.indexOf(u"<"_s + ATag, abre + 1);
        }
        if (abre < 0)
            return {};
        const QString fecha = u"</"_s + ATag + u">"_s;
        // The closing tag is searched from the opening one, and a missing close gives an empty
        // result.
        const qsizetype f = ATexto.indexOf(fecha, abre);
        if (f < 0)
            return {};
        // For n = 2, the first round finds the first element, moves de past its closing tag, and
        // the second round returns the next one.
        if (i == n)
            return ATexto.mid(abre, f + fecha.size() - abre);
        de = f + fecha.size();
    }
}

// The signed manifest element alone, without declaration or envelope.
QString SomenteMDFe(const QString& AXML)
{
    const qsizetype inicio = AXML.indexOf(u"<MDFe"_s);
    // The close is searched from the opening, so a stray "</MDFe>" before it is not taken. The 7
    // below is the length of "</MDFe>".
    const qsizetype fim = AXML.indexOf(u"</MDFe>"_s, inicio < 0 ? 0 : inicio);
    if (inicio < 0 || fim < 0)
        return {};
    return AXML.mid(inicio, fim + 7 - inicio);
}

// Drops a declaration only when it is the very first thing in the text; leading whitespace keeps
// it. Everything through the first "?>" is removed.
QString SemDeclaracao(const QString& AXML)
{
    QString t = AXML;
    if (t.startsWith(u"<?xml"_s)) {
        const qsizetype f = t.indexOf(u"?>"_s);
        if (f >= 0)
            t = t.mid(f + 2);
    }
    return t;
}

// The key is normalized by ChaveDoTexto and compared with NumID, and the first manifest that
// matches wins. Returns nullptr when none matches. The pointer points into the list and is only
// good while the list is unchanged.
Manifesto* ManifestoDaChave(TManifestos& AManifestos, const QString& AChave)
{
    const QString chave = ChaveDoTexto(AChave);
    for (int i = 0; i < AManifestos.Count(); ++i)
        if (AManifestos[i].NumID() == chave)
            return &AManifestos[i];
    return nullptr;
}

// Writes the manifest's current XML again over the file it came from, and
// under its computed name when that differs.
void SalvarManifestoProcessado(TKarvoMDFe& AComponente, Manifesto& AItem, const QString& APasta = {})
{
    // Nothing is written when saving is off, or when only processed manifests are to be saved and
    // this one is not processed.
    TArquivosConfMDFe& arq = AComponente.Configuracoes().Arquivos();
    if (!arq.Salvar())
        return;
    if (arq.SalvarApenasMDFeProcessados() && !AItem.Processado())
        return;
    QString reescrito;
    // The file the manifest was loaded from is overwritten with XMLOriginal, which holds the
    // rebuilt processed XML after a protocol.
    if (!AItem.NomeArq().isEmpty() && QFileInfo::exists(AItem.NomeArq())) {
        AComponente.Gravar(AItem.NomeArq(), AItem.XMLOriginal());
        reescrito = AItem.NomeArq();
    }
    const QString nome = AItem.CalcularNomeArquivoCompleto(QString(), APasta);
    // Skips the second write when the computed name is the file just rewritten.
    if (nome != reescrito)
        AItem.GravarXML(nome);
}

// Attaches the protocols of a reply to the manifests of the list; true when at
// least one manifest is confirmed.
bool ProcessarProtocolos(TKarvoMDFe& AComponente, TColecao<TProtMDFeCollectionItem>& AProtocolos,
                         const QString& AVersaoServico, QString& AMsg, QString& AxMotivo, QString& AChaveMDFe,
                         QString& AProtocolo, int& AcStat)
{
    TManifestos& lista = AComponente.Manifestos();
    // Msg and xMotivo start with the first protocol's reason; Msg may be replaced below by the
    // list of unconfirmed manifests.
    if (AProtocolos.Count() > 0) {
        AMsg = AProtocolos[0].xMotivo;
        AxMotivo = AProtocolos[0].xMotivo;
    }
    for (int p = 0; p < AProtocolos.Count(); ++p) {
        const TProtMDFeCollectionItem& prot = AProtocolos[p];
        Manifesto* item = ManifestoDaChave(lista, prot.chMDFe);
        // Protocols whose key matches no manifest in the list are ignored.
        if (!item)
            continue;
        // Only checked when digest validation is on and the protocol carries a digest. A mismatch
        // throws mid-loop, and manifests handled earlier in the loop keep their updated protocol.
        if (AComponente.Configuracoes().Geral().ValidarDigest() && !prot.digVal.isEmpty() &&
            prot.digVal != item->MDFe().signature.DigestValue)
            throw EKarvoMDFeException(u"DigestValue do documento "_s + item->NumID() + u" não confere."_s);

        TProcMDFe& proc = item->MDFe().procMDFe;
        // Every protocol field is copied to the manifest whatever its status, so rejections are
        // recorded too.
        proc.tpAmb = prot.tpAmb;
        proc.verAplic = prot.verAplic;
        proc.chMDFe = prot.chMDFe;
        proc.dhRecbto = prot.dhRecbto;
        proc.nProt = prot.nProt;
        proc.digVal = prot.digVal;
        proc.cStat = prot.cStat;
        proc.xMotivo = prot.xMotivo;

        // Only status 100 rebuilds the manifest. Its signed XML without the declaration and the
        // protocol's XML are joined into the processed document, which becomes XMLOriginal and is
        // saved.
        if (prot.cStat == 100) {
            TProcMDFe montagem;
            montagem.Versao = AVersaoServico;
            montagem.XML_MDFe = SemDeclaracao(QString::fromUtf8(item->XMLAssinado()));
            montagem.XML_Prot = prot.XMLprotMDFe;
            TProcMDFeW w(montagem);
            w.GerarXML();
            item->SetXMLOriginal(w.Gerador().ArquivoFormatoXML.toUtf8());
            SalvarManifestoProcessado(AComponente, *item);
        }
    }

    // Scans the whole manifest list, not just the manifests named in this reply, so one confirmed
    // manifest anywhere makes the result true.
    bool confirmado = false;
    QString naoConfirmados;
    for (int i = 0; i < lista.Count(); ++i) {
        if (lista[i].Confirmado())
            confirmado = true;
        else
            naoConfirmados += QString::number(lista[i].MDFe().Ide.nMDF) + u"->"_s +
                              QString::number(lista[i].cStat()) + u"-"_s + lista[i].Msg() + CRLF;
    }
    if (!naoConfirmados.isEmpty())
        AMsg = u"Manifesto(s) não confirmado(s):"_s + CRLF + naoConfirmados;
    // The outputs describe the first protocol only, even when the reply carried several.
    if (AProtocolos.Count() > 0) {
        AChaveMDFe = AProtocolos[0].chMDFe;
        AProtocolo = AProtocolos[0].nProt;
        AcStat = AProtocolos[0].cStat;
    }
    return confirmado;
}

// State, environment and version of a reception: taken from the first
// manifest, whose environment must be the configured one.
void DadosRecepcao(TKarvoMDFe& AComponente, QString& AUF, double& AVersao)
{
    TConfiguracoesMDFe& cfg = AComponente.Configuracoes();
    TManifestos& lista = AComponente.Manifestos();
    // The owner's version and the configured state are the defaults, and they stand when the list
    // is empty.
    AVersao = AComponente.VersaoDFNumero();
    AUF = cfg.WebServices().UF();
    if (lista.Count() == 0)
        return;
    const TMDFe& m = lista[0].MDFe();
    if (m.infMDFe.versao > 0)
        AVersao = VersaoMDFeParaDecimal(DecimalParaVersaoMDFe(m.infMDFe.versao));
    // The first manifest's state code overrides the configured state.
    AUF = SiglaDaUF(m.Ide.cUF);
    // Only the first manifest's environment is compared with the configuration.
    if (m.Ide.tpAmb != cfg.WebServices().Ambiente())
        throw EKarvoMDFeException(u"Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                  "(Configuracoes.WebServices.Ambiente)"_s);
}

// The batch flow's polling and the receipt re-query send the same request and
// read the same reply; only the status that means success differs.
QByteArray MensagemConsultaRecibo(TKarvoMDFe& AComponente, const QString& ARecibo, const QString& AVersao)
{
    TConsReciMDFe c;
    AplicarOpcoes(AComponente.Configuracoes(), c.Gerador());
    c.tpAmb = AComponente.Configuracoes().WebServices().Ambiente();
    c.nRec = ARecibo;
    c.Versao = AVersao;
    c.GerarXML();
    return c.Gerador().ArquivoFormatoXML.toUtf8();
}

// A template, so that TMDFeRetRecepcao and TMDFeRecibo can share it: both expose the same field
// names.
template <class TServico>
void LerRetornoRecibo(TServico& AServico, std::unique_ptr<TRetConsReciMDFe>& ARetorno,
                      const QString& AResposta)
{
    // A fresh reader replaces the previous one, so protocols from an earlier reply cannot survive
    // into this one.
    ARetorno = std::make_unique<TRetConsReciMDFe>();
    ARetorno->Leitor().setArquivo(AResposta);
    ARetorno->LerXml();
    const TRetConsReciMDFe& r = *ARetorno;
    AServico.versao = r.versao;
    AServico.TpAmb = r.tpAmb;
    AServico.verAplic = r.verAplic;
    AServico.cStat = r.cStat;
    AServico.cUF = r.cUF;
    AServico.xMotivo = r.xMotivo;
    AServico.cMsg = r.cMsg;
    AServico.xMsg = r.xMsg;
    // Msg takes the reason; callers report it when the request fails.
    AServico.Msg = r.xMotivo;
}
} // namespace

// ---------------------------------------------------------------------------

TMDFeWebService::TMDFeWebService(TKarvoMDFe& AOwner) : TDFeWebService(AOwner), FPMDFe(AOwner)
{
    FNomeClasse = u"TMDFeWebService"_s;
    // Names of the SOAP header and body elements for the MDF-e services; the synchronous reception
    // clears the header.
    HeaderElement = u"mdfeCabecMsg"_s;
    BodyElement = u"mdfeDadosMsg"_s;
}

void TMDFeWebService::InicializarServico()
{
    // The owner's status is set from FPStatus, so Clear must already have chosen the service's
    // status.
    TDFeWebService::InicializarServico();
    FPMDFe.SetStatus(FPStatus);
}

void TMDFeWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = 0;
    // The layout selects the service: LerServicoDeParams fills both the URL and the version as a
    // number, and the version is kept as text for the message.
    FPMDFe.LerServicoDeParams(FPLayout, versao, URL);
    VersaoServico = VersaoParaTexto(versao);
}

void TMDFeWebService::DefinirURLPara(const QString& AUF, TpcnTipoAmbiente AAmbiente, double AVersao)
{
    VersaoServico.clear();
    URL.clear();
    double versao = AVersao;
    // The qualified call reaches the base overload that takes a state, environment and version.
    // versao goes in as the wanted version and comes back as the one found.
    URL = FPMDFe.TKarvoDFe::LerServicoDeParams(FPMDFe.GetNomeModeloDFe(), AUF, AAmbiente,
                                               LayOutToServico(FPLayout), versao);
    VersaoServico = VersaoParaTexto(versao);
}

void TMDFeWebService::DefinirServicoEAction()
{
    // For example, the status service gives the WSDL address followed by "MDFeStatusServico", with
    // "/mdfeStatusServicoMDF" appended for the action.
    Servico = GetUrlWsd() + FPWSDL;
    SoapAction = Servico + FPOperacao;
}

QString TMDFeWebService::GerarVersaoDadosSoap()
{
    // When DefinirURL left no version, the layout's version is read from the parameters.
    if (VersaoServico.isEmpty())
        VersaoServico = FPMDFe.LerVersaoDeParams(FPLayout);
    return u"<versaoDados>"_s + VersaoServico + u"</versaoDados>"_s;
}

void TMDFeWebService::FinalizarServico()
{
    FPMDFe.SetStatus(TStatusKarvoMDFe::stMDFeIdle);
}

QString TMDFeWebService::ExtrairRetorno()
{
    // RetWS keeps the raw content of the result element; the situation query and the event sender
    // read it later for pieces the parsed objects do not hold.
    RetWS = SepararDados(RetornoWS, FPResultado);
    return DecodificarRetorno(RetWS);
}

QString TMDFeWebService::TextoDataHora(const QDateTime& ADataHora)
{
    // An invalid date, such as the default one set by Clear, prints as an empty string in the
    // logs.
    return ADataHora.isValid() ? ADataHora.toString(u"dd/MM/yyyy HH:mm:ss"_s) : QString();
}

// ---------------------------------------------------------------------------

TMDFeStatusServico::TMDFeStatusServico(TKarvoMDFe& AOwner) : TMDFeWebService(AOwner)
{
    FNomeClasse = u"TMDFeStatusServico"_s;
}

void TMDFeStatusServico::Clear()
{
    TMDFeWebService::Clear();
    // Every Clear follows this pattern: routing for the service first, then the reply fields
    // reset, with environment and state defaulting to the configuration.
    FPStatus = TStatusKarvoMDFe::stMDFeStatusServico;
    FPLayout = TLayOutMDFe::LayMDFeStatusServico;
    FPWSDL = u"MDFeStatusServico"_s;
    FPOperacao = u"/mdfeStatusServicoMDF"_s;
    FPResultado = u"mdfeStatusServicoMDFResult"_s;
    ArqEnv = u"ped-sta"_s;
    ArqResp = u"sta"_s;
    versao.clear();
    tpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    dhRecbto = {};
    TMed = 0;
    dhRetorno = {};
    xObs.clear();
}

void TMDFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ c;
    AplicarOpcoes(FPMDFe.Configuracoes(), c.Gerador());
    // The request carries only the configured environment and the service version.
    c.tpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    c.Versao = VersaoServico;
    c.GerarXML();
    DadosMsg = c.Gerador().ArquivoFormatoXML.toUtf8();
}

bool TMDFeStatusServico::TratarResposta()
{
    TRetConsStatServ r;
    r.Leitor().setArquivo(ExtrairRetorno());
    r.LerXml();
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.dhRecbto;
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    // Unlike the other services, the observation is appended to the reason.
    Msg = xMotivo + CRLF + xObs;
    // When adjustment is on, the average time in seconds becomes the wait in milliseconds before
    // the first receipt query; for example, TMed 3 becomes 3000.
    if (FPMDFe.Configuracoes().WebServices().AjustaAguardaConsultaRet())
        FPMDFe.Configuracoes().WebServices().SetAguardarConsultaRet(TMed * 1000);
    // Only status 107 counts as success.
    return cStat == 107;
}

QString TMDFeStatusServico::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(tpAmb) + u"\r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nStatus Código: "_s + QString::number(cStat) + u"\r\nStatus Descrição: "_s +
           xMotivo + u"\r\nUF: "_s + SiglaDaUF(cUF) + u"\r\nRecebimento: "_s + TextoDataHora(dhRecbto) +
           u"\r\nTempo Médio: "_s + QString::number(TMed) + u"\r\nRetorno: "_s + TextoDataHora(dhRetorno) +
           u"\r\nObservação: "_s + xObs + CRLF;
}

QString TMDFeStatusServico::GerarMsgErro(const std::exception&) const
{
    // The message is the same whatever the exception was.
    return u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---------------------------------------------------------------------------

TMDFeRecepcao::TMDFeRecepcao(TKarvoMDFe& AOwner)
    : TMDFeWebService(AOwner), FRetEnvMDFe(std::make_unique<TretEnvMDFe>())
{
    FNomeClasse = u"TMDFeRecepcao"_s;
}

TMDFeRecepcao::~TMDFeRecepcao() = default;

void TMDFeRecepcao::Clear()
{
    TMDFeWebService::Clear();
    // Besides the routing, the previous reply object is replaced so no old receipt data lingers.
    FPStatus = TStatusKarvoMDFe::stMDFeRecepcao;
    FPLayout = TLayOutMDFe::LayMDFeRecepcao;
    FPWSDL = u"MDFeRecepcao"_s;
    FPOperacao = u"/mdfeRecepcaoLote"_s;
    FPResultado = u"mdfeRecepcaoLoteResult"_s;
    ArqEnv = u"env-lot"_s;
    ArqResp = u"rec"_s;
    versao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    dhRecbto = {};
    TMed = 0;
    FRecibo.clear();
    FRetEnvMDFe = std::make_unique<TretEnvMDFe>();
}

void TMDFeRecepcao::DefinirURL()
{
    QString uf;
    double versao = 0;
    // The state and version come from the first manifest. DadosRecepcao throws when that
    // manifest's environment differs from the configured one used here.
    DadosRecepcao(FPMDFe, uf, versao);
    DefinirURLPara(uf, FPMDFe.Configuracoes().WebServices().Ambiente(), versao);
}

void TMDFeRecepcao::DefinirDadosMsg()
{
    // The batch opens with the namespace, the service version and the lot identifier.
    QString texto = u"<enviMDFe xmlns=\""_s + FPMDFe.GetNameSpaceURI() + u"\" versao=\""_s + VersaoServico +
                    u"\"><idLote>"_s + Lote() + u"</idLote>"_s;
    TManifestos& lista = FPMDFe.Manifestos();
    for (int i = 0; i < lista.Count(); ++i) {
        // Each manifest's signed XML is cut from "<MDFe" through "</MDFe>", which drops any
        // declaration. Manifests lacking either mark are left out silently.
        const QString assinado = QString::fromUtf8(lista[i].XMLAssinado());
        const qsizetype inicio = assinado.indexOf(u"<MDFe"_s);
        const qsizetype fim = assinado.indexOf(u"</MDFe>"_s, inicio < 0 ? 0 : inicio);
        if (inicio >= 0 && fim >= 0)
            texto += u"<MDFe"_s + assinado.mid(inicio + 5, fim - inicio - 5) + u"</MDFe>"_s;
    }
    texto += u"</enviMDFe>"_s;
    // The size is counted in UTF-16 characters, not bytes. For example, 1,200,000 characters
    // exceed 1,048,576 and report 1171 Kbytes.
    if (texto.size() > 1024 * 1024)
        throw EKarvoMDFeException(u"Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: "_s +
                                  QString::number(texto.size() / 1024) + u" Kbytes"_s);
    DadosMsg = texto.toUtf8();
    // Clears the receipt, so a failed send cannot leave a previous receipt for polling.
    FRecibo.clear();
}

bool TMDFeRecepcao::TratarResposta()
{
    FRetEnvMDFe = std::make_unique<TretEnvMDFe>();
    FRetEnvMDFe->Leitor().setArquivo(ExtrairRetorno());
    FRetEnvMDFe->LerXml();
    const TretEnvMDFe& r = *FRetEnvMDFe;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.infRec.dhRecbto;
    TMed = r.infRec.tMed;
    Msg = xMotivo;
    // Recibo returns this value; Envia hands it to the receipt polling.
    FRecibo = r.infRec.nRec;
    // Only 103 means the batch was accepted.
    return cStat == 103;
}

QString TMDFeRecepcao::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(TpAmb) + u" \r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nStatus Código: "_s + QString::number(cStat) + u" \r\nStatus Descrição: "_s +
           xMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) + u" \r\nRecibo: "_s + Recibo() +
           u" \r\nRecebimento: "_s + TextoDataHora(dhRecbto) + u" \r\nTempo Médio: "_s +
           QString::number(TMed) + u" \r\n"_s;
}

// ---------------------------------------------------------------------------

TMDFeRecepcaoSinc::TMDFeRecepcaoSinc(TKarvoMDFe& AOwner)
    : TMDFeWebService(AOwner), FRetMDFe(std::make_unique<TRetMDFe>())
{
    FNomeClasse = u"TMDFeRecepcaoSinc"_s;
    // The synchronous reception's contract has no SOAP header.
    HeaderElement.clear();
}

TMDFeRecepcaoSinc::~TMDFeRecepcaoSinc() = default;

void TMDFeRecepcaoSinc::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeRecepcao;
    // Uses the synchronous layout with its own WSDL and operation, while the owner's status is the
    // same as for the batch reception.
    FPLayout = TLayOutMDFe::LayMDFeRecepcaoSinc;
    FPWSDL = u"MDFeRecepcaoSinc"_s;
    FPOperacao = u"/mdfeRecepcao"_s;
    FPResultado = u"mdfeRecepcaoResult"_s;
    ArqEnv = u"env-sinc"_s;
    ArqResp = u"rec-sinc"_s;
    versao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    Protocolo.clear();
    ChaveMDFe.clear();
    FXMLEnviado.clear();
    FRetMDFe = std::make_unique<TRetMDFe>();
}

void TMDFeRecepcaoSinc::DefinirURL()
{
    QString uf;
    double versao = 0;
    // Same routing rule as the batch reception: state and version of the first manifest,
    // configured environment.
    DadosRecepcao(FPMDFe, uf, versao);
    DefinirURLPara(uf, FPMDFe.Configuracoes().WebServices().Ambiente(), versao);
}

QByteArray TMDFeRecepcaoSinc::CompactarDados(const QByteArray& AXML)
{
    // A gzip member (RFC 1952), which the service requires: not raw deflate and
    // not the zlib format.
    z_stream z{};
    // A window of 15 plus 16 selects the gzip wrapper; the best compression level and the default
    // memory level and strategy are used.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKarvoMDFeException(u"Falha ao compactar o MDF-e"_s);
    QByteArray saida;
    // The buffer is sized from deflateBound plus slack, so the single Z_FINISH call below can
    // complete in one pass.
    saida.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(AXML.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AXML.constData()));
    z.avail_in = static_cast<uInt>(AXML.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    // Any result other than Z_STREAM_END is a failure; total_out is read before deflateEnd
    // releases the stream.
    const int r = deflate(&z, Z_FINISH);
    const auto total = static_cast<qsizetype>(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EKarvoMDFeException(u"Falha ao compactar o MDF-e"_s);
    // The buffer is trimmed to the bytes actually written, then Base64-encoded, and that text
    // becomes the message body.
    saida.resize(total);
    return saida.toBase64();
}

void TMDFeRecepcaoSinc::DefinirDadosMsg()
{
    TManifestos& lista = FPMDFe.Manifestos();
    QString xml;
    // Only the first manifest is sent. An empty list sends the compression of an empty text.
    if (lista.Count() > 0)
        xml = SomenteMDFe(QString::fromUtf8(lista[0].XMLAssinado()));
    // The uncompressed manifest is kept so SalvarEnvio can write the readable form.
    FXMLEnviado = xml.toUtf8();
    DadosMsg = CompactarDados(FXMLEnviado);
}

QString TMDFeRecepcaoSinc::GerarPrefixoArquivo() const
{
    TManifestos& lista = FPMDFe.Manifestos();
    // Exchange files are named after the first manifest's key, or after the lot when there is no
    // key.
    const QString chave = lista.Count() > 0 ? lista[0].NumID() : QString();
    return chave.isEmpty() ? Lote() : chave;
}

void TMDFeRecepcaoSinc::SalvarEnvio()
{
    // The readable manifest is kept rather than its compressed form.
    const TConfiguracoesMDFe& cfg = FPMDFe.Configuracoes();
    // The general save flag governs the manifest file and the web services flag governs the
    // "-soap" envelope file.
    if (cfg.Geral().Salvar())
        FPMDFe.Gravar(NomeArquivoTroca(ArqEnv), FXMLEnviado, {}, true);
    if (cfg.WebServices().Salvar())
        FPMDFe.Gravar(NomeArquivoTroca(ArqEnv + u"-soap"_s), EnvelopeSoap, {}, true);
}

bool TMDFeRecepcaoSinc::TratarResposta()
{
    FRetMDFe = std::make_unique<TRetMDFe>();
    FRetMDFe->Leitor().setArquivo(ExtrairRetorno());
    FRetMDFe->LerXml();
    TRetMDFe& r = *FRetMDFe;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = xMotivo;
    if (r.ProtMDFe.Count() == 0) {
        // A rejection comes without protocol: the manifest keeps the reason.
        TManifestos& lista = FPMDFe.Manifestos();
        // The reason is recorded only when the reply had a status.
        if (lista.Count() > 0 && cStat != 0) {
            lista[0].MDFe().procMDFe.cStat = cStat;
            lista[0].MDFe().procMDFe.xMotivo = xMotivo;
        }
        return false;
    }
    // cStatProt receives the first protocol's status and is then discarded, so cStat keeps the
    // reception status while Msg and xMotivo are overwritten.
    int cStatProt = 0;
    return ProcessarProtocolos(FPMDFe, r.ProtMDFe, VersaoServico, Msg, xMotivo, ChaveMDFe, Protocolo,
                               cStatProt);
}

QString TMDFeRecepcaoSinc::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(TpAmb) + u" \r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nStatus Código: "_s + QString::number(cStat) + u" \r\nStatus Descrição: "_s +
           xMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) + u" \r\nChave Acesso: "_s + ChaveMDFe +
           u" \r\nProtocolo: "_s + Protocolo + u" \r\n"_s;
}

// ---------------------------------------------------------------------------

TMDFeRetRecepcao::TMDFeRetRecepcao(TKarvoMDFe& AOwner)
    : TMDFeWebService(AOwner), FMDFeRetorno(std::make_unique<TRetConsReciMDFe>())
{
    FNomeClasse = u"TMDFeRetRecepcao"_s;
}

TMDFeRetRecepcao::~TMDFeRetRecepcao() = default;

void TMDFeRetRecepcao::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeRetRecepcao;
    FPLayout = TLayOutMDFe::LayMDFeRetRecepcao;
    FPWSDL = u"MDFeRetRecepcao"_s;
    FPOperacao = u"/mdfeRetRecepcao"_s;
    FPResultado = u"mdfeRetRecepcaoResult"_s;
    ArqEnv = u"ped-rec"_s;
    ArqResp = u"pro-rec"_s;
    versao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    cMsg = 0;
    xMsg.clear();
    Protocolo.clear();
    ChaveMDFe.clear();

    // The protocols of the previous reply leave the manifests they were attached to.
    TManifestos& lista = FPMDFe.Manifestos();
    // Runs before FMDFeRetorno is replaced, because the previous reply's keys are needed to find
    // those manifests. Every protocol field except tpAmb is wiped.
    for (int p = 0; p < FMDFeRetorno->ProtMDFe.Count(); ++p) {
        Manifesto* item = ManifestoDaChave(lista, FMDFeRetorno->ProtMDFe[p].chMDFe);
        if (!item)
            continue;
        TProcMDFe& proc = item->MDFe().procMDFe;
        proc.verAplic.clear();
        proc.chMDFe.clear();
        proc.dhRecbto = {};
        proc.nProt.clear();
        proc.digVal.clear();
        proc.cStat = 0;
        proc.xMotivo.clear();
    }
    FMDFeRetorno = std::make_unique<TRetConsReciMDFe>();
}

void TMDFeRetRecepcao::DefinirURL()
{
    QString uf;
    double versao = 0;
    DadosRecepcao(FPMDFe, uf, versao);
    DefinirURLPara(uf, FPMDFe.Configuracoes().WebServices().Ambiente(), versao);
}

void TMDFeRetRecepcao::DefinirDadosMsg()
{
    // Recibo must be set before the request runs; Envia copies it from the reception.
    DadosMsg = MensagemConsultaRecibo(FPMDFe, Recibo, VersaoServico);
}

bool TMDFeRetRecepcao::TratarResposta()
{
    LerRetornoRecibo(*this, FMDFeRetorno, ExtrairRetorno());
    // A true result here means status 105, which is what keeps Executar polling, not success.
    return cStat == 105;
}

bool TMDFeRetRecepcao::ExecutarConsulta()
{
    // Runs the base request cycle once, bypassing this class's Executar override.
    return TDFeWebService::Executar();
}

bool TMDFeRetRecepcao::Executar()
{
    // The status is set at the start and returned to idle on both the normal and the exception
    // path.
    FPMDFe.SetStatus(TStatusKarvoMDFe::stMDFeRetRecepcao);
    try {
        TWebServicesConf& ws = FPMDFe.Configuracoes().WebServices();
        // The first query waits AguardarConsultaRet milliseconds, with negative values taken as
        // zero.
        QThread::msleep(static_cast<unsigned long>(qMax(0, ws.AguardarConsultaRet())));
        bool processando = ExecutarConsulta();
        int repeticoes = 0;
        // Up to Tentativas more queries follow the first, each at least 1000 ms apart. For
        // example, Tentativas 3 with an interval of 500 allows four queries one second apart.
        while (processando && repeticoes < ws.Tentativas()) {
            QThread::msleep(static_cast<unsigned long>(qMax(1000, ws.IntervaloTentativas())));
            processando = ExecutarConsulta();
            ++repeticoes;
        }
        bool result = false;
        // Only status 104 attaches the protocols. Running out of tries while still at 105 returns
        // false. cStat is passed as an output and ends holding the first protocol's status.
        if (cStat == 104)
            result = ProcessarProtocolos(FPMDFe, FMDFeRetorno->ProtMDFe, VersaoServico, Msg, xMotivo,
                                         ChaveMDFe, Protocolo, cStat);
        FPMDFe.SetStatus(TStatusKarvoMDFe::stMDFeIdle);
        return result;
    } catch (...) {
        FPMDFe.SetStatus(TStatusKarvoMDFe::stMDFeIdle);
        // The exception goes on to the caller after the status is restored.
        throw;
    }
}

QString TMDFeRetRecepcao::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(TpAmb) + u" \r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nRecibo: "_s + Recibo + u" \r\nStatus Código: "_s + QString::number(cStat) +
           u" \r\nStatus Descrição: "_s + xMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) + u" \r\ncMsg: "_s +
           QString::number(cMsg) + u" \r\nxMsg: "_s + xMsg + u" \r\n"_s;
}

// ---------------------------------------------------------------------------

TMDFeRecibo::TMDFeRecibo(TKarvoMDFe& AOwner)
    : TMDFeWebService(AOwner), FMDFeRetorno(std::make_unique<TRetConsReciMDFe>())
{
    FNomeClasse = u"TMDFeRecibo"_s;
}

TMDFeRecibo::~TMDFeRecibo() = default;

void TMDFeRecibo::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeRecibo;
    // Shares the layout, WSDL, operation and file prefixes of the polling service but reports its
    // own status.
    FPLayout = TLayOutMDFe::LayMDFeRetRecepcao;
    FPWSDL = u"MDFeRetRecepcao"_s;
    FPOperacao = u"/mdfeRetRecepcao"_s;
    FPResultado = u"mdfeRetRecepcaoResult"_s;
    ArqEnv = u"ped-rec"_s;
    ArqResp = u"pro-rec"_s;
    versao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    cMsg = 0;
    xMsg.clear();
    FMDFeRetorno = std::make_unique<TRetConsReciMDFe>();
}

void TMDFeRecibo::DefinirDadosMsg()
{
    DadosMsg = MensagemConsultaRecibo(FPMDFe, Recibo, VersaoServico);
}

bool TMDFeRecibo::TratarResposta()
{
    LerRetornoRecibo(*this, FMDFeRetorno, ExtrairRetorno());
    // Here 104 is success, and the protocols read into FMDFeRetorno are not attached to the
    // manifests.
    return cStat == 104;
}

QString TMDFeRecibo::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(TpAmb) + u" \r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nRecibo: "_s + Recibo + u" \r\nStatus Código: "_s + QString::number(cStat) +
           u" \r\nStatus Descrição: "_s + xMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) + u" \r\ncMsg: "_s +
           QString::number(cMsg) + u" \r\nxMsg: "_s + xMsg + u" \r\n"_s;
}

// ---------------------------------------------------------------------------

TMDFeConsulta::TMDFeConsulta(TKarvoMDFe& AOwner) : TMDFeWebService(AOwner)
{
    FNomeClasse = u"TMDFeConsulta"_s;
}

TMDFeConsulta::~TMDFeConsulta() = default;

void TMDFeConsulta::SetMDFeChave(const QString& AValue)
{
    // The key is normalized, then validated; the error quotes the text as given, and FMDFeChave is
    // unchanged on failure.
    const QString chave = ChaveDoTexto(AValue);
    if (!ChaveAcessoValida(chave))
        throw EKarvoMDFeException(u"Chave \"%1\" inválida."_s.arg(AValue));
    FMDFeChave = chave;
}

void TMDFeConsulta::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeConsulta;
    FPLayout = TLayOutMDFe::LayMDFeConsulta;
    FPWSDL = u"MDFeConsulta"_s;
    FPOperacao = u"/mdfeConsultaMDF"_s;
    FPResultado = u"mdfeConsultaMDFResult"_s;
    ArqEnv = u"ped-sit"_s;
    ArqResp = u"sit"_s;
    Protocolo.clear();
    DhRecbto = {};
    XMotivo.clear();
    versao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    RetMDFeDFe.clear();
    protMDFe = TProcMDFe();
    procEventoMDFe.Clear();
}

void TMDFeConsulta::DefinirURL()
{
    TManifestos& lista = FPMDFe.Manifestos();
    // The environment comes from the first manifest when the list has any, otherwise from the
    // configuration. It is stored because DefinirDadosMsg puts it in the request too.
    FAmbienteConsulta =
        lista.Count() > 0 ? lista[0].MDFe().Ide.tpAmb : FPMDFe.Configuracoes().WebServices().Ambiente();
    // The state is the key's first two digits as a number; for a key starting "35", SiglaDaUF
    // receives 35.
    DefinirURLPara(SiglaDaUF(FMDFeChave.left(2).toInt()), FAmbienteConsulta, FPMDFe.VersaoDFNumero());
}

QString TMDFeConsulta::GerarUFSoap() const
{
    // The header's state code is the key's first two digits as text.
    return u"<cUF>"_s + FMDFeChave.left(2) + u"</cUF>"_s;
}

void TMDFeConsulta::DefinirDadosMsg()
{
    TConsSitMDFe c;
    AplicarOpcoes(FPMDFe.Configuracoes(), c.Gerador());
    // Relies on DefinirURL having set FAmbienteConsulta first.
    c.tpAmb = FAmbienteConsulta;
    c.chMDFe = FMDFeChave;
    c.Versao = VersaoServico;
    c.GerarXML();
    DadosMsg = c.Gerador().ArquivoFormatoXML.toUtf8();
}

bool TMDFeConsulta::TratarResposta()
{
    TRetConsSitMDFe r;
    r.Leitor().setArquivo(ExtrairRetorno());
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;

    protMDFe.tpAmb = r.protMDFe.tpAmb;
    protMDFe.verAplic = r.protMDFe.verAplic;
    protMDFe.chMDFe = r.protMDFe.chMDFe;
    protMDFe.dhRecbto = r.protMDFe.dhRecbto;
    protMDFe.nProt = r.protMDFe.nProt;
    protMDFe.digVal = r.protMDFe.digVal;
    protMDFe.cStat = r.protMDFe.cStat;
    protMDFe.xMotivo = r.protMDFe.xMotivo;

    // Each event is parsed again from its own XML into a fresh item. A later cancellation
    // overrides the protocol, date and message of an earlier one.
    procEventoMDFe.Clear();
    bool cancelado = false;
    for (int i = 0; i < r.procEventoMDFe.Count(); ++i) {
        TRetEventoMDFe& origem = *r.procEventoMDFe[i].RetEventoMDFe;
        TRetEventoMDFeCollectionItem& item = procEventoMDFe.Add();
        item.RetEventoMDFe->Leitor().setArquivo(QString::fromUtf8(origem.XML));
        item.RetEventoMDFe->LerXml();
        item.RetEventoMDFe->XML = origem.XML;
        const TRetEventoMDFe& ev = *item.RetEventoMDFe;
        for (int j = 0; j < ev.retEvento.Count(); ++j) {
            const TRetInfEvento& ret = ev.retEvento[j].RetInfEvento;
            if (ret.tpEvento == TpcnTpEvento::teCancelamento) {
                cancelado = true;
                Protocolo = ret.nProt;
                DhRecbto = ret.dhRegEvento;
                Msg = ret.xMotivo;
            }
        }
    }
    // Without a cancellation, the authorization protocol supplies the protocol number, date and
    // message.
    if (!cancelado && !protMDFe.nProt.isEmpty()) {
        Protocolo = protMDFe.nProt;
        DhRecbto = protMDFe.dhRecbto;
        Msg = protMDFe.xMotivo;
    }

    const bool result = TKarvoMDFe::cStatProcessado(cStat) || TKarvoMDFe::cStatCancelado(cStat);

    // Nothing is written back when the queried key is not among the loaded manifests.
    Manifesto* item = ManifestoDaChave(FPMDFe.Manifestos(), FMDFeChave);
    if (item) {
        TMDFe& m = item->MDFe();
        // Compared without regard to case, and only when validation is on and both digests are
        // present.
        if (FPMDFe.Configuracoes().Geral().ValidarDigest() && !protMDFe.digVal.isEmpty() &&
            !m.signature.DigestValue.isEmpty() &&
            protMDFe.digVal.toUpper() != m.signature.DigestValue.toUpper())
            throw EKarvoMDFeException(u"DigestValue do documento "_s + FMDFeChave + u" não confere."_s);
        // The status is copied even when the query found no processed manifest.
        m.procMDFe.cStat = cStat;
        // The processed document is built from XMLOriginal, whereas ProcessarProtocolos uses the
        // signed XML; a cancelled status leaves the XML untouched.
        if (!r.XMLprotMDFe.isEmpty() && !TKarvoMDFe::cStatCancelado(cStat)) {
            m.procMDFe.tpAmb = protMDFe.tpAmb;
            m.procMDFe.verAplic = protMDFe.verAplic;
            m.procMDFe.chMDFe = protMDFe.chMDFe;
            m.procMDFe.dhRecbto = DhRecbto;
            m.procMDFe.nProt = Protocolo;
            m.procMDFe.digVal = protMDFe.digVal;
            m.procMDFe.xMotivo = protMDFe.xMotivo;
            TProcMDFe montagem;
            montagem.Versao = VersaoServico;
            montagem.XML_MDFe = SemDeclaracao(QString::fromUtf8(item->XMLOriginal()));
            montagem.XML_Prot = r.XMLprotMDFe;
            TProcMDFeW w(montagem);
            w.GerarXML();
            item->SetXMLOriginal(w.Gerador().ArquivoFormatoXML.toUtf8());
        }
        // The inner content of the mdfeProc and the raw reply text from the first
        // "<procEventoMDFe" up to "</retConsSitMDFe" are wrapped in one MDFeDFe document. A
        // missing piece becomes empty.
        if (r.procEventoMDFe.Count() > 0) {
            const QString proc = QString::fromUtf8(item->XMLOriginal());
            const QString resposta = QString::fromUtf8(RetWS);
            const qsizetype abreProc = proc.indexOf(u"<mdfeProc"_s);
            const qsizetype fimAbre = abreProc < 0 ? -1 : proc.indexOf(u'>', abreProc);
            const qsizetype fechaProc = proc.indexOf(u"</mdfeProc>"_s);
            const QString conteudoProc = fimAbre >= 0 && fechaProc > fimAbre
                                             ? proc.mid(fimAbre + 1, fechaProc - fimAbre - 1)
                                             : QString();
            const qsizetype de = resposta.indexOf(u"<procEventoMDFe"_s);
            const qsizetype ate = resposta.indexOf(u"</retConsSitMDFe"_s);
            const QString eventos = de >= 0 && ate > de ? resposta.mid(de, ate - de) : QString();
            RetMDFeDFe = u"<MDFeDFe><procMDFe versao=\""_s + versao + u"\">"_s + conteudoProc +
                         u"</procMDFe><procEventoMDFe versao=\""_s + versao + u"\">"_s + eventos +
                         u"</procEventoMDFe></MDFeDFe>"_s;
        }
        TArquivosConfMDFe& arq = FPMDFe.Configuracoes().Arquivos();
        // Saved only on success when saving is on. The folder is dated by emission or by now, per
        // configuration. The manifest itself goes through SalvarManifestoProcessado without that
        // folder.
        if (result && arq.Salvar() && (!arq.SalvarApenasMDFeProcessados() || item->Processado())) {
            const QDateTime data = arq.EmissaoPathMDFe() ? m.Ide.dhEmi : QDateTime::currentDateTime();
            const QString pasta = arq.GetPathMDFe(m.emit.CNPJCPF, data);
            if (!RetMDFeDFe.isEmpty())
                FPMDFe.Gravar(FMDFeChave + u"-MDFeDFe.xml"_s, RetMDFeDFe.toUtf8(), pasta);
            SalvarManifestoProcessado(FPMDFe, *item);
        }
    }
    return result;
}

QString TMDFeConsulta::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nIdentificador: "_s + FMDFeChave + u" \r\nAmbiente: "_s +
           Cod(TpAmb) + u" \r\nVersão Aplicativo: "_s + verAplic + u" \r\nStatus Código: "_s +
           QString::number(cStat) + u" \r\nStatus Descrição: "_s + XMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) +
           u" \r\nChave Acesso: "_s + FMDFeChave + u" \r\nRecebimento: "_s + TextoDataHora(DhRecbto) +
           u" \r\nProtocolo: "_s + Protocolo + u" \r\nDigest Value: "_s + protMDFe.digVal + u" \r\n"_s;
}

// ---------------------------------------------------------------------------

TMDFeConsultaMDFeNaoEnc::TMDFeConsultaMDFeNaoEnc(TKarvoMDFe& AOwner) : TMDFeWebService(AOwner)
{
    FNomeClasse = u"TMDFeConsultaMDFeNaoEnc"_s;
}

void TMDFeConsultaMDFeNaoEnc::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeConsulta;
    FPLayout = TLayOutMDFe::LayMDFeConsNaoEnc;
    FPWSDL = u"MDFeConsNaoEnc"_s;
    FPOperacao = u"/mdfeConsNaoEnc"_s;
    FPResultado = u"mdfeConsNaoEncResult"_s;
    ArqEnv = u"ped-cons"_s;
    ArqResp = u"cons"_s;
    versao.clear();
    tpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FPMDFe.Configuracoes().WebServices().UFCodigo();
    InfMDFe.Clear();
}

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg()
{
    TConsMDFeNaoEnc c;
    AplicarOpcoes(FPMDFe.Configuracoes(), c.Gerador());
    // CNPJCPF must be set before the request; ConsultaMDFeNaoEnc does that.
    c.tpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    c.CNPJCPF = CNPJCPF;
    c.Versao = VersaoServico;
    c.GerarXML();
    DadosMsg = c.Gerador().ArquivoFormatoXML.toUtf8();
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta()
{
    TRetConsMDFeNaoEnc r;
    r.Leitor().setArquivo(ExtrairRetorno());
    r.LerXml();
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = xMotivo;
    // The list is rebuilt from each reply; both 111 and 112 count as success.
    InfMDFe.Clear();
    for (int i = 0; i < r.InfMDFe.Count(); ++i)
        InfMDFe.Add() = r.InfMDFe[i];
    return cStat == 111 || cStat == 112;
}

QString TMDFeConsultaMDFeNaoEnc::GerarMsgLog() const
{
    return u"Versão Layout: "_s + versao + u" \r\nAmbiente: "_s + Cod(tpAmb) + u" \r\nVersão Aplicativo: "_s +
           verAplic + u" \r\nStatus Código: "_s + QString::number(cStat) + u" \r\nStatus Descrição: "_s +
           xMotivo + u" \r\nUF: "_s + SiglaDaUF(cUF) + u" \r\n"_s;
}

QString TMDFeConsultaMDFeNaoEnc::GerarMsgErro(const std::exception&) const
{
    return u"WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---------------------------------------------------------------------------

TMDFeEnvEvento::TMDFeEnvEvento(TKarvoMDFe& AOwner, TEventoMDFe& AEvento)
    : TMDFeWebService(AOwner), FEvento(AEvento), FEventoRetorno(std::make_unique<TRetEventoMDFe>())
{
    // FEvento refers to an event batch held elsewhere, the owner's EventoMDFe in TWebServices, and
    // must outlive this object.
    FNomeClasse = u"TMDFeEnvEvento"_s;
}

TMDFeEnvEvento::~TMDFeEnvEvento() = default;

void TMDFeEnvEvento::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeEvento;
    FPLayout = TLayOutMDFe::LayMDFeEvento;
    // No WSDL or operation is set here, because DefinirServicoEAction uses fixed names.
    FPResultado = u"mdfeRecepcaoEventoResult"_s;
    ArqEnv = u"ped-eve"_s;
    ArqResp = u"eve"_s;
    cStat = 0;
    xMotivo.clear();
    FCNPJ.clear();
    FErroValidacao.clear();
    TpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    FEventoRetorno = std::make_unique<TRetEventoMDFe>();
}

void TMDFeEnvEvento::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    // With no events, the URL and version stay empty.
    if (FEvento.Evento.Count() == 0)
        return;
    const TInfEvento& ev = FEvento.Evento[0].InfEvento;
    // The first event's CNPJ/CPF and environment are kept; TpAmb is later written into every event
    // of the message.
    FCNPJ = ev.CNPJCPF;
    TpAmb = ev.tpAmb;
    DefinirURLPara(SiglaDaUF(ev.chMDFe.left(2).toInt()), TpAmb, FPMDFe.VersaoDFNumero());
}

void TMDFeEnvEvento::DefinirServicoEAction()
{
    Servico = GetUrlWsd() + u"MDFeRecepcaoEvento"_s;
    SoapAction = Servico + u"/mdfeRecepcaoEvento"_s;
}

QString TMDFeEnvEvento::GerarPrefixoArquivo() const
{
    const QString chave =
        FEvento.Evento.Count() > 0 ? ChaveDoTexto(FEvento.Evento[0].InfEvento.chMDFe) : QString();
    // Files are named after the first event's key, or after the lot number when there is none.
    return chave.isEmpty() ? QString::number(idLote) : chave;
}

QString TMDFeEnvEvento::PastaArquivos() const
{
    const TpcnTpEvento tipo =
        FEvento.Evento.Count() > 0 ? FEvento.Evento[0].InfEvento.tpEvento : TpcnTpEvento::teNaoMapeado;
    // The folder depends on the first event's type, the CNPJ kept by DefinirURL and the current
    // date.
    return FPMDFe.Configuracoes().Arquivos().GetPathEvento(TpEventoToDescPasta(tipo), FCNPJ,
                                                           QDateTime::currentDateTime());
}

void TMDFeEnvEvento::DefinirDadosMsg()
{
    TConfiguracoesMDFe& cfg = FPMDFe.Configuracoes();
    // A working copy is built so the caller's events stay as given, apart from the Id copied back
    // at the end.
    TEventoMDFe trabalho;
    trabalho.idLote = idLote;
    // Overwritten on each pass, so the schema of the last event's type decides; an unmapped type
    // gives schErro.
    TSchemaMDFe schemaDetalhe = TSchemaMDFe::schErro;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        const TInfEvento& o = FEvento.Evento[i].InfEvento;
        TInfEvento& c = trabalho.Evento.Add().InfEvento;
        c.tpAmb = TpAmb;
        c.CNPJCPF = o.CNPJCPF;
        c.chMDFe = o.chMDFe;
        c.dhEvento = o.dhEvento;
        c.tpEvento = o.tpEvento;
        c.nSeqEvento = o.nSeqEvento;
        c.versaoEvento = o.versaoEvento;
        switch (o.tpEvento) {
        case TpcnTpEvento::teCancelamento:
            c.detEvento.nProt = o.detEvento.nProt;
            c.detEvento.xJust = o.detEvento.xJust;
            schemaDetalhe = TSchemaMDFe::schevCancMDFe;
            break;
        case TpcnTpEvento::teEncerramento:
            c.detEvento.nProt = o.detEvento.nProt;
            c.detEvento.dtEnc = o.detEvento.dtEnc;
            c.detEvento.cUF = o.detEvento.cUF;
            c.detEvento.cMun = o.detEvento.cMun;
            c.detEvento.indEncPorTerceiro = o.detEvento.indEncPorTerceiro;
            schemaDetalhe = TSchemaMDFe::schevEncMDFe;
            break;
        case TpcnTpEvento::teInclusaoDFe:
            c.detEvento.nProt = o.detEvento.nProt;
            c.detEvento.cMunCarrega = o.detEvento.cMunCarrega;
            c.detEvento.xMunCarrega = o.detEvento.xMunCarrega;
            for (const TinfDocInclusaoCollectionItem& doc : o.detEvento.infDoc)
                c.detEvento.infDoc.Add() = doc;
            schemaDetalhe = TSchemaMDFe::schevInclusaoDFeMDFe;
            break;
        case TpcnTpEvento::tePagamentoOperacao:
            c.detEvento.nProt = o.detEvento.nProt;
            c.detEvento.infViagens = o.detEvento.infViagens;
            for (const TinfPagCollectionItem& pag : o.detEvento.infPag)
                CopiarInfPag(pag, c.detEvento.infPag.Add());
            schemaDetalhe = TSchemaMDFe::schevPagtoOperMDFe;
            break;
        case TpcnTpEvento::teConfirmaServMDFe:
            c.detEvento.nProt = o.detEvento.nProt;
            schemaDetalhe = TSchemaMDFe::schevConfirmaServMDFe;
            break;
        case TpcnTpEvento::teAlteracaoPagtoServMDFe:
            c.detEvento.nProt = o.detEvento.nProt;
            for (const TinfPagCollectionItem& pag : o.detEvento.infPag)
                CopiarInfPag(pag, c.detEvento.infPag.Add());
            schemaDetalhe = TSchemaMDFe::schevAlteracaoPagtoServMDFe;
            break;
        case TpcnTpEvento::teInclusaoCondutor:
            c.detEvento.xNome = o.detEvento.xNome;
            c.detEvento.CPF = o.detEvento.CPF;
            schemaDetalhe = TSchemaMDFe::schevIncCondutorMDFe;
            break;
        default:
            schemaDetalhe = TSchemaMDFe::schErro;
            break;
        }
    }
    trabalho.Versao = VersaoServico;
    AplicarOpcoes(cfg, trabalho.Gerador());
    // The shared time zone instance takes the configured zone before the XML is generated.
    TTimeZoneConf::Instancia().Assign(cfg.WebServices().TimeZoneConf());
    trabalho.GerarXML();

    QByteArray texto = trabalho.Gerador().ArquivoFormatoXML.toUtf8();
    const QByteArray fim = "</eventoMDFe>";
    // The generated text is cut right after the first closing eventoMDFe tag.
    const qsizetype corte = texto.indexOf(fim);
    if (corte >= 0)
        texto = texto.left(corte + fim.size());
    // infEvento inside eventoMDFe is signed; what is validated below and later sent is DadosMsg.
    AssinarDados(texto, u"eventoMDFe"_s, u"infEvento"_s, u"Falha ao assinar o Envio de Evento "_s);

    // The version as a number selects the schema file names.
    const double versao = VersaoServico.toDouble();
    QString erro;
    bool ok =
        FPMDFe.SSL().Validar(DadosMsg, FPMDFe.GerarNomeArqSchema(TLayOutMDFe::LayMDFeEvento, versao), erro);
    if (ok) {
        const QString dados = QString::fromUtf8(DadosMsg);
        // The detail is the trimmed content between the end of the detEvento opening tag and its
        // closing tag; it is empty when either is missing.
        const qsizetype abre = dados.indexOf(u"<detEvento"_s);
        const qsizetype fimAbre = abre < 0 ? -1 : dados.indexOf(u'>', abre);
        const qsizetype fecha = dados.indexOf(u"</detEvento>"_s);
        QString detalhe = fimAbre >= 0 && fecha > fimAbre
                              ? dados.mid(fimAbre + 1, fecha - fimAbre - 1).trimmed()
                              : QString();
        // The detail is checked as a document of its own, in the namespace it
        // inherits inside the event.
        const qsizetype fimNome = detalhe.indexOf(QRegularExpression(u"[\\s/>]"_s), 1);
        // A namespace is added only when the first tag does not already declare one.
        if (detalhe.startsWith(u'<') && fimNome > 0 &&
            !detalhe.left(detalhe.indexOf(u'>')).contains(u"xmlns"_s))
            detalhe.insert(fimNome, u" xmlns=\""_s + FPMDFe.GetNameSpaceURI() + u'"');
        // An event type without a detail schema fails validation and names the first event's type.
        if (schemaDetalhe == TSchemaMDFe::schErro) {
            ok = false;
            erro = u"Tipo de evento sem schema de detalhe: "_s +
                   TpEventoToStr(trabalho.Evento.Count() > 0 ? trabalho.Evento[0].InfEvento.tpEvento
                                                             : TpcnTpEvento::teNaoMapeado);
        } else {
            // The detail is validated as its own document, with an XML declaration in front.
            ok = FPMDFe.SSL().Validar(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s.toUtf8() +
                                          detalhe.toUtf8(),
                                      FPMDFe.GerarNomeArqSchemaEvento(schemaDetalhe, versao), erro);
        }
    }
    if (!ok) {
        // Nothing is sent: the event is refused before the message leaves.
        FErroValidacao = u"Falha na validação dos dados do Evento: "_s + erro;
        // FErroValidacao keeps the message for the caller after the throw.
        throw EKarvoMDFeException(FErroValidacao);
    }

    // Ids generated in the working copy go back to the caller's events by position.
    for (int i = 0; i < FEvento.Evento.Count() && i < trabalho.Evento.Count(); ++i)
        FEvento.Evento[i].InfEvento.Id = trabalho.Evento[i].InfEvento.Id;
}

QByteArray TMDFeEnvEvento::MontarProcEvento(const QString& AVersao, const QString& ANamespace,
                                            const QString& AInfEvento, const QString& ASignedInfo,
                                            const QString& ASignatureValue, const QString& AKeyInfo,
                                            const QString& ARetInfEvento)
{
    // The signed event and the reply's infEvento are joined in one procEventoMDFe, with the
    // version on all three wrappers and the fixed XML signature namespace on Signature.
    return (u"<procEventoMDFe versao=\""_s + AVersao + u"\" xmlns=\""_s + ANamespace +
            u"\"><eventoMDFe versao=\""_s + AVersao + u"\">"_s + AInfEvento +
            u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"_s + ASignedInfo + ASignatureValue +
            AKeyInfo + u"</Signature></eventoMDFe><retEventoMDFe versao=\""_s + AVersao + u"\">"_s +
            ARetInfEvento + u"</retEventoMDFe></procEventoMDFe>"_s)
        .toUtf8();
}

bool TMDFeEnvEvento::TratarResposta()
{
    // The lot sent is recorded on the caller's event batch.
    FEvento.idLote = idLote;
    FEventoRetorno = std::make_unique<TRetEventoMDFe>();
    FEventoRetorno->Leitor().setArquivo(ExtrairRetorno());
    FEventoRetorno->LerXml();
    TRetEventoMDFe& r = *FEventoRetorno;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    TpAmb = r.tpAmb;
    Msg = xMotivo;
    // Only 135 and 136 go on to fill the events; any other status returns false and leaves them
    // untouched.
    if (cStat != 135 && cStat != 136)
        return false;

    const QString dados = QString::fromUtf8(DadosMsg);
    const QString resposta = QString::fromUtf8(RetWS);
    // The proc version comes from the event layout's parameters, not from VersaoServico.
    const QString versao = FPMDFe.LerVersaoDeParams(TLayOutMDFe::LayMDFeEvento);
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem& ev = FEvento.Evento[i];
        int j = -1;
        // A reply entry is matched by key, and the first match wins. Events with no matching entry
        // are skipped, and events sharing a key all take the same entry.
        for (int k = 0; k < r.retEvento.Count(); ++k) {
            if (r.retEvento[k].RetInfEvento.chMDFe == ev.InfEvento.chMDFe) {
                j = k;
                break;
            }
        }
        if (j < 0)
            continue;
        TRetInfEvento& ret = r.retEvento[j].RetInfEvento;
        ev.RetInfEvento.tpAmb = ret.tpAmb;
        ev.RetInfEvento.nProt = ret.nProt;
        ev.RetInfEvento.dhRegEvento = ret.dhRegEvento;
        ev.RetInfEvento.cStat = ret.cStat;
        ev.RetInfEvento.xMotivo = ret.xMotivo;

        // The i+1-th infEvento and signature parts come from the sent message and the j+1-th
        // infEvento from the raw reply; a part that is not found is empty.
        const QByteArray proc = MontarProcEvento(
            versao, FPMDFe.GetNameSpaceURI(), ElementoN(dados, u"infEvento"_s, i + 1),
            ElementoN(dados, u"SignedInfo"_s, i + 1), ElementoN(dados, u"SignatureValue"_s, i + 1),
            ElementoN(dados, u"KeyInfo"_s, i + 1), ElementoN(resposta, u"infEvento"_s, j + 1));
        if (FPMDFe.Configuracoes().Arquivos().Salvar()) {
            const QString pasta = FPMDFe.Configuracoes().Arquivos().GetPathEvento(
                TpEventoToDescPasta(ev.InfEvento.tpEvento), ev.InfEvento.CNPJCPF,
                QDateTime::currentDateTime());
            // The identifier without "ID", letters of the key kept.
            QString id = ev.InfEvento.Id.trimmed();
            // For example, an Id of "ID" followed by digits leaves only the digits, and
            // ManterAlfanumericos then drops anything else.
            if (id.startsWith(u"ID"_s))
                id.remove(0, 2);
            const QString nome = ManterAlfanumericos(id) + u"-procEventoMDFe.xml"_s;
            FPMDFe.Gravar(nome, proc, pasta, true);
            // The full path is stored on both the reply entry and the caller's event.
            ret.NomeArquivo = QDir(pasta).filePath(nome);
            ev.RetInfEvento.NomeArquivo = ret.NomeArquivo;
        }
        // The decoded proc XML is stored even when files are not saved.
        const QByteArray decodificado = DecodificarRetorno(proc).toUtf8();
        ret.XML = decodificado;
        ev.RetInfEvento.XML = decodificado;
    }
    return true;
}

QString TMDFeEnvEvento::GerarMsgLog() const
{
    const TRetEventoMDFe& r = *FEventoRetorno;
    QString texto = u"Versão Layout: "_s + r.versao + u" \r\nAmbiente: "_s + Cod(r.tpAmb) +
                    u" \r\nVersão Aplicativo: "_s + r.verAplic + u" \r\nStatus Código: "_s +
                    QString::number(r.cStat) + u" \r\nStatus Descrição: "_s + r.xMotivo + u" \r\n"_s;
    // Only the first reply entry's registration date is logged.
    if (r.retEvento.Count() > 0)
        texto += u"Recebimento: "_s + TextoDataHora(r.retEvento[0].RetInfEvento.dhRegEvento) + u" \r\n"_s;
    return texto;
}

// ---------------------------------------------------------------------------

TDistribuicaoDFe::TDistribuicaoDFe(TKarvoMDFe& AOwner) : TMDFeWebService(AOwner)
{
    FNomeClasse = u"TDistribuicaoDFe"_s;
}

void TDistribuicaoDFe::Clear()
{
    TMDFeWebService::Clear();
    // Clear resets only the reply fields; CNPJCPF, ultNSU and NSU keep their values between calls.
    FPStatus = TStatusKarvoMDFe::stMDFeDistDFeInt;
    FPLayout = TLayOutMDFe::LayMDFeDistDFeInt;
    FPWSDL = u"MDFeDistribuicaoDFe"_s;
    FPOperacao = u"/mdfeDistDFeInteresse"_s;
    FPResultado = u"mdfeDistDFeInteresseResult"_s;
    ArqEnv = u"con-dist-dfe"_s;
    ArqResp = u"dist-dfe"_s;
    cStat = 0;
    xMotivo.clear();
    ultNSURetorno.clear();
    maxNSU.clear();
    Documentos.clear();
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt c;
    AplicarOpcoes(FPMDFe.Configuracoes(), c.Gerador());
    c.tpAmb = FPMDFe.Configuracoes().WebServices().Ambiente();
    c.CNPJCPF = CNPJCPF;
    c.ultNSU = ultNSU;
    c.NSU = NSU;
    c.Versao = VersaoServico;
    c.GerarXML();
    DadosMsg = c.Gerador().ArquivoFormatoXML.toUtf8();
}

// The largest uncompressed document taken from a docZip.
constexpr qsizetype MaximoDocumentoDistribuido = 64 * 1024 * 1024;

bool TDistribuicaoDFe::TratarResposta()
{
    const QString retorno = ExtrairRetorno();
    TLeitor l;
    l.setArquivo(retorno);
    // A reply without retDistDFeInt returns false with no fields read.
    if (l.rExtrai(1, u"retDistDFeInt"_s).isEmpty())
        return false;
    cStat = static_cast<int>(l.rCampo(TpcnTipoCampo::tcInt, u"cStat"_s).toLongLong());
    xMotivo = l.rCampo(TpcnTipoCampo::tcStr, u"xMotivo"_s).toString();
    ultNSURetorno = l.rCampo(TpcnTipoCampo::tcStr, u"ultNSU"_s).toString();
    maxNSU = l.rCampo(TpcnTipoCampo::tcStr, u"maxNSU"_s).toString();
    Msg = xMotivo;
    // Each docZip: a gzip member in Base64.
    QXmlStreamReader x(retorno);
    while (!x.atEnd()) {
        // Every docZip element at any depth is taken, with its NSU and schema attributes.
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"docZip"_s)
            continue;
        TDocumento d;
        d.NSU = x.attributes().value(u"NSU"_s).toString();
        d.schema = x.attributes().value(u"schema"_s).toString();
        // The element text is Base64-decoded as Latin-1 bytes.
        const QByteArray comprimido = QByteArray::fromBase64(x.readElementText().toLatin1());
        z_stream z{};
        // A window of 15 plus 16 accepts only a gzip member.
        if (inflateInit2(&z, 15 + 16) != Z_OK)
            throw EKarvoMDFeException(u"Não foi possível descompactar o documento NSU %1."_s.arg(d.NSU));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimido.constData()));
        z.avail_in = static_cast<uInt>(comprimido.size());
        char bloco[16384];
        int r = Z_OK;
        // Inflates 16 KiB at a time while inflate returns Z_OK. Any other result ends the loop,
        // and passing the size cap forces an error result.
        while (r == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(bloco);
            z.avail_out = sizeof bloco;
            r = inflate(&z, Z_NO_FLUSH);
            d.XML.append(bloco, static_cast<qsizetype>(sizeof bloco - z.avail_out));
            if (d.XML.size() > MaximoDocumentoDistribuido)
                r = Z_DATA_ERROR; // no document is that large: a reply that would fill the memory
        }
        inflateEnd(&z);
        // Anything other than a complete stream throws; documents already appended stay in
        // Documentos.
        if (r != Z_STREAM_END)
            throw EKarvoMDFeException(u"Não foi possível descompactar o documento NSU %1."_s.arg(d.NSU));
        Documentos.append(d);
    }
    // Both 137 and 138 count as success.
    return cStat == 137 || cStat == 138;
}

QString TDistribuicaoDFe::GerarMsgErro(const std::exception&) const
{
    return u"WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---------------------------------------------------------------------------

TMDFeEnvioWebService::TMDFeEnvioWebService(TKarvoMDFe& AOwner) : TMDFeWebService(AOwner)
{
    FNomeClasse = u"TMDFeEnvioWebService"_s;
}

void TMDFeEnvioWebService::Clear()
{
    TMDFeWebService::Clear();
    FPStatus = TStatusKarvoMDFe::stMDFeEnvioWebService;
    RetornoWSEnvio.clear();
}

void TMDFeEnvioWebService::DefinirURL()
{
    // The address, action and body all come from the caller's URLEnvio, SoapActionEnvio and
    // XMLEnvio, so nothing is read from the parameters.
    URL = URLEnvio;
}

void TMDFeEnvioWebService::DefinirServicoEAction()
{
    Servico = SoapActionEnvio;
    SoapAction = SoapActionEnvio;
}

void TMDFeEnvioWebService::DefinirDadosMsg()
{
    DadosMsg = XMLEnvio.toUtf8();
}

bool TMDFeEnvioWebService::TratarResposta()
{
    // The raw reply is kept as text and the call always reports success.
    RetornoWSEnvio = QString::fromUtf8(RetornoWS);
    return true;
}

// ---------------------------------------------------------------------------

TWebServices::TWebServices(TKarvoMDFe& AOwner)
    : FOwner(AOwner), FStatusServico(std::make_unique<TMDFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TMDFeRecepcao>(AOwner)),
      FEnviarSinc(std::make_unique<TMDFeRecepcaoSinc>(AOwner)),
      FRetorno(std::make_unique<TMDFeRetRecepcao>(AOwner)), FRecibo(std::make_unique<TMDFeRecibo>(AOwner)),
      FConsulta(std::make_unique<TMDFeConsulta>(AOwner)),
      FEnvEvento(std::make_unique<TMDFeEnvEvento>(AOwner, AOwner.EventoMDFe())),
      FConsMDFeNaoEnc(std::make_unique<TMDFeConsultaMDFeNaoEnc>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<TMDFeEnvioWebService>(AOwner))
{}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const QString& ALote)
{
    // Both services are cleared first; clearing the poller also wipes the protocol fields its
    // previous reply left on the manifests.
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    // A failed step passes its own Msg to the owner's GerarException.
    if (!FEnviar->Executar())
        FOwner.GerarException(FEnviar->Msg);
    // The receipt from the reception is what the poller queries.
    FRetorno->Recibo = FEnviar->Recibo();
    if (!FRetorno->Executar())
        FOwner.GerarException(FRetorno->Msg);
    return true;
}

bool TWebServices::EnviaSincrono(const QString& ALote)
{
    // One request carries the manifest and the reply brings the protocol, so no polling follows.
    FEnviarSinc->Clear();
    FEnviarSinc->SetLote(ALote);
    if (!FEnviarSinc->Executar())
        FOwner.GerarException(FEnviarSinc->Msg);
    return true;
}

bool TWebServices::ConsultaMDFeNaoEnc(const QString& ACNPJCPF)
{
    // The document number is set without a Clear, and the service's other fields are left as they
    // are.
    FConsMDFeNaoEnc->CNPJCPF = ACNPJCPF;
    if (!FConsMDFeNaoEnc->Executar())
        FOwner.GerarException(FConsMDFeNaoEnc->Msg);
    return true;
}
