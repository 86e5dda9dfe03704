#include "mdfe/xml/TTimeZoneConf.h"

#include <cstdlib>

#include <QDate>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Nth Sunday of a month.
QDate Domingo(int ano, int mes, int ordem)
{
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (ordem - 1));
}

QDate Pascoa(int ano)
{
    const int a = (19 * (ano % 19) + 24) % 30;
    const int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
    if (a + b < 10)
        return QDate(ano, 3, 22 + a + b);
    return QDate(ano, 4, a + b - 9);
}

QDate InicioHorarioVerao(int ano)
{
    return ano < 2018 ? Domingo(ano, 10, 3) : Domingo(ano, 11, 1);
}

/// The season ends on the third Sunday of February, a week later when that
/// Sunday is the carnival one.
QDate FimHorarioVerao(int ano)
{
    const QDate fim = Domingo(ano, 2, 3);
    if (Pascoa(ano).addDays(-49) == fim)
        return fim.addDays(7);
    return fim;
}

// The last season began in November 2018; the country abolished daylight
// saving in April 2019, so no season starts from 2019 on.
constexpr int kUltimoAnoHorarioVerao = 2018;

bool UFComHorarioVerao(const QString& uf)
{
    static const QString kUFs = u"|MT|MS|GO|MG|ES|RJ|SP|PR|SC|RS|DF|"_s;
    return uf.size() == 2 && kUFs.contains(u'|' + uf + u'|');
}

/// Seconds of a valid "-03:00" text (the manual setting is checked when set).
int SegundosDoTexto(const QString& texto)
{
    if (texto.size() != 6)
        return 0;
    const int segundos = texto.mid(1, 2).toInt() * 3600 + texto.mid(4, 2).toInt() * 60;
    return texto[0] == u'-' ? -segundos : segundos;
}

/// Standard offset of a state, in seconds, with no daylight saving.
int DeslocamentoPadraoUF(const QString& uf)
{
    static const QString kMenos4 = u"|AM|RR|RO|MT|MS|"_s;
    const QString chave = u'|' + uf + u'|';
    if (uf.size() == 2 && kMenos4.contains(chave))
        return -4 * 3600;
    if (uf == u"AC")
        return -5 * 3600;
    return -3 * 3600;
}

} // namespace

TTimeZoneConf& TTimeZoneConf::Instancia()
{
    static TTimeZoneConf instancia;
    return instancia;
}

void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo)
{
    FModoDeteccao = modo;
    if (modo != TTimeZoneModoDeteccao::tzManual)
        FTimeZoneStr.clear();
    else if (FTimeZoneStr.isEmpty())
        FTimeZoneStr = FusoHorarioSistema();
}

void TTimeZoneConf::setTimeZoneStr(const QString& valor)
{
    if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual) {
        FTimeZoneStr.clear();
        return;
    }
    const QString t = Aparar(valor);
    if (t.isEmpty()) {
        FTimeZoneStr = FusoHorarioSistema();
        return;
    }
    if (t.size() != 6)
        throw EKarvoDFeException(u"Tamanho de TimeZone deve ser 6. Ex: -03:00"_s);
    if (t[0] != u'+' && t[0] != u'-')
        throw EKarvoDFeException(u"Primeiro caractere deve ser \"+,-\". Ex: -03:00"_s);
    if (t[3] != u':')
        throw EKarvoDFeException(u"Quarto caractere deve ser \":\". Ex: -03:00"_s);
    const QString horas = t.mid(1, 2);
    const int hora = horas.toInt() * (t[0] == u'-' ? -1 : 1);
    if (!EhNumerico(horas) || hora < -11 || hora > 14)
        throw EKarvoDFeException(u"Hora deve estar entre -11 a +14. Ex: -03:00"_s);
    // Minute 60 is refused too: "-03:60" is no offset a date-time can carry.
    const QString minutos = t.mid(4, 2);
    const int minuto = minutos.toInt();
    if (!EhNumerico(minutos) || minuto < 0 || minuto > 59)
        throw EKarvoDFeException(u"Minuto deve estar entre 0 a 59. Ex: -03:00"_s);
    FTimeZoneStr = t;
}

void TTimeZoneConf::Assign(const TTimeZoneConf& origem)
{
    FModoDeteccao = origem.FModoDeteccao;
    FTimeZoneStr = origem.FTimeZoneStr;
}

