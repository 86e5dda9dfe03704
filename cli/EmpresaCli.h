#pragma once

#include <memory>

#include <QCommandLineParser>

#include "companies/TEmitenteClass.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

class TContextoCli;

// The database of the application folder and the company a command works
// for: config.ini, the data module and the current company, made current
// with the completeness check exactly as the windows do.
//
// A database that cannot be opened (missing, locked by another program,
// wrong password) and a company that does not exist are failures of the
// environment or of usage (exit code 2); a company with incomplete data is
// refused (exit code 1).
class TEmpresaCli
{
public:
    // --empresa ID.
    static void AdicionarOpcoes(QCommandLineParser& aParser);

    // Connects and makes the company of --empresa current; throws on failure.
    TEmpresaCli(const TContextoCli& aContexto, const QCommandLineParser& aParser);
    ~TEmpresaCli();
    TEmpresaCli(const TEmpresaCli&) = delete;
    TEmpresaCli& operator=(const TEmpresaCli&) = delete;

    TdtmDefault& Dtm() { return *FDtm; }
    TEmitenteClass& Emitente() { return FEmitente; }
    const TProtecaoDados& Protecao() const { return FProtecao; }

private:
    std::unique_ptr<TconfigINI> FConfig;
    TProtecaoDados FProtecao;
    std::unique_ptr<TdtmDefault> FDtm;
    TEmitenteClass FEmitente;
};
