#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The signed element of each document kind the commands sign or verify.
struct TDocumentoAssinavel
{
    QString Raiz;       // root element of the file
    QString Documento;  // element that holds the Signature
    QString Informacao; // element whose Id the signature references
};

const QList<TDocumentoAssinavel>& Documentos()
{
    static const QList<TDocumentoAssinavel> documentos = {
        {u"MDFe"_s, u"MDFe"_s, u"infMDFe"_s},
        {u"mdfeProc"_s, u"MDFe"_s, u"infMDFe"_s},
        {u"eventoMDFe"_s, u"eventoMDFe"_s, u"infEvento"_s},
        {u"procEventoMDFe"_s, u"eventoMDFe"_s, u"infEvento"_s},
    };
    return documentos;
}

// The kind of the file; processed documents only when aProcessados (a
// processed document already carries the signature the protocol refers to).
TDocumentoAssinavel Identificar(const QByteArray& aXml, const QString& aCaminho, bool aProcessados)
{
    const QString raiz = DocumentosCli::ElementoRaiz(aXml, aCaminho);
    for (const TDocumentoAssinavel& d : Documentos()) {
        if (d.Raiz == raiz && (aProcessados || d.Raiz == d.Documento))
            return d;
    }
    throw EKarvoOperacaoRecusada(
        aProcessados
            ? u"O arquivo %1 não é um MDF-e nem um evento de MDF-e (documento %2)."_s.arg(aCaminho, raiz)
            : u"O arquivo %1 não pode ser assinado (documento %2); informe um MDFe ou eventoMDFe."_s.arg(
                  aCaminho, raiz));
}

} // namespace

// assinar ARQUIVO.xml... [-o SAIDA.xml|DIR]: signs manifests or events.
int CmdAssinar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Assina um MDF-e (MDFe) ou um evento (eventoMDFe)."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption(
        {u"o"_s, u"Arquivo XML de saída (padrão: a saída padrão); com vários arquivos, a pasta de saída."_s,
         u"SAIDA.xml|DIR"_s});
    DocumentosCli::AdicionarOpcoesCertificado(parser);
    parser.addPositionalArgument(u"assinar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O documento a assinar (vários podem ser informados)."_s,
                                 u"ARQUIVO.xml..."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList entradas = parser.positionalArguments().mid(1);
    if (entradas.isEmpty())
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe assinar ARQUIVO.xml... [-o SAIDA.xml|DIR]"_s);
    TDFeSSL ssl;
    DocumentosCli::ConfigurarSeguranca(ssl, parser, aContexto, true);
    return DocumentosCli::CadaArquivo(aContexto, entradas, [&](const QString& aCaminho) {
        const QString saida = DocumentosCli::ArquivoDeSaida(parser, entradas, aCaminho, u".xml"_s);
        const QByteArray xml = DocumentosCli::LerArquivo(aCaminho);
        const TDocumentoAssinavel documento = Identificar(xml, aCaminho, false);
        const QByteArray assinado = ssl.Assinar(xml, documento.Documento, documento.Informacao);
        DocumentosCli::Saida(saida, assinado);
        if (!saida.isEmpty())
            aContexto.Sucesso(u"Documento assinado: %1"_s.arg(saida), {{u"arquivo"_s, saida}});
    });
}

// verificar ARQUIVO.xml: checks the signature of a manifest or event, bare or processed.
int CmdVerificar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Verifica a assinatura de um MDF-e ou de um evento."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addPositionalArgument(u"verificar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O documento assinado."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    if (posicionais.size() != 2)
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe verificar ARQUIVO.xml"_s);
    const QString caminho = posicionais.at(1);
    const QByteArray xml = DocumentosCli::LerArquivo(caminho);
    const TDocumentoAssinavel documento = Identificar(xml, caminho, true);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    QString erro;
    if (!ssl.VerificarAssinatura(xml, erro, documento.Informacao))
        throw EKarvoOperacaoRecusada(u"Assinatura inválida em %1: %2"_s.arg(caminho, erro));
    aContexto.Sucesso(u"Assinatura válida: %1"_s.arg(caminho), {{u"arquivo"_s, caminho}});
    return 0;
}
