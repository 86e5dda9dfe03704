/*
 * Keeps the IBGE list of states and municipalities in memory and answers lookups by name, by code
 * or by state abbreviation. The first access goes through Carregar, which fills the lists from the
 * cache file when it is present, unexpired and complete, and otherwise from the CSV resources
 * built into the program. Ordenar then sorts the municipalities by a search key so that name
 * lookups can use binary search. Atualizar is the only path that uses the network: it downloads
 * both lists as JSON through the inherited HTTP client, replaces the lists and rewrites the cache.
 * A change to IgnorarCaixaEAcentos after loading is noticed on the next access, which rebuilds the
 * keys and sorts again.
 */
#include "companies/TKarvoIBGE.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "data/TPastaAplicacao.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads a Qt resource as UTF-8 and drops a leading byte-order mark and the header line. A trailing
// newline leaves an empty last line, which callers skip through their field-count check.
QStringList LinhasRecurso(const QString& aRecurso)
{
    QFile lArquivo(aRecurso);
    if (!lArquivo.open(QIODevice::ReadOnly))
        throw EKarvoIBGEException(u"Lista de municípios \"%1\" ausente no programa."_s.arg(aRecurso));
    QString lTexto = QString::fromUtf8(lArquivo.readAll());
    if (lTexto.startsWith(QChar(0xFEFF)))
        lTexto.remove(0, 1);
    QStringList lLinhas = lTexto.split(u'\n');
    lLinhas.removeFirst(); // header
    return lLinhas;
}

// The state object of a municipality of the service: through the
// micro-region, or through the immediate region for municipalities created
// after the micro-regions were retired.
QJsonObject UFDoMunicipio(const QJsonObject& aMunicipio)
{
    // A municipality without a "microrregiao" object takes the immediate-region path. A missing
    // key at any level yields an empty object, so the state id reads 0 and the abbreviation is
    // empty.
    const QJsonObject lMicro = aMunicipio.value(u"microrregiao"_s).toObject();
    if (!lMicro.isEmpty())
        return lMicro.value(u"mesorregiao"_s).toObject().value(u"UF"_s).toObject();
    return aMunicipio.value(u"regiao-imediata"_s)
        .toObject()
        .value(u"regiao-intermediaria"_s)
        .toObject()
        .value(u"UF"_s)
        .toObject();
}

} // namespace

TKarvoIBGE::TKarvoIBGE()
{
    // The localities service answers in JSON, so answers are decoded as UTF-8 whatever their
    // headers say.
    IsUTF8 = true;
}

