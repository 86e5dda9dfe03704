/*
 * Runs the manifest commands status, enviar, cancelar, encerrar, exportar, consultar,
 * nao-encerrados and distribuicao. Each command builds its parser, exits 2 when parsing fails and
 * then opens a TSessao, which ties the company, the data module and a terminal interaction
 * together. Every command except exportar loads the certificate before calling any service.
 * Outcomes are judged by reading the stored MDFE row again through Linha and comparing ID_SITUACAO
 * with the expected state (A open, P contingency, E approved, C cancelled, F closed, D denied).
 * Recusavel turns fiscal-layer errors into EKarvoOperacaoRecusada, and the interaction's Recusado
 * and Ultima carry a refusal and its last text.
 */
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "cli/DocumentosCli.h"
#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "security/TDFeSSL.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The person at the terminal: messages and wait-window texts as lines on
// stderr. A command line never stops to ask: questions are answered Yes, as
// the flows do when nobody is there, and the question is printed.
class TInteracaoCli : public IInteracaoMDFe
{
public:
    // The context is held by reference, so it must outlive the interaction and the session that
    // owns it.
    explicit TInteracaoCli(const TContextoCli& aContexto) : FContexto(aContexto) {}

    // Any message that is not Informacao marks the run as refused. The text, flattened to one
    // line, is kept in Ultima so that a later refusal can use it as its reason.
    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem aTipo) override
    {
        if (aTipo != TTipoMensagem::Informacao)
            Recusado = true;
        Ultima = Linha(aTexto);
        FContexto.Progresso(aTitulo.isEmpty() ? Ultima : aTitulo + u": "_s + Ultima);
    }
    // The question is never shown as a prompt: it is printed with the answer appended, e.g.
    // "Título: texto Sim", and true is returned.
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override
    {
        FContexto.Progresso(aTitulo + u": "_s + Linha(aTexto) + u" Sim"_s);
        return true;
    }
    // A wait text is printed only when it differs from the one already shown, so a flow that
    // repeats the same text does not print it again.
    void MostrarEspera(const QString& aTexto) override
    {
        if (aTexto != FEspera)
            FContexto.Progresso(aTexto);
        FEspera = aTexto;
    }
    // Forgetting the shown text lets the same wait text be printed again at the next
    // MostrarEspera.
    void FecharEspera() override { FEspera.clear(); }

    // Nothing in this class resets Recusado. Callers clear it before a flow they want to judge on
    // its own (EnviarManifesto, the closing loop of CmdNaoEncerrados); a new session starts with
    // false.
    bool Recusado = false;
    QString Ultima;

private:
    // Every kind of line break becomes a space and runs of whitespace collapse, e.g.
    // "Rejeição:\r\n  duplicidade" gives "Rejeição: duplicidade".
    static QString Linha(QString aTexto)
    {
        aTexto.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
        return aTexto.simplified();
    }
    const TContextoCli& FContexto;
    QString FEspera;
};

// Company, data module and the interaction of one command.
struct TSessao
{
    // Members are built in declaration order: Empresa first, since Dtm takes pointers to the
    // company's data module, issuer and protection, which must live as long as the session.
    TSessao(const TContextoCli& aContexto, const QCommandLineParser& aParser)
        : Empresa(aContexto, aParser), Interacao(aContexto),
          Dtm(&Empresa.Dtm(), &Empresa.Emitente(), &Empresa.Protecao(), aContexto.PastaAplicacao())
    {
        // Order of setup: the interaction is attached first, then Configurar runs, and the
        // optional --ca file is set on the SSL layer of the configured component last.
        Dtm.SetInteracao(&Interacao);
        Dtm.Configurar();
        if (aParser.isSet(u"ca"_s))
            Dtm.KarvoMDFe().SSL().SetArquivoCA(aParser.value(u"ca"_s));
    }

    // Every exchange goes with the company's certificate: one that is missing
    // or cannot be read is said as such before any service is called, not as
    // a service that does not answer.
    void CarregarCertificado()
    {
        // Only EKarvoDFeException is translated, into a data error that names the company ID; any
        // other exception passes through unchanged.
        try {
            Dtm.KarvoMDFe().SSL().CarregarCertificado();
        } catch (const EKarvoDFeException& e) {
            throw EKarvoDataException(
                u"Certificado digital da empresa %1: %2"_s.arg(Empresa.Emitente().ID()).arg(e.Message()));
        }
    }

    TEmpresaCli Empresa;
    TInteracaoCli Interacao;
    TdtmMDFE Dtm;
};

// One MDFE row as the commands need it. Situacao and Chave are trimmed, and Processado is
// XML_STRING_PROTOCOLO as UTF-8, empty when the column is null or empty.
struct TLinhaMDFe
{
    QString Situacao;
    QString Chave;
    QByteArray Processado;
    bool Assinado = false; // the signed XML of the last sending is stored
};

// Runs a flow whose errors are outcomes of the operation (a refusal by the
// tax administration, a reply lost): they exit 1 like a refused manifest,
// whatever layer raised them.
template <typename F> void Recusavel(F aFluxo)
{
    // Only EKarvoDFeException is converted; data errors raised inside the flow keep their own
    // type.
    try {
        aFluxo();
    } catch (const EKarvoDFeException& e) {
        throw EKarvoOperacaoRecusada(e.Message());
    }
}

