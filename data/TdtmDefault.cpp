/*
 * Owns one named QIBASE connection and three record sets. Conectar rebuilds the parameters from
 * config.ini, checks them, applies them and opens the connection, then brings the schema up to
 * date before anything reads it. Update errors of tabEMPRESA and tabCERTIFICADO_CONFIG are
 * classified by native code and shown through ApresentarErro, which prints to stderr until a
 * caller replaces it.
 */
#include "data/TdtmDefault.h"

#include <cstdio>

#include <QFile>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TAtualizadorBanco.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"

using namespace Qt::Literals::StringLiterals;

TdtmDefault::TdtmDefault(TconfigINI* aConfig, const TProtecaoDados* aProtecao, const QString& aPastaAplicacao,
                         const QString& aNomeConexao, QObject* aParent)
    : QObject(aParent), FConfig(aConfig), FProtecao(aProtecao), FPastaAplicacao(aPastaAplicacao),
      FNomeConexao(aNomeConexao)
{
    // Only registers the connection under FNomeConexao, without opening it; each instance needs
    // its own name.
    QSqlDatabase::addDatabase(u"QIBASE"_s, FNomeConexao);
    ApresentarErro = [](const QString& aTitulo, const QString& aTexto) {
        std::fprintf(stderr, "%s\n%s\n", aTitulo.toLocal8Bit().constData(), aTexto.toLocal8Bit().constData());
    };

    FtabEMPRESA = std::make_unique<RecordSet>(u"tabEMPRESA"_s, this);
    FtabEMPRESA->SetSQL(u"SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA"_s);
    FtabCIDADES_UF = std::make_unique<RecordSet>(u"tabCIDADES_UF"_s, this);
    FtabCIDADES_UF->SetSQL(u"select * from cidades_uf"_s);
    FtabCERTIFICADO_CONFIG = std::make_unique<RecordSet>(u"tabCERTIFICADO_CONFIG"_s, this);
    FtabCERTIFICADO_CONFIG->SetSQL(
        u"SELECT * FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MODELO = 58"_s);
    // tabCIDADES_UF gets no hook, so its update errors are not presented here.
    FtabCERTIFICADO_CONFIG->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) {
        TratarErro(e.Erro);
    };
    FtabEMPRESA->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& e) { TratarErro(e.Erro); };
}

TdtmDefault::~TdtmDefault()
{
    // The record sets are released before the connection is closed and removed, so no query still
    // refers to it when removeDatabase runs.
    FtabCERTIFICADO_CONFIG.reset();
    FtabCIDADES_UF.reset();
    FtabEMPRESA.reset();
    Desconectar();
    QSqlDatabase::removeDatabase(FNomeConexao);
}

void TdtmDefault::cnx_BDBeforeConnect()
{
    const auto& conexao = FConfig->Conexao();
    const QString porta = conexao.Server_Port();
    const QString servidor = conexao.Server();
    const QString caminho = conexao.LocalBanco();

    TParametrosBanco p;
    QString protocolo = u"TCP/IP"_s;
    p.Servidor = servidor;
    p.Porta = porta;
    p.Banco = caminho;
    // The comparison is exact: "local" or "Local" is taken as a host name over TCP/IP.
    if (servidor == u"LOCAL"_s) {
        // Exactly "LOCAL": the embedded engine on bd.fdb of the application folder.
        p.Servidor.clear();
        protocolo = u"LOCAL"_s;
        p.Banco = FPastaAplicacao + u"/bd.fdb"_s;
        // No password or USUARIO is read from config.ini in this case.
        p.Usuario = u"SYSDBA"_s;
    } else {
        p.Usuario = conexao.Usuario();
        p.Senha = conexao.Senha(*FProtecao);
    }
    FParametros = p;
    FParams.clear();
    // FParams is kept as text so Parametros can display it; the connection itself is configured
    // from FParametros.
    FParams << u"DriverID=FB"_s << u"User_Name="_s + p.Usuario << u"Password="_s + p.Senha
            << u"Port="_s + porta << u"Server="_s + p.Servidor << u"Protocol="_s + protocolo
            << u"Database="_s + p.Banco;
}

QStringList TdtmDefault::Parametros() const
{
    QStringList lista = FParams;
    for (QString& p : lista)
        if (p.startsWith(u"Password="_s) && p.size() > 9)
            p = u"Password=*****"_s;
    return lista;
}

bool TdtmDefault::Conectado() const
{
    return QSqlDatabase::database(FNomeConexao, false).isOpen();
}

