#include "cli/TComandoCli.h"

using namespace Qt::Literals::StringLiterals;

int CmdBanco(TContextoCli& aContexto);

const QList<TComandoCli>& ComandosCli()
{
    static const QList<TComandoCli> comandos = {
        {u"banco"_s, u"Banco de dados: criar | proteger-senha"_s, &CmdBanco},
    };
    return comandos;
}
