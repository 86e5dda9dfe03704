/*
 * Turns one manifest XML file into a DAMDFE PDF. The command line is parsed with the global
 * options plus -o, --cancelado and --encerrado. The file is read and parsed into a model, and the
 * printing component draws that model into a byte array, which is written to the output path in
 * one call. A failed parse exits 2, wrong usage goes to ErroUso, and success is reported through
 * the context with exit 0.
 */
#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/model/TMDFe.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"

using namespace Qt::Literals::StringLiterals;

// damdfe ARQUIVO.xml -o SAIDA.pdf [--cancelado] [--encerrado]: the DAMDFE of a
// manifest as PDF, through the printing component.
int CmdDamdfe(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Gera o DAMDFE de um MDF-e em PDF."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption({u"o"_s, u"Arquivo PDF de saída."_s, u"SAIDA.pdf"_s});
    parser.addOption({u"cancelado"_s, u"Imprime o MDF-e como cancelado."_s});
    parser.addOption({u"encerrado"_s, u"Imprime o MDF-e como encerrado."_s});
    parser.addPositionalArgument(u"damdfe"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O MDF-e (MDFe ou mdfeProc)."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    // The command name counts as the first positional, so exactly two are expected and
    // posicionais.at(1) is the XML path; without -o there is nowhere to write.
    if (posicionais.size() != 2 || !parser.isSet(u"o"_s))
        return DocumentosCli::ErroUso(
            parser, u"Uso: karvo-mdfe damdfe ARQUIVO.xml -o SAIDA.pdf [--cancelado] [--encerrado]"_s);
    const QString caminho = posicionais.at(1);
    const QString saida = parser.value(u"o"_s);
    const auto modelo = DocumentosCli::LerManifesto(DocumentosCli::LerArquivo(caminho), caminho);

    // Drawn in memory: the output file appears only when complete, and an
    // interruption leaves nothing behind.
    TKarvoMDFeDAMDFeRL damdfe;
    damdfe.MostrarPreview = false;
    damdfe.MostrarStatus = false;
    // The cancelled and closed marks come from the flags alone, not from the XML; CmdExportar sets
    // the same two from the stored row's state instead.
    damdfe.MDFeCancelada = parser.isSet(u"cancelado"_s);
    damdfe.MDFeEncerrado = parser.isSet(u"encerrado"_s);
    DocumentosCli::GravarArquivo(saida, damdfe.DAMDFePDF(*modelo));
    aContexto.Sucesso(u"DAMDFE gravado: %1"_s.arg(saida), {{u"arquivo"_s, saida}});
    return 0;
}
