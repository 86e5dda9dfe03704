#pragma once
// The machine's zone for one test: servers and containers run in UTC, the
// manifest's zone is Brazil's.
#include <ctime>

#include <QByteArray>
#include <QtGlobal>

class TFusoDaMaquina
{
public:
    explicit TFusoDaMaquina(const char* aFuso)
        : FAntigo(qgetenv("TZ")), FTinha(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", aFuso);
        tzset();
    }
    ~TFusoDaMaquina()
    {
        if (FTinha)
            qputenv("TZ", FAntigo);
        else
            qunsetenv("TZ");
        tzset();
    }
    TFusoDaMaquina(const TFusoDaMaquina&) = delete;
    TFusoDaMaquina& operator=(const TFusoDaMaquina&) = delete;

private:
    QByteArray FAntigo;
    bool FTinha;
};
