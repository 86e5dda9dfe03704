#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The throw-away PKI of the security tests, generated once per test run by
// tools/test-pki/make-pki.sh (with a SoftHSM2 token) into a temporary folder.
namespace PkiTeste {
QString Pasta();
QString Arquivo(const QString& ANome);
QByteArray Senha();
QByteArray Pin();
// A value of dados.env (EMPRESA_SERIE, OUTRA_CNPJ, ...).
QString Dado(const QString& AChave);
// The folder every temporary file of this process goes to (TMPDIR).
QString PastaTemporaria();
QByteArray LerArquivo(const QString& ACaminho);
QString DadosTeste(const QString& ANome);
// Runs a program; returns its exit code (-1 when it did not start) and its
// merged output in ASaida.
int Executar(const QString& APrograma, const QStringList& AArgumentos, QString* ASaida = nullptr);
} // namespace PkiTeste
