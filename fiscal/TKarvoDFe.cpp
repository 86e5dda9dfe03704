/*
 * Base of the component: it owns the SSL facade, the configuration and an in-memory copy of the
 * service address INI, taken from the configured file or the built-in resource and parsed once
 * until a reload is asked for. LerServicoDeParams builds the section name from model, state and
 * environment, picks the service key whose version is the highest not above the one asked, and
 * follows "Usar" redirections between sections. Gravar writes XML files with a UTF-8 declaration,
 * and GerarException sends errors to OnGerarLog, throwing unless the handler marks them handled.
 */
#include "fiscal/TKarvoDFe.h"

#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/ArquivoCompleto.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

// The built-in services address resource lives in this library; a static
// library has to register its resources explicitly.
static void RegistrarRecursoServicos()
{
    Q_INIT_RESOURCE(KarvoMDFeServicos);
}

// Two decimals, as the keys and schema names carry them: 3 gives "3.00".
QString VersaoParaTexto(double AVersao)
{
    return QString::number(AVersao, 'f', 2);
}

// The address resource in memory: sections and keys compared without case.
struct TKarvoDFe::TIni
{
    std::map<QString, std::map<QString, QString>> Secoes; // upper-cased names
    std::map<QString, QString> NomesSecao;                // upper -> as written

    // A repeated section merges into the first one, and emplace keeps the first value of a
    // repeated key. Lines before any section, or with no name before "=", are dropped; the value
    // is split at the first "=", so "K = a=b" stores "a=b" under "K".
    void Carregar(const QStringList& ALinhas)
    {
        Secoes.clear();
        NomesSecao.clear();
        QString atual;
        for (const QString& bruta : ALinhas) {
            const QString linha = bruta.trimmed();
            if (linha.isEmpty() || linha.startsWith(u';'))
                continue;
            if (linha.startsWith(u'[') && linha.endsWith(u']')) {
                const QString nome = linha.mid(1, linha.size() - 2).trimmed();
                atual = nome.toUpper();
                NomesSecao.emplace(atual, nome);
                Secoes[atual];
                continue;
            }
            const qsizetype igual = linha.indexOf(u'=');
            if (igual <= 0 || atual.isEmpty())
                continue;
            Secoes[atual].emplace(linha.left(igual).trimmed().toUpper(), linha.mid(igual + 1).trimmed());
        }
    }

    const std::map<QString, QString>* Secao(const QString& ANome) const
    {
        const auto it = Secoes.find(ANome.toUpper());
        return it == Secoes.end() ? nullptr : &it->second;
    }

    // A missing section, a missing key and an empty value all give an empty string.
    QString Valor(const QString& ASecao, const QString& AChave) const
    {
        const auto* s = Secao(ASecao);
        if (!s)
            return {};
        const auto it = s->find(AChave.toUpper());
        return it == s->end() ? QString() : it->second;
    }
};

// FConfiguracoes stays null until DefinirConfiguracoes; every method that reads the configuration
// needs it set first.
TKarvoDFe::TKarvoDFe(QObject* AParent)
    : QObject(AParent), FSSL(std::make_unique<TDFeSSL>()), FIni(std::make_unique<TIni>())
{
    RegistrarRecursoServicos();
}

TKarvoDFe::~TKarvoDFe() = default;

void TKarvoDFe::DefinirConfiguracoes(std::unique_ptr<TConfiguracoes> AConfiguracoes)
{
    FConfiguracoes = std::move(AConfiguracoes);
}

// Returns empty here, so LerServicoDeParams skips the schema-version step.
QString TKarvoDFe::NomeServicoToNomeSchema(const QString&) const
{
    return {};
}

QString TKarvoDFe::NomeArquivoServicos() const
{
    return FConfiguracoes->WebServices().ResourceName();
}

// Text already held in ws.Params() is reused, so ARecarregar only parses again. A configured file
// that does not exist falls back to the resource; a failed open leaves one empty line and so an
// empty INI.
void TKarvoDFe::LerParamsIni(bool ARecarregar)
{
    if (FParamsCarregados && !ARecarregar)
        return;
    TWebServicesConf& ws = FConfiguracoes->WebServices();
    if (ws.Params().isEmpty()) {
        const QString arquivo = FConfiguracoes->Arquivos().IniServicos();
        QByteArray texto;
        if (!arquivo.isEmpty() && QFileInfo::exists(arquivo)) {
            QFile f(arquivo);
            if (f.open(QIODevice::ReadOnly))
                texto = f.readAll();
        } else {
            QFile f(u":/servicos/"_s + ws.ResourceName() + u".ini"_s);
            if (f.open(QIODevice::ReadOnly))
                texto = f.readAll();
        }
        QStringList linhas = QString::fromUtf8(texto).split(u'\n');
        // Strips the carriage return of CRLF line ends left by the split.
        for (QString& l : linhas)
            if (l.endsWith(u'\r'))
                l.chop(1);
        ws.Params() = linhas;
    }
    FIni->Carregar(ws.Params());
    FParamsCarregados = true;
    ++FCargaParams;
}

