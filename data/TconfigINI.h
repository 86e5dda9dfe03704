#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QString>

class TconfigINI;
class TProtecaoDados;

// Base of the typed views over one section of config.ini: holds the owning reader.
class TConfigINIBase
{
public:
    explicit TConfigINIBase(TconfigINI* aOwner) : FConfigINI(aOwner) {}
    virtual ~TConfigINIBase() = default;

protected:
    TconfigINI* FConfigINI;
};

// Database connection settings, section "BANCO". Server is a host name or the
// word LOCAL (exactly so: "local" is a host name); Server_Port defaults to
// 3050; LocalBanco is the database path as the server sees it. Usuario
// (key USUARIO, default SYSDBA) and the password (key SENHA) complete it.
class TconfigINIconexao : public TConfigINIBase
{
public:
    using TConfigINIBase::TConfigINIBase;

    QString Server() const;
    void SetServer(const QString& aValor);
    QString Server_Port() const;
    void SetServer_Port(const QString& aValor);
    QString LocalBanco() const;
    void SetLocalBanco(const QString& aValor);
    QString Usuario() const;
    void SetUsuario(const QString& aValor);

    // The stored password as written in the file (protected form or, from an
    // older file, plain text).
    QString SenhaArmazenada() const;
    // The password in clear, for the connection only. Throws
    // EKarvoDataException when a protected value cannot be read back.
    QString Senha(const TProtecaoDados& aProtecao) const;
    // Stores the password protected.
    void SetSenha(const QString& aSenha, const TProtecaoDados& aProtecao);
};

enum class TWindowState
{
    wsNormal,
    wsMaximized
};

// Reader of config.ini: sections and keys compared without regard to case, a
// missing file or key gives the default. Writing is offered for completeness
// (the setters of Conexao); the running system only reads.
class TconfigINI
{
public:
    explicit TconfigINI(const QString& aArquivo);
    ~TconfigINI();

    const QString& Arquivo() const { return FArquivo; }

    QString ReadString(const QString& aSecao, const QString& aChave, const QString& aPadrao) const;
    int ReadInteger(const QString& aSecao, const QString& aChave, int aPadrao) const;
    // Sets the value and rewrites the file. Throws EKarvoDataException when the file cannot be written.
    void WriteString(const QString& aSecao, const QString& aChave, const QString& aValor);

    int GetWindowWidth() const;
    int GetWindowHeigth() const;
    TWindowState GetWindowState() const;

    TconfigINIconexao& Conexao() { return *FConexao; }
    const TconfigINIconexao& Conexao() const { return *FConexao; }

private:
    struct TEntrada
    {
        QString Chave;
        QString Valor;
    };
    struct TSecao
    {
        QString Nome;
        std::vector<TEntrada> Entradas;
    };

    void Ler();
    const TEntrada* Procurar(const QString& aSecao, const QString& aChave) const;

    QString FArquivo;
    std::vector<TSecao> FSecoes;
    std::unique_ptr<TconfigINIconexao> FConexao;
};
