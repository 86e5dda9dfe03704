/*
 * Keeps one wait window in a function-local static slot. MostrarMensagemEspera either creates the
 * window or re-texts and re-shows the existing one; on creation it disables every other enabled
 * top-level window and records them in WindowsList. Each call then sizes the window to the text,
 * centres it, processes pending events once and may sleep. FecharMensagemEspera re-enables the
 * recorded windows that still exist, lifts the close guard and destroys the window. It is also
 * connected to aboutToQuit, once per process.
 */
#include "ui/TfrmMENSAGEMespera.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Width of the icon column. MostrarMensagemEspera also adds it into the width the text needs.
const int cLarguraIcone = 52;

// The single wait window of the process. It has no Qt parent on purpose: a
// child window would be disabled together with the windows it disables.
std::unique_ptr<TfrmMENSAGEMespera>& Slot()
{
    static std::unique_ptr<TfrmMENSAGEMespera> sJanela;
    return sJanela;
}

} // namespace

TfrmMENSAGEMespera::TfrmMENSAGEMespera()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"frmMENSAGEMespera"_s);
    setWindowTitle(u"Aguarde"_s);
    setAutoFillBackground(true);
    QPalette lPaleta = palette();
    lPaleta.setColor(QPalette::Window, Qt::white);
    lPaleta.setColor(QPalette::WindowText, Qt::black);
    setPalette(lPaleta);
    // The height is fixed here; the width is set again for each message by MostrarMensagemEspera.
    setFixedHeight(60);

    auto* lLayout = new QHBoxLayout(this);
    // Only a right margin is set, and MostrarMensagemEspera reads it back when computing the width
    // the label needs.
    lLayout->setContentsMargins(0, 0, 8, 0);
    lLayout->setSpacing(0);
    auto* lIcone = new QLabel(this);
    lIcone->setFixedWidth(cLarguraIcone);
    lIcone->setAlignment(Qt::AlignCenter);
    lIcone->setPixmap(TIcones::Icone(u"dialog-information"_s).pixmap(32, 32));
    lLayout->addWidget(lIcone);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(u"lblMensagem"_s);
    QFont lFonte = lblMensagem->font();
    lFonte.setPointSize(12);
    lblMensagem->setFont(lFonte);
    lblMensagem->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    lLayout->addWidget(lblMensagem, 1);
}

TfrmMENSAGEMespera::~TfrmMENSAGEMespera() = default;

void TfrmMENSAGEMespera::SetMensagem(const QString& aMensagem)
{
    lblMensagem->setText(aMensagem);
}

QString TfrmMENSAGEMespera::Mensagem() const
{
    return lblMensagem->text();
}

TfrmMENSAGEMespera* TfrmMENSAGEMespera::Atual()
{
    return Slot().get();
}

void TfrmMENSAGEMespera::closeEvent(QCloseEvent* aEvento)
{
    // Closing from the window system or the user is refused until FecharMensagemEspera sets
    // FPodeFechar.
    if (!FPodeFechar)
        aEvento->ignore();
}

void MostrarMensagemEspera(QWidget* aOwner, const QString& aMensagem, int aSegundos)
{
    auto& lJanela = Slot();
    // When the window already exists, the windows it disabled on creation stay disabled and no new
    // ones are collected; only the text and placement change.
    if (lJanela) {
        if (lJanela->isVisible())
            lJanela->hide();
        lJanela->SetMensagem(aMensagem);
        lJanela->show();
    } else {
        lJanela = std::make_unique<TfrmMENSAGEMespera>();
        // The slot outlives the application object: leave nothing behind at the end.
        static bool sLigado = false;
        if (!sLigado) {
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { FecharMensagemEspera(); });
            sLigado = true;
        }
        // Windows that were already disabled are skipped and not recorded, so closing the wait
        // window does not enable a window that something else had disabled.
        const auto lJanelas = QApplication::topLevelWidgets();
        for (QWidget* w : lJanelas) {
            if (w == lJanela.get() || !w->isEnabled())
                continue;
            w->setEnabled(false);
            lJanela->WindowsList.append(w);
        }
        lJanela->SetMensagem(aMensagem);
        lJanela->show();
    }

    // 8 pixels a character plus 110 fits ordinary text; a text of wide letters
    // (or a large font) gets the room it needs instead of being cut.
    const int lLargura = 8 * int(aMensagem.trimmed().size()) + 110;
    const int lNecessaria = lJanela->lblMensagem->sizeHint().width() + cLarguraIcone +
                            lJanela->layout()->contentsMargins().right();
    // Example: a 20-character trimmed text gives 8*20+110 = 270. If the label's size hint plus 52
    // plus the 8-pixel right margin is wider, that wider value is used.
    lJanela->setFixedWidth(std::max(lLargura, lNecessaria));
    lJanela->repaint();
    lJanela->raise();
    // With no owner and no screen, lArea keeps its default value and the window is centred on
    // that.
    QRect lArea;
    if (aOwner)
        lArea = aOwner->window()->frameGeometry();
    else if (QScreen* lTela = lJanela->screen())
        lArea = lTela->availableGeometry();
    QRect lGeometria = lJanela->frameGeometry();
    lGeometria.moveCenter(lArea.center());
    lJanela->move(lGeometria.topLeft());
    // One pass of the event loop lets the window show and paint. The optional sleep that follows
    // blocks the calling thread, so no events are handled during it.
    QApplication::processEvents();
    if (aSegundos > 0)
        QThread::sleep(aSegundos);
}

void FecharMensagemEspera()
{
    auto& lJanela = Slot();
    if (!lJanela)
        return;
    // Entries for windows destroyed meanwhile have become null through QPointer and are skipped.
    for (const QPointer<QWidget>& w : std::as_const(lJanela->WindowsList))
        if (w)
            w->setEnabled(true);
    lJanela->FPodeFechar = true;
    lJanela.reset();
}
