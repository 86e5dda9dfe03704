#include <cstdio>

#include <QJsonArray>

#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

// gerar ENTRADA.json... [-o SAIDA.xml|DIR] [--assinar]: the model from JSON, written
// as the manifest's XML. Signed on request, and then validated against the
// schemas of the manifest and of its modal, so that what is written can be
// sent as it is. The writer's alerts go to stderr and refuse the operation,
// as an invalid signed document does: nothing is written then.
int CmdGerar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Gera o XML do MDF-e a partir do modelo em JSON; com --assinar, assina e valida pelos schemas "
        u"(o MDF-e e o seu modal)."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption(
        {u"o"_s, u"Arquivo XML de saída (padrão: a saída padrão); com vários arquivos, a pasta de saída."_s,
         u"SAIDA.xml|DIR"_s});
    parser.addOption(
        {u"assinar"_s, u"Assina o MDF-e com o certificado informado e o valida pelos schemas."_s});
    DocumentosCli::AdicionarOpcoesCertificado(parser);
    DocumentosCli::AdicionarOpcaoSchemas(parser);
    parser.addPositionalArgument(u"gerar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ENTRADA.json"_s,
                                 u"O modelo do MDF-e em JSON (vários podem ser informados)."_s,
                                 u"ENTRADA.json..."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList entradas = parser.positionalArguments().mid(1);
    if (entradas.isEmpty())
        return DocumentosCli::ErroUso(
            parser,
            u"Uso: karvo-mdfe gerar ENTRADA.json... [-o SAIDA.xml|DIR] [--assinar] [--schemas DIR]"_s);

    // The certificate is loaded before anything is generated, so that a wrong
    // password or file stops the command before it writes.
    TDFeSSL ssl;
    const bool assinar = parser.isSet(u"assinar"_s);
    if (assinar)
        DocumentosCli::ConfigurarSeguranca(ssl, parser, aContexto, true);
    const QDir schemas = DocumentosCli::PastaSchemas(parser, aContexto);

    return DocumentosCli::CadaArquivo(aContexto, entradas, [&](const QString& aCaminho) {
        const QString saida = DocumentosCli::ArquivoDeSaida(parser, entradas, aCaminho, u".xml"_s);
        const QByteArray json = DocumentosCli::LerArquivo(aCaminho);
        QString erro;
        const auto modelo = TMDFeJson::Ler(json, &erro);
        if (!modelo)
            throw EKarvoOperacaoRecusada(u"%1: %2"_s.arg(aCaminho, erro));

        // A processed manifest carries the authorizer's protocol of its signed
        // text: signing it again would void that protocol.
        if (assinar && !modelo->procMDFe.nProt.isEmpty())
            throw EKarvoOperacaoRecusada(
                u"%1 é um MDF-e já autorizado (procMDFe com protocolo) e não pode ser assinado de novo."_s.arg(
                    aCaminho));

        TMDFeW escritor(*modelo);
        if (!escritor.GerarXml()) {
            const QStringList& alertas = escritor.Gerador().ListaDeAlertas;
            for (const QString& alerta : alertas)
                std::fprintf(stderr, "%s\n", alerta.toUtf8().constData());
            throw EKarvoOperacaoRecusada(
                u"O MDF-e tem %1 alerta(s) e não foi gravado."_s.arg(alertas.size()));
        }
        QByteArray xml = escritor.Gerador().ArquivoFormatoXML.toUtf8();
        QJsonObject dados{{u"chave"_s, modelo->infMDFe.Id.mid(4)}};
        if (assinar) {
            try {
                xml = ssl.AssinarDocumento(xml, u"MDFe"_s, u"infMDFe"_s);
            } catch (const EKarvoDFeException& e) {
                throw EKarvoOperacaoRecusada(u"%1: o MDF-e não foi assinado: %2"_s.arg(aCaminho, e.Message()));
            }
            const QStringList validados = DocumentosCli::ValidarDocumento(xml, aCaminho, schemas);
            dados.insert(u"schemas"_s, QJsonArray::fromStringList(validados));
        }

        DocumentosCli::Saida(saida, xml);
        if (!saida.isEmpty()) {
            dados.insert(u"arquivo"_s, saida);
            aContexto.Sucesso(u"MDF-e gravado: %1"_s.arg(saida), dados);
        }
    });
}
