/*
 * Backs up and restores the database. The dialog reads the CONTROLE record set to show the last
 * backup moment, asks for a target .IBK file, runs TBackupBanco with its progress lines in the
 * caption, and closes after a successful run. Restaurar is static and works without the dialog: it
 * closes the open query window, leaves the current company, disconnects, prepares and verifies the
 * restore, asks for confirmation, then completes it and reconnects. Every outcome of either path
 * is shown in message boxes.
 */
#include "app/TfrmBACKUP.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TBackupBanco.h"
#include "data/TdtmDefault.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"
#include "ui/TfrmDefaultConsulta.h"
#include "ui/TfrmMENSAGEMespera.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool Perguntar(QWidget* aParent, const QString& aTitulo, const QString& aTexto)
{
    // No is the default button, so pressing Enter declines.
    QMessageBox lCaixa(QMessageBox::Question, aTitulo, aTexto, QMessageBox::Yes | QMessageBox::No, aParent);
    lCaixa.setDefaultButton(QMessageBox::No);
    return lCaixa.exec() == QMessageBox::Yes;
}

} // namespace

TfrmBACKUP::TfrmBACKUP(TdtmDefault* aDtm, QWidget* aParent) : TfrmDefaultClean(aParent), FDtm(aDtm)
{
    setObjectName(u"frmBACKUP"_s);
    setWindowTitle(u"Cópia de Segurança (Backup)"_s);

    auto* lGrade = new QGridLayout(Conteudo());
    auto* lFigura = new QLabel(Conteudo());
    lFigura->setPixmap(TIcones::Icone(u"drive-harddisk"_s).pixmap(64, 64));
    lGrade->addWidget(lFigura, 0, 0, 3, 1, Qt::AlignTop);
    lblTitulo = new QLabel(u"Cópia de Segurança do Banco de Dados ( Backup)"_s, Conteudo());
    QFont lFonte = lblTitulo->font();
    lFonte.setBold(true);
    lFonte.setPointSize(lFonte.pointSize() + 2);
    lblTitulo->setFont(lFonte);
    lGrade->addWidget(lblTitulo, 0, 1);
    lGrade->addWidget(new QLabel(u"Data do último processo de Backup"_s, Conteudo()), 1, 1);
    edtBACKUP_DATA = new QLineEdit(Conteudo());
    edtBACKUP_DATA->setObjectName(u"edtBACKUP_DATA"_s);
    edtBACKUP_DATA->setReadOnly(true);
    edtBACKUP_DATA->setMinimumWidth(
        edtBACKUP_DATA->fontMetrics().horizontalAdvance(u"00/00/0000 00:00:00"_s) + 24);
    lGrade->addWidget(edtBACKUP_DATA, 2, 1, Qt::AlignLeft);
    lGrade->setColumnStretch(1, 1);
    btnConfirmar->setIcon(TIcones::Icone(u"drive-harddisk"_s));

    // The record set lives as long as the dialog; the destructor closes it only when still active.
    FtabCONTROLE = std::make_unique<RecordSet>(u"tabCONTROLE"_s, FDtm);
    FtabCONTROLE->SetSQL(u"select * from controle"_s);
    FtabCONTROLE->Abrir();
    MostrarUltimoBackup();
}

TfrmBACKUP::~TfrmBACKUP()
{
    if (FtabCONTROLE && FtabCONTROLE->Ativo())
        FtabCONTROLE->Fechar();
}

void TfrmBACKUP::MostrarUltimoBackup()
{
    const QDateTime lData =
        FtabCONTROLE->Vazio() ? QDateTime() : FtabCONTROLE->Valor(u"BACKUP_DATA"_s).toDateTime();
    edtBACKUP_DATA->setText(lData.isValid() ? lData.toString(u"dd/MM/yyyy HH:mm:ss"_s) : QString());
}

void TfrmBACKUP::Confirmar()
{
    FDtm->cnx_BDBeforeConnect();
    const TParametrosBanco lBanco = FDtm->ParametrosBanco();

    QFileDialog lDialogo(this, u"Criar novo arquivo de backup"_s);
    lDialogo.setObjectName(u"dlgSalvarBackup"_s);
    lDialogo.setAcceptMode(QFileDialog::AcceptSave);
    lDialogo.setFileMode(QFileDialog::AnyFile);
    lDialogo.setNameFilter(u"Arquivos de backup (*.IBK)"_s);
    lDialogo.setDefaultSuffix(u"IBK"_s);
    // Replacing a file is asked below, in the system's own words.
    lDialogo.setOption(QFileDialog::DontConfirmOverwrite);
    lDialogo.setOption(QFileDialog::DontUseNativeDialog);
    // The proposed name is derived from today's date; the user can change it.
    lDialogo.selectFile(TBackupBanco::NomeProposto(QDate::currentDate()));
    // Cancelling, or accepting with no file selected, returns with nothing done and the dialog
    // still open.
    if (lDialogo.exec() != QDialog::Accepted || lDialogo.selectedFiles().isEmpty())
        return;
    const QString lArquivo = lDialogo.selectedFiles().constFirst();

    try {
        // The previous backup is kept until the new one is complete.
        if (QFile::exists(lArquivo) &&
            !Perguntar(this, u"Backup"_s, u"Arquivo já existe, deseja deleta-lo ?"_s))
            return;
        setWindowTitle(u"Iniciando backup."_s);
        setWindowTitle(u"Iniciando backup - Excluindo arquivo : "_s + lArquivo);
        QApplication::processEvents();

        // Each output line of the backup service becomes the caption; repaint and processEvents
        // keep the window drawn while the backup runs on this thread.
        TBackupBanco lBackup(lBanco, [this](const QString& aLinha) {
            setWindowTitle(u"Processando...: "_s + aLinha);
            repaint();
            QApplication::processEvents();
        });
        // A positive count does not stop the steps below: the run is registered, then reported as
        // failed through the exception.
        const int lErros = lBackup.Backup(lArquivo);
        setWindowTitle(QString(u"Backup finalizado."_s + lArquivo).trimmed());
        // Called before lErros is checked, so it also runs when the backup reported errors.
        TBackupBanco::RegistrarBackup(FDtm->Banco());
        if (lErros > 0)
            throw EKarvoDataException(u"O Backup foi efetuado com erros, favor efetuar novamente."_s);
    } catch (const std::exception& e) {
        // Reopened so the box shows whatever CONTROLE holds now, since the backup may have been
        // registered before the failure.
        FtabCONTROLE->Fechar();
        FtabCONTROLE->Abrir();
        MostrarUltimoBackup();
        QMessageBox::warning(this, u"Backup"_s,
                             u"Ocorreu erro ao efetuar o Backup\r\n"_s + TErroGeral::Mensagem(e));
        return;
    }
    QMessageBox::information(this, u"Aviso!"_s, u"Backup efetuado com sucesso!\r\n\r\nLocal: "_s + lArquivo);
    // Both flags are set before accept() so the base dialog sees a successful close.
    FFecharOK = true;
    FAlterado = true;
    accept();
}

