#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

// A ZIP archive written entry by entry: each entry is compressed (deflate)
// and written at once, so only the central directory stays in memory,
// whatever the size of the archive. The file appears only when Concluir
// succeeds; a failure or a destruction before it leaves no file (and an
// older file of that name untouched).
//
// Limits of the classic ZIP format, refused with EKarvoDataException: 65 535
// entries and 4 GiB.
class TArquivoZip
{
public:
    explicit TArquivoZip(const QString& aCaminho);
    TArquivoZip(const TArquivoZip&) = delete;
    TArquivoZip& operator=(const TArquivoZip&) = delete;

    // aNome is the path inside the archive ("2024-01/chave-mdfe.xml").
    void Adicionar(const QString& aNome, const QByteArray& aDados, const QDateTime& aDataHora);
    void Concluir();
    int Entradas() const { return FEntradas; }

private:
    void Escrever(const QByteArray& aDados);
    QString FCaminho;
    QSaveFile FArquivo;
    QByteArray FCentral;
    quint64 FPosicao = 0;
    int FEntradas = 0;
};
