#pragma once

#include <QByteArray>
#include <QString>

// Writes aDados into the file aCaminho completely or not at all, and says so.
//
// A regular file (new, or replacing an earlier one) is written beside its
// final name, forced to the disk and renamed over it: a failure at any point
// (a full disk, a file-size limit, a folder without permission) leaves the
// earlier file as it was and no partial file behind. A symbolic link is
// followed: its target is replaced. While the new file is being written and
// renamed, the termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are
// held, so an interrupted program leaves either the earlier file or the new
// one, never a part.
//
// A special file that exists (a device such as /dev/null or /dev/stdout, a
// FIFO, a terminal) is written into and never replaced; a write it refuses
// (/dev/full) is reported. A folder is refused.
//
// Returns an empty text on success; otherwise the reason, in Portuguese,
// naming the file. Never throws.
QString GravarArquivoCompleto(const QString& aCaminho, const QByteArray& aDados);
