/*
 * Implements the database subcommand of the command-line tool. CmdBanco parses the options and
 * dispatches on the action and the positional count. The actions create, upgrade, back up or
 * restore the application's database through the QIBASE driver, or protect a password. Actions
 * that need an existing configuration go through TBancoConfigurado, which loads config.ini from
 * the application folder, builds a TdtmDefault over it and checks the configuration before any
 * other work. Each action reports through the context's Progresso and Sucesso and signals failure
 * by throwing.
 */
#include <cstdio>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QUuid>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "data/TAtualizadorBanco.h"
#include "data/TBackupBanco.h"
#include "data/TCriadorBanco.h"
#include "data/TPastaAplicacao.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int Criar(TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    const QString home = aContexto.PastaAplicacao();
    // The default folder of an installed program is made on first use; a
    // folder named with --home must exist.
    if (!aContexto.PastaInformada() && !QFileInfo(home).isDir())
        QDir().mkpath(home);
    // Reached when --home named a missing folder, or when mkpath could not make the default one.
    if (!QFileInfo(home).isDir())
        throw EKarvoDataException(u"A pasta da aplicação \"%1\" não existe."_s.arg(home));
    TParametrosBanco destino;
    destino.Banco = QDir(home).absoluteFilePath(u"bd.fdb"_s);
    // --substituir lets the creator replace an existing bd.fdb; progress messages are forwarded to
    // the context.
    TCriadorBanco::Criar(destino, aParser.isSet(u"substituir"_s),
                         [&](const QString& aMensagem) { aContexto.Progresso(aMensagem); });
    // A folder without configuration uses the database just made.
    CriarConfigPadrao(home);
    aContexto.Sucesso(u"Banco de dados criado: %1"_s.arg(destino.Banco), {{u"banco"_s, destino.Banco}});
    return 0;
}

// Reads a password on stdin and prints the protected form to put in SENHA
// of the section BANCO; the clear text is never echoed nor logged.
int ProtegerSenha(TContextoCli& aContexto)
{
    QTextStream entrada(stdin);
    // Only the first line of stdin is read, without its line break.
    const QString senha = entrada.readLine();
    if (senha.isEmpty())
        throw EKarvoDataException(u"Informe a senha na entrada padrão."_s);
    const TProtecaoDados protecao;
    const QString protegida = protecao.Proteger(senha);
    // The protected form is the whole result, both as text and as the senha field.
    aContexto.Sucesso(protegida, {{u"senha"_s, protegida}});
    return 0;
}

// The database of the application folder as config.ini describes it.
class TBancoConfigurado
{
public:
    // aArquivoExistente: the embedded database file must exist (a restore
    // may put back a database that was lost).
    TBancoConfigurado(const TContextoCli& aContexto, bool aArquivoExistente)
    {
        const QString home = aContexto.PastaAplicacao();
        if (!QFileInfo(home).isDir())
            throw EKarvoDataException(u"A pasta da aplicação \"%1\" não existe."_s.arg(home));
        FConfig = std::make_unique<TconfigINI>(QDir(home).filePath(u"config.ini"_s));
        FDtm = std::make_unique<TdtmDefault>(FConfig.get(), &FProtecao, home, u"cnx_cli_banco"_s);
        // No database configured (or the embedded file missing): said here,
        // in Portuguese, before the backup service is asked for anything.
        FDtm->ConferirConfiguracao(aArquivoExistente);
    }
    TdtmDefault& Dtm() { return *FDtm; }
    const TParametrosBanco& Parametros() const { return FDtm->ParametrosBanco(); }

private:
    // Declared first so it is destroyed last, after FDtm, which holds pointers to it and to
    // FConfig.
    TProtecaoDados FProtecao;
    std::unique_ptr<TconfigINI> FConfig;
    std::unique_ptr<TdtmDefault> FDtm;
};

