/*
 * Runs one command line: finds the command in the table, makes the application object, calls the
 * command and turns its result or exception into the exit code 0, 1 or 2. NomeDoComando and
 * PrecisaParteCompleta work on the raw arguments before any application object exists, so main can
 * hand the run to the full part first. Executar reads the arguments back from QCoreApplication.
 * ConferirSaidaPadrao then checks that what was written to stdout actually got there.
 */
#include "cli/ExecucaoCli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/xml/TTimeZoneConf.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void Ajuda(std::FILE* aSaida)
{
    QString texto = u"Uso: karvo-mdfe [--home DIR] [--json] <comando> [opções]\n\nComandos:\n"_s;
    // Names are padded to ten columns so the descriptions line up.
    for (const TComandoCli& c : ComandosCli())
        texto += u"  %1  %2\n"_s.arg(c.Nome.leftJustified(10), c.Descricao);
    texto +=
        u"\nOpções globais:\n  --home DIR  pasta da aplicação\n  --json      resultado em JSON\n"
        u"  --help      esta ajuda\n\n`karvo-mdfe <comando> --help` mostra as opções de cada comando.\n"_s;
    std::fputs(texto.toLocal8Bit().constData(), aSaida);
}

void Erro(const QString& aMensagem, bool aJson)
{
    // The message always goes to stderr. With --json, the failure object also goes to stdout, so a
    // JSON reader still receives a result.
    std::fprintf(stderr, "%s\n", aMensagem.toLocal8Bit().constData());
    if (aJson) {
        const QJsonObject o{{u"ok"_s, false}, {u"mensagem"_s, aMensagem}};
        std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    }
}

// What reached standard output is the command's result: a write that failed
// there (a full disk, a closed pipe) is a failure, whatever the command said.
int ConferirSaidaPadrao(int aCodigo)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return aCodigo;
    const int erro = errno;
    Erro(u"Não foi possível escrever na saída padrão: %1"_s.arg(
             erro != 0 ? QString::fromLocal8Bit(std::strerror(erro)) : u"erro de escrita"_s),
         false);
    // A command that reported success still exits with 2, and a code that already shows failure is
    // kept.
    return aCodigo == 0 ? 2 : aCodigo;
}

const TComandoCli* Comando(const QString& aNome)
{
    for (const TComandoCli& c : ComandosCli()) {
        if (c.Nome == aNome)
            return &c;
    }
    return nullptr;
}

bool TemOpcao(const QStringList& aArgumentos, const QString& aOpcao)
{
    for (const QString& a : aArgumentos) {
        // Matches both "--empresa 5" and "--empresa=5".
        if (a == aOpcao || a.startsWith(aOpcao + u'='))
            return true;
    }
    return false;
}

} // namespace

namespace ExecucaoCli {

QStringList Argumentos(int argc, char** argv)
{
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos.append(QString::fromLocal8Bit(argv[i]));
    return argumentos;
}

QString NomeDoComando(const QStringList& aArgumentos)
{
    static const QStringList comValor = {
        u"--home"_s,          u"--empresa"_s, u"-o"_s,         u"--pfx"_s,           u"--certificado"_s,
        u"--senha-arquivo"_s, u"--schemas"_s, u"--situacao"_s, u"--justificativa"_s, u"--ca"_s};
    for (qsizetype i = 1; i < aArgumentos.size(); ++i) {
        const QString& a = aArgumentos[i];
        // These options take the next argument as their value. In "--home /x ler" the value /x is
        // skipped and ler is the command. "--home=/x" is a single argument, so it is skipped as an
        // option.
        if (comValor.contains(a)) {
            ++i;
            continue;
        }
        if (!a.startsWith(u'-'))
            return a;
    }
    return {};
}

bool PrecisaParteCompleta(const QStringList& aArgumentos)
{
    const TComandoCli* c = Comando(NomeDoComando(aArgumentos));
    if (c == nullptr)
        return false;
    // A null Executar means the command lives in the full part. An unknown name stays in this
    // part, which then reports it.
    return c->Executar == nullptr || TemOpcao(aArgumentos, u"--empresa"_s);
}

int Executar(int& argc, char** argv, const TCriarAplicacao& aCriarAplicacao)
{
    const std::unique_ptr<QCoreApplication> app = aCriarAplicacao(argc, argv);
    QCoreApplication::setApplicationName(u"karvo-mdfe"_s);
    // A document written without a company's configuration row takes the zone
    // of its state: the machine's zone (UTC on servers) is no manifest's. The
    // company commands replace it by the row's setting.
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);

    const QStringList argumentos = QCoreApplication::arguments();
    const QString nome = NomeDoComando(argumentos);
    // Checked on the raw arguments because the command's parser has not run yet, so errors raised
    // before parsing still honour --json.
    const bool json = argumentos.contains(u"--json"_s);
    if (nome.isEmpty()) {
        const bool pedida = argumentos.contains(u"--help"_s) || argumentos.contains(u"-h"_s);
        Ajuda(pedida ? stdout : stderr);
        // With no command, help that was asked for is a success on stdout; otherwise it is a usage
        // error on stderr with 2.
        return pedida ? 0 : 2;
    }
    const TComandoCli* c = Comando(nome);
    if (c == nullptr) {
        Erro(u"Comando desconhecido: %1"_s.arg(nome), json);
        Ajuda(stderr);
        return 2;
    }
    if (c->Executar == nullptr) {
        Erro(u"O comando %1 não faz parte deste programa."_s.arg(nome), json);
        return 2;
    }
    TContextoCli contexto(argumentos);
    int codigo = 2;
    try {
        codigo = c->Executar(contexto);
    } catch (const TContextoCli::TAjudaMostrada&) {
        codigo = 0;
    } catch (const EKarvoOperacaoRecusada& e) {
        Erro(e.Mensagem(), json);
        codigo = 1;
    } catch (const EKarvoDataException& e) {
        Erro(e.Mensagem(), json);
        codigo = 2;
    } catch (const std::exception& e) {
        Erro(QString::fromLocal8Bit(e.what()), json);
        codigo = 2;
    }
    return ConferirSaidaPadrao(codigo);
}

} // namespace ExecucaoCli
