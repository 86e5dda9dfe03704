#include <cstdio>

#include <QApplication>

#include "app/TAplicacao.h"
#include "app/TInicio.h"
#include "app/TfrmPrincipal.h"
#include "companies/TEmitenteClass.h"
#include "companies/TRegrasCadastro.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "companies/janelas/TfrmCERTIFICADOconfig.h"
#include "companies/janelas/TfrmEMPRESASmanutencao.h"
#include "data/EKarvoDataException.h"
#include "data/TDB.h"
#include "data/TGlobais.h"
#include "data/TLog.h"
#include "data/TPastaAplicacao.h"
#include "data/TProtecaoDados.h"
#include "data/TSinaisEncerramento.h"
#include "data/TTraducaoQt.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TVisualizadorImpressaoQt.h"
#include "ui/TfrmDefaultConsulta.h"
#include "ui/ValidarCamposObrigatorios.h"
#include "workflows/TGlobaisMDFE.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TInteracaoJanelas.h"
#include "workflows/janelas/TfrmMDFEmanutencao.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets a global for the lifetime of its owner and clears it afterwards.
template <typename T> class TRegistro
{
public:
    TRegistro(T*& aGlobal, T* aObjeto) : FGlobal(aGlobal) { FGlobal = aObjeto; }
    ~TRegistro() { FGlobal = nullptr; }
    TRegistro(const TRegistro&) = delete;
    TRegistro& operator=(const TRegistro&) = delete;

private:
    T*& FGlobal;
};

void Mensagem(const QString& aTexto)
{
    std::fprintf(stderr, "%s\n", aTexto.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    SinaisEncerramento::Instalar(); // before the database engine takes the signals
    CarregarProvedoresOpenSSL();

    // Process-wide objects, in start-up order; leaving main destroys them in
    // reverse order. The folder is known only once Qt knows the executable,
    // so a bare core application answers that question first.
    QString pasta;
    QString falhaPreparo;
    {
        QCoreApplication pre(argc, argv);
        pasta = PastaAplicacao();
        falhaPreparo = Inicio::PrepararPasta(pasta);
    }
    TLog log(pasta);
    TRegistro<TLog> regLog(Globais::Log, &log);
    TconfigINI configINI(pasta + u"/config.ini"_s);
    TRegistro<TconfigINI> regConfig(Globais::ConfigINI, &configINI);
    TDB db;
    TRegistro<TDB> regDB(Globais::DB, &db);
    TEmitenteClass emitente; // created empty: no company current
    TRegistro<TEmitenteClass> regEmitente(Globais::Emitente, &emitente);

    // The main window needs a display; without one say so instead of aborting.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        Mensagem(u"Nenhuma tela gráfica disponível (DISPLAY não definido)."_s);
        return 1;
    }
    const Inicio::TAquecimentoBanco aquecimento(configINI, pasta);
    TAplicacao app(argc, argv);
    QApplication::setApplicationName(u"Karvo_MDFe"_s);
    InstalarTraducaoQt();

    const TProtecaoDados protecao;
    TdtmDefault dtmDefault(&configINI, &protecao, pasta);
    TRegistro<TdtmDefault> regDtm(Globais::dtmDefault, &dtmDefault);
    db.SetConexao(&dtmDefault);
    emitente.SetConexao(&dtmDefault);
    TAplicacao::InstalarApresentacao(dtmDefault, emitente);
    RegrasCadastro::Instalar(dtmDefault, emitente, protecao, ValidarCamposObrigatorios);
    TContextoEmpresas::Definir({&dtmDefault, &emitente, &configINI, &protecao, pasta});

    // The manifests' data module: messages, questions and progress in
    // dialogs, required fields checked by the window layer.
    TdtmMDFE dtmMDFE(&dtmDefault, &emitente, &protecao, pasta);
    TRegistro<TdtmMDFE> regMDFE(Globais::dtmMDFE, &dtmMDFE);
    dtmMDFE.ValidarCamposObrigatorios = ValidarCamposObrigatorios;

    // The main window runs the program; closing it (after its confirmation)
    // closes the database connection and ends the loop.
    TfrmPrincipal frmPrincipal(&configINI, &emitente, &dtmDefault);
    TInteracaoJanelas interacao(&frmPrincipal);
    dtmMDFE.SetInteracao(&interacao);
    // The DAMDFE is previewed and printed through the desktop's dialogs.
    TVisualizadorImpressaoQt visualizador(&frmPrincipal);
    dtmMDFE.DAMDFE().Visualizador = &visualizador;
    TfrmPrincipal::TJanelas janelas;
    janelas.MDFEmanutencao = [](QWidget* aContainer) {
        TfrmDefaultConsulta::Manutencao<TfrmMDFEmanutencao>(aContainer);
    };
    janelas.EmpresaManutencao = [](QWidget* aContainer) {
        TfrmDefaultConsulta::Manutencao<TfrmEMPRESASmanutencao>(aContainer);
    };
    janelas.CertificadoConfig = [] { TfrmCERTIFICADOconfig::showConfig(); };
    // A company made current: its manifests in contingency and with
    // carregamento posterior whose deadlines run.
    janelas.EmpresaIniciada = [&dtmMDFE] { TfrmMDFEmanutencao::AvisarPrazos(&dtmMDFE); };
    frmPrincipal.SetJanelas(janelas);
    frmPrincipal.show();
    SinaisEncerramento::AoReceber(&frmPrincipal, [&frmPrincipal] { frmPrincipal.EncerrarSemConfirmar(); });
    Inicio::AgendarSaidaDeMedicao(frmPrincipal);
    // The connection opens on first use; opening it as soon as the engine is
    // ready, with the window already shown, tells the user at once (message
    // box and log) when the database cannot be reached. The program goes on.
    Inicio::ConectarAposExibir(aquecimento, dtmDefault, log, falhaPreparo, frmPrincipal);
    const int resultado = app.exec();
    // The embedded window goes before the module it works on.
    TfrmDefaultConsulta::DestruirAtual();
    dtmMDFE.SetInteracao(nullptr);
    dtmMDFE.DAMDFE().Visualizador = nullptr;
    dtmDefault.Desconectar();
    return resultado;
}
