#pragma once

#include <QByteArray>
#include <QString>

namespace velmar {

// What a download has received so far, kept beside its destination as FILE.part-<hash of the
// address>, so that an interrupted download of the same address to the same file can ask for
// the rest. The server's validator of the file (its ETag or Last-Modified) is kept beside it in
// FILE.part-<hash>.validator; without one nothing is resumed. Only one download at a time uses
// a part file: it is locked while open. Owner-only from its first byte; every write is checked,
// and the first failure sticks.
class PartFile
{
public:
    PartFile(const QString &destination, const QString &address);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // The last bytes kept are asked for again: a crash may have left them unwritten.
    static constexpr qint64 kBackOffBytes = 4096;

    struct Resume {
        qint64 from = 0;      // the byte to ask from; 0: start over
        QByteArray validator; // for If-Range; empty when nothing can be resumed
    };
    // What an earlier, interrupted download of this address left.
    Resume resumable() const;

    // Opens the part file, created if need be, keeping its first from bytes and nothing after.
    bool open(qint64 from);
    bool write(QByteArrayView bytes);
    // The validator that a later download will need to resume; empty: this one cannot be.
    bool keepValidator(const QByteArray &validator);
    // The whole file: synced and moved to the destination's name; the part file is gone.
    bool finish();
    // An interrupted download: kept when it can be resumed, else removed.
    void interrupt();
    // Removed, whatever it held.
    void discard();

    const QString &path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }
    const QString &errorString() const { return m_error; }

private:
    bool flush();
    bool put(QByteArrayView bytes);
    bool fail(const QString &what, const QString &path);
    void close();

    QString m_destination;
    QString m_path;
    QString m_validatorPath;
    int m_fd = -1;
    QByteArray m_buffer;
    qint64 m_size = 0;       // bytes in the file
    qint64 m_sentToDisk = 0; // of which the disk has been asked to take
    bool m_resumable = false;
    int m_errorNumber = 0;
    QString m_error;
};

} // namespace velmar
