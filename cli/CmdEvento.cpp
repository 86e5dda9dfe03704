// evento SUBCOMANDO: the events registered after a manifest's approval, each
// with its data from options or from a JSON file with the model's names.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include "cli/DocumentosCli.h"
#include "cli/EmpresaCli.h"
#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "security/TDFeSSL.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TEventosMDFe.h"
#include "workflows/TdtmMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Messages and waits as lines on stderr; the question is printed and answered Yes.
class TInteracaoEvento : public IInteracaoMDFe
{
public:
    // Keeps only a reference to the context, so the context must outlive this object; in CmdEvento
    // both live in the same call.
    explicit TInteracaoEvento(const TContextoCli& aContexto) : FContexto(aContexto) {}
    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem) override
    {
        // An empty title leaves only the text, so no message starts with a bare ": ".
        FContexto.Progresso(aTitulo.isEmpty() ? aTexto : aTitulo + u": "_s + aTexto);
    }
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override
    {
        // Always returns true, so every confirmation the workflow asks for is accepted without
        // input; the printed line shows the question followed by the answer.
        FContexto.Progresso(aTitulo + u": "_s + aTexto + u" Sim"_s);
        return true;
    }
    void MostrarEspera(const QString& aTexto) override { FContexto.Progresso(aTexto); }
    // Nothing to close, since MostrarEspera only printed a line.
    void FecharEspera() override {}

private:
    const TContextoCli& FContexto;
};

// Nome is compared with the second positional argument; DoManifesto also decides whether four or
// two positional arguments are required.
struct TSubcomando
{
    const char16_t* Nome;
    const char16_t* Descricao;
    bool DoManifesto; // NUMERO SERIE of the company's manifest; otherwise --chave --protocolo
};

// The first four entries act on the company's own authorized manifest, given by number and series.
// The last two act on a manifest identified by key and protocol.
const TSubcomando Subcomandos[] = {
    {u"incluir-condutor", u"Inclui um condutor no MDF-e (evento 110114).", true},
    {u"incluir-dfe", u"Inclui NF-e no MDF-e com carregamento posterior (evento 110115).", true},
    {u"pagamento", u"Informa o pagamento da operação de transporte (evento 110116).", true},
    {u"alterar-pagamento", u"Altera o pagamento do serviço de transporte (evento 110118).", true},
    {u"confirmar-servico",
     u"Confirma, como contratante, o serviço de transporte de um MDF-e de outra empresa "
     u"(evento 110117).",
     false},
    {u"encerrar-terceiro",
     u"Encerra, como proprietário do veículo, um MDF-e de outra empresa (evento 110112).", false},
};

QString Uso()
{
    return u"Uso: karvo-mdfe evento incluir-condutor|incluir-dfe|pagamento|alterar-pagamento NUMERO SERIE "
           u"[opções | --arquivo DADOS.json] --empresa ID\n"
           u"     karvo-mdfe evento confirmar-servico|encerrar-terceiro --chave CHAVE --protocolo PROTOCOLO "
           u"[opções | --arquivo DADOS.json] --empresa ID"_s;
}

// An unopenable file throws a data error. Text that does not parse, or whose root is not an object
// (an array, for example), throws a refused operation carrying the parser's message.
QJsonObject LerArquivo(const QString& aCaminho)
{
    QFile f(aCaminho);
    if (!f.open(QIODevice::ReadOnly))
        throw EKarvoDataException(u"Não foi possível ler o arquivo \"%1\"."_s.arg(aCaminho));
    QJsonParseError erro{};
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &erro);
    if (d.isNull() || !d.isObject())
        throw EKarvoOperacaoRecusada(
            u"O arquivo %1 não é um objeto JSON: %2"_s.arg(aCaminho, erro.errorString()));
    return d.object();
}

// The values of a subcommand: the JSON file's fields, then the options (an option wins).
class TDados
{
public:
    // The file is read at construction, which in CmdEvento comes before the company is opened. A
    // bad --arquivo therefore stops the command before any database access. The parser must
    // outlive this object.
    TDados(const QCommandLineParser& aParser) : FParser(aParser)
    {
        if (aParser.isSet(u"arquivo"_s))
            FJson = LerArquivo(aParser.value(u"arquivo"_s));
    }
    // A set option wins even when its value is empty; otherwise the JSON field is used. A whole
    // JSON number becomes its decimal text, and a missing field or one that is neither string nor
    // number gives an empty string.
    QString Texto(const QString& aOpcao, const QString& aCampo) const
    {
        if (FParser.isSet(aOpcao))
            return FParser.value(aOpcao);
        const QJsonValue v = FJson.value(aCampo);
        return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
    }
    // Blank text gives aPadrao, so an absent value and the default cannot be told apart. Text that
    // is not an int, such as "abc", throws and names the JSON field.
    int Inteiro(const QString& aOpcao, const QString& aCampo, int aPadrao = 0) const
    {
        const QString t = Texto(aOpcao, aCampo).trimmed();
        if (t.isEmpty())
            return aPadrao;
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok)
            throw EKarvoOperacaoRecusada(u"Valor inválido para %1: %2"_s.arg(aCampo, t));
        return n;
    }
    const QJsonObject& Json() const { return FJson; }

