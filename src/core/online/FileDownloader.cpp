#include "core/online/FileDownloader.h"

#include "core/online/HttpFetch.h"
#include "core/online/PartFile.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>

namespace velmar {

namespace {

// The free space of the file system that will hold path: that of its nearest existing folder.
std::optional<qint64> freeSpaceFor(const QString &path)
{
    QDir folder = QFileInfo(path).absoluteDir();
    while (!folder.exists() && !folder.isRoot()) {
        if (!folder.cdUp())
            break;
    }
    const QStorageInfo storage(folder.absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

QString systemErrorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

const QString kUnableToResume = QStringLiteral("The server is unable to resume this download.");

QString serverResponse(const QString &line)
{
    return QStringLiteral("The server returned the following response:\r\r") + line;
}

// The answer's status line, rebuilt from its code and reason phrase (the network library keeps
// no more of it; HTTP/2 is never asked for), with the carriage return that ended it.
QString statusLine(const QNetworkReply &reply)
{
    const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("HTTP/1.1 %1%2\r").arg(code).arg(reason.isEmpty() ? QString() : u' ' + reason);
}

// The first byte of a partial answer's Content-Range ("bytes 100-199/200"), and the whole
// length when it gives one (else -1). Nothing when there is no such header.
std::optional<std::pair<qint64, qint64>> contentRange(const QNetworkReply &reply)
{
    const QByteArray range = reply.rawHeader("Content-Range").trimmed();
    if (!range.startsWith("bytes "))
        return std::nullopt;
    const qsizetype dash = range.indexOf('-');
    const qsizetype slash = range.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    bool firstOk = false, totalOk = false;
    const qint64 first = range.mid(6, dash - 6).toLongLong(&firstOk);
    const qint64 total = range.mid(slash + 1).toLongLong(&totalOk);
    if (!firstOk || first < 0)
        return std::nullopt;
    return std::make_pair(first, totalOk && total > first ? total : qint64(-1));
}

// What a later request may send as If-Range: a strong ETag, else the Last-Modified date.
QByteArray validatorOf(const QNetworkReply &reply)
{
    QByteArray tag = reply.rawHeader("ETag").trimmed();
    if (!tag.isEmpty() && !tag.startsWith("W/"))
        return tag;
    return reply.rawHeader("Last-Modified").trimmed();
}

// Whether a partial answer is of the version whose validator was sent in If-Range: a server
// that ignores If-Range sends the part of whatever it holds now.
bool ofVersion(const QNetworkReply &reply, const QByteArray &validator)
{
    return reply.rawHeader("ETag").trimmed() == validator || reply.rawHeader("Last-Modified").trimmed() == validator;
}

// Drops a reply that is done with, never from inside its own signals.
void release(QNetworkReply *reply, QObject *listener)
{
    reply->disconnect(listener);
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    reply->deleteLater();
}

// Failures of the connection itself, before any answer: nothing came from a server.
bool noConnection(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the silence limit
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

} // namespace

void FileDownloader::MinimumRate::start(qint64 now)
{
    m_arrivals = {{now, kChunkBytes}};
}

void FileDownloader::MinimumRate::arrived(qint64 now, qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_arrivals << Arrival{now, bytes};
    // Only the newest arrivals that reach kChunkBytes together can set the deadline from now on.
    qint64 since = 0;
    qsizetype first = m_arrivals.size();
    while (first > 0 && since < kChunkBytes)
        since += m_arrivals.at(--first).bytes;
    m_arrivals.remove(0, first);
}

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
    , m_network(newNetworkAccess(this))
{
    m_rateCheck.setSingleShot(true);
    connect(&m_rateCheck, &QTimer::timeout, this, &FileDownloader::checkRate);
}

FileDownloader::~FileDownloader()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

void FileDownloader::Cancel()
{
    if (!m_running)
        return;
    m_cancel = true;
    // Never from inside the reply's own signals: the abort and its finished() come afterwards.
    if (m_reply)
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

void FileDownloader::DownloadFile(const QString &address, const QString &destination, const QString &userName,
                                  const QString &password)
{
    if (m_running)
        return;
    m_running = true;
    m_cancel = false;
    m_failed = false;
    m_address = address;
    m_destination = destination;
    m_file = std::make_unique<PartFile>(destination, address);
    m_fileOpen = false;
    const PartFile::Resume resume = m_file->resumable();
    m_from = resume.from;
    m_validator = resume.validator;
    Q_EMIT DownloadEvents(m_from > 0 ? QStringLiteral("Resuming download") : QStringLiteral("Getting file information"));

    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        // Reported after DownloadFile has returned, as for a transfer that really ran.
        QTimer::singleShot(0, this, [this] {
            fail(QStringLiteral("Error: \"%1\" is not an http address occurred.").arg(m_address));
            endStep();
        });
        return;
    }
    m_request = webRequest(url, m_silenceLimitMs);
    // The bytes as the server keeps them: the file is the installer, not a decoded copy of it.
    m_request.setRawHeader("Accept-Encoding", "identity");
    if (!userName.isEmpty())
        m_request.setRawHeader("Authorization", "Basic " + (userName + u':' + password).toUtf8().toBase64());
    sendRequest();
}

void FileDownloader::sendRequest()
{
    m_accepted = false;
    m_received = 0;
    m_expected = -1;
    m_tail.clear();
    m_percent = -1;
    QNetworkRequest request = m_request;
    request.setRawHeader("Range", "bytes=" + QByteArray::number(m_from) + '-');
    if (m_from > 0)
        request.setRawHeader("If-Range", m_validator);
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::bodyArrived);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::replyFinished);
    m_clock.start();
    m_rate.start(0);
    m_rateCheck.start(m_silenceLimitMs);
}

void FileDownloader::startOver()
{
    Q_EMIT DownloadEvents(kUnableToResume);
    m_file->discard();
    m_fileOpen = false;
    release(m_reply, this);
    m_from = 0;
    m_validator.clear();
    sendRequest();
}

void FileDownloader::checkRate()
{
    const qint64 left = m_rate.deadline(m_silenceLimitMs) - m_clock.elapsed();
    if (left > 0) {
        m_rateCheck.start(int(left));
        return;
    }
    // Too little for too long: ended as a silence is, which the network library calls a cancel.
    if (m_reply)
        m_reply->abort();
}

void FileDownloader::bodyArrived()
{
    if (m_cancel || (!m_accepted && !acceptAnswer()))
        return;
    takeBody(false);
}

void FileDownloader::replyFinished()
{
    const QNetworkReply *const reply = m_reply;
    if (!m_cancel && !m_accepted) {
        const QNetworkReply::NetworkError error = m_reply->error();
        const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError
            || (!answered && !noConnection(error)))
            fail(QStringLiteral("Error: %1 occurred.").arg(m_reply->errorString()));
        else if (!answered)
            fail(QStringLiteral("Cannot establish connection."));
        else
            acceptAnswer();
        if (m_reply != reply)
            return; // started over with a new request
    }
    if (!m_cancel && m_accepted) {
        takeBody(true);
        if (!m_cancel && m_expected < 0 && m_received == 0 && m_reply->error() == QNetworkReply::NoError)
            fail(QStringLiteral("Nothing to download!"));
        else if (!m_cancel)
            // The empty read that ends the body; without a length, all of it only if it ended well.
            Q_EMIT DownloadProgress(QString::number(
                m_expected >= 0 ? percentDone(m_received, m_expected)
                                : (m_reply->error() == QNetworkReply::NoError ? 100 : 0)));
    }
    endStep();
}

bool FileDownloader::acceptAnswer()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false; // not yet
    const int code = status.toInt();
    if (code == 200 || code == 206) {
        // A chunked body has no length, whatever Content-Length says (Qt 6.4 may even keep the
        // one of a redirect that led here).
        const bool chunked = m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_expected = length.isValid() && !chunked ? length.toLongLong() : -1;
        const auto range = code == 206 ? contentRange(*m_reply) : std::nullopt;
        if (m_from > 0 && code == 200) {
            // The whole file again: taken from its first byte.
            Q_EMIT DownloadEvents(kUnableToResume);
            m_from = 0;
        } else if (m_from > 0 && (!range || range->first != m_from || !ofVersion(*m_reply, m_validator))) {
            // Another part, or a part of another version: nothing here can be joined to what is
            // kept, which goes; the whole file is asked for.
            startOver();
            return false;
        } else if (range && range->first != m_from) {
            fail(kUnableToResume);
            m_file->discard();
        } else if (range) {
            // The whole file's length, which the range names or its start and the part's length give.
            m_expected = range->second >= 0 ? range->second : (m_expected >= 0 ? range->first + m_expected : -1);
        }
        const std::optional<qint64> free = freeSpaceFor(m_destination);
        if (!m_cancel && m_expected == 0)
            fail(QStringLiteral("Nothing to download!"));
        else if (!m_cancel && m_expected > 0 && free && *free < m_expected - m_from)
            fail(QStringLiteral("There is not enough free space on disk for this file."));
        else if (!m_cancel && openDestination())
            m_accepted = true;
    } else if (code == 204) {
        fail(QStringLiteral("Nothing to download!"));
    } else if (code == 401) {
        fail(QStringLiteral("Authorization failed!"));
    } else if (code == 404) {
        fail(QStringLiteral("The file, \"%1\" was not found!").arg(m_address));
    } else {
        // Any other status, or none of three digits, whatever its first three characters say.
        fail(serverResponse(statusLine(*m_reply)));
    }
    if (!m_accepted && m_reply)
        QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    return m_accepted;
}

