/*
 * Tests the process-wide time-zone setting reached through TTimeZoneConf::Instancia() and the
 * functions that turn a state abbreviation or cUF code and a date-time into a UTC offset or an XML
 * date-time text. The setting has three modes: tzSistema takes the machine's offset, tzManual
 * takes a checked fixed offset, and tzPCN picks the offset from the state and the date, one hour
 * ahead inside the daylight-saving seasons in the tables. Every fixture saves the singleton before
 * a test and restores it afterwards, because the functions under test read it. FusoDoManifesto
 * repeats one scenario under three machine zones, and only the system-mode result is expected to
 * change with them.
 */
#include <cstdlib>
#include <ctime>

#include <QDateTime>
#include <QRegularExpression>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "tests/mdfe/xml/FusoDaMaquina.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Restores the shared setting after each test.
class FusoHorario : public ::testing::Test
{
protected:
    // Copies the singleton's mode and offset into FGuardado before the test body runs, so TearDown
    // can write them back and a mode or offset set in one test never leaks into the next.
    void SetUp() override { FGuardado.Assign(TTimeZoneConf::Instancia()); }
    void TearDown() override { TTimeZoneConf::Instancia().Assign(FGuardado); }

    // Every test goes through this reference, so each change lands on the same object that
    // SufixoFusoHorario, DataHoraXML and the other helpers read.
    static TTimeZoneConf& Conf() { return TTimeZoneConf::Instancia(); }

private:
    // Starts as a default TTimeZoneConf, which the first test shows is system mode with an empty
    // offset, and is then overwritten by SetUp.
    TTimeZoneConf FGuardado;
};