void TdtmDefault::ConferirConfiguracao(bool aArquivoExistente)
{
    cnx_BDBeforeConnect();
    // The checks below are made only when the parameters are Embarcado().
    if (!FParametros.Embarcado())
        return;
    // For example, an empty SERVER is not "LOCAL", so it ends here with the message asking for
    // SERVER.
    if (FParametros.Banco.isEmpty() || FConfig->Conexao().Server() != u"LOCAL"_s) {
        // No host at all: without this check the driver would open the
        // path through the embedded engine, which nobody asked for.
        throw EKarvoConexaoException(
            u"O servidor do banco de dados não foi informado: preencha SERVER (nome "
            u"do servidor ou LOCAL) na seção BANCO do config.ini \"%1\"."_s.arg(FConfig->Arquivo()));
    }
    if (aArquivoExistente && !QFile::exists(FParametros.Banco))
        throw EKarvoConexaoException(u"O banco de dados \"%1\" não foi encontrado. Crie-o com o comando "
                                     u"\"karvo-mdfe banco criar\"."_s.arg(FParametros.Banco));
}

void TdtmDefault::Conectar()
{
    QSqlDatabase banco = QSqlDatabase::database(FNomeConexao, false);
    // An open connection is reused without reading config.ini again, so changed settings take
    // effect only after Desconectar.
    if (banco.isOpen())
        return;
    ConferirConfiguracao();
    if (FParametros.Embarcado())
        PrepararMotorEmbarcado();
    FParametros.Aplicar(banco);
    if (!banco.open()) {
        // The driver's text is taken before close, and the message is built from it and the
        // parameters in use.
        const QString texto = banco.lastError().databaseText();
        banco.close();
        throw EKarvoConexaoException(MensagemFalhaConexao(texto, FParametros));
    }
    // A database of an earlier release is brought to this program's schema
    // before anything reads it; when that fails the connection is closed.
    try {
        TAtualizadorBanco::Atualizar(banco);
    } catch (const EKarvoDataException& e) {
        banco.close();
        // The failure is converted to the upgrade exception type, keeping only its message.
        throw EKarvoAtualizacaoBancoException(e.Mensagem());
    }
}

void TdtmDefault::Desconectar()
{
    QSqlDatabase banco = QSqlDatabase::database(FNomeConexao, false);
    if (banco.isValid() && banco.isOpen())
        banco.close();
}

QSqlDatabase TdtmDefault::Banco()
{
    // Opens the connection on first use, so this can throw the exceptions of Conectar.
    Conectar();
    return QSqlDatabase::database(FNomeConexao, false);
}

TTipoErroBanco TdtmDefault::ClassificarErro(const QSqlError& E)
{
    const QString codigo = E.nativeErrorCode();
    // No error, or an error without a native code, counts as not coming from the database:
    // TextoErro then returns empty and TratarErro shows nothing.
    if (E.type() == QSqlError::NoError || codigo.isEmpty())
        return TTipoErroBanco::NaoBanco;
    // The engine codes isc_unique_key_violation / isc_no_dup and
    // isc_foreign_key; Qt's Firebird driver reports them as their SQLCODE
    // (-803 and -530), so both forms are recognised.
    if (codigo == u"335544665"_s || codigo == u"335544349"_s || codigo == u"-803"_s)
        return TTipoErroBanco::ChaveUnica;
    if (codigo == u"335544466"_s || codigo == u"-530"_s)
        return TTipoErroBanco::ChaveEstrangeira;
    return TTipoErroBanco::Desconhecido;
}

QString TdtmDefault::TextoErro(const QSqlError& E)
{
    QString lead;
    // For example, native code "-803" selects the primary-key lead, and the driver's database text
    // is appended after the blank line.
    switch (ClassificarErro(E)) {
    case TTipoErroBanco::NaoBanco:
        return QString();
    case TTipoErroBanco::ChaveUnica:
        lead = u"Atenção, ocorreu erro de violação de chave primária, detalhe do erro abaixo, favor repetir "
               u"todo "
               u"procedimento.\r\n\r\n"_s;
        break;
    case TTipoErroBanco::ChaveEstrangeira:
        lead =
            u"Atenção, ocorreu erro de violação de chave estrangeira, detalhe do erro abaixo, favor repetir "
            u"todo procedimento.\r\n\r\n"_s;
        break;
    case TTipoErroBanco::Desconhecido:
        lead = u"Atenção, ocorreu erro desconhecido, detalhe do erro abaixo, favor repetir todo "
               u"procedimento.\r\n\r\n"_s;
        break;
    }
    return lead + E.databaseText();
}

void TdtmDefault::TratarErro(const QSqlError& E) const
{
    const QString texto = TextoErro(E);
    // Nothing is shown when the text is empty or no presenter is set.
    if (!texto.isEmpty() && ApresentarErro)
        ApresentarErro(u"Atenção!"_s, texto);
}