// The stored manifest NUMERO SERIE of the current company; throws when absent.
TLinhaMDFe Linha(TSessao& aSessao, int aNumero, int aSerie)
{
    // Keyed by company, number and series. The fourth column only tells whether XML_STRING is set,
    // so the signed XML itself is never loaded here.
    QSqlQuery q(aSessao.Empresa.Dtm().Banco());
    q.prepare(u"SELECT ID_SITUACAO, XML_CHAVE, XML_STRING_PROTOCOLO, "
              u"CASE WHEN XML_STRING IS NULL THEN 0 ELSE 1 END FROM MDFE "
              u"WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s);
    q.addBindValue(aSessao.Empresa.Emitente().ID());
    q.addBindValue(aNumero);
    q.addBindValue(aSerie);
    // A failed query and a missing row both throw EKarvoDataException, so a caller never receives
    // an empty row.
    if (!q.exec())
        throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()));
    if (!q.next())
        throw EKarvoDataException(u"MDF-e não encontrado na base de dados, por favor tente novamente!"_s);
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().toUtf8(),
            q.value(3).toInt() == 1};
}

// Parses NUMERO SERIE after the command name; false on wrong usage.
bool NumeroSerie(const QCommandLineParser& aParser, int& aNumero, int& aSerie)
{
    // The command name is the first positional, so three are expected. For example, "enviar 12 1"
    // gives aNumero 12 and aSerie 1, while "enviar 0 1" or "enviar 12 x" is wrong usage; series 0
    // is accepted, number 0 is not.
    const QStringList p = aParser.positionalArguments();
    if (p.size() != 3)
        return false;
    bool ok1 = false, ok2 = false;
    aNumero = p.at(1).toInt(&ok1);
    aSerie = p.at(2).toInt(&ok2);
    return ok1 && ok2 && aNumero > 0 && aSerie >= 0;
}

// Options shared by every command that opens a session: the global ones, the company selection and
// --ca, with the command name declared as the first positional.
void Preparar(QCommandLineParser& aParser, const QString& aNome, const QString& aDescricao)
{
    aParser.setApplicationDescription(aDescricao);
    TContextoCli::AdicionarOpcoesGlobais(aParser);
    TEmpresaCli::AdicionarOpcoes(aParser);
    aParser.addOption(
        {u"ca"_s, u"Certificado de AC adicional (PEM) em que confiar no servidor."_s, u"ARQUIVO"_s});
    aParser.addPositionalArgument(aNome, u"O comando."_s);
}

void PrepararNumeroSerie(QCommandLineParser& aParser, const QString& aNome, const QString& aDescricao)
{
    Preparar(aParser, aNome, aDescricao);
    aParser.addPositionalArgument(u"NUMERO"_s, u"Número do MDF-e (ID_MDFE)."_s);
    aParser.addPositionalArgument(u"SERIE"_s, u"Série do MDF-e (ID_SERIE)."_s);
}

// After an event flow: the manifest must have reached the expected state.
int Resultado(TContextoCli& aContexto, TSessao& aSessao, int aNumero, int aSerie, const QString& aEsperada,
              const QString& aSucesso)
{
    // The row is read again after the flow. A state other than aEsperada, or any non-informative
    // message during the flow, is a refusal whose text is the last message, or a generic one when
    // there was none.
    const TLinhaMDFe depois = Linha(aSessao, aNumero, aSerie);
    if (depois.Situacao != aEsperada || aSessao.Interacao.Recusado)
        throw EKarvoOperacaoRecusada(
            aSessao.Interacao.Ultima.isEmpty()
                ? u"O MDF-e %1 série %2 não foi processado."_s.arg(aNumero).arg(aSerie)
                : aSessao.Interacao.Ultima);
    // aSucesso carries a %1 for the access key, filled from the row read after the flow.
    aContexto.Sucesso(aSucesso.arg(depois.Chave), {{u"ID_MDFE"_s, aNumero},
                                                   {u"ID_SERIE"_s, aSerie},
                                                   {u"ID_SITUACAO"_s, depois.Situacao},
                                                   {u"XML_CHAVE"_s, depois.Chave}});
    return 0;
}

} // namespace