// Builds a bare local clock with no offset. The default hour of 12 keeps day-only cases at noon,
// away from the midnight season boundaries that the table tests with explicit times.
QDateTime DH(int a, int m, int d, int h = 12, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

TEST_F(FusoHorario, ModoInicialEhOSistema)
{
    TTimeZoneConf nova;
    EXPECT_EQ(nova.ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
    EXPECT_TRUE(nova.TimeZoneStr().isEmpty());
    // Accepts a sign, two hour digits, a colon and two minute digits, for example "-03:00" or
    // "+09:00".
    const QRegularExpression forma(u"^[+-]\\d\\d:\\d\\d$"_s);
    EXPECT_TRUE(forma.match(FusoHorarioSistema()).hasMatch()) << FusoHorarioSistema().toStdString();
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
    EXPECT_EQ(SufixoFusoHorario(u"AC"_s, DH(2019, 1, 15)), FusoHorarioSistema());
}

TEST_F(FusoHorario, ModoManual)
{
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    // A manual mode with no offset stored takes the machine's offset, so TimeZoneStr is not empty
    // after the switch.
    EXPECT_EQ(Conf().TimeZoneStr(), FusoHorarioSistema()); // entering manual with no offset
    Conf().setTimeZoneStr(u"-05:00"_s);
    EXPECT_EQ(SufixoFusoHorario(u"SP"_s, DH(2019, 1, 15)), u"-05:00"_s);
    // Surrounding spaces are trimmed before the value is checked and stored.
    Conf().setTimeZoneStr(u"  +14:00 "_s);
    EXPECT_EQ(Conf().TimeZoneStr(), u"+14:00"_s);
    // A value made only of blanks does not throw; it falls back to the machine's offset.
    Conf().setTimeZoneStr(u"  "_s);
    EXPECT_EQ(Conf().TimeZoneStr(), FusoHorarioSistema());

    // Leaving manual mode clears the stored offset.
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    EXPECT_TRUE(Conf().TimeZoneStr().isEmpty());
    Conf().setTimeZoneStr(u"-03:00"_s); // ignored outside manual mode
    EXPECT_TRUE(Conf().TimeZoneStr().isEmpty());
}

TEST_F(FusoHorario, MensagensDeDeslocamentoInvalido)
{
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    // A known valid value is stored first, so each rejected case below can prove that a throwing
    // setter leaves it unchanged.
    Conf().setTimeZoneStr(u"-02:30"_s);
    // The rows follow the order of the checks: length first, so "-3:00" reports the size even
    // though its sign is right. Next comes the first character, so "03:000" fails there. Then the
    // colon, then the hour range. A non-numeric hour such as "ab" gets the hour-range message. The
    // minutes are checked last.
    const struct
    {
        QString valor;
        QString mensagem;
    } casos[] = {
        {u"-3:00"_s, u"Tamanho de TimeZone deve ser 6. Ex: -03:00"_s},
        {u"-003:00"_s, u"Tamanho de TimeZone deve ser 6. Ex: -03:00"_s},
        {u"03:000"_s, u"Primeiro caractere deve ser \"+,-\". Ex: -03:00"_s},
        {u"-03-00"_s, u"Quarto caractere deve ser \":\". Ex: -03:00"_s},
        {u"-12:00"_s, u"Hora deve estar entre -11 a +14. Ex: -03:00"_s},
        {u"+15:00"_s, u"Hora deve estar entre -11 a +14. Ex: -03:00"_s},
        {u"+ab:00"_s, u"Hora deve estar entre -11 a +14. Ex: -03:00"_s},
        {u"-03:60"_s, u"Minuto deve estar entre 0 a 59. Ex: -03:00"_s},
        {u"-03:x0"_s, u"Minuto deve estar entre 0 a 59. Ex: -03:00"_s},
    };
    for (const auto& c : casos) {
        // Reaching ADD_FAILURE means the setter accepted a value it should reject. A throw skips
        // it and compares the exception's text instead.
        try {
            Conf().setTimeZoneStr(c.valor);
            ADD_FAILURE() << "aceitou " << c.valor.toStdString();
        } catch (const EKarvoDFeException& e) {
            EXPECT_EQ(e.Message(), c.mensagem) << c.valor.toStdString();
        }
        EXPECT_EQ(Conf().TimeZoneStr(), u"-02:30"_s); // the previous value stays
    }
    // The limits themselves are accepted: hour -11 and, with +00:59, minute 59. The second call
    // replaces the first without any trimming.
    Conf().setTimeZoneStr(u"-11:00"_s);
    Conf().setTimeZoneStr(u"+00:59"_s);
    EXPECT_EQ(Conf().TimeZoneStr(), u"+00:59"_s);
}

// One row of the state table: the abbreviation, a bare clock, and the suffix expected for it in
// PCN mode.
struct CasoPCN
{
    QString sigla;
    QDateTime dataHora;
    QString esperado;
};

class FusoPorEstado : public FusoHorario, public ::testing::WithParamInterface<CasoPCN>
{
};

TEST_P(FusoPorEstado, Sufixo)
{
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    const CasoPCN& c = GetParam();
    EXPECT_EQ(SufixoFusoHorario(c.sigla, c.dataHora), c.esperado)
        << c.sigla.toStdString() << " " << c.dataHora.toString(Qt::ISODate).toStdString();
}

// Outside the seasons SP and MT give -03:00, AM, MS and RR give -04:00, and AC gives -05:00.
// Inside a season SP gives -02:00 and MT gives -03:00. An unknown abbreviation such as "XX" gets
// -03:00. The numeric strings "90" and "91" follow the same -02:00/-03:00 pattern as the empty
// one. The boundary rows show that the first second of the start day is inside the season.
// Midnight of the end day is still inside, and one second later is outside.
INSTANTIATE_TEST_SUITE_P(
    Tabela, FusoPorEstado,
    ::testing::Values(
        CasoPCN{u"SP"_s, DH(2019, 1, 15), u"-02:00"_s}, CasoPCN{u"SP"_s, DH(2019, 3, 15), u"-03:00"_s},
        CasoPCN{u"AM"_s, DH(2019, 1, 15), u"-04:00"_s}, CasoPCN{u"AM"_s, DH(2019, 7, 15), u"-04:00"_s},
        CasoPCN{u"AC"_s, DH(2019, 1, 15), u"-05:00"_s}, CasoPCN{u"AC"_s, DH(2017, 12, 1), u"-05:00"_s},
        CasoPCN{u"MT"_s, DH(2019, 1, 15), u"-03:00"_s}, CasoPCN{u"MS"_s, DH(2019, 6, 15), u"-04:00"_s},
        CasoPCN{u"BA"_s, DH(2019, 1, 15), u"-03:00"_s}, // no daylight saving in the north-east
        CasoPCN{u"RR"_s, DH(2019, 1, 15), u"-04:00"_s}, CasoPCN{u"XX"_s, DH(2019, 1, 15), u"-03:00"_s},
        CasoPCN{u""_s, DH(2019, 1, 15), u"-02:00"_s}, // empty counts as DF
        CasoPCN{u"90"_s, DH(2019, 1, 15), u"-02:00"_s}, CasoPCN{u"91"_s, DH(2019, 6, 15), u"-03:00"_s},
        // 2018/2019 season: first Sunday of November 2018 to third Sunday of February 2019.
        CasoPCN{u"SP"_s, DH(2018, 11, 3, 23, 59, 59), u"-03:00"_s},
        CasoPCN{u"SP"_s, DH(2018, 11, 4, 0, 0, 0), u"-02:00"_s},
        CasoPCN{u"SP"_s, DH(2019, 2, 17, 0, 0, 0), u"-02:00"_s},
        CasoPCN{u"SP"_s, DH(2019, 2, 17, 0, 0, 1), u"-03:00"_s},
        // Before 2018 the season began on the third Sunday of October (2017: the 15th).
        CasoPCN{u"RS"_s, DH(2017, 10, 14), u"-03:00"_s}, CasoPCN{u"RS"_s, DH(2017, 10, 15), u"-02:00"_s},
        // Carnival Sunday 2012 was 19 February, the third Sunday: the 2011/2012 season ended on the 26th.
        CasoPCN{u"PR"_s, DH(2012, 2, 20), u"-02:00"_s},
        CasoPCN{u"PR"_s, DH(2012, 2, 26, 0, 0, 0), u"-02:00"_s},
        CasoPCN{u"PR"_s, DH(2012, 2, 26, 12), u"-03:00"_s},
        // 2013: third Sunday 17 February, carnival on the 10th: the end stays on the 17th.
        CasoPCN{u"GO"_s, DH(2013, 2, 17, 0, 0, 0), u"-02:00"_s},
        CasoPCN{u"GO"_s, DH(2013, 2, 18), u"-03:00"_s},
        // Daylight saving was abolished in 2019: no season from then on.
        CasoPCN{u"SP"_s, DH(2019, 11, 15), u"-03:00"_s}, CasoPCN{u"SP"_s, DH(2020, 1, 15), u"-03:00"_s},
        CasoPCN{u"MS"_s, DH(2027, 1, 15), u"-04:00"_s}));

TEST_F(FusoHorario, DataHoraXML)
{
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // cUF 35 behaves like SP: March is outside the season (-03:00) and January is inside it
    // (-02:00). The clock itself is written unchanged.
    EXPECT_EQ(DataHoraXML(DH(2019, 3, 5, 14, 7, 9), 35), u"2019-03-05T14:07:09-03:00"_s);
    EXPECT_EQ(DataHoraXML(DH(2019, 1, 5, 14, 7, 9), 35), u"2019-01-05T14:07:09-02:00"_s);
    // cUF 12 gives the -05:00 offset that the AC rows give.
    EXPECT_EQ(DataHoraXML(DH(2019, 3, 5, 9, 0, 0), 12), u"2019-03-05T09:00:00-05:00"_s);
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    Conf().setTimeZoneStr(u"+01:00"_s);
    EXPECT_EQ(DataHoraXML(DH(2019, 3, 5, 14, 7, 9), 35), u"2019-03-05T14:07:09+01:00"_s);
    // An invalid date-time produces an empty string, not a partial text.
    EXPECT_EQ(DataHoraXML(QDateTime(), 35), QString());
}

// Parses an ISO text and requires an explicit offset or Z. The case then stands for a fixed
// instant rather than a clock read in the machine's zone.
QDateTime Instante(const QString& aTexto)
{
    const QDateTime d = QDateTime::fromString(aTexto, Qt::ISODate);
    EXPECT_TRUE(d.isValid() && d.timeSpec() != Qt::LocalTime) << aTexto.toStdString();
    return d;
}

struct CasoInstante
{
    const char* nome;
    TTimeZoneModoDeteccao modo;
    QString manual;
    QString sigla;
    QDateTime dataHora;
    QString esperado;
};

// The parameter is the machine zone name that each run sets through TFusoDaMaquina.
class FusoDoManifesto : public FusoHorario, public ::testing::WithParamInterface<const char*>
{
};

// A date-time that carries an offset keeps its instant and is written in the
// configured zone; a bare clock keeps its clock; the machine's zone matters
// only when the configuration says so.
TEST_P(FusoDoManifesto, InstanteMantidoNoFusoConfigurado)
{
    const TFusoDaMaquina maquina(GetParam());
    const QDateTime emi = Instante(u"2024-01-15T08:30:00-03:00"_s);
    // emi is 11:30 UTC. In system mode it is written in the machine's zone: 11:30+00:00 for UTC,
    // 20:30+09:00 for Tokyo, and unchanged at 08:30-03:00 for São Paulo.
    const QString sistema = QByteArray(GetParam()) == "UTC"          ? u"2024-01-15T11:30:00+00:00"_s
                            : QByteArray(GetParam()) == "Asia/Tokyo" ? u"2024-01-15T20:30:00+09:00"_s
                                                                     : u"2024-01-15T08:30:00-03:00"_s;
    // Instants keep their moment and move to the state's offset. 08:30-03:00 becomes 07:30-04:00
    // for AM, and 2024-02-01T01:00Z moves back across the month to 22:00 on 31 January. Bare
    // clocks keep 08:30 and only gain the offset.
    const CasoInstante casos[] = {
        {"estado SP", TTimeZoneModoDeteccao::tzPCN, {}, u"SP"_s, emi, u"2024-01-15T08:30:00-03:00"_s},
        {"estado AM", TTimeZoneModoDeteccao::tzPCN, {}, u"AM"_s, emi, u"2024-01-15T07:30:00-04:00"_s},
        {"estado AC", TTimeZoneModoDeteccao::tzPCN, {}, u"AC"_s, emi, u"2024-01-15T06:30:00-05:00"_s},
        {"UTC no estado",
         TTimeZoneModoDeteccao::tzPCN,
         {},
         u"PR"_s,
         Instante(u"2024-01-15T11:30:00Z"_s),
         u"2024-01-15T08:30:00-03:00"_s},
        {"horário de verão",
         TTimeZoneModoDeteccao::tzPCN,
         {},
         u"SP"_s,
         Instante(u"2019-01-15T08:30:00-03:00"_s),
         u"2019-01-15T09:30:00-02:00"_s},
        {"virada do mês",
         TTimeZoneModoDeteccao::tzPCN,
         {},
         u"SP"_s,
         Instante(u"2024-02-01T01:00:00+00:00"_s),
         u"2024-01-31T22:00:00-03:00"_s},
        {"manual", TTimeZoneModoDeteccao::tzManual, u"+01:00"_s, u"SP"_s, emi,
         u"2024-01-15T12:30:00+01:00"_s},
        {"relógio no estado",
         TTimeZoneModoDeteccao::tzPCN,
         {},
         u"AM"_s,
         DH(2024, 1, 15, 8, 30),
         u"2024-01-15T08:30:00-04:00"_s},
        {"relógio manual", TTimeZoneModoDeteccao::tzManual, u"-05:00"_s, u"SP"_s, DH(2024, 1, 15, 8, 30),
         u"2024-01-15T08:30:00-05:00"_s},
        {"sistema", TTimeZoneModoDeteccao::tzSistema, {}, u"SP"_s, emi, sistema},
    };
    for (const CasoInstante& c : casos) {
        SCOPED_TRACE(c.nome);
        Conf().setModoDeteccao(c.modo);
        // In the PCN and system rows manual is empty, and the setter ignores it outside manual
        // mode. In the manual rows it sets the fixed offset.
        Conf().setTimeZoneStr(c.manual);
        // Maps the abbreviations used in the rows to cUF codes. Any other abbreviation, here only
        // PR, gets 41.
        const int cUF = c.sigla == u"SP"_s ? 35 : c.sigla == u"AM"_s ? 13 : c.sigla == u"AC"_s ? 12 : 41;
        EXPECT_EQ(DataHoraXML(c.dataHora, cUF), c.esperado);
        // NoFusoHorario must reach the same text by a second route: its clock plus
        // TextoDeslocamento of its offset equals what DataHoraXML wrote.
        const QDateTime noFuso = NoFusoHorario(c.dataHora, c.sigla);
        EXPECT_EQ(noFuso.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + TextoDeslocamento(noFuso.offsetFromUtc()),
                  c.esperado);
        // Only values that carry an offset have an instant to keep. A bare clock keeps its clock
        // instead, so its epoch value may differ.
        if (TemInstante(c.dataHora)) {
            EXPECT_EQ(noFuso.toMSecsSinceEpoch(), c.dataHora.toMSecsSinceEpoch());
        }
        // The bare clock to store is the written clock, without its offset.
        const QDateTime relogio = RelogioNoFusoHorario(c.dataHora, c.sigla);
        EXPECT_FALSE(TemInstante(relogio));
        // left(19) keeps "yyyy-MM-ddTHH:mm:ss" and drops the six-character offset such as
        // "-03:00".
        EXPECT_EQ(relogio.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s), c.esperado.left(19));
    }

    // Now, as the clock of the configured zone, whatever the machine's.
    Conf().setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    Conf().setTimeZoneStr(u"-03:00"_s);
    const QDateTime agora = AgoraNoFusoHorario(u"SP"_s);
    // UTC now minus three hours is the clock a -03:00 zone shows at this moment.
    const QDateTime esperado = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    EXPECT_FALSE(TemInstante(agora));
    // agora's date and clock are read back as UTC so they can be compared with esperado. A
    // five-second gap allows for the time between the two reads.
    EXPECT_LE(std::abs(QDateTime(agora.date(), agora.time(), Qt::UTC).secsTo(esperado)), 5);
    // DataHoraXMLPropria keeps the value's own -02:00 clock and offset even though the
    // configuration says -03:00.
    EXPECT_EQ(DataHoraXMLPropria(Instante(u"2024-01-15T08:31:12-02:00"_s), 35),
              u"2024-01-15T08:31:12-02:00"_s);
}

// The lambda builds the test names. '/' is replaced because gtest accepts only letters, digits and
// underscores in a parameter name, so "Asia/Tokyo" becomes "Asia_Tokyo".
INSTANTIATE_TEST_SUITE_P(Maquinas, FusoDoManifesto,
                         ::testing::Values("UTC", "Asia/Tokyo", "America/Sao_Paulo"), [](const auto& info) {
                             std::string nome = info.param;
                             for (char& c : nome)
                                 if (c == '/')
                                     c = '_';
                             return nome;
                         });

} // namespace
