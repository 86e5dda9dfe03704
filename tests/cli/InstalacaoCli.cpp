/*
 * Builds the installation step by step: the test database fixes the home folder, the simulator's
 * helpers fill it with the emission folder and the services file, and the database's key is copied
 * into a private XDG configuration folder before TProtecaoDados opens it there. Passwords
 * protected through Protecao() therefore use the same key file the program finds.
 * ConfigurarCertificado writes through the test's own connection, so Liberar has to run before the
 * program is started.
 */
#include "InstalacaoCli.h"

#include <QDir>
#include <QFile>

#include "../workflows/Simulador.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TInstalacaoCli::TInstalacaoCli(TMotor aMotor, const QStringList& aArquivosPfx)
{
    FBanco = std::make_unique<TBancoTeste>(aMotor);
    const QString home = FBanco->Pasta();
    FSeries = simulador::PrepararPastaEmissao(home, aArquivosPfx);
    FServicos = simulador::ArquivoServicos(home);
    // The same services file is placed in the home folder under two names.
    QFile::copy(FServicos, QDir(home).filePath(u"KarvoServicos.ini"_s));
    QFile::copy(FServicos, QDir(home).filePath(u"KarvoMDFeServicos.ini"_s));

    QDir().mkpath(FXdg.filePath(u"karvo-mdfe"_s));
    // The server's password in config.ini was protected with the test database's key.
    if (QFile::exists(QDir(home).filePath(u"chave.bin"_s)))
        QFile::copy(QDir(home).filePath(u"chave.bin"_s), FXdg.filePath(u"karvo-mdfe/chave-dados.bin"_s));
    FProtecao = std::make_unique<TProtecaoDados>(FXdg.filePath(u"karvo-mdfe/chave-dados.bin"_s));
}

void TInstalacaoCli::ConfigurarCertificado(int aEmpresa, const QString& aSerie)
{
    FBanco->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                 u"CERTIFICADO_NUMERO, CERTIFICADO_SENHA, WS_UF_DESTINO, ID_TIPO_AMBIENTE) "
                 u"VALUES (?, 58, 1, ?, ?, 'MG', 1)"_s,
                 {aEmpresa, aSerie, FProtecao->Proteger(QString::fromUtf8(simulador::Sim().Senha))});
}

void TInstalacaoCli::Liberar()
{
    FBanco->Dtm().Banco().commit();
    FBanco->Dtm().Desconectar();
}

programa::TExecucao TInstalacaoCli::Execucao() const
{
    programa::TExecucao execucao;
    execucao.Ambiente = {{u"XDG_CONFIG_HOME"_s, FXdg.path()}};
    execucao.Espera = 180000;
    return execucao;
}
