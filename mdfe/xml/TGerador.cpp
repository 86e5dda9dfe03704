/*
 * Builds an XML text piece by piece in ArquivoFormatoXML and gathers validation messages in
 * ListaDeAlertas instead of throwing. wGrupo opens and closes groups, and keeps the indentation
 * level and the path of open groups in TTagNivel, whose text each alert line can include. wCampo
 * formats one value by its TpcnTipoCampo, checks its size and writes the element; the CNPJ and CPF
 * helpers choose the tag and add validity alerts on top of wCampo. Output follows the call order,
 * and the indentation level comes back only when each opening call with Identar has a matching
 * closing one. SalvarArquivo writes either the XML text or ArquivoFormatoTXT as UTF-8.
 */
#include "mdfe/xml/TGerador.h"

#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTime>

#include "mdfe/xml/ArquivoCompleto.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

// Path of the open groups. Kept as a sequence of entries indexed by their
// text, so that opening and closing a group costs the same whatever the length
// of the path: groups opened with attributes never close in it (their closing
// name does not match the stored text) and a reused generator keeps them from
// one document to the next, so the path can grow with the size of the output.
// Entries are "<" + group text + ">"; group texts hold no "<" or ">", so an
// entry is exactly what a text search for "<name>" in the joined path finds.
class TGerador::TTagNivel
{
public:
    void Adicionar(const QString& entrada)
    {
        // The new entry takes the next position and is recorded under its text, and in FDet when
        // it is a det group; the joined text is rebuilt on the next Texto().
        const qsizetype seq = FEntradas.size();
        FEntradas.append(entrada);
        FPorTexto[entrada].append(seq);
        if (entrada.startsWith(u"<det"))
            FDet.append(seq);
        FSujo = true;
    }

    // Closes the oldest open entry with that text, not the newest, and ignores a text that is not
    // open. For example, with <a><b><a> open, closing <a> clears position 0 and leaves "<b><a>".
    void RemoverPrimeira(const QString& entrada)
    {
        auto it = FPorTexto.find(entrada);
        if (it == FPorTexto.end() || it->isEmpty())
            return;
        const qsizetype seq = it->takeFirst();
        FEntradas[seq] = QString();
        // Closed groups at the end of the path leave no trace; positions
        // freed that way may be taken again, so their det marks go too.
        while (!FEntradas.isEmpty() && FEntradas.back().isNull())
            FEntradas.removeLast();
        while (!FDet.isEmpty() && FDet.back() >= FEntradas.size())
            FDet.removeLast();
        FSujo = true;
    }

    /// Drops the first "<det..." entry and everything opened after it.
    void CortarAntesDeDet()
    {
        while (!FDet.isEmpty() && FEntradas[FDet.front()].isNull())
            FDet.removeFirst();
        if (FDet.isEmpty())
            return;
        const qsizetype corte = FDet.front();
        // Entries go from the newest, which sit at the back of the list of
        // occurrences of their text.
        for (qsizetype i = FEntradas.size() - 1; i >= corte; --i) {
            if (FEntradas[i].isNull())
                continue;
            FPorTexto[FEntradas[i]].removeLast();
        }
        FEntradas.resize(corte);
        while (!FEntradas.isEmpty() && FEntradas.back().isNull())
            FEntradas.removeLast();
        while (!FDet.isEmpty() && FDet.back() >= FEntradas.size())
            FDet.removeLast();
        FSujo = true;
    }

    // Joins the entries again only after a change; cleared entries add nothing.
    const QString& Texto() const
    {
        if (FSujo) {
            FTexto.clear();
            for (const QString& entrada : FEntradas)
                FTexto += entrada;
            FSujo = false;
        }
        return FTexto;
    }

private:
    /// Entries in opening order; a removed one is a null string.
    QList<QString> FEntradas;
    /// Positions of the live entries of each text, oldest first.
    QHash<QString, QList<qsizetype>> FPorTexto;
    /// Positions of the "<det" entries, oldest first (removed ones skipped lazily).
    QList<qsizetype> FDet;
    // Cache of the joined path, mutable so that the const Texto() can refresh it.
    mutable QString FTexto;
    mutable bool FSujo = false;
};

