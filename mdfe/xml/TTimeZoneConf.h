#pragma once

#include <QDateTime>
#include <QString>

/// How the time-zone suffix of written date-times is found.
enum class TTimeZoneModoDeteccao
{
    tzSistema, ///< the operating system's current offset
    tzPCN,     ///< by state, with the historical daylight-saving rule
    tzManual   ///< the configured TimeZoneStr
};

/// Time-zone setting. The component keeps one per configuration and copies it
/// into the shared instance (Instancia) before a document is written; the
/// date-time helpers read the shared instance.
class TTimeZoneConf
{
public:
    /// The process-wide setting, created on first use in tzSistema mode.
    static TTimeZoneConf& Instancia();

    TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
    /// Any mode but tzManual clears TimeZoneStr; entering tzManual with no
    /// offset stores the system's current one.
    void setModoDeteccao(TTimeZoneModoDeteccao modo);

    const QString& TimeZoneStr() const { return FTimeZoneStr; }
    /// In tzManual checks the offset ("-03:00") and throws EKarvoDFeException
    /// with the reason when it is malformed, keeping the previous value; an
    /// empty text stores the system's offset. In other modes it clears it.
    void setTimeZoneStr(const QString& valor);

    /// Copies mode and offset from `origem` without checking them again.
    void Assign(const TTimeZoneConf& origem);

private:
    TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString FTimeZoneStr;
};

/// The operating system's current offset from UTC as "-03:00".
QString FusoHorarioSistema();

/// True when `dataHora` falls in a Brazilian daylight-saving season. The
/// seasons stopped with the 2018/2019 one, when the country abolished them.
bool EmHorarioDeVerao(const QDateTime& dataHora);

// Date-times come in two kinds:
// - an instant: a QDateTime that carries its offset (Qt::OffsetFromUTC, as
//   read from a document or JSON with "-03:00"), Qt::UTC or Qt::TimeZone;
// - a bare clock time (Qt::LocalTime): what a TIMESTAMP column holds and what
//   a clerk types. It is a clock of the manifest's configured zone, never of
//   the machine's (servers run in UTC while the manifest is in Brazil).
// An instant keeps its instant; a bare clock keeps its clock.

/// True when `dataHora` is an instant (it carries an offset, UTC or a zone).
bool TemInstante(const QDateTime& dataHora);

/// The offset from UTC, in seconds, that the setting `conf` gives to
/// `dataHora` in the state `sigla`: the machine's zone at that moment
/// (tzSistema), the configured offset (tzManual) or the state's zone with the
/// historical daylight-saving rule (tzPCN).
int DeslocamentoFusoHorario(const QString& sigla, const QDateTime& dataHora,
                            const TTimeZoneConf& conf = TTimeZoneConf::Instancia());

/// `dataHora` in the configured zone, as a date-time carrying that offset: an
/// instant is moved to the zone (same instant), a bare clock gets the zone's
/// offset (same clock). Invalid stays invalid.
QDateTime NoFusoHorario(const QDateTime& dataHora, const QString& sigla,
                        const TTimeZoneConf& conf = TTimeZoneConf::Instancia());

/// The clock of `dataHora` in the configured zone as a bare clock time: the
/// form a TIMESTAMP column stores and an editor shows. Invalid stays invalid.
QDateTime RelogioNoFusoHorario(const QDateTime& dataHora, const QString& sigla,
                               const TTimeZoneConf& conf = TTimeZoneConf::Instancia());

/// The present moment as a bare clock time of the configured zone (the
/// default emission date-time of a new manifest, whatever the machine's zone).
QDateTime AgoraNoFusoHorario(const QString& sigla, const TTimeZoneConf& conf = TTimeZoneConf::Instancia());

/// "-03:00" for an offset of -10800 seconds.
QString TextoDeslocamento(int segundos);

/// The time-zone suffix (sign, hours, colon, minutes) of `dataHora` for the
/// state `sigla`, by the mode of the shared TTimeZoneConf.
QString SufixoFusoHorario(const QString& sigla, const QDateTime& dataHora);

/// "2019-03-05T14:07:09-03:00": `dataHora` in the configured zone of the state
/// of IBGE code `codigoUF` (NoFusoHorario): an instant keeps its instant, a
/// bare clock its clock; empty for a null date-time.
QString DataHoraXML(const QDateTime& dataHora, int codigoUF);

/// "2019-03-05T14:07:09-03:00" with the date-time's own offset (a bare clock
/// gets the configured one); for texts that are not ours to move, such as the
/// authorizer's receipt time.
QString DataHoraXMLPropria(const QDateTime& dataHora, int codigoUF);
