#include "mdfe/xml/TTimeZoneConf.h"

#include <cstdlib>

#include <QDate>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString FormatarDeslocamento(int segundos)
{
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int minutos = std::abs(segundos) / 60;
    return sinal + InteiroComZeros(minutos / 60, 2) + u':' + InteiroComZeros(minutos % 60, 2);
}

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

QString FusoHorarioSistema()
{
    return FormatarDeslocamento(QDateTime::currentDateTime().offsetFromUtc());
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

QString SufixoFusoHorario(const QString& sigla, const QDateTime& dataHora)
{
    const TTimeZoneConf& conf = TTimeZoneConf::Instancia();
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema:
        return FusoHorarioSistema();
    case TTimeZoneModoDeteccao::tzManual:
        return conf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzPCN:
        break;
    }

    QString uf = sigla;
    if (uf.isEmpty() || uf == u"90" || uf == u"91")
        uf = u"DF"_s;
    const bool verao = UFComHorarioVerao(uf) && EmHorarioDeVerao(dataHora);
    static const QString kMenos4 = u"|AM|RR|RO|MT|MS|"_s;
    static const QString kMenos3 = u"|AP|PA|MA|PI|TO|GO|CE|RN|PB|PE|AL|SE|BA|MG|ES|RJ|SP|PR|SC|RS|DF|"_s;
    const QString chave = u'|' + uf + u'|';
    if (uf.size() == 2 && kMenos4.contains(chave))
        return verao ? u"-03:00"_s : u"-04:00"_s;
    if (uf.size() == 2 && kMenos3.contains(chave))
        return verao ? u"-02:00"_s : u"-03:00"_s;
    if (uf == u"AC")
        return u"-05:00"_s;
    return u"-03:00"_s;
}

QString DataHoraXML(const QDateTime& dataHora, int codigoUF)
{
    // A date-time not informed stays not informed: no bare time-zone suffix.
    if (!dataHora.isValid())
        return QString();
    return dataHora.date().toString(u"yyyy-MM-dd"_s) + u'T' + dataHora.time().toString(u"HH:mm:ss"_s) +
           SufixoFusoHorario(SiglaDaUF(codigoUF), dataHora);
}