namespace {

// Splits on "|" and drops empty items, so "a||b|" gives a and b, and an empty list matches
// nothing.
QStringList EntradasDaLista(const QString& lista)
{
    QStringList r;
    for (const QString& e : lista.split(u'|'))
        if (!e.isEmpty())
            r.append(e);
    return r;
}

// A prefix test: the item "det" also matches a tag with attributes, such as det nItem="1".
bool ComecaComAlguma(const QString& tag, const QStringList& entradas)
{
    for (const QString& e : entradas)
        if (tag.startsWith(e))
            return true;
    return false;
}

bool EhDataZero(const QDate& d)
{
    // A null or invalid date, or 1899-12-30, counts as no value.
    return !d.isValid() || d == QDate(1899, 12, 30);
}

QDateTime ComoDataHora(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time goes on 1899-12-30, so the date types treat it as empty.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    default:
        // A value that does not convert gives an invalid date-time, which then counts as empty.
        return v.toDateTime();
    }
}

int CasasDecimais(TpcnTipoCampo tipo)
{
    switch (tipo) {
    case TpcnTipoCampo::tcDe2:
        return 2;
    case TpcnTipoCampo::tcDe3:
        return 3;
    case TpcnTipoCampo::tcDe4:
        return 4;
    case TpcnTipoCampo::tcDe6:
        return 6;
    case TpcnTipoCampo::tcDe10:
        return 10;
    default:
        // -1 only for the types that are not decimal; wCampo calls this just for the decimal ones.
        return -1;
    }
}

// How the given value is shown in size alerts: floating values with "." as separator, date-times
// without a zone.
QString ValorComoTexto(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FormatarDecimal(u"."_s, QString(), v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    return v.toString();
}

} // namespace

TGerador::TGerador() : FTagNivel(std::make_unique<TTagNivel>()) {}

// Defined here, where TTagNivel is complete, because std::unique_ptr needs the full type to delete
// it.
TGerador::~TGerador() = default;

QString TGerador::TagNivel() const
{
    return FTagNivel->Texto();
}

void TGerador::setIgnorarTagNivel(const QString& valor)
{
    FIgnorarTagNivel = valor;
    // The list is split once here, so that wGrupo does not split it on every call.
    FEntradasIgnorarTagNivel = EntradasDaLista(valor);
}

void TGerador::setIgnorarTagIdentacao(const QString& valor)
{
    FIgnorarTagIdentacao = valor;
    FEntradasIgnorarTagIdentacao = EntradasDaLista(valor);
}

void TGerador::IniciarElemento()
{
    if (!Opcoes.IdentarXML)
        return;
    // TamanhoIdentacao spaces per level; for example, 2 at level 3 gives 6, and a level of zero or
    // below gives none.
    const int espacos = Opcoes.TamanhoIdentacao * FNivelIdentacao;
    if (espacos > 0)
        ArquivoFormatoXML += QString(espacos, u' ');
}

void TGerador::TerminarElemento()
{
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += u"\r\n";
}

// TAG goes verbatim between "<" and ">", so it may carry attributes or start with "/" to close a
// group.
void TGerador::wGrupo(const QString& TAG, const QString& ID, bool Identar)
{
    // Set on every call, opening or closing, and in capitals.
    IDNivel = ID.toUpper();
    const bool fechamento = TAG.startsWith(u'/');

    // The test runs on the raw TAG, so a closing "/x" is skipped only when a list item starts with
    // "/".
    if (!ComecaComAlguma(TAG, FEntradasIgnorarTagNivel)) {
        if (!fechamento)
            FTagNivel->Adicionar(u'<' + TAG + u'>');
        const QStringView nome = QStringView(TAG).mid(1);
        // Closing a det group cuts the path back from the first det, so that everything opened
        // inside it goes too.
        if (fechamento && nome.startsWith(u"det"))
            FTagNivel->CortarAntesDeDet();
        else
            FTagNivel->RemoverPrimeira(u'<' + nome + u'>');
    }

    // The level drops before writing, so a closing tag lines up with its opening one; a tag in the
    // indentation ignore list drops one level whether it opens or closes.
    if (Identar && fechamento)
        --FNivelIdentacao;
    if (ComecaComAlguma(TAG, FEntradasIgnorarTagIdentacao))
        --FNivelIdentacao;

    IniciarElemento();
    ArquivoFormatoXML += u'<' + TAG + u'>';
    TerminarElemento();

    // Raised after writing, so the children sit one level deeper than the group.
    if (Identar && !fechamento)
        ++FNivelIdentacao;
}

