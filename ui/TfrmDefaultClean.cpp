/*
 * Builds the standard confirm and cancel dialog: a content area that takes the spare height, above
 * a right-aligned panel holding the two buttons. Each click runs the virtual Confirmar or Cancelar
 * through the general error handler. The base versions only record the outcome in FAlterado and
 * allow closing before they accept or reject.
 */
#include "ui/TfrmDefaultClean.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/TErroGeral.h"
#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

TfrmDefaultClean::TfrmDefaultClean(QWidget* aParent) : TfrmDefault(aParent)
{
    FLayout = new QVBoxLayout(this);
    FConteudo = new QWidget(this);
    // A stretch factor of 1 gives the content widget all extra height, keeping the panel at its
    // natural size.
    FLayout->addWidget(FConteudo, 1);

    pnlComandos = new QFrame(this);
    pnlComandos->setObjectName(u"pnlComandos"_s);
    auto* lBotoes = new QHBoxLayout(pnlComandos);
    lBotoes->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes both buttons to the right edge.
    lBotoes->addStretch(1);
    btnConfirmar = new QPushButton(u"Confirmar"_s, pnlComandos);
    btnConfirmar->setObjectName(u"btnConfirmar"_s);
    btnConfirmar->setIcon(TIcones::Icone(u"document-save"_s));
    btnCancelar = new QPushButton(u"Cancelar"_s, pnlComandos);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setIcon(TIcones::Icone(u"process-stop"_s));
    // Enter belongs to the field navigation, never to an implicit default button.
    btnConfirmar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    lBotoes->addWidget(btnConfirmar);
    lBotoes->addWidget(btnCancelar);
    FLayout->addWidget(pnlComandos);

    // An error of a button's steps goes to the general error box; the window stays open.
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { Cancelar(); }); });
}

TfrmDefaultClean::~TfrmDefaultClean() = default;

void TfrmDefaultClean::Confirmar()
{
    // FFecharOK must be true before accept(), since done() refuses to close otherwise.
    FFecharOK = true;
    FAlterado = true;
    accept();
}

void TfrmDefaultClean::Cancelar()
{
    FAlterado = false;
    // Set before reject() for the same reason as in Confirmar.
    FFecharOK = true;
    reject();
}