bool FileDownloader::openDestination()
{
    const QFileInfo target(m_destination);
    // A destination without a file name (an address that gave none) or naming a folder cannot
    // be written.
    if (target.fileName().isEmpty() || target.isDir()) {
        failWrite(EISDIR, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_destination), systemErrorText(EISDIR)));
        return false;
    }
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        const int number = errno ? errno : EACCES;
        failWrite(number, QStringLiteral("cannot create folder %1: %2")
                              .arg(QDir::toNativeSeparators(target.absolutePath()), systemErrorText(number)));
        return false;
    }
    if (!m_file->open(m_from) || !m_file->keepValidator(validatorOf(*m_reply))) {
        failWrite(m_file->errorNumber(), m_file->errorString());
        return false;
    }
    m_fileOpen = true;
    m_received = m_from;
    return true;
}

void FileDownloader::takeBody(bool ended)
{
    if (m_cancel || !m_fileOpen)
        return;
    // All that the reply holds, every time: Qt 6.4 sends no more while its read buffer is full,
    // which it can be with less than a chunk in it, and a reader waiting there for a whole chunk
    // would wait for ever. What is short of a chunk waits in m_tail instead. Taken a buffer's
    // worth at a time into the same memory, as Qt may hold more once the connection has ended.
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(kReadBufferBytes);
    while (m_reply && m_reply->isReadable() && m_reply->bytesAvailable() > 0) {
        const qint64 taken = m_reply->read(m_readBuffer.data(), m_readBuffer.size());
        if (taken <= 0)
            break;
        m_rate.arrived(m_clock.elapsed(), taken);
        if (!takeChunks(QByteArrayView(m_readBuffer.constData(), taken)))
            return;
    }
    // The rest once the body has ended.
    if (ended && writeChunks(m_tail))
        m_tail.clear();
}

