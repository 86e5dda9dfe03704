/*
 * Attaches the registration rules of the company and certificate-configuration tables to the
 * record sets of a TdtmDefault. These rules are default values for new records, checks and IDs set
 * before saving, and value transformations on the CNPJ, state registration and phone columns.
 * Instalar only sets hooks; they run later as the record sets are opened, edited and saved. The
 * hooks capture aDtm, aEmitente and aProtecao by reference, so those objects must outlive the
 * record sets. The UF table is also made to open and close with the company table.
 */
#include "companies/TRegrasCadastro.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TProtecaoDados.h"
#include "data/TdtmDefault.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString Digitos(const QString& aTexto)
{
    QString lSaida;
    for (const QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            lSaida += c;
    return lSaida;
}

// The default validator: it throws on the first required column that is null or, for a text
// column, blank after trimming.
void ObrigatoriosSemJanela(const RecordSet& aRs)
{
    for (const TColuna& c : aRs.Colunas()) {
        if (!c.Obrigatorio)
            continue;
        const QVariant v = aRs.Valor(c.Nome);
        if (v.isNull() || (c.Tipo.id() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            throw EKarvoDataException(u"\r\nO Campo \"%1\" é obrigatório!"_s.arg(c.Nome));
    }
}

// The next configuration ID is counted per company among model-58 rows: MAX + 1, or 1 when the
// company has none and MAX gives NULL. Example: existing IDs 1 and 3 give 4. The text of
// TdtmDefault::TextoErro is used when it is not empty, else the Qt error text.
int ProximoIDConfiguracao(TdtmDefault& aDtm, int aEmpresa)
{
    QSqlQuery q(aDtm.Banco());
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT MAX(ID_CERTIFICADOCONFIG) FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = ? AND ID_MODELO = 58"_s);
    q.addBindValue(aEmpresa);
    if (!q.exec())
        throw EKarvoDataException(TdtmDefault::TextoErro(q.lastError()).isEmpty()
                                      ? q.lastError().text()
                                      : TdtmDefault::TextoErro(q.lastError()));
    if (!q.next() || q.value(0).isNull())
        return 1;
    return q.value(0).toInt() + 1;
}

} // namespace

namespace RegrasCadastro {

void Instalar(TdtmDefault& aDtm, TEmitenteClass& aEmitente, const TProtecaoDados& aProtecao,
              std::function<void(const RecordSet&)> aValidarObrigatorios)
{
    // A caller may pass its own validator; without one, ObrigatoriosSemJanela throws on the first
    // missing field.
    if (!aValidarObrigatorios)
        aValidarObrigatorios = ObrigatoriosSemJanela;

    RecordSet* lEmpresa = aDtm.tabEMPRESA();
    lEmpresa->NovoRegistro = [](RecordSet& r) {
        r.SetValor(u"CTEOS_ID_SERIE"_s, 0);
        r.SetValor(u"MDFE_ID_SERIE"_s, 0);
    };
    lEmpresa->AntesDeGravar = [&aEmitente](RecordSet& r) {
        // The CNPJ check runs only when something alphanumeric remains, so an empty CNPJ is saved
        // without a check.
        const QString lCNPJ = ManterAlfanumericos(r.Valor(u"CNPJ"_s).toString());
        if (!lCNPJ.isEmpty())
            if (const QString lErro = ConferirCNPJ(lCNPJ); !lErro.isEmpty())
                throw EKarvoDataException(lErro);
        // The ID and registration date are assigned only on insertion, so editing a record keeps
        // them.
        if (r.Estado() == TEstadoRecordSet::Insercao) {
            r.SetValor(u"ID_EMPRESA"_s, aEmitente.GetNewID());
            r.SetValor(u"CADASTRO_DATA"_s, QDateTime::currentDateTime());
        }
    };
    // The CNPJ is stored as its letters (in capitals) and digits: a CNPJ may
    // hold letters, and texts are compared with their letter case.
    lEmpresa->SetTransformacao(u"CNPJ"_s, [](const QVariant& v) -> QVariant {
        if (v.isNull())
            return v;
        const QString d = ManterAlfanumericos(v.toString());
        return d.isEmpty() ? QVariant() : QVariant(d);
    });
    // Example: "(31) 3333-4444" is stored as "3133334444", and a value with no digits becomes
    // null.
    for (const QString& c : {u"IE_ESTADUAL"_s, u"TELEFONE"_s, u"CELULAR"_s})
        lEmpresa->SetTransformacao(c, [](const QVariant& v) -> QVariant {
            if (v.isNull())
                return v;
            const QString d = Digitos(v.toString());
            return d.isEmpty() ? QVariant() : QVariant(d);
        });
    RecordSet* lUFs = aDtm.tabCIDADES_UF();
    // The UF table closes when the company table closes, and on any other state change it opens if
    // it is not already active.
    QObject::connect(lEmpresa, &RecordSet::EstadoAlterado, lUFs, [lUFs](TEstadoRecordSet aEstado) {
        if (aEstado == TEstadoRecordSet::Fechado)
            lUFs->Fechar();
        else if (!lUFs->Ativo())
            lUFs->Abrir();
    });

    RecordSet* lConfig = aDtm.tabCERTIFICADO_CONFIG();
    lConfig->AntesDeAbrir = [&aEmitente](RecordSet& r) { r.SetParametro(u"ID_EMPRESA"_s, aEmitente.ID()); };
    lConfig->NovoRegistro = [&aEmitente](RecordSet& r) {
        r.SetValor(u"ID_EMPRESA"_s, aEmitente.ID());
        r.SetValor(u"ID_MODELO"_s, 58);
        r.SetValor(u"ID_SSL_TYPE"_s, 6);
        r.SetValor(u"EMAIL_ENVIAR"_s, u"N"_s);
        r.SetValor(u"TIME_ZONE_MODO"_s, 0);
        r.SetValor(u"WS_UF_DESTINO"_s, u"MG"_s);
        r.SetValor(u"ID_TIPO_AMBIENTE"_s, 1);
        r.SetValor(u"ID_FORMA_EMISSAO"_s, 0);
        r.SetValor(u"EMAIL_SENHA_SEGURA"_s, u"S"_s);
        r.SetValor(u"ID_REPORT_ORIENTACAO"_s, 0);
        r.SetValor(u"MANTER_ARQUIVOS_TEMPORARIOS"_s, u"S"_s);
    };
    // Order matters here: the required flags are set before the validator runs, and validation
    // sees the plain passwords before they are protected.
    lConfig->AntesDeGravar = [&aDtm, &aEmitente, &aProtecao, aValidarObrigatorios](RecordSet& r) {
        if (r.Estado() == TEstadoRecordSet::Insercao)
            r.SetValor(u"ID_CERTIFICADOCONFIG"_s, ProximoIDConfiguracao(aDtm, aEmitente.ID()));
        const bool lEmail = r.Valor(u"EMAIL_ENVIAR"_s).toString().trimmed() == u"S"_s;
        for (const QString& c : {u"EMAIL_SERVIDOR"_s, u"EMAIL_PORTA"_s, u"EMAIL_USUARIO"_s, u"EMAIL_SENHA"_s})
            r.SetObrigatorio(c, lEmail);
        // The manual time zone is required only when TIME_ZONE_MODO is 2.
        r.SetObrigatorio(u"TIME_ZONE_MANUAL"_s, r.Valor(u"TIME_ZONE_MODO"_s).toInt() == 2);
        aValidarObrigatorios(r);
        // Passwords reach the database only in the protected form; one
        // stored in plain text by an older installation is protected now.
        for (const char* c : cColunasSenha) {
            const QString lColuna = QString::fromLatin1(c);
            const QString v = r.Valor(lColuna).toString();
            // Only non-empty values not yet in protected form are converted, so saving twice does
            // not protect a value twice.
            if (!v.isEmpty() && !TProtecaoDados::EstaProtegido(v))
                r.SetValor(lColuna, aProtecao.Proteger(v));
        }
    };
}

} // namespace RegrasCadastro
