#pragma once

#include <QStringList>

#include "ui/TfrmDefaultCadastro.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class RecordSet;
class TGradeRecordSet;
class TdtmMDFE;

// The manifest editor: main data, loading places and route, final state,
// traction vehicle, drivers and owner, trailers, CIOT codes, contracting
// parties, toll vouchers, unloading municipalities with their CT-e or NF-e,
// cargo insurance, totals, seals, download parties and additional
// information of one manifest of the current company.
//
// It edits the manifest row (tabMDFE of the manifest data module) and every
// child row in the record sets' cache; "Confirmar" checks the manifest and
// saves everything in one transaction (a new manifest draws its number
// then), "Cancelar" discards every change. A save the database refuses keeps
// the window open with everything typed, so the clerk can correct it and
// confirm again.
//
// The management window opens it through the framework:
//   TfrmDefaultCadastro::incluir(TfrmMDFEcadastro::Classe(dtm), u"ID_MDFE"_s)
//   TfrmDefaultCadastro::alterar(TfrmMDFEcadastro::Classe(dtm), u"ID_MDFE"_s, numero)
//   TfrmDefaultCadastro::excluir(TfrmMDFEcadastro::Classe(dtm), u"ID_MDFE"_s, numero)
// and reads Alterado and Identificador (the manifest number) of the result.
//
// Besides typing, NF-e and CT-e are added from their XML files (several at
// once), by a barcode reader in the key field (the row is added as soon as
// the 44 digits arrive and the field is ready for the next) and by pasting a
// list of keys; invalid and repeated keys are reported and skipped.
class TfrmMDFEcadastro : public TfrmDefaultCadastro
{
    Q_OBJECT

public:
    // aDtm is not owned and must outlive the window.
    explicit TfrmMDFEcadastro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
    ~TfrmMDFEcadastro() override;

    // The editor class for incluir / alterar / excluir.
    static TClasse Classe(TdtmMDFE* aDtm);

    // Enter in a document key field adds the key typed there and keeps the
    // focus for the next key, instead of moving on.
    void FocarProximoControle() override;

    // --- the quick entry of documents (CT-e when aCTe, else NF-e) ---
    // Adds the documents of the XML files (NF-e, CT-e or their processed
    // forms). Each file's key goes under the unloading municipality the
    // document names (added to the list when missing and in the final
    // state), or under the municipality chosen on the page when it names
    // none; its value and weight are added to the totals. Files that are not
    // such documents, keys of the other kind, invalid or already in the
    // manifest are reported and skipped. Returns the number of documents added.
    int ImportarArquivos(const QStringList& aArquivos, bool aCTe);
    // Adds each key of aTexto (one per line, or separated by commas,
    // semicolons or tabs; spaces and punctuation inside a key are ignored)
    // under the municipality chosen on the page. Returns the number added.
    int AdicionarChaves(const QString& aTexto, bool aCTe);
    // What the last quick entry reported (one line per skipped item).
    const QStringList& UltimoRelatorio() const { return FRelatorio; }

    // --- page "Principal" ---
    QLineEdit* edtModelo = nullptr;
    QLineEdit* edtNumero = nullptr;
    QLineEdit* edtSerie = nullptr;
    QComboBox* cmbTipoEmitente = nullptr;
    QComboBox* cmbModalidade = nullptr;
    QDateTimeEdit* edtDataEmissao = nullptr;
    QDateTimeEdit* edtDataInicioViagem = nullptr;
    QComboBox* cmbUFInicial = nullptr;
    QComboBox* cmbTipoTransportador = nullptr;
    QComboBox* cmbFormaEmissao = nullptr;
    QCheckBox* chkCarregaPosterior = nullptr;
    QComboBox* cmbCarregamentoUF = nullptr;
    QComboBox* cmbCarregamentoMunicipio = nullptr;
    QPushButton* btnCarregamentoIncluir = nullptr;
    QPushButton* btnCarregamentoExcluir = nullptr;
    TGradeRecordSet* grdCarregamento = nullptr;
    QComboBox* cmbPercursoUF = nullptr;
    QPushButton* btnPercursoIncluir = nullptr;
    QPushButton* btnPercursoExcluir = nullptr;
    TGradeRecordSet* grdPercurso = nullptr;
    QComboBox* cmbUFFinal = nullptr;

