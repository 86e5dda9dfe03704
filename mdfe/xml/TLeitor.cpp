/*
 * Reads values out of XML text by plain string search. Level 0 holds the whole text, and each
 * rExtrai cuts one group out of level n - 1 into level n and into Grupo. rCampo and rAtributo then
 * read only from Grupo, so a document is loaded first and its groups are extracted from the
 * outside in. Each level records the generation of the text it was cut from, so an identical
 * request is skipped and a level whose source changed is cut again. Per-level cursors remember
 * where item k of a repeated group ended. Digits that cannot form a date or time raise
 * EKarvoDFeException.
 */
#include "mdfe/xml/TLeitor.h"

#include <limits>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QStringView>
#include <QTime>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString TextoDeBytes(const QByteArray& bytes)
{
    QString texto = QString::fromUtf8(bytes);
    // A leading byte-order mark decodes to U+FEFF. It is dropped so that searches from position 0
    // start at the first tag.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

qsizetype IndiceEm(const QString& s, qsizetype de, qsizetype ate, const QString& alvo,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // An empty or reversed window finds nothing. A hit is returned as an absolute position in `s`.
    if (de >= ate)
        return -1;
    const qsizetype i = QStringView(s).mid(de, ate - de).indexOf(alvo, 0, cs);
    return i < 0 ? -1 : de + i;
}

char16_t MinusculaAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

/// First position of `alvo` in [de, ate) of `s`, ignoring the letter case of
/// A-Z; the needles of this reader all begin with "<", a cheap anchor.
qsizetype IndiceSemCaixa(const QString& s, qsizetype de, qsizetype ate, QStringView alvo)
{
    const qsizetype m = alvo.size();
    if (m == 0 || de >= ate)
        return -1;
    const QChar* d = s.constData();
    const QChar primeiro = alvo[0];
    // The anchor applies only when the first needle character is not an ASCII letter. Its case
    // cannot vary, so an exact indexOf can jump straight to each candidate. A first character that
    // is a letter forces a comparison at every position.
    const bool ancora =
        MinusculaAscii(primeiro.unicode()) == primeiro.unicode() && !(primeiro >= u'a' && primeiro <= u'z');
    for (qsizetype i = de; i + m <= ate; ++i) {
        if (ancora) {
            const qsizetype p = QStringView(d + i, ate - i).indexOf(primeiro);
            if (p < 0)
                return -1;
            i += p;
            if (i + m > ate)
                return -1;
        }
        qsizetype k = 0;
        while (k < m && MinusculaAscii(d[i + k].unicode()) == MinusculaAscii(alvo[k].unicode()))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

/// The opening of `tag` in [de, ate): "<tag>" first, else "<tag " (with
/// attributes), else "<tag:", in one pass over the text.
qsizetype Abertura(const QString& s, qsizetype de, qsizetype ate, const QString& tag)
{
    const QString inicio = u'<' + tag;
    qsizetype comEspaco = -1;
    qsizetype comDoisPontos = -1;
    qsizetype p = de;
    while ((p = IndiceEm(s, p, ate, inicio)) >= 0) {
        const qsizetype depois = p + inicio.size();
        // An occurrence whose following character lies outside the window is ignored. A longer
        // name such as "<tagX" is skipped, because only ">", " " and ":" are accepted after the
        // name.
        if (depois < ate) {
            const QChar c = s[depois];
            if (c == u'>')
                return p;
            if (c == u' ' && comEspaco < 0)
                comEspaco = p;
            else if (c == u':' && comDoisPontos < 0)
                comDoisPontos = p;
        }
        ++p;
    }
    return comEspaco >= 0 ? comEspaco : comDoisPontos;
}

QString AparaDireita(const QString& texto)
{
    qsizetype fim = texto.size();
    // Every character up to the space code, control characters included, counts as trailing blank.
    while (fim > 0 && texto[fim - 1].unicode() <= u' ')
        --fim;
    return fim == texto.size() ? texto : texto.left(fim);
}

[[noreturn]] void ConteudoInvalido(const QString& tag, const QString& conteudo)
{
    throw EKarvoDFeException(u"Tag <"_s + tag.toUpper() + u"> com conteúdo inválido. "_s + conteudo);
}

/// The number in characters [inicio, inicio + tamanho) (1-based) of `conteudo`;
/// -1 when they are missing or not all digits.
int Numero(const QString& conteudo, int inicio, int tamanho)
{
    // With "AAAA-MM-DD", Numero(conteudo, 6, 2) reads the month from characters 6 and 7. The
    // characters between the fields are never compared.
    const QString parte = conteudo.mid(inicio - 1, tamanho);
    if (parte.size() != tamanho || !EhNumerico(parte))
        return -1;
    return parte.toInt();
}

QDate Data(const QString& tag, const QString& conteudo, int iAno, int iMes, int iDia)
{
    // A -1 from Numero makes the date invalid, so a short or non-digit part throws instead of
    // reading as a null date.
    const QDate d(Numero(conteudo, iAno, 4), Numero(conteudo, iMes, 2), Numero(conteudo, iDia, 2));
    if (!d.isValid() || d.year() < 1)
        ConteudoInvalido(tag, conteudo);
    return d;
}

QTime Hora(const QString& tag, const QString& conteudo, int iHora, int iMin, int iSeg)
{
    const int h = Numero(conteudo, iHora, 2);
    const int m = Numero(conteudo, iMin, 2);
    const int s = Numero(conteudo, iSeg, 2);
    if (!QTime::isValid(h, m, s))
        ConteudoInvalido(tag, conteudo);
    return QTime(h, m, s);
}

/// A date-time of "AAAA-MM-DDThh:mm:ss" followed by an optional fraction and
/// an optional zone ("Z" or "-03:00"): with a zone it is that instant, with
/// its own offset; without one a bare clock time. An unreadable suffix is
/// ignored as before.
QDateTime DataHora(const QString& tag, const QString& conteudo)
{
    const QDate data = Data(tag, conteudo, 1, 6, 9);
    const QTime hora = Hora(tag, conteudo, 12, 15, 18);
    // Characters 1 to 19 hold the date and the time, so index 19 is the first character after the
    // seconds.
    QStringView resto = QStringView(conteudo).mid(19);
    if (resto.startsWith(u'.')) {
        qsizetype i = 1;
        while (i < resto.size() && resto[i].isDigit())
            ++i;
        resto = resto.mid(i);
    }
    if (resto == u"Z")
        return QDateTime(data, hora, Qt::UTC);
    // For example, "-03:00" gives 3 * 3600 + 0 = 10800 seconds, stored as an offset of -10800.
    // Hours above 14, minutes above 59, or any other suffix fall through to the plain time below.
    if (resto.size() == 6 && (resto[0] == u'+' || resto[0] == u'-') && resto[3] == u':') {
        const QString horas = resto.mid(1, 2).toString();
        const QString minutos = resto.mid(4, 2).toString();
        if (EhNumerico(horas) && EhNumerico(minutos) && horas.toInt() <= 14 && minutos.toInt() <= 59) {
            const int segundos = horas.toInt() * 3600 + minutos.toInt() * 60;
            return QDateTime(data, hora, Qt::OffsetFromUTC, resto[0] == u'-' ? -segundos : segundos);
        }
    }
    // Without a readable zone, the value takes QDateTime's default local-time spec.
    return QDateTime(data, hora);
}

} // namespace

TLeitor::TLeitor() = default;

void TLeitor::setArquivo(const QString& arquivo)
{
    FArquivo = arquivo;
    // Level 0 gets a new generation and no cursors. Every level cut from the old text then fails
    // its cache check and is extracted again.
    DefinirNivel(0, FArquivo);
}

bool TLeitor::CarregarArquivo(const QString& CaminhoArquivo)
{
    QFile arquivo(CaminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    setArquivo(TextoDeBytes(arquivo.readAll()));
    return true;
}

bool TLeitor::CarregarArquivo(QIODevice& fluxo)
{
    if (!fluxo.isReadable())
        return false;
    setArquivo(TextoDeBytes(fluxo.readAll()));
    return true;
}

QString TLeitor::Nivel(int nivel) const
{
    if (nivel < 0 || nivel >= kNiveis)
        return QString();
    return FNiveis[std::size_t(nivel)].texto;
}

void TLeitor::GuardarCursor(TNivel& nivel, const QString& fim, int item, qsizetype inicio)
{
    // A level keeps one cursor per closing name, and a new position for the same name replaces the
    // old one.
    for (TCursor& c : nivel.cursores) {
        if (c.fim == fim) {
            c.item = item;
            c.inicio = inicio;
            return;
        }
    }
    // Readers walk one or two names per level at a time; a few cursors suffice.
    constexpr std::size_t kMaxCursores = 8;
    // Removes the cursor that was inserted first.
    if (nivel.cursores.size() >= kMaxCursores)
        nivel.cursores.erase(nivel.cursores.begin());
    nivel.cursores.push_back(TCursor{fim, item, inicio});
}

void TLeitor::DefinirNivel(int nivel, const QString& texto)
{
    TNivel& n = FNiveis[std::size_t(nivel)];
    n.texto = texto;
    // FGeracao only grows, so each assignment of a level's text gets a generation that no other
    // assignment shares. Levels cut from this one recorded its old generation and now miss their
    // cache. The cursors are cleared because their positions referred to the previous text.
    n.geracao = ++FGeracao;
    n.cursores.clear();
}

QString TLeitor::rExtrai(int nivel, const QString& TagInicio, const QString& TagFim, int item)
{
    Grupo.clear();
    // Level 0 changes only through setArquivo. Grupo is already empty for this early return and
    // for every later empty result.
    if (nivel < 1 || nivel >= kNiveis || TagInicio.isEmpty())
        return QString();
    // A blank TagFim means the group closes with its own name.
    const QString fim = Aparar(TagFim).isEmpty() ? TagInicio : TagFim;
    TNivel& origem = FNiveis[std::size_t(nivel - 1)];
    TNivel& destino = FNiveis[std::size_t(nivel)];

    // The same extraction again (the reader often comes back to a group it
    // is already in): keep the level as it is, so the cursors over it stay.
    if (destino.origemGeracao == origem.geracao && destino.origemItem == item &&
        destino.origemInicio == TagInicio && destino.origemFim == fim) {
        Grupo = destino.texto;
        return Grupo;
    }

    const QString& s = origem.texto;
    const qsizetype n = s.size();
    const QString fecha = u"</"_s + fim + u'>';
    const QString fechaAlt = u"</"_s + fim + u':';

    // Skip the closings of the items before the one asked for, starting
    // from where the walk over this text stopped when that is not past it.
    qsizetype inicio = 0;
    int atual = 1;
    if (item > 1) {
        for (const TCursor& c : origem.cursores) {
            // Only a cursor at or before the requested item can be used; otherwise the walk starts
            // at the beginning of the text. For example, after item 2 is read, the cursor holds
            // item 3 and the end of the second closing, so asking for item 3 skips no closing at
            // all.
            if (c.fim == fim && c.item <= item) {
                atual = c.item;
                inicio = c.inicio;
                break;
            }
        }
        // Each step moves past one closing of the name. When there are fewer closings than the
        // requested item needs, inicio becomes -1 and the result stays empty.
        while (atual < item && inicio >= 0) {
            const qsizetype f = IndiceEm(s, inicio, n, fecha);
            inicio = f < 0 ? -1 : f + fecha.size();
            ++atual;
        }
    }

    QString resultado;
    if (inicio >= 0) {
        // The group ends at the first closing of the name: cut the search
        // text one character past it.
        qsizetype fimJanela;
        const qsizetype f = IndiceEm(s, inicio, n, fecha);
        qsizetype fAlt = -1;
        if (f >= 0) {
            // The cursor saved below names item + 1, with item 0 or below counted as 1, and starts
            // right after this closing, so items read in order never rescan text. The int limit
            // keeps item + 1 from overflowing.
            fimJanela = qMin(n, f + fecha.size() + 1);
            // The next item starts after this closing.
            if (item < std::numeric_limits<int>::max())
                GuardarCursor(origem, fim, qMax(item, 1) + 1, f + fecha.size());
        } else if ((fAlt = IndiceEm(s, inicio, n, fechaAlt)) >= 0) {
            fimJanela = qMin(n, fAlt + fechaAlt.size() + 1);
        } else {
            // No "</fim>" or "</fim:" remains after inicio, so no group can close and the result
            // stays empty. The short window only bounds the search for the opening.
            fimJanela = qMin(n, inicio + fim.size() + 3);
        }

        // The opening must lie before the first closing found, so a group of this name that starts
        // after that closing is not found for this item.
        const qsizetype abre = Abertura(s, inicio, fimJanela, TagInicio);
        if (abre >= 0) {
            qsizetype fecho;
            qsizetype tamFecho = fecha.size();
            // The window holds a single closing of the name: the one that cut it.
            if (f >= 0 && abre <= f)
                fecho = f;
            else
                fecho = IndiceEm(s, abre, fimJanela, fecha);
            // Falls back to the "</fim:" form. The group text then ends right after that colon.
            if (fecho < 0) {
                fecho = IndiceEm(s, abre, fimJanela, fechaAlt);
                tamFecho = fechaAlt.size();
            }
            if (fecho >= 0)
                resultado = AparaDireita(s.mid(abre, fecho + tamFecho - abre));
        }
    }

    // The source generation is recorded together with the request, so an identical later call
    // reuses this level. DefinirNivel gives this level a new generation, so levels cut from its
    // previous text become stale. An empty result is cached the same way.
    const quint64 geracaoOrigem = origem.geracao;
    DefinirNivel(nivel, resultado);
    destino.origemGeracao = geracaoOrigem;
    destino.origemInicio = TagInicio;
    destino.origemFim = fim;
    destino.origemItem = item;
    Grupo = resultado;
    return resultado;
}

QVariant TLeitor::rCampo(TpcnTipoCampo Tipo, const QString& TAG, const QString& TAGparada)
{
    QString conteudo;
    const QString abertura = u'<' + TAG + u'>';
    // Only the exact "<TAG>" without attributes is matched, ignoring case, and only its first
    // occurrence in Grupo. A field of the same name inside an earlier subgroup would be found
    // first.
    qsizetype abre = TAG.isEmpty() ? -1 : IndiceSemCaixa(Grupo, 0, Grupo.size(), abertura);
    // For example, with TAGparada "dest", a first "<CNPJ>" that lies after "<dest>" reads as
    // absent rather than as the group's own value.
    if (abre >= 0 && !TAGparada.isEmpty() &&
        IndiceSemCaixa(Grupo, 0, abre, QString(u'<' + TAGparada + u'>')) >= 0)
        abre = -1;
    if (abre >= 0) {
        const qsizetype de = abre + abertura.size();
        const qsizetype fecho = IndiceSemCaixa(Grupo, de, Grupo.size(), QString(u"</"_s + TAG + u'>'));
        if (fecho >= 0)
            conteudo = Aparar(Grupo.mid(de, fecho - de));
    }

    // Types ordered after tcDatHorCFe in TpcnTipoCampo throw before any conversion, even when the
    // field is absent.
    if (Tipo > TpcnTipoCampo::tcDatHorCFe)
        ConteudoInvalido(TAG, conteudo);

    switch (Tipo) {
    case TpcnTipoCampo::tcStr:
        return DesescaparXML(conteudo);
    case TpcnTipoCampo::tcEsp:
        return conteudo;
    default:
        break;
    }

    // An absent or blank field never throws. Dates and times give null values, tcInt gives 0, and
    // every other type gives 0.0.
    if (conteudo.isEmpty()) {
        switch (Tipo) {
        case TpcnTipoCampo::tcDat:
        case TpcnTipoCampo::tcDatCFe:
        case TpcnTipoCampo::tcDatVcto:
            return QDate();
        case TpcnTipoCampo::tcDatHor:
        case TpcnTipoCampo::tcDatHorCFe:
            return QDateTime();
        case TpcnTipoCampo::tcHor:
        case TpcnTipoCampo::tcHorCFe:
            return QTime();
        case TpcnTipoCampo::tcInt:
            return qint64(0);
        default:
            return 0.0;
        }
    }

    switch (Tipo) {
    case TpcnTipoCampo::tcInt: {
        bool ok = false;
        // ok is false when the text left by ManterDigitos is empty or does not fit a qint64, and
        // the field then reads as 0.
        const qint64 v = ManterDigitos(conteudo).toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case TpcnTipoCampo::tcDat:
        // Layouts by position: tcDat "AAAA-MM-DD", tcHor "hh:mm:ss", tcDatCFe "AAAAMMDD", tcHorCFe
        // "hhmmss", tcDatVcto day at 1, month at 4 and year at 7, and tcDatHorCFe
        // "AAAAMMDDhhmmss". Separators are never compared, and digits that do not form a valid
        // value throw.
        return Data(TAG, conteudo, 1, 6, 9);
    case TpcnTipoCampo::tcDatHor:
        // A time-zone suffix makes it an instant with that offset.
        return DataHora(TAG, conteudo);
    case TpcnTipoCampo::tcHor:
        return Hora(TAG, conteudo, 1, 4, 7);
    case TpcnTipoCampo::tcDatCFe:
        return Data(TAG, conteudo, 1, 5, 7);
    case TpcnTipoCampo::tcHorCFe:
        return Hora(TAG, conteudo, 1, 3, 5);
    case TpcnTipoCampo::tcDatVcto:
        return Data(TAG, conteudo, 7, 4, 1);
    case TpcnTipoCampo::tcDatHorCFe:
        return QDateTime(Data(TAG, conteudo, 1, 5, 7), Hora(TAG, conteudo, 9, 11, 13));
    default:
        // The decimal types, and any other type up to tcDatHorCFe not listed above, go through
        // TextoParaDecimal.
        return TextoParaDecimal(conteudo, 0);
    }
}

QString TLeitor::rCampoCNPJCPF(const QString& TAGparada)
{
    const QString cnpj = rCampo(TpcnTipoCampo::tcStr, u"CNPJ"_s, TAGparada).toString();
    // A CNPJ that is absent or blank falls back to CPF. Both come back decoded and trimmed,
    // because they are read as tcStr.
    if (!cnpj.isEmpty())
        return cnpj;
    return rCampo(TpcnTipoCampo::tcStr, u"CPF"_s, TAGparada).toString();
}

QString TLeitor::rAtributo(const QString& Atributo, const QString& Tag) const
{
    if (Atributo.isEmpty())
        return QString();
    // A plain case-sensitive text search, so "Id" also matches inside a longer name or a value.
    qsizetype pos = Grupo.indexOf(Atributo);
    if (pos < 0)
        return QString();
    if (!Tag.isEmpty()) {
        const qsizetype posTag = Grupo.indexOf(Tag);
        // When Tag is absent, the first match anywhere in Grupo is used. When the first match
        // already follows Tag, it stands.
        if (posTag >= 0 && pos < posTag) {
            pos = Grupo.indexOf(Atributo, posTag);
            if (pos < 0)
                return QString();
        }
    }
    const qsizetype resto = pos + Atributo.size();
    const qsizetype aspas = Grupo.indexOf(u'"', resto);
    const qsizetype apostrofo = Grupo.indexOf(u'\'', resto);
    qsizetype abre;
    QChar marca;
    // The value is enclosed by whichever quote character comes first after the name, and it ends
    // at the next quote of the same kind.
    if (aspas >= 0 && (apostrofo < 0 || aspas < apostrofo)) {
        abre = aspas;
        marca = u'"';
    } else if (apostrofo >= 0) {
        abre = apostrofo;
        marca = u'\'';
    } else {
        return QString();
    }
    const qsizetype fecha = Grupo.indexOf(marca, abre + 1);
    if (fecha < 0)
        return QString();
    return DesescaparXML(Grupo.mid(abre + 1, fecha - abre - 1));
}

qsizetype TLeitor::PosLast(const QString& SubStr, const QString& S)
{
    if (SubStr.isEmpty())
        return 0;
    // lastIndexOf gives -1 when SubStr is absent, so the +1 turns that into 0 and a hit at index 4
    // into 5.
    return S.lastIndexOf(SubStr) + 1;
}
