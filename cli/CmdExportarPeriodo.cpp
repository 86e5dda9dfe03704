/*
 * Exports a company's processed manifests and events for a range of whole months into a ZIP.
 * ExportarPeriodo checks the period and the output, then opens the company. It then runs two
 * forward-only queries through Consulta: manifests by issue date, and events by event date. Each
 * row is added to the archive as it is read. With --pdf, one reused printer also draws each
 * manifest's DAMDFE. Progress is reported every 500 documents, and the archive is concluded after
 * both queries.
 */
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "cli/ArquivoZip.h"
#include "cli/DocumentosCli.h"
#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// "AAAA-MM" as the first day of that month; invalid otherwise.
QDate Mes(const QString& aTexto)
{
    // The pattern checks only the shape, so a month of 13 passes it; fromString with day 01 then
    // gives an invalid date, which the caller rejects.
    static const QRegularExpression formato(u"^\\d{4}-\\d{2}$"_s);
    if (!formato.match(aTexto).hasMatch())
        return {};
    return QDate::fromString(aTexto + u"-01"_s, u"yyyy-MM-dd"_s);
}

// Values are bound in list order to the ? placeholders. A failure in prepare or in exec becomes a
// data error carrying the driver's text.
QSqlQuery Consulta(TEmpresaCli& aEmpresa, const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(aEmpresa.Dtm().Banco());
    // Row by row: the documents of a month never sit in memory together.
    q.setForwardOnly(true);
    if (!q.prepare(aSQL))
        throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()));
    for (const QVariant& v : aValores)
        q.addBindValue(v);
    if (!q.exec())
        throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()));
    return q;
}

} // namespace

