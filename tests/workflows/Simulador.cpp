/*
 * Starts one shared SEFAZ simulator for the workflow suites and gives them helpers around it.
 * Sim() builds everything on first call: a test PKI in a temporary folder, the OpenSSL providers,
 * and a python3 simulator process whose HTTPS and control ports it reads from the process's first
 * two output lines. Later calls return the same data. Controle() drives the simulator through its
 * control port with curl. ArquivoServicos() and PrepararPastaEmissao() lay out an issuing folder
 * that points at the simulator. The process is ended at exit.
 */
#include "Simulador.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "security/TArmazemCertificados.h"
#include "security/TProvedoresOpenSSL.h"
#include "tests/security/ApoioPki.h"

using namespace Qt::Literals::StringLiterals;

namespace simulador {

namespace {

// Owns the simulator for the whole run. Members are destroyed in reverse order, after the
// destructor body, so the process is ended and Dados dropped before Raiz deletes the folder
// holding its state and log.
struct TProcesso
{
    QTemporaryDir Raiz;
    TSimulador Dados;
    std::unique_ptr<QProcess> Processo;

    ~TProcesso()
    {
        // SIGTERM lets the simulator stop by itself. The wait of up to 20 s keeps the temporary
        // folder until the process has exited.
        if (Processo && Processo->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Processo->processId()), SIGTERM);
            Processo->waitForFinished(20000);
        }
    }
};

// Empty until the first Sim() call; reset by the atexit handler registered there.
std::unique_ptr<TProcesso> gSim;

} // namespace

// Runs a program to completion and returns its exit code, or -1 if it did not start within 10 s or
// did not exit normally. stderr is merged into stdout, so aSaida receives both. The wait for the
// end is capped at 180 s.
int Executar(const QString& aPrograma, const QStringList& aArgs, QString* aSaida)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aPrograma, aArgs);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(180000);
    if (aSaida)
        *aSaida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A failure to build the PKI or to read both ports ends the whole test executable with exit(1),
// since no suite can run without the simulator.
const TSimulador& Sim()
{
    if (gSim)
        return gSim->Dados;
    gSim = std::make_unique<TProcesso>();
    TSimulador& s = gSim->Dados;
    s.Pki = gSim->Raiz.filePath(u"pki"_s);
    QString saida;
    if (GerarPkiTeste(s.Pki, {}, &saida) != 0) {
        std::fprintf(stderr, "make-pki.sh failed:\n%s\n", qPrintable(saida));
        std::exit(1);
    }
    s.Senha = SenhaPkiTeste(s.Pki);
    TProvedoresOpenSSL::Carregar();

    gSim->Processo = std::make_unique<QProcess>();
    gSim->Processo->setProcessChannelMode(QProcess::SeparateChannels);
    gSim->Processo->setStandardErrorFile(gSim->Raiz.filePath(u"simulador.log"_s));
    // The simulator's state folder and its stderr log both live under the temporary root.
    QStringList argumentos{QStringLiteral(KARVO_SOURCE_DIR) + u"/tools/sefaz-sim/sefaz_sim.py"_s,
                           u"--state"_s,
                           gSim->Raiz.filePath(u"estado"_s),
                           u"--ca"_s,
                           s.Pki + u"/ca.pem"_s,
                           u"--cert"_s,
                           s.Pki + u"/servidor.pem"_s,
                           u"--key"_s,
                           s.Pki + u"/servidor.key"_s,
                           u"--quiet"_s};
#ifndef KARVO_SIMULADOR_REGRAS_RODOVIARIAS
    // The manifests the editor composes do not carry the road groups of the
    // ANTT yet: suites that issue them leave those rules out.
    argumentos << u"--without-road-rules"_s;
#endif
    gSim->Processo->start(u"/usr/bin/python3"_s, argumentos);
    // The simulator prints two lines, "control <port>" and the bare HTTPS port, in either order.
    // Each pass waits up to 30 s for a full line. A line that never comes reads as empty, toInt()
    // gives 0, and the check below catches it.
    for (int i = 0; i < 2; ++i) {
        while (!gSim->Processo->canReadLine() && gSim->Processo->waitForReadyRead(30000)) {
        }
        const QString linha = QString::fromUtf8(gSim->Processo->readLine()).trimmed();
        if (linha.startsWith(u"control "_s))
            s.PortaControle = linha.mid(8).toInt();
        else
            s.Porta = linha.toInt();
    }
    if (s.Porta == 0 || s.PortaControle == 0) {
        std::fprintf(stderr, "the simulator did not start\n");
        std::exit(1);
    }
    // Registered only after a successful start. Resetting gSim at exit runs the TProcesso
    // destructor, which stops the process.
    std::atexit([] { gSim.reset(); });
    return s;
}

// POSTs to the control port at path aCaminho, for example "/reset", and returns the response body.
// Curl's exit code is not looked at.
QString Controle(const QString& aCaminho)
{
    QString saida;
    Executar(u"curl"_s,
             {u"-s"_s, u"-X"_s, u"POST"_s, u"http://127.0.0.1:%1%2"_s.arg(Sim().PortaControle).arg(aCaminho)},
             &saida);
    return saida;
}

QString ArquivoServicos(const QString& aPasta)
{
    const QString base = u"https://localhost:%1/ws/"_s.arg(Sim().Porta);
    QFile ini(QDir(aPasta).filePath(u"servicos.ini"_s));
    ini.open(QIODevice::WriteOnly);
    ini.write((u"[MDFe_MG_H]\nUsar=SIM\n[MDFe_SP_H]\nUsar=SIM\n[SIM]\n"
               "MDFeRecepcaoSinc_3.00="_s +
               base + u"MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx\nMDFeStatusServico_3.00="_s + base +
               u"mdfestatusservico/MDFeStatusServico.asmx\nMDFeConsultaProtocolo_3.00="_s + base +
               u"mdfeconsulta/MDFeConsulta.asmx\nRecepcaoEvento_3.00="_s + base +
               u"mdferecepcaoevento/MDFeRecepcaoEvento.asmx\nMDFeConsNaoEnc_3.00="_s + base +
               u"mdfeconsnaoenc/MDFeConsNaoEnc.asmx\nMDFeRecepcao_3.00="_s + base +
               u"mdferecepcao/MDFeRecepcao.asmx\nMDFeRetRecepcao_3.00="_s + base +
               u"mdferetrecepcao/MDFeRetRecepcao.asmx\nMDFeDistDFeInt_1.00="_s + base +
               u"MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx\n"_s)
                  .toUtf8());
    return ini.fileName();
}

// Copies every .xsd from the source tree's MDFe 3.00 schemas into SCHEMAS/MDFE/3.0 under aPasta.
// Then it imports each PFX from the test PKI into a certificate store in CERTIFICADOS. It returns
// the serial numbers in the order the files were given.
QStringList PrepararPastaEmissao(const QString& aPasta, const QStringList& aArquivosPfx)
{
    const QString schemas = QDir(aPasta).filePath(u"SCHEMAS/MDFE/3.0"_s);
    QDir().mkpath(schemas);
    QDirIterator it(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s, {u"*.xsd"_s}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(schemas).filePath(it.fileName()));
    }
    TArmazemCertificados armazem(QDir(aPasta).filePath(u"CERTIFICADOS"_s));
    QStringList series;
    for (const QString& pfx : aArquivosPfx)
        series << armazem.ImportarArquivoPFX(Sim().Pki + u'/' + pfx, Sim().Senha).NumeroSerie();
    return series;
}

} // namespace simulador
