/*
 * Builds a throw-away embedded database for window tests. The constructor writes config.ini,
 * creates the database file through the program's creation code, opens the data module on it and
 * hands the module to the TDB object; the instance is marked valid only when every step succeeds.
 * Exec and Valor run SQL with positional bindings on the module's connection. TQuandoModal polls
 * every 10 ms for an active modal window and runs its action at most once.
 */
#include "TBancoUI.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimerEvent>
#include <QUuid>
#include <QWidget>

#include "data/TCriadorBanco.h"
#include "data/TParametrosBanco.h"

using namespace Qt::Literals::StringLiterals;

TBancoUI::TBancoUI(const QString& aConfigExtra)
{
    PrepararMotorEmbarcado();
    const QString lPasta = FPasta.path();
    FProtecao = std::make_unique<TProtecaoDados>(lPasta + u"/chave.bin"_s);
    QFile lIni(lPasta + u"/config.ini"_s);
    // On any failure the constructor returns early with FFalha set and FValido false, leaving
    // FConfig and FDtm null. Dtm() and Config() must not be called then.
    if (!lIni.open(QIODevice::WriteOnly)) {
        FFalha = u"config.ini"_s;
        return;
    }
    lIni.write((u"[BANCO]\r\nSERVER=LOCAL\r\n"_s + aConfigExtra).toUtf8());
    lIni.close();
    TParametrosBanco lParametros;
    lParametros.Banco = lPasta + u"/bd.fdb"_s;
    try {
        TCriadorBanco::Criar(lParametros, false);
    } catch (const std::exception& e) {
        FFalha = QString::fromUtf8(e.what());
        return;
    }
    FConfig = std::make_unique<TconfigINI>(lPasta + u"/config.ini"_s);
    FDtm = std::make_unique<TdtmDefault>(FConfig.get(), FProtecao.get(), lPasta,
                                         u"ui-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Errors the module would show to the user are appended to Erros as "title|text".
    FDtm->ApresentarErro = [this](const QString& aTitulo, const QString& aTexto) {
        Erros.append(aTitulo + u'|' + aTexto);
    };
    FDB.SetConexao(FDtm.get());
    FValido = true;
}

// Destroys the data module explicitly, before FDB, which the implicit member destruction would
// otherwise destroy first.
TBancoUI::~TBancoUI()
{
    FDtm.reset();
}

bool TBancoUI::Exec(const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery lQuery(FDtm->Banco());
    if (!lQuery.prepare(aSQL)) {
        FFalha = lQuery.lastError().text();
        return false;
    }
    for (int i = 0; i < aValores.size(); ++i)
        lQuery.bindValue(i, aValores[i]);
    if (!lQuery.exec()) {
        FFalha = lQuery.lastError().text();
        return false;
    }
    return true;
}

// Returns an invalid QVariant on a prepare or exec error, or when no row comes back; unlike Exec,
// it leaves Falha unchanged.
QVariant TBancoUI::Valor(const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery lQuery(FDtm->Banco());
    lQuery.setForwardOnly(true);
    if (!lQuery.prepare(aSQL))
        return {};
    for (int i = 0; i < aValores.size(); ++i)
        lQuery.bindValue(i, aValores[i]);
    if (!lQuery.exec() || !lQuery.next())
        return {};
    return lQuery.value(0);
}

TQuandoModal::TQuandoModal(std::function<void(QWidget*)> aAcao, const QWidget* aIgnorar, int aLimiteMs)
    : FAcao(std::move(aAcao)), FIgnorar(aIgnorar), FRestante(aLimiteMs)
{
    FTimer = startTimer(10);
}

// Each tick takes 10 ms off the limit, so 5000 ms gives 500 ticks. A visible modal other than
// FIgnorar stops the timer before the action runs, so the action runs only once even if it opens
// another modal.
void TQuandoModal::timerEvent(QTimerEvent* aEvento)
{
    if (aEvento->timerId() != FTimer)
        return;
    FRestante -= 10;
    QWidget* lModal = QApplication::activeModalWidget();
    if (lModal && lModal != FIgnorar && lModal->isVisible()) {
        killTimer(FTimer);
        FExecutou = true;
        FAcao(lModal);
        return;
    }
    if (FRestante <= 0) {
        killTimer(FTimer);
        FExpirou = true;
    }
}
