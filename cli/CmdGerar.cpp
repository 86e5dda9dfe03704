#include <cstdio>

#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "mdfe/xml/TGerador.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

// gerar ENTRADA.json [-o SAIDA.xml] [--assinar]: the model from JSON, written as
// the manifest's XML (signed on request). The writer's alerts go to stderr and
// refuse the operation: nothing is written then.
int CmdGerar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Gera o XML do MDF-e a partir do modelo em JSON."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption({u"o"_s, u"Arquivo XML de saída (padrão: a saída padrão)."_s, u"SAIDA.xml"_s});
    parser.addOption({u"assinar"_s, u"Assina o MDF-e com o certificado informado."_s});
    DocumentosCli::AdicionarOpcoesCertificado(parser);
    parser.addPositionalArgument(u"gerar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"ENTRADA.json"_s, u"O modelo do MDF-e em JSON."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    if (posicionais.size() != 2)
        return DocumentosCli::ErroUso(parser,
                                      u"Uso: karvo-mdfe gerar ENTRADA.json [-o SAIDA.xml] [--assinar]"_s);
    const QString caminho = posicionais.at(1);
    const QByteArray json = DocumentosCli::LerArquivo(caminho);

    // The certificate is loaded before anything is generated, so that a wrong
    // password or file stops the command before it writes.
    TDFeSSL ssl;
    const bool assinar = parser.isSet(u"assinar"_s);
    if (assinar)
        DocumentosCli::ConfigurarSeguranca(ssl, parser, aContexto, true);

    QString erro;
    const auto modelo = TMDFeJson::Ler(json, &erro);
    if (!modelo)
        throw EKarvoOperacaoRecusada(u"%1: %2"_s.arg(caminho, erro));

    TMDFeW escritor(*modelo);
    if (!escritor.GerarXml()) {
        const QStringList& alertas = escritor.Gerador().ListaDeAlertas;
        for (const QString& alerta : alertas)
            std::fprintf(stderr, "%s\n", alerta.toUtf8().constData());
        throw EKarvoOperacaoRecusada(u"O MDF-e tem %1 alerta(s) e não foi gravado."_s.arg(alertas.size()));
    }
    QByteArray xml = escritor.Gerador().ArquivoFormatoXML.toUtf8();
    if (assinar)
        xml = ssl.Assinar(xml, u"MDFe"_s, u"infMDFe"_s);

    DocumentosCli::Saida(parser.value(u"o"_s), xml);
    if (parser.isSet(u"o"_s))
        aContexto.Sucesso(u"MDF-e gravado: %1"_s.arg(parser.value(u"o"_s)),
                          {{u"arquivo"_s, parser.value(u"o"_s)}, {u"chave"_s, modelo->infMDFe.Id.mid(4)}});
    return 0;
}
