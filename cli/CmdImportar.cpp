#include <QJsonObject>

#include "cli/DocumentosCli.h"
#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "workflows/TImportacaoMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

// importar MANIFESTO.json --empresa ID [--serie N]: the model's JSON (of `ler`
// and `gerar`) stored as a new open manifest of the company, through the
// editor's record sets, rules, checks and numbering, in one transaction.
// Refused with the field named and nothing stored.
int CmdImportar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Grava o MDF-e do JSON (o modelo de `ler` e `gerar`) como um novo MDF-e em aberto da empresa."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    TEmpresaCli::AdicionarOpcoes(parser);
    parser.addOption({u"serie"_s, u"Série do MDF-e (padrão: a série do cadastro da empresa)."_s, u"N"_s});
    parser.addPositionalArgument(u"importar"_s, u"O comando."_s);
    parser.addPositionalArgument(u"MANIFESTO.json"_s, u"O MDF-e em JSON."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    if (posicionais.size() != 2)
        return DocumentosCli::ErroUso(parser,
                                      u"Uso: karvo-mdfe importar MANIFESTO.json --empresa ID [--serie N]"_s);
    int serie = -1;
    if (parser.isSet(u"serie"_s)) {
        bool ok = false;
        serie = parser.value(u"serie"_s).toInt(&ok);
        if (!ok || serie < 0 || serie > 999)
            return DocumentosCli::ErroUso(
                parser, u"Série inválida: \"%1\" (de 0 a 999)."_s.arg(parser.value(u"serie"_s)));
    }
    // The document is read whole before the database is opened.
    const QString caminho = posicionais.at(1);
    QString erro;
    const auto modelo = TMDFeJson::Ler(DocumentosCli::LerArquivo(caminho), &erro);
    if (!modelo)
        throw EKarvoOperacaoRecusada(u"%1: %2"_s.arg(caminho, erro));

    TEmpresaCli empresa(aContexto, parser);
    if (serie >= 0)
        empresa.Emitente().SetMDFE_ID_SERIE(serie);
    TdtmMDFE dtm(&empresa.Dtm(), &empresa.Emitente(), &empresa.Protecao(), aContexto.PastaAplicacao());
    TImportacaoMDFe::TResultado r;
    try {
        r = TImportacaoMDFe(dtm).Importar(*modelo);
    } catch (const EKarvoOperacaoRecusada& e) {
        throw EKarvoOperacaoRecusada(u"%1: %2"_s.arg(caminho, e.Mensagem()));
    }
    QJsonObject dados{{u"ID_MDFE"_s, r.ID_MDFE}, {u"ID_SERIE"_s, r.ID_SERIE}, {u"ID_SITUACAO"_s, u"A"_s}};
    if (aContexto.Json()) {
        // What was stored, read back as the sending will assemble it.
        TMDFe armazenado;
        dtm.AbrirLeitura(r.ID_MDFE, r.ID_SERIE);
        dtm.PreencherMDFe(armazenado);
        dados.insert(u"manifesto"_s, TMDFeJson::ParaObjeto(armazenado));
    }
    aContexto.Sucesso(u"MDF-e importado: número %1 série %2"_s.arg(r.ID_MDFE).arg(r.ID_SERIE), dados);
    return 0;
}
