/*
 * Writes a manifest model out as MDF-e XML through a TGerador, for layout 3.00 or the older
 * layout, as chosen by infMDFe.versao. GerarXml is the entry point: it composes the access key,
 * stores Id, cDV and cMDF back in the model, then calls the Gerar* methods in schema order. Each
 * of those methods appends groups and fields to the one shared generator and mostly reports
 * problems as alerts rather than throwing. GerarInfDoc counts in FEscritos the documents it
 * actually writes, and GerarTot writes those counts, so GerarInfDoc must run first. The signature
 * and the protocol are inserted as ready-made text, and the result is true only when no alert was
 * raised.
 */
#include "mdfe/io/TMDFeW.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVariant>

#include "mdfe/io/ProtocoloMDFe.h"
#include "mdfe/io/TSignatureW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;
using enum TpcnTipoCampo;

namespace {

// This is attribute text that is appended to the group name given to wGrupo, so both the mdfeProc
// opening and the MDFe opening carry the namespace.
const QString NAME_SPACE_MDFE = u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;
const QString MSG_INVALIDO = u"Conteúdo inválido"_s;
// The maximum count is appended to this text. AlertaLimite builds it that way, and so does the
// instalment check inside GerarInfPag.
const QString MSG_LIMITE = u"Número de ocorrências maior que o máximo permitido - Máximo "_s;
// Used for paper CT and NF entries in layout 3.00, where the older layout would give an
// emitter-type refusal instead.
const QString MSG_NAO_ELETRONICO = u"Documento não eletrônico não é aceito no leiaute 3.00"_s;

// Whole number of a model code such as "58"; the key cannot be composed from
// anything else.
int ModeloComoInteiro(const QString& modelo)
{
    // Spaces are trimmed first, so " 58 " gives 58. A value like "5A", or an empty model, fails
    // toInt and throws. Because the key is composed before any group is written, this ends the
    // whole GerarXml with no output.
    bool ok = false;
    const int valor = modelo.trimmed().toInt(&ok);
    if (!ok)
        throw EKarvoDFeException(u"'%1' não é um valor inteiro válido"_s.arg(modelo));
    return valor;
}

// Only the document, the RNTRC or the name make an owner count as given. An owner with just IE or
// UF filled is skipped entirely by GerarProp.
bool PropInformado(const Tprop& prop)
{
    return !prop.CNPJCPF.isEmpty() || !prop.RNTRC.isEmpty() || !prop.xNome.isEmpty();
}

// Empty text counts as all digits, so callers that need a value must check for emptiness
// themselves. A blank nCompra, for instance, raises no alert from this test.
bool SoDigitos(const QString& texto)
{
    for (const QChar c : texto) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Vehicle plate as the layout accepts it: old and Mercosul patterns.
bool PlacaValida(const QString& placa)
{
    // Only uppercase letters match. "ABC1234" fits the old pattern and "ABC1D23" fits the
    // seven-character alternative, while "abc1234" or an eight-character plate fail. The
    // expression is compiled once, on first use.
    static const QRegularExpression padrao(u"^(?:[A-Z]{2,3}[0-9]{4}|[A-Z]{3,4}[0-9]{3}|[A-Z0-9]{7})$"_s);
    return padrao.match(placa).hasMatch();
}

// Predominant product, full-load points.
bool LocalInformado(const TinfLocalLotacao& local)
{
    // A place counts as given when it has a CEP or any non-zero coordinate. A point at latitude
    // and longitude exactly zero with no CEP therefore counts as not informed.
    return !local.CEP.isEmpty() || local.latitude != 0.0 || local.longitude != 0.0;
}

// Coordinates always with six decimals and the point, whatever the options.
QString Coordenada(double valor)
{
    return FormatarDecimal(u"."_s, u"0.000000"_s, valor);
}

// Folder of the application: KARVO_HOME when set, else the executable's folder.
QString PastaAplicacao()
{
    // The variable wins even when it names a folder that does not exist; the fallbacks apply only
    // when it is unset or empty. The current directory is used when no QCoreApplication has been
    // created.
    const QString home = qEnvironmentVariable("KARVO_HOME");
    if (!home.isEmpty())
        return home;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

// Lines of a municipality file, which may come in UTF-8 or in Windows-1252.
QStringList LinhasArquivoMunicipios(const QString& caminho)
{
    QFile f(caminho);
    // An unreadable or missing file yields no lines. The lookups in GerarEnderEmit then find
    // nothing, and the typed values are written as they are.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bruto = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bruto);
    // Any invalid UTF-8 sequence sends the whole file through Latin-1 instead, so a single-byte
    // file still yields its accented names.
    if (utf8.hasError())
        texto = QString::fromLatin1(bruto);
    // Only '\n' splits lines, so a file with CRLF endings keeps a trailing '\r' on each line. The
    // name lookup compares prefixes and the code lookup trims the name, so neither is affected.
    return texto.split(QLatin1Char('\n'));
}

} // namespace

// The writer owns its generator. The model is held by reference and must outlive the writer;
// GerarXml writes Id, cDV, cMDF and qrCodMDFe back into it.
TMDFeW::TMDFeW(TMDFe& AOwner) : FMDFe(AOwner), FGerador(std::make_unique<TGerador>())
{
    // This setting is made once here and holds for every GerarXml on this writer, since all calls
    // reuse the same generator.
    FGerador->setIgnorarTagNivel(u"|?xml version|MDFe xmlns|infMDFe versao|"_s);
}

TMDFeW::~TMDFeW() = default;

QString TMDFeW::MontarQRCode(const QString& urlBase, const QString& chave, TpcnTipoAmbiente tpAmb,
                             const QString& assinatura)
{
    // The base address is trimmed, then the key and the environment code are appended as query
    // parameters. With an empty assinatura the sign parameter is left out, so a normal emission
    // carries only chMDFe and tpAmb.
    QString url = urlBase.trimmed() + u"?chMDFe="_s + chave + u"&tpAmb="_s + ParaCodigo(tpAmb);
    if (!assinatura.isEmpty())
        url += u"&sign="_s + assinatura;
    return url;
}

void TMDFeW::AlertaLimite(const QString& tag, int maximo, const QString& descricao)
{
    // The alert id is the tag with a leading '#', and the message ends with the maximum. For
    // example, 51 loading municipalities give id "#infMunCarrega" and a message ending in "Máximo
    // 50".
    FGerador->wAlerta(u"#"_s + tag, tag, descricao, MSG_LIMITE + QString::number(maximo));
}

bool TMDFeW::GerarXml()
{
    TGerador& g = *FGerador;
    // The generator is reused between calls, so the alerts and output of any earlier run are
    // cleared before anything is written.
    g.ListaDeAlertas.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoXML.clear();
    g.ArquivoFormatoTXT.clear();

    // VersaoDF decides most of the layout-3.00 branches below; a few checks read infMDFe.versao
    // directly instead.
    VersaoDF = DecimalParaVersaoMDFe(FMDFe.infMDFe.versao);

    // The key carries the year and month of dhEmi as written, in the configured zone.
    const QDateTime dhEmi = VersaoDF == TVersaoMDFe::ve300
                                ? NoFusoHorario(FMDFe.Ide.dhEmi, SiglaDaUF(FMDFe.Ide.cUF))
                                : FMDFe.Ide.dhEmi;
    // If anything fails here, the exception leaves GerarXml before the generator has received a
    // single group, so the output stays empty.
    const QString chave = MontarChaveAcesso(FMDFe.Ide.cUF, dhEmi, FMDFe.emit.CNPJCPF, FMDFe.Ide.serie,
                                            FMDFe.Ide.nMDF, ParaCodigo(FMDFe.Ide.tpEmis).toInt(),
                                            FMDFe.Ide.cMDF, ModeloComoInteiro(FMDFe.Ide.modelo));
    FMDFe.infMDFe.Id = u"MDFe"_s + chave;
    // The check digit and the numeric code are read back from the composed Id. This keeps the ide
    // fields written later identical to the key, even when the model held other values before.
    FMDFe.Ide.cDV = DigitoChaveAcesso(FMDFe.infMDFe.Id);
    FMDFe.Ide.cMDF = CodigoNumericoChaveAcesso(FMDFe.infMDFe.Id);

    // A protocol number is the only sign of a processed manifest. When it is present, the MDFe is
    // wrapped in mdfeProc and the protocol follows the closing MDFe tag.
    const bool processado = !FMDFe.procMDFe.nProt.isEmpty();
    if (processado)
        g.wGrupo(u"mdfeProc "_s + FMDFe.infMDFe.VersaoStr() + u" "_s + NAME_SPACE_MDFE, u""_s);

    g.wGrupo(u"MDFe "_s + NAME_SPACE_MDFE);
    g.wGrupo(u"infMDFe "_s + FMDFe.infMDFe.VersaoStr() + u" Id=\""_s + FMDFe.infMDFe.Id + u"\""_s);

    GerarIde();
    GerarEmit();
    GerarInfModal();
    GerarInfDoc();
    // Insurance and predominant product exist only in layout 3.00 and sit between infDoc and tot.
    // GerarInfDoc must come before GerarTot because it fills FEscritos, the counts that tot
    // writes.
    if (VersaoDF == TVersaoMDFe::ve300) {
        GerarSeg();
        GerarProdPred();
    }
    GerarTot();
    GerarLacres();
    GerarAutXML();
    GerarInfAdic();
    if (VersaoDF == TVersaoMDFe::ve300)
        GerarInfRespTec();

    g.wGrupo(u"/infMDFe"_s);

    // infMDFeSupl is written after infMDFe closes and before the signature, so it lies outside the
    // signed group.
    if (VersaoDF == TVersaoMDFe::ve300)
        GerarInfMDFeSupl();

    const TSignature& s = FMDFe.signature;
    // A partly filled signature is neither complete nor empty. Both "only if" modes therefore
    // leave it out, and only taSempre writes it.
    const bool completa =
        !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
    const bool vazia = s.DigestValue.isEmpty() && s.SignatureValue.isEmpty() && s.X509Certificate.isEmpty();
    bool gerarAssinatura = false;
    switch (Opcoes.GerarTagAssinatura()) {
    case TpcnTagAssinatura::taSempre:
        gerarAssinatura = true;
        break;
    case TpcnTagAssinatura::taNunca:
        gerarAssinatura = false;
        break;
    case TpcnTagAssinatura::taSomenteSeAssinada:
        gerarAssinatura = completa;
        break;
    case TpcnTagAssinatura::taSomenteParaNaoAssinada:
        gerarAssinatura = vazia;
        break;
    }
    if (gerarAssinatura) {
        // The signature's own alerts (a certificate longer than its nominal
        // size is the usual case) never make the manifest fail.
        FMDFe.signature.URI = ChaveDoTexto(FMDFe.infMDFe.Id);
        TSignatureW assinatura(FMDFe.signature);
        // Copying the indentation option keeps the inserted signature text laid out like the rest
        // of the document.
        assinatura.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
        assinatura.GerarXML();
        g.wTexto(assinatura.Gerador().ArquivoFormatoXML);
    }

    g.wGrupo(u"/MDFe"_s);

    if (processado) {
        GerarProtocolo();
        g.wGrupo(u"/mdfeProc"_s);
    }

    // Forbidden characters are looked for only once all the text exists. Each one found adds an
    // alert, so a manifest can be fully written and still make the call return false.
    AlertarCaractereProibido(g);
    return g.ListaDeAlertas.isEmpty();
}

void TMDFeW::GerarProtocolo()
{
    // The reception time goes with its time zone in layout 3.00: the
    // processed manifest is refused by the official schema without it.
    FGerador->wTexto(TextoProtocoloMDFe(FMDFe.procMDFe, FMDFe.infMDFe.VersaoStr(), FMDFe.Ide.cUF,
                                        VersaoDF == TVersaoMDFe::ve300));
}

void TMDFeW::GerarInfMDFeSupl()
{
    // The key is taken from the Id built in GerarXml, so this method depends on running after that
    // step.
    const QString chave = ChaveDoTexto(FMDFe.infMDFe.Id);
    QString assinatura;
    // The QR code is signed only in contingency emission, and only when a signing callback has
    // been set. Otherwise the URL carries no sign parameter.
    if (FMDFe.Ide.tpEmis == TpcnTipoEmissao::teContingencia && AssinarQRCode)
        assinatura = AssinarQRCode(chave);
    // The URL is stored in the model as well as written, so a caller can read it after GerarXml
    // returns.
    FMDFe.infMDFeSupl.qrCodMDFe = MontarQRCode(URLQRCode, chave, FMDFe.Ide.tpAmb, assinatura);

    TGerador& g = *FGerador;
    g.wGrupo(u"infMDFeSupl"_s, u"#400"_s);
    g.wCampo(tcStr, u"#401"_s, u"qrCodMDFe"_s, 50, 1000, 1, FMDFe.infMDFeSupl.qrCodMDFe,
             u"Texto com o QR-Code para consulta do MDF-e"_s);
    g.wGrupo(u"/infMDFeSupl"_s);
}

void TMDFeW::GerarIde()
{
    TGerador& g = *FGerador;
    const Tide& ide = FMDFe.Ide;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;

    g.wGrupo(u"ide"_s, u"#004"_s);
    g.wCampo(tcInt, u"#005"_s, u"cUF"_s, 2, 2, 1, ide.cUF, u"Código do UF (Unidade da Federação)"_s);
    // The code is still written as given. An unknown UF only adds an alert, which is enough to
    // make GerarXml return false.
    if (!CodigoUFValido(ide.cUF))
        g.wAlerta(u"#005"_s, u"cUF"_s, u"Código do UF (Unidade da Federação)"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#006"_s, u"tpAmb"_s, 1, 1, 1, ParaCodigo(ide.tpAmb), u"Identificação do Ambiente"_s);
    g.wCampo(tcStr, u"#007"_s, u"tpEmit"_s, 1, 1, 1, ParaCodigo(ide.tpEmit), u"Tipo do Emitente"_s);
    // tpTransp is optional. It is left out in the older layout and also whenever no transporter
    // type is chosen.
    if (v300 && ide.tpTransp != TTransportadorMDFe::ttNenhum)
        g.wCampo(tcStr, u"#007a"_s, u"tpTransp"_s, 1, 1, 0, ParaCodigo(ide.tpTransp),
                 u"Tipo de Transportador"_s);
    // ModeloComoInteiro cannot throw at this point, because the same value was already converted
    // while composing the key.
    g.wCampo(tcInt, u"#008"_s, u"mod"_s, 2, 2, 1, ModeloComoInteiro(ide.modelo), u"Modelo"_s);
    g.wCampo(tcInt, u"#009"_s, u"serie"_s, 1, 3, 1, ide.serie, u"Série do Documento Fiscal"_s);
    g.wCampo(tcInt, u"#010"_s, u"nMDF"_s, 1, 9, 1, ide.nMDF, u"Número do Manifesto"_s);
    // cMDF is padded to eight digits, so a code of 1234 is written as "00001234". By now it holds
    // the code taken from the key.
    g.wCampo(tcStr, u"#011"_s, u"cMDF"_s, 8, 8, 1, InteiroComZeros(ide.cMDF, 8),
             u"Código numérico que compõe a Chave de Acesso"_s);
    g.wCampo(tcInt, u"#012"_s, u"cDV"_s, 1, 1, 1, ide.cDV, u"Digito Verificador"_s);
    g.wCampo(tcStr, u"#013"_s, u"modal"_s, 2, 2, 1, ParaCodigo(ide.modal), u"Tipo de Modal"_s);
    // Layout 3.00 writes date, time and UTC offset for the UF, which is 25 characters. The older
    // layout writes 19 characters with no offset.
    if (v300)
        g.wCampo(tcStr, u"#014"_s, u"dhEmi"_s, 25, 25, 1, DataHoraXML(ide.dhEmi, ide.cUF),
                 u"Data de emissão"_s);
    else
        g.wCampo(tcDatHor, u"#014"_s, u"dhEmi"_s, 19, 19, 1, ide.dhEmi, u"Data de emissão"_s);
    g.wCampo(tcStr, u"#015"_s, u"tpEmis"_s, 1, 1, 1, ParaCodigo(ide.tpEmis), u"Forma de Emissão do DF-e"_s);
    g.wCampo(tcStr, u"#016"_s, u"procEmi"_s, 1, 1, 1, ParaCodigo(ide.procEmi),
             u"Processo de emissão do DF-e"_s);
    g.wCampo(tcStr, u"#017"_s, u"verProc"_s, 1, 20, 1, ide.verProc,
             u"Versão do Processo de emissão do DF-e"_s);
    g.wCampo(tcStr, u"#018"_s, u"UFIni"_s, 2, 2, 1, ide.UFIni, u"Sigla da UF"_s);
    if (!SiglaUFValida(ide.UFIni))
        g.wAlerta(u"#018"_s, u"UFIni"_s, u"Sigla da UF"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#019"_s, u"UFFim"_s, 2, 2, 1, ide.UFFim, u"Sigla da UF"_s);
    if (!SiglaUFValida(ide.UFFim))
        g.wAlerta(u"#019"_s, u"UFFim"_s, u"Sigla da UF"_s, MSG_INVALIDO);

    for (const auto& item : ide.infMunCarrega) {
        g.wGrupo(u"infMunCarrega"_s, u"#020"_s);
        g.wCampo(tcInt, u"#021"_s, u"cMunCarrega"_s, 7, 7, 1, item.cMunCarrega,
                 u"Código do Município de Carregamento"_s);
        g.wCampo(tcStr, u"#022"_s, u"xMunCarrega"_s, 2, 60, 1, item.xMunCarrega,
                 u"Nome do Município de Carregamento"_s);
        g.wGrupo(u"/infMunCarrega"_s);
    }
    // Limits are checked after the loop, so every item is still written and the excess shows up
    // only as an alert.
    if (ide.infMunCarrega.Count() > 50)
        AlertaLimite(u"infMunCarrega"_s, 50);

    for (const auto& item : ide.infPercurso) {
        g.wGrupo(u"infPercurso"_s, u"#023"_s);
        g.wCampo(tcStr, u"#024"_s, u"UFPer"_s, 2, 2, 1, item.UFPer, u"Sigla da UF do percurso do veículo"_s);
        g.wGrupo(u"/infPercurso"_s);
    }
    if (ide.infPercurso.Count() > 25)
        AlertaLimite(u"infPercurso"_s, 25);

    // An invalid QDateTime stands for no planned start, and the tag is then omitted in both
    // layouts.
    if (ide.dhIniViagem.isValid()) {
        if (v300)
            g.wCampo(tcStr, u"#025"_s, u"dhIniViagem"_s, 25, 25, 0, DataHoraXML(ide.dhIniViagem, ide.cUF),
                     u"Data e Hora previstas de Inicio da Viagem"_s);
        else
            g.wCampo(tcDatHor, u"#025"_s, u"dhIniViagem"_s, 19, 19, 0, ide.dhIniViagem,
                     u"Data e Hora previstas de Inicio da Viagem"_s);
    }
    // Indicators are written only when they are Sim; "no" is expressed by leaving the tag out.
    if (FMDFe.infMDFe.versao >= 3.0 && ide.indCanalVerde == TIndicador::tiSim)
        g.wCampo(tcStr, u"#026"_s, u"indCanalVerde"_s, 1, 1, 0, ParaCodigo(ide.indCanalVerde),
                 u"Indicador de Canal Verde"_s);
    if (v300 && ide.indCarregaPosterior == TIndicador::tiSim)
        g.wCampo(tcStr, u"#026a"_s, u"indCarregaPosterior"_s, 1, 1, 0, ParaCodigo(ide.indCarregaPosterior),
                 u"Indicador de carregamento posterior"_s);

    g.wGrupo(u"/ide"_s);
}

void TMDFeW::GerarEmit()
{
    TGerador& g = *FGerador;
    const Temit& emit = FMDFe.emit;
    g.wGrupo(u"emit"_s, u"#025"_s);
    g.wCampoCNPJCPF(u"#026"_s, u"#027"_s, emit.CNPJCPF, true, true);
    g.wCampo(tcStr, u"#028"_s, u"IE"_s, 2, 14, 1, ManterDigitos(emit.IE), u"Inscrição Estadual"_s);
    g.wCampo(tcStr, u"#029"_s, u"xNome"_s, 2, 60, 1, emit.xNome, u"Razão Social ou Nome"_s);
    g.wCampo(tcStr, u"#030"_s, u"xFant"_s, 1, 60, 0, emit.xFant, u"Nome de Fantasia"_s);
    GerarEnderEmit();
    g.wGrupo(u"/emit"_s);
}

void TMDFeW::GerarEnderEmit()
{
    TGerador& g = *FGerador;
    const TenderEmit& end = FMDFe.emit.enderEmit;

    // Local copies keep the model untouched; only the written fields receive the filled-in values.
    int cMun = end.cMun;
    QString xMun = end.xMun;
    QString uf = end.UF;
    if (Opcoes.NormatizarMunicipios) {
        // Fill what the user left out from the municipality files; the model
        // itself keeps what was typed.
        int codigoUF = CodigoDaUF(uf);
        // When the UF sign is not recognised, the state comes from the municipality code. For
        // example, 3550308 / 100000 gives 35, and the file MunIBGE-UF35.txt is read.
        if (codigoUF == 0 && cMun > 0)
            codigoUF = cMun / 100000;
        QString pasta = Opcoes.PathArquivoMunicipios;
        // A blank option falls back to the MunIBGE folder under the application folder.
        if (pasta.trimmed().isEmpty())
            pasta = PastaAplicacao() + u"/MunIBGE"_s;
        const QString arquivo = QDir(pasta).filePath(u"MunIBGE-UF"_s + QString::number(codigoUF) + u".txt"_s);
        // The search by name runs only when the code is missing, and never for EXTERIOR. Both
        // sides are stripped of accents and uppercased. The first line whose text from the ninth
        // character on starts with the typed name wins, so "SAO" takes the first such name in the
        // file. The code comes from the first seven characters, kept to digits.
        if (cMun == 0 && xMun.trimmed().toUpper() != u"EXTERIOR"_s) {
            const QString procurado = RemoverAcentos(xMun.trimmed()).toUpper();
            for (const QString& linha : LinhasArquivoMunicipios(arquivo)) {
                // Lines shorter than nine characters cannot hold both a code and a name, so they
                // are skipped. An empty typed name matches nothing.
                if (procurado.isEmpty() || linha.size() < 9)
                    continue;
                if (RemoverAcentos(linha.mid(8)).toUpper().startsWith(procurado)) {
                    cMun = ManterDigitos(linha.left(7)).toInt();
                    break;
                }
            }
        }
        // A missing name is looked up by code unless the code is 9999999 or still zero. The first
        // line containing those digits anywhere wins, and its name is trimmed, which also drops a
        // trailing '\r'.
        if (xMun.trimmed().isEmpty() && cMun != 9999999 && cMun != 0) {
            const QString codigo = QString::number(cMun);
            for (const QString& linha : LinhasArquivoMunicipios(arquivo)) {
                if (linha.contains(codigo)) {
                    xMun = linha.mid(8).trimmed();
                    break;
                }
            }
        }
        // The UF sign is derived from the code the same way, for example 35 from 3550308.
        if (uf.trimmed().isEmpty() && cMun > 0)
            uf = SiglaDaUF(cMun / 100000);
    }

    g.wGrupo(u"enderEmit"_s, u"#031"_s);
    g.wCampo(tcStr, u"#032"_s, u"xLgr"_s, 2, 60, 1, end.xLgr, u"Logradouro"_s);
    g.wCampo(tcStr, u"#033"_s, u"nro"_s, 1, 60, 1, AjustarNumeroEndereco(Opcoes.AjustarTagNro(), end.nro),
             u"Número"_s);
    g.wCampo(tcStr, u"#034"_s, u"xCpl"_s, 1, 60, 0, end.xCpl, u"Complemento (Endereço)"_s);
    g.wCampo(tcStr, u"#035"_s, u"xBairro"_s, 2, 60, 1, end.xBairro, u"Bairro"_s);
    g.wCampo(tcInt, u"#036"_s, u"cMun"_s, 7, 7, 1, cMun, u"Código do Município"_s);
    if (!MunicipioValido(end.cMun))
        g.wAlerta(u"#036"_s, u"cMun"_s, u"Código do Município"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#037"_s, u"xMun"_s, 1, 60, 1, xMun, u"Nome do Município"_s);
    g.wCampo(tcInt, u"#038"_s, u"CEP"_s, 8, 8, 0, end.CEP, u"CEP"_s);
    g.wCampo(tcStr, u"#039"_s, u"UF"_s, 2, 2, 1, uf, u"Sigla da UF"_s);
    if (!SiglaUFValida(uf))
        g.wAlerta(u"#039"_s, u"UF"_s, u"Sigla da UF"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#040"_s, u"fone"_s, 7, 12, 0, ManterDigitos(end.fone), u"Telefone"_s);
    g.wCampo(tcStr, u"#041"_s, u"email"_s, 1, 60, 0, end.email, u"Endereço de Email"_s);
    g.wGrupo(u"/enderEmit"_s);
}

void TMDFeW::GerarInfModal()
{
    TGerador& g = *FGerador;
    // The versaoModal attribute depends on both the layout and the modal. A modal outside the four
    // cases leaves infModal empty.
    g.wGrupo(u"infModal versaoModal=\""_s + VersaoModalMDFe(VersaoDF, FMDFe.Ide.modal) + u"\""_s, u"#042"_s);
    switch (FMDFe.Ide.modal) {
    case TModalMDFe::moRodoviario:
        GerarRodo();
        break;
    case TModalMDFe::moAereo:
        GerarAereo();
        break;
    case TModalMDFe::moAquaviario:
        GerarAquav();
        break;
    case TModalMDFe::moFerroviario:
        GerarFerrov();
        break;
    }
    g.wGrupo(u"/infModal"_s);
}

void TMDFeW::GerarProp(const Tprop& prop)
{
    if (!PropInformado(prop))
        return;
    TGerador& g = *FGerador;
    g.wGrupo(u"prop"_s, u"#r13"_s);
    g.wCampoCNPJCPF(u"#r14"_s, u"#r15"_s, prop.CNPJCPF, true, true);
    g.wCampo(tcStr, u"#r16"_s, u"RNTRC"_s, 8, 8, 1, ManterDigitos(prop.RNTRC),
             u"Registro Nacional de Transportadores Rodoviários de Carga"_s);
    g.wCampo(tcStr, u"#r17"_s, u"xNome"_s, 2, 60, 1, prop.xNome, u"Razão Social ou Nome"_s);
    // "ISENTO" is written as it is, and an empty IE is written as an empty field. Any other value
    // keeps only its digits, so "12.345.678-9" goes out as "123456789".
    if (prop.IE == u"ISENTO"_s)
        g.wCampo(tcStr, u"#r18"_s, u"IE"_s, 0, 14, 1, prop.IE, u"Inscrição Estadual"_s);
    else if (prop.IE.isEmpty())
        g.wCampo(tcStr, u"#r18"_s, u"IE"_s, 0, 14, 1, QString(), u"Inscrição Estadual"_s);
    else
        g.wCampo(tcStr, u"#r18"_s, u"IE"_s, 2, 14, 1, ManterDigitos(prop.IE), u"Inscrição Estadual"_s);
    g.wCampo(tcStr, u"#r19"_s, u"UF"_s, 2, 2, 1, prop.UF, u"Código do UF (Unidade da Federação)"_s);
    if (!SiglaUFValida(prop.UF))
        g.wAlerta(u"#r19"_s, u"UF"_s, u"Sigla da UF"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#r20"_s, u"tpProp"_s, 1, 1, 1, ParaCodigo(prop.tpProp), u"Tipo de Proprietário"_s);
    g.wGrupo(u"/prop"_s);
}

void TMDFeW::GerarRodo()
{
    TGerador& g = *FGerador;
    const Trodo& rodo = FMDFe.rodo;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;
    const QString descRNTRC = u"Registro Nacional de Transportadores Rodoviários de Carga"_s;

    g.wGrupo(u"rodo"_s, u"#r01"_s);

    if (v300) {
        const TinfANTT& antt = rodo.infANTT;
        // In layout 3.00, infANTT is written only when some part of it is filled; if none is, the
        // group is omitted.
        if (!antt.RNTRC.isEmpty() || antt.infCIOT.Count() > 0 || antt.valePed.disp.Count() > 0 ||
            antt.infContratante.Count() > 0 || antt.infPag.Count() > 0)
            GerarInfANTT();
    } else {
        // In the older layout, RNTRC and CIOT sit directly under rodo and are both optional.
        g.wCampo(tcStr, u"#r02"_s, u"RNTRC"_s, 8, 8, 0, ManterDigitos(rodo.RNTRC), descRNTRC);
        g.wCampo(tcStr, u"#r03"_s, u"CIOT"_s, 12, 12, 0, rodo.CIOT,
                 u"Código Identificador da Operação de Transporte"_s);
    }

    const TveicTracao& tracao = rodo.veicTracao;
    g.wGrupo(u"veicTracao"_s, u"#r21"_s);
    g.wCampo(tcStr, u"#r22"_s, u"cInt"_s, 1, 10, 0, tracao.cInt, u"Código interno do veículo"_s);
    g.wCampo(tcStr, u"#r23"_s, u"placa"_s, 1, 7, 1, tracao.placa, u"Placa do Veículo"_s);
    // The plate pattern is checked only in layout 3.00 and only when a plate is given; an empty
    // plate gets no pattern alert.
    if (v300 && !tracao.placa.isEmpty() && !PlacaValida(tracao.placa))
        g.wAlerta(u"#r23"_s, u"placa"_s, u"Placa do Veículo"_s, MSG_INVALIDO);
    g.wCampo(tcStr, u"#r23a"_s, u"RENAVAM"_s, 9, 11, 0, tracao.RENAVAM, u"RENAVAM"_s);
    g.wCampo(tcInt, u"#r24"_s, u"tara"_s, 1, 6, 1, tracao.tara, u"Tara em KG"_s);
    g.wCampo(tcInt, u"#r25"_s, u"capKG"_s, 1, 6, 0, tracao.capKG, u"Capacidade em KG"_s);
    g.wCampo(tcInt, u"#r26"_s, u"capM3"_s, 1, 3, 0, tracao.capM3, u"Capacidade em m3"_s);
    GerarProp(tracao.prop);
    for (const auto& condutor : tracao.condutor) {
        g.wGrupo(u"condutor"_s, u"#r27"_s);
        g.wCampo(tcStr, u"#r28"_s, u"xNome"_s, 2, 60, 1, condutor.xNome, u"Razão Social ou Nome"_s);
        g.wCampo(tcStr, u"#r29"_s, u"CPF"_s, 11, 11, 1, condutor.CPF, u"CPF"_s);
        g.wGrupo(u"/condutor"_s);
    }
    if (tracao.condutor.Count() > 10)
        AlertaLimite(u"condutor"_s, 10);
    g.wCampo(tcStr, u"#r30"_s, u"tpRod"_s, 2, 2, 1, ParaCodigo(tracao.tpRod), u"Tipo de Rodado"_s);
    g.wCampo(tcStr, u"#r31"_s, u"tpCar"_s, 2, 2, 1, ParaCodigo(tracao.tpCar), u"Tipo de Carroceria"_s);
    g.wCampo(tcStr, u"#r32"_s, u"UF"_s, 2, 2, 1, tracao.UF, u"Código do UF (Unidade da Federação)"_s);
    g.wGrupo(u"/veicTracao"_s);

    for (const auto& reboque : rodo.veicReboque) {
        g.wGrupo(u"veicReboque"_s, u"#r33"_s);
        g.wCampo(tcStr, u"#r34"_s, u"cInt"_s, 1, 10, 0, reboque.cInt, u"Código interno do veículo"_s);
        g.wCampo(tcStr, u"#r35"_s, u"placa"_s, 1, 7, 1, reboque.placa, u"Placa do Veículo"_s);
        if (v300 && !reboque.placa.isEmpty() && !PlacaValida(reboque.placa))
            g.wAlerta(u"#r35"_s, u"placa"_s, u"Placa do Veículo"_s, MSG_INVALIDO);
        g.wCampo(tcStr, u"#r35a"_s, u"RENAVAM"_s, 9, 11, 0, reboque.RENAVAM, u"RENAVAM"_s);
        g.wCampo(tcInt, u"#r36"_s, u"tara"_s, 1, 6, 1, reboque.tara, u"Tara em KG"_s);
        g.wCampo(tcInt, u"#r37"_s, u"capKG"_s, 1, 6, 1, reboque.capKG, u"Capacidade em KG"_s);
        g.wCampo(tcInt, u"#r38"_s, u"capM3"_s, 1, 3, 0, reboque.capM3, u"Capacidade em m3"_s);
        GerarProp(reboque.prop);
        g.wCampo(tcStr, u"#r39"_s, u"tpCar"_s, 2, 2, 1, ParaCodigo(reboque.tpCar), u"Tipo de Carroceria"_s);
        g.wCampo(tcStr, u"#r40"_s, u"UF"_s, 2, 2, 1, reboque.UF, u"Código do UF (Unidade da Federação)"_s);
        g.wGrupo(u"/veicReboque"_s);
    }
    if (rodo.veicReboque.Count() > 3)
        AlertaLimite(u"veicReboque"_s, 3);

    // In layout 3.00 the toll voucher moves into infANTT, so the one under rodo is written only
    // for the older layout.
    if (!v300 && rodo.valePed.disp.Count() > 0) {
        g.wGrupo(u"valePed"_s, u"#r41"_s);
        for (const auto& disp : rodo.valePed.disp) {
            g.wGrupo(u"disp"_s, u"#r42"_s);
            g.wCampo(tcStr, u"#r43"_s, u"CNPJForn"_s, 14, 14, 1, disp.CNPJForn,
                     u"CNPJ da empresa fornecedora do Vale-Pedágio"_s);
            g.wCampo(tcStr, u"#r44"_s, u"CNPJPg"_s, 14, 14, 0, disp.CNPJPg,
                     u"CNPJ do responsável pelo pagamento do Vale-Pedágio"_s);
            g.wCampo(tcStr, u"#r45"_s, u"nCompra"_s, 1, 20, 1, disp.nCompra,
                     u"Número do comprovante de compra"_s);
            g.wGrupo(u"/disp"_s);
        }
        if (rodo.valePed.disp.Count() > 990)
            AlertaLimite(u"disp"_s, 990);
        g.wGrupo(u"/valePed"_s);
    }

    g.wCampo(tcStr, u"#r46"_s, u"codAgPorto"_s, 1, 16, 0, rodo.codAgPorto,
             u"Código de Agendamento no Porto"_s);

    // Road seals exist only in layout 3.00.
    if (v300) {
        for (const auto& lacre : rodo.lacRodo) {
            g.wGrupo(u"lacRodo"_s, u"#r47"_s);
            g.wCampo(tcStr, u"#r48"_s, u"nLacre"_s, 1, 20, 1, lacre.nLacre, u"Número dos Lacres"_s);
            g.wGrupo(u"/lacRodo"_s);
        }
    }

    g.wGrupo(u"/rodo"_s);
}

void TMDFeW::GerarInfANTT()
{
    TGerador& g = *FGerador;
    const TinfANTT& antt = FMDFe.rodo.infANTT;

    g.wGrupo(u"infANTT"_s, u"#r02"_s);
    g.wCampo(tcStr, u"#r03"_s, u"RNTRC"_s, 8, 8, 0, ManterDigitos(antt.RNTRC),
             u"Registro Nacional de Transportadores Rodoviários de Carga"_s);

    // The CIOT may be left out when only the party responsible for it is
    // known; the party is always required.
    for (const auto& ciot : antt.infCIOT) {
        const QString desc = u"Código Identificador da Operação de Transporte"_s;
        // The CIOT is trimmed, then must be exactly twelve digits. "12345678901" (eleven digits)
        // or "12345678901A" is still written, but with an alert.
        const QString codigo = ciot.CIOT.trimmed();
        g.wGrupo(u"infCIOT"_s, u"#r04"_s);
        if (!codigo.isEmpty()) {
            g.wCampo(tcStr, u"#r05"_s, u"CIOT"_s, 12, 12, 0, codigo, desc);
            if (codigo.size() != 12 || !SoDigitos(codigo))
                g.wAlerta(u"#r05"_s, u"CIOT"_s, desc, MSG_INVALIDO);
        }
        g.wCampoCNPJCPF(u"#r06"_s, u"#r07"_s, ciot.CNPJCPF, true, true);
        g.wGrupo(u"/infCIOT"_s);
    }

    if (antt.valePed.disp.Count() > 0) {
        g.wGrupo(u"valePed"_s, u"#r08"_s);
        for (const auto& disp : antt.valePed.disp) {
            const QString descForn = u"CNPJ da empresa fornecedora do Vale-Pedágio"_s;
            const QString descPg = u"Responsável pelo pagamento do Vale-Pedágio"_s;
            const QString descCompra = u"Identificador do Vale-Pedágio Obrigatório (IDVPO)"_s;
            g.wGrupo(u"disp"_s, u"#r09"_s);
            // Only letters and digits are kept, so a punctuated CNPJ is written bare. A non-empty
            // value that fails CNPJValido is alerted.
            const QString forn = ManterAlfanumericos(disp.CNPJForn);
            g.wCampo(tcStr, u"#r10"_s, u"CNPJForn"_s, 14, 14, 1, forn, descForn);
            if (!forn.isEmpty() && !CNPJValido(forn))
                g.wAlerta(u"#r10"_s, u"CNPJForn"_s, descForn, MSG_INVALIDO);
            const QString pg = ManterAlfanumericos(disp.CNPJPg);
            if (!pg.isEmpty()) {
                // A payer of fourteen characters, or one containing any letter, goes out as
                // CNPJPg. An all-digit value of another length, such as eleven digits, goes out as
                // CPFPg.
                if (pg.size() == 14 || !SoDigitos(pg))
                    g.wCampo(tcStr, u"#r11"_s, u"CNPJPg"_s, 14, 14, 0, pg, descPg);
                else
                    g.wCampo(tcStr, u"#r11"_s, u"CPFPg"_s, 11, 11, 0, pg, descPg);
            }
            // The purchase number is written with digits only but checked on the trimmed original.
            // So "12-34" is written as "1234" and alerted.
            g.wCampo(tcStr, u"#r12"_s, u"nCompra"_s, 1, 20, 0, ManterDigitos(disp.nCompra), descCompra);
            if (!SoDigitos(disp.nCompra.trimmed()))
                g.wAlerta(u"#r12"_s, u"nCompra"_s, descCompra, MSG_INVALIDO);
            g.wCampo(tcDe2, u"#r12a"_s, u"vValePed"_s, 1, 15, 1, disp.vValePed, u"Valor do Vale-Pedágio"_s);
            // The None value means the optional tag is omitted.
            if (disp.tpValePed != TTipoValePedMDFe::tvpNenhum)
                g.wCampo(tcStr, u"#r12e"_s, u"tpValePed"_s, 2, 2, 0, ParaCodigo(disp.tpValePed),
                         u"Tipo do Vale-Pedágio"_s);
            g.wGrupo(u"/disp"_s);
        }
        // categCombVeic follows all disp groups, as the last child of valePed.
        if (antt.valePed.categCombVeic != TCategCombVeicMDFe::ccvNenhuma)
            g.wCampo(tcStr, u"#r12f"_s, u"categCombVeic"_s, 2, 2, 0, ParaCodigo(antt.valePed.categCombVeic),
                     u"Categoria de Combinação Veicular"_s);
        g.wGrupo(u"/valePed"_s);
    }

    for (const auto& contratante : antt.infContratante) {
        g.wGrupo(u"infContratante"_s, u"#r12b"_s);
        g.wCampo(tcStr, u"#r12g"_s, u"xNome"_s, 2, 60, 0, contratante.xNome,
                 u"Razão social ou Nome do contratante"_s);
        // A foreign identifier replaces the CNPJ/CPF, so only one of the two is written.
        if (!contratante.idEstrangeiro.isEmpty())
            g.wCampo(tcStr, u"#r12h"_s, u"idEstrangeiro"_s, 2, 20, 1, contratante.idEstrangeiro,
                     u"Identificador do contratante estrangeiro"_s);
        else
            g.wCampoCNPJCPF(u"#r12c"_s, u"#r12d"_s, contratante.CNPJCPF, true, true);
        const TinfContrato& contrato = contratante.infContrato;
        // The contract group depends on its number being present. The value must be positive, and
        // the negated comparison also alerts on NaN.
        if (!contrato.NroContrato.isEmpty()) {
            const QString descValor = u"Valor global do contrato"_s;
            g.wGrupo(u"infContrato"_s, u"#r12i"_s);
            g.wCampo(tcStr, u"#r12j"_s, u"NroContrato"_s, 2, 20, 1, contrato.NroContrato,
                     u"Número do contrato do transportador com o contratante"_s);
            g.wCampo(tcDe2, u"#r12k"_s, u"vContratoGlobal"_s, 1, 15, 1, contrato.vContratoGlobal, descValor);
            if (!(contrato.vContratoGlobal > 0.0))
                g.wAlerta(u"#r12k"_s, u"vContratoGlobal"_s, descValor, MSG_INVALIDO);
            g.wGrupo(u"/infContrato"_s);
        }
        g.wGrupo(u"/infContratante"_s);
    }

    // The document's payments go through the shared writer with documento true, which allows
    // indAltoDesemp to be written.
    for (const auto& pag : antt.infPag)
        ::GerarInfPag(g, pag, true);

    g.wGrupo(u"/infANTT"_s);
}

// Writes one infPag into any generator, so payment groups outside this writer can reuse it.
// Problems become alerts on g; with documento false, indAltoDesemp is never written.
void GerarInfPag(TGerador& g, const TinfPagCollectionItem& item, bool documento)
{
    g.wGrupo(u"infPag"_s, u"#g01"_s);
    g.wCampo(tcStr, u"#g02"_s, u"xNome"_s, 2, 60, 0, item.xNome,
             u"Razão social ou Nome do responsável pelo pagamento"_s);
    if (!item.idEstrangeiro.isEmpty())
        g.wCampo(tcStr, u"#g03"_s, u"idEstrangeiro"_s, 5, 20, 1, item.idEstrangeiro,
                 u"Identificador do responsável pelo pagamento estrangeiro"_s);
    else
        g.wCampoCNPJCPF(u"#g04"_s, u"#g05"_s, item.CNPJCPF, true, true);

    for (const auto& comp : item.Comp) {
        g.wGrupo(u"Comp"_s, u"#g06"_s);
        g.wCampo(tcStr, u"#g07"_s, u"tpComp"_s, 2, 2, 1, ParaCodigo(comp.tpComp), u"Tipo do Componente"_s);
        g.wCampo(tcDe2, u"#g08"_s, u"vComp"_s, 1, 15, 1, comp.vComp, u"Valor do componente"_s);
        g.wCampo(tcStr, u"#g09"_s, u"xComp"_s, 2, 60, 0, comp.xComp,
                 u"Descrição do componente do tipo Outros"_s);
        g.wGrupo(u"/Comp"_s);
    }
    // A payment with no component is written without any Comp group and gets an alert.
    if (item.Comp.Count() == 0)
        g.wAlerta(u"#g06"_s, u"Comp"_s, u"Componentes do Pagamento"_s, u"Nenhum valor informado"_s);

    g.wCampo(tcDe2, u"#g10"_s, u"vContrato"_s, 1, 15, 1, item.vContrato, u"Valor Total do Contrato"_s);
    if (documento && item.indAltoDesemp == TIndicador::tiSim)
        g.wCampo(tcStr, u"#g11"_s, u"indAltoDesemp"_s, 1, 1, 0, ParaCodigo(item.indAltoDesemp),
                 u"Indicador de operação de transporte de alto desempenho"_s);
    g.wCampo(tcStr, u"#g12"_s, u"indPag"_s, 1, 1, 1, ParaCodigo(item.indPag),
             u"Indicador da Forma de Pagamento"_s);
    // The advance is written only when it is positive; zero or a negative value leaves the tag
    // out.
    if (item.vAdiant > 0.0)
        g.wCampo(tcDe2, u"#g13"_s, u"vAdiant"_s, 1, 15, 0, item.vAdiant, u"Valor do Adiantamento"_s);
    if (item.indAntecipaAdiant == TIndicador::tiSim)
        g.wCampo(tcStr, u"#g14"_s, u"indAntecipaAdiant"_s, 1, 1, 0, ParaCodigo(item.indAntecipaAdiant),
                 u"Indicador de concordância em antecipar o adiantamento"_s);

    for (const auto& prazo : item.infPrazo) {
        const QString descValor = u"Valor da Parcela"_s;
        g.wGrupo(u"infPrazo"_s, u"#g15"_s);
        g.wCampo(tcInt, u"#g16"_s, u"nParcela"_s, 3, 3, 1, prazo.nParcela, u"Número da Parcela"_s);
        g.wCampo(tcDat, u"#g17"_s, u"dVenc"_s, 10, 10, 1, prazo.dVenc, u"Data de vencimento da Parcela"_s);
        g.wCampo(tcDe2, u"#g18"_s, u"vParcela"_s, 1, 15, 1, prazo.vParcela, descValor);
        // Each instalment's value must be positive; the negated test also catches NaN.
        if (!(prazo.vParcela > 0.0))
            g.wAlerta(u"#g18"_s, u"vParcela"_s, descValor, MSG_INVALIDO);
        g.wGrupo(u"/infPrazo"_s);
    }
    // This is built inline because AlertaLimite belongs to TMDFeW, which this free function cannot
    // reach. It uses the same id and text pattern.
    if (item.infPrazo.Count() > 999)
        g.wAlerta(u"#infPrazo"_s, u"infPrazo"_s, QString(), MSG_LIMITE + u"999"_s);

    if (item.tpAntecip != TTipoAntecipMDFe::tanNenhum)
        g.wCampo(tcStr, u"#g19"_s, u"tpAntecip"_s, 1, 1, 0, ParaCodigo(item.tpAntecip),
                 u"Tipo de Permissão em relação a antecipação das parcelas"_s);

    // Exactly one form of payment: PIX, then the electronic payment
    // institution, then bank and branch.
    const TinfBanc& banc = item.infBanc;
    const QString ipef = ManterAlfanumericos(banc.CNPJIPEF);
    const bool temBanco = !banc.codBanco.isEmpty() || !banc.codAgencia.isEmpty();
    // formas counts how many payment forms are filled. PIX plus a bank gives 2, so PIX is written
    // and the group is alerted. Nothing given gives 0, so empty bank fields are written and
    // alerted.
    const int formas = (banc.PIX.isEmpty() ? 0 : 1) + (ipef.isEmpty() ? 0 : 1) + (temBanco ? 1 : 0);
    g.wGrupo(u"infBanc"_s, u"#g20"_s);
    if (!banc.PIX.isEmpty()) {
        g.wCampo(tcStr, u"#g21"_s, u"PIX"_s, 2, 60, 1, banc.PIX, u"Chave PIX"_s);
    } else if (!ipef.isEmpty()) {
        const QString desc = u"CNPJ da Instituição de Pagamento Eletrônico do Frete"_s;
        g.wCampo(tcStr, u"#g22"_s, u"CNPJIPEF"_s, 14, 14, 1, ipef, desc);
        if (!CNPJValido(ipef))
            g.wAlerta(u"#g22"_s, u"CNPJIPEF"_s, desc, MSG_INVALIDO);
    } else {
        g.wCampo(tcStr, u"#g23"_s, u"codBanco"_s, 3, 5, 1, banc.codBanco, u"Número do banco"_s);
        g.wCampo(tcStr, u"#g24"_s, u"codAgencia"_s, 1, 10, 1, banc.codAgencia,
                 u"Número da agência bancária"_s);
    }
    if (formas != 1)
        g.wAlerta(u"#g20"_s, u"infBanc"_s, u"Informações bancárias"_s, MSG_INVALIDO);
    g.wGrupo(u"/infBanc"_s);

    g.wGrupo(u"/infPag"_s);
}

void TMDFeW::GerarProdPred()
{
    const TprodPred& pred = FMDFe.prodPred;
    // Without a description, the whole predominant product group is omitted, including its
    // lotação.
    if (pred.xProd.isEmpty())
        return;
    TGerador& g = *FGerador;
    g.wGrupo(u"prodPred"_s, u"#pp01"_s);
    g.wCampo(tcStr, u"#pp02"_s, u"tpCarga"_s, 2, 2, 1, ParaCodigo(pred.tpCarga), u"Tipo de Carga"_s);
    g.wCampo(tcStr, u"#pp03"_s, u"xProd"_s, 1, 120, 1, pred.xProd, u"Descrição do produto predominante"_s);

    // The value is trimmed and uppercased, so "sem gtin" is accepted as "SEM GTIN". Digits of
    // length 8 or 12 to 14 pass; ten digits such as "1234567890" are alerted.
    const QString cEAN = pred.cEAN.trimmed().toUpper();
    if (!cEAN.isEmpty()) {
        const QString desc = u"GTIN do produto predominante"_s;
        g.wCampo(tcStr, u"#pp04"_s, u"cEAN"_s, 8, 14, 0, cEAN, desc);
        const bool valido =
            cEAN == u"SEM GTIN"_s ||
            (SoDigitos(cEAN) && (cEAN.size() == 8 || (cEAN.size() >= 12 && cEAN.size() <= 14)));
        if (!valido)
            g.wAlerta(u"#pp04"_s, u"cEAN"_s, desc, MSG_INVALIDO);
    }
    // Only digits are kept, so "8471.30.12" is written as "84713012" and accepted. After
    // stripping, the value must have two or eight digits.
    const QString ncm = ManterDigitos(pred.NCM);
    if (!pred.NCM.isEmpty()) {
        const QString desc = u"Código NCM do produto predominante"_s;
        g.wCampo(tcStr, u"#pp05"_s, u"NCM"_s, 2, 8, 0, ncm, desc);
        if (!(ncm.size() == 2 || ncm.size() == 8))
            g.wAlerta(u"#pp05"_s, u"NCM"_s, desc, MSG_INVALIDO);
    }

    const TinfLotacao& lotacao = pred.infLotacao;
    // If either side is given, both are written, and GerarLocalLotacao alerts on the side that is
    // missing.
    if (LocalInformado(lotacao.infLocalCarrega) || LocalInformado(lotacao.infLocalDescarrega)) {
        g.wGrupo(u"infLotacao"_s, u"#pp06"_s);
        GerarLocalLotacao(lotacao.infLocalCarrega, true);
        GerarLocalLotacao(lotacao.infLocalDescarrega, false);
        g.wGrupo(u"/infLotacao"_s);
    }
    g.wGrupo(u"/prodPred"_s);
}

void TMDFeW::GerarLocalLotacao(const TinfLocalLotacao& local, bool carrega)
{
    TGerador& g = *FGerador;
    const QString tag = carrega ? u"infLocalCarrega"_s : u"infLocalDescarrega"_s;
    const QString onde = carrega ? u"carregamento"_s : u"descarregamento"_s;
    g.wGrupo(tag, u"#pp07"_s);
    if (!LocalInformado(local))
        g.wAlerta(u"#pp07"_s, tag, u"Local de "_s + onde + u" da carga lotação"_s,
                  u"Nenhum valor informado"_s);
    // The CEP takes precedence over coordinates. With no CEP, the coordinates are written even
    // when zero, always with six decimals.
    if (!local.CEP.isEmpty()) {
        g.wCampo(tcStr, u"#pp08"_s, u"CEP"_s, 8, 8, 1, ManterDigitos(local.CEP),
                 u"CEP do local de "_s + onde);
    } else {
        const QString descLat = u"Latitude do local de "_s + onde;
        const QString descLon = u"Longitude do local de "_s + onde;
        g.wCampo(tcStr, u"#pp09"_s, u"latitude"_s, 8, 10, 1, Coordenada(local.latitude), descLat);
        // Latitude must lie within -90 to 90 and longitude within -180 to 180. Out-of-range values
        // are still written but alerted.
        if (local.latitude < -90.0 || local.latitude > 90.0)
            g.wAlerta(u"#pp09"_s, u"latitude"_s, descLat, MSG_INVALIDO);
        g.wCampo(tcStr, u"#pp10"_s, u"longitude"_s, 8, 11, 1, Coordenada(local.longitude), descLon);
        if (local.longitude < -180.0 || local.longitude > 180.0)
            g.wAlerta(u"#pp10"_s, u"longitude"_s, descLon, MSG_INVALIDO);
    }
    g.wGrupo(u"/"_s + tag);
}

void TMDFeW::GerarAereo()
{
    TGerador& g = *FGerador;
    const Taereo& a = FMDFe.aereo;
    g.wGrupo(u"aereo"_s, u"#a01"_s);
    // The aerial group is the same in both layouts, and every field except dVoo is required.
    g.wCampo(tcInt, u"#a02"_s, u"nac"_s, 1, 4, 1, a.nac, u"Marca da Nacionalidade da Aeronave"_s);
    g.wCampo(tcInt, u"#a03"_s, u"matr"_s, 1, 6, 1, a.matr, u"Marca da Matricula da Aeronave"_s);
    g.wCampo(tcStr, u"#a04"_s, u"nVoo"_s, 5, 9, 1, a.nVoo, u"Número do Vôo"_s);
    g.wCampo(tcStr, u"#a05"_s, u"cAerEmb"_s, 3, 4, 1, a.cAerEmb, u"Aeródromo de Embarque"_s);
    g.wCampo(tcStr, u"#a06"_s, u"cAerDes"_s, 3, 4, 1, a.cAerDes, u"Aeródromo de Destino"_s);
    g.wCampo(tcDat, u"#a07"_s, u"dVoo"_s, 10, 10, 0, a.dVoo, u"Data do Vôo"_s);
    g.wGrupo(u"/aereo"_s);
}

void TMDFeW::GerarAquav()
{
    TGerador& g = *FGerador;
    const Taquav& a = FMDFe.aquav;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;
    g.wGrupo(u"aquav"_s, u"#h01"_s);
    // In layout 3.00 the ship's irin takes the place of the navigation agency's CNPJ, under the
    // same id.
    if (v300)
        g.wCampo(tcStr, u"#h02"_s, u"irin"_s, 1, 10, 1, a.irin,
                 u"Irin do navio sempre deverá ser informado"_s);
    else
        g.wCampo(tcStr, u"#h02"_s, u"CNPJAgeNav"_s, 14, 14, 1, a.CNPJAgeNav,
                 u"CNPJ da Agência de Navegação"_s);
    g.wCampo(tcStr, u"#h03"_s, u"tpEmb"_s, 2, 2, 1, a.tpEmb, u"Tipo de Embarcação"_s);
    g.wCampo(tcStr, u"#h04"_s, u"cEmbar"_s, 1, 10, 1, a.cEmbar, u"Código da Embarcação"_s);
    g.wCampo(tcStr, u"#h05"_s, u"xEmbar"_s, 1, 60, 1, a.xEmbar, u"Nome da Embarcação"_s);
    g.wCampo(tcStr, u"#h06"_s, u"nViag"_s, 1, 10, 1, a.nViagem, u"Número da Viagem"_s);
    g.wCampo(tcStr, u"#h07"_s, u"cPrtEmb"_s, 1, 5, 1, a.cPrtEmb, u"Código do Porto de Embarque"_s);
    g.wCampo(tcStr, u"#h08"_s, u"cPrtDest"_s, 1, 5, 1, a.cPrtDest, u"Código do Porto de Destino"_s);
    // The transshipment port and the navigation type exist only in layout 3.00.
    if (v300) {
        g.wCampo(tcStr, u"#h09"_s, u"prtTrans"_s, 1, 60, 0, a.prtTrans, u"Porto de Transbordo"_s);
        g.wCampo(tcStr, u"#h10"_s, u"tpNav"_s, 1, 1, 0, ParaCodigo(a.tpNav), u"Tipo de Navegação"_s);
    }

    for (const auto& t : a.infTermCarreg) {
        g.wGrupo(u"infTermCarreg"_s, u"#h11"_s);
        g.wCampo(tcStr, u"#h12"_s, u"cTermCarreg"_s, 1, 8, 1, t.cTermCarreg,
                 u"Código do Terminal de Carregamento"_s);
        g.wCampo(tcStr, u"#h13"_s, u"xTermCarreg"_s, 1, 60, 1, t.xTermCarreg,
                 u"Nome do Terminal de Carregamento"_s);
        g.wGrupo(u"/infTermCarreg"_s);
    }
    if (a.infTermCarreg.Count() > 5)
        AlertaLimite(u"infTermCarreg"_s, 5);

    for (const auto& t : a.infTermDescarreg) {
        g.wGrupo(u"infTermDescarreg"_s, u"#h14"_s);
        g.wCampo(tcStr, u"#h15"_s, u"cTermDescarreg"_s, 1, 8, 1, t.cTermDescarreg,
                 u"Código do Terminal de Descarregamento"_s);
        g.wCampo(tcStr, u"#h16"_s, u"xTermDescarreg"_s, 1, 60, 1, t.xTermDescarreg,
                 u"Nome do Terminal de Descarregamento"_s);
        g.wGrupo(u"/infTermDescarreg"_s);
    }
    if (a.infTermDescarreg.Count() > 5)
        AlertaLimite(u"infTermDescarreg"_s, 5);

    for (const auto& e : a.infEmbComb) {
        g.wGrupo(u"infEmbComb"_s, u"#h17"_s);
        g.wCampo(tcStr, u"#h18"_s, u"cEmbComb"_s, 1, 10, 1, e.cEmbComb, u"Código da Embarcação do comboio"_s);
        if (v300)
            g.wCampo(tcStr, u"#h19"_s, u"xBalsa"_s, 1, 60, 1, e.xBalsa, u"Identificador da Balsa"_s);
        g.wGrupo(u"/infEmbComb"_s);
    }
    if (a.infEmbComb.Count() > 30)
        AlertaLimite(u"infEmbComb"_s, 30);

    // Empty cargo units are written in both layouts; empty transport units are written only in
    // layout 3.00.
    for (const auto& u : a.infUnidCargaVazia) {
        g.wGrupo(u"infUnidCargaVazia"_s, u"#h20"_s);
        g.wCampo(tcStr, u"#h21"_s, u"idUnidCargaVazia"_s, 1, 20, 1, u.idUnidCargaVazia,
                 u"Identificação da Unidade de Carga"_s);
        g.wCampo(tcStr, u"#h22"_s, u"tpUnidCargaVazia"_s, 1, 1, 1, ParaCodigo(u.tpUnidCargaVazia),
                 u"Tipo de Unidade de Carga"_s);
        g.wGrupo(u"/infUnidCargaVazia"_s);
    }

    if (v300) {
        for (const auto& u : a.infUnidTranspVazia) {
            g.wGrupo(u"infUnidTranspVazia"_s, u"#h23"_s);
            g.wCampo(tcStr, u"#h24"_s, u"idUnidTranspVazia"_s, 1, 20, 1, u.idUnidTranspVazia,
                     u"Identificação da Unidade de Transporte"_s);
            g.wCampo(tcStr, u"#h25"_s, u"tpUnidTranspVazia"_s, 1, 1, 1, ParaCodigo(u.tpUnidTranspVazia),
                     u"Tipo de Unidade de Transporte"_s);
            g.wGrupo(u"/infUnidTranspVazia"_s);
        }
    }
    g.wGrupo(u"/aquav"_s);
}

void TMDFeW::GerarFerrov()
{
    TGerador& g = *FGerador;
    const Tferrov& f = FMDFe.ferrov;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;
    g.wGrupo(u"ferrov"_s, u"#f01"_s);
    g.wGrupo(u"trem"_s, u"#f02"_s);
    g.wCampo(tcStr, u"#f03"_s, u"xPref"_s, 1, 10, 1, f.xPref, u"Prefixo do Trem"_s);
    // In layout 3.00 dhTrem is required and carries an offset; in the older layout it is optional
    // and has none.
    if (v300)
        g.wCampo(tcStr, u"#f04"_s, u"dhTrem"_s, 25, 25, 1, DataHoraXML(f.dhTrem, FMDFe.Ide.cUF),
                 u"Data e Hora de liberação do Trem na origem"_s);
    else
        g.wCampo(tcDatHor, u"#f04"_s, u"dhTrem"_s, 19, 19, 0, f.dhTrem,
                 u"Data e Hora de liberação do Trem na origem"_s);
    g.wCampo(tcStr, u"#f05"_s, u"xOri"_s, 1, 3, 1, f.xOri, u"Origem do Trem"_s);
    g.wCampo(tcStr, u"#f06"_s, u"xDest"_s, 1, 3, 1, f.xDest, u"Destino do Trem"_s);
    g.wCampo(tcInt, u"#f07"_s, u"qVag"_s, 1, 3, 1, f.qVag, u"Quantidade de vagões carregados"_s);
    g.wGrupo(u"/trem"_s);

    for (const auto& v : f.vag) {
        g.wGrupo(u"vag"_s, u"#f08"_s);
        // The wagon weights and type depend on the version number itself rather than on VersaoDF.
        if (FMDFe.infMDFe.versao >= 3.0) {
            g.wCampo(tcDe3, u"#f09"_s, u"pesoBC"_s, 1, 7, 1, v.pesoBC, u"****"_s);
            g.wCampo(tcDe3, u"#f10"_s, u"pesoR"_s, 1, 7, 1, v.pesoR, u"****"_s);
            g.wCampo(tcStr, u"#f11"_s, u"tpVag"_s, 1, 3, 0, v.tpVag, u"****"_s);
        }
        g.wCampo(tcStr, u"#f12"_s, u"serie"_s, 3, 3, 1, v.serie, u"Número de série"_s);
        g.wCampo(tcInt, u"#f13"_s, u"nVag"_s, 1, 8, 1, v.nVag, u"Número de Identificação do vagão"_s);
        g.wCampo(tcInt, u"#f14"_s, u"nSeq"_s, 1, 3, 0, v.nSeq, u"Sequência do vagão na composição"_s);
        g.wCampo(tcDe3, u"#f15"_s, u"TU"_s, 1, 7, 1, v.TU, u"Tonelada Útil"_s);
        g.wGrupo(u"/vag"_s);
    }
    g.wGrupo(u"/ferrov"_s);
}

// Shared by every kind of transported document. It writes each transport unit with its seals, then
// its cargo units with their own seals. The shared quantity qtdRat appears at both levels.
void TMDFeW::GerarInfUnidTransp(const TColecao<TinfUnidTranspCollectionItem>& unidades)
{
    TGerador& g = *FGerador;
    for (const auto& ut : unidades) {
        g.wGrupo(u"infUnidTransp"_s, u"#u01"_s);
        g.wCampo(tcStr, u"#u02"_s, u"tpUnidTransp"_s, 1, 1, 1, ParaCodigo(ut.tpUnidTransp),
                 u"Tipo de Unidade de Transporte"_s);
        g.wCampo(tcStr, u"#u03"_s, u"idUnidTransp"_s, 1, 20, 1, ut.idUnidTransp,
                 u"Identificação da Unidade de Transporte"_s);
        for (const auto& lacre : ut.lacUnidTransp) {
            g.wGrupo(u"lacUnidTransp"_s, u"#u04"_s);
            g.wCampo(tcStr, u"#u05"_s, u"nLacre"_s, 1, 20, 1, lacre.nLacre, u"Número dos Lacres"_s);
            g.wGrupo(u"/lacUnidTransp"_s);
        }
        for (const auto& uc : ut.infUnidCarga) {
            g.wGrupo(u"infUnidCarga"_s, u"#u06"_s);
            g.wCampo(tcStr, u"#u07"_s, u"tpUnidCarga"_s, 1, 1, 1, ParaCodigo(uc.tpUnidCarga),
                     u"Tipo de Unidade de Carga"_s);
            g.wCampo(tcStr, u"#u08"_s, u"idUnidCarga"_s, 1, 20, 1, uc.idUnidCarga,
                     u"Identificação da Unidade de Carga"_s);
            for (const auto& lacre : uc.lacUnidCarga) {
                g.wGrupo(u"lacUnidCarga"_s, u"#u09"_s);
                g.wCampo(tcStr, u"#u10"_s, u"nLacre"_s, 1, 20, 1, lacre.nLacre, u"Número dos Lacres"_s);
                g.wGrupo(u"/lacUnidCarga"_s);
            }
            g.wCampo(tcDe2, u"#u11"_s, u"qtdRat"_s, 1, 5, 0, uc.qtdRat, u"Quantidade Rateada"_s);
            g.wGrupo(u"/infUnidCarga"_s);
        }
        g.wCampo(tcDe2, u"#u12"_s, u"qtdRat"_s, 1, 5, 0, ut.qtdRat, u"Quantidade Rateada"_s);
        g.wGrupo(u"/infUnidTransp"_s);
    }
}

// Writes the dangerous-product groups; GerarInfDoc calls it only in layout 3.00.
void TMDFeW::GerarPeri(const TColecao<TPeriCollectionItem>& peri)
{
    TGerador& g = *FGerador;
    for (const auto& p : peri) {
        g.wGrupo(u"peri"_s, u"#p01"_s);
        g.wCampo(tcStr, u"#p02"_s, u"nONU"_s, 1, 4, 1, p.nONU, u"Número ONU/UN"_s);
        g.wCampo(tcStr, u"#p03"_s, u"xNomeAE"_s, 1, 150, 1, p.xNomeAE,
                 u"Nome apropriado para embarque do produto"_s);
        g.wCampo(tcStr, u"#p04"_s, u"xClaRisco"_s, 1, 40, 1, p.xClaRisco, u"Classe e Risco secundário"_s);
        g.wCampo(tcStr, u"#p05"_s, u"grEmb"_s, 1, 6, 0, p.grEmb, u"Grupo de Embalagem"_s);
        g.wCampo(tcStr, u"#p06"_s, u"qTotProd"_s, 1, 20, 1, p.qTotProd, u"Quantidade total por produto"_s);
        g.wCampo(tcStr, u"#p07"_s, u"qVolTipo"_s, 1, 60, 0, p.qVolTipo, u"Quantidade e tipo de volumes"_s);
        g.wGrupo(u"/peri"_s);
    }
}

void TMDFeW::GerarInfDoc()
{
    TGerador& g = *FGerador;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;
    const TTpEmitenteMDFe tpEmit = FMDFe.Ide.tpEmit;
    const QString descSegCod = u"Segundo código de barras"_s;
    const QString descReentrega = u"Indicador de reentrega"_s;
    // Layout 3.00 allows 20000 documents of each kind per municipality instead of 10000, and its
    // second barcode has 36 characters instead of 44.
    const int limiteDocumentos = v300 ? 20000 : 10000;
    const int tamSegCod = v300 ? 36 : 44;

    // A referenced key must be a well-formed access key; an empty one is
    // already reported as a required field.
    auto conferirChave = [&](const QString& id, const QString& tag, const QString& digitos,
                             const QString& desc) {
        if (!digitos.isEmpty() && !ChaveAcessoValida(digitos))
            g.wAlerta(id, tag, desc, MSG_INVALIDO);
    };

    // Which documents the authorizer takes from this emitter: a transport
    // provider (1) lists CT-e, a carrier of its own cargo (2) and a provider
    // that will issue a global CT-e (3) list NF-e (rejections 638, 639, 540);
    // transported manifests only in the waterway modal (647). Layout 3.00 has
    // no paper CT and NF. Nothing given is dropped silently: each document
    // that cannot be written is an alert naming it.
    const bool transportadora = tpEmit == TTpEmitenteMDFe::teTransportadora;
    // For example, a transport provider in the older layout may list CT-e and paper CT but not
    // NF-e or NF. In layout 3.00, CT and NF are never accepted.
    const bool aceitaCT = transportadora && !v300;
    const bool aceitaNF = !transportadora && !v300;
    const bool aceitaMDFe = FMDFe.Ide.modal == TModalMDFe::moAquaviario;
    const QString tipoEmitente =
        u"tipo de emitente "_s + ParaCodigo(tpEmit) +
        (transportadora ? u" (prestador de serviço de transporte, que relaciona CT-e)"_s
         : tpEmit == TTpEmitenteMDFe::teTranspCargaPropria
             ? u" (transportador de carga própria, que relaciona NF-e)"_s
             : u" (prestador de serviço de transporte com CT-e globalizado, que relaciona NF-e)"_s);
    // The counts are reset on every run, so tot reflects only the documents written by this call.
    FEscritos = TQuantidades();

    g.wGrupo(u"infDoc"_s, u"#d01"_s);
    for (const auto& mun : FMDFe.infDoc.infMunDescarga) {
        const QString municipio = u" do município de descarregamento %1"_s.arg(mun.cMunDescarga);
        // Each refusal names the document and its unloading municipality, so the alert tells
        // exactly what was left out of the output.
        const auto recusar = [&](const QString& id, const QString& tag, const QString& documento,
                                 const QString& motivo) {
            g.wAlerta(id, tag, u"Documento transportado"_s,
                      documento + municipio + u" não foi escrito: "_s + motivo);
        };
        const QString naoAceito = u"não é aceito para o "_s + tipoEmitente;
        g.wGrupo(u"infMunDescarga"_s, u"#d02"_s);
        g.wCampo(tcInt, u"#d03"_s, u"cMunDescarga"_s, 7, 7, 1, mun.cMunDescarga, u"Código do Município"_s);
        if (!MunicipioValido(mun.cMunDescarga))
            g.wAlerta(u"#d03"_s, u"cMunDescarga"_s, u"Código do Município"_s, MSG_INVALIDO);
        g.wCampo(tcStr, u"#d04"_s, u"xMunDescarga"_s, 2, 60, 1, mun.xMunDescarga, u"Nome do Município"_s);

        // Whether CT-e or NF-e is accepted depends only on tpEmit, not on the layout.
        if (!transportadora) {
            for (const auto& cte : mun.infCTe)
                recusar(u"#d05"_s, u"infCTe"_s, u"CT-e "_s + ChaveDoTexto(cte.chCTe), naoAceito);
        } else {
            for (const auto& cte : mun.infCTe) {
                // Documents are counted only when they are actually written; refused ones never
                // reach FEscritos.
                ++FEscritos.CTe;
                const QString desc = u"Chave de acesso do CT-e referenciado"_s;
                const QString ch = ChaveDoTexto(cte.chCTe);
                g.wGrupo(u"infCTe"_s, u"#d05"_s);
                g.wCampo(tcStr, u"#d06"_s, u"chCTe"_s, 44, 44, 1, ch, desc);
                conferirChave(u"#d06"_s, u"chCTe"_s, ch, desc);
                g.wCampo(tcStr, u"#d07"_s, u"SegCodBarra"_s, tamSegCod, tamSegCod, 0, cte.SegCodBarra,
                         descSegCod);
                if (v300) {
                    g.wCampo(tcStr, u"#d07a"_s, u"indReentrega"_s, 1, 1, 0, cte.indReentrega, descReentrega);
                }
                GerarInfUnidTransp(cte.infUnidTransp);
                if (v300) {
                    GerarPeri(cte.peri);
                    const TinfEntregaParcial& ep = cte.infEntregaParcial;
                    // Partial delivery is written only for the aerial modal, and only when some
                    // quantity is non-zero.
                    if (FMDFe.Ide.modal == TModalMDFe::moAereo &&
                        (ep.qtdTotal != 0.0 || ep.qtdParcial != 0.0)) {
                        g.wGrupo(u"infEntregaParcial"_s, u"#d07b"_s);
                        // The tax administration takes these quantities with four
                        // decimals (up to 11 integer digits) and refuses two.
                        g.wCampo(tcDe4, u"#d07c"_s, u"qtdTotal"_s, 1, 15, 1, ep.qtdTotal,
                                 u"Quantidade Total"_s);
                        g.wCampo(tcDe4, u"#d07d"_s, u"qtdParcial"_s, 1, 15, 1, ep.qtdParcial,
                                 u"Quantidade Parcial"_s);
                        g.wGrupo(u"/infEntregaParcial"_s);
                    }
                }
                g.wGrupo(u"/infCTe"_s);
            }
            if (mun.infCTe.Count() > limiteDocumentos)
                AlertaLimite(u"infCTe"_s, limiteDocumentos);
        }

        // In layout 3.00 a paper CT gets the generic non-electronic alert, which does not name the
        // document.
        if (!aceitaCT) {
            for (const auto& ct : mun.infCT) {
                if (v300)
                    g.wAlerta(u"#d08"_s, u"infCT"_s, MSG_NAO_ELETRONICO, MSG_INVALIDO);
                else
                    recusar(u"#d08"_s, u"infCT"_s, u"CT %1 série %2"_s.arg(ct.nCT).arg(ct.serie), naoAceito);
            }
        } else {
            for (const auto& ct : mun.infCT) {
                ++FEscritos.CT;
                g.wGrupo(u"infCT"_s, u"#d08"_s);
                g.wCampo(tcStr, u"#d09"_s, u"nCT"_s, 1, 20, 1, ct.nCT, u"Número do CT"_s);
                g.wCampo(tcInt, u"#d10"_s, u"serie"_s, 1, 3, 1, ct.serie, u"Série do Documento Fiscal"_s);
                g.wCampo(tcInt, u"#d11"_s, u"subser"_s, 1, 2, 1, ct.subser, u"Subsérie do CT"_s);
                g.wCampo(tcDat, u"#d12"_s, u"dEmi"_s, 10, 10, 1, ct.dEmi, u"Data de emissão"_s);
                g.wCampo(tcDe2, u"#d13"_s, u"vCarga"_s, 1, 15, 1, ct.vCarga, u"Valor do documento"_s);
                GerarInfUnidTransp(ct.infUnidTransp);
                g.wGrupo(u"/infCT"_s);
            }
            if (mun.infCT.Count() > 10000)
                AlertaLimite(u"infCT"_s, 10000);
        }

        if (transportadora) {
            for (const auto& nfe : mun.infNFe)
                recusar(u"#d14"_s, u"infNFe"_s, u"NF-e "_s + ChaveDoTexto(nfe.chNFe), naoAceito);
        } else {
            for (const auto& nfe : mun.infNFe) {
                ++FEscritos.NFe;
                const QString desc = u"Chave de acesso das NF-e referenciadas"_s;
                const QString ch = ChaveDoTexto(nfe.chNFe);
                g.wGrupo(u"infNFe"_s, u"#d14"_s);
                g.wCampo(tcStr, u"#d15"_s, u"chNFe"_s, 44, 44, 1, ch, desc);
                conferirChave(u"#d15"_s, u"chNFe"_s, ch, desc);
                g.wCampo(tcStr, u"#d16"_s, u"SegCodBarra"_s, tamSegCod, tamSegCod, 0, nfe.SegCodBarra,
                         descSegCod);
                if (v300)
                    g.wCampo(tcStr, u"#d16a"_s, u"indReentrega"_s, 1, 1, 0, nfe.indReentrega, descReentrega);
                GerarInfUnidTransp(nfe.infUnidTransp);
                if (v300)
                    GerarPeri(nfe.peri);
                g.wGrupo(u"/infNFe"_s);
            }
            if (mun.infNFe.Count() > limiteDocumentos)
                AlertaLimite(u"infNFe"_s, limiteDocumentos);
        }

        if (!aceitaNF) {
            for (const auto& nf : mun.infNF) {
                if (v300)
                    g.wAlerta(u"#d17"_s, u"infNF"_s, MSG_NAO_ELETRONICO, MSG_INVALIDO);
                else
                    recusar(u"#d17"_s, u"infNF"_s,
                            u"NF %1 série %2 de %3"_s.arg(nf.nNF).arg(nf.serie).arg(nf.CNPJ), naoAceito);
            }
        } else {
            for (const auto& nf : mun.infNF) {
                ++FEscritos.NF;
                g.wGrupo(u"infNF"_s, u"#d17"_s);
                g.wCampoCNPJ(u"#d18"_s, nf.CNPJ, 1058, true);
                g.wCampo(tcStr, u"#d19"_s, u"UF"_s, 2, 2, 1, nf.UF, u"Sigla da UF"_s);
                g.wCampo(tcStr, u"#d20"_s, u"nNF"_s, 1, 20, 1, QString::number(nf.nNF),
                         u"Número do Documento Fiscal"_s);
                g.wCampo(tcInt, u"#d21"_s, u"serie"_s, 1, 3, 1, nf.serie, u"Série do Documento Fiscal"_s);
                g.wCampo(tcDat, u"#d22"_s, u"dEmi"_s, 10, 10, 1, nf.dEmi, u"Data de emissão"_s);
                g.wCampo(tcDe2, u"#d23"_s, u"vNF"_s, 1, 15, 1, nf.vNF, u"Valor do documento"_s);
                g.wCampo(tcInt, u"#d24"_s, u"PIN"_s, 2, 9, 0, nf.PIN, u"PIN SUFRAMA"_s);
                GerarInfUnidTransp(nf.infUnidTransp);
                g.wGrupo(u"/infNF"_s);
            }
            if (mun.infNF.Count() > 10000)
                AlertaLimite(u"infNF"_s, 10000);
        }

        // Transported MDF-e are accepted only in the waterway modal, in either layout.
        if (!aceitaMDFe) {
            for (const auto& mdfe : mun.infMDFeTransp)
                recusar(u"#d25"_s, u"infMDFeTransp"_s, u"MDF-e "_s + ChaveDoTexto(mdfe.chMDFe),
                        u"só o modal aquaviário relaciona MDF-e transportados"_s);
        } else {
            for (const auto& mdfe : mun.infMDFeTransp) {
                ++FEscritos.MDFe;
                const QString desc = u"Chave de acesso do MDF-e transportado"_s;
                const QString ch = ChaveDoTexto(mdfe.chMDFe);
                g.wGrupo(u"infMDFeTransp"_s, u"#d25"_s);
                g.wCampo(tcStr, u"#d26"_s, u"chMDFe"_s, 44, 44, 1, ch, desc);
                conferirChave(u"#d26"_s, u"chMDFe"_s, ch, desc);
                if (v300)
                    g.wCampo(tcStr, u"#d27"_s, u"indReentrega"_s, 1, 1, 0, mdfe.indReentrega, descReentrega);
                GerarInfUnidTransp(mdfe.infUnidTransp);
                if (v300)
                    GerarPeri(mdfe.peri);
                g.wGrupo(u"/infMDFeTransp"_s);
            }
            if (mun.infMDFeTransp.Count() > limiteDocumentos)
                AlertaLimite(u"infMDFeTransp"_s, limiteDocumentos);
        }
        g.wGrupo(u"/infMunDescarga"_s);
    }
    // Layout 3.00 allows up to 1000 unloading municipalities; the older layout allows 100.
    const int limiteMunicipios = v300 ? 1000 : 100;
    if (FMDFe.infDoc.infMunDescarga.Count() > limiteMunicipios)
        AlertaLimite(u"infMunDescarga"_s, limiteMunicipios);
    g.wGrupo(u"/infDoc"_s);
}

void TMDFeW::GerarSeg()
{
    TGerador& g = *FGerador;
    for (const auto& seg : FMDFe.seg) {
        g.wGrupo(u"seg"_s, u"#s01"_s);
        g.wGrupo(u"infResp"_s, u"#s02"_s);
        g.wCampo(tcStr, u"#s03"_s, u"respSeg"_s, 1, 1, 1, ParaCodigo(seg.respSeg),
                 u"Responsável pelo Seguro"_s);
        g.wCampoCNPJCPF(u"#s04"_s, u"#s05"_s, seg.CNPJCPF, false, true);
        g.wGrupo(u"/infResp"_s);
        // The insurer group is written only when the insurer is named; the policy and endorsements
        // follow either way.
        if (!seg.xSeg.isEmpty()) {
            g.wGrupo(u"infSeg"_s, u"#s06"_s);
            g.wCampo(tcStr, u"#s07"_s, u"xSeg"_s, 1, 30, 1, seg.xSeg, u"Nome da Seguradora"_s);
            g.wCampoCNPJ(u"#s08"_s, seg.CNPJ, 1058, false);
            g.wGrupo(u"/infSeg"_s);
        }
        g.wCampo(tcStr, u"#s09"_s, u"nApol"_s, 1, 20, 0, seg.nApol, u"Número da Apólice"_s);
        // Each endorsement is a repeated nAver field directly under seg, without a group of its
        // own.
        for (const auto& aver : seg.aver)
            g.wCampo(tcStr, u"#s10"_s, u"nAver"_s, 1, 40, 0, aver.nAver, u"Número da Averbação"_s);
        g.wGrupo(u"/seg"_s);
    }
}

void TMDFeW::GerarTot()
{
    TGerador& g = *FGerador;
    const Ttot& tot = FMDFe.tot;
    const bool v300 = VersaoDF == TVersaoMDFe::ve300;
    // Up to 1000 municipalities of 20000 documents each: six digits. The
    // counts are those of the documents written; a count informed in the
    // model that differs is an alert (the authorizer refuses it, 667).
    const int tamQtd = v300 ? 6 : 4;
    // Writes the count of written documents, never the informed one. An informed 0 means no count
    // was given, so it raises no alert. For example, qNFe = 3 with two NF-e written produces 2 and
    // an alert quoting both numbers.
    const auto quantidade = [&](const QString& id, const QString& tag, int informado, int escritos,
                                const QString& desc) {
        g.wCampo(tcInt, id, tag, 1, tamQtd, 0, escritos, desc);
        if (informado != 0 && informado != escritos)
            g.wAlerta(id, tag, desc,
                      u"Quantidade informada (%1) difere da de documentos escritos (%2)"_s.arg(informado).arg(
                          escritos));
    };
    g.wGrupo(u"tot"_s, u"#t01"_s);
    quantidade(u"#t02"_s, u"qCTe"_s, tot.qCTe, FEscritos.CTe,
               u"Quantidade total de CTe relacionados no Manifesto"_s);
    if (!v300)
        quantidade(u"#t03"_s, u"qCT"_s, tot.qCT, FEscritos.CT,
                   u"Quantidade total de CT relacionados no Manifesto"_s);
    quantidade(u"#t04"_s, u"qNFe"_s, tot.qNFe, FEscritos.NFe,
               u"Quantidade total de NFe relacionados no Manifesto"_s);
    if (!v300)
        quantidade(u"#t05"_s, u"qNF"_s, tot.qNF, FEscritos.NF,
                   u"Quantidade total de NF relacionados no Manifesto"_s);
    quantidade(u"#t06"_s, u"qMDFe"_s, tot.qMDFe, FEscritos.MDFe,
               u"Quantidade total de MDF-e relacionados no Manifesto"_s);
    g.wCampo(tcDe2, u"#t07"_s, u"vCarga"_s, 1, 15, 1, tot.vCarga, u"Valor do documento"_s);
    g.wCampo(tcStr, u"#t08"_s, u"cUnid"_s, 2, 2, 1, ParaCodigo(tot.cUnid), u"Código da unidade de medida"_s);
    // Layout 3.00 accepts only KG and TON as the unit of the gross weight.
    if (v300 && tot.cUnid != TUnidMed::uKG && tot.cUnid != TUnidMed::uTON)
        g.wAlerta(u"#t08"_s, u"cUnid"_s, u"Código da unidade de medida do Peso Bruto da Carga"_s,
                  MSG_INVALIDO);
    g.wCampo(tcDe4, u"#t09"_s, u"qCarga"_s, 1, 15, 1, tot.qCarga,
             u"Peso Bruto Total da Carga / Mercadoria Transportada"_s);
    g.wGrupo(u"/tot"_s);
}

void TMDFeW::GerarLacres()
{
    TGerador& g = *FGerador;
    // Each seal is its own lacres group, and no limit on their number is checked here.
    for (const auto& lacre : FMDFe.lacres) {
        g.wGrupo(u"lacres"_s, u"#l01"_s);
        g.wCampo(tcStr, u"#l02"_s, u"nLacre"_s, 1, 60, 1, lacre.nLacre, u"Número dos Lacres"_s);
        g.wGrupo(u"/lacres"_s);
    }
}

void TMDFeW::GerarAutXML()
{
    TGerador& g = *FGerador;
    for (const auto& aut : FMDFe.autXML) {
        g.wGrupo(u"autXML"_s, u"#x01"_s);
        g.wCampoCNPJCPF(u"#x02"_s, u"#x03"_s, aut.CNPJCPF, true, true);
        g.wGrupo(u"/autXML"_s);
    }
    if (FMDFe.autXML.Count() > 10)
        AlertaLimite(u"autXML"_s, 10);
}

void TMDFeW::GerarInfAdic()
{
    const TinfAdic& adic = FMDFe.infAdic;
    // The group is omitted when both texts are empty; otherwise each text is optional on its own.
    if (adic.infAdFisco.isEmpty() && adic.infCpl.isEmpty())
        return;
    TGerador& g = *FGerador;
    g.wGrupo(u"infAdic"_s, u"#i01"_s);
    g.wCampo(tcStr, u"#i02"_s, u"infAdFisco"_s, 1, 2000, 0, adic.infAdFisco,
             u"Informações adicionais de interesse do Fisco"_s);
    g.wCampo(tcStr, u"#i03"_s, u"infCpl"_s, 1, 5000, 0, adic.infCpl,
             u"Informações complementares de interesse do contribuinte"_s);
    g.wGrupo(u"/infAdic"_s);
}

void TMDFeW::GerarInfRespTec()
{
    const TinfRespTec& resp = FMDFe.infRespTec;
    // The whole group is optional and keyed by the CNPJ. Once the CNPJ is given, the contact,
    // email and phone become required.
    if (resp.CNPJ.isEmpty())
        return;
    TGerador& g = *FGerador;
    g.wGrupo(u"infRespTec"_s, u"#z01"_s);
    g.wCampoCNPJ(u"#z02"_s, resp.CNPJ, 1058, true);
    g.wCampo(tcStr, u"#z03"_s, u"xContato"_s, 2, 60, 1, resp.xContato, u"Nome do Contato"_s);
    g.wCampo(tcStr, u"#z04"_s, u"email"_s, 6, 60, 1, resp.email, u"Endereço de Email"_s);
    g.wCampo(tcStr, u"#z05"_s, u"fone"_s, 7, 12, 1, resp.fone, u"Telefone"_s);
    g.wGrupo(u"/infRespTec"_s);
}
