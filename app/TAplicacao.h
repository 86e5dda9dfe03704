#pragma once

#include <QApplication>

class TEmitenteClass;
class TdtmDefault;

// The desktop application object. Its event-loop guard hands every error
// that escapes a handler to the general error box instead of ending the
// program.
class TAplicacao : public QApplication
{
    Q_OBJECT

public:
    TAplicacao(int& argc, char** argv);

    bool notify(QObject* aReceptor, QEvent* aEvento) override;

    // Shows the messages of the headless objects in message boxes: database
    // errors of cached record sets ("Atenção!") and the notices of the
    // current company.
    static void InstalarApresentacao(TdtmDefault& aDtm, TEmitenteClass& aEmitente);
};