// Formats valor by Tipo into texto, decides whether it is empty, checks its size against tamMin
// and tamMax, then writes it. An ocorrencias of 1 or more makes the field obligatory: an empty
// obligatory field is still written as an empty element, and is alerted when the minimum is above
// 0. An empty optional field is left out.
void TGerador::wCampo(TpcnTipoCampo Tipo, const QString& ID, const QString& TAG, qint16 tamMin, qint16 tamMax,
                      qint16 ocorrencias, const QVariant& valor, const QString& Descricao, bool ParseTextoXML,
                      const QString& Atributo)
{
    const QString id = Aparar(ID);
    const QString tag = Aparar(TAG);
    const QString atributo = Aparar(Atributo);
    const bool obrigatorio = ocorrencias >= 1;
    int minimo = tamMin;
    int maximo = tamMax;

    QString texto;
    bool vazio = false;

    switch (Tipo) {
    case TpcnTipoCampo::tcStr:
        texto = Aparar(valor.toString());
        vazio = texto.isEmpty();
        break;
    case TpcnTipoCampo::tcStrOrig:
        texto = valor.toString();
        vazio = texto.isEmpty();
        break;
    case TpcnTipoCampo::tcNumStr:
        texto = Aparar(valor.toString());
        vazio = texto.isEmpty();
        if (texto.size() < minimo)
            texto = PreencherEsquerda(texto, minimo, u'0');
        break;
    case TpcnTipoCampo::tcInt: {
        bool ok = false;
        qint64 n = valor.toLongLong(&ok);
        // A value that does not convert becomes 0.
        if (!ok)
            n = 0;
        texto = QString::number(n);
        // Zero counts as empty only when the field is optional, so an obligatory 0 is written.
        vazio = n == 0 && !obrigatorio;
        if (texto.size() < minimo)
            texto = PreencherEsquerda(texto, minimo, u'0');
        break;
    }
    case TpcnTipoCampo::tcDat:
    case TpcnTipoCampo::tcDatCFe:
    case TpcnTipoCampo::tcDatVcto:
    case TpcnTipoCampo::tcDatHor:
    case TpcnTipoCampo::tcDatHorCFe: {
        const QDateTime dh = ComoDataHora(valor);
        vazio = EhDataZero(dh.date());
        if (vazio)
            break;
        if (Tipo == TpcnTipoCampo::tcDat)
            texto = dh.date().toString(u"yyyy-MM-dd"_s);
        else if (Tipo == TpcnTipoCampo::tcDatCFe)
            texto = dh.date().toString(u"yyyyMMdd"_s);
        else if (Tipo == TpcnTipoCampo::tcDatVcto)
            texto = dh.date().toString(u"dd/MM/yyyy"_s);
        else if (Tipo == TpcnTipoCampo::tcDatHorCFe)
            texto = dh.date().toString(u"yyyyMMdd"_s) + dh.time().toString(u"HHmmss"_s);
        else
            texto = dh.date().toString(u"yyyy-MM-dd"_s) + u'T' + dh.time().toString(u"HH:mm:ss"_s);
        break;
    }
    case TpcnTipoCampo::tcHor:
    case TpcnTipoCampo::tcHorCFe: {
        const QTime t = ComoDataHora(valor).time();
        vazio = !t.isValid() || (t.hour() == 0 && t.minute() == 0 && t.second() == 0);
        if (!vazio)
            texto = t.toString(Tipo == TpcnTipoCampo::tcHor ? u"HH:mm:ss"_s : u"HHmmss"_s);
        break;
    }
    case TpcnTipoCampo::tcEsp:
        texto = Aparar(valor.toString());
        // Emptiness is judged before trimming, so a value made only of spaces counts as given. A
        // text that EhNumerico rejects raises an alert but is still written.
        vazio = valor.toString().isEmpty();
        if (!EhNumerico(texto))
            wAlerta(id, tag, Descricao, u"Conteúdo inválido"_s);
        break;
    case TpcnTipoCampo::tcBoolStr:
        // A real bool is never empty; any other value is used as trimmed text.
        if (valor.typeId() == QMetaType::Bool) {
            texto = valor.toBool() ? u"true"_s : u"false"_s;
        } else {
            texto = Aparar(valor.toString());
            vazio = texto.isEmpty();
        }
        break;
    case TpcnTipoCampo::tcDe2:
    case TpcnTipoCampo::tcDe3:
    case TpcnTipoCampo::tcDe4:
    case TpcnTipoCampo::tcDe6:
    case TpcnTipoCampo::tcDe10: {
        const int casas = CasasDecimais(Tipo);
        // Unless decimals are suppressed, both limits grow by one to leave room for the decimal
        // separator.
        if (!Opcoes.SuprimirDecimais) {
            ++minimo;
            ++maximo;
        }
        bool ok = false;
        double n = valor.toDouble(&ok);
        // NaN, infinity and values that do not convert become 0.
        if (!ok || !std::isfinite(n))
            n = 0;
        texto = FormatarDecimal(Opcoes.DecimalChar, MascaraDecimal(casas), n);
        vazio = n == 0 && !obrigatorio;
        // Digits beyond the allowed decimals, read to ten decimals: anything
        // but zeros there means the value was given with too many decimals.
        const QString dez = FormatarDecimal(u"."_s, MascaraDecimal(10), n);
        // For example, a ten-decimal text of 1.2340000000 with casas 2 leaves 340000000 here,
        // which is above zero.
        const QString excesso = dez.mid(dez.indexOf(u'.') + 1 + casas);
        if (excesso.toLongLong() > 0)
            wAlerta(id, tag, Descricao,
                    u"Numero máximo de casas decimais permitidas "_s + QString::number(casas));
        // A whole number is then written with the mask "0", without decimals.
        if (Opcoes.SuprimirDecimais && std::trunc(n) == n)
            texto = FormatarDecimal(Opcoes.DecimalChar, u"0"_s, n);
        if (texto.size() < minimo)
            texto = PreencherEsquerda(texto, minimo, u'0');
        break;
    }
    }

    QString mensagem;
    // A text shorter than the minimum is alerted only when it has at least two characters; the
    // check for too long runs after it and replaces any earlier message.
    if (obrigatorio && vazio && minimo > 0)
        mensagem = u"Nenhum valor informado"_s;
    else if (texto.size() < minimo && texto.size() >= 2)
        mensagem = u"Tamanho menor que o mínimo permitido"_s;
    if (texto.size() > maximo)
        mensagem = u"Tamanho maior que o máximo permitido"_s;
    if (!mensagem.isEmpty()) {
        // Size alerts on a value that is not empty get the value appended in brackets.
        if (mensagem != u"Nenhum valor informado" && !vazio)
            mensagem += u" ["_s + ValorComoTexto(valor) + u']';
        wAlerta(id, tag, Descricao, mensagem);
    }

    // Alerts are still gathered, but nothing is written.
    if (Opcoes.SomenteValidar)
        return;
    if (vazio && !obrigatorio)
        return;
    IniciarElemento();
    ArquivoFormatoXML += u'<' + tag;
    if (!atributo.isEmpty())
        ArquivoFormatoXML += u' ' + atributo;
    if (vazio) {
        // Chooses between <tag/> and <tag></tag> for an empty obligatory field.
        if (Opcoes.TagVaziaNoFormatoResumido)
            ArquivoFormatoXML += u"/>";
        else
            ArquivoFormatoXML += u"></" + tag + u'>';
    } else {
        ArquivoFormatoXML += u'>';
        // Without ParseTextoXML, texto goes out exactly as formatted.
        ArquivoFormatoXML +=
            ParseTextoXML ? PrepararTextoCampo(texto, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos) : texto;
        ArquivoFormatoXML += u"</" + tag + u'>';
    }
    TerminarElemento();
}

