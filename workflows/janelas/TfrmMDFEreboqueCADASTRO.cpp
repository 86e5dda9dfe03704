/*
 * Builds the trailer window over tabMDFE_REBOQUE. It lays out a form of line edits and two pickers
 * on the main page and binds each one to a column of the default record set. The two weights and
 * the cubic capacity go through decimal bindings, the licensing state through a UF binding, and
 * the rest through the base window's plain bindings. The window size is set last.
 */
#include "workflows/janelas/TfrmMDFEreboqueCADASTRO.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "data/RecordSet.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEreboqueCADASTRO::TfrmMDFEreboqueCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, aDtm->tabMDFE_REBOQUE(), aParent)
{
    setObjectName(u"frmMDFEreboqueCADASTRO"_s);
    setWindowTitle(u"Reboque"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* form = new QFormLayout(pagina);
    // Makes a named line edit on the page. A length of 0 skips setMaxLength, so the three measure
    // fields keep Qt's default maximum length.
    const auto edit = [pagina](const QString& aNome, int aTamanho) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(aNome);
        if (aTamanho > 0)
            e->setMaxLength(aTamanho);
        return e;
    };
    edtCodigoInterno = edit(u"edtCodigoInterno"_s, 10);
    edtPlaca = edit(u"edtPlaca"_s, 10);
    Maiusculas(edtPlaca);
    edtCapacidadeKG = edit(u"edtCapacidadeKG"_s, 0);
    edtTara = edit(u"edtTara"_s, 0);
    edtCapacidadeM3 = edit(u"edtCapacidadeM3"_s, 0);
    edtRenavam = edit(u"edtRenavam"_s, 15);
    cmbTipoCarroceria = new QComboBox(pagina);
    cmbTipoCarroceria->setObjectName(u"cmbTipoCarroceria"_s);
    // Each label stores the number beside it in ID_TIPO_RODADO, bound below: 0 for "Não Aplicável"
    // up to 5 for "Sider".
    Opcoes(cmbTipoCarroceria, {{u"Não Aplicável"_s, 0},
                               {u"Aberta"_s, 1},
                               {u"Fechada/Baú"_s, 2},
                               {u"Granelera"_s, 3},
                               {u"Porta-contêiner"_s, 4},
                               {u"Sider"_s, 5}});
    cmbUF = new QComboBox(pagina);
    cmbUF->setObjectName(u"cmbUF"_s);
    // The state picker is filled from aDtm; TVinculoUF below binds it to the UF column.
    Estados(cmbUF, aDtm);
    form->addRow(u"Código Interno do Veículo"_s, edtCodigoInterno);
    form->addRow(u"Placa*"_s, edtPlaca);
    form->addRow(u"Capacidade(KG)*"_s, edtCapacidadeKG);
    form->addRow(u"Tara(KG)*"_s, edtTara);
    form->addRow(u"Capacidade(M3)"_s, edtCapacidadeM3);
    form->addRow(u"RENAVAM"_s, edtRenavam);
    form->addRow(u"Tipo de Carroceria*"_s, cmbTipoCarroceria);
    form->addRow(u"UF de licenciamento do Veúculo"_s, cmbUF);

    RecordSet* dados = dtsDefault();
    Vincular(edtCodigoInterno, u"INTT"_s);
    Vincular(edtPlaca, u"PLACA"_s);
    // Capacity, tare and cubic capacity are bound as decimals over the default record set, not as
    // plain text.
    Vincular(std::make_unique<TVinculoDecimal>(dados, u"CAPKG"_s, edtCapacidadeKG));
    Vincular(std::make_unique<TVinculoDecimal>(dados, u"TARA"_s, edtTara));
    Vincular(std::make_unique<TVinculoDecimal>(dados, u"CAPM3"_s, edtCapacidadeM3));
    Vincular(edtRenavam, u"RENAVAN"_s);
    Vincular(cmbTipoCarroceria, u"ID_TIPO_RODADO"_s);
    Vincular(std::make_unique<TVinculoUF>(dados, u"UF"_s, cmbUF));
    resize(460, 330);
}
