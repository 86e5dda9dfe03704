#include "security/TSchemaSemAnotacoes.h"

namespace {

// Whether aTexto holds, at aPos, the start tag of xs:annotation (the name
// followed by the end of the tag or a blank, not a longer name).
bool InicioAnotacao(const QByteArray& aTexto, qsizetype aPos)
{
    static constexpr QByteArrayView cInicio("<xs:annotation");
    if (QByteArrayView(aTexto).sliced(aPos).startsWith(cInicio) == false)
        return false;
    const qsizetype depois = aPos + cInicio.size();
    if (depois >= aTexto.size())
        return false;
    const char c = aTexto.at(depois);
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The position just past the comment that starts at aPos, or -1.
qsizetype FimComentario(const QByteArray& aTexto, qsizetype aPos)
{
    const qsizetype fim = aTexto.indexOf("-->", aPos + 4);
    return fim < 0 ? -1 : fim + 3;
}

// The position just past the annotation that starts at aPos (comments inside
// skipped), or -1.
qsizetype FimAnotacao(const QByteArray& aTexto, qsizetype aPos)
{
    const qsizetype fimTag = aTexto.indexOf('>', aPos);
    if (fimTag < 0)
        return -1;
    if (aTexto.at(fimTag - 1) == '/')
        return fimTag + 1;
    static constexpr QByteArrayView cFim("</xs:annotation>");
    qsizetype i = fimTag + 1;
    while (i < aTexto.size()) {
        const qsizetype menor = aTexto.indexOf('<', i);
        if (menor < 0)
            return -1;
        if (QByteArrayView(aTexto).sliced(menor).startsWith("<!--")) {
            i = FimComentario(aTexto, menor);
            if (i < 0)
                return -1;
        } else if (QByteArrayView(aTexto).sliced(menor).startsWith(cFim)) {
            return menor + cFim.size();
        } else {
            i = menor + 1;
        }
    }
    return -1;
}

} // namespace

QByteArray SchemaSemAnotacoes(const QByteArray& aTexto)
{
    if (aTexto.contains("<![CDATA[") || aTexto.contains("<!DOCTYPE"))
        return aTexto;
    QByteArray resultado;
    resultado.reserve(aTexto.size());
    qsizetype copiado = 0;
    qsizetype i = 0;
    while ((i = aTexto.indexOf('<', i)) >= 0) {
        qsizetype fim;
        if (QByteArrayView(aTexto).sliced(i).startsWith("<!--"))
            fim = FimComentario(aTexto, i);
        else if (InicioAnotacao(aTexto, i))
            fim = FimAnotacao(aTexto, i);
        else {
            ++i;
            continue;
        }
        if (fim < 0)
            return aTexto;
        resultado.append(QByteArrayView(aTexto).sliced(copiado, i - copiado));
        resultado.append(QByteArray(QByteArrayView(aTexto).sliced(i, fim - i).count('\n'), '\n'));
        copiado = i = fim;
    }
    resultado.append(QByteArrayView(aTexto).sliced(copiado));
    return resultado;
}
