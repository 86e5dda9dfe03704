#include "app/TInicio.h"

#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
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
    qputenv("KARVO_HOME", QFile::encodeName(aPasta));
    try {
        PrepararPastaAplicacao(aPasta, [](const QString& aLinha) {
            std::fprintf(stderr, "%s\n", aLinha.toLocal8Bit().constData());
        });
    } catch (const EKarvoDataException& e) {
        return e.Mensagem();
    }
    return {};
}

TAquecimentoBanco::TAquecimentoBanco(const TconfigINI& aConfig, const QString& aPasta)
{
    const QString lBanco = aPasta + u"/bd.fdb"_s;
    if (aConfig.Conexao().Server() == u"LOCAL"_s && QFileInfo::exists(lBanco))
        FThread = AquecerMotorEmbarcado(lBanco);
}

TAquecimentoBanco::~TAquecimentoBanco()
{
    if (FThread.joinable())
        FThread.join();
}

bool Conectar(TdtmDefault& aDtm, const TLog& aLog, const QString& aFalhaPreparo)
{
    QString lFalha = aFalhaPreparo;
    bool lConectado = false;
    try {
        aDtm.Conectar();
        lConectado = true;
    } catch (const EKarvoDataException& e) {
        lFalha += (lFalha.isEmpty() ? QString() : u"\r\n\r\n"_s) + e.Mensagem();
    }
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
    return lConectado;
}

void AgendarSaidaDeMedicao(QWidget& aJanela)
{
    if (!qEnvironmentVariableIsSet("KARVO_SAIR_APOS_INICIO"))
        return;
    QTimer::singleShot(0, &aJanela, [] {
        std::fputs("janela principal exibida\n", stderr);
        std::fflush(stderr);
        QCoreApplication::exit(0);
    });
}

} // namespace Inicio
