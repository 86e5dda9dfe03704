/*
 * Keeps the rows of one SQL statement in memory and edits them as cached updates until
 * ApplyUpdates hands them to TSchemaAdapter. Column metadata comes from running the statement with
 * null parameters and from the Firebird system tables of the update table. FLinhas owns every
 * fetched or inserted row; FVisiveis is the filtered, sorted view that the cursor walks, rebuilt
 * by Refiltrar. A detail record set fetches the children of each master key once, filters on the
 * link columns, and follows its master's key changes and deletes. Each row keeps three copies:
 * Atual being edited, Original holding the stored key, and Banco as last confirmed.
 */
#include "data/RecordSet.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/EKarvoDataException.h"
#include "data/IConexaoBanco.h"
#include "data/TSchemaAdapter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Named parameters of a statement, in order of appearance, outside quotes.
QStringList NomesParametros(const QString& aSQL)
{
    QStringList nomes;
    bool aspas = false;
    for (qsizetype i = 0; i < aSQL.size(); ++i) {
        const QChar c = aSQL.at(i);
        // A quote flips the in-literal flag, so ':X' inside a string literal is not a parameter. A
        // doubled quote '' flips it twice and leaves the state unchanged.
        if (c == u'\'') {
            aspas = !aspas;
            continue;
        }
        // A colon at the end of the text yields nothing. So does a colon followed by a character
        // that cannot start a name (j stays at i + 1). Example: "where ID = :ID_EMPRESA" gives
        // ID_EMPRESA.
        if (aspas || c != u':' || i + 1 >= aSQL.size())
            continue;
        qsizetype j = i + 1;
        while (j < aSQL.size() && (aSQL.at(j).isLetterOrNumber() || aSQL.at(j) == u'_'))
            ++j;
        if (j > i + 1) {
            const QString nome = aSQL.mid(i + 1, j - i - 1);
            // A name used twice is listed only once, compared without case.
            if (!nomes.contains(nome, Qt::CaseInsensitive))
                nomes << nome;
            // Continues after the name: the loop's ++i lands on the first character that follows
            // it.
            i = j - 1;
        }
    }
    return nomes;
}

// Scans linearly because QVariantMap keys are case-sensitive. aAchou tells a key holding a null
// value apart from a missing key.
QVariant ProcurarSemCaixa(const QVariantMap& aMapa, const QString& aNome, bool* aAchou = nullptr)
{
    for (auto it = aMapa.cbegin(); it != aMapa.cend(); ++it)
        if (it.key().compare(aNome, Qt::CaseInsensitive) == 0) {
            if (aAchou)
                *aAchou = true;
            return it.value();
        }
    if (aAchou)
        *aAchou = false;
    return {};
}

// Two nulls are equal, and a null never equals a value. Values that QVariant::compare cannot order
// count as different.
bool Iguais(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

[[noreturn]] void ErroLeitura(const QString& aNome, const QSqlError& aErro)
{
    throw EKarvoDataException(u"Erro ao abrir \"%1\":\r\n%2"_s.arg(aNome, aErro.text()));
}

} // namespace

// The connection is not owned. Banco() is asked for again on each read.
RecordSet::RecordSet(const QString& aNome, IConexaoBanco* aConexao, QObject* aParent)
    : QObject(aParent), FNome(aNome), FConexao(aConexao)
{}

// Unlinks itself from its master's detail list and clears the master pointer of each detail, so
// neither side keeps a pointer to a destroyed object.
RecordSet::~RecordSet()
{
    if (FMaster)
        std::erase(FMaster->FDetalhes, this);
    for (RecordSet* d : FDetalhes)
        d->FMaster = nullptr;
}

void RecordSet::SetSQL(const QString& aSQL)
{
    // Closes first because the cached rows belong to the old statement. The column list is
    // cleared, and Abrir reads it again.
    if (Ativo())
        Fechar();
    FSQL = aSQL;
    FColunas.clear();
}

void RecordSet::SetTabelaAtualizacao(const QString& aTabela)
{
    // Stored in upper case, as LerMetadados compares it with relation names in the system tables.
    FTabela = aTabela.trimmed().toUpper();
    FColunas.clear();
}

