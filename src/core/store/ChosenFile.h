#pragma once

#include <QFile>
#include <QString>

namespace velmar {

// A file the user names (a backup, a workbook, a norm table, a logo) is untrusted: it is opened
// without blocking, so a FIFO or a device cannot hang the program, and taken only when it is a
// regular file no larger than the caller's bound. Nothing is read.
enum class ChosenFileOpen {
    Opened,
    CannotOpen, // missing, unreadable
    NotAFile,   // a folder, FIFO, device or socket
    TooLarge,
};

// maxBytes < 0: no bound. On anything but Opened, error holds the reason (for a detail line).
ChosenFileOpen openChosenFile(QFile &file, const QString &path, qint64 maxBytes, QString *error);

} // namespace velmar
