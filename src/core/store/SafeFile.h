#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace velmar {

// Files that hold clinical data are written whole or not at all: under a unique temporary name
// in the destination's own folder (hidden: ".NAME.new-XXXXXX"), owner-only from the first byte,
// synced, then renamed into place and the folder synced. A failure removes the temporary file
// and leaves whatever had the destination name as it was; what a killed write to NAME left is
// removed by the next write to NAME, once no live writer holds it.

enum class Placement {
    Replace,      // an existing file of that name is replaced in one step
    KeepExisting, // moved only if the name is still free; otherwise the new file is discarded
};

enum class Placed { Done, NameTaken, Failed };

// Whether anything has this name, a dangling symbolic link included.
bool nameIsTaken(const QString &path);

// A new, empty, owner-only file beside its destination under a unique name, for writers that
// open the file themselves (SQLite, libxlsxwriter, libzip). While this object lives it holds an
// advisory lock on the file, so that sweepTemporaryFiles passes it by; dropped before it is
// placed, it removes the file (and a journal SQLite left beside it).
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // False, with the reason, when no file could be made beside path.
    bool create(const QString &besidePath, QString *error);
    const QString &path() const { return m_path; }

    // Syncs the finished file, moves it to destination and syncs the folder. The temporary file
    // is gone afterwards, whatever the result.
    Placed moveTo(const QString &destination, Placement placement, QString *error);
    void remove();

private:
    QString m_path;
    int m_lock = -1;
};

// Writes every byte to fd, again after a signal. False with errno set on a failure (ENOSPC for
// a write that took nothing).
bool writeAll(int fd, QByteArrayView bytes);

// Syncs a finished file, moves it to path and syncs the folder. The file is gone from its old
// name afterwards, whatever the result. For files kept under names of their own (a download's
// part file); TemporaryFile::moveTo does this for temporary ones.
Placed moveIntoPlace(const QString &file, const QString &path, Placement placement, QString *error);

// Removes the temporary files that writes killed half-way left in folder: names made by
// TemporaryFile and SafeFile, and the visible "NAME.new-XXXXXX" older versions made, that no
// live process holds. Anything else is left alone.
void sweepTemporaryFiles(const QString &folder);

// A write-only device on a temporary file beside its destination. Every write is checked and
// the first failure sticks: commit() then refuses, so a file cut short by a full disk is never
// put in place. Destroyed without commit(), it removes its temporary file.
class SafeFile : public QIODevice
{
public:
    explicit SafeFile(const QString &path);
    ~SafeFile() override;

    bool open(OpenMode mode = WriteOnly) override;
    bool isSequential() const override { return true; }

    // Writes what is buffered, syncs, closes and renames into place. False, with errorString(),
    // when any write failed or any of these steps fails.
    bool commit(Placement placement = Placement::Replace);
    void cancel();
    // The system's number (errno) of the first failure, 0 while there is none.
    int errorNumber() const { return m_errorNumber; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool flushBuffer();
    bool fail(const QString &what);

    QString m_path;
    QString m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_failed = false;
    int m_errorNumber = 0;
};

} // namespace velmar
