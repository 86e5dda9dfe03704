/*
 * Builds, signs, validates, saves and loads MDF-e manifests, and drives their transmission,
 * consultation, events and cancellation. Manifesto wraps one TMDFe model with a writer and a
 * reader bound to it. GerarXML turns the model into text, Assinar regenerates and signs that text
 * through the owner's TDFeSSL, and Validar checks the modal section and the whole manifest against
 * XSD files; the text is kept as original bytes and signed bytes. TManifestos owns the Manifesto
 * items and applies each operation to all of them, splitting text that holds several documents on
 * their closing tags. TKarvoMDFe owns the configuration, the list, the event and the web services;
 * Enviar takes exactly one manifest, signs it on request and always validates it before sending.
 */
#include "fiscal/TKarvoMDFe.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include "fiscal/EKarvoMDFeException.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TMDFeWebService.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "mdfe/xml/TextoXML.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder always ends in '/', so callers can append a schema file name directly.
QString PastaSchemas(TConfiguracoesMDFe& cfg)
{
    QString p = cfg.Arquivos().PathSchemas();
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

// The pattern of the attribute Id of infMDFe in the installed package's basic
// types; empty when the file or the attribute is not found.
QString PadraoDoIdDoManifesto(const QString& pastaSchemas)
{
    // Only the 3.00 basic types file is read. When it is missing or unreadable the pattern is
    // empty, and the caller then refuses emitters whose CNPJ has letters.
    QFile f(pastaSchemas + u"mdfeTiposBasico_v3.00.xsd"_s);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString xsd = QString::fromUtf8(f.readAll());
    const qsizetype infMDFe = xsd.indexOf(u"name=\"infMDFe\""_s);
    if (infMDFe < 0)
        return {};
    // The search starts at the infMDFe declaration, so it finds the first Id attribute at or after
    // it.
    const qsizetype id = xsd.indexOf(u"<xs:attribute name=\"Id\""_s, infMDFe);
    if (id < 0)
        return {};
    const qsizetype fim = xsd.indexOf(u"</xs:attribute>"_s, id);
    static const QRegularExpression padrao(u"<xs:pattern\\s+value=\"([^\"]*)\""_s);
    // When no closing attribute tag follows, mid(id, -1) searches the rest of the file for the
    // pattern.
    const QRegularExpressionMatch m = padrao.match(xsd.mid(id, fim < 0 ? -1 : fim - id));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Only an emitter whose CNPJ, after ManterAlfanumericos, holds an uppercase A–Z letter needs the
// package check; purely numeric ones pass at once.
bool EmitenteAceitoPeloPacoteDeSchemas(const QString& pastaSchemas, const QString& cnpjEmitente)
{
    const QString cnpj = ManterAlfanumericos(cnpjEmitente);
    if (std::none_of(cnpj.cbegin(), cnpj.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return true;
    // The package admits such an emitter when its pattern takes an
    // identifier whose key carries letters in the issuer's positions.
    const QString padrao = PadraoDoIdDoManifesto(pastaSchemas);
    if (padrao.isEmpty())
        return false;
    // The anchored pattern must match the whole sample identifier, not a part of it. A pattern
    // that does not compile counts as not accepted.
    const QRegularExpression re(QRegularExpression::anchoredPattern(padrao));
    // A fixed sample identifier whose key has letters where the issuer's CNPJ goes.
    return re.isValid() && re.match(u"MDFe35261212ABC34501DE35580010000001231000000012"_s).hasMatch();
}

namespace {
const QString CRLF = u"\r\n"_s;
const QByteArray DeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Only the first 50 bytes are looked at, so the declaration must open the text. The 38-byte UTF-8
// declaration below fits; case is ignored through toLower.
bool DeclaraUTF8(const QByteArray& ATexto)
{
    return ATexto.left(50).toLower().contains("encoding=\"utf-8\"");
}

// The bytes between the first AAbre and the next AFecha (with both marks when
// AComMarcas), or empty: the cuts of a document whose markers are ASCII.
QByteArray TrechoEntre(const QByteArray& ATexto, QByteArrayView AAbre, QByteArrayView AFecha,
                       bool AComMarcas = false)
{
    // The closing mark is searched after the whole opening mark, so the same character can close
    // what it opens. Example: with opening "Reference URI=\"" and closing "\"", the text Reference
    // URI="#X" gives #X.
    const qsizetype i = ATexto.indexOf(AAbre);
    const qsizetype f = i < 0 ? -1 : ATexto.indexOf(AFecha, i + AAbre.size());
    if (f < 0)
        return {};
    // With marks, the length runs from the start of AAbre to the end of AFecha; without them only
    // the bytes between the marks are kept.
    return AComMarcas ? ATexto.mid(i, f + AFecha.size() - i)
                      : ATexto.mid(i + AAbre.size(), f - i - AAbre.size());
}

// A value of the signature (which holds no entities), trimmed.
QString ValorAssinatura(const QByteArray& AXml, QByteArrayView AAbre, QByteArrayView AFecha)
{
    return QString::fromUtf8(TrechoEntre(AXml, AAbre, AFecha)).trimmed();
}

// The same cut as TrechoEntre on decoded text, always without the marks; empty when either tag is
// absent.
QString TextoEntreTags(const QString& ATexto, const QString& AAbre, const QString& AFecha)
{
    const qsizetype i = ATexto.indexOf(AAbre);
    if (i < 0)
        return {};
    const qsizetype f = ATexto.indexOf(AFecha, i + AAbre.size());
    if (f < 0)
        return {};
    return ATexto.mid(i + AAbre.size(), f - i - AAbre.size());
}
} // namespace

// ---------------------------------------------------------------------------

Manifesto::Manifesto(TKarvoMDFe& AOwner) : FOwner(AOwner), FMDFe(std::make_unique<TMDFe>())
{
    // The writer and reader share one model, so LerXML fills the same data that GerarXML writes
    // out.
    FWriter = std::make_unique<TMDFeW>(*FMDFe);
    FReader = std::make_unique<TMDFeR>(*FMDFe);
    TConfiguracoesMDFe& cfg = FOwner.Configuracoes();
    // These defaults come from the owner's configuration at creation; later configuration changes
    // do not reach an existing manifest's Ide.
    FMDFe->Ide.modelo = u"58"_s;
    FMDFe->infMDFe.versao = FOwner.VersaoDFNumero();
    FMDFe->Ide.tpAmb = cfg.WebServices().Ambiente();
    FMDFe->Ide.tpEmis = cfg.Geral().FormaEmissao();
    // The caller gives the real version of the issuing program.
    FMDFe->Ide.verProc = u"KarvoMDFe"_s;
}

Manifesto::~Manifesto() = default;

void Manifesto::SetXMLOriginal(const QByteArray& AValue)
{
    // Whenever the first 50 bytes do not declare UTF-8, the UTF-8 declaration is put in front, so
    // stored text always starts with a declaration.
    FXMLOriginal = AValue;
    if (!DeclaraUTF8(FXMLOriginal))
        FXMLOriginal.prepend(DeclaracaoUTF8);
    // Text holding "<signature" in any case counts as already signed, so XMLAssinado returns it as
    // it is. Any other text clears the signed copy, forcing a new signing.
    if (QLatin1StringView(FXMLOriginal).contains("<signature"_L1, Qt::CaseInsensitive))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

// Signs lazily: the first call after new unsigned text runs Assinar, and later calls reuse the
// result.
QByteArray Manifesto::XMLAssinado()
{
    if (FXMLAssinado.isEmpty())
        Assinar();
    return FXMLAssinado;
}

QString Manifesto::NumID() const
{
    return ChaveDoTexto(FMDFe->infMDFe.Id);
}

int Manifesto::cStat() const
{
    return FMDFe->procMDFe.cStat;
}

QString Manifesto::Msg() const
{
    return FMDFe->procMDFe.xMotivo;
}

// 100 and 150 are both confirmed and processed; see the static cStat sets below.
bool Manifesto::Confirmado() const
{
    return TKarvoMDFe::cStatConfirmado(cStat());
}

bool Manifesto::Processado() const
{
    return TKarvoMDFe::cStatProcessado(cStat());
}

bool Manifesto::Cancelado() const
{
    return TKarvoMDFe::cStatCancelado(cStat());
}

QByteArray Manifesto::GerarXML()
{
    // The Id before generation is kept to detect whether the writer changed the key.
    const QString idAnterior = FMDFe->infMDFe.Id;
    TConfiguracoesMDFe& cfg = FOwner.Configuracoes();
    TGerador& g = FWriter->Gerador();
    // Generator options are copied from the configuration on every call, so settings changed
    // between calls take effect on the next generation.
    g.Opcoes.FormatoAlerta = cfg.Geral().FormatoAlerta();
    g.Opcoes.RetirarAcentos = cfg.Geral().RetirarAcentos();
    g.Opcoes.RetirarEspacos = cfg.Geral().RetirarEspacos();
    g.Opcoes.IdentarXML = cfg.Geral().IdentarXML();
    FWriter->Opcoes.NormatizarMunicipios = cfg.Arquivos().NormatizarMunicipios();
    FWriter->Opcoes.PathArquivoMunicipios = cfg.Arquivos().PathArquivoMunicipios();
    // The time zone is set on a single shared instance, so it also affects any other writer that
    // uses it.
    TTimeZoneConf::Instancia().Assign(cfg.WebServices().TimeZoneConf());
    // This may load the services resource; see URLQRCode.
    FWriter->URLQRCode = FOwner.URLQRCode();

    FWriter->GerarXml();
    SetXMLOriginal(g.ArquivoFormatoXML.toUtf8());

    // A file name that was already set is rebuilt with the new key, in the same folder, once the
    // Id changes.
    if (!FNomeArq.isEmpty() && FMDFe->infMDFe.Id != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto(QString(), QFileInfo(FNomeArq).path());
    // The alerts are kept so that validation errors can append them.
    FAlertas = g.ListaDeAlertas.join(u'\n');
    return FXMLOriginal;
}

void Manifesto::Assinar()
{
    // This runs before any generation, so an unsupported alphanumeric emitter fails without
    // touching the stored text.
    if (!EmitenteAceitoPeloPacoteDeSchemas(PastaSchemas(FOwner.Configuracoes()), FMDFe->emit.CNPJCPF))
        throw EKarvoMDFeException(
            u"O pacote de schemas do MDF-e instalado ainda não aceita emitente com CNPJ alfanumérico (atributo Id do infMDFe). Atualize os schemas do MDF-e."_s);
    TDFeSSL& ssl = FOwner.SSL();
    // When AntesDeAssinar() reports false, the certificate's validity and its CNPJ against the
    // emitter are checked here, and AssinarDocumento signs later; when true, Assinar signs without
    // these checks.
    if (!ssl.AntesDeAssinar()) {
        // Refused before anything is generated: the authorizer would refuse it.
        ssl.ValidarValidadeCertificado();
        ssl.ValidarCNPJCertificado(FMDFe->emit.CNPJCPF);
    }
    // A signature left from an earlier signing must not travel inside the new one.
    FMDFe->signature = TSignature();
    // The QR code of a contingency manifest carries the signature of its key,
    // made with the key of the certificate that signs the manifest.
    FWriter->AssinarQRCode = [&ssl](const QString& AChave) {
        return QString::fromLatin1(
            ssl.CalcHash(AChave.toLatin1(), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
    };
    GerarXML();
    FWriter->AssinarQRCode = nullptr;

    const QByteArray assinado = ssl.AntesDeAssinar()
                                    ? ssl.Assinar(FXMLOriginal, u"MDFe"_s, u"infMDFe"_s)
                                    : ssl.AssinarDocumento(FXMLOriginal, u"MDFe"_s, u"infMDFe"_s);
    // The signed bytes go through SetXMLOriginal so they get the declaration. FXMLAssinado is then
    // set outright, independent of the "<signature" test.
    SetXMLOriginal(assinado);
    FXMLAssinado = FXMLOriginal;

    // The signature fields are copied back into the model by plain text cuts. Each is empty when
    // its mark is absent.
    TSignature& s = FMDFe->signature;
    s.URI = ValorAssinatura(FXMLAssinado, "Reference URI=\"", "\"");
    s.DigestValue = ValorAssinatura(FXMLAssinado, "<DigestValue>", "</DigestValue>");
    s.SignatureValue = ValorAssinatura(FXMLAssinado, "<SignatureValue>", "</SignatureValue>");
    s.X509Certificate = ValorAssinatura(FXMLAssinado, "<X509Certificate>", "</X509Certificate>");

    TArquivosConfMDFe& arq = FOwner.Configuracoes().Arquivos();
    // The file is saved here only when saving is on and not limited to processed manifests. The
    // name is computed once and kept for later saves.
    if (arq.Salvar() && !arq.SalvarApenasMDFeProcessados()) {
        if (FNomeArq.isEmpty())
            FNomeArq = CalcularNomeArquivoCompleto();
        FOwner.Gravar(FNomeArq, FXMLAssinado);
    }
}

void Manifesto::Validar()
{
    // Cut on the bytes: every marker is ASCII, so no text conversion is needed.
    const QByteArray& xml = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    const bool exibir = FOwner.Configuracoes().Geral().ExibirErroSchema();

    // The modal section alone tells the modal and its schema.
    const QString secaoModal = QString::fromUtf8(TrechoEntre(xml, "<infModal", "</infModal>", true));

    QByteArray tag;
    switch (TKarvoMDFe::IdentificaSchemaModal(secaoModal)) {
    case TSchemaMDFe::schmdfeModalAereo:
        tag = "aereo";
        break;
    case TSchemaMDFe::schmdfeModalAquaviario:
        tag = "aquav";
        break;
    case TSchemaMDFe::schmdfeModalFerroviario:
        tag = "ferrov";
        break;
    // Any unrecognised modal is cut as "rodo".
    default:
        tag = "rodo";
        break;
    }
    // Wraps the modal's inner content in its own root with the MDF-e namespace so the modal XSD
    // can validate it alone. The inner tag must appear plainly, as "<rodo>" for example, without
    // attributes.
    const QByteArray modal =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><" + tag + " xmlns=\"" +
        FOwner.GetNameSpaceURI().toUtf8() + "\">" +
        TrechoEntre(xml, QByteArray("<" + tag + ">"), QByteArray("</" + tag + ">")).trimmed() + "</" + tag +
        ">";

    QByteArray declaracao;
    // The original declaration is copied so the extracted manifest keeps its encoding.
    if (xml.startsWith("<?")) {
        const qsizetype f = xml.indexOf("?>");
        declaracao = xml.left(f + 2);
    }
    // Keeps only "<MDFe xmlns" through the end of the first "</MDFe>" after it (7 is that tag's
    // length), dropping any wrapping such as a processing envelope. If either mark is missing,
    // only the declaration is validated.
    const qsizetype inicio = xml.indexOf("<MDFe xmlns");
    const qsizetype fim = xml.indexOf("</MDFe>", inicio < 0 ? 0 : inicio);
    const QByteArray inteiro =
        declaracao + (inicio >= 0 && fim >= 0 ? xml.mid(inicio, fim + 7 - inicio) : QByteArray());

    const double versao = FMDFe->infMDFe.versao;
    // Both messages hold header, nMDF, CRLF and the generation alerts; the full one adds the
    // validator's error. Which one is thrown depends on ExibirErroSchema.
    auto falhar = [&](const QString& ACabecalho, const QString& AErro) {
        FErroValidacao = ACabecalho + QString::number(FMDFe->Ide.nMDF) + CRLF + FAlertas;
        FErroValidacaoCompleto = FErroValidacao + CRLF + AErro;
        throw EKarvoMDFeException(exibir ? FErroValidacaoCompleto : FErroValidacao);
    };

    QString erro;
    // The modal is validated first, and its failure throws, so the whole manifest is only
    // validated once the modal passes.
    if (!FOwner.SSL().Validar(modal, FOwner.GerarNomeArqSchemaModal(secaoModal, versao), erro))
        falhar(u"Falha na validação do Modal do Manifesto: "_s, erro);
    if (!FOwner.SSL().Validar(inteiro, FOwner.GerarNomeArqSchema(TLayOutMDFe::LayMDFeRecepcao, versao), erro))
        falhar(u"Falha na validação dos dados do Manifesto: "_s, erro);
}

bool Manifesto::ValidarRegrasdeNegocios()
{
    TConfiguracoesMDFe& cfg = FOwner.Configuracoes();
    const TMDFe& m = *FMDFe;
    QString erros;
    // Every rule is checked and all rejections are collected, each ended by CRLF, rather than
    // stopping at the first one.
    auto rejeitar = [&](const QString& ATexto) { erros += ATexto + CRLF; };

    if (cfg.WebServices().Ambiente() != m.Ide.tpAmb)
        rejeitar(u"252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service"_s);
    // The first two digits of the municipality code are the UF code. Example: cMun 3550308 gives
    // "35", compared with UFCodigo() as text.
    if (QString::number(m.emit.enderEmit.cMun).left(2) != QString::number(cfg.WebServices().UFCodigo()))
        rejeitar(u"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"_s);
    if (m.emit.enderEmit.UF != cfg.WebServices().UF())
        rejeitar(u"247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service"_s);
    const QString chave = NumID();
    // The expected key is rebuilt from the identification fields, with tpEmis turned into its
    // number through ParaCodigo, and compared with the key taken from Id.
    const QString esperada = MontarChaveAcesso(m.Ide.cUF, m.Ide.dhEmi, m.emit.CNPJCPF, m.Ide.serie,
                                               m.Ide.nMDF, static_cast<int>(ParaCodigo(m.Ide.tpEmis).toInt()),
                                               m.Ide.cMDF == 0 ? -2 : m.Ide.cMDF, m.Ide.modelo.toInt());
    if (chave != esperada)
        rejeitar(
            u"227-Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"_s);
    // Digits 3–4 of the key are compared as a year. Example: a key starting 3511 gives 11 and is
    // rejected.
    if (chave.size() >= 4 && chave.mid(2, 2).toInt() < 12)
        rejeitar(u"666-Rejeição: Ano da chave de acesso é inferior a 2012"_s);
    // From version 3.00, an own-cargo road manifest with tpTransp filled is rejected when the
    // traction vehicle's owner is empty or is the emitter itself.
    if (m.infMDFe.versao >= 3.0 && m.Ide.tpEmit == TTpEmitenteMDFe::teTranspCargaPropria &&
        m.Ide.modal == TModalMDFe::moRodoviario && m.Ide.tpTransp != TTransportadorMDFe::ttNenhum) {
        const QString prop = ManterAlfanumericos(m.rodo.veicTracao.prop.CNPJCPF);
        if (prop.isEmpty() || prop == ManterAlfanumericos(m.emit.CNPJCPF))
            rejeitar(u"458-Rejeição: Tipo de transportador (tpTransp) não deve ser preenchido"_s);
    }

    // On success the earlier message is cleared, so a stale error never outlives a passing check.
    if (erros.isEmpty()) {
        FErroRegrasdeNegocios.clear();
        return true;
    }
    FErroRegrasdeNegocios =
        u"Erro(s) nas Regras de negócios do Manifesto: "_s + QString::number(m.Ide.nMDF) + CRLF + erros;
    return false;
}

bool Manifesto::LerXML(const QByteArray& AXML)
{
    // The raw bytes are stored first; the reader gets text decoded as UTF-8 only when the start
    // declares it, and as Latin-1 otherwise.
    SetXMLOriginal(AXML);
    FReader->Leitor().setArquivo(DeclaraUTF8(AXML) ? QString::fromUtf8(AXML) : QString::fromLatin1(AXML));
    return FReader->LerXml();
}

QString Manifesto::CalcularNomeArquivoCompleto(QString NomeArquivo, QString PathArquivo) const
{
    // The default name is "<key>-mdfe.xml", which requires a key. An empty Id throws instead of
    // writing a nameless file.
    if (NomeArquivo.isEmpty()) {
        if (NumID().isEmpty())
            throw EKarvoMDFeException(u"ID Inválido. Impossível Salvar XML"_s);
        NomeArquivo = NumID() + u"-mdfe.xml"_s;
    }
    // A name containing '/' is taken as a full path, and PathArquivo is ignored.
    if (NomeArquivo.contains(u'/'))
        return NomeArquivo;
    if (PathArquivo.isEmpty()) {
        TArquivosConfMDFe& arq = FOwner.Configuracoes().Arquivos();
        // The configured per-emitter folder is dated by the emission time or by now, depending on
        // EmissaoPathMDFe. Example: path "/x", no name, key K gives "/x/K-mdfe.xml".
        const QDateTime data = arq.EmissaoPathMDFe() ? FMDFe->Ide.dhEmi : QDateTime::currentDateTime();
        PathArquivo = arq.GetPathMDFe(FMDFe->emit.CNPJCPF, data);
    }
    if (!PathArquivo.endsWith(u'/'))
        PathArquivo += u'/';
    return PathArquivo + NomeArquivo;
}

bool Manifesto::GravarXML(const QString& NomeArquivo, const QString& PathArquivo)
{
    // Generates only when there is no text yet. After Assinar the original holds the signed bytes,
    // so those are what get saved.
    if (FXMLOriginal.isEmpty())
        GerarXML();
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return FOwner.Gravar(FNomeArq, FXMLOriginal);
}

void Manifesto::Imprimir()
{
    if (!FOwner.DAMDFE())
        throw EKarvoMDFeException(u"Componente DAMDFE não associado."_s);
    // Prints this manifest's model alone; the list's Imprimir passes no model.
    FOwner.DAMDFE()->ImprimirDAMDFe(FMDFe.get());
}

void Manifesto::ImprimirPDF()
{
    if (!FOwner.DAMDFE())
        throw EKarvoMDFeException(u"Componente DAMDFE não associado."_s);
    FOwner.DAMDFE()->ImprimirDAMDFePDF(FMDFe.get());
}

// ---------------------------------------------------------------------------

TManifestos::TManifestos(TKarvoMDFe& AOwner) : FOwner(AOwner) {}
TManifestos::~TManifestos() = default;

Manifesto& TManifestos::Add()
{
    // Items are held through unique_ptr, so references returned by Add stay valid when the vector
    // grows.
    FItens.push_back(std::make_unique<Manifesto>(FOwner));
    return *FItens.back();
}

void TManifestos::GerarMDFe()
{
    // An exception from one item stops the loop and leaves the later items unprocessed; the same
    // holds for Assinar and Validar.
    for (auto& i : FItens)
        i->GerarXML();
}

void TManifestos::Assinar()
{
    for (auto& i : FItens)
        i->Assinar();
}

void TManifestos::Validar()
{
    for (auto& i : FItens)
        i->Validar();
}

bool TManifestos::LoadFromString(const QByteArray& AXMLString, bool AGerarMDFe)
{
    QString resto;
    // The leading declaration is removed only in the UTF-8 branch. In the Latin-1 branch it stays
    // at the start of the first piece.
    if (DeclaraUTF8(AXMLString)) {
        resto = QString::fromUtf8(AXMLString);
        if (resto.startsWith(u"<?"_s))
            resto = resto.mid(resto.indexOf(u"?>"_s) + 2);
    } else {
        resto = QString::fromLatin1(AXMLString);
    }
    // Each pass cuts through the first closing tag of the preferred kind while any remains.
    // Example: "<mdfeProc>…</mdfeProc><MDFe>…</MDFe>" cuts through </mdfeProc> first and through
    // </MDFe> on the next pass.
    while (resto.contains(u"</MDFe>"_s)) {
        QString fecha = u"</MDFe>"_s;
        if (resto.contains(u"</mdfeProc>"_s))
            fecha = u"</mdfeProc>"_s;
        else if (resto.contains(u"</procMDFe>"_s))
            fecha = u"</procMDFe>"_s;
        const qsizetype f = resto.indexOf(fecha) + fecha.size();
        const QString um = resto.left(f);
        resto = resto.mid(f).trimmed();
        Manifesto& item = Add();
        // Each piece is re-encoded to UTF-8; LerXML then puts the UTF-8 declaration in front, and
        // its return value is not checked here.
        item.LerXML(um.toUtf8());
        if (AGerarMDFe)
            item.GerarXML();
    }
    // True when the list holds any item, counting those loaded before this call.
    return Count() > 0;
}

bool TManifestos::LoadFromFile(const QString& CaminhoArquivo, bool AGerarMDFe)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKarvoMDFeException(u"Arquivo: "_s + CaminhoArquivo + u" não encontrado"_s);
    // Only the items added by this call get the file's absolute path as their file name.
    const int antes = Count();
    const bool ok = LoadFromString(f.readAll(), AGerarMDFe);
    for (int i = antes; i < Count(); ++i)
        Items(i).SetNomeArq(QFileInfo(CaminhoArquivo).absoluteFilePath());
    return ok;
}

bool TManifestos::LoadFromStream(QIODevice& AStream, bool AGerarMDFe)
{
    return LoadFromString(AStream.readAll(), AGerarMDFe);
}

void TManifestos::Imprimir()
{
    if (!FOwner.DAMDFE())
        throw EKarvoMDFeException(u"Componente DAMDFE não associado."_s);
    FOwner.DAMDFE()->ImprimirDAMDFe(nullptr);
}

void TManifestos::ImprimirPDF()
{
    if (!FOwner.DAMDFE())
        throw EKarvoMDFeException(u"Componente DAMDFE não associado."_s);
    FOwner.DAMDFE()->ImprimirDAMDFePDF(nullptr);
}

// ---------------------------------------------------------------------------

TKarvoMDFe::TKarvoMDFe(QObject* AParent) : TKarvoDFe(AParent)
{
    // The configuration is installed first. The static_cast in Configuracoes relies on it always
    // being a TConfiguracoesMDFe.
    DefinirConfiguracoes(std::make_unique<TConfiguracoesMDFe>(this));
    // The MDF-e namespace is handed to the SSL object here, on construction.
    SSL().SetNameSpaceURI(GetNameSpaceURI());
    FManifestos = std::make_unique<TManifestos>(*this);
    FEventoMDFe = std::make_unique<TEventoMDFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
}

TKarvoMDFe::~TKarvoMDFe() = default;

TConfiguracoesMDFe& TKarvoMDFe::Configuracoes()
{
    return static_cast<TConfiguracoesMDFe&>(TKarvoDFe::Configuracoes());
}

void TKarvoMDFe::SetStatus(TStatusKarvoMDFe AValue)
{
    // The callback fires only on a real change of status.
    if (AValue == FStatus)
        return;
    FStatus = AValue;
    if (OnStatusChange)
        OnStatusChange(*this);
}

QString TKarvoMDFe::GetNomeModeloDFe() const
{
    return u"MDFe"_s;
}

QString TKarvoMDFe::GetNameSpaceURI() const
{
    return u"http://www.portalfiscal.inf.br/mdfe"_s;
}

QString TKarvoMDFe::NomeServicoToNomeSchema(const QString& ANomeServico) const
{
    const TSchemaMDFe s = ServicoToSchemaMDFe(ANomeServico);
    return s == TSchemaMDFe::schErro ? QString() : SchemaMDFeToStr(s);
}

bool TKarvoMDFe::cStatConfirmado(int AValue)
{
    return AValue == 100 || AValue == 150;
}

bool TKarvoMDFe::cStatProcessado(int AValue)
{
    return AValue == 100 || AValue == 110 || AValue == 150 || AValue == 301 || AValue == 302;
}

bool TKarvoMDFe::cStatCancelado(int AValue)
{
    return AValue == 101 || AValue == 151 || AValue == 155;
}

// Only the content of the first infModal section is searched, in the order road, air, waterway,
// rail. The tags must appear without attributes, otherwise the result is schErro.
TSchemaMDFe TKarvoMDFe::IdentificaSchemaModal(const QString& AXML)
{
    const QString modal = TextoEntreTags(AXML, u"<infModal"_s, u"</infModal>"_s).trimmed();
    if (modal.contains(u"<rodo>"_s))
        return TSchemaMDFe::schmdfeModalRodoviario;
    if (modal.contains(u"<aereo>"_s))
        return TSchemaMDFe::schmdfeModalAereo;
    if (modal.contains(u"<aquav>"_s))
        return TSchemaMDFe::schmdfeModalAquaviario;
    if (modal.contains(u"<ferrov>"_s))
        return TSchemaMDFe::schmdfeModalFerroviario;
    return TSchemaMDFe::schErro;
}

TSchemaMDFe TKarvoMDFe::IdentificaSchema(const QString& AXML)
{
    // Any text with "<infMDFe", or without "<infEvento", counts as a manifest; otherwise the event
    // type decides the schema.
    if (AXML.contains(u"<infMDFe"_s) || !AXML.contains(u"<infEvento"_s))
        return TSchemaMDFe::schMDFe;
    const QString tipo = TextoEntreTags(AXML, u"<tpEvento>"_s, u"</tpEvento>"_s).trimmed();
    switch (StrToTpEvento(tipo)) {
    case TpcnTpEvento::teCancelamento:
        return TSchemaMDFe::schevCancMDFe;
    case TpcnTpEvento::teEncerramento:
        return TSchemaMDFe::schevEncMDFe;
    case TpcnTpEvento::teInclusaoCondutor:
        return TSchemaMDFe::schevIncCondutorMDFe;
    case TpcnTpEvento::teInclusaoDFe:
        return TSchemaMDFe::schevInclusaoDFeMDFe;
    case TpcnTpEvento::tePagamentoOperacao:
        return TSchemaMDFe::schevPagtoOperMDFe;
    case TpcnTpEvento::teConfirmaServMDFe:
        return TSchemaMDFe::schevConfirmaServMDFe;
    case TpcnTpEvento::teAlteracaoPagtoServMDFe:
        return TSchemaMDFe::schevAlteracaoPagtoServMDFe;
    default:
        return TSchemaMDFe::schErro;
    }
}

QString TKarvoMDFe::GerarNomeArqSchema(TLayOutMDFe ALayOut, double VersaoServico)
{
    const QString nome = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    // A local copy of the version, so the version LocalizarArquivoSchema settles on is dropped and
    // only the path is returned.
    double v = VersaoServico;
    return LocalizarArquivoSchema(nome, v);
}

QString TKarvoMDFe::GerarNomeArqSchemaModal(const QString& AXML, double VersaoServico)
{
    // A zero version gives an empty name rather than a file path.
    if (VersaoServico == 0)
        return {};
    // The name is built directly, with no lookup of lower versions. Example: version 3.0 gives
    // "<schemas folder><schema name>_v3.00.xsd".
    return PastaSchemas(Configuracoes()) + SchemaMDFeToStr(IdentificaSchemaModal(AXML)) + SeparadorVersao() +
           VersaoParaTexto(VersaoServico) + u".xsd"_s;
}

QString TKarvoMDFe::GerarNomeArqSchemaEvento(TSchemaMDFe ASchemaEventoMDFe, double VersaoServico)
{
    if (VersaoServico == 0)
        return {};
    return PastaSchemas(Configuracoes()) + SchemaMDFeToStr(ASchemaEventoMDFe) + SeparadorVersao() +
           VersaoParaTexto(VersaoServico) + u".xsd"_s;
}

double TKarvoMDFe::VersaoDFNumero()
{
    return VersaoMDFeParaDecimal(Configuracoes().Geral().VersaoDF());
}

QString TKarvoMDFe::LerVersaoDeParams(TLayOutMDFe LayOutServico)
{
    TWebServicesConf& ws = Configuracoes().WebServices();
    return VersaoParaTexto(TKarvoDFe::LerVersaoDeParams(GetNomeModeloDFe(), ws.UF(), ws.Ambiente(),
                                                        LayOutToServico(LayOutServico), VersaoDFNumero()));
}

void TKarvoMDFe::LerServicoDeParams(TLayOutMDFe LayOutServico, double& Versao, QString& URL)
{
    TWebServicesConf& ws = Configuracoes().WebServices();
    // Versao goes in as the configured version and comes out as the version the resource settled
    // on.
    Versao = VersaoDFNumero();
    URL = TKarvoDFe::LerServicoDeParams(GetNomeModeloDFe(), ws.UF(), ws.Ambiente(),
                                        LayOutToServico(LayOutServico), Versao);
}

QString TKarvoMDFe::URLQRCode()
{
    // The consultation page of the QR code is an address of the resource like the
    // services; a replacement file without it (such as a test setup) keeps the
    // page the writer knows.
    TWebServicesConf& ws = Configuracoes().WebServices();
    // Example: UF "SP" in homologation gives the section "MDFe_SP_H"; production uses "P".
    const QString sessao = GetNomeModeloDFe() + u"_"_s + ws.UF() + u"_"_s +
                           (ws.Ambiente() == TpcnTipoAmbiente::taHomologacao ? u"H"_s : u"P"_s);
    // Every manifest generated asks again: the answer is kept until the
    // section, the version or the loaded resource changes.
    LerParamsIni();
    const double versao = VersaoDFNumero();
    // The cached URL is reused only when the section, the version and the resource's load count
    // all match.
    if (FURLQRCode.Sessao == sessao && FURLQRCode.Versao == versao && FURLQRCode.Carga == CargaParams())
        return FURLQRCode.URL;
    QString url;
    QString atual = sessao;
    // Follows the "Usar" redirections until a URL is found or none is left. The 10-step bound ends
    // circular redirections, which would otherwise loop forever.
    for (int passo = 0; passo < 10 && !atual.isEmpty() && url.isEmpty(); ++passo) {
        double v = versao;
        url = LerServicoChaveDeParams(atual, u"URL-QRCode"_s, v);
        double zero = 0;
        // The redirection key is read with version 0 and does not depend on the manifest version.
        atual = LerServicoChaveDeParams(atual, u"Usar"_s, zero);
    }
    // No URL along the chain falls back to the writer's built-in page.
    if (url.isEmpty())
        url = QString::fromUtf16(URLQRCodeMDFePadrao);
    FURLQRCode = {sessao, versao, CargaParams(), url};
    return url;
}

bool TKarvoMDFe::Enviar(const QString& ALote, bool Imprimir, bool AAssinar)
{
    // Earlier results of all three sending services are cleared before any check, so they are
    // reset even when the checks below throw.
    FWebServices->Enviar().Clear();
    FWebServices->Retorno().Clear();
    FWebServices->EnviarSinc().Clear();
    if (FManifestos->Count() <= 0)
        throw EKarvoMDFeException(u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    if (FManifestos->Count() > 1)
        throw EKarvoMDFeException(
            u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: "_s +
            QString::number(FManifestos->Count()));
    if (AAssinar)
        FManifestos->Assinar();
    // Validation always runs, also when AAssinar is false; an invalid manifest throws before
    // anything is sent.
    FManifestos->Validar();
    const bool result = FEnvioSincrono ? FWebServices->EnviaSincrono(ALote) : FWebServices->Envia(ALote);
    // Only confirmed manifests are printed, and only when a DAMDFE is attached and printing was
    // asked for.
    if (FDAMDFE && Imprimir) {
        for (int i = 0; i < FManifestos->Count(); ++i)
            if (FManifestos->Items(i).Confirmado())
                FManifestos->Items(i).Imprimir();
    }
    return result;
}

bool TKarvoMDFe::Consultar(const QString& AChave)
{
    if (FManifestos->Count() == 0 && AChave.isEmpty())
        throw EKarvoMDFeException(u"ERRO: Nenhum MDF-e ou Chave Informada!"_s);
    TMDFeConsulta& c = FWebServices->Consulta();
    // A given key replaces the loaded list: the list is emptied and that key alone is consulted.
    if (!AChave.isEmpty()) {
        FManifestos->Clear();
        c.SetMDFeChave(AChave);
        c.Executar();
        return true;
    }
    // Each loaded manifest is consulted by its key; the return value of Executar is not used.
    for (int i = 0; i < FManifestos->Count(); ++i) {
        c.SetMDFeChave(FManifestos->Items(i).NumID());
        c.Executar();
    }
    return true;
}

bool TKarvoMDFe::EnviarEvento(int idLote)
{
    TEventoMDFe& eventos = *FEventoMDFe;
    if (eventos.Evento.Count() <= 0)
        throw EKarvoMDFeException(u"ERRO: Nenhum Evento adicionado ao Lote"_s);
    if (eventos.Evento.Count() > 1)
        throw EKarvoMDFeException(
            u"ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: "_s +
            QString::number(eventos.Evento.Count()));
    TMDFeEnvEvento& servico = FWebServices->EnvEvento();
    servico.idLote = idLote;

    TInfEvento& ev = eventos.Evento[0].InfEvento;
    // A sequence of 0 becomes 1, and the environment always comes from the configuration,
    // overriding what the caller set.
    if (ev.nSeqEvento == 0)
        ev.nSeqEvento = 1;
    ev.tpAmb = Configuracoes().WebServices().Ambiente();
    if (FManifestos->Count() > 0) {
        const QString chave = ChaveDoTexto(ev.chMDFe);
        Manifesto* item = nullptr;
        // A key given in the event must match a loaded manifest, otherwise it throws; with no key
        // the first manifest is used and lends its key.
        if (!chave.isEmpty()) {
            for (int i = 0; i < FManifestos->Count() && !item; ++i)
                if (FManifestos->Items(i).NumID() == chave)
                    item = &FManifestos->Items(i);
            if (!item)
                throw EKarvoMDFeException(u"Não existe MDFe com a chave ["_s + chave + u"] carregado"_s);
        } else {
            item = &FManifestos->Items(0);
        }
        if (ev.CNPJCPF.trimmed().isEmpty())
            ev.CNPJCPF = item->MDFe().emit.CNPJCPF;
        if (chave.isEmpty())
            ev.chMDFe = item->NumID();
        // A cancellation without a protocol takes the manifest's protocol; when that is empty too,
        // a consultation by key supplies it, and a failed consultation throws.
        if (ev.tpEvento == TpcnTpEvento::teCancelamento && ev.detEvento.nProt.trimmed().isEmpty()) {
            ev.detEvento.nProt = item->MDFe().procMDFe.nProt;
            if (ev.detEvento.nProt.trimmed().isEmpty()) {
                TMDFeConsulta& c = FWebServices->Consulta();
                c.SetMDFeChave(ev.chMDFe);
                if (!c.Executar())
                    throw EKarvoMDFeException(c.Msg);
                ev.detEvento.nProt = c.Protocolo;
            }
        }
    }
    // With no manifests loaded, the event is sent with only what the caller filled in.
    if (!servico.Executar())
        throw EKarvoMDFeException(servico.Msg);
    return true;
}

bool TKarvoMDFe::ConsultarMDFeNaoEnc(const QString& ACNPJCPF)
{
    return FWebServices->ConsultaMDFeNaoEnc(ACNPJCPF);
}

bool TKarvoMDFe::Cancelamento(const QString& AJustificativa, int ALote)
{
    if (FManifestos->Count() == 0)
        throw EKarvoMDFeException(u"ERRO: Nenhum MDF-e Informado!"_s);
    // Each manifest is first consulted to get its key and protocol as the authorizer knows them,
    // and then a fresh single cancellation event is built.
    for (int i = 0; i < FManifestos->Count(); ++i) {
        TMDFeConsulta& c = FWebServices->Consulta();
        c.SetMDFeChave(FManifestos->Items(i).NumID());
        if (!c.Executar())
            throw EKarvoMDFeException(c.Msg);
        FEventoMDFe->Evento.Clear();
        TInfEvento& ev = FEventoMDFe->Evento.Add().InfEvento;
        // Characters 7–20 of the key are used as the emitter's document, and its first two digits
        // as the organ code.
        ev.CNPJCPF = c.MDFeChave().mid(6, 14);
        ev.setcOrgao(c.MDFeChave().left(2).toInt());
        ev.dhEvento = QDateTime::currentDateTimeUtc(); // written in the configured zone
        ev.tpEvento = TpcnTpEvento::teCancelamento;
        ev.chMDFe = c.MDFeChave();
        ev.detEvento.nProt = c.Protocolo;
        ev.detEvento.xJust = AJustificativa;
        // A failure while sending is thrown again with the event return's xMotivo in place of the
        // original message.
        try {
            EnviarEvento(ALote);
        } catch (const EKarvoDFeException&) {
            throw EKarvoMDFeException(FWebServices->EnvEvento().EventoRetorno().xMotivo);
        }
    }
    return true;
}