    // --- page "Rodoviário" ---
    QTabWidget* pageRodoviario = nullptr;
    QLineEdit* edtRNTRC = nullptr;
    QLineEdit* edtCodAgendaPorto = nullptr;
    QLineEdit* edtCodigoInterno = nullptr;
    QComboBox* cmbVeiculoUF = nullptr;
    QComboBox* cmbTipoCarroceria = nullptr;
    QComboBox* cmbTipoRodado = nullptr;
    QLineEdit* edtPlaca = nullptr;
    QLineEdit* edtCapacidadeKG = nullptr;
    QLineEdit* edtTara = nullptr;
    QLineEdit* edtCapacidadeM3 = nullptr;
    QLineEdit* edtRenavam = nullptr;
    QLineEdit* edtCondutorNome = nullptr;
    QLineEdit* edtCondutorCPF = nullptr;
    QPushButton* btnCondutorIncluir = nullptr;
    QPushButton* btnCondutorExcluir = nullptr;
    TGradeRecordSet* grdCondutores = nullptr;
    QCheckBox* chkProprietario = nullptr;
    QLineEdit* edtPropRNTRC = nullptr;
    QComboBox* cmbPropUF = nullptr;
    QLineEdit* edtPropCPFCNPJ = nullptr;
    QLineEdit* edtPropIE = nullptr;
    QLineEdit* edtPropRazaoSocial = nullptr;
    QComboBox* cmbPropTipo = nullptr;
    QPushButton* btnReboqueIncluir = nullptr;
    QPushButton* btnReboqueAlterar = nullptr;
    QPushButton* btnReboqueExcluir = nullptr;
    TGradeRecordSet* grdReboque = nullptr;
    QLineEdit* edtCIOT = nullptr;
    QLineEdit* edtCIOTDocumento = nullptr;
    QRadioButton* rbCIOTCPF = nullptr;
    QRadioButton* rbCIOTCNPJ = nullptr;
    QPushButton* btnCIOTIncluir = nullptr;
    QPushButton* btnCIOTExcluir = nullptr;
    TGradeRecordSet* grdCIOT = nullptr;
    QPushButton* btnContratanteIncluir = nullptr;
    QPushButton* btnContratanteAlterar = nullptr;
    QPushButton* btnContratanteExcluir = nullptr;
    TGradeRecordSet* grdContratantes = nullptr;
    QComboBox* cmbCategoriaVeicular = nullptr;
    QPushButton* btnValePedagioIncluir = nullptr;
    QPushButton* btnValePedagioAlterar = nullptr;
    QPushButton* btnValePedagioExcluir = nullptr;
    TGradeRecordSet* grdValePedagio = nullptr;
    QPushButton* btnPagamentoIncluir = nullptr;
    QPushButton* btnPagamentoAlterar = nullptr;
    QPushButton* btnPagamentoExcluir = nullptr;
    TGradeRecordSet* grdPagamentos = nullptr;

    // --- page "Produto Predominante" ---
    QComboBox* cmbTipoCarga = nullptr;
    QLineEdit* edtDescricaoProduto = nullptr;
    QLineEdit* edtGTIN = nullptr;
    QCheckBox* chkSemGTIN = nullptr;
    QLineEdit* edtNCM = nullptr;
    QGroupBox* grpLotacao = nullptr;
    QCheckBox* chkLotacao = nullptr;
    // A loading or unloading point of a full load: by CEP or by coordinates.
    struct TPontoLotacao
    {
        QGroupBox* grp = nullptr;
        QRadioButton* rbCEP = nullptr;
        QRadioButton* rbCoordenadas = nullptr;
        QLineEdit* edtCEP = nullptr;
        QLineEdit* edtLatitude = nullptr;
        QLineEdit* edtLongitude = nullptr;
    };
    TPontoLotacao pontoCarrega;
    TPontoLotacao pontoDescarrega;

    // --- page "Informações dos Documentos" ---
    QTabWidget* pageDocumentos = nullptr;
    QWidget* tabDescarregamento = nullptr;
    QWidget* tabCTe = nullptr;
    QWidget* tabNFe = nullptr;
    QComboBox* cmbDescarregamentoUF = nullptr;
    QComboBox* cmbDescarregamentoMunicipio = nullptr;
    QPushButton* btnDescarregamentoIncluir = nullptr;
    QPushButton* btnDescarregamentoExcluir = nullptr;
    TGradeRecordSet* grdDescarregamento = nullptr;
    // One set per document kind: [0] CT-e, [1] NF-e.
    struct TPaginaDocumento
    {
        QComboBox* cmbUF = nullptr;
        QComboBox* cmbMunicipio = nullptr;
        QLineEdit* edtChave = nullptr;
        QPushButton* btnImportarXML = nullptr;
        QPushButton* btnColarChaves = nullptr;
        QPushButton* btnIncluir = nullptr;
        QPushButton* btnAlterar = nullptr;
        QPushButton* btnExcluir = nullptr;
        QLabel* lblQuantidade = nullptr;
        TGradeRecordSet* grd = nullptr;
    };
    TPaginaDocumento pagCTe;
    TPaginaDocumento pagNFe;

