#include "ServidorConsultas.h"

#include <csignal>

#include <QProcess>

#include "companies/TKarvoHTTP.h"

using namespace Qt::Literals::StringLiterals;

TServidorConsultas::TServidorConsultas() : FProcesso(std::make_unique<QProcess>())
{
    // Only standard output is read, so the child's errors go straight to the test's stderr.
    FProcesso->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcesso->start(u"/usr/bin/python3"_s,
                     {QStringLiteral(KARVO_SOURCE_DIR) + u"/tests/companies/data/servidor_consultas.py"_s,
                      QStringLiteral(KARVO_SOURCE_DIR) + u"/db/data"_s});
    if (!FProcesso->waitForStarted(10000))
        return;
    // Waits, up to 20 s per read, for a whole line; if nothing arrives, the port parses as 0 and
    // Ativo stays false.
    while (!FProcesso->canReadLine() && FProcesso->waitForReadyRead(20000)) {
    }
    FPorta = QString::fromUtf8(FProcesso->readLine()).trimmed().toInt();
}

TServidorConsultas::~TServidorConsultas()
{
    if (FProcesso->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(FProcesso->processId()), SIGTERM);
        FProcesso->waitForFinished(10000);
    }
}

QString TServidorConsultas::URL(const QString& aServico) const
{
    return u"http://127.0.0.1:%1/%2/"_s.arg(FPorta).arg(aServico);
}

void TServidorConsultas::Caso(const QString& aServico, const QString& aCaso)
{
    TKarvoHTTP h;
    h.HTTPPost(u"http://127.0.0.1:%1/controle?servico=%2&caso=%3"_s.arg(FPorta).arg(aServico, aCaso), "x");
}

void TServidorConsultas::Limpar()
{
    TKarvoHTTP h;
    h.HTTPPost(u"http://127.0.0.1:%1/controle/limpar"_s.arg(FPorta), "x");
}

QStringList TServidorConsultas::Registro()
{
    TKarvoHTTP h;
    h.IsUTF8 = true;
    h.HTTPGet(u"http://127.0.0.1:%1/registro"_s.arg(FPorta));
    QStringList l = h.RespHTTP();
    // Blank lines of the response are dropped, so an empty log yields an empty list.
    l.removeAll(QString());
    return l;
}

QString TServidorConsultas::ConfigINI() const
{
    return u"[CONSULTAS]\r\nCNPJ_URL_BRASILAPI=%1\r\nCNPJ_URL_CNPJWS=%2\r\nCNPJ_URL_RECEITAWS=%3\r\n"
           u"CEP_URL_VIACEP=%4\r\nCEP_URL_CEPABERTO=%5\r\nTIMEOUT=1500\r\n"_s.arg(
               URL(u"brasilapi"_s), URL(u"cnpjws"_s), URL(u"receitaws"_s), URL(u"viacep"_s),
               URL(u"cepaberto"_s));
}