// status: the service status of the company's state and environment.
int CmdStatus(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    Preparar(parser, u"status"_s, u"Consulta o status do serviço do MDF-e."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    if (parser.positionalArguments().size() != 1)
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe status --empresa ID"_s);
    TSessao sessao(aContexto, parser);
    sessao.CarregarCertificado();
    sessao.Interacao.MostrarEspera(u"Aguarde, consultando status do serviço..."_s);
    TMDFeStatusServico& ws = sessao.Dtm.KarvoMDFe().WebServices().StatusServico();
    // The return value of Executar is not looked at; success is decided on cStat alone.
    ws.Executar();
    sessao.Interacao.FecharEspera();
    const QString texto = u"%1 - %2"_s.arg(ws.cStat).arg(ws.xMotivo);
    // Only cStat 107 counts as success; any other code is thrown with its reason, as "code -
    // reason".
    if (ws.cStat != 107)
        throw EKarvoOperacaoRecusada(texto);
    aContexto.Sucesso(texto, {{u"cStat"_s, ws.cStat}, {u"xMotivo"_s, ws.xMotivo}});
    return 0;
}

// The issuing flow of stored manifest aNumero / aSerie; throws the refusal
// when it does not end approved.
static void EnviarManifesto(TSessao& aSessao, int aNumero, int aSerie)
{
    // Both A and P may be sent; any other state, or an absent row (Linha throws), stops before
    // anything is generated.
    const TLinhaMDFe antes = Linha(aSessao, aNumero, aSerie);
    // "P": issued in contingency, transmitted now with the same key.
    if (antes.Situacao != u"A"_s && antes.Situacao != u"P"_s)
        throw EKarvoOperacaoRecusada(
            u"O MDF-e %1 série %2 não está aberto (situação %3)."_s.arg(aNumero).arg(aSerie).arg(
                antes.Situacao));
    // The interaction flags are cleared so that a message left from an earlier manifest of the
    // same session (as in --pendentes) is not taken for this one's.
    aSessao.Interacao.Recusado = false;
    aSessao.Interacao.Ultima.clear();
    // The component's manifest list is emptied before generating, so nothing from an earlier
    // manifest of the session stays in it.
    aSessao.Dtm.KarvoMDFe().Manifestos().Clear();
    aSessao.Dtm.GerarMDFE(aNumero, aSerie);
    aSessao.Dtm.Enviar();
    aSessao.Interacao.Recusado = false; // the stored state tells the outcome
    const TLinhaMDFe depois = Linha(aSessao, aNumero, aSerie);
    // Success is only the stored row now being E; the last message, if any, becomes the refusal
    // text.
    if (depois.Situacao != u"E"_s)
        throw EKarvoOperacaoRecusada(aSessao.Interacao.Ultima.isEmpty() ? u"O MDF-e não foi autorizado."_s
                                                                        : aSessao.Interacao.Ultima);
}

// enviar --contingencia NUMERO SERIE: issued off-line (state "P"), to be
// transmitted by enviar within 168 hours.
static QDateTime EmitirContingencia(TSessao& aSessao, int aNumero, int aSerie)
{
    const TLinhaMDFe antes = Linha(aSessao, aNumero, aSerie);
    // Only an open manifest (A) can go into contingency; one already in P is refused here and is
    // transmitted by plain enviar.
    if (antes.Situacao != u"A"_s)
        throw EKarvoOperacaoRecusada(
            u"O MDF-e %1 série %2 não está aberto (situação %3)."_s.arg(aNumero).arg(aSerie).arg(
                antes.Situacao));
    aSessao.Dtm.KarvoMDFe().Manifestos().Clear();
    aSessao.Dtm.GerarMDFE(aNumero, aSerie);
    // The deadline is returned by the data module's contingency flow, and CmdEnviar prints it in
    // the success text.
    const QDateTime prazo = aSessao.Dtm.EmitirContingencia();
    // Not issued: the normal sending had been approved after all, say.
    if (Linha(aSessao, aNumero, aSerie).Situacao != u"P"_s)
        throw EKarvoOperacaoRecusada(aSessao.Interacao.Ultima.isEmpty()
                                         ? u"O MDF-e não foi emitido em contingência."_s
                                         : aSessao.Interacao.Ultima);
    return prazo;
}

// enviar --pendentes: every open manifest of the company and every one
// issued in contingency still to be transmitted, one after the
// other; a failure of one is reported and the next goes on. Exit 0 only
// when every one was approved.
static int EnviarPendentes(TContextoCli& aContexto, TSessao& aSessao)
{
    // The list is read in full, and the query is destroyed at the end of the block before any
    // sending. It is ordered by series and then number, so the flows run over a fixed list while
    // they change the rows.
    QList<QPair<int, int>> pendentes;
    {
        QSqlQuery q(aSessao.Empresa.Dtm().Banco());
        q.prepare(u"SELECT ID_MDFE, ID_SERIE FROM MDFE WHERE ID_EMPRESA = ? AND ID_SITUACAO IN ('A', 'P') "
                  u"ORDER BY ID_SERIE, ID_MDFE"_s);
        q.addBindValue(aSessao.Empresa.Emitente().ID());
        if (!q.exec())
            throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()));
        while (q.next())
            pendentes.append({q.value(0).toInt(), q.value(1).toInt()});
    }
    QJsonArray resultados;
    int autorizados = 0;
    // Each manifest is judged on its own, since EnviarManifesto clears the interaction flags at
    // its start.
    for (const auto& [numero, serie] : pendentes) {
        aContexto.Progresso(u"MDF-e %1 série %2:"_s.arg(numero).arg(serie));
        QJsonObject r{{u"ID_MDFE"_s, numero}, {u"ID_SERIE"_s, serie}};
        try {
            // Recusavel converts a fiscal-layer error into EKarvoOperacaoRecusada before it leaves
            // the lambda.
            Recusavel([&] { EnviarManifesto(aSessao, numero, serie); });
            const TLinhaMDFe depois = Linha(aSessao, numero, serie);
            r.insert(u"ok"_s, true);
            r.insert(u"ID_SITUACAO"_s, depois.Situacao);
            r.insert(u"XML_CHAVE"_s, depois.Chave);
            r.insert(u"mensagem"_s, u"MDF-e autorizado. Chave de acesso: %1"_s.arg(depois.Chave));
            ++autorizados;
        } catch (const EKarvoDataException& e) {
            r.insert(u"ok"_s, false);
            r.insert(u"mensagem"_s, e.Mensagem());
            // After a failure the state is read again for the report; if that read fails too, the
            // entry simply has no ID_SITUACAO.
            try {
                r.insert(u"ID_SITUACAO"_s, Linha(aSessao, numero, serie).Situacao);
            } catch (const EKarvoDataException&) {
            }
        }
        resultados.append(r);
        // Text mode prints one line per manifest as soon as it ends. The series is right-aligned
        // in 4 columns and the number in 9, followed by the outcome (both words padded to 10) and
        // the message, e.g. "   1        12 Autorizado MDF-e autorizado. Chave de acesso: ...".
        if (!aContexto.Json())
            std::fprintf(
                stdout, "%s\n",
                u"%1 %2 %3 %4"_s.arg(serie, 4)
                    .arg(numero, 9)
                    .arg(r[u"ok"_s].toBool() ? u"Autorizado"_s : u"Recusado  "_s, r[u"mensagem"_s].toString())
                    .toUtf8()
                    .constData());
    }
    // An empty list gives "0 de 0" and counts as all approved, so it exits 0.
    const bool todos = autorizados == pendentes.size();
    const QString resumo =
        u"%1 de %2 MDF-e pendente(s) autorizado(s)."_s.arg(autorizados).arg(pendentes.size());
    // In JSON mode the per-manifest lines are not printed; one compact object carries ok, the
    // summary and every result.
    if (aContexto.Json()) {
        const QJsonObject saida{{u"ok"_s, todos}, {u"mensagem"_s, resumo}, {u"resultados"_s, resultados}};
        std::fprintf(stdout, "%s\n", QJsonDocument(saida).toJson(QJsonDocument::Compact).constData());
    }
    aContexto.Progresso(resumo);
    return todos ? 0 : 1;
}

