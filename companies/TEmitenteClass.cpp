/*
 * Loads one EMPRESA row into the emitting-company object and decides whether the row is complete
 * enough to make that company current. IniciarEmitente drives the flow: GetEmpresa reads the row
 * through the connection set by SetConexao, and DadosCompletos checks the required fields. The
 * outcome is reported through the optional Avisar callback or through an exception. Every query
 * goes through the local Executar helper, which throws EKarvoDataException with the database's
 * message on any failure.
 */
#include "companies/TEmitenteClass.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/EKarvoDataException.h"
#include "data/IConexaoBanco.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each statement is prepared, then every map key is bound as a :name placeholder. A missing
// connection, a failed prepare and a failed exec all throw.
QSqlQuery Executar(IConexaoBanco* aConexao, const QString& aSQL, const QVariantMap& aParametros)
{
    if (!aConexao)
        throw EKarvoDataException(u"Conexão com o banco de dados não foi definida."_s);
    QSqlQuery lQuery(aConexao->Banco());
    lQuery.setForwardOnly(true);
    if (!lQuery.prepare(aSQL))
        throw EKarvoDataException(lQuery.lastError().text());
    for (auto it = aParametros.cbegin(); it != aParametros.cend(); ++it)
        lQuery.bindValue(u':' + it.key(), it.value());
    if (!lQuery.exec())
        throw EKarvoDataException(lQuery.lastError().text());
    return lQuery;
}

} // namespace

TEmitenteClass::TEmitenteClass(QObject* aOwner) : FOwner(aOwner)
{
    Clear();
}

void TEmitenteClass::Aviso(const QString& aTitulo, const QString& aTexto, TTipoAviso aTipo) const
{
    if (Avisar)
        Avisar(aTitulo, aTexto, aTipo);
}

void TEmitenteClass::LimparCampos()
{
    // Numeric fields go back to -1 and text fields to empty. INDICADOR_ATIVIDADE and the
    // connection are not touched.
    FID = -1;
    FCNPJ.clear();
    FRAZAO_SOCIAL.clear();
    FFANTASIA.clear();
    FIE.clear();
    FIE_ST.clear();
    FIM.clear();
    FCNAE.clear();
    FENDERECO.clear();
    FENDERECO_NUMERO.clear();
    FENDERECO_COMPLEMENTO.clear();
    FBAIRRO.clear();
    FCEP.clear();
    FID_CIDADE_IBGE = -1;
    FID_UF.clear();
    FWEBSITE.clear();
    FEMAIL.clear();
    FTELEFONE.clear();
    FRESPONSAVEL.clear();
    FLOGOTIPO_LOCAL.clear();
    FCTEOS_ID_SERIE = -1;
    FMDFE_ID_SERIE = -1;
}

void TEmitenteClass::Clear()
{
    LimparCampos();
    // Only Clear sets this no-company name; the not-found path of GetEmpresa leaves the name
    // empty.
    FRAZAO_SOCIAL = u"EMPRESA: Null"_s;
    FINDICADOR_ATIVIDADE = -1;
}

void TEmitenteClass::GetEmpresa(int aID_EMPRESA)
{
    QSqlQuery lQuery = Executar(FConexao, u"SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA"_s,
                                {{u"ID_EMPRESA"_s, aID_EMPRESA}});
    if (!lQuery.next()) {
        LimparCampos();
        Aviso(u"Iniciar Empresa"_s,
              u"Empresa não Localizada! Processo \"Iniciar Empresa\", favor informar ao Suporte!"_s,
              TTipoAviso::Alerta);
        return;
    }
    auto lTexto = [&lQuery](const char* aColuna) {
        return lQuery.value(QString::fromLatin1(aColuna)).toString().trimmed();
    };
    auto lInteiro = [&lQuery](const char* aColuna) {
        // An empty column reads as 0.
        return lQuery.value(QString::fromLatin1(aColuna)).toInt();
    };
    FID = lInteiro("ID_EMPRESA");
    FCNPJ = lTexto("CNPJ");
    FRAZAO_SOCIAL = lTexto("RAZAOSOCIAL");
    FFANTASIA = lTexto("NOMEFANTASIA");
    FIE = lTexto("IE_ESTADUAL");
    FIE_ST = lTexto("IE_ESTADUAL_ST");
    FIM = lTexto("IE_MUNICIPAL");
    FCNAE = lTexto("CNAE_FISCAL");
    FENDERECO = lTexto("ENDERECO");
    FENDERECO_NUMERO = lTexto("NUMERO");
    FENDERECO_COMPLEMENTO = lTexto("COMPLEMENTO");
    FBAIRRO = lTexto("BAIRRO");
    FCEP = lTexto("CEP");
    // A null municipality therefore reads as 0, which passes the >= 0 test in DadosCompletos.
    FID_CIDADE_IBGE = lInteiro("ID_CIDADES_IBGE");
    FID_UF = lTexto("ID_CIDADES_UF");
    FWEBSITE = lTexto("WEBSITE");
    FEMAIL = lTexto("EMAIL");
    FTELEFONE = lTexto("TELEFONE");
    FRESPONSAVEL = lTexto("RESPONSAVEL");
    FLOGOTIPO_LOCAL = lTexto("LOGOTIPO_LOCAL");
    FCTEOS_ID_SERIE = lInteiro("CTEOS_ID_SERIE");
    FMDFE_ID_SERIE = lInteiro("MDFE_ID_SERIE");
}

QString TEmitenteClass::GetID_UF() const
{
    if (FID_UF.trimmed().isEmpty())
        throw EKarvoDataException(u"Erro!!! Não foi possível estabeler a UF do Emissor"_s);
    return FID_UF;
}

int TEmitenteClass::GetNewID() const
{
    QSqlQuery lQuery = Executar(FConexao, u"select MAX(ID_EMPRESA) as ID from EMPRESA"_s, {});
    if (!lQuery.next())
        return 1;
    // MAX over an empty table gives NULL, which reads as 0, so the result is 1 in that case too.
    return lQuery.value(0).toInt() + 1;
}

bool TEmitenteClass::DadosCompletos() const
{
    for (const QString* lCampo :
         {&FRAZAO_SOCIAL, &FCNPJ, &FIE, &FENDERECO, &FENDERECO_NUMERO, &FBAIRRO, &FCEP})
        if (lCampo->trimmed().isEmpty())
            return false;
    // Any of the seven text fields being blank, even if it holds only spaces, makes the company
    // incomplete.
    return FID_CIDADE_IBGE >= 0;
}

void TEmitenteClass::IniciarEmitente(int aID_EMPRESA)
{
    GetEmpresa(aID_EMPRESA);
    // GetEmpresa has already warned about a missing row. FID stays -1, and the caller checks ID().
    if (FID < 1) {
        Aviso(u"Aviso!"_s, u"Emitente não localizado"_s, TTipoAviso::Informacao);
        return;
    }
    if (!DadosCompletos()) {
        // Cleared before throwing so that no half-loaded company stays current.
        Clear();
        throw EKarvoDataException(u"Emitente com os dados imcompletos, favor corrigir."_s);
    }
    Aviso(u"Aviso!"_s, u"Emitente iniciado com sucesso !\r\n\r\nEMITENTE: "_s + FRAZAO_SOCIAL,
          TTipoAviso::Informacao);
}

namespace Globais {
TEmitenteClass* Emitente = nullptr;
} // namespace Globais
