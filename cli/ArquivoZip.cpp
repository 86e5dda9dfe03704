/*
 * Writes a ZIP archive to disk one entry at a time. Adicionar deflates each entry, writes its
 * local header and compressed data straight to the file through Escrever, and appends the matching
 * central directory record to FCentral. Concluir writes the collected central directory and the
 * end record, then commits the save file. FPosicao counts every byte written, and it supplies both
 * each entry's local header offset and the directory's start offset, so every write must go
 * through Escrever.
 */
#include "cli/ArquivoZip.h"

#include <limits>

#include "data/EKarvoDataException.h"

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Appends the low 16 bits of aValor little-endian, low byte first: 0x0314 becomes bytes 14 03.
// Higher bits are dropped.
void U16(QByteArray& aDestino, quint32 aValor)
{
    aDestino.append(char(aValor & 0xFF));
    aDestino.append(char((aValor >> 8) & 0xFF));
}

// Writes the value as two 16-bit halves, low half first, so 0x04034b50 yields the bytes 50 4b 03
// 04.
void U32(QByteArray& aDestino, quint32 aValor)
{
    U16(aDestino, aValor & 0xFFFF);
    U16(aDestino, aValor >> 16);
}

// Raw deflate (no zlib header), as the ZIP method 8 wants it.
QByteArray Comprimir(const QByteArray& aDados)
{
    z_stream z{};
    // Window bits of -15 ask zlib for a raw deflate stream with a 32 KiB window and no zlib header
    // or Adler-32 trailer.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKarvoDataException(u"Não foi possível comprimir o arquivo ZIP."_s);
    // deflateBound is the worst-case output size for this input, so a single deflate call with
    // Z_FINISH has room to finish.
    QByteArray saida(int(deflateBound(&z, uLong(aDados.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aDados.constData()));
    z.avail_in = uInt(aDados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    // With enough output room, a single Z_FINISH call must return Z_STREAM_END; any other result
    // is treated as failure below.
    const int r = deflate(&z, Z_FINISH);
    const auto tamanho = qsizetype(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EKarvoDataException(u"Não foi possível comprimir o arquivo ZIP."_s);
    // Shrinks the worst-case buffer to the bytes actually produced.
    saida.truncate(tamanho);
    return saida;
}

} // namespace

TArquivoZip::TArquivoZip(const QString& aCaminho) : FCaminho(aCaminho), FArquivo(aCaminho)
{
    // QSaveFile writes into a temporary file, and the target path is replaced only at commit in
    // Concluir.
    if (!FArquivo.open(QIODevice::WriteOnly))
        throw EKarvoDataException(
            u"Não foi possível criar o arquivo \"%1\": %2"_s.arg(aCaminho, FArquivo.errorString()));
}

void TArquivoZip::Escrever(const QByteArray& aDados)
{
    if (FArquivo.write(aDados) != aDados.size())
        throw EKarvoDataException(
            u"Não foi possível gravar o arquivo \"%1\": %2"_s.arg(FCaminho, FArquivo.errorString()));
    // Because every write passes here, FPosicao is the offset of the next byte in the file.
    FPosicao += quint64(aDados.size());
}

void TArquivoZip::Adicionar(const QString& aNome, const QByteArray& aDados, const QDateTime& aDataHora)
{
    // The end record stores the entry count in 16-bit fields, so the 65 535th entry is the last
    // one accepted.
    if (FEntradas >= 0xFFFF)
        throw EKarvoDataException(u"O arquivo ZIP não comporta mais de 65535 arquivos."_s);
    const QByteArray nome = aNome.toUtf8();
    const QByteArray comprimido = Comprimir(aDados);
    // CRC-32 of the uncompressed data, seeded with zlib's initial value; both headers carry it.
    const quint32 crc = quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(aDados.constData()), uInt(aDados.size())));
    const quint64 maximo = std::numeric_limits<quint32>::max();
    // The local header is 30 bytes plus the name. If this entry would end past 4 GiB, its offsets
    // would no longer fit the 32-bit fields.
    if (FPosicao + quint64(comprimido.size()) + quint64(nome.size()) + 30 > maximo)
        throw EKarvoDataException(u"O arquivo ZIP não comporta mais de 4 GiB."_s);
    // DOS dates start in 1980, so an earlier date becomes 1 January 1980 and keeps its time of
    // day.
    const QDate d = aDataHora.date().year() >= 1980 ? aDataHora.date() : QDate(1980, 1, 1);
    const QTime t = aDataHora.time();
    // Hour goes in bits 11-15, minute in bits 5-10 and halved seconds in bits 0-4. For example,
    // 14:35:27 gives (14<<11)|(35<<5)|13 = 29805.
    const quint32 hora = quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    // Years since 1980 go in bits 9-15, month in bits 5-8 and day in bits 0-4. For example,
    // 2024-03-15 gives (44<<9)|(3<<5)|15 = 22639.
    const quint32 data = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    // Offset of this entry's local header, taken before the header is written; the central record
    // points back to it.
    const quint32 posicao = quint32(FPosicao);

    QByteArray local;
    U32(local, 0x04034b50);
    U16(local, 20);     // version needed: deflate
    U16(local, 0x0800); // names in UTF-8
    U16(local, 8);      // deflate
    U16(local, hora);
    U16(local, data);
    U32(local, crc);
    U32(local, quint32(comprimido.size()));
    U32(local, quint32(aDados.size()));
    U16(local, quint32(nome.size()));
    U16(local, 0);
    local.append(nome);
    Escrever(local);
    Escrever(comprimido);

    // The central record repeats the local header's fields and adds attributes and the local
    // header offset. It stays in memory until Concluir.
    U32(FCentral, 0x02014b50);
    U16(FCentral, 0x0314); // made by: Unix, 2.0
    U16(FCentral, 20);
    U16(FCentral, 0x0800);
    U16(FCentral, 8);
    U16(FCentral, hora);
    U16(FCentral, data);
    U32(FCentral, crc);
    U32(FCentral, quint32(comprimido.size()));
    U32(FCentral, quint32(aDados.size()));
    U16(FCentral, quint32(nome.size()));
    U16(FCentral, 0);              // extra
    U16(FCentral, 0);              // comment
    U16(FCentral, 0);              // disk
    U16(FCentral, 0);              // internal attributes
    U32(FCentral, 0100644u << 16); // a regular file, rw-r--r--
    U32(FCentral, posicao);
    FCentral.append(nome);
    ++FEntradas;
}

void TArquivoZip::Concluir()
{
    if (FPosicao + quint64(FCentral.size()) + 22 > std::numeric_limits<quint32>::max())
        throw EKarvoDataException(u"O arquivo ZIP não comporta mais de 4 GiB."_s);
    // The directory starts where the data of the last entry ends.
    const quint32 inicio = quint32(FPosicao);
    const QByteArray central = FCentral;
    Escrever(central);
    QByteArray fim;
    U32(fim, 0x06054b50);
    // Disk numbers are both zero for a single-file archive.
    U16(fim, 0);
    U16(fim, 0);
    U16(fim, quint32(FEntradas));
    U16(fim, quint32(FEntradas));
    U32(fim, quint32(central.size()));
    U32(fim, inicio);
    U16(fim, 0);
    Escrever(fim);
    // Only here does QSaveFile replace the target file.
    if (!FArquivo.commit())
        throw EKarvoDataException(
            u"Não foi possível gravar o arquivo \"%1\": %2"_s.arg(FCaminho, FArquivo.errorString()));
}
