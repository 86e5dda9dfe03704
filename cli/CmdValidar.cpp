#include <map>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString NamespaceMDFe = u"http://www.portalfiscal.inf.br/mdfe"_s;

// Name (without version and extension) of the official schema file of an
// event detail element, such as "evInclusaoDFeMDFe" for "evIncDFeMDFe": the
// files are not all named after their element. Empty for an unknown detail.
QString SchemaDoDetalheEvento(const QString& AElemento)
{
    static const struct
    {
        const char16_t* Elemento;
        const char16_t* Schema;
    } Detalhes[] = {
        {u"evCancMDFe", u"evCancMDFe"},                             // 110111
        {u"evEncMDFe", u"evEncMDFe"},                               // 110112
        {u"evIncCondutorMDFe", u"evIncCondutorMDFe"},               // 110114
        {u"evIncDFeMDFe", u"evInclusaoDFeMDFe"},                    // 110115
        {u"evPagtoOperMDFe", u"evPagtoOperMDFe"},                   // 110116
        {u"evConfirmaServMDFe", u"evConfirmaServMDFe"},             // 110117
        {u"evAlteracaoPagtoServMDFe", u"evAlteracaoPagtoServMDFe"}, // 110118
    };
    for (const auto& d : Detalhes) {
        if (AElemento == QStringView(d.Elemento))
            return QString::fromUtf16(d.Schema);
    }
    return {};
}

// One schema check: the part of the document and the schema file it is checked against.
struct TParteValidada
{
    QString Descricao;
    QByteArray Xml;
    QString Schema;
};

// The first child element of aGrupo (for example the modal inside infModal or
// the detail inside detEvento) as a document of its own, carrying the
// namespace it inherits in the whole document. Empty when absent.
QByteArray PrimeiroFilho(const QByteArray& aXml, const QByteArray& aGrupo, QString* aNome)
{
    const QRegularExpression abertura(u"<(?:\\w+:)?%1\\b[^>]*>"_s.arg(QString::fromLatin1(aGrupo)));
    const QString texto = QString::fromUtf8(aXml);
    const QRegularExpressionMatch grupo = abertura.match(texto);
    if (!grupo.hasMatch())
        return {};
    const QRegularExpression filho(u"<((?:\\w+:)?(\\w+))\\b"_s);
    const QRegularExpressionMatch inicio = filho.match(texto, grupo.capturedEnd());
    if (!inicio.hasMatch())
        return {};
    const QString fim = u"</"_s + inicio.captured(1) + u'>';
    const qsizetype posFim = texto.indexOf(fim, inicio.capturedEnd());
    if (posFim < 0)
        return {};
    *aNome = inicio.captured(2);
    QString parte = texto.mid(inicio.capturedStart(), posFim + fim.size() - inicio.capturedStart());
    const qsizetype fimTag = parte.indexOf(u'>');
    if (!parte.left(fimTag).contains(u"xmlns"_s))
        parte.insert(inicio.capturedLength(), u" xmlns=\""_s + NamespaceMDFe + u'"');
    return parte.toUtf8();
}

// The value of the version attribute aAtributo of the first aGrupo element.
QString Versao(const QByteArray& aXml, const QByteArray& aGrupo, const QByteArray& aAtributo)
{
    const QRegularExpression versao(u"<(?:\\w+:)?%1\\b[^>]*\\b%2=\"([^\"]+)\""_s.arg(
        QString::fromLatin1(aGrupo), QString::fromLatin1(aAtributo)));
    return versao.match(QString::fromUtf8(aXml)).captured(1);
}

// The parts of the document and their schemas, by the document kind: a
// manifest and its modal, or an event and its detail.
QList<TParteValidada> Partes(const QByteArray& aXml, const QString& aCaminho, const QDir& aSchemas)
{
    const QString raiz = DocumentosCli::ElementoRaiz(aXml, aCaminho);
    static const QList<std::pair<QString, QString>> principais = {
        {u"MDFe"_s, u"mdfe"_s},
        {u"mdfeProc"_s, u"procMDFe"_s},
        {u"eventoMDFe"_s, u"eventoMDFe"_s},
        {u"procEventoMDFe"_s, u"procEventoMDFe"_s},
    };
    QString principal;
    for (const auto& [elemento, schema] : principais) {
        if (elemento == raiz)
            principal = schema;
    }
    if (principal.isEmpty())
        throw EKarvoOperacaoRecusada(
            u"O arquivo %1 não é um MDF-e nem um evento de MDF-e (documento %2)."_s.arg(aCaminho, raiz));

    const bool evento = raiz.contains(u"vento"_s);
    const QString versao = Versao(aXml, evento ? "eventoMDFe" : "infMDFe", "versao");
    const QString sufixo = u"_v"_s + versao + u".xsd"_s;
    QList<TParteValidada> partes{{raiz, aXml, aSchemas.filePath(principal + sufixo)}};

    QString nome;
    const QByteArray detalhe = PrimeiroFilho(aXml, evento ? "detEvento" : "infModal", &nome);
    if (detalhe.isEmpty())
        return partes; // the main schema reports the missing group
    if (evento) {
        const QString versaoEvento = Versao(aXml, "detEvento", "versaoEvento");
        const QString schema = SchemaDoDetalheEvento(nome);
        if (schema.isEmpty())
            throw EKarvoOperacaoRecusada(
                u"Detalhe de evento sem schema conhecido em %1: %2"_s.arg(aCaminho, nome));
        partes.append({nome, detalhe, aSchemas.filePath(schema + u"_v"_s + versaoEvento + u".xsd"_s)});
    } else {
        static const QList<std::pair<QString, QString>> modais = {
            {u"rodo"_s, u"mdfeModalRodoviario"_s},
            {u"aereo"_s, u"mdfeModalAereo"_s},
            {u"aquav"_s, u"mdfeModalAquaviario"_s},
            {u"ferrov"_s, u"mdfeModalFerroviario"_s},
        };
        const QString versaoModal = Versao(aXml, "infModal", "versaoModal");
        for (const auto& [elemento, schema] : modais) {
            if (elemento == nome)
                partes.append({nome, detalhe, aSchemas.filePath(schema + u"_v"_s + versaoModal + u".xsd"_s)});
        }
        if (partes.size() == 1)
            throw EKarvoOperacaoRecusada(u"Modal desconhecido em %1: %2"_s.arg(aCaminho, nome));
    }
    return partes;
}

