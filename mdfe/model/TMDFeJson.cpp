/*
 * Converts the manifest tree to and from JSON, driven by the per-group field tables of
 * TCamposMDFe.h that ParaCadaCampo walks. Writing goes through GrupoParaJson, which recurses into
 * each group and keeps only informed scalars, non-empty groups and non-empty collections, with
 * enumerations written as their codes. Reading runs in a fixed order: an empty-text check, Qt
 * parsing with syntax errors turned into line, column and field path, a raw-text scan for repeated
 * names, and then TLeitura, which fills a fresh TMDFe field by field. The first failure stops
 * everything, stores a Portuguese message in the optional erro pointer and returns null.
 */
#include "mdfe/model/TMDFeJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include "mdfe/model/TCamposMDFe.h"
#include "mdfe/model/TMDFe.h"

using namespace Qt::Literals::StringLiterals;

// Every member of every group must be in the field tables, or the JSON would
// silently drop it.
static_assert(FaltamCamposNaTabela<TMDFe>() == 0,
              "a group of the manifest has a member missing from its table in TCamposMDFe.h");

namespace {

QString NomeDoCampo(std::u16string_view nome)
{
    return QStringView(nome).toString();
}

// Joins a parent path and a field name with a dot; an empty parent gives the bare name, so
// Caminho("", "Ide") is "Ide" and Caminho("Ide", "cUF") is "Ide.cUF".
QString Caminho(const QString& pai, const QString& nome)
{
    return pai.isEmpty() ? nome : pai + u'.' + nome;
}

// ---------------------------------------------------------------- writing

QString DataHoraParaTexto(const QDateTime& valor)
{
    // Milliseconds are written only when they are not zero, so a time with whole seconds has no
    // fractional part.
    return valor.toString(valor.time().msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
}

QJsonValue ValorParaJson(const QString& valor)
{
    return valor;
}
QJsonValue ValorParaJson(int valor)
{
    return valor;
}
QJsonValue ValorParaJson(double valor)
{
    return valor;
}
QJsonValue ValorParaJson(const QDate& valor)
{
    return valor.toString(Qt::ISODate);
}
QJsonValue ValorParaJson(const QDateTime& valor)
{
    return DataHoraParaTexto(valor);
}
template <EnumeracaoMDFe E>
QJsonValue ValorParaJson(E valor)
{
    // Enumerations travel as their code text from the enum's code table; reading turns the text
    // back with DeCodigo.
    return ParaCodigo(valor);
}

// A scalar is written when it differs from the field's initial value. Dates
// that are not valid carry no information and count as not informed.
template <typename M>
bool Informado(const M& valor, const M& inicial)
{
    if constexpr (std::is_same_v<M, QDate> || std::is_same_v<M, QDateTime>)
        return valor.isValid() && !(valor == inicial);
    else
        return !(valor == inicial);
}

// Recursion mirrors the struct nesting, so a default-constructed TMDFe produces an empty object
// and only informed branches appear in the output.
template <GrupoMDFe G>
QJsonObject GrupoParaJson(const G& grupo)
{
    QJsonObject objeto;
    ParaCadaCampo<G>([&](const auto& campo) {
        using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
        const M& valor = grupo.*campo.Membro;
        if constexpr (GrupoMDFe<M>) {
            QJsonObject sub = GrupoParaJson(valor);
            // A sub-group with nothing informed is left out entirely rather than written as {}.
            if (!sub.isEmpty())
                objeto.insert(NomeDoCampo(campo.Nome), sub);
        } else if constexpr (ColecaoMDFe<M>) {
            if (valor.Count() == 0)
                return;
            QJsonArray itens;
            // Every item is appended, even one whose object is empty, so the array keeps the count
            // and positions of the collection.
            for (const auto& item : valor)
                itens.append(GrupoParaJson(item));
            objeto.insert(NomeDoCampo(campo.Nome), itens);
        } else {
            // One default-constructed instance per group type, built once, gives each member's
            // initial value from the struct's default initializers. A field equal to it is
            // omitted, and reading restores that same value because reading starts from a default
            // TMDFe. For example, Ide.tpAmb at taProducao is omitted, while any other value is
            // written.
            static const G inicial{};
            if (Informado(valor, inicial.*campo.Membro))
                objeto.insert(NomeDoCampo(campo.Nome), ValorParaJson(valor));
        }
    });
    return objeto;
}

// ---------------------------------------------------------------- reading

QString NomeDoTipo(const QJsonValue& valor)
{
    // Portuguese names of JSON value types, used only to build wrong-type messages.
    switch (valor.type()) {
    case QJsonValue::Null:
        return u"nulo"_s;
    case QJsonValue::Bool:
        return u"verdadeiro/falso"_s;
    case QJsonValue::Double:
        return u"número"_s;
    case QJsonValue::String:
        return u"texto"_s;
    case QJsonValue::Array:
        return u"lista"_s;
    case QJsonValue::Object:
        return u"objeto"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"valor indefinido"_s;
}

// Reads JSON values into model fields. Every Ler overload returns false on the first problem after
// recording the message through Falha, and callers stop as soon as they see false.
class TLeitura
{
public:
    explicit TLeitura(QString* erro) : FErro(erro) {}

    // The message reads like: Campo "Ide.cUF": esperado número inteiro, encontrado texto. When no
    // error pointer was given, the message is dropped, but false is still returned so callers can
    // write return Falha(...).
    bool Falha(const QString& caminho, const QString& problema)
    {
        if (FErro)
            *FErro = u"Campo \"%1\": %2."_s.arg(caminho, problema);
        return false;
    }

    bool TipoErrado(const QString& caminho, const QString& esperado, const QJsonValue& valor)
    {
        return Falha(caminho, u"esperado %1, encontrado %2"_s.arg(esperado, NomeDoTipo(valor)));
    }

    bool Ler(const QJsonValue& json, QString& destino, const QString& caminho)
    {
        if (!json.isString())
            return TipoErrado(caminho, u"texto"_s, json);
        destino = json.toString();
        return true;
    }

    // JSON numbers arrive as doubles: 3.0 is accepted as 3, 3.5 fails the whole-number test, 3e9
    // fails the range test and -1 fails the sign test.
    bool Ler(const QJsonValue& json, int& destino, const QString& caminho)
    {
        if (!json.isDouble())
            return TipoErrado(caminho, u"número inteiro"_s, json);
        const double numero = json.toDouble();
        if (std::trunc(numero) != numero)
            return Falha(caminho, u"número inteiro inválido: %1"_s.arg(numero));
        // The range is checked before the cast, because converting a double outside the int range
        // is undefined behaviour.
        if (numero < std::numeric_limits<int>::min() || numero > std::numeric_limits<int>::max())
            return Falha(caminho, u"número inteiro fora do intervalo permitido: %1"_s.arg(numero));
        // Every integer of the layout (codes, numbers, quantities) is zero or more.
        if (numero < 0)
            return Falha(caminho, u"número inteiro negativo não é permitido: %1"_s.arg(int(numero)));
        destino = static_cast<int>(numero);
        return true;
    }

    // Any JSON number is accepted here, negative and fractional ones included.
    bool Ler(const QJsonValue& json, double& destino, const QString& caminho)
    {
        if (!json.isDouble())
            return TipoErrado(caminho, u"número"_s, json);
        destino = json.toDouble();
        return true;
    }

    bool Ler(const QJsonValue& json, QDate& destino, const QString& caminho)
    {
        if (!json.isString())
            return TipoErrado(caminho, u"data (texto AAAA-MM-DD)"_s, json);
        const QString texto = json.toString();
        const QDate data = QDate::fromString(texto, Qt::ISODate);
        // An unparsable text is refused rather than stored, since an invalid QDate would otherwise
        // look like a date that was not informed.
        if (!data.isValid())
            return Falha(caminho, u"data inválida \"%1\" (use AAAA-MM-DD)"_s.arg(texto));
        destino = data;
        return true;
    }

    bool Ler(const QJsonValue& json, QDateTime& destino, const QString& caminho)
    {
        if (!json.isString())
            return TipoErrado(caminho, u"data e hora (texto ISO 8601)"_s, json);
        const QString texto = json.toString();
        const QDateTime dataHora = QDateTime::fromString(texto, Qt::ISODateWithMs);
        // As with dates, an invalid result is refused rather than stored as a null value, which
        // would mean not informed.
        if (!dataHora.isValid())
            return Falha(caminho,
                         u"data e hora inválida \"%1\" (use AAAA-MM-DDThh:mm:ss, com o fuso opcional)"_s.arg(texto));
        destino = dataHora;
        return true;
    }

    template <EnumeracaoMDFe E>
    bool Ler(const QJsonValue& json, E& destino, const QString& caminho)
    {
        if (!json.isString())
            return TipoErrado(caminho, u"código (texto)"_s, json);
        const QString codigo = json.toString();
        bool ok = false;
        // DeCodigo reports through ok whether the text matched a code. On failure the message
        // lists every non-empty code of the enum's table.
        const E valor = DeCodigo<E>(codigo, &ok);
        if (!ok) {
            QStringList aceitos;
            // The empty code (not informed) is the same as leaving the field out.
            for (const auto& item : TCodigosEnum<E>::Tabela) {
                if (!item.Codigo.empty())
                    aceitos << QStringView(item.Codigo).toString();
            }
            return Falha(caminho,
                         u"código \"%1\" inválido; códigos aceitos: %2"_s.arg(codigo, aceitos.join(u", ")));
        }
        destino = valor;
        return true;
    }

    // Items are appended to whatever destino already holds. LerObjeto starts from a fresh model,
    // so its collections begin empty. Each item's path carries its index, such as
    // Ide.infMunCarrega[1].
    template <typename TItem>
    bool Ler(const QJsonValue& json, TColecao<TItem>& destino, const QString& caminho)
    {
        if (!json.isArray())
            return TipoErrado(caminho, u"lista"_s, json);
        const QJsonArray itens = json.toArray();
        for (qsizetype i = 0; i < itens.size(); ++i) {
            // Add() creates the item before it is read. The reference stays valid as later items
            // are added, because the collection owns each item through its own pointer. A failed
            // item is left in place, and LerObjeto discards the whole model anyway.
            if (!Ler(itens.at(i), destino.Add(), caminho + u'[' + QString::number(i) + u']'))
                return false;
        }
        return true;
    }

    template <GrupoMDFe G>
    bool Ler(const QJsonValue& json, G& destino, const QString& caminho)
    {
        if (!json.isObject())
            return TipoErrado(caminho, u"objeto"_s, json);
        return LerGrupo(json.toObject(), destino, caminho);
    }

    // Uses two passes over the object. The first rejects any key that is not in the group's table.
    // The second reads the known keys in table order, and absent fields keep their initial values.
    template <GrupoMDFe G>
    bool LerGrupo(const QJsonObject& objeto, G& destino, const QString& caminho)
    {
        // Unknown names are refused first: a misspelt field must not be taken
        // for an absent one.
        for (auto it = objeto.begin(); it != objeto.end(); ++it) {
            bool conhecido = false;
            // Scans the whole table for each key; the || skips the string comparison once a match
            // is found.
            ParaCadaCampo<G>([&](const auto& campo) { conhecido = conhecido || it.key() == QStringView(campo.Nome); });
            if (!conhecido)
                return Falha(Caminho(caminho, it.key()), u"campo desconhecido"_s);
        }
        bool ok = true;
        ParaCadaCampo<G>([&](const auto& campo) {
            // ParaCadaCampo calls the lambda for every field and cannot be stopped, so after a
            // failure the remaining fields are skipped here and the first error message is kept.
            if (!ok)
                return;
            const QString nome = NomeDoCampo(campo.Nome);
            const auto it = objeto.constFind(nome);
            if (it != objeto.constEnd())
                ok = Ler(it.value(), destino.*campo.Membro, Caminho(caminho, nome));
        });
        return ok;
    }

private:
    // May be null; Falha checks it before writing.
    QString* FErro;
};

// ---------------------------------------------------------------- syntax errors

QString ProblemaDeSintaxe(QJsonParseError::ParseError erro)
{
    // Maps Qt's parse error codes to Portuguese descriptions. NoError and any code not listed fall
    // through to the generic message.
    switch (erro) {
    case QJsonParseError::NoError:
        break;
    case QJsonParseError::UnterminatedObject:
        return u"esperado ',' ou '}'"_s;
    case QJsonParseError::MissingNameSeparator:
        return u"falta ':' depois do nome do campo"_s;
    case QJsonParseError::UnterminatedArray:
        return u"esperado ',' ou ']'"_s;
    case QJsonParseError::MissingValueSeparator:
        return u"falta ',' entre os valores"_s;
    case QJsonParseError::IllegalValue:
        return u"valor inválido"_s;
    case QJsonParseError::TerminationByNumber:
        return u"o texto termina no meio de um número"_s;
    case QJsonParseError::IllegalNumber:
        return u"número inválido"_s;
    case QJsonParseError::IllegalEscapeSequence:
        return u"sequência de escape inválida"_s;
    case QJsonParseError::IllegalUTF8String:
        return u"texto com UTF-8 inválido"_s;
    case QJsonParseError::UnterminatedString:
        return u"texto não terminado (falta '\"')"_s;
    case QJsonParseError::MissingObject:
        return u"era esperado um objeto"_s;
    case QJsonParseError::DeepNesting:
        return u"aninhamento profundo demais"_s;
    case QJsonParseError::DocumentTooLarge:
        return u"documento grande demais"_s;
    case QJsonParseError::GarbageAtEnd:
        return u"conteúdo depois do fim do documento"_s;
    }
    return u"erro de sintaxe"_s;
}

// Path of the field being read at a byte offset of a JSON text that failed to
// parse, such as "Ide.infMunCarrega[1].cMunCarrega". Best effort: it follows
// the nesting of objects, names and arrays up to the offset.
QString CaminhoNaPosicao(const QByteArray& json, qsizetype posicao)
{
    // Keeps one level per open object or array. A level holds the current index when it is an
    // array; when it is an object, it holds the last name read and whether a name is expected
    // next, which is true after '{' or ','.
    struct TNivel
    {
        bool Lista = false;
        int Indice = 0;
        QByteArray Nome;
        bool EsperaNome = false;
    };
    // Example trace for {"Ide":{"infMunCarrega":[{},{"cMunCarrega": with the offset at its end.
    // The levels end as object Ide, object infMunCarrega, array index 1 and object cMunCarrega,
    // which gives Ide.infMunCarrega[1].cMunCarrega.
    std::vector<TNivel> niveis;
    const qsizetype fim = std::min(posicao, json.size());
    for (qsizetype i = 0; i < fim; ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype inicio = i + 1;
            // A backslash skips the next byte, so an escaped quote does not end the string, and
            // braces or commas inside strings are never treated as structure.
            for (++i; i < fim && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            // A string counts as a name only where the object expects one; string values after the
            // colon leave the name unchanged.
            if (!niveis.empty() && !niveis.back().Lista && niveis.back().EsperaNome) {
                // The string may be cut short at the offset, hence min(i, fim). The name is kept
                // as raw bytes, with escapes not decoded.
                niveis.back().Nome = json.mid(inicio, std::min(i, fim) - inicio);
                niveis.back().EsperaNome = false;
            }
        } else if (c == '{') {
            niveis.push_back({false, 0, {}, true});
        } else if (c == '[') {
            niveis.push_back({true, 0, {}, false});
        } else if ((c == '}' || c == ']') && !niveis.empty()) {
            niveis.pop_back();
        } else if (c == ',' && !niveis.empty()) {
            if (niveis.back().Lista) {
                ++niveis.back().Indice;
            } else {
                niveis.back().Nome.clear();
                niveis.back().EsperaNome = true;
            }
        }
    }
    QString caminho;
    for (const TNivel& nivel : niveis) {
        if (nivel.Lista) {
            // Array indexes attach to the previous part without a dot; an object level without a
            // name yet adds nothing.
            caminho += u'[' + QString::number(nivel.Indice) + u']';
        } else if (!nivel.Nome.isEmpty()) {
            caminho = Caminho(caminho, QString::fromUtf8(nivel.Nome));
        }
    }
    return caminho;
}

QString ErroDeSintaxe(const QByteArray& json, const QJsonParseError& erro)
{
    // The offset is clamped into the text so the loops below never read past its end.
    const qsizetype posicao = std::clamp<qsizetype>(erro.offset, 0, json.size());
    int linha = 1;
    int coluna = 1;
    for (qsizetype i = 0; i < posicao; ++i) {
        const auto byte = static_cast<unsigned char>(json.at(i));
        if (byte == '\n') {
            ++linha;
            coluna = 1;
        } else if ((byte & 0xC0) != 0x80) { // count characters, not UTF-8 continuation bytes
            ++coluna;
        }
    }
    const QString caminho = CaminhoNaPosicao(json, posicao);
    const QString onde = caminho.isEmpty() ? QString() : u", no campo \"%1\""_s.arg(caminho);
    return u"JSON inválido na linha %1, coluna %2%3: %4."_s.arg(linha).arg(coluna).arg(
        onde, ProblemaDeSintaxe(erro.error));
}

// The first name that occurs twice in one object of a JSON text that parsed,
// with the path of that object; empty when there is none. QJsonDocument keeps
// only the last of two equal names, which would drop a value silently.
QString NomeRepetido(const QByteArray& json)
{
    // objetos holds one name list per open object only, while lista has an entry for every open
    // container, so a pop from objetos happens only when the closing container is an object.
    std::vector<std::vector<QString>> objetos; // names seen, per open object
    std::vector<bool> lista;                   // per open container: an array?
    bool esperaNome = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype inicio = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            if (!lista.empty() && !lista.back() && esperaNome) {
                // The name decoded as JSON, so an escaped name equals its plain form.
                const QByteArray texto = "[" + json.mid(inicio, i + 1 - inicio) + "]";
                const QString nome = QJsonDocument::fromJson(texto).array().at(0).toString();
                std::vector<QString>& vistos = objetos.back();
                if (std::find(vistos.begin(), vistos.end(), nome) != vistos.end()) {
                    // At the start of the repeated name, the innermost object has no current name,
                    // so the path is that of the object holding the repeat.
                    const QString pai = CaminhoNaPosicao(json, inicio);
                    return pai.isEmpty() ? u"\"%1\""_s.arg(nome) : u"\"%1\" em \"%2\""_s.arg(nome, pai);
                }
                vistos.push_back(nome);
                esperaNome = false;
            }
        } else if (c == '{') {
            lista.push_back(false);
            objetos.emplace_back();
            esperaNome = true;
        } else if (c == '[') {
            lista.push_back(true);
        } else if (c == '}' || c == ']') {
            if (!lista.empty()) {
                if (!lista.back())
                    objetos.pop_back();
                lista.pop_back();
            }
        } else if (c == ',') {
            // A name is expected next only after a comma inside an object; inside an array the
            // next string is a value.
            esperaNome = !lista.empty() && !lista.back();
        }
    }
    return {};
}

} // namespace