private:
    const QCommandLineParser& FParser;
    QJsonObject FJson;
};

// Looks up the municipality's description by its IBGE code. A failed query is a data error and an
// unknown code is a refused operation, so the event is not sent with an unresolved code.
QString NomeMunicipio(TEmpresaCli& aEmpresa, int aCodigo)
{
    QSqlQuery q(aEmpresa.Dtm().Banco());
    q.prepare(u"SELECT DESCRICAO FROM CIDADES WHERE ID_CIDADES_IBGE = ?"_s);
    q.addBindValue(aCodigo);
    if (!q.exec())
        throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()));
    if (!q.next())
        throw EKarvoOperacaoRecusada(u"Município %1 não encontrado na tabela de municípios."_s.arg(aCodigo));
    return q.value(0).toString().trimmed();
}

// The payments of the JSON file ("infPag", as in the manifest's model).
void LerPagamentos(const QJsonObject& aJson, TinfPagCollection& aDestino)
{
    // The payments are wrapped at their path in a full manifest (rodo, infANTT, infPag) so that
    // the model's own JSON reader parses and checks them.
    const QJsonObject manifesto{
        {u"rodo"_s, QJsonObject{{u"infANTT"_s, QJsonObject{{u"infPag"_s, aJson.value(u"infPag"_s)}}}}}};
    QString erro;
    const auto modelo = TMDFeJson::LerObjeto(manifesto, &erro);
    if (!modelo)
        throw EKarvoOperacaoRecusada(u"Pagamento inválido no arquivo: "_s + erro);
    // Each parsed payment is copied into a new item from aDestino.Add().
    for (const TinfPagCollectionItem& p : modelo->rodo.infANTT.infPag)
        CopiarInfPag(p, aDestino.Add());
}

} // namespace