// A schema that includes aSchemas, written once per process to a temporary
// file (so that the compiled schema is also kept for the next documents);
// empty when it cannot be written.
QString SchemaConjunto(const QStringList& aSchemas)
{
    static std::map<QStringList, std::unique_ptr<QTemporaryFile>> conjuntos;
    std::unique_ptr<QTemporaryFile>& arquivo = conjuntos[aSchemas];
    if (arquivo)
        return arquivo->fileName();
    arquivo = std::make_unique<QTemporaryFile>(QDir::temp().filePath(u"karvo-mdfe-schemas-XXXXXX.xsd"_s));
    if (!arquivo->open()) {
        arquivo.reset();
        return {};
    }
    QByteArray texto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "targetNamespace=\"http://www.portalfiscal.inf.br/mdfe\" elementFormDefault=\"qualified\">\n";
    for (const QString& schema : aSchemas)
        texto += "<xs:include schemaLocation=\"" +
                 QUrl::fromLocalFile(QFileInfo(schema).absoluteFilePath()).toEncoded() + "\"/>\n";
    texto += "</xs:schema>\n";
    if (arquivo->write(texto) != texto.size() || !arquivo->flush()) {
        arquivo.reset();
        return {};
    }
    arquivo->close();
    return arquivo->fileName();
}

} // namespace

namespace DocumentosCli {

QStringList ValidarDocumento(const QByteArray& aXml, const QString& aCaminho, const QDir& aSchemas)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    const QList<TParteValidada> partes = Partes(aXml, aCaminho, aSchemas);
    for (const TParteValidada& parte : partes) {
        if (!QFileInfo(parte.Schema).isFile())
            throw EKarvoDataException(u"Schema não encontrado: %1"_s.arg(parte.Schema));
    }
    // A manifest's schema and its modal's include the same base types: one
    // schema that includes both is compiled once and checks each part (the
    // modal inside the manifest is skipped by the manifest's schema, so each
    // error is still found by the part it belongs to).
    QString juncao;
    if (partes.size() == 2 && partes.first().Descricao == u"MDFe"_s)
        juncao = SchemaConjunto({partes[0].Schema, partes[1].Schema});
    QStringList validados;
    for (const TParteValidada& parte : partes) {
        QString erro;
        if (!ssl.Validar(parte.Xml, juncao.isEmpty() ? parte.Schema : juncao, erro))
            throw EKarvoOperacaoRecusada(u"%1 inválido (%2): %3"_s.arg(aCaminho, parte.Descricao, erro));
        validados.append(QFileInfo(parte.Schema).fileName());
    }
    return validados;
}

QDir PastaSchemas(const QCommandLineParser& aParser, const TContextoCli& aContexto)
{
    return QDir(aParser.isSet(u"schemas"_s)
                    ? aParser.value(u"schemas"_s)
                    : QDir(aContexto.PastaAplicacao()).filePath(u"SCHEMAS/MDFE/3.0"_s));
}

} // namespace DocumentosCli

// validar ARQUIVO.xml...: each document against the schemas of its kind, printing the first error.
int CmdValidar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Valida um MDF-e (com o seu modal) ou um evento (com o seu detalhe) pelos schemas."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    DocumentosCli::AdicionarOpcaoSchemas(parser);
    parser.addPositionalArgument(u"validar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O documento (vários podem ser informados)."_s,
                                 u"ARQUIVO.xml..."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList entradas = parser.positionalArguments().mid(1);
    if (entradas.isEmpty())
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe validar ARQUIVO.xml... [--schemas DIR]"_s);
    const QDir schemas = DocumentosCli::PastaSchemas(parser, aContexto);
    return DocumentosCli::CadaArquivo(aContexto, entradas, [&](const QString& aCaminho) {
        const QStringList validados =
            DocumentosCli::ValidarDocumento(DocumentosCli::LerArquivo(aCaminho), aCaminho, schemas);
        aContexto.Sucesso(u"Documento válido: %1 (%2)"_s.arg(aCaminho, validados.join(u", "_s)),
                          {{u"arquivo"_s, aCaminho}, {u"schemas"_s, QJsonArray::fromStringList(validados)}});
    });
}
