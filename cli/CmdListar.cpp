/*
 * Lists the manifests of one company from the MDFE table, optionally filtered by a one-letter
 * state. The output is either a JSON array passed to the context's success report or a fixed-width
 * text table on standard output. The command parses its options first and checks the state against
 * the same label table used for display. It then opens the company through TEmpresaCli and binds
 * the emitter's ID, and the state if given, into a prepared query. Each row yields a JSON object
 * and a text line in the same pass, so the output format is chosen only after every row is read.
 */
#include <cstdio>

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

#include "cli/DocumentosCli.h"
#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The label of each life-cycle state, as the manifest list shows it.
QString Rotulo(const QString& aSituacao)
{
    // An unknown code gives an empty label; CmdListar relies on that empty result to reject a bad
    // --situacao, so a new state must get a label here to be accepted.
    if (aSituacao == u"E"_s)
        return u"Autorizado"_s;
    if (aSituacao == u"C"_s)
        return u"Cancelado"_s;
    if (aSituacao == u"D"_s)
        return u"Denegado"_s;
    if (aSituacao == u"A"_s)
        return u"Aberto"_s;
    if (aSituacao == u"F"_s)
        return u"Encerrado"_s;
    return {};
}

} // namespace

// listar [--situacao A|E|C|D|F]: the manifests of the company, optionally of one state.
int CmdListar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Lista os MDF-e da empresa."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    TEmpresaCli::AdicionarOpcoes(parser);
    parser.addOption(
        {u"situacao"_s,
         u"Somente os MDF-e nesta situação: A (Aberto), E (Autorizado), C (Cancelado), D (Denegado) "
         u"ou F (Encerrado)."_s,
         u"A|E|C|D|F"_s});
    parser.addPositionalArgument(u"listar"_s, u"O comando."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    if (parser.positionalArguments().size() != 1)
        return DocumentosCli::ErroUso(parser,
                                      u"Uso: karvo-mdfe listar --empresa ID [--situacao A|E|C|D|F]"_s);
    // Trimming and upper-casing let " e " pass as "E"; an unset option gives an empty string,
    // which adds no filter below.
    const QString situacao = parser.value(u"situacao"_s).trimmed().toUpper();
    // isSet catches an option that was given but is blank after trimming, which would otherwise
    // silently list every state.
    if (parser.isSet(u"situacao"_s) && (situacao.size() != 1 || Rotulo(situacao).isEmpty()))
        return DocumentosCli::ErroUso(
            parser, u"Situação inválida: \"%1\" (use A, E, C, D ou F)."_s.arg(parser.value(u"situacao"_s)));

    TEmpresaCli empresa(aContexto, parser);
    QSqlQuery consulta(empresa.Dtm().Banco());
    QString sql = u"SELECT ID_MDFE, ID_SERIE, ID_SITUACAO, DATAHORA_EMISSAO, XML_CHAVE, XML_PROTOCOLO, "
                  u"XML_CANC_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = ?"_s;
    // The same test guards both the placeholder here and its bound value below, so the two stay in
    // step; values bind in placeholder order, company first, then state.
    if (!situacao.isEmpty())
        sql += u" AND ID_SITUACAO = ?"_s;
    sql += u" ORDER BY ID_SERIE, ID_MDFE"_s;
    consulta.prepare(sql);
    consulta.addBindValue(empresa.Emitente().ID());
    if (!situacao.isEmpty())
        consulta.addBindValue(situacao);
    // The driver's error text is carried out through TdtmDefault::TextoErro.
    if (!consulta.exec())
        throw EKarvoDataException(TdtmDefault::TextoErro(consulta.lastError()));

    QJsonArray manifestos;
    QStringList linhas;
    while (consulta.next()) {
        // Columns are read by position in SELECT order (0 ID_MDFE through 6 XML_CANC_PROTOCOLO),
        // so reordering the SELECT means renumbering these reads; trimming keeps padding in stored
        // values out of the output.
        const QString s = consulta.value(2).toString().trimmed();
        const QString emissao = consulta.value(3).toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        const QString chave = consulta.value(4).toString().trimmed();
        QJsonObject o{{u"ID_MDFE"_s, consulta.value(0).toInt()},
                      {u"ID_SERIE"_s, consulta.value(1).toInt()},
                      {u"ID_SITUACAO"_s, s},
                      {u"SITUACAO"_s, Rotulo(s)},
                      {u"DATAHORA_EMISSAO"_s, emissao},
                      {u"XML_CHAVE"_s, chave},
                      {u"XML_PROTOCOLO"_s, consulta.value(5).toString().trimmed()},
                      {u"XML_CANC_PROTOCOLO"_s, consulta.value(6).toString().trimmed()}};
        manifestos.append(o);
        // A positive width right-aligns and a negative one left-aligns: series 1, number 15 give "
        // 1        15 Autorizado " before the emission and key, lining up under the header printed
        // below.
        linhas.append(u"%1 %2 %3 %4 %5"_s.arg(consulta.value(1).toString(), 4)
                          .arg(consulta.value(0).toString(), 9)
                          .arg(Rotulo(s), -10)
                          .arg(emissao, chave));
    }
    // With --json the whole list goes into a single success object under "manifestos", and the
    // text table is skipped.
    if (aContexto.Json()) {
        aContexto.Sucesso(u"%1 MDF-e"_s.arg(manifestos.size()), {{u"manifestos"_s, manifestos}});
        return 0;
    }
    std::fprintf(stdout, "%s\n",
                 u"SERIE    NÚMERO SITUAÇÃO   EMISSÃO             CHAVE"_s.toUtf8().constData());
    for (const QString& l : linhas)
        std::fprintf(stdout, "%s\n", l.toUtf8().constData());
    return 0;
}