QString RecordSet::TabelaAtualizacao() const
{
    if (!FTabela.isEmpty())
        return FTabela;
    // The first FROM followed by a plain identifier wins; a quoted name does not match this
    // pattern.
    static const QRegularExpression de(u"\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$]*)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = de.match(FSQL);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

void RecordSet::SetParametro(const QString& aNome, const QVariant& aValor)
{
    // Stored in upper case, and Buscar also looks names up without case.
    FParametros.insert(aNome.toUpper(), aValor);
}

QVariant RecordSet::Parametro(const QString& aNome) const
{
    return FParametros.value(aNome.toUpper());
}

void RecordSet::SetOrdem(const QStringList& aColunas)
{
    FOrdem = aColunas;
    // When open, sorts again at once and keeps the cursor on the same row.
    if (Ativo())
        Refiltrar(LinhaAtual());
}

void RecordSet::SetMaster(RecordSet* aMaster, const QStringList& aColunasLigacao)
{
    // Leaves the old master's detail list first, so the set is never a detail twice. The set is
    // neither reopened nor refiltered here.
    if (FMaster)
        std::erase(FMaster->FDetalhes, this);
    FMaster = aMaster;
    FColunasLigacao = aColunasLigacao;
    if (FMaster)
        FMaster->FDetalhes.push_back(this);
}

void RecordSet::AdicionarLookup(const QString& aCampo, const QString& aColunaChave, RecordSet* aOrigem,
                                const QString& aColunaChaveOrigem, const QString& aColunaResultado)
{
    // A lookup adds a column, so the column list must be read again.
    FLookups.push_back({aCampo, aColunaChave, aOrigem, aColunaChaveOrigem, aColunaResultado});
    FColunas.clear();
}

void RecordSet::SetTransformacao(const QString& aColuna, TTransformacao aTransformacao)
{
    FTransformacoes[aColuna.toUpper()] = std::move(aTransformacao);
}

// ---------------------------------------------------------------- opening

void RecordSet::LerMetadados()
{
    // Banco() throws EKarvoConexaoException when it cannot connect.
    QSqlDatabase banco = FConexao->Banco();
    FColunas.clear();
    FIndices.clear();

    // Column names and types come from the statement itself, run with every
    // parameter empty so that it returns no row.
    {
        QSqlQuery q(banco);
        q.setForwardOnly(true);
        // Prepare and exec failures become EKarvoDataException, naming this record set.
        if (!q.prepare(FSQL))
            ErroLeitura(FNome, q.lastError());
        for (const QString& p : NomesParametros(FSQL))
            q.bindValue(u":"_s + p, QVariant());
        if (!q.exec())
            ErroLeitura(FNome, q.lastError());
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            TColuna c;
            // Names are upper-cased, so every lookup through FIndices ignores case.
            c.Nome = r.fieldName(i).toUpper();
            c.Tipo = r.field(i).metaType();
            FColunas.push_back(c);
        }
    }

    // Without an update table, no column is Gravavel or Chave, and AplicarLinha has nothing to
    // write.
    const QString tabela = TabelaAtualizacao();
    if (!tabela.isEmpty()) {
        QSqlQuery q(banco);
        q.setForwardOnly(true);
        // Per table column, reads NOT NULL from the column or from its domain, the character
        // length, and the field type and sub-type. Type 261 with sub-type 1 is marked TextoLongo
        // and typed QString.
        q.prepare(u"SELECT TRIM(RF.RDB$FIELD_NAME), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                  u"COALESCE(F.RDB$CHARACTER_LENGTH, 0), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0) "
                  u"FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  u"WHERE RF.RDB$RELATION_NAME = :TABELA"_s);
        q.bindValue(u":TABELA"_s, tabela);
        if (!q.exec())
            ErroLeitura(FNome, q.lastError());
        while (q.next()) {
            const QString nome = q.value(0).toString();
            // Only result columns are touched. A table column the SELECT omits is ignored, and a
            // computed column stays not Gravavel, so INSERT and UPDATE never list it.
            for (auto& c : FColunas)
                if (c.Nome == nome) {
                    c.Gravavel = true;
                    c.Obrigatorio = q.value(1).toInt() != 0;
                    c.Tamanho = q.value(2).toInt();
                    c.TextoLongo = q.value(3).toInt() == 261 && q.value(4).toInt() == 1;
                    if (c.TextoLongo)
                        c.Tipo = QMetaType(QMetaType::QString);
                }
        }
        QSqlQuery k(banco);
        k.setForwardOnly(true);
        // Each segment of the primary key index marks its column as Chave. A composite key marks
        // several, and AplicarLinha joins them with AND.
        k.prepare(u"SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                  u"JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                  u"WHERE C.RDB$RELATION_NAME = :TABELA AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"_s);
        k.bindValue(u":TABELA"_s, tabela);
        if (!k.exec())
            ErroLeitura(FNome, k.lastError());
        while (k.next())
            for (auto& c : FColunas)
                if (c.Nome == k.value(0).toString())
                    c.Chave = true;
    }
    // Lookups come after the real columns, so the indexes of the query's own columns still match
    // q.value(i) in Buscar.
    for (const auto& l : FLookups) {
        TColuna c;
        c.Nome = l.Campo.toUpper();
        c.Tipo = QMetaType(QMetaType::QString);
        c.Lookup = true;
        FColunas.push_back(c);
    }
    // Flags forced by SetObrigatorio are applied last and override what the catalog said.
    for (const auto& [nome, obrigatorio] : FObrigatorioForcado)
        for (auto& c : FColunas)
            if (c.Nome == nome)
                c.Obrigatorio = obrigatorio;
    for (int i = 0; i < int(FColunas.size()); ++i)
        FIndices.insert(FColunas[i].Nome, i);
}

int RecordSet::Buscar(const QVariantMap& aParametrosLigacao, bool aRestante)
{
    QSqlQuery q(FConexao->Banco());
    q.setForwardOnly(true);
    // Only a set without a master reads in pages. A detail fetches all children of a master key at
    // once.
    const bool paginas = FLinhasPorPagina > 0 && !FMaster;
    QString sql = FSQL;
    if (paginas) {
        // "SELECT FIRST n SKIP m ...": the page size and position are the
        // record set's own numbers, bound like any value.
        const qsizetype inicio = sql.indexOf(u"SELECT"_s, 0, Qt::CaseInsensitive);
        if (inicio < 0)
            throw EKarvoDataException(u"\"%1\": a leitura em páginas exige um SELECT."_s.arg(FNome));
        // Inserts just past the first SELECT. Example: "select * from empresa" with 50 per page
        // and 100 already read becomes "select FIRST :KARVO_PAGINA SKIP :KARVO_SALTO * from
        // empresa", bound to 50 and 100. A call with aRestante drops FIRST and reads everything
        // after the skip.
        sql.insert(inicio + 6,
                   aRestante ? u" SKIP :KARVO_SALTO"_s : u" FIRST :KARVO_PAGINA SKIP :KARVO_SALTO"_s);
    }
    if (!q.prepare(sql))
        ErroLeitura(FNome, q.lastError());
    for (const QString& p : NomesParametros(sql)) {
        QVariant v;
        if (p == u"KARVO_PAGINA"_s) {
            v = FLinhasPorPagina;
        } else if (p == u"KARVO_SALTO"_s) {
            v = FLinhasLidas;
        } else {
            // A link value from the master wins over a parameter of the same name. A name found in
            // neither map is bound as null.
            bool achou = false;
            v = ProcurarSemCaixa(aParametrosLigacao, p, &achou);
            if (!achou)
                v = ProcurarSemCaixa(FParametros, p);
        }
        q.bindValue(u":"_s + p, v);
    }
    if (!q.exec())
        ErroLeitura(FNome, q.lastError());
    const int n = int(FColunas.size());
    int lidas = 0;
    while (q.next()) {
        ++lidas;
        auto linha = std::make_unique<TLinha>();
        // Lookup slots stay null; Valor computes them at read time through ValorLookup.
        linha->Atual.resize(n);
        for (int i = 0; i < n; ++i) {
            const TColuna& c = FColunas[i];
            if (c.Lookup)
                continue;
            QVariant v = q.value(i);
            // Text BLOB bytes are decoded as UTF-8.
            if (c.TextoLongo && !v.isNull())
                v = QString::fromUtf8(v.toByteArray());
            else if (v.typeId() == QMetaType::QString && !v.isNull()) {
                // CHAR columns come padded with spaces; the padding is not data.
                QString s = v.toString();
                qsizetype fim = s.size();
                // Only trailing spaces are cut; leading spaces stay.
                while (fim > 0 && s.at(fim - 1) == u' ')
                    --fim;
                s.truncate(fim);
                v = s;
            }
            linha->Atual[i] = v;
        }
        // All three copies start equal: no pending change, and the fetched values are the stored
        // key.
        linha->Original = linha->Atual;
        linha->Banco = linha->Atual;
        FLinhas.push_back(std::move(linha));
    }
    if (paginas) {
        FLinhasLidas += lidas;
        // A full page means more rows may follow: 50 per page with 50 read sets FMaisLinhas, while
        // 37 read clears it. After reading the rest, nothing remains.
        FMaisLinhas = !aRestante && lidas == FLinhasPorPagina;
    }
    return lidas;
}

void RecordSet::LerMaisLinhas()
{
    if (!Ativo() || !FMaisLinhas)
        return;
    // Buscar appends to FLinhas, and Acrescentar then shows only the rows from this index on.
    const std::size_t antes = FLinhas.size();
    Buscar({});
    Acrescentar(antes);
}

void RecordSet::LerRestante()
{
    if (!Ativo() || !FMaisLinhas)
        return;
    const std::size_t antes = FLinhas.size();
    Buscar({}, true);
    Acrescentar(antes);
}

void RecordSet::Acrescentar(std::size_t aAntes)
{
    if (FLinhas.size() == aAntes)
        return;
    // With an order set, new rows can belong anywhere, so the whole view is rebuilt and the cursor
    // kept.
    if (!FOrdem.isEmpty()) {
        Refiltrar(LinhaAtual());
        return;
    }
    // No filtering is needed: paged sets have no master, and fresh rows are never Excluida.
    // Example: 50 visible and 50 new announces rows 50 to 99 between the two signals.
    const int primeira = int(FVisiveis.size());
    const int ultima = primeira + int(FLinhas.size() - aAntes) - 1;
    emit AcrescentandoLinhas(primeira, ultima);
    for (std::size_t i = aAntes; i < FLinhas.size(); ++i)
        FVisiveis.push_back(FLinhas[i].get());
    if (FCursor < 0)
        FCursor = 0;
    FEof = false;
    emit LinhasAcrescentadas(primeira, ultima);
}

void RecordSet::Abrir()
{
    if (Ativo())
        return;
    // Runs before metadata is read, while the set is still closed.
    if (AntesDeAbrir)
        AntesDeAbrir(*this);
    LerMetadados();
    FLinhas.clear();
    FChavesBuscadas.clear();
    FLinhasLidas = 0;
    FMaisLinhas = false;
    FEstado = TEstadoRecordSet::Navegacao;
    // A detail fetches nothing here; Sincronizar fetches the children of the master's current row.
    if (!FMaster)
        Buscar({});
    Sincronizar();
    emit EstadoAlterado(FEstado);
    // Details open after the master, so they find its current row.
    for (RecordSet* d : FDetalhes)
        d->Abrir();
}

void RecordSet::Fechar()
{
    if (!Ativo())
        return;
    // Details close first, while this set is still open.
    for (RecordSet* d : FDetalhes)
        d->Fechar();
    FLinhas.clear();
    FVisiveis.clear();
    FChavesBuscadas.clear();
    FLinhasLidas = 0;
    FMaisLinhas = false;
    FCursor = -1;
    FEof = FBof = true;
    FEstado = TEstadoRecordSet::Fechado;
    emit Reiniciado();
    emit EstadoAlterado(FEstado);
}

QVariantMap RecordSet::ValoresLigacao() const
{
    QVariantMap valores;
    // Without a master the map is empty, and Casa lets every row through.
    if (!FMaster)
        return valores;
    for (const QString& c : FColunasLigacao)
        valores.insert(c.toUpper(), FMaster->Valor(c));
    return valores;
}

bool RecordSet::Casa(const TLinha& aLinha, const QVariantMap& aFiltro) const
{
    for (auto it = aFiltro.cbegin(); it != aFiltro.cend(); ++it) {
        const int i = IndiceColuna(it.key());
        // A filter key that is not a column of this set is skipped.
        if (i >= 0 && !Iguais(aLinha.Atual[i], it.value()))
            return false;
    }
    return true;
}

void RecordSet::Sincronizar()
{
    if (!Ativo())
        return;
    if (FMaster) {
        const TLinha* mestre = FMaster->LinhaAtual();
        // A master row that exists in the database may have children there;
        // fetch them the first time it becomes current.
        if (mestre && mestre->Situacao != TSituacao::Inserida) {
            const QVariantMap ligacao = ValoresLigacao();
            QVariantList chave; // in the order of the link columns, as everywhere else
            for (const QString& c : FColunasLigacao)
                chave << ligacao.value(c.toUpper());
            // Each link key is fetched once. Returning to a master row reuses the cached children,
            // with any unsaved changes to them.
            if (!FChavesBuscadas.contains(chave)) {
                FChavesBuscadas.append(chave);
                Buscar(ligacao);
            }
        }
    }
    Refiltrar();
}

void RecordSet::Refiltrar(TLinha* aManter)
{
    FVisiveis.clear();
    // With a master but no current master row, the view stays empty.
    const bool semMestre = FMaster && !FMaster->LinhaAtual();
    if (!semMestre) {
        const QVariantMap filtro = ValoresLigacao();
        // Excluida rows stay in FLinhas for writing but are never shown.
        for (const auto& l : FLinhas)
            if (l->Situacao != TSituacao::Excluida && Casa(*l, filtro))
                FVisiveis.push_back(l.get());
    }
    if (!FOrdem.isEmpty()) {
        std::vector<int> indices;
        // Order columns unknown to this set are skipped.
        for (const QString& c : FOrdem)
            if (const int i = IndiceColuna(c); i >= 0)
                indices.push_back(i);
        std::stable_sort(FVisiveis.begin(), FVisiveis.end(), [&](const TLinha* a, const TLinha* b) {
            for (int i : indices) {
                const QVariant& va = a->Atual[i];
                const QVariant& vb = b->Atual[i];
                // Nulls sort first. stable_sort keeps fetch order among equal rows.
                if (va.isNull() != vb.isNull())
                    return va.isNull();
                if (va.isNull())
                    continue;
                const auto ordem = QVariant::compare(va, vb);
                if (ordem == QPartialOrdering::Less)
                    return true;
                if (ordem == QPartialOrdering::Greater)
                    return false;
            }
            return false;
        });
    }
    // The cursor goes to the first row unless aManter is still visible.
    FCursor = FVisiveis.empty() ? -1 : 0;
    if (aManter)
        for (int i = 0; i < int(FVisiveis.size()); ++i)
            if (FVisiveis[i] == aManter)
                FCursor = i;
    FEof = FBof = FVisiveis.empty();
    emit Reiniciado();
    emit CursorMovido(FCursor);
    // Details follow the new current row.
    AtualizarDetalhes();
}

void RecordSet::AtualizarDetalhes()
{
    for (RecordSet* d : FDetalhes)
        d->Sincronizar();
}

// ---------------------------------------------------------------- columns

int RecordSet::IndiceColuna(const QString& aNome) const
{
    return FIndices.value(aNome.toUpper(), -1);
}

const TColuna& RecordSet::Coluna(const QString& aNome) const
{
    const int i = IndiceColuna(aNome);
    if (i < 0)
        throw EKarvoDataException(u"Campo \"%1\" não encontrado em \"%2\"."_s.arg(aNome, FNome));
    return FColunas[i];
}

void RecordSet::SetObrigatorio(const QString& aColuna, bool aObrigatorio)
{
    // Remembered so it also applies after the next LerMetadados.
    FObrigatorioForcado[aColuna.toUpper()] = aObrigatorio;
    if (const int i = IndiceColuna(aColuna); i >= 0)
        FColunas[i].Obrigatorio = aObrigatorio;
}

// ---------------------------------------------------------------- cursor

RecordSet::TLinha* RecordSet::LinhaAtual() const
{
    // Null when there is no current row, including when the view is empty.
    if (FCursor < 0 || FCursor >= int(FVisiveis.size()))
        return nullptr;
    return FVisiveis[FCursor];
}

void RecordSet::ExigirAtivo() const
{
    if (!Ativo())
        throw EKarvoDataException(u"\"%1\": o conjunto de dados está fechado."_s.arg(FNome));
}

void RecordSet::ExigirNavegacao() const
{
    ExigirAtivo();
    if (FEstado != TEstadoRecordSet::Navegacao)
        throw EKarvoDataException(
            u"\"%1\": grave ou cancele o registro em edição antes de continuar."_s.arg(FNome));
}

void RecordSet::MoverPara(int aLinha)
{
    ExigirAtivo();
    // Leaving the row saves a pending insert or edit first. A rule that throws stops the move.
    if (FEstado != TEstadoRecordSet::Navegacao)
        Gravar();
    // A target past the fetched rows reads pages until it exists or none remain.
    while (aLinha >= int(FVisiveis.size()) && FMaisLinhas)
        LerMaisLinhas();
    if (FVisiveis.empty()) {
        FEof = FBof = true;
        return;
    }
    // BOF and EOF record an attempt to step past an end. Next on the last row sets FEof and leaves
    // the cursor where it is.
    FBof = aLinha < 0;
    FEof = aLinha >= int(FVisiveis.size());
    const int nova = std::clamp(aLinha, 0, int(FVisiveis.size()) - 1);
    // No signal and no detail update when the row does not change.
    if (nova == FCursor)
        return;
    FCursor = nova;
    emit CursorMovido(FCursor);
    AtualizarDetalhes();
}

void RecordSet::First()
{
    MoverPara(0);
    // Set after the move, because MoverPara(0) leaves FBof false.
    FBof = true;
}

void RecordSet::Last()
{
    // Reads every page, so the row reached is the real last one.
    LerRestante();
    MoverPara(RecordCount() - 1);
    FEof = true;
}

void RecordSet::Next()
{
    MoverPara(FCursor + 1);
}

void RecordSet::Prior()
{
    MoverPara(FCursor - 1);
}

bool RecordSet::Localizar(const QString& aColuna, const QVariant& aValor)
{
    const int c = IndiceColuna(aColuna);
    if (c < 0)
        return false;
    // The target is converted to the column type, so "7" matches an integer 7. A value that cannot
    // be converted throws.
    const QVariant alvo = Converter(FColunas[c], aValor);
    int i = 0;
    // Scans the loaded rows, then reads the rest and continues from i. A second pass runs only if
    // LerRestante added rows.
    do {
        for (; i < int(FVisiveis.size()); ++i)
            if (Iguais(FVisiveis[i]->Atual[c], alvo)) {
                MoverPara(i);
                return true;
            }
        // Read in pages: the row may be further on.
        LerRestante();
    } while (i < int(FVisiveis.size()));
    return false;
}

// ---------------------------------------------------------------- values

QVariant RecordSet::ValorLookup(const TLinha& aLinha, const TLookupDef& aLookup) const
{
    const int chave = IndiceColuna(aLookup.ColunaChave);
    // An unknown column, a missing or closed origin, or a null key all give null.
    if (chave < 0 || !aLookup.Origem || !aLookup.Origem->Ativo())
        return {};
    const RecordSet& o = *aLookup.Origem;
    const int co = o.IndiceColuna(aLookup.ColunaChaveOrigem);
    const int cr = o.IndiceColuna(aLookup.ColunaResultado);
    if (co < 0 || cr < 0 || aLinha.Atual[chave].isNull())
        return {};
    // Searches the origin's visible rows, so the origin's own filter applies. The first match
    // wins.
    for (const TLinha* l : o.FVisiveis)
        if (Iguais(l->Atual[co], aLinha.Atual[chave]))
            return l->Atual[cr];
    return {};
}

QVariant RecordSet::Valor(int aLinha, const QString& aColuna) const
{
    // A row out of range gives null, while an unknown column throws.
    if (aLinha < 0 || aLinha >= int(FVisiveis.size()))
        return {};
    const int c = IndiceColuna(aColuna);
    if (c < 0)
        throw EKarvoDataException(u"Campo \"%1\" não encontrado em \"%2\"."_s.arg(aColuna, FNome));
    if (FColunas[c].Lookup) {
        for (const auto& l : FLookups)
            if (l.Campo.compare(aColuna, Qt::CaseInsensitive) == 0)
                return ValorLookup(*FVisiveis[aLinha], l);
    }
    return FVisiveis[aLinha]->Atual[c];
}

QVariant RecordSet::Valor(const QString& aColuna) const
{
    // With no current row, an unknown column still throws while open, and a known one gives null.
    // While closed, every name gives null.
    if (FCursor < 0) {
        if (IndiceColuna(aColuna) < 0 && Ativo())
            throw EKarvoDataException(u"Campo \"%1\" não encontrado em \"%2\"."_s.arg(aColuna, FNome));
        return {};
    }
    return Valor(FCursor, aColuna);
}

QVariant RecordSet::Converter(const TColuna& aColuna, const QVariant& aValor) const
{
    // Null stays null, and a column of unknown type takes the value as it is.
    if (aValor.isNull() || !aColuna.Tipo.isValid())
        return aValor.isNull() ? QVariant() : aValor;
    // Empty text becomes null for a non-text column, so a cleared edit box stores NULL instead of
    // failing conversion.
    if (aValor.typeId() == QMetaType::QString && aValor.toString().isEmpty() &&
        aColuna.Tipo.id() != QMetaType::QString)
        return {};
    if (aValor.metaType() == aColuna.Tipo)
        return aValor;
    QVariant v = aValor;
    if (!v.convert(aColuna.Tipo))
        throw EKarvoDataException(
            u"O valor \"%1\" não é válido para o campo \"%2\"."_s.arg(aValor.toString(), aColuna.Nome));
    return v;
}

void RecordSet::SetValor(const QString& aColuna, const QVariant& aValor)
{
    ExigirAtivo();
    if (FEstado != TEstadoRecordSet::Insercao && FEstado != TEstadoRecordSet::Edicao)
        throw EKarvoDataException(u"\"%1\": o registro não está em edição ou inclusão."_s.arg(FNome));
    const int c = IndiceColuna(aColuna);
    if (c < 0)
        throw EKarvoDataException(u"Campo \"%1\" não encontrado em \"%2\"."_s.arg(aColuna, FNome));
    if (FColunas[c].Lookup)
        throw EKarvoDataException(u"O campo \"%1\" é somente leitura."_s.arg(aColuna));
    QVariant v = aValor;
    // The transformation sees the raw value, before it is converted to the column type.
    if (auto it = FTransformacoes.find(FColunas[c].Nome); it != FTransformacoes.end())
        v = it->second(v);
    LinhaAtual()->Atual[c] = Converter(FColunas[c], v);
    emit LinhaAlterada(FCursor);
}

// ---------------------------------------------------------------- editing

void RecordSet::SetEstado(TEstadoRecordSet aEstado)
{
    FEstado = aEstado;
    emit EstadoAlterado(aEstado);
}

void RecordSet::Inserir()
{
    ExigirAtivo();
    // A pending insert or edit is saved before the new row starts.
    if (FEstado != TEstadoRecordSet::Navegacao)
        Gravar();
    if (FMaster && !FMaster->LinhaAtual())
        throw EKarvoDataException(u"\"%1\": não há registro mestre para incluir o detalhe."_s.arg(FNome));
    auto linha = std::make_unique<TLinha>();
    linha->Atual.resize(FColunas.size());
    linha->Situacao = TSituacao::Inserida;
    // The detail takes its link columns from the master's current row.
    const QVariantMap ligacao = ValoresLigacao();
    for (auto it = ligacao.cbegin(); it != ligacao.cend(); ++it)
        if (const int i = IndiceColuna(it.key()); i >= 0)
            linha->Atual[i] = it.value();
    TLinha* nova = linha.get();
    FLinhas.push_back(std::move(linha));
    // Added at the end of the view regardless of order; Gravar places it later.
    FVisiveis.push_back(nova);
    FCursor = int(FVisiveis.size()) - 1;
    FEof = FBof = false;
    FAntesDaEdicao.clear();
    FEstado = TEstadoRecordSet::Insercao;
    emit Reiniciado();
    emit CursorMovido(FCursor);
    AtualizarDetalhes();
    // NovoRegistro can fill defaults. If it throws, the new row is removed and the exception goes
    // on.
    if (NovoRegistro) {
        try {
            NovoRegistro(*this);
        } catch (...) {
            Cancelar();
            throw;
        }
    }
    emit EstadoAlterado(FEstado);
    emit LinhaAlterada(FCursor);
}

void RecordSet::Editar()
{
    ExigirAtivo();
    // Calling it while already editing keeps the first snapshot.
    if (FEstado == TEstadoRecordSet::Insercao || FEstado == TEstadoRecordSet::Edicao)
        return;
    TLinha* linha = LinhaAtual();
    if (!linha)
        throw EKarvoDataException(u"\"%1\": não há registro para alterar."_s.arg(FNome));
    FAntesDaEdicao = linha->Atual;
    SetEstado(TEstadoRecordSet::Edicao);
}

void RecordSet::Gravar()
{
    ExigirAtivo();
    if (FEstado != TEstadoRecordSet::Insercao && FEstado != TEstadoRecordSet::Edicao)
        return;
    TLinha* linha = LinhaAtual();
    if (AntesDeGravar)
        AntesDeGravar(*this); // a rule that throws leaves the row in insert or edit state

    if (FEstado == TEstadoRecordSet::Edicao) {
        // An unchanged edit leaves the row as it was. A row still Inserida stays Inserida and is
        // written by a single INSERT.
        if (linha->Atual != FAntesDaEdicao) {
            if (linha->Situacao == TSituacao::Inalterada)
                linha->Situacao = TSituacao::Modificada;
            // Sequencia orders the writes, and Pendentes sorts by it.
            linha->Sequencia = ++FSequencia;
            // A changed link value moves the children along with the row.
            for (RecordSet* d : FDetalhes) {
                QVariantMap antigos;
                QVariantMap novos;
                // Compares only the link columns each detail uses. Changing ID_EMPRESA from 5 to 9
                // moves the detail rows with 5 to 9.
                for (const QString& c : d->FColunasLigacao) {
                    const int i = IndiceColuna(c);
                    antigos.insert(c.toUpper(), FAntesDaEdicao[i]);
                    novos.insert(c.toUpper(), linha->Atual[i]);
                }
                if (antigos != novos)
                    d->PropagarChave(antigos, novos);
            }
        }
    } else {
        linha->Sequencia = ++FSequencia;
    }
    FAntesDaEdicao.clear();
    const bool inserida = FEstado == TEstadoRecordSet::Insercao;
    FEstado = TEstadoRecordSet::Navegacao;
    if (inserida && FOrdem.isEmpty() && !FVisiveis.empty() && FVisiveis.back() == linha &&
        Casa(*linha, ValoresLigacao())) {
        // A new row without an order stays where Inserir put it, the last
        // visible one: no need to filter every cached row again (a list of
        // thousands of documents is filled one row at a time).
        emit Reiniciado();
        emit CursorMovido(FCursor);
        AtualizarDetalhes();
    } else {
        // Refiltering keeps the row current. It can move by the sort order, or leave the view if
        // it no longer matches the master.
        Refiltrar(linha);
    }
    emit EstadoAlterado(FEstado);
    // Runs after the state is back to Navegacao.
    if (AposGravar)
        AposGravar(*this);
}

void RecordSet::Cancelar()
{
    ExigirAtivo();
    TLinha* linha = LinhaAtual();
    if (FEstado == TEstadoRecordSet::Insercao) {
        // A cancelled insert disappears from the cache, and the cursor goes back to the first row.
        std::erase(FVisiveis, linha);
        std::erase_if(FLinhas, [&](const auto& l) { return l.get() == linha; });
        FEstado = TEstadoRecordSet::Navegacao;
        Refiltrar();
        emit EstadoAlterado(FEstado);
        return;
    }
    if (FEstado == TEstadoRecordSet::Edicao) {
        // Restores the snapshot taken by Editar.
        linha->Atual = FAntesDaEdicao;
        FAntesDaEdicao.clear();
        SetEstado(TEstadoRecordSet::Navegacao);
        emit LinhaAlterada(FCursor);
    }
}

void RecordSet::Excluir()
{
    ExigirAtivo();
    // Deleting an unsaved insert just cancels it.
    if (FEstado == TEstadoRecordSet::Insercao) {
        Cancelar();
        return;
    }
    // An edit is undone first, so the delete uses the row's unedited values.
    if (FEstado == TEstadoRecordSet::Edicao)
        Cancelar();
    TLinha* linha = LinhaAtual();
    if (!linha)
        throw EKarvoDataException(u"\"%1\": não há registro para excluir."_s.arg(FNome));

    // The database deletes the children of a stored row by cascade; in the
    // cache they simply go away with it.
    for (RecordSet* d : FDetalhes) {
        // Children are found by the row's current link values.
        QVariantMap filtro;
        for (const QString& c : d->FColunasLigacao)
            filtro.insert(c.toUpper(), linha->Atual[IndiceColuna(c)]);
        d->ExcluirEmCascata(filtro);
    }
    // An unsaved row is simply dropped. A stored row is kept as Excluida so a DELETE can be
    // written.
    if (linha->Situacao == TSituacao::Inserida) {
        std::erase_if(FLinhas, [&](const auto& l) { return l.get() == linha; });
    } else {
        linha->Atual = linha->Original; // a delete is by the stored key
        linha->Situacao = TSituacao::Excluida;
        linha->Sequencia = ++FSequencia;
    }
    const int posicao = FCursor;
    Refiltrar();
    // The cursor keeps its position, or goes to the new last row when the last one was deleted.
    if (!FVisiveis.empty())
        MoverPara(std::min(posicao, int(FVisiveis.size()) - 1));
    if (AposExcluir)
        AposExcluir(*this);
}

void RecordSet::PropagarChave(const QVariantMap& aAntigos, const QVariantMap& aNovos)
{
    if (!Ativo())
        return;
    for (auto& l : FLinhas) {
        // Rows matching the old link values get the new ones.
        if (!Casa(*l, aAntigos))
            continue;
        for (auto it = aNovos.cbegin(); it != aNovos.cend(); ++it) {
            const int i = IndiceColuna(it.key());
            if (i < 0)
                continue;
            l->Atual[i] = it.value();
            // The database cascades the key update to stored children before
            // their own changes are applied, so their stored key moves too.
            if (l->Situacao != TSituacao::Inserida)
                l->Original[i] = it.value();
        }
    }
    // Fetched keys are renamed as well, so the master row under its new key counts as fetched and
    // its children are not fetched again.
    for (QVariantList& chave : FChavesBuscadas) {
        int i = 0;
        bool casa = true;
        QVariantList nova = chave;
        for (const QString& c : FColunasLigacao) {
            const QString n = c.toUpper();
            if (aAntigos.contains(n) && !Iguais(chave[i], aAntigos[n]))
                casa = false;
            if (aNovos.contains(n))
                nova[i] = aNovos[n];
            ++i;
        }
        if (casa)
            chave = nova;
    }
    // Passed on to grandchildren with the same maps.
    for (RecordSet* d : FDetalhes)
        d->PropagarChave(aAntigos, aNovos);
    Refiltrar(LinhaAtual());
}

void RecordSet::ExcluirEmCascata(const QVariantMap& aFiltro)
{
    if (!Ativo())
        return;
    // A pending insert or edit is cancelled before rows are removed.
    if (FEstado != TEstadoRecordSet::Navegacao)
        Cancelar();
    for (RecordSet* d : FDetalhes)
        d->ExcluirEmCascata(aFiltro);
    // Rows are removed outright rather than marked Excluida, details first.
    std::erase_if(FLinhas, [&](const auto& l) { return Casa(*l, aFiltro); });
    Refiltrar();
}

// ---------------------------------------------------------------- cached updates

int RecordSet::AlteracoesPendentes() const
{
    return int(std::count_if(FLinhas.begin(), FLinhas.end(),
                             [](const auto& l) { return l->Situacao != TSituacao::Inalterada; }));
}

void RecordSet::CancelarAtualizacoes()
{
    if (!Ativo())
        return;
    if (FEstado != TEstadoRecordSet::Navegacao)
        Cancelar();
    // Unsaved rows go away, and every other row returns to its Banco values.
    std::erase_if(FLinhas, [](const auto& l) { return l->Situacao == TSituacao::Inserida; });
    for (auto& l : FLinhas) {
        l->Atual = l->Banco;
        l->Original = l->Banco;
        l->Situacao = TSituacao::Inalterada;
    }
    // Fetched keys may have followed a master key change that is now undone.
    FChavesBuscadas.clear();
    // Rebuilds the fetched keys from the link values of the rows that remain.
    for (const auto& l : FLinhas) {
        if (!FMaster)
            break;
        QVariantList chave;
        for (const QString& c : FColunasLigacao)
            chave << l->Atual[IndiceColuna(c)];
        if (!FChavesBuscadas.contains(chave))
            FChavesBuscadas.append(chave);
    }
    Refiltrar();
}

void RecordSet::ConfirmarAtualizacoes()
{
    if (!Ativo())
        return;
    // Excluida rows are dropped, and every other row's current values become its stored and
    // confirmed baseline.
    std::erase_if(FLinhas, [](const auto& l) { return l->Situacao == TSituacao::Excluida; });
    for (auto& l : FLinhas) {
        l->Original = l->Atual;
        l->Banco = l->Atual;
        l->Situacao = TSituacao::Inalterada;
    }
}

std::vector<RecordSet::TLinha*> RecordSet::Pendentes(TSituacao aSituacao) const
{
    std::vector<TLinha*> linhas;
    for (const auto& l : FLinhas)
        if (l->Situacao == aSituacao)
            linhas.push_back(l.get());
    // Sorted by Sequencia, the order in which Gravar and Excluir marked the rows.
    std::sort(linhas.begin(), linhas.end(),
              [](const TLinha* a, const TLinha* b) { return a->Sequencia < b->Sequencia; });
    return linhas;
}

bool RecordSet::AplicarLinha(QSqlDatabase& aBanco, TLinha& aLinha, TErroAtualizacao& aErro) const
{
    const QString tabela = TabelaAtualizacao();
    QStringList colunas;
    QStringList marcadores;
    QStringList condicoes;
    QVariantList valores;

    // Uses Original, so a row whose key was edited is found under its stored key.
    auto condicaoChave = [&] {
        for (int i = 0; i < int(FColunas.size()); ++i)
            if (FColunas[i].Chave) {
                condicoes << FColunas[i].Nome + u" = ?"_s;
                valores << aLinha.Original[i];
            }
    };

    QString sql;
    switch (aLinha.Situacao) {
    case TSituacao::Inserida:
        aErro.Acao = TAcaoAtualizacao::Inserir;
        // Every writable column is sent, nulls included.
        for (int i = 0; i < int(FColunas.size()); ++i)
            if (FColunas[i].Gravavel) {
                colunas << FColunas[i].Nome;
                marcadores << u"?"_s;
                valores << aLinha.Atual[i];
            }
        sql =
            u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tabela, colunas.join(u", "_s), marcadores.join(u", "_s));
        break;
    case TSituacao::Modificada:
        aErro.Acao = TAcaoAtualizacao::Alterar;
        for (int i = 0; i < int(FColunas.size()); ++i)
            if (FColunas[i].Gravavel && !Iguais(aLinha.Atual[i], aLinha.Original[i])) {
                colunas << FColunas[i].Nome + u" = ?"_s;
                valores << aLinha.Atual[i];
            }
        // Nothing changed in a writable column: no statement is run, and the row counts as
        // applied.
        if (colunas.isEmpty())
            return true;
        condicaoChave();
        sql = u"UPDATE %1 SET %2 WHERE %3"_s.arg(tabela, colunas.join(u", "_s), condicoes.join(u" AND "_s));
        break;
    case TSituacao::Excluida:
        aErro.Acao = TAcaoAtualizacao::Excluir;
        condicaoChave();
        sql = u"DELETE FROM %1 WHERE %2"_s.arg(tabela, condicoes.join(u" AND "_s));
        break;
    case TSituacao::Inalterada:
        return true;
    }
    aErro.Tabela = tabela;
    // Without a primary key, UPDATE and DELETE are refused.
    if (aLinha.Situacao != TSituacao::Inserida && condicoes.isEmpty()) {
        aErro.Erro = QSqlError(u"A tabela \"%1\" não tem chave primária."_s.arg(tabela), QString(),
                               QSqlError::UnknownError);
        return false;
    }

    QSqlQuery q(aBanco);
    if (!q.prepare(sql)) {
        aErro.Erro = q.lastError();
        return false;
    }
    // Positional values follow the order of the ? marks: the SET values first, then the key
    // values.
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec()) {
        aErro.Erro = q.lastError();
        return false;
    }
    // Zero rows means the stored key no longer matches a row.
    if (q.numRowsAffected() != 1) {
        // Not an engine error: someone else changed or removed the row.
        aErro.Erro = QSqlError(
            u"O registro da tabela \"%1\" foi alterado ou excluído por outro usuário."_s.arg(tabela),
            QString(), QSqlError::UnknownError);
        return false;
    }
    return true;
}

int RecordSet::ApplyUpdates()
{
    // A schema adapter holding just this set does the writing, and its result is returned.
    TSchemaAdapter adaptador(FConexao);
    adaptador.Adicionar(this);
    return adaptador.ApplyUpdates();
}