void TfrmBACKUP::Restaurar(QWidget* aParent, TdtmDefault& aDtm, TEmitenteClass* aEmitente)
{
    QFileDialog lDialogo(aParent, u"Restaurar Cópia de Segurança"_s);
    lDialogo.setObjectName(u"dlgAbrirBackup"_s);
    lDialogo.setAcceptMode(QFileDialog::AcceptOpen);
    lDialogo.setFileMode(QFileDialog::ExistingFile);
    // Upper- and lower-case suffixes of both .IBK and .FBK are offered; the second filter lets any
    // file through.
    lDialogo.setNameFilters({u"Arquivos de backup (*.IBK *.ibk *.FBK *.fbk)"_s, u"Todos os arquivos (*)"_s});
    lDialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (lDialogo.exec() != QDialog::Accepted || lDialogo.selectedFiles().isEmpty())
        return;
    const QString lArquivo = lDialogo.selectedFiles().constFirst();

    aDtm.cnx_BDBeforeConnect();
    // Progress lines are ignored here; the callback only keeps the event loop turning.
    TBackupBanco lBackup(aDtm.ParametrosBanco(), [](const QString&) { QApplication::processEvents(); });
    // This program's own connection must not count as "another program".
    TfrmDefaultConsulta::DestruirAtual();
    // A null aEmitente is accepted; no company is left in that case.
    if (aEmitente)
        aEmitente->Clear();
    // Disconnected before the restore starts; the connection is reopened only on the success path
    // further down.
    aDtm.Desconectar();

    TRestauracaoPreparada lPreparada;
    try {
        // The wait message is closed on both paths, after success and in the handler.
        MostrarMensagemEspera(aParent, u"Restaurando e verificando a cópia de segurança..."_s);
        lPreparada = lBackup.PrepararRestauracao(lArquivo);
        FecharMensagemEspera();
    } catch (const std::exception& e) {
        FecharMensagemEspera();
        QMessageBox::warning(
            aParent, u"Restaurar Cópia de Segurança"_s,
            u"A cópia de segurança não foi restaurada; o banco de dados não foi alterado.\r\n\r\n"_s +
                TErroGeral::Mensagem(e));
        return;
    }

    // A backup whose date cannot be read is still offered, shown as "(data desconhecida)".
    const QString lData = lPreparada.DataBackup.isValid()
                              ? lPreparada.DataBackup.toString(u"dd/MM/yyyy HH:mm:ss"_s)
                              : u"(data desconhecida)"_s;
    if (!Perguntar(aParent, u"Confirmação"_s,
                   u"A cópia de segurança de %1 foi verificada.\r\n\r\nSubstituir o banco de dados atual por "
                   u"ela? O banco atual será guardado."_s.arg(lData))) {
        // Declining discards the prepared copy and returns without completing the restore.
        lBackup.DescartarRestauracao(lPreparada);
        return;
    }

    QString lGuardado;
    try {
        // Returns the place where the previous database was kept, which the final message shows.
        lGuardado = lBackup.ConcluirRestauracao(lPreparada);
    } catch (const std::exception& e) {
        // A failed completion also discards the prepared copy before reporting.
        lBackup.DescartarRestauracao(lPreparada);
        QMessageBox::warning(
            aParent, u"Restaurar Cópia de Segurança"_s,
            u"A cópia de segurança não foi restaurada; o banco de dados não foi alterado.\r\n\r\n"_s +
                TErroGeral::Mensagem(e));
        return;
    }
    // Reached only after ConcluirRestauracao succeeded; both earlier failure paths and the decline
    // return before this point.
    TErroGeral::ExecutarProtegido([&aDtm] { aDtm.Conectar(); });
    QMessageBox::information(
        aParent, u"Aviso!"_s,
        u"Banco de dados restaurado da cópia de %1.\r\n\r\nO banco anterior foi guardado em:\r\n%2"_s.arg(
            lData, lGuardado));
}
