/*
 * Implements the commands that sign and verify manifests and events. Both read an XML file and
 * look up its root element in a fixed table, which tells them the element that holds the Signature
 * and the element whose Id it references. They then call TDFeSSL. CmdAssinar accepts only the bare
 * MDFe and eventoMDFe roots and runs each input through DocumentosCli::CadaArquivo. CmdVerificar
 * also accepts processed roots. It first checks that the signature is intact, then checks
 * separately whether the signer is trusted, and reports each failure with its own message.
 */
#include <QFileInfo>

#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TConferenciaAssinante.h"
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
    // Built once, on the first call. Processed roots map to the inner element that carries the
    // signature, for example mdfeProc to MDFe and infMDFe.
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
        // Without aProcessados, only entries whose root is the signed element itself qualify, so a
        // mdfeProc or procEventoMDFe file falls through to the refusal.
        if (d.Raiz == raiz && (aProcessados || d.Raiz == d.Documento))
            return d;
    }
    // An unknown root, or a processed root when signing, is refused, and the message names the
    // root found.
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
    // Drops the first positional, which is the command name itself.
    const QStringList entradas = parser.positionalArguments().mid(1);
    if (entradas.isEmpty())
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe assinar ARQUIVO.xml... [-o SAIDA.xml|DIR]"_s);
    TDFeSSL ssl;
    DocumentosCli::ConfigurarSeguranca(ssl, parser, aContexto, true);
    // Runs the lambda for every input path; CadaArquivo decides how per-file failures and the exit
    // code combine.
    return DocumentosCli::CadaArquivo(aContexto, entradas, [&](const QString& aCaminho) {
        // With several inputs, -o names a folder, so the output path depends on the input path and
        // the .xml extension.
        const QString saida = DocumentosCli::ArquivoDeSaida(parser, entradas, aCaminho, u".xml"_s);
        const QByteArray xml = DocumentosCli::LerArquivo(aCaminho);
        // Processed documents are refused here, since their signature is already the one a
        // protocol refers to.
        const TDocumentoAssinavel documento = Identificar(xml, aCaminho, false);
        QByteArray assinado;
        try {
            // Signs the element named by Documento, referencing the Id of Informacao. A signing
            // error is rethrown as a refused operation that names the file.
            assinado = ssl.AssinarDocumento(xml, documento.Documento, documento.Informacao);
        } catch (const EKarvoDFeException& e) {
            throw EKarvoOperacaoRecusada(u"%1 não foi assinado: %2"_s.arg(aCaminho, e.Message()));
        }
        DocumentosCli::Saida(saida, assinado);
        // An empty output path means the signed XML went to standard output; a success message is
        // reported only when a file was written.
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
    parser.addOption({u"ca"_s,
                      u"Arquivo PEM com certificados de autoridades confiáveis além das raízes ICP-Brasil."_s,
                      u"ARQUIVO"_s});
    parser.addPositionalArgument(u"verificar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O documento assinado."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    // Requires exactly the command name and one file; anything else is a usage error.
    if (posicionais.size() != 2)
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe verificar ARQUIVO.xml [--ca ARQUIVO.pem]"_s);
    const QString caminho = posicionais.at(1);
    const QByteArray xml = DocumentosCli::LerArquivo(caminho);
    const TDocumentoAssinavel documento = Identificar(xml, caminho, true);
    TDFeSSL ssl;
    // Verification selects OpenSSL and xmlsec explicitly and loads no certificate, since it checks
    // only the signature embedded in the file.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    QString erro;
    if (!ssl.VerificarAssinatura(xml, erro, documento.Informacao))
        throw EKarvoOperacaoRecusada(u"Assinatura inválida em %1: %2"_s.arg(caminho, erro));
    // The signature is intact; whether its signer can be trusted is told apart.
    const QString ca = parser.value(u"ca"_s);
    // A --ca value that is not an existing file fails before any check; leaving it empty means
    // only the built-in roots are used.
    if (!ca.isEmpty() && !QFileInfo(ca).isFile())
        throw EKarvoDataException(u"Arquivo não encontrado: %1"_s.arg(ca));
    TConferenciaAssinante assinante;
    try {
        // Errors while inspecting the signer become data errors, kept apart from the
        // refused-operation result for an untrusted signer.
        assinante = ConferirAssinante(xml, documento.Informacao, ca);
    } catch (const EKarvoDFeException& e) {
        throw EKarvoDataException(e.Message());
    }
    // Every reason the signer failed is joined with spaces into one message.
    if (!assinante.Aprovado())
        throw EKarvoOperacaoRecusada(
            u"A assinatura de %1 está íntegra, mas o assinante não é confiável: %2"_s.arg(
                caminho, assinante.Falhas().join(u" "_s)));
    aContexto.Sucesso(u"Assinatura válida: %1. Assinante: %2 (cadeia confiável, certificado válido na "
                      u"emissão e do emitente)."_s.arg(caminho, assinante.SubjectName),
                      {{u"arquivo"_s, caminho},
                       {u"assinante"_s, assinante.SubjectName},
                       {u"documentoAssinante"_s, assinante.DocumentoCertificado}});
    return 0;
}
