#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"

using namespace Qt::Literals::StringLiterals;

// ler ARQUIVO.xml: the manifest, bare or processed, as the JSON of the model.
// The output is itself JSON, with or without --json, so that `gerar` reads it back.
int CmdLer(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Lê um MDF-e (MDFe ou mdfeProc) e mostra o modelo em JSON."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addPositionalArgument(u"ler"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O MDF-e."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    if (posicionais.size() != 2)
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe ler ARQUIVO.xml"_s);
    const QString caminho = posicionais.at(1);
    const auto modelo = DocumentosCli::LerManifesto(DocumentosCli::LerArquivo(caminho), caminho);
    DocumentosCli::Saida({}, TMDFeJson::Gerar(*modelo));
    return 0;
}
