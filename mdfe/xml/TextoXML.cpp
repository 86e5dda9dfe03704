#include "mdfe/xml/TextoXML.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Unicode characters of the bytes 0x80 to 0x9F of Windows-1252. The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) round
// trip as the C1 control of the same value, as the platform converter does.
constexpr std::array<char16_t, 32> kCp1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// Windows-1252 byte of a code point, or -1 when the set cannot hold it.
int ByteWindows1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < int(kCp1252Alto.size()); ++i)
        if (kCp1252Alto[i] == cp)
            return 0x80 + i;
    return -1;
}

/// Visits the code points of `texto`; a lone surrogate is passed as itself so
/// that it is treated as a character the 8-bit set cannot hold.
template <typename F> void ParaCadaCodePoint(const QString& texto, F&& f)
{
    const qsizetype n = texto.size();
    const QChar* d = texto.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(c, d[i + 1].unicode()));
            ++i;
        } else {
            f(char32_t(c));
        }
    }
}

QChar CharWindows1252(int b)
{
    if (b >= 0x80 && b <= 0x9F)
        return QChar(kCp1252Alto[b - 0x80]);
    return QChar(char16_t(b));
}

// Plain letter of every Windows-1252 byte from 192 to 255.
constexpr char kSemAcento[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";
static_assert(sizeof(kSemAcento) == 64 + 1);

int ValorHexa(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool EhBranco(QChar c)
{
    return c.unicode() <= u' ';
}

/// Rounds the decimal text of a non-negative number ("123.456...") to `casas`
/// decimals, halves away from zero. `fixo` holds more digits than are needed.
std::string ArredondarTexto(const std::string& fixo, int casas)
{
    const auto ponto = fixo.find('.');
    std::string inteiro = ponto == std::string::npos ? fixo : fixo.substr(0, ponto);
    std::string fracao = ponto == std::string::npos ? std::string() : fixo.substr(ponto + 1);
    if (int(fracao.size()) < casas)
        fracao.append(std::size_t(casas - int(fracao.size())), '0');
    const bool sobe = int(fracao.size()) > casas && fracao[std::size_t(casas)] >= '5';
    std::string digitos = inteiro + fracao.substr(0, std::size_t(casas));
    if (sobe) {
        int i = int(digitos.size()) - 1;
        while (i >= 0 && digitos[std::size_t(i)] == '9') {
            digitos[std::size_t(i)] = '0';
            --i;
        }
        if (i < 0)
            digitos.insert(digitos.begin(), '1');
        else
            ++digitos[std::size_t(i)];
    }
    std::string parteInteira = digitos.substr(0, digitos.size() - std::size_t(casas));
    // Keep one leading digit at least, drop the other leading zeros.
    const auto primeiro = parteInteira.find_first_not_of('0');
    parteInteira = primeiro == std::string::npos ? std::string("0") : parteInteira.substr(primeiro);
    if (casas == 0)
        return parteInteira;
    return parteInteira + '.' + digitos.substr(digitos.size() - std::size_t(casas));
}

} // namespace

QString ManterDigitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r.append(c);
    return r;
}

QString ManterAlfanumericos(const QString& texto)
{
    // ASCII only: QString::toUpper would turn other scripts' letters (the
    // dotless "ı", "ß") into Latin capitals that were never typed.
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            r.append(c);
        else if (c >= u'a' && c <= u'z')
            r.append(QChar(c.unicode() - u'a' + u'A'));
    }
    return r;
}