// enviar NUMERO SERIE: the issuing flow of the stored manifest.
// enviar --pendentes: of every open manifest of the company.
int CmdEnviar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    PrepararNumeroSerie(parser, u"enviar"_s, u"Gera, assina, valida e envia um MDF-e da base de dados."_s);
    parser.addOption(
        {u"pendentes"_s,
         u"Envia todos os MDF-e em aberto (situação A) e os emitidos em contingência (situação P) da empresa."_s});
    parser.addOption({u"contingencia"_s,
                      u"Emite o MDF-e em contingência off-line (sem comunicação com a SEFAZ); "
                      u"transmita-o depois com enviar, em até 168 horas."_s});
    if (!aContexto.Analisar(parser))
        return 2;
    int numero = 0, serie = 0;
    const bool pendentes = parser.isSet(u"pendentes"_s);
    // With --pendentes only the command name may be positional; otherwise NUMERO SERIE is
    // required. --pendentes is tested before --contingencia, so when both are given the pending
    // manifests are sent.
    if (pendentes ? parser.positionalArguments().size() != 1 : !NumeroSerie(parser, numero, serie))
        return DocumentosCli::ErroUso(
            parser, u"Uso: karvo-mdfe enviar NUMERO SERIE --empresa ID | enviar --pendentes --empresa ID"_s);
    TSessao sessao(aContexto, parser);
    // The certificate is loaded before choosing a mode, so a bad certificate stops all three modes
    // before anything is generated or sent.
    sessao.CarregarCertificado();
    if (pendentes)
        return EnviarPendentes(aContexto, sessao);
    if (parser.isSet(u"contingencia"_s)) {
        const QDateTime prazo = EmitirContingencia(sessao, numero, serie);
        // The success text ends with the deadline as dd/MM/yyyy hh:mm, and %1 is filled by
        // Resultado with the key.
        return Resultado(aContexto, sessao, numero, serie, u"P"_s,
                         u"MDF-e emitido em contingência. Chave de acesso: %1. Transmita-o até "_s +
                             prazo.toString(u"dd/MM/yyyy hh:mm"_s) + u" (168 horas)."_s);
    }
    EnviarManifesto(sessao, numero, serie);
    // EnviarManifesto has already cleared Recusado after the sending, so Resultado here re-reads
    // the row and reports the key.
    return Resultado(aContexto, sessao, numero, serie, u"E"_s, u"MDF-e autorizado. Chave de acesso: %1"_s);
}

