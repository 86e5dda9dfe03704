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

/// The time-zone suffix (sign, hours, colon, minutes) of `dataHora` for the
/// state `sigla`, by the mode of the shared TTimeZoneConf.
QString SufixoFusoHorario(const QString& sigla, const QDateTime& dataHora);

/// "2019-03-05T14:07:09-03:00": the date-time's own wall-clock fields and the
/// suffix of the state of IBGE code `codigoUF`; empty for a null date-time.
QString DataHoraXML(const QDateTime& dataHora, int codigoUF);