// An exact key NAME_V.VV returns at once with Versao untouched. Otherwise the highest version not
// above Versao wins and is written back; with none, Versao becomes 0 and the plain NAME key is
// used. Example: keys X_1.00 and X_3.00, asked 2.00, give the 1.00 address with Versao 1.00. A
// missing section returns empty without touching Versao.
QString TKarvoDFe::LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico,
                                           double& Versao)
{
    LerParamsIni();
    const auto* secao = FIni->Secao(NomeSessao);
    if (!secao)
        return {};
    const QString servico = NomeServico.toUpper();
    const auto exato = secao->find(servico + u"_"_s + VersaoParaTexto(Versao));
    if (exato != secao->end())
        return exato->second;

    double melhor = 0;
    QString url;
    const QString prefixo = servico + u"_"_s;
    for (const auto& [chave, valor] : *secao) {
        if (!chave.startsWith(prefixo))
            continue;
        bool ok = false;
        const double v = chave.mid(prefixo.size()).toDouble(&ok);
        if (ok && v > 0 && v <= Versao + 1e-9 && v > melhor) {
            melhor = v;
            url = valor;
        }
    }
    Versao = melhor;
    if (Versao == 0) {
        const auto simples = secao->find(servico);
        return simples == secao->end() ? QString() : simples->second;
    }
    return url;
}

QString TKarvoDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF,
                                      TpcnTipoAmbiente TipoAmbiente, const QString& NomeServico,
                                      double& Versao)
{
    QString wsdl, action;
    return LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, wsdl, action);
}

QString TKarvoDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF,
                                      TpcnTipoAmbiente TipoAmbiente, const QString& NomeServico,
                                      double& Versao, QString& ServicoWSDL, QString& SoapAction)
{
    if (ModeloDFe.isEmpty())
        throw EKarvoDFeException(u"ModeloDFe não pode ser vazio"_s);
    if (UF.isEmpty())
        throw EKarvoDFeException(u"UF não pode ser vazia"_s);
    LerParamsIni();

    const double versaoPedida = Versao;
    QString sessao = ModeloDFe + u"_"_s + UF + u"_"_s +
                     (TipoAmbiente == TpcnTipoAmbiente::taHomologacao ? u"H"_s : u"P"_s);
    const QString recurso = NomeArquivoServicos();
    double versaoAchada = versaoPedida;

    // The WSDL and SoapAction keys name other sections searched with the requested version; the
    // out parameters are written only when those keys exist, so a value found in an earlier
    // section of a redirection chain stays.
    auto procurar = [&](const QString& ASessao) {
        versaoAchada = versaoPedida;
        QString url = LerServicoChaveDeParams(ASessao, NomeServico, versaoAchada);
        const QString secWsdl = FIni->Valor(ASessao, u"WSDL"_s);
        if (!secWsdl.isEmpty()) {
            double v = versaoPedida;
            ServicoWSDL = LerServicoChaveDeParams(secWsdl, NomeServico, v);
        }
        const QString secAction = FIni->Valor(ASessao, u"SoapAction"_s);
        if (!secAction.isEmpty()) {
            double v = versaoPedida;
            SoapAction = LerServicoChaveDeParams(secAction, NomeServico, v);
        }
        return url;
    };

    QString url = procurar(sessao);
    std::set<QString> visitadas;
    // An empty address makes the search follow the section's "Usar" key; a section seen twice, a
    // missing section or a section with no "Usar" throws.
    while (url.isEmpty()) {
        const QString chave = sessao.toUpper();
        if (visitadas.count(chave))
            throw EKarvoDFeException(u"Redirecionamento circular detectado: Sessão \""_s + sessao +
                                     u"\" no arquivo \""_s + recurso + u"\""_s);
        visitadas.insert(chave);
        if (!FIni->Secao(sessao))
            throw EKarvoDFeException(u"Sessão \""_s + sessao + u"\", não encontrada no arquivo \""_s +
                                     recurso + u"\""_s);
        const QString usar = FIni->Valor(sessao, u"Usar"_s);
        if (usar.isEmpty())
            throw EKarvoDFeException(u"URL para o serviço \""_s + NomeServico +
                                     u"\" não encontrada na sessão \""_s + sessao + u"\" no arquivo \""_s +
                                     recurso + u"\""_s);
        sessao = usar;
        url = procurar(sessao);
    }

    // A schema file found for the service overrides the version from the INI;
    // LocalizarArquivoSchema throws when the schema folder has no .xsd files.
    const QString schema = NomeServicoToNomeSchema(NomeServico);
    if (!schema.isEmpty()) {
        double v = versaoPedida;
        if (!LocalizarArquivoSchema(schema, v).isEmpty())
            versaoAchada = v;
    }
    // Left as the caller passed it when only an unversioned key matched (version 0).
    if (versaoAchada > 0)
        Versao = versaoAchada;
    return url;
}

double TKarvoDFe::LerVersaoDeParams(const QString& ModeloDFe, const QString& UF,
                                    TpcnTipoAmbiente TipoAmbiente, const QString& NomeServico,
                                    double VersaoBase)
{
    double v = VersaoBase;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v);
    return v;
}

