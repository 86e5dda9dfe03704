#include <cstdio>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "data/TPastaAplicacao.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void Ajuda()
{
    QString texto = u"Uso: karvo-mdfe [--home DIR] [--json] <comando> [opções]\n\nComandos:\n"_s;
    for (const TComandoCli& c : ComandosCli())
        texto += u"  %1  %2\n"_s.arg(c.Nome.leftJustified(10), c.Descricao);
    texto += u"\nOpções globais:\n  --home DIR  pasta da aplicação\n  --json      resultado em JSON\n"
             u"  --help      esta ajuda\n"_s;
    std::fputs(texto.toLocal8Bit().constData(), stderr);
}

void Erro(const QString& aMensagem, bool aJson)
{
    std::fprintf(stderr, "%s\n", aMensagem.toLocal8Bit().constData());
    if (aJson) {
        const QJsonObject o{{u"ok"_s, false}, {u"mensagem"_s, aMensagem}};
        std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    }
}

bool PrecisaGraficos(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "damdfe") == 0 || std::strcmp(argv[i], "exportar") == 0 ||
            std::strcmp(argv[i], "evento-pdf") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only the printed documents need the graphics side of Qt; they are drawn
    // for PDF on the offscreen platform, so no display is ever needed.
    std::unique_ptr<QCoreApplication> app;
    if (PrecisaGraficos(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(u"karvo-mdfe"_s);
    CarregarProvedoresOpenSSL();

    const QStringList argumentos = QCoreApplication::arguments();
    // The command is the first argument that is neither an option nor the value of one.
    static const QStringList comValor = {
        u"--home"_s,          u"--empresa"_s, u"-o"_s,         u"--pfx"_s,           u"--certificado"_s,
        u"--senha-arquivo"_s, u"--schemas"_s, u"--situacao"_s, u"--justificativa"_s, u"--ca"_s};
    QString nome;
    bool json = false;
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (comValor.contains(a)) {
            ++i;
            continue;
        }
        if (a == u"--json"_s)
            json = true;
        if (!a.startsWith(u'-') && nome.isEmpty())
            nome = a;
    }
    if (nome.isEmpty()) {
        Ajuda();
        return argumentos.contains(u"--help"_s) || argumentos.contains(u"-h"_s) ? 0 : 2;
    }
    for (const TComandoCli& c : ComandosCli()) {
        if (c.Nome != nome)
            continue;
        TContextoCli contexto(argumentos);
        try {
            return c.Executar(contexto);
        } catch (const EKarvoOperacaoRecusada& e) {
            Erro(e.Mensagem(), json);
            return 1;
        } catch (const EKarvoDataException& e) {
            Erro(e.Mensagem(), json);
            return 2;
        } catch (const std::exception& e) {
            Erro(QString::fromLocal8Bit(e.what()), json);
            return 2;
        }
    }
    Erro(u"Comando desconhecido: %1"_s.arg(nome), json);
    Ajuda();
    return 2;
}