QString TKarvoIBGE::RemoverAcentos(const QString& aTexto)
{
    // Canonical decomposition splits each accented letter into a base letter plus a combining
    // mark, and the marks are dropped: "São" becomes "Sao" and "ç" becomes "c".
    const QString lDecomposto = aTexto.normalized(QString::NormalizationForm_D);
    QString lSaida;
    lSaida.reserve(lDecomposto.size());
    for (const QChar c : lDecomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            lSaida += c;
    return lSaida;
}

QString TKarvoIBGE::ChaveDe(const QString& aNome) const
{
    return IgnorarCaixaEAcentos ? RemoverAcentos(aNome).toLower() : aNome;
}

QString TKarvoIBGE::ArquivoCache() const
{
    if (CacheArquivo.trimmed().isEmpty())
        return {};
    if (QFileInfo(CacheArquivo).isAbsolute())
        return CacheArquivo;
    return QDir(PastaAplicacao()).filePath(CacheArquivo);
}

// stable_sort keeps the load order among equal keys, so an exact search returns the first of them
// that was loaded. FChavesSemAcento records which key form the list is sorted by.
void TKarvoIBGE::Ordenar()
{
    for (TKarvoIBGECidade& c : FCidades)
        c.Chave = ChaveDe(c.Municipio);
    std::stable_sort(FCidades.begin(), FCidades.end(),
                     [](const TKarvoIBGECidade& a, const TKarvoIBGECidade& b) { return a.Chave < b.Chave; });
    FChavesSemAcento = IgnorarCaixaEAcentos;
}

bool TKarvoIBGE::LerCache()
{
    const QString lArquivo = ArquivoCache();
    if (lArquivo.isEmpty() || !QFile::exists(lArquivo))
        return false;
    // An expired cache, modified more than CacheDiasValidade days ago, is deleted, and the
    // built-in list is used instead.
    if (CacheDiasValidade > 0 &&
        QFileInfo(lArquivo).lastModified().addDays(CacheDiasValidade) < QDateTime::currentDateTime()) {
        QFile::remove(lArquivo);
        return false;
    }
    QFile lCache(lArquivo);
    if (!lCache.open(QIODevice::ReadOnly))
        return false;
    std::vector<TKarvoIBGEUF> lUFs;
    std::vector<TKarvoIBGECidade> lCidades;
    const QStringList lLinhas = QString::fromUtf8(lCache.readAll()).split(u'\n');
    for (QString lLinha : lLinhas) {
        lLinha = lLinha.trimmed();
        if (lLinha.isEmpty())
            continue;
        // GravarCache pads the state code to two digits, so a state line has its first '|' at
        // index 2; a municipality's longer code puts that '|' further on.
        const QStringList f = lLinha.split(u'|');
        // A state line starts with its two-digit code; a line with the wrong
        // number of fields is skipped.
        if (lLinha.indexOf(u'|') == 2) {
            if (f.size() != 7)
                continue;
            lUFs.push_back({f[0].toInt(), f[1], f[2], f[3], f[4], f[5].toDouble(), f[6].toLongLong(), true});
        } else {
            if (f.size() != 6)
                continue;
            lCidades.push_back(
                {f[0].toInt(), f[1], f[2].toInt(), f[3], f[4].toDouble(), f[5].toLongLong(), {}});
        }
    }
    // A cache with fewer than 27 states or no municipality is rejected and the lists in memory
    // stay untouched, so Carregar falls back to the built-in list.
    if (lUFs.size() < 27 || lCidades.empty())
        return false;
    FUFs = std::move(lUFs);
    FCidades = std::move(lCidades);
    return true;
}

// States are read first because each municipality takes its abbreviation from the state code in
// column index 5; an unknown code leaves the abbreviation empty. Area and population stay 0, and
// CodRegiao stays empty, for this source.
void TKarvoIBGE::LerListaInterna()
{
    FUFs.clear();
    FCidades.clear();
    QHash<int, QString> lSiglas;
    for (const QString& lLinha : LinhasRecurso(u":/db/data/estados.csv"_s)) {
        const QStringList f = lLinha.trimmed().split(u',');
        if (f.size() != 6)
            continue;
        const int lCodigo = f[0].toInt();
        lSiglas.insert(lCodigo, f[1]);
        FUFs.push_back({lCodigo, f[1], f[2], {}, f[5], 0, 0, true});
    }
    for (const QString& lLinha : LinhasRecurso(u":/db/data/municipios.csv"_s)) {
        const QStringList f = lLinha.trimmed().split(u',');
        if (f.size() != 9)
            continue;
        const int lCodUF = f[5].toInt();
        FCidades.push_back({f[0].toInt(), f[1], lCodUF, lSiglas.value(lCodUF), 0, 0, {}});
    }
}

void TKarvoIBGE::Carregar()
{
    // FCarregado is set only after a load returns. A missing resource makes LerListaInterna throw
    // before that point, so the next access tries again.
    if (!FCarregado) {
        if (!LerCache())
            LerListaInterna();
        FCarregado = true;
        Ordenar();
    }
    if (FChavesSemAcento != IgnorarCaixaEAcentos)
        Ordenar();
}

const std::vector<TKarvoIBGEUF>& TKarvoIBGE::UFs()
{
    Carregar();
    return FUFs;
}

const std::vector<TKarvoIBGECidade>& TKarvoIBGE::Cidades()
{
    Carregar();
    return FCidades;
}

int TKarvoIBGE::UFToCodUF(const QString& aUF)
{
    Carregar();
    // The stored abbreviation is compared exactly, after the input is trimmed and upper-cased: "
    // mg " matches "MG".
    const QString lUF = aUF.trimmed().toUpper();
    for (const TKarvoIBGEUF& u : FUFs)
        if (u.UF == lUF)
            return u.CodUF;
    return 0;
}

int TKarvoIBGE::BuscarPorNome(const QString& aCidade, const QString& aUF, bool aExata)
{
    FEncontradas.clear();
    if (aCidade.trimmed().isEmpty())
        throw EKarvoIBGEException(u"Nome do Município deve ser informado"_s);
    Carregar();
    int lCodUF = 0;
    if (!aUF.trimmed().isEmpty()) {
        lCodUF = UFToCodUF(aUF);
        if (lCodUF == 0)
            throw EKarvoIBGEException(u"UF %1 não encontrada"_s.arg(aUF));
    }
    // Because FCidades is sorted by Chave, every key that starts with lChave follows lower_bound
    // in one run, and the loop stops at the first key outside it. Example: with keys "bela vista",
    // "belo horizonte" and "betim" and the search "bel", the first two match and "betim" ends the
    // scan. The state filter skips instead of stopping, because same-named municipalities of other
    // states lie within the run. Without IgnorarCaixaEAcentos the comparison is case- and
    // accent-sensitive.
    const QString lChave = ChaveDe(aCidade);
    auto it = std::lower_bound(FCidades.begin(), FCidades.end(), lChave,
                               [](const TKarvoIBGECidade& c, const QString& k) { return c.Chave < k; });
    for (; it != FCidades.end(); ++it) {
        const QString lComparada = aExata ? it->Chave : it->Chave.left(lChave.size());
        if (lComparada != lChave)
            break;
        if (lCodUF != 0 && it->CodUF != lCodUF)
            continue;
        FEncontradas.push_back(*it);
        // With aExata, only the first match in the requested state is kept, or the first match in
        // any state when none is given.
        if (aExata)
            break;
    }
    return int(FEncontradas.size());
}

int TKarvoIBGE::BuscarPorCodigo(int aCodMun)
{
    FEncontradas.clear();
    if (aCodMun == 0)
        throw EKarvoIBGEException(u"Código do Município deve ser informado"_s);
    Carregar();
    // A linear scan that returns only the first municipality with the code.
    for (const TKarvoIBGECidade& c : FCidades)
        if (c.CodMunicipio == aCodMun) {
            FEncontradas.push_back(c);
            break;
        }
    return int(FEncontradas.size());
}

void TKarvoIBGE::Atualizar()
{
    // A trailing slash on URLBase is dropped so the paths join with a single slash.
    const QString lBase = URLBase.endsWith(u'/') ? URLBase.chopped(1) : URLBase;
    // The request members are cleared before each GET. HTTPGet throws on any failure before the
    // current lists are touched.
    LimparRequisicao();
    HTTPGet(lBase + u"/api/v1/localidades/estados/"_s);
    const QJsonDocument lEstados = QJsonDocument::fromJson(RespBody());
    LimparRequisicao();
    HTTPGet(lBase + u"/api/v1/localidades/municipios"_s);
    const QJsonDocument lMunicipios = QJsonDocument::fromJson(RespBody());
    // At least 27 states are required, the same minimum LerCache accepts.
    if (!lEstados.isArray() || !lMunicipios.isArray() || lEstados.array().size() < 27)
        throw EKarvoIBGEException(u"Resposta inesperada do serviço de localidades do IBGE."_s);

    std::vector<TKarvoIBGEUF> lUFs;
    for (const QJsonValue& v : lEstados.array()) {
        const QJsonObject e = v.toObject();
        const QJsonObject r = e.value(u"regiao"_s).toObject();
        lUFs.push_back({e.value(u"id"_s).toInt(), e.value(u"sigla"_s).toString(),
                        e.value(u"nome"_s).toString(), r.value(u"sigla"_s).toString(),
                        r.value(u"nome"_s).toString(), 0, 0, true});
    }
    std::vector<TKarvoIBGECidade> lCidades;
    for (const QJsonValue& v : lMunicipios.array()) {
        const QJsonObject m = v.toObject();
        const QJsonObject uf = UFDoMunicipio(m);
        lCidades.push_back({m.value(u"id"_s).toInt(),
                            m.value(u"nome"_s).toString(),
                            uf.value(u"id"_s).toInt(),
                            uf.value(u"sigla"_s).toString(),
                            0,
                            0,
                            {}});
    }
    if (lCidades.empty())
        throw EKarvoIBGEException(u"Resposta inesperada do serviço de localidades do IBGE."_s);
    // States are stored in code order, which is also their order in the cache file.
    std::sort(lUFs.begin(), lUFs.end(), [](const auto& a, const auto& b) { return a.CodUF < b.CodUF; });
    FUFs = std::move(lUFs);
    FCidades = std::move(lCidades);
    // Memory is replaced before GravarCache runs, so a failure to write the file throws with the
    // new lists already in use.
    FCarregado = true;
    Ordenar();
    GravarCache();
}

void TKarvoIBGE::GravarCache() const
{
    const QString lArquivo = ArquivoCache();
    if (lArquivo.isEmpty())
        return;
    if (FUFs.empty())
        throw EKarvoIBGEException(u"Tabelas de UF não está na memória"_s);
    if (FCidades.empty())
        throw EKarvoIBGEException(u"Tabelas de Cidades não está na memória"_s);
    // Sorting pointers gives code order for the file while FCidades keeps its key order. Each
    // state then scans all municipalities, so writing costs states times municipalities.
    std::vector<const TKarvoIBGECidade*> lPorCodigo;
    for (const TKarvoIBGECidade& c : FCidades)
        lPorCodigo.push_back(&c);
    std::sort(lPorCodigo.begin(), lPorCodigo.end(),
              [](const auto* a, const auto* b) { return a->CodMunicipio < b->CodMunicipio; });
    QString lTexto;
    for (const TKarvoIBGEUF& u : FUFs) {
        lTexto += u"%1|%2|%3|%4|%5|%6|%7\n"_s.arg(u.CodUF, 2, 10, QChar(u'0'))
                      .arg(u.UF, u.Nome, u.CodRegiao, u.Regiao)
                      .arg(QString::number(u.Area, 'f', 2))
                      .arg(u.Populacao);
        for (const TKarvoIBGECidade* c : lPorCodigo)
            if (c->CodUF == u.CodUF)
                lTexto += u"%1|%2|%3|%4|%5|%6\n"_s.arg(c->CodMunicipio)
                              .arg(c->Municipio)
                              .arg(c->CodUF)
                              .arg(c->UF, QString::number(c->Area, 'f', 2))
                              .arg(c->Populacao);
    }
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a failed
    // write leaves the previous cache intact.
    QSaveFile lArquivoCache(lArquivo);
    if (!lArquivoCache.open(QIODevice::WriteOnly) || lArquivoCache.write(lTexto.toUtf8()) < 0 ||
        !lArquivoCache.commit())
        throw EKarvoIBGEException(u"Não foi possível gravar o arquivo \"%1\"."_s.arg(lArquivo));
}
