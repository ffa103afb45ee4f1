#include "core/online/HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velmar {

QNetworkAccessManager *newNetworkAccess(QObject *parent)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return new QNetworkAccessManager(parent);
}

QNetworkRequest webRequest(const QUrl &address, int silenceLimitMs)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(silenceLimitMs);
    // A stale copy from a proxy's cache must not hide a new version or serve an old installer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("VELMAR"));
    return request;
}

HttpFetch::HttpFetch(QObject *parent)
    : QObject(parent)
    , m_network(newNetworkAccess(this))
{
}

HttpFetch::~HttpFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void HttpFetch::start(const QUrl &address, int silenceLimitMs, qint64 maxBytes)
{
    abort();
    m_body.clear();
    m_error.clear();
    m_succeeded = false;
    m_done = false;
    m_maxBytes = maxBytes;
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https")) {
        m_error = QStringLiteral("not a web address: %1").arg(address.toString());
        // Reported after start() has returned, as for a fetch that really ran.
        QTimer::singleShot(0, this, [this] {
            if (m_done || m_reply)
                return;
            m_done = true;
            Q_EMIT finished();
        });
        return;
    }
    m_reply = m_network->get(webRequest(address, silenceLimitMs));
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_body += m_reply->readAll();
        if (m_body.size() > m_maxBytes)
            fail(QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(m_reply->errorString());
            return;
        }
        // Only a success of three digits is one ("HTTP/1.1 20 OK" is not).
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            fail(QStringLiteral("the server answered with status %1").arg(status));
            return;
        }
        m_body += m_reply->readAll();
        if (m_body.size() > m_maxBytes) {
            fail(QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
            return;
        }
        m_succeeded = true;
        end();
    });
}

void HttpFetch::abort()
{
    if (m_reply)
        fail(QStringLiteral("cancelled"));
}

void HttpFetch::wait()
{
    if (m_done)
        return;
    QEventLoop loop;
    connect(this, &HttpFetch::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void HttpFetch::fail(const QString &error)
{
    m_error = error;
    m_body.clear();
    m_succeeded = false;
    end();
}

void HttpFetch::end()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_done = true;
    Q_EMIT finished();
}

} // namespace velmar

// The meta-object code lives with the class, so a program that never uses the network (velmar-cli)
// links neither (README: the figure that keeps it).
#include "moc_HttpFetch.cpp" // NOLINT(bugprone-suspicious-include): moc's output, compiled here on purpose
