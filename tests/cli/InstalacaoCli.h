// An installed application folder where karvo-mdfe issues against the local
// tax-administration simulator: the suite's database, the official schemas,
// the test PKI's certificates in the store, the services address file, and
// the key of the stored passwords in a configuration folder of its own
// (XDG_CONFIG_HOME), where the program looks for it.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "../data/BancoTeste.h"
#include "ProgramaCli.h"
#include "data/TProtecaoDados.h"

class TInstalacaoCli
{
public:
    // aArquivosPfx: the test PKI's .p12 files imported into the store (their
    // serial numbers in Series(), in that order). Starts the simulator on
    // first use.
    explicit TInstalacaoCli(TMotor aMotor, const QStringList& aArquivosPfx = {QStringLiteral("empresa.p12")});

    TBancoTeste& Banco() { return *FBanco; }
    QString Pasta() const { return FBanco->Pasta(); }
    // The services address file pointing at the simulator.
    QString Servicos() const { return FServicos; }
    const QStringList& Series() const { return FSeries; }
    // The key of the stored passwords the program finds in its configuration folder.
    const TProtecaoDados& Protecao() const { return *FProtecao; }

    // The certificate row of company aEmpresa (model 58, MG, production
    // environment code 1): the stored certificate aSerie and the test PKI's
    // password protected with the program's key.
    void ConfigurarCertificado(int aEmpresa, const QString& aSerie);

    // The embedded database is used by one program at a time: what was
    // written is committed and the connection left to the program run next.
    void Liberar();

    // How the program is run here: its configuration folder, a wait long
    // enough for the web services.
    programa::TExecucao Execucao() const;

private:
    QTemporaryDir FXdg;
    std::unique_ptr<TBancoTeste> FBanco;
    std::unique_ptr<TProtecaoDados> FProtecao;
    QString FServicos;
    QStringList FSeries;
};
