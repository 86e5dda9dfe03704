#pragma once

#include <functional>

#include <QString>

class IConexaoBanco;
class QObject;

// The emitting company the user is working for. One instance lives for the
// whole run: created empty (identifier -1, name "EMPRESA: Null"), filled by
// IniciarEmitente when the user makes a company current and emptied by Clear
// when the user leaves it. It keeps the values read when the company was
// chosen; later changes to the EMPRESA row count only once it is chosen
// again. Every company-scoped statement and generator reads it.
//
// Headless: the messages it shows go through Avisar, which the window layer
// fills with a message box. Database access goes through the connection set
// by SetConexao.
class TEmitenteClass
{
public:
    enum class TTipoAviso
    {
        Informacao,
        Alerta
    };
    using TAviso = std::function<void(const QString& aTitulo, const QString& aTexto, TTipoAviso aTipo)>;

    explicit TEmitenteClass(QObject* aOwner = nullptr);

    void SetConexao(IConexaoBanco* aConexao) { FConexao = aConexao; }
    // Shows a message to the user; when empty the message is dropped.
    TAviso Avisar;

    // Loads the company aID_EMPRESA. When there is no such row every field
    // takes its no-company value except RAZAO_SOCIAL (empty) and
    // INDICADOR_ATIVIDADE (kept), and the user is told. Throws
    // EKarvoDataException with the database's message when the query fails.
    void GetEmpresa(int aID_EMPRESA);
    // No company current.
    void Clear();
    // The company's state; throws EKarvoDataException "Erro!!! Não foi
    // possível estabeler a UF do Emissor" when it is blank.
    QString GetID_UF() const;
    // One more than the largest ID_EMPRESA, 1 when there is none. Throws
    // EKarvoDataException when the query fails.
    int GetNewID() const;
    // Makes the company aID_EMPRESA current. Afterwards ID() > 0 tells that it
    // succeeded. Throws EKarvoDataException "Emitente com os dados
    // imcompletos, favor corrigir." (and leaves no company current) when the
    // company lacks a required value.
    void IniciarEmitente(int aID_EMPRESA);
    // True when name, CNPJ, state registration, street, number, district and
    // CEP are filled and the municipality code is not negative.
    bool DadosCompletos() const;

    QObject* Owner() const { return FOwner; }
    int ID() const { return FID; }
    const QString& CNPJ() const { return FCNPJ; }
    const QString& RAZAO_SOCIAL() const { return FRAZAO_SOCIAL; }
    const QString& FANTASIA() const { return FFANTASIA; }
    const QString& IE() const { return FIE; }
    const QString& IE_ST() const { return FIE_ST; }
    const QString& IM() const { return FIM; }
    const QString& CNAE() const { return FCNAE; }
    const QString& ENDERECO() const { return FENDERECO; }
    const QString& ENDERECO_NUMERO() const { return FENDERECO_NUMERO; }
    const QString& ENDERECO_COMPLEMENTO() const { return FENDERECO_COMPLEMENTO; }
    const QString& BAIRRO() const { return FBAIRRO; }
    const QString& CEP() const { return FCEP; }
    int ID_CIDADE_IBGE() const { return FID_CIDADE_IBGE; }
    const QString& ID_UF() const { return FID_UF; }
    const QString& WEBSITE() const { return FWEBSITE; }
    const QString& EMAIL() const { return FEMAIL; }
    const QString& TELEFONE() const { return FTELEFONE; }
    const QString& RESPONSAVEL() const { return FRESPONSAVEL; }
    const QString& LOGOTIPO_LOCAL() const { return FLOGOTIPO_LOCAL; }
    int CTEOS_ID_SERIE() const { return FCTEOS_ID_SERIE; }
    int MDFE_ID_SERIE() const { return FMDFE_ID_SERIE; }
    // Another series for the operations of this object only (the stored
    // company is not changed): a program that stores in a series of its choice.
    void SetMDFE_ID_SERIE(int aSerie) { FMDFE_ID_SERIE = aSerie; }
    int INDICADOR_ATIVIDADE() const { return FINDICADOR_ATIVIDADE; }

private:
    void Aviso(const QString& aTitulo, const QString& aTexto, TTipoAviso aTipo) const;
    void LimparCampos();

    IConexaoBanco* FConexao = nullptr;

    QObject* FOwner = nullptr;
    int FID = -1;
    QString FCNPJ;
    QString FRAZAO_SOCIAL;
    QString FFANTASIA;
    QString FIE;
    QString FIE_ST;
    QString FIM;
    QString FCNAE;
    QString FENDERECO;
    QString FENDERECO_NUMERO;
    QString FENDERECO_COMPLEMENTO;
    QString FBAIRRO;
    QString FCEP;
    int FID_CIDADE_IBGE = -1;
    QString FID_UF;
    QString FWEBSITE;
    QString FEMAIL;
    QString FTELEFONE;
    QString FRESPONSAVEL;
    QString FLOGOTIPO_LOCAL;
    int FCTEOS_ID_SERIE = -1;
    int FMDFE_ID_SERIE = -1;
    int FINDICADOR_ATIVIDADE = -1;
};

// The current company of the running program: created empty by the
// executable's start-up after the next-identifier utility and owned by main();
// null before and after.
namespace Globais {
extern TEmitenteClass* Emitente;
} // namespace Globais
