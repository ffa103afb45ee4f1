#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;

namespace velmar {

// A network access for the maker's server: through the system's proxy, with the system's trust
// store for https.
QNetworkAccessManager *newNetworkAccess(QObject *parent);

inline constexpr int kMaxRedirects = 5;

// A GET of address as every request of this program makes it: redirects followed but never from
// https to http, given up after silenceLimitMs without data, never answered from a cache, and
// over HTTP/1.1, whose status lines the downloader's messages quote.
QNetworkRequest webRequest(const QUrl &address, int silenceLimitMs);

// One GET of a small file into memory (the version file, an installer's signature). It never
// blocks the window: start() returns at once and finished() follows; wait() runs the window's
// events until then. It gives up when no data comes for the silence limit, and refuses a body
// larger than its limit.
class HttpFetch : public QObject
{
    Q_OBJECT
public:
    explicit HttpFetch(QObject *parent = nullptr);
    ~HttpFetch() override;

    void start(const QUrl &address, int silenceLimitMs, qint64 maxBytes);
    // Ends a running fetch as a failure; finished() follows.
    void abort();
    // Returns once the fetch has ended; the window's events go on meanwhile.
    void wait();

    bool running() const { return m_reply != nullptr; }
    bool succeeded() const { return m_succeeded; }
    const QByteArray &body() const { return m_body; }
    // Why it failed, in English as the network library says it.
    const QString &error() const { return m_error; }

Q_SIGNALS:
    void finished();

private:
    void fail(const QString &error);
    void end();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes = 0;
    QByteArray m_body;
    QString m_error;
    bool m_succeeded = false;
    bool m_done = true; // no fetch running, or its finished() has been sent
};

} // namespace velmar
