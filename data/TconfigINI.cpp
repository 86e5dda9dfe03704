/*
 * Parses config.ini once, at construction, into an ordered in-memory list of sections and entries.
 * Reads search that list. Each write updates the list and regenerates the whole file from it, so
 * comments, blank lines and lines without '=' are not kept. TconfigINIconexao maps the connection
 * settings to keys of section BANCO, and the password passes through TProtecaoDados in both
 * directions.
 */
#include "data/TconfigINI.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "data/EKarvoDataException.h"
#include "data/TProtecaoDados.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString SecaoBanco = u"BANCO"_s;
}

TconfigINI::TconfigINI(const QString& aArquivo)
    : FArquivo(aArquivo), FConexao(std::make_unique<TconfigINIconexao>(this))
{
    Ler();
}

TconfigINI::~TconfigINI() = default;

void TconfigINI::Ler()
{
    QFile arquivo(FArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return; // a missing file means every key takes its default
    const QByteArray bytes = arquivo.readAll();

    // The file is edited by hand: accept UTF-8, else read it as the
    // single-byte code page (Latin-1 covers the letters used in Portuguese).
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    // A single invalid UTF-8 sequence makes the whole file be read as Latin-1.
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);
    // The byte-order mark is removed so that a first line such as "[BANCO]" is still seen as a
    // section header.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);

    TSecao* atual = nullptr;
    // Only '\n' splits lines; trimmed() then removes the '\r' of CRLF endings.
    const auto linhas = texto.split(u'\n');
    for (QString linha : linhas) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(u';') || linha.startsWith(u'#'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            // For example, "[ banco ]" yields "banco", which joins an earlier "[BANCO]" section,
            // so repeated sections merge into the first one.
            const QString nome = linha.mid(1, linha.size() - 2).trimmed();
            atual = nullptr;
            for (auto& s : FSecoes)
                if (s.Nome.compare(nome, Qt::CaseInsensitive) == 0)
                    atual = &s;
            if (!atual) {
                FSecoes.push_back({nome, {}});
                atual = &FSecoes.back();
            }
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        // A line with no '=' or an empty key is skipped, as is any entry that appears before the
        // first section header.
        if (igual <= 0 || !atual)
            continue;
        const QString chave = linha.left(igual).trimmed();
        // The line is split at the first '=' only: "SERVER = a=b" gives key "SERVER" and value
        // "a=b".
        const QString valor = linha.mid(igual + 1).trimmed();
        bool achou = false;
        for (auto& e : atual->Entradas)
            if (e.Chave.compare(chave, Qt::CaseInsensitive) == 0) {
                e.Valor = valor; // the last occurrence wins
                achou = true;
            }
        if (!achou)
            atual->Entradas.push_back({chave, valor});
    }
}

// Sections and keys are unique up to case, because both Ler and WriteString merge duplicates; the
// first match is therefore the only one.
const TconfigINI::TEntrada* TconfigINI::Procurar(const QString& aSecao, const QString& aChave) const
{
    for (const auto& s : FSecoes) {
        if (s.Nome.compare(aSecao, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& e : s.Entradas)
            if (e.Chave.compare(aChave, Qt::CaseInsensitive) == 0)
                return &e;
    }
    return nullptr;
}

QString TconfigINI::ReadString(const QString& aSecao, const QString& aChave, const QString& aPadrao) const
{
    const TEntrada* e = Procurar(aSecao, aChave);
    return e ? e->Valor : aPadrao;
}

int TconfigINI::ReadInteger(const QString& aSecao, const QString& aChave, int aPadrao) const
{
    const TEntrada* e = Procurar(aSecao, aChave);
    if (!e)
        return aPadrao;
    bool ok = false;
    // A value that is not a whole decimal number, such as "1024px", gives the default.
    const int valor = e->Valor.toInt(&ok);
    return ok ? valor : aPadrao;
}

void TconfigINI::WriteString(const QString& aSecao, const QString& aChave, const QString& aValor)
{
    // An existing section or key keeps the letter case it was first written with; only new ones
    // take aSecao or aChave as given.
    TSecao* secao = nullptr;
    for (auto& s : FSecoes)
        if (s.Nome.compare(aSecao, Qt::CaseInsensitive) == 0)
            secao = &s;
    if (!secao) {
        FSecoes.push_back({aSecao, {}});
        secao = &FSecoes.back();
    }
    bool achou = false;
    for (auto& e : secao->Entradas)
        if (e.Chave.compare(aChave, Qt::CaseInsensitive) == 0) {
            e.Valor = aValor;
            achou = true;
        }
    if (!achou)
        secao->Entradas.push_back({aChave, aValor});

    // The file is written as UTF-8 without a byte-order mark, with CRLF line ends and a blank line
    // between sections.
    QString texto;
    for (const auto& s : FSecoes) {
        if (!texto.isEmpty())
            texto += u"\r\n"_s;
        texto += u"["_s + s.Nome + u"]\r\n"_s;
        for (const auto& e : s.Entradas)
            texto += e.Chave + u"="_s + e.Valor + u"\r\n"_s;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file untouched. The in-memory change made above remains even when this
    // throws.
    QSaveFile arquivo(FArquivo);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto.toUtf8()) < 0 || !arquivo.commit())
        throw EKarvoDataException(
            u"Não foi possível gravar o arquivo de configuração \"%1\"."_s.arg(FArquivo));
}

