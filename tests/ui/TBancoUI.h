#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include "data/TDB.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

class QWidget;

// An embedded database of its own for a window test, created in a temporary
// folder through the program's creation code, with a config.ini (SERVER=LOCAL)
// and a data module on it. Database errors shown by the module are collected
// in Erros instead of a message box.
class TBancoUI
{
public:
    explicit TBancoUI(const QString& aConfigExtra = {});
    ~TBancoUI();

    bool Valido() const { return FValido; }
    const QString& Falha() const { return FFalha; }
    QString Pasta() const { return FPasta.path(); }
    TdtmDefault& Dtm() { return *FDtm; }
    TconfigINI& Config() { return *FConfig; }
    TDB& DB() { return FDB; }

    // Runs a statement with bound positional values; false (and Falha) on error.
    bool Exec(const QString& aSQL, const QVariantList& aValores = {});
    // First column of the first row, or an invalid value on error.
    QVariant Valor(const QString& aSQL, const QVariantList& aValores = {});

    QStringList Erros;

private:
    QTemporaryDir FPasta;
    std::unique_ptr<TProtecaoDados> FProtecao;
    std::unique_ptr<TconfigINI> FConfig;
    std::unique_ptr<TdtmDefault> FDtm;
    TDB FDB;
    bool FValido = false;
    QString FFalha;
};

// Runs aAcao on the next modal window that becomes active (an editor, a
// message box), polling the event loop; used to answer modal windows that a
// test opens. Gives up after aLimiteMs and records it in Expirou().
class TQuandoModal : public QObject
{
public:
    explicit TQuandoModal(std::function<void(QWidget*)> aAcao, const QWidget* aIgnorar = nullptr,
                          int aLimiteMs = 5000);
    bool Executou() const { return FExecutou; }
    bool Expirou() const { return FExpirou; }

protected:
    void timerEvent(QTimerEvent* aEvento) override;

private:
    std::function<void(QWidget*)> FAcao;
    const QWidget* FIgnorar;
    int FRestante;
    int FTimer = 0;
    bool FExecutou = false;
    bool FExpirou = false;
};
