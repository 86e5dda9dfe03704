// karvo-mdfe run by the command-line suites as a user or an integrator runs
// it: a process of its own, its exit code, standard output and error.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace programa {

struct TResultado
{
    int Codigo = -1; // -1 when the program did not end normally
    QByteArray Saida;
    QString Erro;

    QString Texto() const { return QString::fromUtf8(Saida); }
};

// How the program is started.
struct TExecucao
{
    // Variables added to this process's environment (TZ, XDG_CONFIG_HOME...).
    QList<std::pair<QString, QString>> Ambiente;
    QString Pasta;                 // working directory; empty: this process's
    QByteArray Entrada;            // written to its standard input, which is then closed
    QString SaidaPadrao;           // a file its standard output goes to
    int Espera = 120000;           // ms to wait for its end
    std::function<void()> NoFilho; // runs in the child before the program (limits, signals)

    // Chained set-up: TExecucao().Com(u"TZ"_s, aFuso).Aguardando(60000).
    TExecucao& Com(const QString& aVariavel, const QString& aValor)
    {
        Ambiente.append({aVariavel, aValor});
        return *this;
    }
    TExecucao& Aguardando(int aMs)
    {
        Espera = aMs;
        return *this;
    }
};

// Starts karvo-mdfe with aArgumentos without waiting for its end.
std::unique_ptr<QProcess> Iniciar(const QStringList& aArgumentos, const TExecucao& aExecucao = {});

// Runs karvo-mdfe with aArgumentos to its end.
TResultado Rodar(const QStringList& aArgumentos, const TExecucao& aExecucao = {});

// A sample of the manifest reader's tests (tests/mdfe/io/data/amostras).
QString Amostra(const QString& aNome);
// A file of the command-line tests' data folder (tests/cli/data).
QString Dados(const QString& aNome);
// The whole file (the test fails when it cannot be read).
QByteArray Ler(const QString& aCaminho);
// Writes aDados to the file (the test fails when it cannot be opened).
void Gravar(const QString& aCaminho, const QByteArray& aDados);
// The document (XML or the JSON of `ler`) as the test company's, issued
// within the validity of the test certificates: only a certificate of the
// emitter signs it, and the certificates were made today, so the sample's
// date would predate them (a day ahead, whatever offset the time is read in).
QByteArray DaEmpresa(QByteArray aDocumento);

// The throw-away test PKI (tools/test-pki/make-pki.sh) of a suite, made once
// in a temporary folder by Criar and removed by Remover (SetUpTestSuite and
// TearDownTestSuite).
class TPkiSuite
{
public:
    // False (the test failed) when the script failed.
    static bool Criar();
    static void Remover();
    static QString Arquivo(const QString& aNome);
    // --pfx and --senha-arquivo of the .p12 file aP12.
    static QStringList Certificado(const QString& aP12 = QStringLiteral("empresa.p12"));
};

} // namespace programa
