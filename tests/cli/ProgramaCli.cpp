/*
 * Runs the program under test as a separate process shaped by TExecucao, with helpers for test
 * files and a suite-wide PKI. Iniciar applies the environment, working folder, output file and
 * child hook before starting, then feeds and closes standard input; Rodar waits on top of it and
 * packs the result. TPkiSuite keeps its folder in a file-scope pointer, so Criar must run before
 * Arquivo or Certificado, and Remover after them.
 */
#include "ProgramaCli.h"

#include <QDateTime>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/security/ApoioPki.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace programa {

std::unique_ptr<QProcess> Iniciar(const QStringList& aArgumentos, const TExecucao& aExecucao)
{
    auto p = std::make_unique<QProcess>();
    // The system environment is copied only when variables are added, so an empty list leaves the
    // child with the default inherited environment.
    if (!aExecucao.Ambiente.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [nome, valor] : aExecucao.Ambiente)
            env.insert(nome, valor);
        p->setProcessEnvironment(env);
    }
    if (!aExecucao.Pasta.isEmpty())
        p->setWorkingDirectory(aExecucao.Pasta);
    if (!aExecucao.SaidaPadrao.isEmpty())
        p->setStandardOutputFile(aExecucao.SaidaPadrao);
    if (aExecucao.NoFilho)
        p->setChildProcessModifier(aExecucao.NoFilho);
    p->start(QString::fromUtf8(KARVO_CLI), aArgumentos);
    EXPECT_TRUE(p->waitForStarted(10000));
    if (!aExecucao.Entrada.isEmpty())
        p->write(aExecucao.Entrada);
    // Standard input is closed even when nothing was written, so a program that reads it, such as
    // a password prompt, sees end of file instead of waiting.
    p->closeWriteChannel();
    return p;
}

TResultado Rodar(const QStringList& aArgumentos, const TExecucao& aExecucao)
{
    const std::unique_ptr<QProcess> p = Iniciar(aArgumentos, aExecucao);
    EXPECT_TRUE(p->waitForFinished(aExecucao.Espera));
    // A crash gives -1 rather than an exit code that means nothing; output is read only after the
    // wait, so all of it is collected.
    return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, p->readAllStandardOutput(),
            QString::fromUtf8(p->readAllStandardError())};
}

QString Amostra(const QString& aNome)
{
    return QString::fromUtf8(KARVO_SOURCE_DIR) + u"/tests/mdfe/io/data/amostras/"_s + aNome;
}

QString Dados(const QString& aNome)
{
    return QString::fromUtf8(KARVO_SOURCE_DIR) + u"/tests/cli/data/"_s + aNome;
}

QByteArray Ler(const QString& aCaminho)
{
    QFile f(aCaminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aCaminho.toStdString();
    return f.readAll();
}

void Gravar(const QString& aCaminho, const QByteArray& aDados)
{
    QFile f(aCaminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aDados);
}

QByteArray DaEmpresa(QByteArray aDocumento)
{
    // Both sample CNPJs become the test company's, so the test certificate is the emitter's.
    aDocumento.replace("76676436000167", "11222333000181").replace("10290739000139", "11222333000181");
    // Tomorrow, written with a -03:00 offset: a run at 10:00 UTC gives 07:00-03:00 of the next
    // day.
    const QString agora =
        QDateTime::currentDateTime().addDays(1).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    QString texto = QString::fromUtf8(aDocumento);
    for (const QString& campo : {u"dhEmi"_s, u"dhEvento"_s}) {
        // Each field is replaced both as an XML element and as a JSON member, so the same routine
        // serves either form of the document.
        texto.replace(QRegularExpression(u"<%1>[^<]*</%1>"_s.arg(campo)), u"<%1>%2</%1>"_s.arg(campo, agora));
        texto.replace(QRegularExpression(u"\"%1\": \"[^\"]*\""_s.arg(campo)),
                      u"\"%1\": \"%2\""_s.arg(campo, agora));
    }
    return texto.toUtf8();
}

namespace {
QTemporaryDir* gPki = nullptr;
} // namespace

bool TPkiSuite::Criar()
{
    gPki = new QTemporaryDir;
    QString saida;
    const int codigo = GerarPkiTeste(gPki->path(), {}, &saida);
    EXPECT_EQ(codigo, 0) << saida.toStdString();
    return codigo == 0;
}

void TPkiSuite::Remover()
{
    delete gPki;
    gPki = nullptr;
}

QString TPkiSuite::Arquivo(const QString& aNome)
{
    return gPki->path() + u'/' + aNome;
}

QStringList TPkiSuite::Certificado(const QString& aP12)
{
    return {u"--pfx"_s, Arquivo(aP12), u"--senha-arquivo"_s, Arquivo(u"senha.txt"_s)};
}

} // namespace programa