// A night job's backup: the same run as the window's, its date recorded in
// the database; the previous backup of the same name survives any failure.
int Backup(TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    const QString arquivo = aParser.value(u"o"_s);
    if (arquivo.isEmpty())
        throw EKarvoDataException(u"Informe o arquivo de backup: -o ARQUIVO."_s);
    // The embedded database file must already exist to be backed up.
    TBancoConfigurado banco(aContexto, true);
    TBackupBanco backup(banco.Parametros(), [&](const QString& aLinha) { aContexto.Progresso(aLinha); });
    const int erros = backup.Backup(arquivo);
    // The backup date is recorded whatever the error count, before the connection is closed.
    TBackupBanco::RegistrarBackup(banco.Dtm().Banco());
    banco.Dtm().Desconectar();
    // A run with a nonzero error count is reported as refused, after the date was recorded and the
    // connection closed.
    if (erros > 0)
        throw EKarvoOperacaoRecusada(u"O Backup foi efetuado com erros, favor efetuar novamente."_s);
    aContexto.Sucesso(u"Backup efetuado com sucesso!\r\n\r\nLocal: "_s + arquivo, {{u"arquivo"_s, arquivo}});
    return 0;
}

// Brings the database of an earlier release to this program's schema (as
// every start does), saying which version it found and reached.
int Atualizar(TContextoCli& aContexto)
{
    TBancoConfigurado configurado(aContexto, true);
    const TParametrosBanco& parametros = configurado.Parametros();
    // The embedded engine is prepared before the QIBASE driver opens the database.
    if (parametros.Embarcado())
        PrepararMotorEmbarcado();
    // A unique connection name keeps this connection apart from the one TdtmDefault holds.
    const QString nomeConexao = u"karvo-atualizacao-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int anterior = 0;
    int atual = 0;
    {
        QSqlDatabase banco = QSqlDatabase::addDatabase(u"QIBASE"_s, nomeConexao);
        parametros.Aplicar(banco);
        if (!banco.open()) {
            const QString texto = banco.lastError().databaseText();
            // The handle is released before removeDatabase, which Qt reports as still in use while
            // a QSqlDatabase copy refers to the connection.
            banco = QSqlDatabase();
            QSqlDatabase::removeDatabase(nomeConexao);
            throw EKarvoConexaoException(MensagemFalhaConexao(texto, parametros));
        }
        try {
            // The schema version is read before and after the upgrade, so the message can tell
            // whether anything changed.
            anterior = TAtualizadorBanco::VersaoEsquema(banco);
            TAtualizadorBanco::Atualizar(banco,
                                         [&](const QString& aMensagem) { aContexto.Progresso(aMensagem); });
            atual = TAtualizadorBanco::VersaoEsquema(banco);
        } catch (...) {
            banco.close();
            banco = QSqlDatabase();
            QSqlDatabase::removeDatabase(nomeConexao);
            throw;
        }
        banco.close();
    }
    // Called after the block, once the only QSqlDatabase handle has gone out of scope.
    QSqlDatabase::removeDatabase(nomeConexao);
    const QJsonObject dados{
        {u"banco"_s, parametros.Banco}, {u"versao_anterior"_s, anterior}, {u"versao"_s, atual}};
    // Equal versions mean the upgrade found nothing to apply.
    if (anterior == atual)
        aContexto.Sucesso(u"O banco de dados já está na versão %1; nada foi alterado."_s.arg(atual), dados);
    else
        aContexto.Sucesso(
            u"Banco de dados atualizado da versão %1 para a versão %2."_s.arg(anterior).arg(atual), dados);
    return 0;
}

