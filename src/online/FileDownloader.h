#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAbstractSocket;
class QEventLoop;
class QTimer;

namespace velmar {

class SafeFile;

// Downloads one file over HTTP(S) into a destination path: a request for the range from byte 0,
// the answer's status read from its first line, the body read in chunks of at most 1,024 bytes
// with a progress event after each. DownloadFile runs the whole transfer before it returns,
// while the window's events go on (an event loop, never a busy wait); Cancel only sets a flag
// that the transfer notices at its next check. The file is written under a temporary name
// beside the destination and takes the destination's name only once it is complete; a transfer
// that fails or is cancelled leaves nothing behind and never touches an older file of that name.
// A transfer that receives nothing for the silence limit gives up. The object must outlive a
// running DownloadFile.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    // True when the whole file is in place: every byte the answer announced was received and
    // written, and nothing failed or cancelled it.
    bool DownloadFile(const QString &address, const QString &destination, const QString &userName = {},
                      const QString &password = {});
    void Cancel();

    void setSilenceLimit(int milliseconds) { m_silenceLimitMs = milliseconds; }
    bool isRunning() const { return m_running; }

    static constexpr qint64 kChunkBytes = 1024;

Q_SIGNALS:
    // A failure, in English.
    void DownloadErrors(const QString &message);
    // A status line.
    void DownloadEvents(const QString &message);
    void DowloadComplete();
    // The whole-number percentage done, as text.
    void DownloadProgress(const QString &percent);

private:
    QString sendRequest(const QString &address, const QString &userName, const QString &password);
    void waitUntil(const std::function<bool()> &ready);
    void wake();
    void readArrived();
    void connectionEnded();
    QByteArray takeHeaderText(bool *complete);
    bool checkStatus(const QByteArray &headers, const QString &address, const QString &destination);
    std::unique_ptr<SafeFile> openDestination(const QString &destination);
    bool transfer(SafeFile &file);
    bool endStep(std::unique_ptr<SafeFile> file);
    void fail(const QString &message);
    void failWrite(int number, const QString &description);
    void yield();
    void closeConnection();

    int m_silenceLimitMs = 30000;
    bool m_running = false;
    bool m_cancel = false;      // set by Cancel and by every failure
    qint64 m_received = 0;      // bytes written to the file so far
    qint64 m_expected = 0;      // the answer's Content-Length; 0 until read
    QAbstractSocket *m_socket = nullptr;
    QByteArray m_buffer;        // bytes that have arrived and are not read yet
    bool m_ended = false;       // the connection has closed, failed or gone silent
    QTimer *m_silence;
    QEventLoop *m_waiting = nullptr;
};

// The file name at the end of an http:// address, as the download screen names the destination:
// empty for any other scheme (https included), for a bare "http://", when the address has no
// "/" before its last character, or when the last part holds no "." before its last character.
QString GetFileName(const QString &address);

// received of expected as a whole percentage, a half going to the even neighbour (5 of 200 is 2).
int percentDone(qint64 received, qint64 expected);

} // namespace velmar
