#pragma once

#include <QByteArray>
#include <QString>

// The physical floor every signing benchmark reports against: one bare
// RSA-2048 signature of a SHA-1 digest with the company's test key, in the
// same process. The test PKI is generated once per run into a temporary
// folder (tools/test-pki) and lives until the process ends. Failures to build
// it leave an empty password and a zero floor, which the figures then show.
class TPisoRSA
{
public:
    static const TPisoRSA& Instancia();

    // The company's PKCS#12 file of the test PKI and its password.
    QString ArquivoPFX() const;
    QByteArray Senha() const;
    // CPU seconds of one bare signature, measured once.
    double SegundosRSA() const { return FSegundosRSA; }
    // One bare signature of a fixed digest; false when OpenSSL refused it.
    bool AssinarDigest() const;

private:
    TPisoRSA();
    struct TDados;
    TDados* FDados; // lives for the whole run, like the instance
    double FSegundosRSA = 0;
};

// CPU time of this thread: the machine is shared, so wall time would measure
// the neighbours as well.
double SegundosCPU();

// A piece of work timed against the floor, interleaved: each timed run of the
// work is followed by one timed bare signature, so that a change of the
// machine's speed during the run (a busy neighbour, the clock) moves both
// sums alike and the ratio stays put. The benchmark's own time column then
// holds the floor's signatures as well; the counters tell the work alone.
class TMedidaContraRSA
{
public:
    template <class F> void Medir(F&& ATrabalho)
    {
        const double t0 = SegundosCPU();
        ATrabalho();
        const double t1 = SegundosCPU();
        TPisoRSA::Instancia().AssinarDigest();
        const double t2 = SegundosCPU();
        FTrabalho += t1 - t0;
        FPiso += t2 - t1;
        ++FVezes;
    }
    // The work's CPU seconds per run, and as a multiple of one signature.
    double SegundosPorVez() const { return FVezes ? FTrabalho / FVezes : 0; }
    double Razao() const { return FPiso > 0 ? FTrabalho / FPiso : 0; }

private:
    double FTrabalho = 0;
    double FPiso = 0;
    long FVezes = 0;
};

// The whole content of a file, empty when it cannot be read.
QByteArray LerArquivo(const QString& ACaminho);
