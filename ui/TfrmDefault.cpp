/*
 * Base dialog for the application's windows. Constructing one installs a single Enter-as-Tab key
 * filter for the whole application. The dialog centres itself on the visible main window the first
 * time the program shows it, and it refuses to close until FFecharOK is true. It also joins the
 * selection fragments into an SQL condition. Each mask handler passes a line edit's text through a
 * TFormatacao live formatter and writes back the text and caret, and VincularMascara connects one
 * handler to textChanged.
 */
#include "ui/TfrmDefault.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QShowEvent>

#include "ui/TFormatacao.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Enter without Ctrl acts as Tab in every window of the system: the focused
// button is pressed, any other control hands the focus to the next one. The
// key never reaches the control. One filter on the application serves all
// windows; it only acts inside a TfrmDefault (message boxes and popups keep
// their own Enter).
class TEnterComoTab : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        // Returning false lets every other event continue untouched, Ctrl+Enter included.
        if (aEvento->type() != QEvent::KeyPress)
            return false;
        auto* lTecla = static_cast<QKeyEvent*>(aEvento);
        if (lTecla->key() != Qt::Key_Return && lTecla->key() != Qt::Key_Enter)
            return false;
        if (lTecla->modifiers() & Qt::ControlModifier)
            return false;
        auto* lWidget = qobject_cast<QWidget*>(aObjeto);
        // The application filter sees the event at each object it is sent to. Only the delivery
        // aimed at the focus widget is handled.
        if (!lWidget || lWidget != QApplication::focusWidget())
            return false;
        TfrmDefault* lForm = nullptr;
        // Walks up to the nearest TfrmDefault but stops at a window boundary. A separate window
        // opened from a form therefore keeps its own Enter.
        for (QWidget* w = lWidget; w; w = w->parentWidget()) {
            if ((lForm = qobject_cast<TfrmDefault*>(w)))
                break;
            if (w->isWindow())
                return false;
        }
        if (!lForm || !lForm->isEnabled())
            return false;
        // A focused button consumes Enter even when it is disabled, so the key never reaches it.
        // An enabled button is clicked.
        if (auto* lBotao = qobject_cast<QAbstractButton*>(lWidget)) {
            if (lBotao->isEnabled())
                lBotao->click();
            return true;
        }
        lForm->FocarProximoControle();
        return true;
    }
};

void InstalarEnterComoTab()
{
    // The QPointer empties if the filter dies with the application, so a form created under a
    // later application installs a new one. Nothing is installed before the application exists.
    static QPointer<TEnterComoTab> sFiltro;
    if (sFiltro || !qApp)
        return;
    sFiltro = new TEnterComoTab(qApp);
    qApp->installEventFilter(sFiltro);
}

void AplicarMascara(QLineEdit* aEdit, const TTextoMascara& aMascara)
{
    // Writing new text fires textChanged again, which re-enters the mask handler on text that is
    // already formatted. The caret is placed in every case.
    if (aEdit->text() != aMascara.Texto)
        aEdit->setText(aMascara.Texto);
    aEdit->setCursorPosition(aMascara.Cursor);
}

} // namespace

TfrmDefault::TfrmDefault(QWidget* aParent)
    : QDialog(aParent), FParamSelecao(std::make_unique<TParametrosSelecao>())
{
    InstalarEnterComoTab();
}

TfrmDefault::~TfrmDefault() = default;

QWidget* TfrmDefault::JanelaPrincipal()
{
    // Returns the first visible QMainWindow among the top-level widgets, in the order Qt returns
    // them.
    const auto lJanelas = QApplication::topLevelWidgets();
    for (QWidget* w : lJanelas)
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void TfrmDefault::CentralizarNaJanelaPrincipal()
{
    QRect lArea;
    // A form that is itself the main window, or that has none, centres on its screen's available
    // area instead. With neither, it stays where it is.
    if (QWidget* lPrincipal = JanelaPrincipal(); lPrincipal && lPrincipal != this)
        lArea = lPrincipal->frameGeometry();
    else if (QScreen* lTela = screen())
        lArea = lTela->availableGeometry();
    if (lArea.isEmpty())
        return;
    QRect lGeometria = frameGeometry();
    lGeometria.moveCenter(lArea.center());
    move(lGeometria.topLeft());
}

QString TfrmDefault::GetCondicaoSQL() const
{
    QString lCondicao;
    if (!FParamSelecao)
        return lCondicao;
    for (int i = 0; i < FParamSelecao->Count(); ++i)
        lCondicao += u"\r\nAND "_s + FParamSelecao->Item(i);
    return lCondicao;
}

void TfrmDefault::FocarProximoControle()
{
    focusNextPrevChild(true);
}

void TfrmDefault::done(int aResultado)
{
    // While FFecharOK is false, accept, reject and Escape all end here and the form stays open.
    if (!FFecharOK)
        return;
    QDialog::done(aResultado);
    // The list is freed only after a close goes through, which is why GetCondicaoSQL checks it for
    // null.
    FParamSelecao.reset();
}

void TfrmDefault::showEvent(QShowEvent* aEvento)
{
    QDialog::showEvent(aEvento);
    // Centring happens once, on the first show the application itself triggers. Shows coming from
    // the window system, and forms embedded as child widgets, keep their place.
    if (FPosicionado || aEvento->spontaneous() || !isWindow())
        return;
    FPosicionado = true;
    CentralizarNaJanelaPrincipal();
}

void TfrmDefault::closeEvent(QCloseEvent* aEvento)
{
    // Ignoring the event keeps the form open when it is closed from the title bar while FFecharOK
    // is false.
    if (!FFecharOK) {
        aEvento->ignore();
        return;
    }
    QDialog::closeEvent(aEvento);
}

void TfrmDefault::TEditMascaraCNPJ(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraCNPJ(aEdit->text()));
}