bool FileDownloader::takeChunks(QByteArrayView bytes)
{
    // Whole chunks while the body comes, so that a slow network never cuts one short.
    if (!m_tail.isEmpty()) {
        const qsizetype fill = qMin(kChunkBytes - m_tail.size(), bytes.size());
        m_tail += bytes.first(fill);
        bytes = bytes.sliced(fill);
        if (m_tail.size() < kChunkBytes)
            return true;
        if (!writeChunks(m_tail))
            return false;
        m_tail.clear();
    }
    const qsizetype whole = bytes.size() - bytes.size() % kChunkBytes;
    if (!writeChunks(bytes.first(whole)))
        return false;
    m_tail = bytes.sliced(whole).toByteArray();
    return true;
}

bool FileDownloader::writeChunks(QByteArrayView chunks)
{
    if (chunks.isEmpty() || m_cancel)
        return !m_cancel;
    // Into the file at once, which buffers them; then told of one chunk at a time, as a cancel
    // after any of them ends the download there.
    if (!m_file->write(chunks)) {
        failWrite(m_file->errorNumber(), m_file->errorString());
        if (m_reply)
            QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        return false;
    }
    for (qsizetype at = 0; at < chunks.size() && !m_cancel; at += kChunkBytes) {
        m_received += qMin(kChunkBytes, chunks.size() - at);
        emitProgress();
    }
    return !m_cancel;
}

