/*
 * Opens the database of the application folder for one command and makes the company of --empresa
 * current. Each failure becomes an exception that the run maps to an exit code. The constructor
 * works in a fixed order: it checks the option and the folder, reads config.ini, connects the data
 * module, then loads the company. The destructor disconnects. CertificadoDaEmpresa builds one of
 * these objects to copy the company's certificate settings into a TDFeSSL.
 */
#include "cli/EmpresaCli.h"

#include <QDir>
#include <QFileInfo>

#include "cli/DocumentosCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "security/TDFeSSL.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

void TEmpresaCli::AdicionarOpcoes(QCommandLineParser& aParser)
{
    DocumentosCli::AdicionarOpcaoEmpresa(aParser);
}

TEmpresaCli::TEmpresaCli(const TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    if (!aParser.isSet(u"empresa"_s))
        throw EKarvoDataException(u"Informe a empresa: --empresa ID."_s);
    bool numero = false;
    const int id = aParser.value(u"empresa"_s).toInt(&numero);
    // toInt fails on text such as "abc", and 0 or a negative number is not an identifier, so both
    // are usage errors.
    if (!numero || id < 1)
        throw EKarvoDataException(
            u"Empresa inválida: \"%1\" (informe o número ID_EMPRESA)."_s.arg(aParser.value(u"empresa"_s)));

    const QString pasta = aContexto.PastaAplicacao();
    if (!QFileInfo(pasta).isDir())
        throw EKarvoDataException(u"A pasta da aplicação \"%1\" não existe."_s.arg(pasta));
    FConfig = std::make_unique<TconfigINI>(QDir(pasta).filePath(u"config.ini"_s));
    // FConfig and FProtecao are declared before FDtm, so they are built first and outlive the data
    // module that points to them.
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
    // A missing row leaves ID at -1 without throwing, and the last notice caught in aviso explains
    // why.
    if (FEmitente.ID() < 1)
        throw EKarvoDataException(
            u"Empresa %1: %2"_s.arg(id).arg(aviso.isEmpty() ? u"Emitente não localizado"_s : aviso));
}

TEmpresaCli::~TEmpresaCli()
{
    if (FDtm)
        FDtm->Desconectar();
}

namespace DocumentosCli {

void CertificadoDaEmpresa(TDFeSSL& aSSL, const QCommandLineParser& aParser, const TContextoCli& aContexto)
{
    TEmpresaCli empresa(aContexto, aParser);
    TdtmMDFE dtm(&empresa.Dtm(), &empresa.Emitente(), &empresa.Protecao(), aContexto.PastaAplicacao());
    dtm.Configurar();
    const TCertificadosConf& c = dtm.KarvoMDFe().Configuracoes().Certificados();
    if (c.ArquivoPFX().isEmpty() && c.NumeroSerie().isEmpty())
        throw EKarvoDataException(
            u"A empresa %1 não tem certificado configurado; informe --pfx ou --certificado."_s.arg(
                empresa.Emitente().ID()));
    // When both are set, the PFX file is used instead of the serial number. The password is passed
    // in either case.
    if (!c.ArquivoPFX().isEmpty())
        aSSL.SetArquivoPFX(c.ArquivoPFX());
    else
        aSSL.SetNumeroSerie(c.NumeroSerie());
    aSSL.SetSenha(c.Senha());
}

} // namespace DocumentosCli