// exportar --periodo AAAA-MM [--ate AAAA-MM] -o ARQUIVO.zip [--pdf]: every
// processed manifest of the company issued in the months (by the issue date)
// and every processed event registered in them (by the event's date), named
// by their keys, with the DAMDFE of each manifest on request, in one ZIP
// written entry by entry. Nothing else of the database goes into it.
int ExportarPeriodo(TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    const QDate inicio = Mes(aParser.value(u"periodo"_s));
    if (!inicio.isValid())
        return DocumentosCli::ErroUso(
            aParser, u"Período inválido: \"%1\" (use AAAA-MM)."_s.arg(aParser.value(u"periodo"_s)));
    // Without --ate the range is the single --periodo month. An --ate month before --periodo is a
    // usage error that quotes both values.
    const QDate ultimo = aParser.isSet(u"ate"_s) ? Mes(aParser.value(u"ate"_s)) : inicio;
    if (!ultimo.isValid() || ultimo < inicio)
        return DocumentosCli::ErroUso(aParser,
                                      u"Período final inválido: \"%1\" (use AAAA-MM, a partir de %2)."_s.arg(
                                          aParser.value(u"ate"_s), aParser.value(u"periodo"_s)));
    const QString destino = aParser.value(u"o"_s);
    // The command word must be the only positional argument.
    if (destino.isEmpty() || aParser.positionalArguments().size() != 1)
        return DocumentosCli::ErroUso(
            aParser,
            u"Uso: karvo-mdfe exportar --periodo AAAA-MM [--ate AAAA-MM] -o ARQUIVO.zip --empresa ID "
            u"[--pdf]"_s);
    const QDateTime de(inicio, QTime(0, 0));
    // The end bound is the start of the month after the last one and is excluded in both queries.
    // For a single month M, rows run from M's first day at midnight up to, but not including, the
    // first day of M+1.
    const QDateTime ate(ultimo.addMonths(1), QTime(0, 0));
    const bool pdf = aParser.isSet(u"pdf"_s);

    TEmpresaCli empresa(aContexto, aParser);
    const int id = empresa.Emitente().ID();
    TArquivoZip zip(destino);
    int manifestos = 0;
    int eventos = 0;
    int pdfs = 0;
    const auto progresso = [&] {
        // The check runs after each increment of either counter, so a message appears whenever the
        // combined count reaches a multiple of 500, for example 300 manifests and 200 events.
        if ((manifestos + eventos) % 500 == 0)
            aContexto.Progresso(u"%1 MDF-e e %2 evento(s) exportados..."_s.arg(manifestos).arg(eventos));
    };

    // Created only with --pdf, and one printer serves every manifest. Its flags are reassigned on
    // each row before drawing.
    std::unique_ptr<TKarvoMDFeDAMDFeRL> damdfe;
    if (pdf) {
        damdfe = std::make_unique<TKarvoMDFeDAMDFeRL>();
        damdfe->MostrarPreview = false;
        damdfe->MostrarStatus = false;
    }
    {
        QSqlQuery q =
            Consulta(empresa,
                     u"SELECT XML_CHAVE, XML_STRING_PROTOCOLO, ID_SITUACAO, DATAHORA_EMISSAO FROM MDFE "
                     u"WHERE ID_EMPRESA = ? AND DATAHORA_EMISSAO >= ? AND DATAHORA_EMISSAO < ? AND "
                     u"XML_STRING_PROTOCOLO IS NOT NULL ORDER BY DATAHORA_EMISSAO, ID_SERIE, ID_MDFE"_s,
                     {id, de, ate});
        while (q.next()) {
            const QString chave = q.value(0).toString().trimmed();
            const QByteArray xml = q.value(1).toString().trimmed().toUtf8();
            // Rows with a blank key or blank XML are skipped and not counted.
            if (chave.isEmpty() || xml.isEmpty())
                continue;
            const QDateTime emissao = q.value(3).toDateTime();
            zip.Adicionar(chave + u"-procMDFe.xml"_s, xml, emissao);
            ++manifestos;
            if (damdfe) {
                const QString situacao = q.value(2).toString().trimmed();
                const auto modelo = DocumentosCli::LerManifesto(xml, chave);
                // Situation C marks the PDF as cancelled and F as closed. Any other code clears
                // both flags, so a flag set for an earlier row does not carry over.
                damdfe->MDFeCancelada = situacao == u"C"_s;
                damdfe->MDFeEncerrado = situacao == u"F"_s;
                zip.Adicionar(chave + u"-mdfe.pdf"_s, damdfe->DAMDFePDF(*modelo), emissao);
                ++pdfs;
            }
            progresso();
        }
    }
    {
        // The stored XML of a registered event is its processed event.
        static const QRegularExpression idEvento(u"<infEvento[^>]*\\sId=\"(ID\\d{52,54})\""_s);
        QSqlQuery q =
            Consulta(empresa,
                     u"SELECT E.XML, E.DTHR_EVENTO, M.XML_CHAVE, E.TIPO, E.SEQUENCIA, E.ID_MDFE_EVENTO "
                     u"FROM MDFE_EVENTO E JOIN MDFE M ON M.ID_EMPRESA = E.ID_EMPRESA AND "
                     u"M.ID_MDFE = E.ID_MDFE AND M.ID_SERIE = E.ID_SERIE WHERE E.ID_EMPRESA = ? AND "
                     u"E.DTHR_EVENTO >= ? AND E.DTHR_EVENTO < ? AND E.XML IS NOT NULL AND "
                     u"E.STATUS IN (135, 136) ORDER BY E.DTHR_EVENTO, E.ID_MDFE, E.ID_MDFE_EVENTO"_s,
                     {id, de, ate});
        while (q.next()) {
            const QByteArray xml = q.value(0).toString().trimmed().toUtf8();
            // Stored XML that does not contain procEventoMDFe anywhere in its text is skipped and
            // not counted.
            if (!xml.contains("procEventoMDFe"))
                continue;
            const QRegularExpressionMatch m = idEvento.match(QString::fromUtf8(xml));
            // The entry is named by the event's Id attribute (ID followed by 52 to 54 digits) when
            // the pattern finds it. Otherwise it is named by the manifest key, the event type and
            // the event's row id, joined by hyphens.
            const QString nome =
                m.hasMatch() ? m.captured(1)
                             : u"%1-%2-%3"_s.arg(q.value(2).toString().trimmed(),
                                                 q.value(3).toString().trimmed(), q.value(5).toString());
            zip.Adicionar(nome + u"-procEventoMDFe.xml"_s, xml, q.value(1).toDateTime());
            ++eventos;
            progresso();
        }
    }
    // Called once, after both loops have added their entries.
    zip.Concluir();
    aContexto.Sucesso(
        u"Exportado: %1 (%2 MDF-e, %3 evento(s), %4 PDF)"_s.arg(destino)
            .arg(manifestos)
            .arg(eventos)
            .arg(pdfs),
        {{u"arquivo"_s, destino}, {u"mdfe"_s, manifestos}, {u"eventos"_s, eventos}, {u"pdf"_s, pdfs}});
    return 0;
}
