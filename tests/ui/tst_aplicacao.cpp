// The application object's event-loop guard: an error that escapes a handler
// reaches the general error box and the program goes on.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/TAplicacao.h"
#include "data/EKarvoDataException.h"
#include "data/TTraducaoQt.h"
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

    // Qt's own texts (standard buttons, print, preview and page set-up
    // dialogs) come in Portuguese once the program installs Qt's translation.
    void textosDoQtEmPortugues_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<QString>("original");
        QTest::newRow("Sim") << u"QPlatformTheme"_s << u"&Yes"_s;
        QTest::newRow("Não") << u"QPlatformTheme"_s << u"&No"_s;
        QTest::newRow("Cancelar") << u"QPlatformTheme"_s << u"Cancel"_s;
        QTest::newRow("visualização") << u"QPrintPreviewDialog"_s << u"Print Preview"_s;
        QTest::newRow("configurar página") << u"QPrintPreviewDialog"_s << u"Page setup"_s;
        QTest::newRow("imprimir") << u"QPrintDialog"_s << u"Print"_s;
        QTest::newRow("papel") << u"QPageSetupWidget"_s << u"Paper"_s;
    }
    void textosDoQtEmPortugues()
    {
        QFETCH(QString, contexto);
        QFETCH(QString, original);
        QVERIFY(InstalarTraducaoQt());
        const QString traduzido =
            QCoreApplication::translate(contexto.toLatin1().constData(), original.toLatin1().constData());
        QVERIFY2(traduzido != original, qPrintable(traduzido));
        QMessageBox lCaixa;
        lCaixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(lCaixa.button(QMessageBox::Yes)->text(), u"&Sim"_s);
        QCOMPARE(lCaixa.button(QMessageBox::No)->text(), u"&Não"_s);
    }
};

int main(int argc, char** argv)
{
    TAplicacao lApp(argc, argv);
    tst_aplicacao lTeste;
    return QTest::qExec(&lTeste, argc, argv);
}

#include "tst_aplicacao.moc"
