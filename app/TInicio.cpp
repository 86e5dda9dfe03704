/*
 * Start-up steps for the desktop program, used in order. PrepararPasta readies the folder and
 * exports it as KARVO_HOME. TAquecimentoBanco may start the embedded engine on a background thread
 * and exposes a future that finishes when it is ready. ConectarAposExibir waits on that future
 * from the window's event loop and then calls Conectar, which joins the folder failure and any
 * connection failure into one text, prints it, logs it and shows it. AgendarSaidaDeMedicao only
 * prints a marker used to time start-up.
 */
#include "app/TInicio.h"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPromise>
#include <QTimer>
#include <QWidget>

#include "data/EKarvoDataException.h"
#include "data/TLog.h"
#include "data/TPastaAplicacao.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

using namespace Qt::Literals::StringLiterals;

namespace Inicio {

QString PrepararPasta(const QString& aPasta)
{
    // Set before the folder is prepared, so everything that reads the variable later in this
    // process sees the same folder.
    qputenv("KARVO_HOME", QFile::encodeName(aPasta));
    try {
        PrepararPastaAplicacao(aPasta, [](const QString& aLinha) {
            // Each progress line goes to standard error, converted with the local 8-bit encoding.
            std::fprintf(stderr, "%s\n", aLinha.toLocal8Bit().constData());
        });
    } catch (const EKarvoDataException& e) {
        // Only the folder's own data exceptions become a returned message; any other exception
        // reaches the caller.
        return e.Mensagem();
    }
    return {};
}

TAquecimentoBanco::TAquecimentoBanco(const TconfigINI& aConfig, const QString& aPasta)
{
    // The future is taken and the promise started before either branch, so Pronto() always returns
    // a started future that can be waited on.
    QPromise<void> lPromessa;
    FPronto = lPromessa.future();
    lPromessa.start();
    const QString lBanco = aPasta + u"/bd.fdb"_s;
    if (aConfig.Conexao().Server() == u"LOCAL"_s && QFileInfo::exists(lBanco)) {
        // The move-only promise is moved into a shared pointer so the lambda can hold it by copy
        // and finish it once the engine reports ready.
        auto lCompartilhada = std::make_shared<QPromise<void>>(std::move(lPromessa));
        FThread = AquecerMotorEmbarcado(lBanco, [lCompartilhada] { lCompartilhada->finish(); });
    } else {
        // Server is not LOCAL or bd.fdb is absent: nothing is started, so the future finishes at
        // once.
        lPromessa.finish();
    }
}

TAquecimentoBanco::~TAquecimentoBanco()
{
    // A default std::thread (no engine started) is not joinable; destroying a joinable one would
    // terminate the program.
    if (FThread.joinable())
        FThread.join();
}

bool Conectar(TdtmDefault& aDtm, const TLog& aLog, const QString& aFalhaPreparo, bool* aParar)
{
    // Starts from the preparation failure so both texts reach the same box, separated by a blank
    // line.
    QString lFalha = aFalhaPreparo;
    bool lConectado = false;
    if (aParar)
        *aParar = false;
    try {
        aDtm.Conectar();
        lConectado = true;
    } catch (const EKarvoAtualizacaoBancoException& e) {
        // The upgrade failure is caught first and is the only case that sets *aParar.
        lFalha += (lFalha.isEmpty() ? QString() : u"\r\n\r\n"_s) + e.Mensagem();
        if (aParar)
            *aParar = true;
    } catch (const EKarvoDataException& e) {
        lFalha += (lFalha.isEmpty() ? QString() : u"\r\n\r\n"_s) + e.Mensagem();
    }
    // Neither the folder nor the connection failed: nothing is printed, logged or shown.
    if (lFalha.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", lFalha.toLocal8Bit().constData());
    try {
        aLog.Logar(lFalha);
    } catch (const EKarvoDataException& e) {
        // The log lives in the same folder; when it cannot be written
        // either, the box below says both.
        lFalha += u"\r\n\r\n"_s + e.Mensagem();
    }
    QMessageBox::critical(nullptr, u"Erro"_s,
                          (lConectado ? u"Não foi possível preparar a pasta da aplicação.\r\n\r\n"_s
                                      : u"Não foi possível abrir o banco de dados.\r\n\r\n"_s) +
                              lFalha);
    // True when connected even though a preparation failure was shown; in that case the box's
    // first line names the folder, not the database.
    return lConectado;
}

void ConectarAposExibir(const TAquecimentoBanco& aAquecimento, TdtmDefault& aDtm, const TLog& aLog,
                        const QString& aFalhaPreparo, QWidget& aJanela)
{
    // Always from the event loop: a future already finished runs its
    // continuation at once, before the loop would be there to end.
    QTimer::singleShot(0, &aJanela,
                       [lPronto = aAquecimento.Pronto(), &aDtm, &aLog, aFalhaPreparo, &aJanela]() mutable {
                           lPronto.then(&aJanela, [&aDtm, &aLog, aFalhaPreparo] {
                               bool parar = false;
                               Conectar(aDtm, aLog, aFalhaPreparo, &parar);
                               if (parar) {
                                   // A database of an earlier release that could not be
                                   // upgraded: the windows cannot work on it (the box
                                   // above said why).
                                   QCoreApplication::exit(1);
                                   return;
                               }
                               if (qEnvironmentVariableIsSet("KARVO_SAIR_APOS_INICIO")) {
                                   std::fputs("banco de dados conectado\n", stderr);
                                   std::fflush(stderr);
                                   QCoreApplication::exit(0);
                               }
                           });
                       });
}

void AgendarSaidaDeMedicao(QWidget& aJanela)
{
    if (!qEnvironmentVariableIsSet("KARVO_SAIR_APOS_INICIO"))
        return;
    QTimer::singleShot(0, &aJanela, [] {
        std::fputs("janela principal exibida\n", stderr);
        std::fflush(stderr);
    });
}

} // namespace Inicio