QJsonObject TMDFeJson::ParaObjeto(const TMDFe& modelo)
{
    return GrupoParaJson(modelo);
}

QByteArray TMDFeJson::Gerar(const TMDFe& modelo, QJsonDocument::JsonFormat formato)
{
    // formato selects indented or compact output.
    return QJsonDocument(ParaObjeto(modelo)).toJson(formato);
}

std::unique_ptr<TMDFe> TMDFeJson::Ler(const QByteArray& json, QString* erro)
{
    // Whitespace-only text also gets this message.
    if (json.trimmed().isEmpty()) {
        if (erro)
            *erro = u"JSON inválido: o texto está vazio."_s;
        return nullptr;
    }
    QJsonParseError erroSintaxe;
    const QJsonDocument documento = QJsonDocument::fromJson(json, &erroSintaxe);
    if (erroSintaxe.error != QJsonParseError::NoError) {
        if (erro)
            *erro = ErroDeSintaxe(json, erroSintaxe);
        return nullptr;
    }
    // This check runs only on text that parsed, because NomeRepetido decodes each name as JSON and
    // relies on the structure being well formed.
    if (const QString repetido = NomeRepetido(json); !repetido.isEmpty()) {
        if (erro)
            *erro = u"JSON inválido: o campo %1 aparece mais de uma vez no mesmo objeto."_s.arg(repetido);
        return nullptr;
    }
    // Checked after the text scans, so a repeated name is reported even when the root is an array.
    if (!documento.isObject()) {
        if (erro)
            *erro = u"JSON inválido: o manifesto deve ser um objeto."_s;
        return nullptr;
    }
    return LerObjeto(documento.object(), erro);
}

std::unique_ptr<TMDFe> TMDFeJson::LerObjeto(const QJsonObject& objeto, QString* erro)
{
    // The model starts at default values, so any field the JSON leaves out keeps its initial
    // value. On failure the partly filled model is destroyed and null is returned.
    auto modelo = std::make_unique<TMDFe>();
    TLeitura leitura(erro);
    if (!leitura.LerGrupo(objeto, *modelo, QString()))
        return nullptr;
    return modelo;
}