void TfrmDefault::TEditMascaraCPF(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraCPF(aEdit->text()));
}

void TfrmDefault::TEditMascaraCEP(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraCEP(aEdit->text()));
}

void TfrmDefault::TEditMascaraCPFCNPJ(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraCPFCNPJ(aEdit->text()));
}

void TfrmDefault::TEditMascaraCHAVE(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraChave(aEdit->text()));
}

void TfrmDefault::TEditMascaraTELEFONE(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraTELEFONE(aEdit->text()));
}

void TfrmDefault::TEditMascaraCEST(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraCEST(aEdit->text()));
}

void TfrmDefault::TEditMascaraIBPT(QLineEdit* aEdit)
{
    AplicarMascara(aEdit, TFormatacao::MascaraIBPT(aEdit->text()));
}

void TfrmDefault::VincularMascara(QLineEdit* aEdit, TMascara aMascara)
{
    // Each TMascara value maps to its TEditMascara handler.
    void (TfrmDefault::*lHandler)(QLineEdit*) = nullptr;
    switch (aMascara) {
    case TMascara::CNPJ:
        lHandler = &TfrmDefault::TEditMascaraCNPJ;
        break;
    case TMascara::CPF:
        lHandler = &TfrmDefault::TEditMascaraCPF;
        break;
    case TMascara::CEP:
        lHandler = &TfrmDefault::TEditMascaraCEP;
        break;
    case TMascara::CPFCNPJ:
        lHandler = &TfrmDefault::TEditMascaraCPFCNPJ;
        break;
    case TMascara::TELEFONE:
        lHandler = &TfrmDefault::TEditMascaraTELEFONE;
        break;
    case TMascara::CEST:
        lHandler = &TfrmDefault::TEditMascaraCEST;
        break;
    case TMascara::IBPT:
        lHandler = &TfrmDefault::TEditMascaraIBPT;
        break;
    case TMascara::CHAVE:
        lHandler = &TfrmDefault::TEditMascaraCHAVE;
        break;
    }
    // The connection belongs to this form and ends when the form is destroyed. Binding one edit
    // twice adds a second connection, so the formatter then runs twice per change.
    connect(aEdit, &QLineEdit::textChanged, this, [this, aEdit, lHandler] { (this->*lHandler)(aEdit); });
}

// The TFieldGet...Format methods forward to TFormatacao's display formatters unchanged, so the
// display rules live in one place.
QString TfrmDefault::TFieldGetFoneFormat(const QString& aValor)
{
    return TFormatacao::FormatoFone(aValor);
}

QString TfrmDefault::TFieldGetCPFCNPJFormat(const QString& aValor)
{
    return TFormatacao::FormatoCPFCNPJ(aValor);
}

QString TfrmDefault::TFieldGetIEFormat(const QString& aValor, const QString& aUF)
{
    return TFormatacao::FormatoIE(aValor, aUF);
}

QString TfrmDefault::TFieldGetNCMFormat(const QString& aValor)
{
    return TFormatacao::FormatoNCM(aValor);
}

QString TfrmDefault::TFieldGetCEPFormat(const QString& aValor)
{
    return TFormatacao::FormatoCEP(aValor);
}

QString TfrmDefault::TFieldGetCESTFormat(const QString& aValor)
{
    return TFormatacao::FormatoCEST(aValor);
}

QString TfrmDefault::TFieldGetCNAEFormat(const QString& aValor)
{
    return TFormatacao::FormatoCNAE(aValor);
}
