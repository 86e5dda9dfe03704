// karvo-mdfe as an ERP runs it: whole processes, start-up and set-up
// included, each one's CPU (user + system, the kernel's own accounting of the
// finished child) against the bare RSA-2048 signature timed in this process,
// interleaved run by run (bench/common/TPisoRSA.h).
//
// x_RSA: the process's CPU as a multiple of one bare signature (the target of
// `gerar --assinar` with validation is at most 120); ms_cpu: its CPU in ms.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/common/ProcessoFilho.h"
#include "bench/common/TPisoRSA.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString Fonte(const QString& aCaminho)
{
    return QStringLiteral(KARVO_SOURCE_DIR) + u'/' + aCaminho;
}

// The inputs of every run: the manifest's JSON (read from the unsigned
// sample by `ler`), its signed XML, ten copies of the JSON, and the password.
struct TEntradas
{
    QTemporaryDir Pasta;
    QString Json;
    QString Assinado;
    QStringList Lote;
    QString Senha;
    QString Erro;

    TEntradas()
    {
        const TPisoRSA& piso = TPisoRSA::Instancia();
        Senha = Pasta.filePath(u"senha.txt"_s);
        QFile s(Senha);
        if (!s.open(QIODevice::WriteOnly) || s.write(piso.Senha()) < 0)
            Erro = u"senha"_s;
        s.close();
        QProcess ler;
        ler.start(QStringLiteral(KARVO_CLI),
                  {u"ler"_s, Fonte(u"tests/mdfe/io/data/amostras/mdfe-nao-assinado-rodo-nfe.xml"_s)});
        ler.waitForFinished(60000);
        // The test company's manifest, issued within the validity of the
        // test certificates (only a certificate of the emitter signs).
        QString texto = QString::fromUtf8(ler.readAllStandardOutput());
        texto.replace(u"76676436000167"_s, u"11222333000181"_s);
        const QString amanha =
            QDateTime::currentDateTime().addDays(1).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
        texto.replace(QRegularExpression(u"\"dhEmi\": \"[^\"]*\""_s), u"\"dhEmi\": \"%1\""_s.arg(amanha));
        const QByteArray json = texto.toUtf8();
        Json = Pasta.filePath(u"m.json"_s);
        QFile j(Json);
        if (ler.exitCode() != 0 || !j.open(QIODevice::WriteOnly) || j.write(json) != json.size())
            Erro = u"ler: "_s + QString::fromUtf8(ler.readAllStandardError());
        j.close();
        for (int i = 0; i < 10; ++i) {
            const QString copia = Pasta.filePath(u"lote%1.json"_s.arg(i));
            QFile::copy(Json, copia);
            Lote.append(copia);
        }
        QDir(Pasta.path()).mkdir(u"saida"_s);
        Assinado = Pasta.filePath(u"assinado.xml"_s);
        QProcess gerar;
        gerar.start(QStringLiteral(KARVO_CLI), QStringList{u"gerar"_s, Json, u"-o"_s, Assinado} + Assinar());
        gerar.waitForFinished(60000);
        if (gerar.exitCode() != 0)
            Erro = u"gerar: "_s + QString::fromUtf8(gerar.readAllStandardError());
    }

    QStringList Assinar() const
    {
        return {u"--assinar"_s, u"--pfx"_s,     TPisoRSA::Instancia().ArquivoPFX(), u"--senha-arquivo"_s,
                Senha,          u"--schemas"_s, Fonte(u"schemas/MDFe/3.00"_s)};
    }
};

const TEntradas& Entradas()
{
    static const TEntradas e;
    return e;
}

// Runs the command to its end; the child's CPU seconds, or -1 when it failed.
double CpuDoProcesso(const QStringList& aArgumentos)
{
    const TProcessoFilho r = RodarProcessoFilho(QStringLiteral(KARVO_CLI), aArgumentos);
    return r.Ok ? r.CPU : -1;
}

// Each run: the process, then one bare signature; the ratio of the sums.
void Medir(benchmark::State& aState, const QStringList& aArgumentos, int aDocumentos = 1)
{
    if (!Entradas().Erro.isEmpty()) {
        aState.SkipWithError(Entradas().Erro.toStdString().c_str());
        return;
    }
    double processos = 0;
    double piso = 0;
    long vezes = 0;
    for (auto _ : aState) {
        const double cpu = CpuDoProcesso(aArgumentos);
        if (cpu < 0) {
            aState.SkipWithError("the command failed");
            return;
        }
        const double t0 = SegundosCPU();
        TPisoRSA::Instancia().AssinarDigest();
        piso += SegundosCPU() - t0;
        processos += cpu;
        ++vezes;
    }
    aState.counters["ms_cpu"] = processos / vezes * 1e3;
    aState.counters["x_RSA"] = piso > 0 ? processos / piso : 0;
    aState.counters["x_RSA_doc"] = piso > 0 ? processos / piso / aDocumentos : 0;
}

const QString& Saida()
{
    static const QString s = Entradas().Pasta.filePath(u"saida/m.xml"_s);
    return s;
}

} // namespace

// The whole job before sending in one process: generation, signature, QR
// code, and validation against the manifest's and the modal's schemas.
void BM_Processo_GerarAssinarValidar(benchmark::State& state)
{
    Medir(state, QStringList{u"gerar"_s, Entradas().Json, u"-o"_s, Saida()} + Entradas().Assinar());
}
BENCHMARK(BM_Processo_GerarAssinarValidar)->Unit(benchmark::kMillisecond)->Iterations(30);

// Ten manifests in one call: the start is paid once.
void BM_Processo_GerarAssinarValidarLote10(benchmark::State& state)
{
    Medir(state,
          QStringList{u"gerar"_s} + Entradas().Lote +
              QStringList{u"-o"_s, Entradas().Pasta.filePath(u"saida"_s)} + Entradas().Assinar(),
          10);
}
BENCHMARK(BM_Processo_GerarAssinarValidarLote10)->Unit(benchmark::kMillisecond)->Iterations(10);

// Validation alone, of a signed manifest (both schemas).
void BM_Processo_Validar(benchmark::State& state)
{
    Medir(state, {u"validar"_s, Entradas().Assinado, u"--schemas"_s, Fonte(u"schemas/MDFe/3.00"_s)});
}
BENCHMARK(BM_Processo_Validar)->Unit(benchmark::kMillisecond)->Iterations(30);

// The floor of any process of the command line: start, help, end.
void BM_Processo_Ajuda(benchmark::State& state)
{
    Medir(state, {u"--help"_s});
}
BENCHMARK(BM_Processo_Ajuda)->Unit(benchmark::kMillisecond)->Iterations(30);
