#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include "data/IConexaoBanco.h"
#include "data/TParametrosBanco.h"

class RecordSet;
class TconfigINI;
class TProtecaoDados;

enum class TTipoErroBanco
{
    NaoBanco,         // not a database-engine error: nothing is shown
    ChaveUnica,       // unique or primary key violation
    ChaveEstrangeira, // foreign key violation
    Desconhecido      // any other engine error
};

// The data module: owns the database connection cnx_BD (opened on first use
// with parameters rebuilt from config.ini before every attempt), the company
// and configuration record sets, and the presentation of database errors.
// Headless: the window layer installs ApresentarErro to show the message box.
class TdtmDefault : public QObject, public IConexaoBanco
{
    Q_OBJECT

public:
    using TApresentacao = std::function<void(const QString& aTitulo, const QString& aTexto)>;

    // aConfig and aProtecao must outlive the module. aPastaAplicacao holds
    // bd.fdb for SERVER=LOCAL. aNomeConexao names the Qt connection
    // (distinct names let tests keep several modules).
    TdtmDefault(TconfigINI* aConfig, const TProtecaoDados* aProtecao, const QString& aPastaAplicacao,
                const QString& aNomeConexao = QStringLiteral("cnx_BD"), QObject* aParent = nullptr);
    ~TdtmDefault() override;

    // Opens the connection when closed. Throws EKarvoConexaoException with a
    // Portuguese message (server unreachable, wrong password, file in use,
    // file missing...); nothing is written and the next call tries again.
    void Conectar();
    void Desconectar();
    bool Conectado() const;
    QSqlDatabase Banco() override;

    // Rebuilds the connection parameters from config.ini (run before every connect).
    void cnx_BDBeforeConnect();
    // Rebuilds the parameters and refuses, with the message Conectar would
    // give, a configuration that names no database (no SERVER) or, when
    // aArquivoExistente, an embedded database file that does not exist.
    // Attaches nothing.
    void ConferirConfiguracao(bool aArquivoExistente = true);
    // The parameter list as rebuilt, password masked.
    QStringList Parametros() const;
    const TParametrosBanco& ParametrosBanco() const { return FParametros; }

    // --- errors ---
    static TTipoErroBanco ClassificarErro(const QSqlError& E);
    // The lead text and the engine's message; empty for a non-engine error.
    static QString TextoErro(const QSqlError& E);
    // Shows a database error (title "Atenção!") through ApresentarErro; a
    // non-engine error shows nothing. Never raises.
    void TratarErro(const QSqlError& E) const;
    TApresentacao ApresentarErro;

    // --- record sets ---
    RecordSet* tabEMPRESA() const { return FtabEMPRESA.get(); }
    RecordSet* tabCIDADES_UF() const { return FtabCIDADES_UF.get(); }
    RecordSet* tabCERTIFICADO_CONFIG() const { return FtabCERTIFICADO_CONFIG.get(); }

private:
    TconfigINI* FConfig;
    const TProtecaoDados* FProtecao;
    QString FPastaAplicacao;
    QString FNomeConexao;
    QStringList FParams;
    TParametrosBanco FParametros;
    std::unique_ptr<RecordSet> FtabEMPRESA;
    std::unique_ptr<RecordSet> FtabCIDADES_UF;
    std::unique_ptr<RecordSet> FtabCERTIFICADO_CONFIG;
};
