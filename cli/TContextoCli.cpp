#include <cstdio>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include "cli/TComandoCli.h"
#include "data/TPastaAplicacao.h"
#include "data/TTraducaoQt.h"

using namespace Qt::Literals::StringLiterals;

void TContextoCli::AdicionarOpcoesGlobais(QCommandLineParser& aParser)
{
    // Qt's own help option describes itself in English.
    aParser.addOption({{u"h"_s, u"help"_s}, u"Mostra esta ajuda."_s});
    aParser.addOption(
        {u"home"_s, u"Pasta da aplicação (padrão: $KARVO_HOME ou a pasta do executável)."_s, u"DIR"_s});
    aParser.addOption({u"json"_s, u"Resultado em JSON na saída padrão."_s});
}

bool TContextoCli::Analisar(QCommandLineParser& aParser)
{
    if (!aParser.parse(FArgumentos)) {
        InstalarTraducaoQt();
        std::fprintf(stderr, "%s\n\n%s", aParser.errorText().toLocal8Bit().constData(),
                     aParser.helpText().toLocal8Bit().constData());
        return false;
    }
    if (aParser.isSet(u"help"_s)) {
        InstalarTraducaoQt();
        std::fputs(aParser.helpText().toLocal8Bit().constData(), stdout);
        throw TAjudaMostrada{};
    }
    FHome = aParser.value(u"home"_s);
    // The components find the application folder through KARVO_HOME; --home
    // must reach them too (the services address file, the PDF folder...).
    if (!FHome.isEmpty())
        qputenv("KARVO_HOME", QFile::encodeName(QDir(FHome).absolutePath()));
    else if (qEnvironmentVariableIsEmpty("KARVO_HOME"))
        // An installed program's folder is the user's data folder: every
        // component must find the same one.
        qputenv("KARVO_HOME", QFile::encodeName(::PastaAplicacao()));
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
    // A bare CR would take the terminal back to the start of the line and
    // the next text would overwrite this one.
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    QStringList linhas = aMensagem.split(quebra);
    while (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    for (const QString& linha : linhas)
        std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
}