void FileDownloader::emitProgress()
{
    // A million a gigabyte: the text is made only when the number changes.
    const int percent = percentDone(m_received, m_expected);
    if (percent != m_percent) {
        m_percent = percent;
        m_percentText = QString::number(percent);
    }
    Q_EMIT DownloadProgress(m_percentText);
}

void FileDownloader::endStep()
{
    const bool bodyEnded = m_reply && m_reply->error() == QNetworkReply::NoError;
    bool done = !m_cancel && m_fileOpen && bodyEnded && (m_expected < 0 ? m_received > 0 : m_received == m_expected);
    if (done && !m_file->finish()) {
        failWrite(m_file->errorNumber(), m_file->errorString());
        done = false;
    }
    if (done) {
        Q_EMIT DowloadComplete();
    } else if (m_fileOpen && !m_cancel) {
        Q_EMIT DownloadErrors(QStringLiteral("The connection with the server was reset."));
        m_cancel = true;
    }
    // What an interruption leaves is kept for the next download of this address; a failure's
    // part goes.
    if (!done && m_fileOpen && !m_failed)
        m_file->interrupt();
    else if (!done && m_fileOpen)
        m_file->discard();
    m_file.reset();
    m_fileOpen = false;
    m_tail.clear();
    m_readBuffer.clear();
    m_rateCheck.stop();
    if (m_reply) {
        release(m_reply, this);
        m_reply = nullptr;
    }
    m_running = false;
    Q_EMIT finished(done);
}

void FileDownloader::fail(const QString &message)
{
    m_cancel = true;
    m_failed = true;
    Q_EMIT DownloadErrors(message);
}

void FileDownloader::failWrite(int number, const QString &description)
{
    fail(QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description));
}

QString GetFileName(const QString &address)
{
    QString scheme;
    for (const QString &known : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (address.startsWith(known))
            scheme = known;
    }
    if (scheme.isEmpty() || address == scheme)
        return {};
    // Backwards from the second-to-last character: a trailing "/" is not where the name starts.
    const qsizetype slash = address.lastIndexOf(u'/', address.size() - 2);
    if (slash < 0)
        return {};
    const QString candidate = address.mid(slash + 1);
    const qsizetype dot = candidate.indexOf(u'.');
    return dot >= 0 && dot < candidate.size() - 1 ? candidate : QString();
}

int percentDone(qint64 received, qint64 expected)
{
    if (expected <= 0)
        return 0;
    // received × 100 ÷ expected in whole numbers, so that a half is seen exactly.
    const qint64 scaled = received * 100;
    qint64 whole = scaled / expected;
    const qint64 rest = scaled % expected;
    if (2 * rest > expected || (2 * rest == expected && whole % 2 != 0))
        ++whole;
    return int(whole);
}

} // namespace velmar

// The meta-object code lives with the class, so a program that never uses the network (velmar-cli)
// links neither (README: the figure that keeps it).
#include "moc_FileDownloader.cpp" // NOLINT(bugprone-suspicious-include): moc's output, compiled here on purpose
