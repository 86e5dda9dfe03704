/*
 * Turns an MDF-e event XML file into a PDF. The root element is checked first. The manifest
 * component then parses the document into its event list, and the printing component, pointed at
 * that component, draws the event. The PDF is written only after parsing and drawing both return.
 * A failure at either step is thrown as a refused operation that names the input path.
 */
#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"

using namespace Qt::Literals::StringLiterals;

// evento-pdf ARQUIVO.xml -o SAIDA.pdf: the printed event (bare or processed)
// through the printing component, over the manifest component's event list.
int CmdEventoPdf(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Gera o PDF de um evento de MDF-e (eventoMDFe ou procEventoMDFe)."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption({u"o"_s, u"Arquivo PDF de saída."_s, u"SAIDA.pdf"_s});
    parser.addPositionalArgument(u"evento-pdf"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ARQUIVO.xml"_s, u"O evento."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    if (posicionais.size() != 2 || !parser.isSet(u"o"_s))
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe evento-pdf ARQUIVO.xml -o SAIDA.pdf"_s);
    const QString caminho = posicionais.at(1);
    const QByteArray xml = DocumentosCli::LerArquivo(caminho);
    const QString raiz = DocumentosCli::ElementoRaiz(xml, caminho);
    // Only a bare event and a processed event are accepted; any other root, such as a manifest, is
    // refused and the message names it.
    if (raiz != u"eventoMDFe"_s && raiz != u"procEventoMDFe"_s)
        throw EKarvoOperacaoRecusada(
            u"O arquivo %1 não é um evento de MDF-e (documento %2)."_s.arg(caminho, raiz));

    TKarvoMDFe componente;
    try {
        // A document that parses but yields no event is refused in the same way as a parse
        // failure, because the printing reads the component's event list.
        if (!componente.EventoMDFe().LerDocumento(xml) || componente.EventoMDFe().Evento.Count() == 0)
            throw EKarvoOperacaoRecusada(u"Não foi possível ler o evento %1."_s.arg(caminho));
    } catch (const EKarvoDFeException& e) {
        throw EKarvoOperacaoRecusada(u"Não foi possível ler o evento %1: %2"_s.arg(caminho, e.Message()));
    }
    // Drawn in memory: the output file appears only when complete.
    TKarvoMDFeDAMDFeRL impressao;
    impressao.MostrarPreview = false;
    impressao.MostrarStatus = false;
    // The printer keeps a pointer to componente, so componente must outlive it; both are locals of
    // this call.
    impressao.SetKarvoMDFe(&componente);
    const QString saida = parser.value(u"o"_s);
    DocumentosCli::GravarArquivo(saida, impressao.EventoPDF());
    aContexto.Sucesso(u"PDF do evento gravado: %1"_s.arg(saida), {{u"arquivo"_s, saida}});
    return 0;
}
