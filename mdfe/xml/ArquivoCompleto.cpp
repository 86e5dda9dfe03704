/*
 * Implements GravarArquivoCompleto. A path that exists and is neither a folder nor a regular file
 * is written in place by GravarEspecial; anything else goes to GravarRegular. GravarRegular writes
 * a hidden, randomly named temporary file beside the target, syncs it, renames it over the target
 * and then syncs the folder. Both writers rely on EscreverTudo to loop over partial writes and on
 * Motivo to turn an errno into the Portuguese message. TSinaisRetidos blocks the termination
 * signals on the calling thread only, for the scope of the regular write.
 */
#include "mdfe/xml/ArquivoCompleto.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString Motivo(const QString& aCaminho, int aErro)
{
    return u"Não foi possível gravar o arquivo %1: %2"_s.arg(aCaminho,
                                                             QString::fromLocal8Bit(std::strerror(aErro)));
}

// Every byte, or the errno of the write that failed.
int EscreverTudo(int aDescritor, const QByteArray& aDados)
{
    const char* p = aDados.constData();
    qsizetype resta = aDados.size();
    // A write may accept fewer bytes than asked, or be interrupted first. EINTR retries the same
    // call, and a short write advances p and reduces resta: for 10 bytes with a first write of 4,
    // the next call sends the other 6 from offset 4.
    while (resta > 0) {
        const ssize_t n = ::write(aDescritor, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write of zero bytes would make the loop spin forever, so it is reported as a full
        // disk.
        if (n == 0)
            return ENOSPC;
        p += n;
        resta -= n;
    }
    return 0;
}

// The termination signals held for the life of the object.
class TSinaisRetidos
{
public:
    TSinaisRetidos()
    {
        sigset_t retidos;
        sigemptyset(&retidos);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&retidos, s);
        // The earlier mask of this thread is saved so the destructor restores it exactly. A signal
        // that arrives meanwhile stays pending and is delivered once the mask is restored.
        pthread_sigmask(SIG_BLOCK, &retidos, &FAnteriores);
    }
    ~TSinaisRetidos() { pthread_sigmask(SIG_SETMASK, &FAnteriores, nullptr); }
    TSinaisRetidos(const TSinaisRetidos&) = delete;
    TSinaisRetidos& operator=(const TSinaisRetidos&) = delete;

private:
    sigset_t FAnteriores;
};

QString GravarEspecial(const QString& aCaminho, const QByteArray& aNome, const QByteArray& aDados)
{
    const int fd = ::open(aNome.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Motivo(aCaminho, errno);
    int erro = EscreverTudo(fd, aDados);
    // A close error counts only when every write succeeded, and EINTR from close is not taken as a
    // failure.
    if (::close(fd) != 0 && erro == 0 && errno != EINTR)
        erro = errno;
    return erro == 0 ? QString() : Motivo(aCaminho, erro);
}

QString GravarRegular(const QString& aCaminho, const QByteArray& aDados)
{
    // The final name: a symbolic link is kept and its target replaced.
    QString destino = aCaminho;
    // At most 40 levels of links are followed, so a loop of links cannot hang here; symLinkTarget
    // yields an absolute path.
    for (int i = 0; i < 40 && QFileInfo(destino).isSymLink(); ++i)
        destino = QFileInfo(destino).symLinkTarget();
    const QFileInfo info(destino);
    const QByteArray final = QFile::encodeName(destino);

    struct stat anterior
    {
    };
    // The target is examined before the temporary exists, so its permission bits can later be
    // copied onto the new file.
    const bool existia = ::stat(final.constData(), &anterior) == 0;

    const TSinaisRetidos sinais;
    QByteArray temporario;
    int fd = -1;
    // O_EXCL makes creation fail when the name is taken. Only that case is retried, with a new
    // random name and up to 20 times; any other error ends at once.
    for (int tentativa = 0; tentativa < 20 && fd < 0; ++tentativa) {
        temporario =
            QFile::encodeName(info.absolutePath() + u"/."_s + info.fileName() + u"."_s +
                              QString::number(QRandomGenerator::system()->generate(), 16) + u".tmp"_s);
        fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Motivo(aCaminho, errno);
    }
    if (fd < 0)
        return Motivo(aCaminho, EEXIST);
    // The new file keeps the permissions of the one it replaces.
    if (existia)
        ::fchmod(fd, anterior.st_mode & 07777);

    int erro = EscreverTudo(fd, aDados);
    // Syncing before the rename ensures that the name never points at data that has not reached
    // the disk.
    if (erro == 0 && ::fsync(fd) != 0)
        erro = errno;
    if (::close(fd) != 0 && erro == 0 && errno != EINTR)
        erro = errno;
    if (erro == 0 && ::rename(temporario.constData(), final.constData()) != 0)
        erro = errno;
    // On any failure the temporary is removed, and the target keeps its earlier content.
    if (erro != 0) {
        ::unlink(temporario.constData());
        return Motivo(aCaminho, erro);
    }
    // The new name itself reaches the disk with its folder.
    const int pasta =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure to open or sync the folder is not reported, because the rename has already taken
    // effect.
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return QString();
}

} // namespace

QString GravarArquivoCompleto(const QString& aCaminho, const QByteArray& aDados)
{
    if (aCaminho.isEmpty())
        return u"Nome de arquivo não informado."_s;
    const QByteArray nome = QFile::encodeName(aCaminho);
    struct stat st
    {
    };
    if (::stat(nome.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return u"Não foi possível gravar o arquivo %1: é uma pasta."_s.arg(aCaminho);
        if (!S_ISREG(st.st_mode))
            return GravarEspecial(aCaminho, nome, aDados);
    }
    return GravarRegular(aCaminho, aDados);
}