QString TKarvoDFe::LerURLDeParams(const QString& ModeloDFe, const QString& UF, TpcnTipoAmbiente TipoAmbiente,
                                  const QString& NomeServico, double VersaoBase)
{
    double v = VersaoBase;
    return LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v);
}

// The sorted .xsd list is cached per folder and rebuilt when PathSchemas changes or the list is
// empty.
QString TKarvoDFe::LocalizarArquivoSchema(const QString& ANomeSchema, double& Versao)
{
    QString pasta = FConfiguracoes->Arquivos().PathSchemas();
    if (pasta != FPathSchemasLista) {
        FListaDeArquivosXSD.clear();
        FPathSchemasLista = pasta;
    }
    if (FListaDeArquivosXSD.isEmpty()) {
        FListaDeArquivosXSD = QDir(pasta).entryList({u"*.xsd"_s}, QDir::Files, QDir::Name);
        if (FListaDeArquivosXSD.isEmpty())
            throw EKarvoDFeException(u"Nenhum arquivo de Schema encontrado na pasta: \r\n"_s + pasta);
    }
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';

    const QString candidato =
        Versao > 0 ? QString(ANomeSchema + SeparadorVersao() + VersaoParaTexto(Versao) + u".xsd"_s)
                   : QString(ANomeSchema + u".xsd"_s);
    for (const QString& a : std::as_const(FListaDeArquivosXSD))
        if (a.compare(candidato, Qt::CaseInsensitive) == 0)
            return pasta + a;
    if (Versao <= 0)
        return {};

    // Fallback to the highest file version not above Versao, read between the prefix and the four
    // characters of ".xsd"; Versao becomes that version, or 0 with an empty result when none fits.
    const QString prefixo = ANomeSchema + SeparadorVersao();
    double melhor = 0;
    QString escolhido;
    for (const QString& a : std::as_const(FListaDeArquivosXSD)) {
        if (!a.startsWith(prefixo, Qt::CaseInsensitive) || !a.endsWith(u".xsd"_s, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const double v = a.mid(prefixo.size(), a.size() - prefixo.size() - 4).toDouble(&ok);
        if (ok && v > 0 && v <= Versao + 1e-9 && v > melhor) {
            melhor = v;
            escolhido = a;
        }
    }
    Versao = melhor;
    return escolhido.isEmpty() ? QString() : pasta + escolhido;
}

bool TKarvoDFe::Gravar(const QString& NomeArquivo, const QByteArray& ConteudoXML, const QString& aPath,
                       bool ConteudoEhUTF8)
{
    try {
        const QFileInfo info(NomeArquivo);
        if (info.fileName().isEmpty())
            throw EKarvoDFeException(u"Nome de arquivo não informado"_s);
        // A name with its own folder uses that folder, otherwise aPath, otherwise PathSalvar.
        QString pasta = NomeArquivo.contains(u'/') ? info.path() : QString();
        if (pasta.isEmpty())
            pasta = aPath;
        if (pasta.isEmpty())
            pasta = FConfiguracoes->Arquivos().PathSalvar();
        if (!QDir().mkpath(pasta))
            throw EKarvoDFeException(u"Não foi possível criar a pasta: "_s + pasta);

        QByteArray conteudo = ConteudoXML;
        conteudo.replace("<-><->", "");
        const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // Content whose first 100 bytes lack encoding="utf-8" (any case) is taken as Latin-1
        // unless flagged UTF-8, converted and given the UTF-8 declaration.
        const bool declaraUtf8 = conteudo.left(100).toLower().contains("encoding=\"utf-8\"");
        if (!declaraUtf8) {
            if (!ConteudoEhUTF8)
                conteudo = QString::fromLatin1(conteudo).toUtf8();
            conteudo.prepend(declaracao);
        }

        const QString erro = GravarArquivoCompleto(QDir(pasta).filePath(info.fileName()), conteudo);
        if (!erro.isEmpty())
            throw EKarvoDFeException(erro);
        return true;
    } catch (const std::exception& e) {
        // Returns false only when the log handler marks the error handled; otherwise
        // GerarException throws.
        GerarException(u"Erro ao salvar."_s, &e);
        return false;
    }
}

void TKarvoDFe::FazerLog(const QString& Msg, bool& Tratado)
{
    Tratado = false;
    if (OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

// The cause's text is appended (Message() for EKarvoDFeException, what() otherwise); the exception
// is thrown unless OnGerarLog sets Tratado.
void TKarvoDFe::GerarException(const QString& Msg, const std::exception* E)
{
    QString mensagem = Msg;
    if (E) {
        const auto* k = dynamic_cast<const EKarvoDFeException*>(E);
        mensagem += u"\r\n"_s + (k ? k->Message() : QString::fromUtf8(E->what()));
    }
    bool tratado = false;
    FazerLog(u"ERRO: "_s + mensagem, tratado);
    if (!tratado)
        throw EKarvoDFeException(mensagem);
}
