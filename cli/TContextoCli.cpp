#include <cstdio>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "cli/TComandoCli.h"
#include "data/TPastaAplicacao.h"

using namespace Qt::Literals::StringLiterals;

void TContextoCli::AdicionarOpcoesGlobais(QCommandLineParser& aParser)
{
    aParser.addHelpOption();
    aParser.addOption(
        {u"home"_s, u"Pasta da aplicação (padrão: $KARVO_HOME ou a pasta do executável)."_s, u"DIR"_s});
    aParser.addOption({u"json"_s, u"Resultado em JSON na saída padrão."_s});
}

bool TContextoCli::Analisar(QCommandLineParser& aParser)
{
    if (!aParser.parse(FArgumentos)) {
        std::fprintf(stderr, "%s\n\n%s", aParser.errorText().toLocal8Bit().constData(),
                     aParser.helpText().toLocal8Bit().constData());
        return false;
    }
    FHome = aParser.value(u"home"_s);
    // The components find the application folder through KARVO_HOME; --home
    // must reach them too (the services address file, the PDF folder...).
    if (!FHome.isEmpty())
        qputenv("KARVO_HOME", QFile::encodeName(QDir(FHome).absolutePath()));
    FJson = aParser.isSet(u"json"_s);
    return true;
}

QString TContextoCli::PastaAplicacao() const
{
    return FHome.isEmpty() ? ::PastaAplicacao() : FHome;
}

void TContextoCli::Sucesso(const QString& aMensagem, const QJsonObject& aDados) const
{
    if (FJson) {
        QJsonObject o = aDados;
        o.insert(u"ok"_s, true);
        o.insert(u"mensagem"_s, aMensagem);
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputs("\n", stdout);
        return;
    }
    std::fprintf(stdout, "%s\n", aMensagem.toLocal8Bit().constData());
}

void TContextoCli::Progresso(const QString& aMensagem) const
{
    std::fprintf(stderr, "%s\n", aMensagem.toLocal8Bit().constData());
}
