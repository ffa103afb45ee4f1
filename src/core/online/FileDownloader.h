#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmar {

class PartFile;

// Downloads one file over HTTP(S) into a destination path, without blocking: DownloadFile starts
// the transfer and returns; the events follow as it goes and finished() ends it. The request asks
// for the range from byte 0; redirects are followed (never from https to http, at most five),
// chunked and close-delimited bodies are read to their end, and the body is streamed to disk in
// chunks of at most 1,024 bytes through a bounded read buffer, with a progress event after each
// chunk and one more when the body has ended, so memory stays flat whatever the size. Fewer
// than 1,024 bytes within the silence limit end it as a silence would (a trickle, too).
//
// The file is written beside the destination as its part file (PartFile) and takes the
// destination's name only once it is complete: exactly the announced length, without one the
// last chunk of a chunked body, or else the end of the connection after at least one byte. A
// transfer that fails leaves nothing behind and never touches an older file of that name; one
// that is interrupted (cut, too slow for the silence limit, or cancelled) keeps its part file
// when the server named a validator, and the next download of the same address to the same file
// asks only for the rest ("Resuming download"). A server that then sends the whole file again,
// or a part that is not of the version kept (another ETag or Last-Modified), is told of ("The
// server is unable to resume this download.") and the download starts over from byte 0.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    // Starts a download; ignored while one runs. finished() always follows, after this returns.
    void DownloadFile(const QString &address, const QString &destination, const QString &userName = {},
                      const QString &password = {});
    // Ends a running download without a message; finished(false) follows.
    void Cancel();

    // The time within which at least kChunkBytes must come (30 s unless set).
    void setSilenceLimit(int milliseconds) { m_silenceLimitMs = milliseconds; }
    bool isRunning() const { return m_running; }

    static constexpr qint64 kChunkBytes = 1024;
    // What the network layer may hold of the body before the file has taken it.
    static constexpr qint64 kReadBufferBytes = 1024LL * 1024;

Q_SIGNALS:
    // A failure, in English.
    void DownloadErrors(const QString &message);
    // A status line.
    void DownloadEvents(const QString &message);
    void DowloadComplete();
    // The whole-number percentage done, as text.
    void DownloadProgress(const QString &percent);
    // The download has ended: true when the whole file is in place.
    void finished(bool complete);

private:
    // When fewer than kChunkBytes have come within the last window: one window after the arrival
    // that brought the bytes since up to kChunkBytes. The start counts as such an arrival.
    class MinimumRate
    {
    public:
        void start(qint64 now);
        void arrived(qint64 now, qint64 bytes);
        qint64 deadline(qint64 window) const { return m_arrivals.first().at + window; }

    private:
        struct Arrival {
            qint64 at;
            qint64 bytes;
        };
        QList<Arrival> m_arrivals; // oldest first, as few as reach kChunkBytes
    };

    void sendRequest();
    void startOver();
    void bodyArrived();
    void replyFinished();
    bool acceptAnswer();
    bool openDestination();
    void takeBody(bool ended);
    bool takeChunks(QByteArrayView bytes);
    bool writeChunks(QByteArrayView chunks);
    void checkRate();
    void emitProgress();
    void endStep();
    void fail(const QString &message);
    void failWrite(int number, const QString &description);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest m_request; // without its range
    std::unique_ptr<PartFile> m_file;
    bool m_fileOpen = false;
    QString m_address;
    QString m_destination;
    int m_silenceLimitMs = 30000;
    QTimer m_rateCheck;
    QElapsedTimer m_clock;
    MinimumRate m_rate;
    bool m_running = false;
    bool m_cancel = false;      // set by Cancel and by every failure
    bool m_failed = false;      // a failure, not an interruption: nothing worth keeping
    qint64 m_from = 0;          // the first byte asked for
    QByteArray m_validator;     // sent in If-Range when m_from > 0
    bool m_accepted = false;    // the answer's status and length have been checked and taken
    qint64 m_received = 0;      // bytes written to the file so far
    qint64 m_expected = -1;     // the answer's Content-Length; -1 when it gave none
    QByteArray m_readBuffer;    // what is taken from the reply goes here first
    QByteArray m_tail;          // less than a chunk, taken from the reply and not yet written
    int m_percent = -1;         // the last percentage told, and its text
    QString m_percentText;
};

// The file name at the end of an http:// or https:// address, as the download screen names the
// destination: empty for any other scheme, for a bare "http://" or "https://", when the address
// has no "/" before its last character, or when the last part holds no "." before its last
// character.
QString GetFileName(const QString &address);

// received of expected as a whole percentage, a half going to the even neighbour (5 of 200 is 2).
int percentDone(qint64 received, qint64 expected);

} // namespace velmar
