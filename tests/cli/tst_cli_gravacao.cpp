// What karvo-mdfe writes reaches its destination whole or the command fails:
// a disk that fills up (a file-size limit on the process), special files
// named by -o (a FIFO), a standard output that refuses writes (/dev/full),
// and a command interrupted by a signal while it draws a PDF.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ProgramaCli.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

using programa::Amostra;
using programa::Dados;
using programa::Gravar;
using programa::TExecucao;
using programa::TResultado;

namespace {

const QString NaoAssinado = u"mdfe-nao-assinado-rodo-nfe.xml"_s;
const QString Processado = u"mdfeproc-indentado-rodo-nfe.xml"_s;

QByteArray Ler(const QString& aCaminho)
{
    QFile f(aCaminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How the program is started: its standard output, a file-size limit.
struct TAmbiente
{
    QString SaidaPadrao; // a file the standard output goes to
    rlim_t LimiteArquivo = RLIM_INFINITY;
    QString Temporarios; // TMPDIR
};

TResultado Rodar(const QStringList& aArgumentos, const TAmbiente& aAmbiente = {})
{
    TExecucao execucao;
    execucao.SaidaPadrao = aAmbiente.SaidaPadrao;
    if (!aAmbiente.Temporarios.isEmpty())
        execucao.Ambiente = {{u"TMPDIR"_s, aAmbiente.Temporarios}};
    const rlim_t limite = aAmbiente.LimiteArquivo;
    if (limite != RLIM_INFINITY)
        execucao.NoFilho = [limite] {
            // A full disk: writes beyond the limit fail (EFBIG) instead of
            // killing the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limite, limite};
            ::setrlimit(RLIMIT_FSIZE, &r);
        };
    return programa::Rodar(aArgumentos, execucao);
}

class CliGravacao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // A manifest model the generator accepts, from a sample.
        const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
        ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
        Gravar(Temp(u"modelo.json"_s), lido.Saida);
    }

    QString Temp(const QString& aNome) const { return FTemp.filePath(aNome); }

    // Files of the scratch folder other than the inputs.
    QStringList Sobras() const
    {
        QStringList r = QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        r.removeAll(u"modelo.json"_s);
        return r;
    }

    QTemporaryDir FTemp;
};

// One writing command: %T is the scratch folder, %O the output file.
struct TCasoGravacao
{
    const char* Nome;
    QStringList Argumentos;
};

QStringList Expandir(const QStringList& aArgumentos, const QString& aTemp, const QString& aSaida)
{
    QStringList r;
    for (QString a : aArgumentos)
        r << a.replace(u"%O"_s, aSaida).replace(u"%T"_s, aTemp);
    return r;
}

class CliGravacaoComandos : public CliGravacao, public ::testing::WithParamInterface<TCasoGravacao>
{
};

// The disk fills up while the output is written: the command fails with the
// reason, the earlier file is untouched and no partial file is left.
TEST_P(CliGravacaoComandos, AFullDiskFailsAndKeepsTheEarlierFile)
{
    Gravar(Temp(u"saida"_s), "conteudo anterior");
    TAmbiente ambiente;
    ambiente.LimiteArquivo = 1024;
    const TResultado r = Rodar(Expandir(GetParam().Argumentos, FTemp.path(), Temp(u"saida"_s)), ambiente);
    EXPECT_EQ(r.Codigo, 2) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(u"Não foi possível gravar o arquivo "_s + Temp(u"saida"_s)))
        << r.Erro.toStdString();
    EXPECT_EQ(Ler(Temp(u"saida"_s)), "conteudo anterior");
    EXPECT_EQ(Sobras(), QStringList{u"saida"_s});
}

