#pragma once

#include <QString>

class TEmitenteClass;
class TProtecaoDados;
class TconfigINI;
class TdtmDefault;

// What the company windows work with: the data module, the current company,
// config.ini, the protection of stored passwords and the application folder.
// Filled once by the executable's start-up (or by a test) before any of the
// windows opens; none of the objects is owned.
struct TContextoEmpresas
{
    TdtmDefault* Dtm = nullptr;
    TEmitenteClass* Emitente = nullptr;
    TconfigINI* Config = nullptr;
    const TProtecaoDados* Protecao = nullptr;
    QString PastaAplicacao;

    static void Definir(const TContextoEmpresas& aContexto);
    // The context set by Definir; throws EKarvoDataException when it was never set.
    static const TContextoEmpresas& Atual();
};
