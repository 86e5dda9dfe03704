#include "cli/EmpresaCli.h"

#include <QDir>
#include <QFileInfo>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"

using namespace Qt::Literals::StringLiterals;

void TEmpresaCli::AdicionarOpcoes(QCommandLineParser& aParser)
{
    aParser.addOption({u"empresa"_s, u"Empresa (ID_EMPRESA) para a qual o comando trabalha."_s, u"ID"_s});
}

TEmpresaCli::TEmpresaCli(const TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    if (!aParser.isSet(u"empresa"_s))
        throw EKarvoDataException(u"Informe a empresa: --empresa ID."_s);
    bool numero = false;
    const int id = aParser.value(u"empresa"_s).toInt(&numero);
    if (!numero || id < 1)
        throw EKarvoDataException(
            u"Empresa inválida: \"%1\" (informe o número ID_EMPRESA)."_s.arg(aParser.value(u"empresa"_s)));

    const QString pasta = aContexto.PastaAplicacao();
    if (!QFileInfo(pasta).isDir())
        throw EKarvoDataException(u"A pasta da aplicação \"%1\" não existe."_s.arg(pasta));
    FConfig = std::make_unique<TconfigINI>(QDir(pasta).filePath(u"config.ini"_s));
    FDtm = std::make_unique<TdtmDefault>(FConfig.get(), &FProtecao, pasta, u"cnx_cli"_s);
    FDtm->ApresentarErro = [&aContexto](const QString&, const QString& aTexto) {
        aContexto.Progresso(aTexto);
    };
    FDtm->Conectar();

    FEmitente.SetConexao(FDtm.get());
    QString aviso;
    FEmitente.Avisar = [&aviso](const QString&, const QString& aTexto, TEmitenteClass::TTipoAviso) {
        aviso = aTexto;
    };
    try {
        FEmitente.IniciarEmitente(id);
    } catch (const EKarvoDataException& e) {
        // A refusal of the completeness check, not a database failure.
        if (!e.Mensagem().contains(u"imcompletos"_s))
            throw;
        throw EKarvoOperacaoRecusada(u"Empresa %1: %2"_s.arg(id).arg(e.Mensagem()));
    }
    if (FEmitente.ID() < 1)
        throw EKarvoDataException(
            u"Empresa %1: %2"_s.arg(id).arg(aviso.isEmpty() ? u"Emitente não localizado"_s : aviso));
}

TEmpresaCli::~TEmpresaCli()
{
    if (FDtm)
        FDtm->Desconectar();
}
