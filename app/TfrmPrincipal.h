#pragma once

#include <functional>
#include <vector>

#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBox;
class QToolButton;
class TEmitenteClass;
class TconfigINI;
class TdtmDefault;

// The application's main window (caption "MDF-e"): on the left a navigation
// bar with two pages of large buttons, in the centre the panel pnlMaster
// that holds the one embedded browse window, at the bottom the clock and the
// current company. A timer keeps the status line and the actions in step
// with the current company: without one, only the company window, the backup
// and the exit are offered; with one, the manifests, the certificate
// configuration and leaving the company are. Closing asks for confirmation
// (default answer No) and then closes the database connection.
class TfrmPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    // The windows behind the actions. An action whose window is not set does
    // nothing (the window arrives with later work).
    struct TJanelas
    {
        std::function<void(QWidget* aContainer)> EmpresaManutencao; // embeds the company browse window
        std::function<void(QWidget* aContainer)> MDFEmanutencao;    // embeds the manifest management window
        std::function<void()> CertificadoConfig;                    // modal configuration dialog
        std::function<void()> Backup; // modal backup dialog (default: TfrmBACKUP)
        // Runs once each time a company becomes current, when no modal window
        // is open any more (the deadline warnings of its manifests).
        std::function<void()> EmpresaIniciada;
    };

    // aConfig, aEmitente and aDtm must outlive the window.
    TfrmPrincipal(TconfigINI* aConfig, TEmitenteClass* aEmitente, TdtmDefault* aDtm,
                  QWidget* aParent = nullptr);
    ~TfrmPrincipal() override;

    void SetJanelas(TJanelas aJanelas) { FJanelas = std::move(aJanelas); }

    // One refresh of the clock, the company and the actions (the timer's tick).
    void AtualizarEstado();
    // Asks to leave the current company; on Yes the embedded browse window
    // goes and no company is current.
    void FinalizarEmitente();
    // The exit action without its question, for a signal of the session or
    // of kill: the window closes, the database is detached and every event
    // loop (a modal window's too) ends.
    void EncerrarSemConfirmar();

    QToolBox* JvOutlookBar1 = nullptr;
    QFrame* pnlMaster = nullptr;
    QLabel* lblPainelRelogio = nullptr;
    QLabel* lblPainelEmpresa = nullptr;
    QTimer* tmrAtualizacao = nullptr;

    QAction* actEmpresaManutencao = nullptr;
    QAction* actFinalizarEmitente = nullptr;
    QAction* actMDFEmanutencao = nullptr;
    QAction* actCertificadoConfig = nullptr;
    QAction* actBackup = nullptr;
    QAction* actRestaurarBackup = nullptr;
    QAction* actSairWindows = nullptr;
    // What to do first, shown in the centre while no company is registered.
    QLabel* lblPrimeirosPassos = nullptr;

    // The large buttons of the navigation bar, page by page (separators included).
    const std::vector<std::vector<QToolButton*>>& Botoes() const { return FBotoes; }

protected:
    void closeEvent(QCloseEvent* aEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void CriarAcoes();
    void CriarBarraNavegacao();
    QToolButton* AdicionarBotao(QWidget* aPagina, const QString& aCaption, const QString& aIcone,
                                QAction* aAcao);
    void AdicionarSeparador(QWidget* aPagina);
    void AplicarConfiguracaoJanela();
    void BotaoClicado(QToolButton* aBotao);
    void MenuContexto(QWidget* aOrigem, const QPoint& aPosicao);
    void EditarNoLugar(QWidget* aAlvo, const QString& aTexto, std::function<void(const QString&)> aAplicar);
    int IndiceCabecalho(QWidget* aWidget) const;
    void AtualizarPrimeirosPassos();

    TconfigINI* FConfig;
    TEmitenteClass* FEmitente;
    TdtmDefault* FDtm;
    TJanelas FJanelas;
    std::vector<std::vector<QToolButton*>> FBotoes;
    int FPaginaAtual = 0;
    bool FSemConfirmacao = false;
    bool FJanelaEmbutida = true; // forces the first look at the company table
    bool FConectado = false;     // the database was open at the last look
    int FEmpresaAvisada = -1;    // the current company whose start was handled
};
