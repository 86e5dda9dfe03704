/*
 * Turns one byte buffer into 48 seeded steps against a single TLeitor whose text is the buffer
 * after its first byte, with a ReferenciaLeitor fed the same text to give the expected groups.
 * Each step picks a level from 1 to 4, a tag from a fixed list extended with names found in the
 * text, and one of five actions. The actions are an item walk with rExtrai, a single rExtrai, a
 * typed rCampo read, an attribute read checked with PosLast, or a pass of the text helpers and
 * TGerador over the current group. The reference keeps each level's group between calls, so every
 * comparison depends on what earlier steps extracted.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TextoXML.h"
#include "tests/mdfe/xml/ReferenciaLeitor.h"

// Runs the reader, the text helpers and the generator over arbitrary bytes:
// the first byte seeds the choice of calls, the rest is the text. Returns a
// description of the first wrong result, empty when everything held. Crashes,
// sanitizer reports and any exception other than EKarvoDFeException from the
// reader surface on their own. Shared by the fuzzer and by the test that
// replays the inputs it found.
inline std::string ExercitarLeitor(const std::uint8_t* dados, std::size_t tamanho)
{
    using namespace Qt::Literals::StringLiterals;
    // Empty input does nothing. A single byte still runs all steps over an empty text.
    if (tamanho < 1)
        return {};
    // The remaining bytes are decoded as UTF-8, and invalid sequences become replacement
    // characters, so any input gives a usable QString.
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(dados + 1), qsizetype(tamanho - 1));

    // Tag names: a fixed set plus the first names written in the text itself.
    QStringList tags = {u"a"_s, u"b"_s, u"infNFe"_s, u"ide"_s, u"CNPJ"_s, u"det"_s, u"A"_s, u"x:y"_s};
    // At most six names are added, because the list stops at 14. A name runs up to 11 characters
    // after '<' and stops at '>', a space or another '<'; empty names and closing tags are
    // skipped. For example, "<ide>x</ide>" adds "ide" once, alongside the fixed "ide".
    for (qsizetype p = xml.indexOf(u'<'); p >= 0 && tags.size() < 14; p = xml.indexOf(u'<', p + 1)) {
        qsizetype f = p + 1;
        while (f < xml.size() && f - p < 12 && xml[f] != u'>' && xml[f] != u' ' && xml[f] != u'<')
            ++f;
        const QString nome = xml.mid(p + 1, f - p - 1);
        if (!nome.isEmpty() && !nome.startsWith(u'/'))
            tags << nome;
    }

    // The generator is seeded only from the first byte, so the same input always replays the same
    // sequence of calls. sorteio(n) gives a value from 0 to n-1.
    std::minstd_rand rnd(dados[0] + 1u);
    auto sorteio = [&rnd](int n) { return int(rnd() % unsigned(n)); };

    TLeitor l;
    l.setArquivo(xml);
    ReferenciaLeitor ref;
    // Only level 0 of the reference is set here; deeper levels get their text only from earlier
    // Extrai calls.
    ref.niveis[0] = xml;

    static const TpcnTipoCampo kTipos[] = {
        TpcnTipoCampo::tcStr,     TpcnTipoCampo::tcInt,     TpcnTipoCampo::tcDat,
        TpcnTipoCampo::tcDatHor,  TpcnTipoCampo::tcEsp,     TpcnTipoCampo::tcDe2,
        TpcnTipoCampo::tcDe3,     TpcnTipoCampo::tcDe4,     TpcnTipoCampo::tcDe10,
        TpcnTipoCampo::tcHor,     TpcnTipoCampo::tcDe6,     TpcnTipoCampo::tcDatCFe,
        TpcnTipoCampo::tcHorCFe,  TpcnTipoCampo::tcDatVcto, TpcnTipoCampo::tcDatHorCFe,
        TpcnTipoCampo::tcBoolStr, TpcnTipoCampo::tcStrOrig, TpcnTipoCampo::tcNumStr};

    for (int passo = 0; passo < 48; ++passo) {
        const int nivel = 1 + sorteio(4);
        const QString tag = tags[sorteio(int(tags.size()))];
        // One step in four closes on a different tag. Otherwise fim is empty and the reference
        // closes on the start tag.
        const QString fim = sorteio(4) == 0 ? tags[sorteio(int(tags.size()))] : QString();
        switch (sorteio(6)) {
        case 0:
        case 1: {
            // A walk over the items, as the manifest reader does it.
            for (int item = 1; item <= 40; ++item) {
                const QString esperado = ref.Extrai(nivel, tag, fim, item);
                // The reader's current Grupo must also equal the group it returned. The walk ends
                // at the first item that has no group.
                if (l.rExtrai(nivel, tag, fim, item) != esperado || l.Grupo != esperado)
                    return "rExtrai difere da busca do inicio: nivel " + std::to_string(nivel) + " item " +
                           std::to_string(item) + " tag " + tag.toStdString();
                if (esperado.isEmpty())
                    break;
            }
            break;
        }
        case 2: {
            // The item ranges from -1 to 5, so zero and negative items are covered. The reference
            // treats any item up to 1 as item 1.
            const int item = sorteio(7) - 1;
            const QString esperado = ref.Extrai(nivel, tag, fim, item);
            if (l.rExtrai(nivel, tag, fim, item) != esperado)
                return "rExtrai difere: nivel " + std::to_string(nivel) + " item " + std::to_string(item);
            break;
        }
        case 3: {
            const TpcnTipoCampo tipo = kTipos[sorteio(int(std::size(kTipos)))];
            try {
                const QVariant v = l.rCampo(tipo, tag, sorteio(3) == 0 ? tags[0] : QString());
                if (tipo == TpcnTipoCampo::tcStr && v.toString() != Aparar(v.toString()))
                    return "rCampo tcStr sem aparar";
            } catch (const EKarvoDFeException& e) {
                // Only reader errors whose message begins "Tag <" are accepted. Any other message
                // is returned as a wrong result, and other exception types propagate.
                if (!e.Message().startsWith(u"Tag <"_s))
                    return "erro inesperado do leitor: " + e.Message().toStdString();
            }
            // Its result is not checked; only failures that surface on their own count here.
            l.rCampoCNPJCPF();
            break;
        }
        case 4: {
            const QString valor = l.rAtributo(tag + u'=', tags[sorteio(int(tags.size()))]);
            if (valor != Aparar(valor))
                return "rAtributo sem aparar";
            const qsizetype pos = TLeitor::PosLast(tag, l.Grupo);
            // The position must lie within the group. When it is positive, the tag must start one
            // character before it; zero passes without a text check.
            if (pos < 0 || pos > l.Grupo.size() || (pos > 0 && l.Grupo.mid(pos - 1, tag.size()) != tag))
                return "PosLast fora do texto";
            break;
        }
        default: {
            // Helpers and the generator over the current group: never throw.
            const QString& t = l.Grupo.size() > 4096 ? xml.left(4096) : l.Grupo;
            const QString sem = RemoverAcentos(t);
            for (QChar c : sem)
                if (!(c == u'\b' || c == u'\n' || c == u'\r' || (c >= u' ' && c <= u'~')))
                    return "RemoverAcentos deixou um caractere fora do ASCII";
            // The results of this call and of the decimal, access-key and CNPJ/CPF calls below are
            // discarded; only their running without failure is exercised.
            DesescaparXML(t);
            const QString preparado = PrepararTextoCampo(t, sorteio(2), sorteio(2));
            if (preparado.contains(u'<') || preparado.contains(u'>') || preparado.contains(u'\n'))
                return "PrepararTextoCampo deixou marcacao ou quebra de linha";
            TextoParaDecimal(t, 0);
            ChaveAcessoValida(t);
            CodigoNumericoChaveAcesso(t);
            ConferirCNPJ(t);
            ConferirCPF(t);
            TGerador g;
            g.Opcoes.IdentarXML = sorteio(2);
            g.Opcoes.SuprimirDecimais = sorteio(2);
            g.wGrupo(tag);
            g.wCampo(kTipos[sorteio(int(std::size(kTipos)))], tag, tag, qint16(sorteio(20)),
                     qint16(sorteio(60)), qint16(sorteio(2)), t);
            g.wCampo(TpcnTipoCampo::tcDe2, tag, tag, 1, 15, 1, TextoParaDecimal(t, 0));
            g.wCampoCNPJCPF(tag, tag, t, sorteio(2), sorteio(2));
            g.wGrupo(u'/' + tag);
            // An empty output after opening a group, writing fields and closing it is reported as
            // a wrong result.
            if (g.ArquivoFormatoXML.isEmpty())
                return "gerador nao escreveu o grupo";
            break;
        }
        }
    }
    // An empty string means all 48 steps held.
    return {};
}