// cancelar NUMERO SERIE --justificativa TEXTO / encerrar NUMERO SERIE: the event flows.
static int Evento(TContextoCli& aContexto, bool aCancelar)
{
    QCommandLineParser parser;
    PrepararNumeroSerie(parser, aCancelar ? u"cancelar"_s : u"encerrar"_s,
                        aCancelar ? u"Cancela um MDF-e autorizado."_s : u"Encerra um MDF-e autorizado."_s);
    if (aCancelar)
        parser.addOption(
            {u"justificativa"_s, u"Justificativa do cancelamento (15 a 255 caracteres)."_s, u"TEXTO"_s});
    if (!aContexto.Analisar(parser))
        return 2;
    int numero = 0, serie = 0;
    // --justificativa is required only for cancelar; encerrar never declares the option.
    if (!NumeroSerie(parser, numero, serie) || (aCancelar && !parser.isSet(u"justificativa"_s)))
        return DocumentosCli::ErroUso(
            parser, aCancelar ? u"Uso: karvo-mdfe cancelar NUMERO SERIE --justificativa TEXTO --empresa ID"_s
                              : u"Uso: karvo-mdfe encerrar NUMERO SERIE --empresa ID"_s);
    // What the event can carry, checked before anything is connected or sent.
    const qsizetype tamanho = parser.value(u"justificativa"_s).trimmed().size();
    // The length is counted after trimming, so padding does not count: "   curta   " counts 5 and
    // is wrong usage before any connection.
    if (aCancelar && (tamanho < 15 || tamanho > 255))
        return DocumentosCli::ErroUso(
            parser, u"A justificativa deve ter de 15 a 255 caracteres (informados: %1)."_s.arg(tamanho));
    TSessao sessao(aContexto, parser);
    sessao.CarregarCertificado();
    // Only an approved manifest that has its processed XML can take an event, and that processed
    // XML is what the event flows receive.
    const TLinhaMDFe antes = Linha(sessao, numero, serie);
    if (antes.Situacao != u"E"_s || antes.Processado.isEmpty())
        throw EKarvoOperacaoRecusada(
            u"O MDF-e %1 série %2 não está autorizado (situação %3)."_s.arg(numero).arg(serie).arg(
                antes.Situacao));
    // Recusado is not cleared here; the session was just built, so it starts false.
    Recusavel([&] {
        if (aCancelar)
            sessao.Dtm.CancelarMDFe(antes.Processado, parser.value(u"justificativa"_s));
        else
            sessao.Dtm.EncerrarMDFe(antes.Processado);
    });
    // Expected states are C after cancelling and F after closing.
    return Resultado(aContexto, sessao, numero, serie, aCancelar ? u"C"_s : u"F"_s,
                     aCancelar ? u"MDF-e cancelado. Chave de acesso: %1"_s
                               : u"MDF-e encerrado. Chave de acesso: %1"_s);
}

int CmdCancelar(TContextoCli& aContexto)
{
    return Evento(aContexto, true);
}

int CmdEncerrar(TContextoCli& aContexto)
{
    return Evento(aContexto, false);
}

// exportar NUMERO SERIE -o DIR: the stored XML (processed when approved) and its DAMDFE.
// exportar --periodo AAAA-MM [--ate AAAA-MM] -o ARQUIVO.zip [--pdf]: a period in one ZIP.
int ExportarPeriodo(TContextoCli& aContexto, const QCommandLineParser& aParser); // CmdExportarPeriodo.cpp

int CmdExportar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    PrepararNumeroSerie(parser, u"exportar"_s,
                        u"Exporta o XML e o DAMDFE (PDF) de um MDF-e da base de dados."_s);
    parser.addOption({u"o"_s, u"Pasta de destino; com --periodo, o arquivo ZIP."_s, u"DIR|ARQUIVO.zip"_s});
    parser.addOption(
        {u"periodo"_s, u"Exporta os MDF-e e eventos autorizados do mês (de emissão)."_s, u"AAAA-MM"_s});
    parser.addOption({u"ate"_s, u"Com --periodo: o último mês."_s, u"AAAA-MM"_s});
    parser.addOption({u"pdf"_s, u"Com --periodo: inclui o DAMDFE de cada MDF-e."_s});
    if (!aContexto.Analisar(parser))
        return 2;
    // --periodo hands the whole parsed command to ExportarPeriodo, before NUMERO SERIE and -o are
    // checked.
    if (parser.isSet(u"periodo"_s))
        return ExportarPeriodo(aContexto, parser);
    int numero = 0, serie = 0;
    if (!NumeroSerie(parser, numero, serie) || !parser.isSet(u"o"_s))
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe exportar NUMERO SERIE -o DIR --empresa ID"_s);
    // The destination folder must already exist; this is checked before the session is opened.
    const QDir destino(parser.value(u"o"_s));
    if (!destino.exists())
        throw EKarvoDataException(u"A pasta \"%1\" não existe."_s.arg(destino.path()));
    // No certificate is loaded: exporting only reads the database and writes files.
    TSessao sessao(aContexto, parser);
    const TLinhaMDFe linha = Linha(sessao, numero, serie);
    // Both the processed XML and the key are needed, because the key names the files.
    if (linha.Processado.isEmpty() || linha.Chave.isEmpty())
        throw EKarvoOperacaoRecusada(
            u"O MDF-e %1 série %2 ainda não foi autorizado: não há XML para exportar."_s.arg(numero).arg(
                serie));
    // For example, key K and folder D give D/K-mdfe.xml.
    const QString xml = destino.filePath(linha.Chave + u"-mdfe.xml"_s);
    // The model is parsed from the stored bytes before anything is written, so if parsing throws,
    // nothing has been written to the folder.
    const auto modelo = DocumentosCli::LerManifesto(linha.Processado, xml);
    TKarvoMDFeDAMDFeRL damdfe;
    damdfe.MostrarPreview = false;
    damdfe.MostrarStatus = false;
    // The cancelled and closed marks follow the stored state, C and F respectively.
    damdfe.MDFeCancelada = linha.Situacao == u"C"_s;
    damdfe.MDFeEncerrado = linha.Situacao == u"F"_s;
    // The PDF is drawn into the destination folder, and the name reported is the one ArquivoPDF
    // gives for the same model.
    damdfe.SetPathPDF(destino.path());
    DocumentosCli::GravarArquivo(xml, linha.Processado);
    damdfe.ImprimirDAMDFePDF(modelo.get());
    const QString pdf = damdfe.ArquivoPDF(*modelo);
    aContexto.Sucesso(u"Exportado: %1, %2"_s.arg(xml, pdf), {{u"xml"_s, xml}, {u"pdf"_s, pdf}});
    return 0;
}