QString TextoDeslocamento(int segundos)
{
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int minutos = std::abs(segundos) / 60;
    return sinal + InteiroComZeros(minutos / 60, 2) + u':' + InteiroComZeros(minutos % 60, 2);
}

QString FusoHorarioSistema()
{
    return TextoDeslocamento(QDateTime::currentDateTime().offsetFromUtc());
}

bool EmHorarioDeVerao(const QDateTime& dataHora)
{
    const QDate data = dataHora.date();
    if (!data.isValid())
        return false;
    const int ano = data.month() < 10 ? data.year() - 1 : data.year();
    if (ano > kUltimoAnoHorarioVerao)
        return false;
    // Both boundaries are midnight of their day: the season holds from the
    // first instant of its start day up to the very first instant of its end day.
    const QDate fim = FimHorarioVerao(ano + 1);
    if (data < InicioHorarioVerao(ano))
        return false;
    return data < fim || (data == fim && dataHora.time() == QTime(0, 0));
}

bool TemInstante(const QDateTime& dataHora)
{
    return dataHora.timeSpec() != Qt::LocalTime;
}

int DeslocamentoFusoHorario(const QString& sigla, const QDateTime& dataHora, const TTimeZoneConf& conf)
{
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema:
        // The machine's zone at that moment (a bare clock is already one of it).
        return TemInstante(dataHora) ? dataHora.toLocalTime().offsetFromUtc() : dataHora.offsetFromUtc();
    case TTimeZoneModoDeteccao::tzManual:
        return SegundosDoTexto(conf.TimeZoneStr());
    case TTimeZoneModoDeteccao::tzPCN:
        break;
    }

    QString uf = sigla;
    if (uf.isEmpty() || uf == u"90" || uf == u"91")
        uf = u"DF"_s;
    const int padrao = DeslocamentoPadraoUF(uf);
    if (!UFComHorarioVerao(uf))
        return padrao;
    // The season is decided on the state's standard clock of the instant.
    const QDateTime relogio = TemInstante(dataHora) ? dataHora.toOffsetFromUtc(padrao) : dataHora;
    return EmHorarioDeVerao(QDateTime(relogio.date(), relogio.time())) ? padrao + 3600 : padrao;
}

QDateTime NoFusoHorario(const QDateTime& dataHora, const QString& sigla, const TTimeZoneConf& conf)
{
    if (!dataHora.isValid())
        return QDateTime();
    const int deslocamento = DeslocamentoFusoHorario(sigla, dataHora, conf);
    if (TemInstante(dataHora))
        return dataHora.toOffsetFromUtc(deslocamento);
    return QDateTime(dataHora.date(), dataHora.time(), Qt::OffsetFromUTC, deslocamento);
}

QDateTime RelogioNoFusoHorario(const QDateTime& dataHora, const QString& sigla, const TTimeZoneConf& conf)
{
    if (!dataHora.isValid())
        return QDateTime();
    if (!TemInstante(dataHora))
        return dataHora;
    const QDateTime noFuso = NoFusoHorario(dataHora, sigla, conf);
    return QDateTime(noFuso.date(), noFuso.time());
}

QDateTime AgoraNoFusoHorario(const QString& sigla, const TTimeZoneConf& conf)
{
    return RelogioNoFusoHorario(QDateTime::currentDateTimeUtc(), sigla, conf);
}

QString SufixoFusoHorario(const QString& sigla, const QDateTime& dataHora)
{
    return TextoDeslocamento(DeslocamentoFusoHorario(sigla, dataHora));
}

QString DataHoraXML(const QDateTime& dataHora, int codigoUF)
{
    // A date-time not informed stays not informed: no bare time-zone suffix.
    if (!dataHora.isValid())
        return QString();
    const QDateTime noFuso = NoFusoHorario(dataHora, SiglaDaUF(codigoUF));
    return noFuso.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + TextoDeslocamento(noFuso.offsetFromUtc());
}

QString DataHoraXMLPropria(const QDateTime& dataHora, int codigoUF)
{
    if (!TemInstante(dataHora))
        return DataHoraXML(dataHora, codigoUF);
    return dataHora.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + TextoDeslocamento(dataHora.offsetFromUtc());
}
