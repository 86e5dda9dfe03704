#pragma once

// Test helpers that walk the whole manifest through its field tables: fill
// every field with a value different from its initial one, list the fields
// still at their initial value, and list the fields in which two models differ.

#include <ostream>
#include <type_traits>

#include <QStringList>

#include "mdfe/model/TCamposMDFe.h"
#include "mdfe/model/TMDFe.h"

#ifndef KARVO_TESTE_PRINTTO_QSTRING
#define KARVO_TESTE_PRINTTO_QSTRING
// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}
#endif

namespace modelo_de_teste {

using namespace Qt::Literals::StringLiterals;

inline QString Caminho(const QString& pai, std::u16string_view nome)
{
    const QString n = QStringView(nome).toString();
    return pai.isEmpty() ? n : pai + u'.' + n;
}

inline QString Item(const QString& caminho, int i)
{
    return caminho + u'[' + QString::number(i) + u']';
}

// Deterministic values that change with a counter, so that no two fields hold
// the same value and a field mapped onto another one shows up.
class TPreenchedor
{
public:
    // Number of items added to every collection.
    static constexpr int ItensPorColecao = 2;

    template <GrupoMDFe G>
    void Preencher(G& grupo)
    {
        ParaCadaCampo<G>([&](const auto& campo) {
            using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
            M& valor = grupo.*campo.Membro;
            if constexpr (GrupoMDFe<M>) {
                Preencher(valor);
            } else if constexpr (ColecaoMDFe<M>) {
                for (int i = 0; i < ItensPorColecao; ++i)
                    Preencher(valor.Add());
            } else {
                static const G inicial{};
                valor = Diferente(inicial.*campo.Membro);
            }
        });
    }

private:
    QString Diferente(const QString&)
    {
        // Accents, quotes, a backslash and a line break must survive the JSON.
        return u"v%1 ação \"aspas\" \\ fim\n"_s.arg(++FContador);
    }
    int Diferente(int)
    {
        ++FContador;
        // Small and large values; none negative, as no integer of the layout is.
        return FContador % 2 == 0 ? FContador * 1000 : FContador;
    }
    double Diferente(double)
    {
        return ++FContador + 0.1; // 0.1 has no exact binary form
    }
    QDate Diferente(const QDate&)
    {
        return QDate(2019, 3, 1).addDays(++FContador);
    }
    QDateTime Diferente(const QDateTime&)
    {
        ++FContador;
        const QDate data = QDate(2019, 3, 1).addDays(FContador);
        const QTime hora(10, FContador % 60, 5, FContador % 2 == 0 ? 250 : 0);
        switch (FContador % 3) {
        case 0:
            return QDateTime(data, hora, Qt::OffsetFromUTC, -3 * 3600);
        case 1:
            return QDateTime(data, hora, Qt::UTC);
        default:
            return QDateTime(data, hora); // local time, as read from a document without offset
        }
    }
    template <EnumeracaoMDFe E>
    E Diferente(E inicial)
    {
        ++FContador;
        const auto& tabela = TCodigosEnum<E>::Tabela;
        // Walk the table from a moving start so different fields get different values.
        for (std::size_t i = 0; i < tabela.size(); ++i) {
            const E valor = tabela[(FContador + i) % tabela.size()].Valor;
            if (valor != inicial)
                return valor;
        }
        return inicial;
    }

    int FContador = 0;
};

inline bool Iguais(const QDateTime& a, const QDateTime& b)
{
    return a == b && a.timeSpec() == b.timeSpec() && a.offsetFromUtc() == b.offsetFromUtc();
}
template <typename M>
bool Iguais(const M& a, const M& b)
{
    return a == b;
}

// Paths of the scalar fields of a group (and its sub-groups and items) that
// still hold the initial value of their field.
template <GrupoMDFe G>
QStringList CamposNoValorInicial(const G& grupo, const QString& caminho = {})
{
    QStringList lista;
    ParaCadaCampo<G>([&](const auto& campo) {
        using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
        const M& valor = grupo.*campo.Membro;
        const QString aqui = Caminho(caminho, campo.Nome);
        if constexpr (GrupoMDFe<M>) {
            lista += CamposNoValorInicial(valor, aqui);
        } else if constexpr (ColecaoMDFe<M>) {
            if (valor.Count() == 0)
                lista << aqui;
            for (int i = 0; i < valor.Count(); ++i)
                lista += CamposNoValorInicial(valor[i], Item(aqui, i));
        } else {
            static const G inicial{};
            if (Iguais(valor, inicial.*campo.Membro))
                lista << aqui;
        }
    });
    return lista;
}

// Paths where two models differ (a collection of another size counts once).
template <GrupoMDFe G>
QStringList Diferencas(const G& a, const G& b, const QString& caminho = {})
{
    QStringList lista;
    ParaCadaCampo<G>([&](const auto& campo) {
        using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
        const M& va = a.*campo.Membro;
        const M& vb = b.*campo.Membro;
        const QString aqui = Caminho(caminho, campo.Nome);
        if constexpr (GrupoMDFe<M>) {
            lista += Diferencas(va, vb, aqui);
        } else if constexpr (ColecaoMDFe<M>) {
            if (va.Count() != vb.Count()) {
                lista << aqui;
                return;
            }
            for (int i = 0; i < va.Count(); ++i)
                lista += Diferencas(va[i], vb[i], Item(aqui, i));
        } else if (!Iguais(va, vb)) {
            lista << aqui;
        }
    });
    return lista;
}

} // namespace modelo_de_teste
