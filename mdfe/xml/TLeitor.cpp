#include "mdfe/xml/TLeitor.h"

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
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

qsizetype IndiceEm(const QString& s, qsizetype de, qsizetype ate, const QString& alvo,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (de >= ate)
        return -1;
    const qsizetype i = QStringView(s).mid(de, ate - de).indexOf(alvo, 0, cs);
    return i < 0 ? -1 : de + i;
}

QString AparaDireita(const QString& texto)
{
    qsizetype fim = texto.size();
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
    const QString parte = conteudo.mid(inicio - 1, tamanho);
    if (parte.size() != tamanho || !EhNumerico(parte))
        return -1;
    return parte.toInt();
}

QDate Data(const QString& tag, const QString& conteudo, int iAno, int iMes, int iDia)
{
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

} // namespace

TLeitor::TLeitor() = default;

void TLeitor::setArquivo(const QString& arquivo)
{
    FArquivo = arquivo;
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

void TLeitor::DefinirNivel(int nivel, const QString& texto)
{
    TNivel& n = FNiveis[std::size_t(nivel)];
    n.texto = texto;
    n.geracao = ++FGeracao;
    n.cursores.clear();
}

QString TLeitor::rExtrai(int nivel, const QString& TagInicio, const QString& TagFim, int item)
{
    Grupo.clear();
    if (nivel < 1 || nivel >= kNiveis || TagInicio.isEmpty())
        return QString();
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
        const auto c = origem.cursores.constFind(fim);
        if (c != origem.cursores.cend() && c->item <= item) {
            atual = c->item;
            inicio = c->inicio;
        }
        while (atual < item && inicio >= 0) {
            const qsizetype f = IndiceEm(s, inicio, n, fecha);
            inicio = f < 0 ? -1 : f + fecha.size();
            ++atual;
        }
        if (inicio >= 0)
            origem.cursores.insert(fim, TCursor{atual, inicio});
    }

    QString resultado;
    if (inicio >= 0) {
        // The group ends at the first closing of the name: cut the search
        // text one character past it.
        qsizetype fimJanela;
        qsizetype f = IndiceEm(s, inicio, n, fecha);
        if (f >= 0) {
            fimJanela = qMin(n, f + fecha.size() + 1);
        } else if ((f = IndiceEm(s, inicio, n, fechaAlt)) >= 0) {
            fimJanela = qMin(n, f + fechaAlt.size() + 1);
        } else {
            fimJanela = qMin(n, inicio + fim.size() + 3);
        }

        qsizetype abre = IndiceEm(s, inicio, fimJanela, u'<' + TagInicio + u'>');
        if (abre < 0)
            abre = IndiceEm(s, inicio, fimJanela, u'<' + TagInicio + u' ');
        if (abre < 0)
            abre = IndiceEm(s, inicio, fimJanela, u'<' + TagInicio + u':');
        if (abre >= 0) {
            qsizetype fecho = IndiceEm(s, abre, fimJanela, fecha);
            qsizetype tamFecho = fecha.size();
            if (fecho < 0) {
                fecho = IndiceEm(s, abre, fimJanela, fechaAlt);
                tamFecho = fechaAlt.size();
            }
            if (fecho >= 0)
                resultado = AparaDireita(s.mid(abre, fecho + tamFecho - abre));
        }
    }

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
    qsizetype abre = TAG.isEmpty() ? -1 : Grupo.indexOf(abertura, 0, Qt::CaseInsensitive);
    if (abre >= 0 && !TAGparada.isEmpty() &&
        IndiceEm(Grupo, 0, abre, u'<' + TAGparada + u'>', Qt::CaseInsensitive) >= 0)
        abre = -1;
    if (abre >= 0) {
        const qsizetype de = abre + abertura.size();
        const qsizetype fecho = Grupo.indexOf(u"</"_s + TAG + u'>', de, Qt::CaseInsensitive);
        if (fecho >= 0)
            conteudo = Aparar(Grupo.mid(de, fecho - de));
    }

    if (Tipo > TpcnTipoCampo::tcDatHorCFe)
        ConteudoInvalido(TAG, conteudo);

    switch (Tipo) {
    case TpcnTipoCampo::tcStr: return DesescaparXML(conteudo);
    case TpcnTipoCampo::tcEsp: return conteudo;
    default: break;
    }

    if (conteudo.isEmpty()) {
        switch (Tipo) {
        case TpcnTipoCampo::tcDat:
        case TpcnTipoCampo::tcDatCFe:
        case TpcnTipoCampo::tcDatVcto: return QDate();
        case TpcnTipoCampo::tcDatHor:
        case TpcnTipoCampo::tcDatHorCFe: return QDateTime();
        case TpcnTipoCampo::tcHor:
        case TpcnTipoCampo::tcHorCFe: return QTime();
        case TpcnTipoCampo::tcInt: return qint64(0);
        default: return 0.0;
        }
    }

    switch (Tipo) {
    case TpcnTipoCampo::tcInt: {
        bool ok = false;
        const qint64 v = ManterDigitos(conteudo).toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case TpcnTipoCampo::tcDat: return Data(TAG, conteudo, 1, 6, 9);
    case TpcnTipoCampo::tcDatHor:
        // Whatever follows the seconds (the time-zone suffix) is ignored.
        return QDateTime(Data(TAG, conteudo, 1, 6, 9), Hora(TAG, conteudo, 12, 15, 18));
    case TpcnTipoCampo::tcHor: return Hora(TAG, conteudo, 1, 4, 7);
    case TpcnTipoCampo::tcDatCFe: return Data(TAG, conteudo, 1, 5, 7);
    case TpcnTipoCampo::tcHorCFe: return Hora(TAG, conteudo, 1, 3, 5);
    case TpcnTipoCampo::tcDatVcto: return Data(TAG, conteudo, 7, 4, 1);
    case TpcnTipoCampo::tcDatHorCFe: return QDateTime(Data(TAG, conteudo, 1, 5, 7), Hora(TAG, conteudo, 9, 11, 13));
    default: return TextoParaDecimal(conteudo, 0);
    }
}

QString TLeitor::rCampoCNPJCPF(const QString& TAGparada)
{
    const QString cnpj = rCampo(TpcnTipoCampo::tcStr, u"CNPJ"_s, TAGparada).toString();
    if (!cnpj.isEmpty())
        return cnpj;
    return rCampo(TpcnTipoCampo::tcStr, u"CPF"_s, TAGparada).toString();
}

QString TLeitor::rAtributo(const QString& Atributo, const QString& Tag) const
{
    if (Atributo.isEmpty())
        return QString();
    qsizetype pos = Grupo.indexOf(Atributo);
    if (pos < 0)
        return QString();
    if (!Tag.isEmpty()) {
        const qsizetype posTag = Grupo.indexOf(Tag);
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
    return S.lastIndexOf(SubStr) + 1;
}