    // --- page "Informações de Seguro da Carga" ---
    QPushButton* btnSeguroIncluir = nullptr;
    QPushButton* btnSeguroAlterar = nullptr;
    QPushButton* btnSeguroExcluir = nullptr;
    TGradeRecordSet* grdSeguros = nullptr;

    // --- page "Totalizadores" ---
    QLineEdit* edtValorTotal = nullptr;
    QComboBox* cmbUnidade = nullptr;
    QLineEdit* edtPesoBruto = nullptr;
    QLineEdit* edtLacre = nullptr;
    QPushButton* btnLacreIncluir = nullptr;
    QPushButton* btnLacreExcluir = nullptr;
    TGradeRecordSet* grdLacres = nullptr;
    QLineEdit* edtAutDownload = nullptr;
    QPushButton* btnAutDownloadIncluir = nullptr;
    QPushButton* btnAutDownloadExcluir = nullptr;
    TGradeRecordSet* grdAutDownload = nullptr;

    // --- page "Informações Adicionais" ---
    QPlainTextEdit* memContribuinte = nullptr;
    QPlainTextEdit* memFisco = nullptr;

    // The list "Incluir" / "Excluir" actions (also behind the buttons).
    void IncluirCarregamento();
    void IncluirPercurso();
    void IncluirDescarregamento();
    void IncluirCondutor();
    void IncluirLacre();
    void IncluirAutDownload();
    void IncluirCIOT();
    void IncluirDocumento(bool aCTe);

protected:
    void PosOnShow() override;
    void Confirmar() override;
    void Cancelar() override;

private:
    void CriarPrincipal();
    void CriarRodoviario();
    void CriarProdutoPredominante();
    void CriarDocumentos();
    TPaginaDocumento CriarPaginaDocumento(QWidget* aPagina, bool aCTe);
    void CriarSeguros();
    void CriarTotalizadores();
    void CriarAdicionais();
    void Conectar();

    // Stores a new manifest row in the cache and puts it back into edit
    // state, so that child rows can hang from it.
    void ArmazenarManifesto();
    bool ManifestoEditavel() const;
    void EditarManifesto();
    // Appends a row to aLista filled by aPreencher and stores it; any error
    // cancels the new row and is raised again.
    void AdicionarLinha(RecordSet* aLista, const std::function<void(RecordSet&)>& aPreencher);
    void Excluir(RecordSet* aLista, bool aEditarManifesto);

    void RegraProprietario();
    // The rules of the fields that follow others: owner, the read-only form
    // of emission, carregamento posterior, GTIN, full-load points.
    void RegrasCampos();
    void RegraCarregaPosterior();
    void RegraSemGTIN();
    void RegraLotacao();
    // The form (0 CEP, 1 coordinates) of a full-load point chosen: the other
    // form's columns are emptied.
    void FormaPonto(const TPontoLotacao& aPonto, const QString& aColunas, int aForma);
    void RegraTipoEmitente();
    void AtualizarBotoes();
    void LerMunicipiosCarregamento();
    void LerMunicipiosDescarregamento();
    void PreencherMunicipiosDocumento();
    void SincronizarMunicipioDocumento();
    void MostrarNumero();
    // After a refused "Confirmar": the manifest back in edit state.
    void Restaurar();
    void CIOTDocumento(bool aCPF);

    // The quick entry.
    RecordSet* Documentos(bool aCTe) const;
    TPaginaDocumento& Pagina(bool aCTe) { return aCTe ? pagCTe : pagNFe; }
    // Every key of that kind already in the manifest, whatever the municipality.
    QSet<QString> ChavesExistentes(bool aCTe) const;
    // Makes the unloading municipality aIBGE (of state aUF) current, adding it
    // when missing. Returns an empty text on success, else why it could not.
    QString MunicipioDescarga(int aIBGE, const QString& aUF);
    void InserirDocumento(bool aCTe, const QString& aChave);
    void Relatar(int aIncluidos, bool aCTe);
    void ChaveDigitada(bool aCTe);

    TdtmMDFE* FDtm;
    QStringList FRelatorio;
    bool FAtualizando = false;
};