// consultar NUMERO SERIE: the state at the tax administration, stored in the
// row. The exit code tells the stored state: approved, cancelled or closed
// is success; denied, or a consultation that failed, is a refusal.
int CmdConsultar(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    PrepararNumeroSerie(parser, u"consultar"_s,
                        u"Consulta a situação de um MDF-e na SEFAZ e a grava na base de dados."_s);
    if (!aContexto.Analisar(parser))
        return 2;
    int numero = 0, serie = 0;
    if (!NumeroSerie(parser, numero, serie))
        return DocumentosCli::ErroUso(parser, u"Uso: karvo-mdfe consultar NUMERO SERIE --empresa ID"_s);
    TSessao sessao(aContexto, parser);
    sessao.CarregarCertificado();
    // An absent manifest, or one never sent, is refused before the service is called.
    const TLinhaMDFe antes = Linha(sessao, numero, serie);
    // A manifest with neither processed XML nor signed XML has nothing to consult; an absent row
    // has already made Linha throw.
    if (antes.Processado.trimmed().isEmpty() && !antes.Assinado)
        throw EKarvoOperacaoRecusada(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    int cStat = 0;
    // cStat is only reported in the JSON fields and not judged here: the stored state and the
    // interaction decide the outcome.
    Recusavel([&] { cStat = sessao.Dtm.ConsultarMDFe(numero, serie); });
    const TLinhaMDFe depois = Linha(sessao, numero, serie);
    // Any non-informative message, or a row now in D, is a refusal. Every other state succeeds,
    // with the last message as the success text, which may be empty.
    if (sessao.Interacao.Recusado || depois.Situacao == u"D"_s)
        throw EKarvoOperacaoRecusada(sessao.Interacao.Ultima.isEmpty()
                                         ? u"O MDF-e %1 série %2 não foi autorizado."_s.arg(numero).arg(serie)
                                         : sessao.Interacao.Ultima);
    aContexto.Sucesso(sessao.Interacao.Ultima, {{u"ID_MDFE"_s, numero},
                                                {u"ID_SERIE"_s, serie},
                                                {u"ID_SITUACAO"_s, depois.Situacao},
                                                {u"XML_CHAVE"_s, depois.Chave},
                                                {u"cStat"_s, cStat}});
    return 0;
}

// nao-encerrados [--encerrar --municipio COD --data AAAA-MM-DD]: the company's
// manifests the authorizer holds as approved and not closed, each with its
// number and series in this database; on request each of them is closed
// there and the closing stored as the window stores it. Exit 0 when the list
// came (and every closing asked for was registered).
int CmdNaoEncerrados(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    Preparar(parser, u"nao-encerrados"_s,
             u"Lista os MDF-e da empresa não encerrados na SEFAZ e, com --encerrar, encerra-os."_s);
    parser.addOption({u"encerrar"_s, u"Encerra cada MDF-e listado que está na base de dados."_s});
    parser.addOption({u"municipio"_s, u"Município do encerramento (código do IBGE, 7 dígitos)."_s, u"COD"_s});
    parser.addOption({u"data"_s, u"Data do encerramento (padrão: hoje)."_s, u"AAAA-MM-DD"_s});
    if (!aContexto.Analisar(parser))
        return 2;
    const bool encerrar = parser.isSet(u"encerrar"_s);
    // --municipio is required only with --encerrar; --data without --encerrar is accepted and not
    // read.
    if (parser.positionalArguments().size() != 1 || (encerrar && !parser.isSet(u"municipio"_s)))
        return DocumentosCli::ErroUso(
            parser,
            u"Uso: karvo-mdfe nao-encerrados --empresa ID [--encerrar --municipio COD --data AAAA-MM-DD]"_s);
    int municipio = 0;
    QDate data;
    if (encerrar) {
        bool ok = false;
        municipio = parser.value(u"municipio"_s).toInt(&ok);
        // The value must be seven characters long and parse as an integer: "1234567" passes, and
        // "123456" fails on length.
        if (!ok || parser.value(u"municipio"_s).size() != 7)
            return DocumentosCli::ErroUso(parser,
                                          u"Município inválido: \"%1\" (o código do IBGE, 7 dígitos)."_s.arg(
                                              parser.value(u"municipio"_s)));
        // Without --data the date stays a null QDate, and it is passed as it is to EncerrarMDFe.
        if (parser.isSet(u"data"_s)) {
            data = QDate::fromString(parser.value(u"data"_s), u"yyyy-MM-dd"_s);
            if (!data.isValid())
                return DocumentosCli::ErroUso(
                    parser, u"Data inválida: \"%1\" (use AAAA-MM-DD)."_s.arg(parser.value(u"data"_s)));
        }
    }
    TSessao sessao(aContexto, parser);
    sessao.CarregarCertificado();
    sessao.Interacao.MostrarEspera(u"Aguarde, consultando MDF-e não encerrados..."_s);
    // The reference is taken before the call, and cStat, xMotivo and InfMDFe are read from it
    // afterwards.
    TMDFeConsultaMDFeNaoEnc& ws = sessao.Dtm.KarvoMDFe().WebServices().ConsMDFeNaoEnc();
    Recusavel([&] { sessao.Dtm.KarvoMDFe().ConsultarMDFeNaoEnc(sessao.Empresa.Emitente().CNPJ()); });
    sessao.Interacao.FecharEspera();
    // 111: there are manifests not closed; 112: there are none.
    if (ws.cStat != 111 && ws.cStat != 112)
        throw EKarvoOperacaoRecusada(u"%1 - %2"_s.arg(ws.cStat).arg(ws.xMotivo));

    QJsonArray manifestos;
    bool todos = true;
    // Each key from the service is matched to a local row by LocalizarChave; keys not found are
    // listed but cannot be closed.
    for (int i = 0; i < ws.InfMDFe.Count(); ++i) {
        const QString chave = ws.InfMDFe[i].chMDFe;
        QJsonObject o{{u"chMDFe"_s, chave}, {u"nProt"_s, ws.InfMDFe[i].nProt}};
        int numero = 0, serie = 0;
        QString situacao;
        const bool local = sessao.Dtm.LocalizarChave(chave, numero, serie, situacao);
        QString linha = u"%1 %2"_s.arg(chave, ws.InfMDFe[i].nProt);
        if (local) {
            o.insert(u"ID_MDFE"_s, numero);
            o.insert(u"ID_SERIE"_s, serie);
            o.insert(u"ID_SITUACAO"_s, situacao);
            linha += u" %1 %2 %3"_s.arg(serie).arg(numero).arg(situacao);
        } else {
            linha += u" (não está na base de dados)"_s;
        }
        if (encerrar) {
            QString erro;
            if (!local) {
                erro = u"O MDF-e não está na base de dados da empresa: não foi encerrado."_s;
            } else {
                // The processed XML is read from the row again; without it no closing is
                // attempted.
                const TLinhaMDFe antes = Linha(sessao, numero, serie);
                if (antes.Processado.isEmpty()) {
                    erro = u"O MDF-e não tem o XML autorizado na base de dados: não foi encerrado."_s;
                } else {
                    aContexto.Progresso(u"Encerrando o MDF-e %1 série %2..."_s.arg(numero).arg(serie));
                    try {
                        // Recusado is cleared before each closing so that the check after it
                        // judges only this manifest.
                        sessao.Interacao.Recusado = false;
                        Recusavel([&] { sessao.Dtm.EncerrarMDFe(antes.Processado, municipio, data); });
                    } catch (const EKarvoDataException& e) {
                        erro = e.Mensagem();
                    }
                    // The state is read back whether or not the flow threw. When nothing was
                    // thrown but the row is not F, that is still an error, taken from the last
                    // message.
                    const QString depois = Linha(sessao, numero, serie).Situacao;
                    o.insert(u"ID_SITUACAO"_s, depois);
                    if (erro.isEmpty() && depois != u"F"_s)
                        erro = sessao.Interacao.Ultima.isEmpty() ? u"O MDF-e não foi encerrado."_s
                                                                 : sessao.Interacao.Ultima;
                }
            }
            o.insert(u"encerrado"_s, erro.isEmpty());
            if (!erro.isEmpty()) {
                o.insert(u"mensagem"_s, erro);
                todos = false;
            }
            linha += erro.isEmpty() ? u" encerrado"_s : u" NÃO encerrado: "_s + erro;
        }
        manifestos.append(o);
        if (!aContexto.Json())
            std::fprintf(stdout, "%s\n", linha.toUtf8().constData());
    }
    // The count is of the manifests listed, whether closed or not.
    const QString resumo = u"%1 MDF-e não encerrado(s) na SEFAZ."_s.arg(manifestos.size());
    if (aContexto.Json()) {
        const QJsonObject saida{{u"ok"_s, todos}, {u"mensagem"_s, resumo}, {u"manifestos"_s, manifestos}};
        std::fprintf(stdout, "%s\n", QJsonDocument(saida).toJson(QJsonDocument::Compact).constData());
    }
    aContexto.Progresso(resumo);
    return todos ? 0 : 1;
}

// distribuicao [--nsu N | --ultimo]: the documents in which the company is an
// interested party (the manifests of the carriers that name it as
// contracting party or download party, and their events), asked to the
// distribution service from the last NSU remembered (or the one of --nsu),
// each saved under DOCUMENTOS/DISTRIBUICAO/<CNPJ>/ of the application folder
// (a manifest as its key + "-mdfe.xml", an event as its identifier +
// "-procEventoMDFe.xml"); the last NSU is remembered there for the next run.
int CmdDistribuicao(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    Preparar(parser, u"distribuicao"_s,
             u"Busca na SEFAZ os MDF-e e eventos de interesse da empresa (distribuição de DF-e)."_s);
    parser.addOption({u"nsu"_s, u"Somente o documento deste NSU."_s, u"N"_s});
    parser.addOption({u"ultimo"_s, u"A partir do último NSU recebido (o padrão)."_s});
    if (!aContexto.Analisar(parser))
        return 2;
    qulonglong nsu = 0;
    if (parser.isSet(u"nsu"_s)) {
        bool ok = false;
        nsu = parser.value(u"nsu"_s).toULongLong(&ok);
        // The NSU must parse, be non-zero and have at most 15 characters: "0" and a 16-digit value
        // are both refused.
        if (!ok || nsu == 0 || parser.value(u"nsu"_s).size() > 15)
            return DocumentosCli::ErroUso(
                parser, u"NSU inválido: \"%1\" (até 15 dígitos)."_s.arg(parser.value(u"nsu"_s)));
    }
    // --nsu and --ultimo exclude each other. --ultimo changes nothing else, since starting from
    // the saved NSU is the default.
    if (parser.positionalArguments().size() != 1 || (parser.isSet(u"nsu"_s) && parser.isSet(u"ultimo"_s)))
        return DocumentosCli::ErroUso(parser,
                                      u"Uso: karvo-mdfe distribuicao --empresa ID [--nsu N | --ultimo]"_s);
    TSessao sessao(aContexto, parser);
    sessao.CarregarCertificado();
    const QString cnpj = sessao.Empresa.Emitente().CNPJ();
    QString documento;
    // The folder name keeps only the letters and digits of the CNPJ, upper-cased; for example
    // "ab.123/0001-9" gives "AB12300019".
    for (const QChar c : cnpj)
        if (c.isLetterOrNumber())
            documento += c.toUpper();
    // The documents folder is joined without a separator, so PastaDocumentos is expected to end
    // with one.
    const QDir pasta(sessao.Dtm.PastaDocumentos() + u"DISTRIBUICAO/"_s + documento);
    if (!QDir().mkpath(pasta.path()))
        throw EKarvoDataException(u"Não foi possível criar a pasta %1"_s.arg(pasta.path()));
    const QString arquivoNSU = pasta.filePath(u"ultNSU.txt"_s);
    qulonglong ultimo = 0;
    {
        // A missing or unreadable ultNSU.txt leaves ultimo at 0, and so does text that does not
        // parse, which starts from the beginning.
        QFile f(arquivoNSU);
        if (f.open(QIODevice::ReadOnly))
            ultimo = QString::fromLatin1(f.readAll()).trimmed().toULongLong();
    }

    TDistribuicaoDFe& ws = sessao.Dtm.KarvoMDFe().WebServices().DistribuicaoDFe();
    // Compiled once: the 44-digit key of a manifest, and the Id attribute of infEvento, "ID"
    // followed by 52 to 54 digits.
    static const QRegularExpression chaveMDFe(u"<chMDFe>(\\d{44})</chMDFe>"_s);
    static const QRegularExpression idEvento(u"<infEvento[^>]*\\sId=\"(ID\\d{52,54})\""_s);
    QJsonArray recebidos;
    // A reply carries at most 50 documents: asked again while more follow.
    for (int rodada = 0; rodada < 1000; ++rodada) {
        // Each round clears the service object and asks from the last NSU reached; with --nsu that
        // single NSU is asked as well.
        ws.Clear();
        ws.CNPJCPF = cnpj;
        ws.ultNSU = QString::number(ultimo);
        ws.NSU = nsu > 0 ? QString::number(nsu) : QString();
        sessao.Interacao.MostrarEspera(u"Aguarde, consultando a distribuição de DF-e..."_s);
        bool ok = false;
        Recusavel([&] { ok = ws.Executar(); });
        sessao.Interacao.FecharEspera();
        // A false Executar is a refusal with the service's code and reason. Files saved in earlier
        // rounds stay on disk, and ultNSU.txt keeps the NSU they reached.
        if (!ok)
            throw EKarvoOperacaoRecusada(u"%1 - %2"_s.arg(ws.cStat).arg(ws.xMotivo));
        for (const TDistribuicaoDFe::TDocumento& d : ws.Documentos) {
            const QString texto = QString::fromUtf8(d.XML);
            const bool evento = d.schema.startsWith(u"procEventoMDFe"_s);
            // The file is named from the document itself: any schema not starting with
            // procEventoMDFe is named as a manifest. When no key or Id is found, the name is "NSU"
            // plus the document's NSU, e.g. NSU42-mdfe.xml.
            const QRegularExpressionMatch m = (evento ? idEvento : chaveMDFe).match(texto);
            const QString nome = m.hasMatch() ? m.captured(1) : u"NSU"_s + d.NSU;
            const QString arquivo =
                pasta.filePath(nome + (evento ? u"-procEventoMDFe.xml"_s : u"-mdfe.xml"_s));
            DocumentosCli::GravarArquivo(arquivo, d.XML);
            recebidos.append(
                QJsonObject{{u"NSU"_s, d.NSU}, {u"schema"_s, d.schema}, {u"arquivo"_s, arquivo}});
            if (!aContexto.Json())
                std::fprintf(stdout, "%s %s %s\n", d.NSU.toUtf8().constData(), d.schema.toUtf8().constData(),
                             arquivo.toUtf8().constData());
        }
        // A single-NSU request is one round and never changes ultNSU.txt.
        if (nsu > 0)
            break;
        // What was saved is not asked again: the NSU reached is remembered.
        const qulonglong alcancado = ws.ultNSURetorno.toULongLong();
        // The saved NSU only moves forward; a reply with a lower or equal ultNSU leaves the file
        // as it was.
        if (alcancado > ultimo) {
            ultimo = alcancado;
            DocumentosCli::GravarArquivo(arquivoNSU, QByteArray::number(ultimo) + '\n');
        }
        // Another round follows only while cStat is 138 and the NSU reached is below maxNSU; any
        // other code ends the loop with success.
        if (ws.cStat != 138 || ultimo >= ws.maxNSU.toULongLong())
            break;
    }
    // The report counts every document saved across all rounds and gives the last NSU reached and
    // the folder.
    aContexto.Sucesso(
        u"%1 documento(s) recebido(s); último NSU %2."_s.arg(recebidos.size()).arg(ultimo),
        {{u"documentos"_s, recebidos}, {u"ultNSU"_s, QString::number(ultimo)}, {u"pasta"_s, pasta.path()}});
    return 0;
}