int TconfigINI::GetWindowWidth() const
{
    return ReadInteger(u"CONFIG"_s, u"FormPrincipalWidth"_s, 1024);
}

int TconfigINI::GetWindowHeigth() const
{
    return ReadInteger(u"CONFIG"_s, u"FormPrincipalHeigth"_s, 768);
}

TWindowState TconfigINI::GetWindowState() const
{
    // Only the exact word "Normal" gives a normal window.
    return ReadString(u"CONFIG"_s, u"FormWindowState"_s, u"Maximizado"_s) == u"Normal"_s
               ? TWindowState::wsNormal
               : TWindowState::wsMaximized;
}

QString TconfigINIconexao::Server() const
{
    return FConfigINI->ReadString(SecaoBanco, u"SERVER"_s, QString());
}

void TconfigINIconexao::SetServer(const QString& aValor)
{
    FConfigINI->WriteString(SecaoBanco, u"SERVER"_s, aValor);
}

QString TconfigINIconexao::Server_Port() const
{
    return FConfigINI->ReadString(SecaoBanco, u"PORTA"_s, u"3050"_s);
}

void TconfigINIconexao::SetServer_Port(const QString& aValor)
{
    FConfigINI->WriteString(SecaoBanco, u"PORTA"_s, aValor);
}

QString TconfigINIconexao::LocalBanco() const
{
    return FConfigINI->ReadString(SecaoBanco, u"SERVER_PATH"_s, QString());
}

void TconfigINIconexao::SetLocalBanco(const QString& aValor)
{
    FConfigINI->WriteString(SecaoBanco, u"SERVER_PATH"_s, aValor);
}

QString TconfigINIconexao::Usuario() const
{
    const QString usuario = FConfigINI->ReadString(SecaoBanco, u"USUARIO"_s, QString());
    // An empty SENHA-like value also counts here: "USUARIO=" gives SYSDBA, just as a missing key
    // does.
    return usuario.isEmpty() ? u"SYSDBA"_s : usuario;
}

void TconfigINIconexao::SetUsuario(const QString& aValor)
{
    FConfigINI->WriteString(SecaoBanco, u"USUARIO"_s, aValor);
}

QString TconfigINIconexao::SenhaArmazenada() const
{
    return FConfigINI->ReadString(SecaoBanco, u"SENHA"_s, QString());
}

QString TconfigINIconexao::Senha(const TProtecaoDados& aProtecao) const
{
    // A plain value from an older file comes back unchanged; a protected one is decrypted.
    return aProtecao.Desproteger(SenhaArmazenada());
}

void TconfigINIconexao::SetSenha(const QString& aSenha, const TProtecaoDados& aProtecao)
{
    // The file only ever receives the protected form; an empty password stays empty.
    FConfigINI->WriteString(SecaoBanco, u"SENHA"_s, aProtecao.Proteger(aSenha));
}
