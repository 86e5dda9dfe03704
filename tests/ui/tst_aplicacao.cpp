// The application object's event-loop guard: an error that escapes a handler
// reaches the general error box and the program goes on.
#include <QTest>
#include <QTimer>

#include "app/TAplicacao.h"
#include "data/EKarvoDataException.h"
#include "ui/TErroGeral.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Raises from its event handler, as a window's slot might.
class TLancador : public QObject
{
public:
    int Eventos = 0;

protected:
    bool event(QEvent* aEvento) override
    {
        if (aEvento->type() != QEvent::User)
            return QObject::event(aEvento);
        ++Eventos;
        if (Eventos == 1)
            throw EKarvoDataException(u"Erro com a função Máximo, paramentros informados."_s);
        throw std::runtime_error("falha sem mensagem própria");
    }
};

} // namespace

class tst_aplicacao : public QObject
{
    Q_OBJECT

private slots:
    void erroChegaNaCaixaGeral()
    {
        QStringList lMostradas;
        const auto lAnterior =
            TErroGeral::DefinirApresentador([&](const QString& aMensagem) { lMostradas.append(aMensagem); });
        TLancador lLancador;
        QEvent lEvento(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&lLancador, &lEvento));
        // Through the event loop too, and the loop keeps running afterwards.
        QCoreApplication::postEvent(&lLancador, new QEvent(QEvent::User));
        bool lContinuou = false;
        QTimer::singleShot(0, this, [&] { lContinuou = true; });
        QTRY_VERIFY(lContinuou);
        QCOMPARE(lLancador.Eventos, 2);
        QCOMPARE(lMostradas, (QStringList{u"Erro com a função Máximo, paramentros informados."_s,
                                          u"falha sem mensagem própria"_s}));
        TErroGeral::DefinirApresentador(lAnterior);
    }
};

int main(int argc, char** argv)
{
    TAplicacao lApp(argc, argv);
    tst_aplicacao lTeste;
    return QTest::qExec(&lTeste, argc, argv);
}

#include "tst_aplicacao.moc"