// -o naming a FIFO: the document goes through it, and it stays a FIFO.
TEST_P(CliGravacaoComandos, AFifoIsWrittenIntoAndStaysAFifo)
{
    const QByteArray canal = QFile::encodeName(Temp(u"canal"_s));
    ASSERT_EQ(::mkfifo(canal.constData(), 0600), 0);
    QProcess leitor;
    leitor.start(u"cat"_s, {Temp(u"canal"_s)});
    ASSERT_TRUE(leitor.waitForStarted());
    const TResultado r = Rodar(Expandir(GetParam().Argumentos, FTemp.path(), Temp(u"canal"_s)));
    if (!leitor.waitForFinished(5000)) {
        leitor.kill();
        leitor.waitForFinished();
    }
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(canal.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced by a regular file";
    const QByteArray recebido = leitor.readAllStandardOutput();
    EXPECT_TRUE(recebido.startsWith("<") || recebido.startsWith("%PDF-")) << recebido.left(40).constData();
    EXPECT_GT(recebido.size(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Comandos, CliGravacaoComandos,
    ::testing::Values(TCasoGravacao{"gerar", {u"gerar"_s, u"%T/modelo.json"_s, u"-o"_s, u"%O"_s}},
                      TCasoGravacao{"damdfe", {u"damdfe"_s, Amostra(Processado), u"-o"_s, u"%O"_s}},
                      TCasoGravacao{
                          "evento_pdf",
                          {u"evento-pdf"_s, Dados(u"evento-cancelamento.xml"_s), u"-o"_s, u"%O"_s}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// What goes to standard output is the result: a write refused there fails
// the command.
TEST_F(CliGravacao, AStandardOutputThatRefusesWritesFailsTheCommand)
{
    if (!QFileInfo::exists(u"/dev/full"_s))
        GTEST_SKIP() << "no /dev/full";
    TAmbiente cheio;
    cheio.SaidaPadrao = u"/dev/full"_s;
    for (const QStringList& argumentos :
         {QStringList{u"ler"_s, Amostra(NaoAssinado)}, QStringList{u"gerar"_s, Temp(u"modelo.json"_s)},
          QStringList{u"gerar"_s, Temp(u"modelo.json"_s), u"-o"_s, Temp(u"gerado.xml"_s), u"--json"_s}}) {
        const TResultado r = Rodar(argumentos, cheio);
        EXPECT_EQ(r.Codigo, 2) << argumentos.join(u' ').toStdString() << ": " << r.Erro.toStdString();
        EXPECT_TRUE(r.Erro.contains(u"Não foi possível escrever na saída padrão"_s)) << r.Erro.toStdString();
    }
    // The same commands succeed when the output is accepted.
    TAmbiente nulo;
    nulo.SaidaPadrao = u"/dev/null"_s;
    EXPECT_EQ(Rodar({u"ler"_s, Amostra(NaoAssinado)}, nulo).Codigo, 0);
}

// A PDF command interrupted at any moment leaves no temporary folder and no
// partial PDF: the output is either absent or complete.
TEST_F(CliGravacao, AnInterruptedPdfLeavesNothingBehind)
{
    int interrompidos = 0;
    for (const QStringList& comando : {QStringList{u"damdfe"_s, Amostra(Processado)},
                                       QStringList{u"evento-pdf"_s, Dados(u"evento-cancelamento.xml"_s)}}) {
        for (const int espera : {0, 30, 60, 100, 150, 200, 300, 450, 600, 800}) {
            QTemporaryDir temporarios;
            QTemporaryDir destino;
            QTemporaryDir execucao; // Qt's own runtime folder, kept out of TMPDIR
            const QString pdf = destino.filePath(u"saida.pdf"_s);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"TMPDIR"_s, temporarios.path());
            env.insert(u"XDG_RUNTIME_DIR"_s, execucao.path());
            p.setProcessEnvironment(env);
            p.start(QString::fromUtf8(KARVO_CLI), comando + QStringList{u"-o"_s, pdf});
            ASSERT_TRUE(p.waitForStarted());
            QThread::msleep(espera);
            p.terminate();
            ASSERT_TRUE(p.waitForFinished(60000));
            // Killed by the signal, or ended by the program's own handling of it.
            if (p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + SIGTERM)
                ++interrompidos;
            EXPECT_EQ(
                QDir(temporarios.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList())
                << comando.first().toStdString() << " after " << espera << " ms";
            const QStringList sobras =
                QDir(destino.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (sobras.isEmpty())
                continue;
            EXPECT_EQ(sobras, QStringList{u"saida.pdf"_s});
            const QByteArray conteudo = Ler(pdf);
            EXPECT_TRUE(conteudo.startsWith("%PDF-") && conteudo.trimmed().endsWith("%%EOF"))
                << comando.first().toStdString() << " after " << espera << " ms: " << conteudo.size()
                << " bytes";
        }
    }
    EXPECT_GT(interrompidos, 0) << "no run was interrupted before it ended";
}

} // namespace
