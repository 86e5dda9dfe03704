#pragma once

#include <QString>
#include <QStringList>

// The local tax-administration simulator and the test PKI, started once per
// test process on free loopback ports and stopped by its PID at the end.
namespace simulador {

struct TSimulador
{
    QString Pki;      // folder of make-pki.sh's output
    QByteArray Senha; // password of every .p12
    int Porta = 0;
    int PortaControle = 0;
};

// Starts it on first use; exits the test process when it cannot start.
const TSimulador& Sim();
// POSTs to the control interface (e.g. "/reset", "/fault?kind=drop").
QString Controle(const QString& aCaminho);
// Runs a program; returns its exit code (-1 when it did not run normally).
int Executar(const QString& aPrograma, const QStringList& aArgs, QString* aSaida = nullptr);
// Writes the services address file pointing every MG and SP service at it.
QString ArquivoServicos(const QString& aPasta);
// Makes aPasta an application folder that can issue: the official schemas in
// SCHEMAS/MDFE/3.0 and the test PKI's .p12 files named in aArquivosPfx imported
// into its certificate store. Returns their serial numbers, in that order.
QStringList PrepararPastaEmissao(const QString& aPasta,
                                 const QStringList& aArquivosPfx = {QStringLiteral("empresa.p12")});

} // namespace simulador
