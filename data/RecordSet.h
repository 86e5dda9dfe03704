#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class IConexaoBanco;
class QSqlDatabase;
class TSchemaAdapter;

// One column of a record set. Columns of the update table carry the table's
// metadata (size in characters, required, key); columns that are not in the
// table (joins, expressions) and lookup columns are never written back.
struct TColuna
{
    QString Nome;
    QMetaType Tipo;
    int Tamanho = 0;          // characters, for text columns
    bool Obrigatorio = false; // required: checked by the before-store rules
    bool Chave = false;       // part of the update table's primary key
    bool TextoLongo = false;  // text blob
    bool Gravavel = false;    // exists in the update table
    bool Lookup = false;      // computed from another record set
};

enum class TEstadoRecordSet
{
    Fechado,
    Navegacao,
    Insercao,
    Edicao
};

enum class TAcaoAtualizacao
{
    Inserir,
    Alterar,
    Excluir
};

// A row the database refused while the cached changes were applied. A
// database-engine error has a native error code; other failures (a row
// changed by someone else) have none.
struct TErroAtualizacao
{
    QSqlError Erro;
    TAcaoAtualizacao Acao = TAcaoAtualizacao::Inserir;
    QString Tabela;
};

// A cached record set: a parameterised SELECT (named parameters, always
// bound) whose rows are kept in memory with a cursor, edited in the states
// browse / insert / edit, and written back later as one batch of inserts,
// updates and deletes (the change log) by ApplyUpdates or by a
// TSchemaAdapter that applies a whole master-detail tree in one transaction.
//
// Master-detail: a detail's SELECT has parameters named after its link
// columns. It shows the rows whose link columns equal the master's current
// row, fetching them the first time that master row becomes current, takes
// the link values on insert, follows a changed master key in the cache (the
// placeholder key of a new row replaced by its number just before saving)
// and drops the rows of a deleted master (the database cascades the delete).
//
// Errors: state misuse and before-store rules throw EKarvoDataException (the
// rule's own message); database errors while reading throw it with the
// driver's text; errors while applying go to the update-error hook.
class RecordSet : public QObject
{
    Q_OBJECT

public:
    using TEvento = std::function<void(RecordSet&)>;
    using TEventoErro = std::function<void(RecordSet&, const TErroAtualizacao&)>;
    using TTransformacao = std::function<QVariant(const QVariant&)>;

    RecordSet(const QString& aNome, IConexaoBanco* aConexao, QObject* aParent = nullptr);
    ~RecordSet() override;

    const QString& Nome() const { return FNome; }

    // --- statement ---
    void SetSQL(const QString& aSQL);
    const QString& SQL() const { return FSQL; }
    // Table written by the change log; by default the first name after FROM.
    void SetTabelaAtualizacao(const QString& aTabela);
    QString TabelaAtualizacao() const;
    void SetParametro(const QString& aNome, const QVariant& aValor);
    QVariant Parametro(const QString& aNome) const;
    // Rows are kept sorted by these columns (stable; new rows take their place when stored).
    void SetOrdem(const QStringList& aColunas);

    // --- master-detail ---
    // The link columns have the same name in master and detail.
    void SetMaster(RecordSet* aMaster, const QStringList& aColunasLigacao);
    RecordSet* Master() const { return FMaster; }
    const QStringList& ColunasLigacao() const { return FColunasLigacao; }
    const std::vector<RecordSet*>& Detalhes() const { return FDetalhes; }

    // Display-only column aCampo: the aColunaResultado of the row of aOrigem
    // whose aColunaChaveOrigem equals this row's aColunaChave.
    void AdicionarLookup(const QString& aCampo, const QString& aColunaChave, RecordSet* aOrigem,
                         const QString& aColunaChaveOrigem, const QString& aColunaResultado);

    // --- hooks ---
    TEvento AntesDeAbrir;  // bind parameters; may throw to stop the open
    TEvento NovoRegistro;  // fill the defaults of a new row
    TEvento AntesDeGravar; // validate the row; throwing keeps it in insert or edit state
    TEvento AposGravar;
    TEvento AposExcluir;
    TEventoErro ErroAtualizacao; // a row refused while applying
    // Applied to every value set into the column (e.g. keep only digits).
    void SetTransformacao(const QString& aColuna, TTransformacao aTransformacao);

    // --- reading in pages ---
    // With aLinhas > 0, a record set without a master reads its rows aLinhas
    // at a time, so that a long list shows its first rows at once: Abrir
    // reads the first page and LerMaisLinhas each next one (the statement,
    // which must begin with SELECT, runs again with FIRST and SKIP); moving
    // past the rows read reads the next pages, and Last and a Localizar that
    // does not find the row among those read read all the rest at once.
    // Rows another user adds or removes between two pages may show twice or
    // be missed until the record set is opened again. 0 (the default) reads
    // everything at once.
    void SetLinhasPorPagina(int aLinhas) { FLinhasPorPagina = aLinhas; }
    int LinhasPorPagina() const { return FLinhasPorPagina; }
    bool ExistemMaisLinhas() const { return FMaisLinhas; }
    // Reads the next page and appends its rows (LinhasAcrescentadas). Throws
    // EKarvoDataException on a database error.
    void LerMaisLinhas();
    // Reads every row not read yet, in one statement.
    void LerRestante();