// Up to 11 characters, all numeric, go out as a CPF under ID2; anything else (empty, longer, or
// with a letter) goes out as a CNPJ under ID1. With PreencheZeros, a CNPJ-bound value is padded to
// 14 when it is present or obligatory, and a CPF to 11.
void TGerador::wCampoCNPJCPF(const QString& ID1, const QString& ID2, const QString& CNPJCPF, bool obrigatorio,
                             bool PreencheZeros)
{
    // A CNPJ may hold letters; a CPF never does, so a letter means CNPJ.
    QString digitos = ManterAlfanumericos(Aparar(CNPJCPF));
    qsizetype n = digitos.size();
    const qint16 ocorrencias = obrigatorio ? 1 : 0;

    if (n == 0 || n > 11 || !EhNumerico(digitos)) {
        if (PreencheZeros && n != 14 && (obrigatorio || n > 0)) {
            digitos = PreencherEsquerda(digitos, 14, u'0');
            n = 14;
        }
        wCampo(TpcnTipoCampo::tcStr, ID1, u"CNPJ"_s, 0, 14, ocorrencias, digitos, QString());
        // An empty CNPJ raises no validity alert; a value in the CPF branch is always checked.
        if (n > 0 && !CNPJValido(digitos))
            wAlerta(ID1, u"CNPJ"_s, u"CNPJ"_s, u"Conteúdo inválido"_s);
    } else {
        if (PreencheZeros && n != 11) {
            digitos = PreencherEsquerda(digitos, 11, u'0');
            n = 11;
        }
        wCampo(TpcnTipoCampo::tcStr, ID2, u"CPF"_s, 0, 11, ocorrencias, digitos, QString());
        if (!CPFValido(digitos))
            wAlerta(ID2, u"CPF"_s, u"CPF"_s, u"Conteúdo inválido"_s);
    }

    // A length other than 11 or 14 also gets a combined alert. For example, 9 digits without
    // PreencheZeros give a CPF element and this alert; with it, only an empty value escapes
    // padding.
    if (n != 0 && n != 11 && n != 14)
        wAlerta(ID1 + u'-' + ID2, u"CNPJ-CPF"_s, u"CNPJ/CPF"_s, u"Conteúdo inválido"_s);
}

