#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

class TConfiguracoes;

// A level of the folder of a stored file.
enum class TTagOrdenacaoPath
{
    opNenhum,
    opCNPJ,
    opModelo,
    opData,
    opLiteral
};

// Display name of a level: "(nenhum)", "CNPJ", "Modelo", "Data", "Literal".
QString TagOrdenacaoPathParaStr(TTagOrdenacaoPath AValue);

struct TOrdenacaoPathItem
{
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
};

// File settings: where requests, responses, schemas and documents go, and the
// rule that builds the dated folder of each file. Folders read with a
// trailing separator; the default folders sit in the application folder
// (KARVO_HOME, else the executable's folder) and are computed only when a
// component owns the configuration.
class TArquivosConf
{
public:
    explicit TArquivosConf(TConfiguracoes& AOwner);
    virtual ~TArquivosConf();
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    virtual void Assign(const TArquivosConf& AOrigem);

    QString PathSalvar() const;
    void SetPathSalvar(const QString& AValue) { FPathSalvar = AValue; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString& AValue) { FPathSchemas = AValue; }
    QString IniServicos() const;
    void SetIniServicos(const QString& AValue) { FIniServicos = AValue; }
    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool AValue) { FSalvar = AValue; }
    bool AdicionarLiteral() const { return FAdicionarLiteral; }
    void SetAdicionarLiteral(bool AValue) { FAdicionarLiteral = AValue; }
    bool SepararPorCNPJ() const { return FSepararPorCNPJ; }
    void SetSepararPorCNPJ(bool AValue) { FSepararPorCNPJ = AValue; }
    bool SepararPorModelo() const { return FSepararPorModelo; }
    void SetSepararPorModelo(bool AValue) { FSepararPorModelo = AValue; }
    bool SepararPorAno() const { return FSepararPorAno; }
    void SetSepararPorAno(bool AValue) { FSepararPorAno = AValue; }
    // Turning the month off also turns the day off.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool AValue);
    // Turning the day on also turns the month on.
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool AValue);
    // Order of the folder levels; filled from the flags at the first GetPath
    // when empty, and kept from then on.
    std::vector<TOrdenacaoPathItem>& OrdenacaoPath() { return FOrdenacaoPath; }
    const std::vector<TOrdenacaoPathItem>& OrdenacaoPath() const { return FOrdenacaoPath; }

    // The folder of one file, created with its missing parents and returned
    // without a trailing separator. A null Data means today. The CNPJ level
    // takes the loaded certificate's CNPJ when CNPJ has no digits and a
    // certificate is configured; a failure to load it propagates.
    QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ = {},
                    const QDateTime& Data = {}, const QString& ModeloDescr = {});

    // The application folder with a trailing separator.
    static QString PastaAplicacao();

protected:
    // The path trimmed and with a trailing separator (empty stays empty).
    static QString ComSeparador(const QString& APath);

    TConfiguracoes& FpConfiguracoes;

private:
    QString FPathSalvar;
    QString FPathSchemas;
    QString FIniServicos;
    bool FSalvar = true;
    bool FAdicionarLiteral = false;
    bool FSepararPorCNPJ = false;
    bool FSepararPorModelo = false;
    bool FSepararPorAno = false;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    std::vector<TOrdenacaoPathItem> FOrdenacaoPath;
};