    // --- opening ---
    // Opens the record set (and then its details). Throws on a database error.
    void Abrir();
    // Closes it and its details, discarding the cache.
    void Fechar();
    bool Ativo() const { return FEstado != TEstadoRecordSet::Fechado; }
    TEstadoRecordSet Estado() const { return FEstado; }

    // --- columns ---
    const std::vector<TColuna>& Colunas() const { return FColunas; }
    int IndiceColuna(const QString& aNome) const; // -1 when absent
    const TColuna& Coluna(const QString& aNome) const;
    void SetObrigatorio(const QString& aColuna, bool aObrigatorio);

    // --- cursor ---
    int RecordCount() const { return int(FVisiveis.size()); }
    int RecNo() const { return FCursor; } // 0-based, -1 when empty
    bool Vazio() const { return FVisiveis.empty(); }
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoverPara(int aLinha);
    // Moves to the first row whose column equals the value; false when none.
    bool Localizar(const QString& aColuna, const QVariant& aValor);

    // --- values ---
    QVariant Valor(const QString& aColuna) const;
    QVariant Valor(int aLinha, const QString& aColuna) const;
    // Needs insert or edit state. The value is converted to the column type.
    void SetValor(const QString& aColuna, const QVariant& aValor);

    // --- editing ---
    void Inserir(); // appends a new row and makes it current
    void Editar();
    void Gravar(); // runs AntesDeGravar, then keeps the row in the cache
    void Cancelar();
    void Excluir();

    // --- cached updates ---
    int AlteracoesPendentes() const;
    // Discards every pending change (inserted rows vanish, deleted ones return).
    void CancelarAtualizacoes();
    // Forgets the change log: the cache becomes what the database holds.
    void ConfirmarAtualizacoes();
    // Applies this record set's changes alone, in one transaction; returns
    // the number of rejected rows (0 or 1, all-or-nothing).
    int ApplyUpdates();

signals:
    void Reiniciado();              // opened, closed, re-filtered, rows added or removed
    void LinhaAlterada(int aLinha); // values of one visible row changed
    void CursorMovido(int aLinha);
    void EstadoAlterado(TEstadoRecordSet aEstado);
    // Rows aPrimeira..aUltima (visible positions) are about to be appended /
    // were appended by LerMaisLinhas.
    void AcrescentandoLinhas(int aPrimeira, int aUltima);
    void LinhasAcrescentadas(int aPrimeira, int aUltima);

private:
    friend class TSchemaAdapter;

    enum class TSituacao
    {
        Inalterada,
        Inserida,
        Modificada,
        Excluida
    };
    struct TLinha
    {
        std::vector<QVariant> Atual;
        std::vector<QVariant> Original; // the stored key the change log writes against
        std::vector<QVariant> Banco;    // what the database held when read; a cancel returns to it
        TSituacao Situacao = TSituacao::Inalterada;
        quint64 Sequencia = 0;
    };
    struct TLookupDef
    {
        QString Campo;
        QString ColunaChave;
        RecordSet* Origem;
        QString ColunaChaveOrigem;
        QString ColunaResultado;
    };

    void LerMetadados();
    // Appends the rows of the statement (of its next page when read in
    // pages) to the cache; returns how many it read.
    int Buscar(const QVariantMap& aParametrosLigacao, bool aRestante = false);
    void Acrescentar(std::size_t aAntes);
    void Sincronizar(); // follow the master's current row
    void Refiltrar(TLinha* aManter = nullptr);
    QVariantMap ValoresLigacao() const; // master's current link values
    bool Casa(const TLinha& aLinha, const QVariantMap& aFiltro) const;
    void PropagarChave(const QVariantMap& aAntigos, const QVariantMap& aNovos);
    void ExcluirEmCascata(const QVariantMap& aFiltro);
    void AtualizarDetalhes();
    void ExigirAtivo() const;
    void ExigirNavegacao() const;
    TLinha* LinhaAtual() const;
    QVariant Converter(const TColuna& aColuna, const QVariant& aValor) const;
    QVariant ValorLookup(const TLinha& aLinha, const TLookupDef& aLookup) const;
    void SetEstado(TEstadoRecordSet aEstado);
    std::vector<TLinha*> Pendentes(TSituacao aSituacao) const;
    // Runs one change against the database; returns false with aErro filled.
    bool AplicarLinha(QSqlDatabase& aBanco, TLinha& aLinha, TErroAtualizacao& aErro) const;

    QString FNome;
    IConexaoBanco* FConexao;
    QString FSQL;
    QString FTabela;
    QVariantMap FParametros;
    QStringList FOrdem;
    RecordSet* FMaster = nullptr;
    QStringList FColunasLigacao;
    std::vector<RecordSet*> FDetalhes;
    std::vector<TLookupDef> FLookups;
    std::map<QString, TTransformacao> FTransformacoes;
    std::map<QString, bool> FObrigatorioForcado;

    std::vector<TColuna> FColunas;
    QHash<QString, int> FIndices;
    std::vector<std::unique_ptr<TLinha>> FLinhas; // every cached row, deleted ones included
    std::vector<TLinha*> FVisiveis;
    QList<QVariantList> FChavesBuscadas; // master link values already fetched
    int FCursor = -1;
    bool FEof = true;
    bool FBof = true;
    TEstadoRecordSet FEstado = TEstadoRecordSet::Fechado;
    std::vector<QVariant> FAntesDaEdicao;
    quint64 FSequencia = 0;
    int FLinhasPorPagina = 0;
    int FLinhasLidas = 0; // rows read from the statement so far, when in pages
    bool FMaisLinhas = false;
};
