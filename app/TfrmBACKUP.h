#pragma once

#include <functional>
#include <memory>

#include "ui/TfrmDefaultClean.h"

class QLabel;
class QLineEdit;
class RecordSet;
class TEmitenteClass;
class TdtmDefault;

// The backup dialog: shows when the last backup was made (CONTROLE), asks
// for the target file and runs the database's own backup service, its
// output shown as the window's caption and written to the log beside the
// backup. A failed run keeps the previous backup of the same name and the
// dialog open; a good one records its moment and closes the dialog.
//
// Restaurar is the way back: a backup restored into a new database, checked,
// and put in place of the current one after the user confirmed its date.
class TfrmBACKUP : public TfrmDefaultClean
{
    Q_OBJECT

public:
    // aDtm must outlive the window.
    explicit TfrmBACKUP(TdtmDefault* aDtm, QWidget* aParent = nullptr);
    ~TfrmBACKUP() override;

    // Restores a backup the user picks in place of the database of aDtm. The
    // current company is left and aDtm's connection closed while the files
    // change places; it reconnects afterwards. Every outcome is shown in a
    // message box; nothing is raised.
    static void Restaurar(QWidget* aParent, TdtmDefault& aDtm, TEmitenteClass* aEmitente);

    RecordSet* tabCONTROLE() const { return FtabCONTROLE.get(); }
    QLabel* lblTitulo = nullptr;
    QLineEdit* edtBACKUP_DATA = nullptr;

protected:
    void Confirmar() override;

private:
    void MostrarUltimoBackup();

    TdtmDefault* FDtm;
    std::unique_ptr<RecordSet> FtabCONTROLE;
};
