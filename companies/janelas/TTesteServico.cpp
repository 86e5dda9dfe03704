/*
 * Builds a throw-away MDF-e component from the given settings, runs the service-status query once
 * and returns its code and reason. Saving of the component's files and of the web-service exchange
 * is switched off. The certificate folder, the schemas and the optional services file are all
 * taken from the application folder.
 */
#include "companies/janelas/TTesteServico.h"

#include <memory>

#include <QDir>
#include <QFile>

#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "fiscal/TWebServicesConf.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

TResultadoTeste TestarStatusServico(const TParametrosTeste& aParametros)
{
    auto lComponente = std::make_unique<TKarvoMDFe>();
    TConfiguracoesMDFe& cfg = lComponente->Configuracoes();
    cfg.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    cfg.Geral().SetVersaoDF(TVersaoMDFe::ve300);
    cfg.Geral().SetSalvar(false);
    // The serial number is trimmed; the password is passed as given.
    cfg.Certificados().SetNumeroSerie(aParametros.NumeroSerie.trimmed());
    cfg.Certificados().SetSenha(aParametros.Senha);
    lComponente->SSL().SetPathCertificados(QDir(aParametros.PastaAplicacao).filePath(u"CERTIFICADOS"_s));
    if (!aParametros.ArquivoCA.trimmed().isEmpty())
        lComponente->SSL().SetArquivoCA(aParametros.ArquivoCA.trimmed());
    TWebServicesConf& ws = cfg.WebServices();
    ws.SetUF(aParametros.UF.trimmed());
    // Only 0 selects production; 1 or any other value selects homologation.
    ws.SetAmbiente(aParametros.Ambiente == 0 ? TpcnTipoAmbiente::taProducao
                                             : TpcnTipoAmbiente::taHomologacao);
    // The authorizers accept TLS 1.2 or newer only: an older protocol kept in
    // a stored row is shown as chosen but never used to connect.
    ws.SetSSLType(aParametros.SSLType == int(TSSLType::LT_TLSv1_2) ? TSSLType::LT_TLSv1_2 : TSSLType::LT_all);
    ws.SetProxyHost(aParametros.ProxyHost.trimmed());
    ws.SetProxyPort(aParametros.ProxyPorta.trimmed());
    ws.SetProxyUser(aParametros.ProxyUsuario.trimmed());
    ws.SetProxyPass(aParametros.ProxySenha);
    ws.SetTimeOut(18000);
    ws.SetSalvar(false);
    ws.SetVisualizar(false);
    cfg.Arquivos().SetSalvar(false);
    cfg.Arquivos().SetPathSchemas(QDir(aParametros.PastaAplicacao).filePath(u"SCHEMAS/MDFE/3.0/"_s));
    // The services file name comes from the web-service configuration and is used only when that
    // file exists in the application folder; otherwise nothing is set.
    const QString lServicos = QDir(aParametros.PastaAplicacao).filePath(ws.ResourceName() + u".ini"_s);
    if (QFile::exists(lServicos))
        cfg.Arquivos().SetIniServicos(lServicos);

    TMDFeStatusServico& lStatus = lComponente->WebServices().StatusServico();
    // A failed query raises before the result is read.
    lStatus.Executar();
    return {lStatus.cStat, lStatus.xMotivo};
}
