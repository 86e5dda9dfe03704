/*
 * Turns connection parameters into the forms that the Qt driver and the Firebird client API use,
 * and supports the embedded engine. Before the embedded engine loads, PrepararMotorEmbarcado may
 * redirect its lock folder. AquecerMotorEmbarcado calls it and then makes a throwaway attachment
 * on a separate thread. MensagemFalhaConexao translates the driver's error text into a message for
 * the user.
 */
#include "data/TParametrosBanco.h"

#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QString TParametrosBanco::StringConexao() const
{
    if (Embarcado())
        return Banco;
    // Example: Servidor "srv", Porta "" and Banco "/dados/bd.fdb" give "srv/3050:/dados/bd.fdb"; a
    // blank port falls back to the same value as the struct's default.
    return Servidor + u"/"_s + (Porta.isEmpty() ? u"3050"_s : Porta) + u":"_s + Banco;
}

void TParametrosBanco::Aplicar(QSqlDatabase& aConexao) const
{
    aConexao.setDatabaseName(Banco);
    aConexao.setHostName(Servidor);
    // The embedded engine gets -1, so no port is set; a server gets the port, or 3050 when Porta
    // is blank.
    aConexao.setPort(Embarcado() ? -1 : (Porta.isEmpty() ? 3050 : Porta.toInt()));
    // The embedded engine checks no password but does use the user name:
    // objects belong to SYSDBA, any other name lacks permissions.
    aConexao.setUserName(Embarcado() ? u"SYSDBA"_s : Usuario);
    // No password is sent for the embedded engine, so a Senha left in the parameters has no effect
    // there.
    aConexao.setPassword(Embarcado() ? QString() : Senha);
}

void PrepararMotorEmbarcado()
{
    // A lock folder the user or an earlier call has already chosen is kept.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    const QFileInfo compartilhada(u"/tmp/firebird"_s);
    // Nothing is changed when the shared folder is absent or this user can already write to and
    // enter it.
    if (!compartilhada.exists() || ::access("/tmp/firebird", W_OK | X_OK) == 0)
        return;
    // The folder name carries the user id, so one user's processes share a folder while different
    // users get different ones. A mkpath failure is not checked here.
    const QString privada = QDir::tempPath() + u"/karvo-firebird-"_s + QString::number(::getuid());
    QDir().mkpath(privada);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(privada));
}

std::thread AquecerMotorEmbarcado(const QString& aBanco, std::function<void()> aAoTerminar)
{
    // The environment is set here, never on the other thread.
    PrepararMotorEmbarcado();
    return std::thread([nome = QFile::encodeName(aBanco), aAoTerminar = std::move(aAoTerminar)] {
        // The parameter block carries only the user name SYSDBA, the same name Aplicar uses for
        // the embedded engine.
        static const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
        ISC_STATUS_ARRAY st = {};
        isc_db_handle db = 0;
        // The status vector is not examined: success leads only to a detach, and failure is left
        // for the real connection to report.
        if (isc_attach_database(st, short(nome.size()), nome.constData(), &db, short(sizeof dpb), dpb) == 0)
            isc_detach_database(st, &db);
        // The callback runs whether or not the attachment succeeded.
        if (aAoTerminar)
            aAoTerminar();
    });
}

QString MensagemFalhaConexao(const QString& aTextoDriver, const TParametrosBanco& aParametros)
{
    const QString banco = aParametros.Banco;
    // The checks run in order and the first match wins. For example, a text containing both
    // "Permission denied" and "No such file or directory" gives the permission message.
    if (aTextoDriver.contains(u"Database already opened with engine instance"_s, Qt::CaseInsensitive))
        return u"O banco de dados \"%1\" está em uso por outro programa. Feche o outro programa e tente novamente."_s
            .arg(banco);
    if (aTextoDriver.contains(u"Your user name and password are not defined"_s, Qt::CaseInsensitive))
        return u"Usuário ou senha do banco de dados inválidos para o servidor \"%1\". Verifique USUARIO e "
               u"SENHA "
               u"na seção BANCO do config.ini."_s.arg(aParametros.Servidor);
    if (aTextoDriver.contains(u"Unable to complete network request"_s, Qt::CaseInsensitive)) {
        // For the embedded engine, a network-request failure is reported as the engine being
        // unavailable, not as a server being down.
        if (aParametros.Embarcado())
            return u"O motor embarcado do Firebird não está disponível nesta máquina (pacote "
                   u"firebird3.0-server-core). Detalhe: %1"_s.arg(aTextoDriver);
        return u"Não foi possível conectar ao servidor de banco de dados \"%1\" na porta %2: o servidor não "
               u"responde. Verifique se ele está ligado e acessível pela rede."_s.arg(aParametros.Servidor,
                                                                                      aParametros.Porta);
    }
    if (aTextoDriver.contains(u"Permission denied"_s, Qt::CaseInsensitive))
        return u"Sem permissão para abrir o arquivo do banco de dados \"%1\"."_s.arg(banco);
    if (aTextoDriver.contains(u"No such file or directory"_s, Qt::CaseInsensitive) ||
        aTextoDriver.contains(u"Error while trying to open file"_s, Qt::CaseInsensitive))
        return u"O arquivo do banco de dados \"%1\" não foi encontrado ou não pode ser aberto."_s.arg(banco);
    return u"Não foi possível conectar ao banco de dados \"%1\":\r\n\r\n%2"_s.arg(banco, aTextoDriver);
}