bool EhNumerico(const QString& texto)
{
    if (texto.isEmpty())
        return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString PreencherEsquerda(const QString& texto, int tamanho, QChar caractere)
{
    if (tamanho <= 0)
        return QString();
    if (texto.size() >= tamanho)
        return texto.left(tamanho);
    return QString(tamanho - texto.size(), caractere) + texto;
}

QString InteiroComZeros(qint64 valor, int tamanho)
{
    return PreencherEsquerda(QString::number(valor), tamanho, u'0');
}

QString MascaraDecimal(int casas)
{
    if (casas < 1)
        return u"0"_s;
    return u"0."_s + QString(casas, u'0');
}

QString FormatarDecimal(const QString& separador, const QString& mascara, double valor)
{
    if (std::isnan(valor))
        return u"NAN"_s;
    if (std::isinf(valor))
        return valor < 0 ? u"-INF"_s : u"INF"_s;

    char buf[512];
    if (mascara.isEmpty()) {
        const auto res = std::to_chars(buf, buf + sizeof buf, valor);
        QString r = QString::fromLatin1(buf, res.ptr - buf);
        return r.replace(u'.', separador);
    }

    // Decimals the mask asks for: "0" is a digit always written, "#" one
    // written only when it is not a trailing zero.
    int casas = 0;
    int obrigatorias = 0;
    const qsizetype ponto = mascara.indexOf(u'.');
    if (ponto >= 0) {
        for (qsizetype i = ponto + 1; i < mascara.size(); ++i) {
            if (mascara[i] == u'0' || mascara[i] == u'#')
                ++casas;
            if (mascara[i] == u'0')
                obrigatorias = casas;
        }
    }

    // 120 fixed decimals are exact for every double that does not round to zero
    // at 10 decimals, so the tie test below sees the value really stored.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::fixed, 120);
    std::string texto = ArredondarTexto(std::string(buf, res.ptr), casas);
    if (casas > obrigatorias) {
        std::size_t fim = texto.size();
        const std::size_t minimo = texto.find('.') + 1 + std::size_t(obrigatorias);
        while (fim > minimo && texto[fim - 1] == '0')
            --fim;
        texto.resize(fim);
        if (!texto.empty() && texto.back() == '.')
            texto.pop_back();
    }
    const bool zero = texto.find_first_not_of("0.") == std::string::npos;
    QString r = QString::fromLatin1(texto.data(), qsizetype(texto.size()));
    r.replace(u'.', separador);
    if (valor < 0 && !zero)
        r.prepend(u'-');
    return r;
}

double TextoParaDecimal(const QString& texto, double padrao)
{
    QString t = Aparar(texto);
    if (t.isEmpty())
        return padrao;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return padrao;
    return v;
}

QString TextoEntre(const QString& texto, const QString& inicio, const QString& fim)
{
    const qsizetype i = texto.indexOf(inicio);
    if (i < 0 || inicio.isEmpty())
        return QString();
    const qsizetype de = i + inicio.size();
    const qsizetype f = fim.isEmpty() ? -1 : texto.indexOf(fim, de);
    if (f < 0)
        return texto.mid(de);
    return texto.mid(de, f - de);
}

QString Aparar(const QString& texto)
{
    qsizetype ini = 0;
    qsizetype fim = texto.size();
    while (ini < fim && EhBranco(texto[ini]))
        ++ini;
    while (fim > ini && EhBranco(texto[fim - 1]))
        --fim;
    if (ini == 0 && fim == texto.size())
        return texto;
    return texto.mid(ini, fim - ini);
}

QString ConverterParaWindows1252(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    ParaCadaCodePoint(texto, [&r](char32_t cp) {
        const int b = ByteWindows1252(cp);
        r.append(b < 0 ? QChar(u'?') : CharWindows1252(b));
    });
    return r;
}

QString RemoverAcentos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    ParaCadaCodePoint(texto, [&r](char32_t cp) {
        int b = ByteWindows1252(cp);
        if (b < 0)
            b = '?';
        if (b >= 192)
            b = kSemAcento[b - 192];
        const bool mantido = b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126);
        r.append(mantido ? QChar(char16_t(b)) : QChar(u' '));
    });
    return r;
}

QString EscaparXML(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + texto.size() / 8);
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        const char16_t u = c.unicode();
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            continue;
        if (u == 0xFFFE || u == 0xFFFF || QChar::isLowSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(texto[i + 1].unicode())) {
                r.append(c);
                r.append(texto[++i]);
            }
            continue;
        }
        switch (u) {
        case u'&':
            r.append(u"&amp;");
            break;
        case u'<':
            r.append(u"&lt;");
            break;
        case u'>':
            r.append(u"&gt;");
            break;
        case u'"':
            r.append(u"&quot;");
            break;
        case u'\'':
            r.append(u"&#39;");
            break;
        default:
            r.append(c);
        }
    }
    return r;
}