int CmdEvento(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Registra um evento de MDF-e na SEFAZ e o grava na base de dados. Subcomandos: incluir-condutor, "
        u"incluir-dfe, pagamento, alterar-pagamento, confirmar-servico, encerrar-terceiro."_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    TEmpresaCli::AdicionarOpcoes(parser);
    parser.addOption(
        {u"ca"_s, u"Certificado de AC adicional (PEM) em que confiar no servidor."_s, u"ARQUIVO"_s});
    parser.addOption({u"arquivo"_s, u"Dados do evento em JSON, com os nomes do modelo."_s, u"DADOS.json"_s});
    parser.addOption({u"nome"_s, u"incluir-condutor: nome do condutor (xNome)."_s, u"NOME"_s});
    parser.addOption({u"cpf"_s, u"incluir-condutor: CPF do condutor."_s, u"CPF"_s});
    parser.addOption(
        {u"municipio-carregamento"_s, u"incluir-dfe: código IBGE do município de carregamento."_s, u"COD"_s});
    parser.addOption(
        {u"nfe"_s, u"incluir-dfe: CHAVE:COD_MUNICIPIO_DESCARGA de uma NF-e (repetível)."_s, u"CHAVE:COD"_s});
    parser.addOption({u"viagens"_s, u"pagamento: quantidade total de viagens (qtdViagens)."_s, u"N"_s});
    parser.addOption({u"viagem"_s, u"pagamento: número desta viagem (nroViagem)."_s, u"N"_s});
    parser.addOption({u"chave"_s, u"Chave de acesso do MDF-e de outra empresa."_s, u"CHAVE"_s});
    parser.addOption({u"protocolo"_s, u"Protocolo de autorização desse MDF-e."_s, u"PROTOCOLO"_s});
    parser.addOption(
        {u"data"_s, u"encerrar-terceiro: data do encerramento (padrão: hoje)."_s, u"AAAA-MM-DD"_s});
    parser.addOption({u"uf"_s, u"encerrar-terceiro: UF do encerramento, ou EX (exterior)."_s, u"UF"_s});
    parser.addOption(
        {u"municipio"_s, u"encerrar-terceiro: código IBGE do município do encerramento."_s, u"COD"_s});
    parser.addPositionalArgument(u"evento"_s, u"O comando."_s);
    parser.addPositionalArgument(u"SUBCOMANDO"_s, u"O evento."_s);
    // Exit code 2 when parsing fails, before any file or database is touched.
    if (!aContexto.Analisar(parser))
        return 2;

    const QStringList p = parser.positionalArguments();
    const TSubcomando* sub = nullptr;
    // A missing SUBCOMANDO makes p.value(1) empty, so no entry matches and the usage text is
    // returned.
    for (const TSubcomando& s : Subcomandos)
        if (p.value(1) == QStringView(s.Nome))
            sub = &s;
    if (!sub)
        return DocumentosCli::ErroUso(parser, Uso());
    int numero = 0, serie = 0;
    if (sub->DoManifesto) {
        bool ok1 = false, ok2 = false;
        numero = p.value(2).toInt(&ok1);
        serie = p.value(3).toInt(&ok2);
        // For example, "evento pagamento 15 1" gives numero 15 and serie 1. The number must be
        // positive, the series may be 0, and extra arguments are refused.
        if (p.size() != 4 || !ok1 || !ok2 || numero <= 0 || serie < 0)
            return DocumentosCli::ErroUso(parser, Uso());
    } else if (p.size() != 2) {
        return DocumentosCli::ErroUso(parser, Uso());
    }
    const QString nome = QString::fromUtf16(sub->Nome);
    const TDados dados(parser);

    TEmpresaCli empresa(aContexto, parser);
    TInteracaoEvento interacao(aContexto);
    TdtmMDFE dtm(&empresa.Dtm(), &empresa.Emitente(), &empresa.Protecao(), aContexto.PastaAplicacao());
    dtm.SetInteracao(&interacao);
    dtm.Configurar();
    if (parser.isSet(u"ca"_s))
        dtm.KarvoMDFe().SSL().SetArquivoCA(parser.value(u"ca"_s));

    QByteArray processado;
    if (sub->DoManifesto) {
        // Only an authorized manifest has processed XML. The workflows receive that XML in place
        // of the number and series, and a missing one stops the command before the certificate is
        // loaded.
        const TdtmMDFE::TXmlArmazenado x = dtm.LerXmlArmazenado(numero, serie);
        if (x.Processado.isEmpty())
            throw EKarvoOperacaoRecusada(
                u"O MDF-e %1 série %2 não está autorizado: não há XML processado."_s.arg(numero).arg(serie));
        processado = x.Processado;
    }
    try {
        // A certificate failure is rethrown with the company's ID prefixed to the component's
        // message.
        dtm.KarvoMDFe().SSL().CarregarCertificado();
    } catch (const EKarvoDFeException& e) {
        throw EKarvoDataException(
            u"Certificado digital da empresa %1: %2"_s.arg(empresa.Emitente().ID()).arg(e.Message()));
    }

    TEventosMDFe eventos(dtm);
    // Read for every subcommand but used only by the last two; the four manifest events use
    // processado, which stays empty for those two.
    const QString chave = dados.Texto(u"chave"_s, u"chMDFe"_s);
    const QString protocolo = dados.Texto(u"protocolo"_s, u"nProt"_s);
    try {
        if (nome == u"incluir-condutor"_s) {
            eventos.IncluirCondutor(processado, dados.Texto(u"nome"_s, u"xNome"_s),
                                    dados.Texto(u"cpf"_s, u"CPF"_s));
        } else if (nome == u"incluir-dfe"_s) {
            // 0 when neither --municipio-carregamento nor cMunCarrega is given; the name is then
            // left empty rather than looked up.
            const int carrega = dados.Inteiro(u"municipio-carregamento"_s, u"cMunCarrega"_s);
            QList<TNFeInclusao> notas;
            // Any --nfe option replaces the file's infDoc entirely; the two sources are not
            // merged.
            if (parser.isSet(u"nfe"_s)) {
                for (const QString& v : parser.values(u"nfe"_s)) {
                    const QStringList partes = v.split(u':');
                    bool ok = false;
                    const int mun = partes.value(1).toInt(&ok);
                    // A value without a colon, with a second colon, or with a non-integer code is
                    // a usage error returned from inside the loop, before anything is sent.
                    if (partes.size() != 2 || !ok)
                        return DocumentosCli::ErroUso(parser,
                                                      u"--nfe deve ser CHAVE:COD_MUNICIPIO_DESCARGA."_s);
                    notas.append({partes.at(0), mun, NomeMunicipio(empresa, mun)});
                }
            } else {
                // A missing or non-array infDoc yields an empty list. An entry without
                // cMunDescarga gets code 0 and no name.
                for (const QJsonValue& v : dados.Json().value(u"infDoc"_s).toArray()) {
                    const int mun = v.toObject().value(u"cMunDescarga"_s).toInt();
                    notas.append({v.toObject().value(u"chNFe"_s).toString(), mun,
                                  mun > 0 ? NomeMunicipio(empresa, mun) : QString()});
                }
            }
            eventos.IncluirDFe(processado, carrega, carrega > 0 ? NomeMunicipio(empresa, carrega) : QString(),
                               notas);
        } else if (nome == u"pagamento"_s) {
            TinfPagCollection pagamentos;
            LerPagamentos(dados.Json(), pagamentos);
            const QJsonObject viagens = dados.Json().value(u"infViagens"_s).toObject();
            // With the option set, the empty field name makes only the option count. Otherwise
            // infViagens is used, and a missing qtdViagens or nroViagem defaults to 1, so a file
            // without infViagens sends trip 1 of 1.
            const int qtd = parser.isSet(u"viagens"_s) ? dados.Inteiro(u"viagens"_s, {})
                                                       : viagens.value(u"qtdViagens"_s).toInt(1);
            const int nro = parser.isSet(u"viagem"_s) ? dados.Inteiro(u"viagem"_s, {})
                                                      : viagens.value(u"nroViagem"_s).toInt(1);
            eventos.InformarPagamento(processado, qtd, nro, pagamentos);
        } else if (nome == u"alterar-pagamento"_s) {
            TinfPagCollection pagamentos;
            LerPagamentos(dados.Json(), pagamentos);
            // More than one payment is refused. With none, an empty payment is added so that
            // pagamentos[0] exists.
            if (pagamentos.Count() > 1)
                throw EKarvoOperacaoRecusada(
                    u"A alteração do pagamento leva exatamente um pagamento (infPag)."_s);
            if (pagamentos.Count() == 0)
                pagamentos.Add();
            eventos.AlterarPagamento(processado, pagamentos[0]);
        } else if (nome == u"confirmar-servico"_s) {
            eventos.ConfirmarServico(chave, protocolo);
        } else {
            const QString texto = dados.Texto(u"data"_s, u"dtEnc"_s);
            // Without --data or dtEnc, today's date is used; otherwise the text must be
            // yyyy-MM-dd, and unparsable text is a usage error that quotes it.
            const QDate data = texto.isEmpty() ? QDate::currentDate() : QDate::fromString(texto, Qt::ISODate);
            if (!data.isValid())
                return DocumentosCli::ErroUso(parser, u"Data inválida: %1 (use AAAA-MM-DD)."_s.arg(texto));
            QString uf = dados.Texto(u"uf"_s, u"UF"_s).trimmed().toUpper();
            int municipio = dados.Inteiro(u"municipio"_s, u"cMun"_s);
            const int cUF = dados.Json().value(u"cUF"_s).toInt();
            // The UF comes first from --uf or UF, then from the file's cUF, where 99 becomes EX.
            if (uf.isEmpty() && cUF != 0)
                uf = cUF == 99 ? u"EX"_s : SiglaDaUF(cUF);
            if (uf.isEmpty() && municipio > 0)
                uf = municipio == 9999999 ? u"EX"_s : SiglaDaUF(municipio / 100000);
            const QString nomeMunicipio =
                uf == u"EX"_s || municipio <= 0 ? QString() : NomeMunicipio(empresa, municipio);
            // For EX the code sent is 0 and no name is looked up, whatever municipality was given.
            eventos.EncerrarComoProprietario(chave, protocolo, data, uf, uf == u"EX"_s ? 0 : municipio,
                                             nomeMunicipio);
        }
    } catch (const EKarvoDFeException& e) {
        // Errors from the DFe layer become refused operations with the same message; other
        // exceptions pass through unchanged.
        throw EKarvoOperacaoRecusada(e.Message());
    }
    // Sequence and protocol are read from the workflow after the event is registered; numero and
    // serie are 0 for the last two subcommands.
    aContexto.Sucesso(
        u"Evento registrado: sequência %1, protocolo %2."_s.arg(eventos.Sequencia()).arg(eventos.Protocolo()),
        {{u"evento"_s, nome},
         {u"nSeqEvento"_s, eventos.Sequencia()},
         {u"nProt"_s, eventos.Protocolo()},
         {u"ID_MDFE"_s, numero},
         {u"ID_SERIE"_s, serie}});
    return 0;
}
