/*
 * Appends timestamped lines to one log file per day under the application folder's Log subfolder.
 * The clock is injected, so the same instance names the file and stamps the line from a single
 * reading. Text is converted to Windows-1252 bytes just before it is written.
 */
#include "data/TLog.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include "data/EKarvoDataException.h"
#include "data/TPastaAplicacao.h"

using namespace Qt::Literals::StringLiterals;

// An empty folder falls back to PastaAplicacao(), and an empty clock falls back to the system's
// current local time.
TLog::TLog(const QString& aPasta, TRelogio aRelogio)
    : FPasta(aPasta.isEmpty() ? PastaAplicacao() : aPasta), FRelogio(std::move(aRelogio))
{
    if (!FRelogio)
        FRelogio = [] { return QDateTime::currentDateTime(); };
}

// Every field is zero-padded, so 31 December 2020 gives "31 _ 12 _ 2020_LOG.Txt".
QString TLog::NomeArquivo(const QDate& aData)
{
    return QString::asprintf("%02d _ %02d _ %04d", aData.day(), aData.month(), aData.year()) + u"_LOG.Txt"_s;
}

QString TLog::ArquivoDoDia(const QDate& aData) const
{
    return FPasta + u"/Log/"_s + NomeArquivo(aData);
}

// Each UTF-16 unit is mapped on its own, so a character outside the Basic Multilingual Plane
// becomes two '?' bytes.
QByteArray TLog::ParaWindows1252(const QString& aTexto)
{
    // 0x80..0x9F is where Windows-1252 differs from Latin-1.
    static const QHash<char16_t, char> extras = {
        {0x20AC, char(0x80)}, {0x201A, char(0x82)}, {0x0192, char(0x83)}, {0x201E, char(0x84)},
        {0x2026, char(0x85)}, {0x2020, char(0x86)}, {0x2021, char(0x87)}, {0x02C6, char(0x88)},
        {0x2030, char(0x89)}, {0x0160, char(0x8A)}, {0x2039, char(0x8B)}, {0x0152, char(0x8C)},
        {0x017D, char(0x8E)}, {0x2018, char(0x91)}, {0x2019, char(0x92)}, {0x201C, char(0x93)},
        {0x201D, char(0x94)}, {0x2022, char(0x95)}, {0x2013, char(0x96)}, {0x2014, char(0x97)},
        {0x02DC, char(0x98)}, {0x2122, char(0x99)}, {0x0161, char(0x9A)}, {0x203A, char(0x9B)},
        {0x0153, char(0x9C)}, {0x017E, char(0x9E)}, {0x0178, char(0x9F)},
    };
    QByteArray saida;
    saida.reserve(aTexto.size());
    for (const QChar c : aTexto) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF are the same code in Windows-1252 as in Unicode, so they are copied
        // as they are; everything else goes through the table.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            saida.append(char(u));
        else
            saida.append(extras.value(u, '?'));
    }
    return saida;
}

void TLog::Logar(const QString& aLog) const
{
    // The clock is read only once, so a line written around midnight lands in the file whose date
    // matches its own time.
    const QDateTime agora = FRelogio();
    const QString pastaLog = FPasta + u"/Log"_s;
    // mkdir creates a single level, so this fails when FPasta itself does not exist.
    if (!QDir(pastaLog).exists() && !QDir().mkdir(pastaLog))
        throw EKarvoDataException(u"Não foi possível criar a pasta de log \"%1\"."_s.arg(pastaLog));

    QFile arquivo(ArquivoDoDia(agora.date()));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EKarvoDataException(u"Não foi possível abrir o arquivo de log \"%1\": %2"_s.arg(
            arquivo.fileName(), arquivo.errorString()));
    const QString linha = u"#>_ "_s + agora.time().toString(u"hh:mm:ss"_s) + u"|"_s + aLog + u"\r\n"_s;
    const QByteArray bytes = ParaWindows1252(linha);
    // Flushing each line puts it on disk before the call returns; the file closes when arquivo
    // goes out of scope.
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        throw EKarvoDataException(u"Não foi possível gravar no arquivo de log \"%1\": %2"_s.arg(
            arquivo.fileName(), arquivo.errorString()));
}