void TGerador::wCampoCNPJ(const QString& ID, const QString& CNPJ, int cPais, bool obrigatorio)
{
    // Any other cPais writes an empty obligatory CNPJ element, which raises no alert as its
    // minimum is 0, and skips validation.
    if (cPais != 1058) {
        wCampo(TpcnTipoCampo::tcStr, ID, u"CNPJ"_s, 0, 0, 1, QString());
        return;
    }
    // Written as text: the numeric-only type would refuse the letters of an
    // alphanumeric CNPJ.
    const QString digitos = ManterAlfanumericos(Aparar(CNPJ));
    wCampo(TpcnTipoCampo::tcStr, ID, u"CNPJ"_s, 14, 14, obrigatorio ? 1 : 0, digitos, u"CNPJ(MF)"_s);
    if (!CNPJValido(digitos))
        wAlerta(ID, u"CNPJ"_s, u"CNPJ(MF)"_s, u"Conteúdo inválido"_s);
}

void TGerador::wCampoCPF(const QString& ID, const QString& CPF, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(TpcnTipoCampo::tcStr, ID, u"CPF"_s, 0, 0, 1, QString());
        return;
    }
    const QString digitos = ManterDigitos(Aparar(CPF));
    // Only digits are kept, so tcEsp receives a numeric text unless the input had none.
    wCampo(TpcnTipoCampo::tcEsp, ID, u"CPF"_s, 11, 11, obrigatorio ? 1 : 0, digitos, u"CPF"_s);
    if (!CPFValido(digitos))
        wAlerta(ID, u"CPF"_s, u"CPF"_s, u"Conteúdo inválido"_s);
}

void TGerador::wAlerta(const QString& ID, const QString& TAG, const QString& Descricao, const QString& Alerta)
{
    // A blank alert is dropped.
    if (Aparar(Alerta).isEmpty())
        return;
    QString linha = Opcoes.FormatoAlerta;
    // Each placeholder in FormatoAlerta is replaced; %TAGNIVEL% becomes the current path of open
    // groups.
    linha.replace(u"%TAGNIVEL%"_s, FTagNivel->Texto());
    linha.replace(u"%TAG%"_s, TAG);
    linha.replace(u"%ID%"_s, ID);
    linha.replace(u"%MSG%"_s, Alerta);
    linha.replace(u"%DESCRICAO%"_s, Aparar(Descricao));
    ListaDeAlertas.append(linha);
}

void TGerador::wTexto(const QString& Texto)
{
    // Appended raw, with no indentation or line end.
    ArquivoFormatoXML += Texto;
}

bool TGerador::SalvarArquivo(const QString& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) const
{
    // Returns true exactly when GravarArquivoCompleto gives back an empty text.
    const QString& texto =
        FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    return GravarArquivoCompleto(CaminhoArquivo, texto.toUtf8()).isEmpty();
}
