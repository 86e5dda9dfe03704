/*
 * Keeps a mark on one manifest as a row of MDFE_RESERVA, so other stations sharing the database
 * can see that this station is working on it. The constructor makes up to three attempts through
 * Tentar, and each attempt runs in a transaction of its own. An attempt deletes a stale mark whose
 * attachment is gone, then reads the current mark. It reports another attachment's mark as an
 * error, keeps this attachment's own mark, or inserts and commits a new one. FPropria is set only
 * when this object inserted the mark, and only then does the destructor delete it.
 */
#include "workflows/TReservaMDFe.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include "data/EKarvoDataException.h"
#include "data/IConexaoBanco.h"
#include "data/TdtmDefault.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString CondicaoChave = u"ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s;

// Prepares aSQL, binds aValores by position and runs it. A failure to prepare or execute becomes
// an EKarvoDataException carrying the driver's text. The forward-only query comes back positioned
// before its first row.
QSqlQuery Executar(QSqlDatabase& aBanco, const QString& aSQL, const QVariantList& aValores)
{
    QSqlQuery q(aBanco);
    q.setForwardOnly(true);
    if (!q.prepare(aSQL))
        throw EKarvoDataException(q.lastError().text());
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores.at(i));
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    return q;
}

} // namespace

QString TReservaMDFe::Estacao()
{
    const QString usuario = qEnvironmentVariable("USER");
    const QString maquina = QSysInfo::machineHostName();
    // Gives "user@host" from the USER variable and the host name, or the host name alone when USER
    // is unset or empty, cut to 100 characters.
    return (usuario.isEmpty() ? maquina : usuario + u'@' + maquina).left(100);
}

TReservaMDFe::TReservaMDFe(IConexaoBanco* aConexao, int aEmpresa, int vID, int vID_SERIE,
                           const QString& aOperacao)
    : FConexao(aConexao), FEmpresa(aEmpresa), FID(vID), FSerie(vID_SERIE)
{
    // Two stations marking at the same moment: the second insert waits for
    // the first one's commit and then fails on the key; the next round then
    // finds the first station's mark and reports it.
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (Tentar(aOperacao))
            return;
    throw EKarvoDataException(
        u"Não foi possível reservar o MDF-e nº %1 para %2. Tente novamente."_s.arg(FID).arg(aOperacao));
}

bool TReservaMDFe::Tentar(const QString& aOperacao)
{
    QSqlDatabase banco = FConexao->Banco();
    const QVariantList chave = {FEmpresa, FID, FSerie};
    if (!banco.transaction())
        throw EKarvoDataException(banco.lastError().text());
    bool colidiu = false;
    try {
        // A mark left by an attachment that is gone is free.
        Executar(banco,
                 u"DELETE FROM MDFE_RESERVA WHERE "_s + CondicaoChave +
                     u" AND CONEXAO <> CURRENT_CONNECTION AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A "
                     u"WHERE A.MON$ATTACHMENT_ID = MDFE_RESERVA.CONEXAO)"_s,
                 chave);
        // CONEXAO - CURRENT_CONNECTION is zero only for a mark of this same attachment. Stale
        // marks were deleted just before, so a nonzero value means a live station holds the
        // manifest.
        QSqlQuery atual = Executar(banco,
                                   u"SELECT CONEXAO - CURRENT_CONNECTION, ESTACAO, OPERACAO, DATAHORA FROM "
                                   u"MDFE_RESERVA WHERE "_s +
                                       CondicaoChave,
                                   chave);
        if (atual.next()) {
            if (atual.value(0).toLongLong() != 0)
                throw EKarvoDataException(
                    u"O MDF-e nº %1 está em %2 em outra estação (%3, desde %4).\r\nAguarde o término da "
                    u"operação e tente novamente."_s.arg(FID)
                        .arg(atual.value(2).toString().trimmed(), atual.value(1).toString().trimmed(),
                             atual.value(3).toDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s)));
            // Already this station's: the outer holder keeps it.
        } else {
            QSqlQuery q(banco);
            if (!q.prepare(
                    u"INSERT INTO MDFE_RESERVA (ID_EMPRESA, ID_MDFE, ID_SERIE, CONEXAO, ESTACAO, "
                    u"OPERACAO, DATAHORA) VALUES (?, ?, ?, CURRENT_CONNECTION, ?, ?, CURRENT_TIMESTAMP)"_s))
                throw EKarvoDataException(q.lastError().text());
            for (int i = 0; i < chave.size(); ++i)
                q.bindValue(i, chave.at(i));
            q.bindValue(3, Estacao());
            // The column takes at most 20 characters of the operation.
            q.bindValue(4, aOperacao.left(20));
            if (q.exec())
                FPropria = true;
            else if (TdtmDefault::ClassificarErro(q.lastError()) == TTipoErroBanco::ChaveUnica)
                colidiu = true;
            else
                throw EKarvoDataException(q.lastError().text());
        }
    } catch (...) {
        // Any failure leaves no mark of this object, so the destructor must not delete anything.
        FPropria = false;
        banco.rollback();
        throw;
    }
    if (colidiu) {
        banco.rollback();
        return false;
    }
    if (!banco.commit()) {
        const QString erro = banco.lastError().text();
        FPropria = false;
        banco.rollback();
        throw EKarvoDataException(erro);
    }
    return true;
}

TReservaMDFe::~TReservaMDFe()
{
    // Only the mark this object inserted is removed, and the CONEXAO condition keeps it from
    // touching a mark of another attachment.
    if (!FPropria)
        return;
    try {
        QSqlDatabase banco = FConexao->Banco();
        QSqlQuery q(banco);
        q.prepare(u"DELETE FROM MDFE_RESERVA WHERE "_s + CondicaoChave +
                  u" AND CONEXAO = CURRENT_CONNECTION"_s);
        q.addBindValue(FEmpresa);
        q.addBindValue(FID);
        q.addBindValue(FSerie);
        q.exec();
    } catch (...) {
        // The mark dies with the attachment anyway.
    }
}