QString DesescaparXML(const QString& texto)
{
    if (!texto.contains(u'&'))
        return Aparar(texto);
    QString r = texto;
    // Texts escaped twice on their way here (the escaping of the field and
    // that of the document) still read as plain text: the ampersand
    // reference is decoded a second time.
    r.replace(u"&amp;"_s, u"&"_s);
    r.replace(u"&amp;"_s, u"&"_s);
    r.replace(u"&lt;"_s, u"<"_s);
    r.replace(u"&gt;"_s, u">"_s);
    r.replace(u"&quot;"_s, u"\""_s);
    r.replace(u"&#39;"_s, u"'"_s);

    // Hexadecimal character references, one pass from left to right.
    if (r.contains(u"&#x"_s)) {
        QString s;
        s.reserve(r.size());
        qsizetype i = 0;
        const qsizetype n = r.size();
        while (i < n) {
            const qsizetype ref = r.indexOf(u"&#x"_s, i);
            if (ref < 0) {
                s.append(QStringView(r).mid(i));
                break;
            }
            s.append(QStringView(r).mid(i, ref - i));
            qsizetype j = ref + 3;
            char32_t cp = 0;
            int digitos = 0;
            while (j < n && digitos <= 6) {
                const int v = ValorHexa(r[j]);
                if (v < 0)
                    break;
                cp = cp * 16 + char32_t(v);
                ++digitos;
                ++j;
            }
            const bool valido = digitos >= 1 && digitos <= 6 && j < n && r[j] == u';' &&
                                (cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                 (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF));
            if (valido) {
                if (cp >= 0x10000) {
                    s.append(QChar(QChar::highSurrogate(cp)));
                    s.append(QChar(QChar::lowSurrogate(cp)));
                } else {
                    s.append(QChar(char16_t(cp)));
                }
                i = j + 1;
            } else {
                // Not a reference we can decode: keep "&#x" and go on after it.
                s.append(u"&#x");
                i = ref + 3;
            }
        }
        r = s;
    }
    return Aparar(r);
}

namespace {

/// True when the pipeline would give the text back unchanged: printable
/// ASCII with nothing to escape, no blank at the ends and, when spaces are
/// collapsed, no double space. Most field texts are like that.
bool TextoJaPreparado(const QString& texto, bool retirarEspacos)
{
    if (texto.isEmpty())
        return true;
    if (texto.front() == u' ' || texto.back() == u' ')
        return false;
    char16_t anterior = 0;
    for (QChar ch : texto) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || c > 0x7E || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            return false;
        if (retirarEspacos && c == u' ' && anterior == u' ')
            return false;
        anterior = c;
    }
    return true;
}

} // namespace

QString PrepararTextoCampo(const QString& texto, bool retirarEspacos, bool retirarAcentos)
{
    if (TextoJaPreparado(texto, retirarEspacos))
        return texto;
    QString t = retirarAcentos ? RemoverAcentos(texto) : texto;
    t = EscaparXML(ConverterParaWindows1252(t));
    if (retirarEspacos && t.contains(u"  ")) {
        QString s;
        s.reserve(t.size());
        for (QChar c : t) {
            if (c == u' ' && !s.isEmpty() && s.back() == u' ')
                continue;
            s.append(c);
        }
        t = s;
    }
    if (!Aparar(t).isEmpty() && (t.contains(u'\r') || t.contains(u'\n'))) {
        t.replace(u"\r\n"_s, u"\n"_s);
        t.replace(u'\r', u'\n');
        t.replace(u'\n', u';');
    }
    return Aparar(t);
}

QString AjustarNumeroEndereco(bool ajustar, const QString& nro)
{
    const QString t = Aparar(nro);
    if (!ajustar || !EhNumerico(t))
        return t;
    if (t.size() == 1)
        return u"00"_s + t;
    if (t.size() == 2)
        return u"0"_s + t;
    return t;
}
