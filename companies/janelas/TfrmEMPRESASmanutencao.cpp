/*
 * Builds the companies browse window on the default consulta form and adds an "Iniciar Emitente"
 * button that makes the selected company the current emitter. A record set over the whole empresa
 * table becomes the form's query, and the grid shows four captioned columns, with CNPJ and phone
 * formatted for display. Each Reiniciado from the record set lays out the grid again and refreshes
 * the button. Each EstadoAlterado refreshes the button too. Starting an emitter asks yes/no first,
 * and closes the window only when the emitter then has an ID of 1 or more.
 */
#include "companies/janelas/TfrmEMPRESASmanutencao.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "companies/TEmitenteClass.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "companies/janelas/TfrmEMPRESAScadastro.h"
#include "data/RecordSet.h"
#include "data/RecordSetModel.h"
#include "data/TdtmDefault.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The grid's columns: the column and its caption, in this order.
const QList<QPair<QString, QString>> cColunas = {
    {u"RAZAOSOCIAL"_s, u"Razão Social"_s},
    {u"CNPJ"_s, u"CNPJ"_s},
    {u"TELEFONE"_s, u"Telefone Fixo"_s},
    {u"RESPONSAVEL"_s, u"Responsável"_s},
};

} // namespace

TfrmEMPRESASmanutencao::TfrmEMPRESASmanutencao(QWidget* aParent) : TfrmDefaultConsulta(aParent)
{
    setObjectName(u"frmEMPRESASmanutencao"_s);
    setWindowTitle(u"Empresas/ Emitentes"_s);
    const TContextoEmpresas& lCtx = TContextoEmpresas::Atual();
    FqryEMPRESA = std::make_unique<RecordSet>(u"qryEMPRESA"_s, lCtx.Dtm);
    // While closed, SetSQL only stores the text. With no update table set, TabelaAtualizacao takes
    // it from the FROM of this statement, which gives EMPRESA.
    FqryEMPRESA->SetSQL(u"select * from empresa"_s);
    SetQryDefault(FqryEMPRESA.get());
    SetDtstabDefault(lCtx.Dtm->tabEMPRESA());
    FFormCadastro = TfrmDefaultCadastro::Classe<TfrmEMPRESAScadastro>();
    FTabelaNome = u"EMPRESAS"_s;
    FTabelaCpChave = u"ID_EMPRESA"_s;
    // No search: the statement has no WHERE, so the list holds every company.
    grpPesquisa->hide();

    SetFormatoColuna(u"CNPJ"_s, [](const QVariant& v, int) { return TFieldGetCPFCNPJFormat(v.toString()); });
    SetFormatoColuna(u"TELEFONE"_s, [](const QVariant& v, int) { return TFieldGetFoneFormat(v.toString()); });
    for (const auto& [lColuna, lTitulo] : cColunas)
        dtsDefault()->SetTitulo(lColuna, lTitulo);

    btnIniciarEmitente = new QPushButton(u"Iniciar Emitente"_s, this);
    btnIniciarEmitente->setObjectName(u"btnIniciarEmitente"_s);
    btnIniciarEmitente->setIcon(TIcones::Icone(u"go-jump"_s));
    btnIniciarEmitente->setToolTip(u"Selecionar Emitente marcado"_s);
    btnIniciarEmitente->setStatusTip(u"Selecionar Emitente marcado"_s);
    // Not auto-default, so taking focus does not make it the button that Enter presses.
    btnIniciarEmitente->setAutoDefault(false);
    // Beside the editing buttons, before the stretch that pushes "Sair" right.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto* lLinha = qobject_cast<QBoxLayout*>(layout()->itemAt(i)->layout());
            lLinha && lLinha->indexOf(btnAtualizar) >= 0)
            lLinha->insertWidget(lLinha->indexOf(btnAtualizar) + 1, btnIniciarEmitente);
    // Exceptions from IniciarEmitente go to TErroGeral::ExecutarProtegido instead of leaving the
    // slot.
    connect(btnIniciarEmitente, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { IniciarEmitente(); }); });
    // RecordSet emits Reiniciado from Fechar and from every Refiltrar, so the layout is redone
    // whenever rows are reset. AjustarGrid returns early while the set is closed.
    connect(FqryEMPRESA.get(), &RecordSet::Reiniciado, this, [this] {
        AjustarGrid();
        AtualizarIniciar();
    });
    connect(FqryEMPRESA.get(), &RecordSet::EstadoAlterado, this, [this] { AtualizarIniciar(); });
    // Sets the starting state. The button is disabled unless the set is already open with rows.
    AtualizarIniciar();
}

TfrmEMPRESASmanutencao::~TfrmEMPRESASmanutencao()
{
    // Runs in the destructor body, so FqryEMPRESA still exists here; members are destroyed after
    // this body.
    dbGrid->setModel(nullptr);
}

void TfrmEMPRESASmanutencao::AjustarGrid()
{
    if (!FqryEMPRESA->Ativo())
        return;
    const auto& lColunas = FqryEMPRESA->Colunas();
    for (int i = 0; i < int(lColunas.size()); ++i) {
        int lPosicao = -1;
        for (int j = 0; j < cColunas.size(); ++j)
            if (cColunas[j].first.compare(lColunas[i].Nome, Qt::CaseInsensitive) == 0)
                lPosicao = j;
        // Hides every result column that is not in cColunas. Names are compared without case.
        dbGrid->setColumnHidden(i, lPosicao < 0);
        // visualIndex is used because earlier moves have already shifted the sections.
        if (lPosicao >= 0)
            dbGrid->horizontalHeader()->moveSection(dbGrid->horizontalHeader()->visualIndex(i), lPosicao);
    }
    // Widths are 300 for the name and 150 for CNPJ and phone. A column missing from the result
    // gives -1 and is skipped.
    const int lRazao = FqryEMPRESA->IndiceColuna(u"RAZAOSOCIAL"_s);
    if (lRazao >= 0)
        dbGrid->setColumnWidth(lRazao, 300);
    for (const QString& c : {u"CNPJ"_s, u"TELEFONE"_s})
        if (const int i = FqryEMPRESA->IndiceColuna(c); i >= 0)
            dbGrid->setColumnWidth(i, 150);
}

void TfrmEMPRESASmanutencao::AtualizarIniciar()
{
    btnIniciarEmitente->setEnabled(FqryEMPRESA->Ativo() && FqryEMPRESA->RecordCount() > 0);
}

void TfrmEMPRESASmanutencao::IniciarEmitente()
{
    // Checks again for an open set with rows, because the method is public and can run without the
    // button.
    if (!FqryEMPRESA->Ativo() || FqryEMPRESA->RecordCount() == 0)
        return;
    QMessageBox lPergunta(QMessageBox::Question, u"Aviso!"_s,
                          u"Deseja inicar o Emitente selecionado ?\r\n\r\nEMITENTE: "_s +
                              FqryEMPRESA->Valor(u"RAZAOSOCIAL"_s).toString().trimmed(),
                          QMessageBox::Yes | QMessageBox::No, this);
    if (lPergunta.exec() != QMessageBox::Yes)
        return;
    TEmitenteClass* lEmitente = TContextoEmpresas::Atual().Emitente;
    lEmitente->IniciarEmitente(FqryEMPRESA->Valor(u"ID_EMPRESA"_s).toInt());
    // An ID below 1 means no emitter was started, so the window stays open.
    if (lEmitente->ID() < 1)
        return;
    // Closes through the Sair button, so whatever the form does on Sair runs.
    btnSair->click();
}