// Restores a backup in place of the database after the user confirmed the
// backup's date (--sim confirms beforehand, for scripts).
int Restaurar(TContextoCli& aContexto, const QCommandLineParser& aParser, const QString& aArquivo)
{
    // The embedded file may be missing, since a restore can put back a lost database.
    TBancoConfigurado banco(aContexto, false);
    TBackupBanco backup(banco.Parametros(), [&](const QString& aLinha) { aContexto.Progresso(aLinha); });
    aContexto.Progresso(u"Restaurando a cópia em um banco novo para verificá-la..."_s);
    // The backup is first restored into a new database to check it; its date and table count are
    // then shown for confirmation.
    const TRestauracaoPreparada preparada = backup.PrepararRestauracao(aArquivo);
    const QString data = preparada.DataBackup.isValid()
                             ? preparada.DataBackup.toString(u"dd/MM/yyyy HH:mm:ss"_s)
                             : u"(data desconhecida)"_s;
    // The question is asked on stderr. Any answer other than s or sim, after trimming and
    // lowercasing, cancels.
    if (!aParser.isSet(u"sim"_s)) {
        std::fprintf(stderr, "%s",
                     u"A cópia de segurança de %1 foi verificada (%2 tabelas). Substituir o banco de dados "
                     u"atual por ela? O banco atual será guardado. (s/N) "_s.arg(data)
                         .arg(preparada.Tabelas)
                         .toLocal8Bit()
                         .constData());
        std::fflush(stderr);
        QTextStream entrada(stdin);
        const QString resposta = entrada.readLine().trimmed().toLower();
        if (resposta != u"s"_s && resposta != u"sim"_s) {
            // On cancel the verified copy is discarded and the current database stays untouched.
            backup.DescartarRestauracao(preparada);
            throw EKarvoOperacaoRecusada(u"Restauração cancelada; o banco de dados não foi alterado."_s);
        }
    }
    QString guardado;
    try {
        // Swaps the copy into place and returns where the previous database was kept. On failure
        // the prepared copy is discarded before rethrowing.
        guardado = backup.ConcluirRestauracao(preparada);
    } catch (...) {
        backup.DescartarRestauracao(preparada);
        throw;
    }
    aContexto.Sucesso(
        u"Banco de dados restaurado da cópia de %1. O banco anterior foi guardado em \"%2\"."_s.arg(data,
                                                                                                    guardado),
        {{u"banco"_s, banco.Parametros().Banco}, {u"guardado"_s, guardado}, {u"data_backup"_s, data}});
    return 0;
}

} // namespace

int CmdBanco(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Banco de dados da aplicação.\n"
        u"  banco criar [--substituir]   cria bd.fdb na pasta da aplicação\n"
        u"  banco atualizar              atualiza o banco de uma versão anterior do programa\n"
        u"  banco backup -o ARQUIVO      cópia de segurança do banco de dados\n"
        u"  banco restaurar ARQUIVO [--sim]  restaura uma cópia no lugar do banco (o atual é guardado)\n"
        u"  banco proteger-senha         lê uma senha e mostra a forma protegida"_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption({u"substituir"_s, u"Apaga o banco existente e cria outro."_s});
    parser.addOption({u"o"_s, u"Arquivo de backup a gravar."_s, u"ARQUIVO"_s});
    parser.addOption({u"sim"_s, u"Confirma a restauração sem perguntar."_s});
    parser.addPositionalArgument(u"banco"_s, u"O comando."_s);
    parser.addPositionalArgument(u"acao"_s, u"criar | atualizar | backup | restaurar | proteger-senha"_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    const QString acao = posicionais.value(1);
    // The action is matched together with the positional count: restaurar needs the file as a
    // third positional, and the others take none. Anything else falls through to the usage
    // message.
    if (posicionais.size() == 2 && acao == u"criar"_s)
        return Criar(aContexto, parser);
    if (posicionais.size() == 2 && acao == u"atualizar"_s)
        return Atualizar(aContexto);
    if (posicionais.size() == 2 && acao == u"proteger-senha"_s)
        return ProtegerSenha(aContexto);
    if (posicionais.size() == 2 && acao == u"backup"_s)
        return Backup(aContexto, parser);
    if (posicionais.size() == 3 && acao == u"restaurar"_s)
        return Restaurar(aContexto, parser, posicionais.at(2));
    // Prints the usage line and the full help on stderr, returning 2 as a parse failure does.
    std::fprintf(stderr, "%s\n\n%s",
                 u"Uso: karvo-mdfe banco criar [--home DIR] [--substituir] | atualizar | backup -o ARQUIVO | "
                 u"restaurar "
                 u"ARQUIVO [--sim]"_s.toLocal8Bit()
                     .constData(),
                 parser.helpText().toLocal8Bit().constData());
    return 2;
}
