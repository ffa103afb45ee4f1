/*
 * Downloads a file by writing a plain HTTP GET on a socket it opens itself and parsing the answer
 * by hand. DownloadFile runs the steps in order. sendRequest opens the socket. readArrived and
 * connectionEnded collect bytes into m_buffer and wake the nested event loop that waitUntil runs.
 * takeHeaderText and checkStatus read the status and length. openDestination prepares the file,
 * transfer writes the body in chunks, and endStep commits or drops the file and closes the socket.
 * The transfer's state is held by m_buffer, m_ended, m_cancel and m_waiting, which the socket
 * handlers, the silence timer and Cancel all change.
 */
#include "FileDownloader.h"

#include "store/LeadingNumber.h"
#include "store/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSslSocket>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace velmar {

namespace {

// The empty line that ends the header block; whatever follows it in m_buffer is body.
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

// The answer's Content-Length as its leading number; 0 when missing or not a number.
qint64 contentLength(const QByteArray &headers)
{
    // Lines are split on LF alone, so each keeps its CR; the first line whose name matches,
    // ignoring case and surrounding blanks, gives the number.
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 means no name, so such a line is passed over.
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return qint64(leadingNumber(QString::fromLatin1(line.mid(colon + 1))));
    }
    return 0;
}

// The free space of the file system that will hold path: that of its nearest existing folder.
std::optional<qint64> freeSpaceFor(const QString &path)
{
    // The destination's folders may not exist yet because openDestination creates them, so the
    // walk climbs to the first one that does; for /data/new/sub/f.bin with only /data present,
    // /data is asked.
    QDir folder = QFileInfo(path).absoluteDir();
    while (!folder.exists() && !folder.isRoot()) {
        if (!folder.cdUp())
            break;
    }
    const QStorageInfo storage(folder.absolutePath());
    // No answer when the volume cannot be queried; checkStatus then lets the download go on
    // unchecked.
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

QString systemErrorText(int number)
{
    // The C library's text for an errno value, read in the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
    , m_silence(new QTimer(this))
{
    // One shot, restarted by sendRequest and by every arrival and stopped when the connection
    // ends, so it fires only after a full silence limit with nothing received.
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this, [this] {
        // Nothing for too long: the connection is treated as ended, whatever it would do later.
        if (m_socket)
            m_socket->abort();
        // Setting m_ended is what lets waitUntil stop looping; wake only ends the current nested
        // loop.
        m_ended = true;
        wake();
    });
}

FileDownloader::~FileDownloader()
{
    // A socket still open is aborted and released with the object.
    closeConnection();
}

void FileDownloader::Cancel()
{
    // Only a flag; waking the waiting loop makes the transfer see it now instead of at the next
    // arrival or timeout.
    m_cancel = true;
    wake();
}

bool FileDownloader::DownloadFile(const QString &address, const QString &destination, const QString &userName,
                                  const QString &password)
{
    // A second call, for instance from an event handled during a yield, returns false and leaves
    // the running transfer alone.
    if (m_running)
        return false;
    m_running = true;
    // 1.
    m_cancel = false;
    m_received = 0;
    m_expected = 0;
    Q_EMIT DownloadEvents(QStringLiteral("Getting file information"));
    // Lets the status line reach the screen before the connection starts.
    yield();
    // 2.
    if (const QString problem = sendRequest(address, userName, password); !problem.isEmpty()) {
        fail(QStringLiteral("Error: %1 occurred.").arg(problem));
        return endStep(nullptr);
    }
    // 3.
    waitUntil([this] { return m_buffer.contains(kHeaderEnd); });
    if (m_cancel)
        return endStep(nullptr);
    // 4, 5.
    bool complete = false;
    // When the header end never came, the whole buffer is returned as headers and only its first
    // line, up to and including its CR, is shown.
    const QByteArray headers = takeHeaderText(&complete);
    if (!complete) {
        // The connection ended before the answer's headers did.
        if (headers.isEmpty())
            fail(QStringLiteral("Cannot establish connection."));
        else
            fail(QStringLiteral("The server returned the following response:\r\r")
                 + (headers.contains('\r') ? QString::fromLatin1(headers.left(headers.indexOf('\r') + 1))
                                           : QStringLiteral("<nothing>")));
        return endStep(nullptr);
    }
    // With no usable Content-Length, endStep finds received equal to expected (both 0) and, unless
    // something failed, reports completion with no file written.
    if (!checkStatus(headers, address, destination) || m_expected == 0)
        return endStep(nullptr);
    // 6.
    yield();
    m_received = 0;
    // 7.
    std::unique_ptr<SafeFile> file = openDestination(destination);
    if (!file)
        return endStep(nullptr);
    // 8, 9.
    transfer(*file);
    // transfer's result is not consulted; endStep judges by the byte count and the cancel flag.
    return endStep(std::move(file));
}

QString FileDownloader::sendRequest(const QString &address, const QString &userName, const QString &password)
{
    // StrictMode rejects a malformed address instead of correcting it.
    const QUrl url(address, QUrl::StrictMode);
    const bool secure = url.scheme() == u"https";
    if (!url.isValid() || (url.scheme() != u"http" && !secure) || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not an http address").arg(address);
    if (secure && !QSslSocket::supportsSsl())
        return QStringLiteral("secure connections are not available on this system");

    QString host = url.host(QUrl::FullyEncoded);
    // An IPv6 literal must be bracketed in the Host header.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    const int port = url.port(secure ? 443 : 80);
    if (url.port() != -1)
        host += u':' + QString::number(port);
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    if (url.hasQuery())
        target += u'?' + url.query(QUrl::FullyEncoded);

    // Connection: close has the server end the connection after the body; a range from byte 0 is
    // why a 206 answer is accepted as well as 200.
    QByteArray request = "GET " + target.toLatin1() + " HTTP/1.1\r\nHost: " + host.toLatin1()
                         + "\r\nRange: bytes=" + QByteArray::number(0) + "-\r\n"
                         + "User-Agent: VELMAR\r\nAccept: */*\r\nConnection: close\r\n";
    if (!userName.isEmpty())
        request += "Authorization: Basic " + (userName + u':' + password).toUtf8().toBase64() + "\r\n";
    request += "\r\n";

    // Each connection starts with an empty buffer and its ended flag cleared.
    m_buffer.clear();
    m_ended = false;
    m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    connect(m_socket, &QIODevice::readyRead, this, &FileDownloader::readArrived);
    connect(m_socket, &QAbstractSocket::disconnected, this, &FileDownloader::connectionEnded);
    // Errors share the disconnect handler, so any failure ends a wait the same way.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &FileDownloader::connectionEnded);
    if (secure)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), quint16(port));
    else
        m_socket->connectToHost(url.host(), quint16(port));
    // Sent once the connection stands.
    m_socket->write(request);
    // Started before the connection stands, so a host that never answers also times out.
    m_silence->start(m_silenceLimitMs);
    return {};
}

void FileDownloader::readArrived()
{
    if (!m_socket)
        return;
    // Each arrival restarts the silence timer and wakes the loop to re-check its condition.
    m_buffer += m_socket->readAll();
    m_silence->start(m_silenceLimitMs);
    wake();
}

void FileDownloader::connectionEnded()
{
    // What arrived before the end is still to be read.
    if (m_socket && m_socket->isReadable())
        m_buffer += m_socket->readAll();
    m_ended = true;
    m_silence->stop();
    wake();
}

void FileDownloader::waitUntil(const std::function<bool()> &ready)
{
    // The condition is checked before any loop runs, so a condition already met never waits; the
    // caller must tell apart which of the three ended the wait.
    while (!ready() && !m_ended && !m_cancel) {
        QEventLoop loop;
        // wake quits exactly this loop through the pointer, which is cleared as soon as exec
        // returns.
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
    }
}

void FileDownloader::wake()
{
    if (m_waiting)
        m_waiting->quit();
}

QByteArray FileDownloader::takeHeaderText(bool *complete)
{
    // For "HTTP/1.1 200 OK\r\nA: b\r\n\r\nBODY", headers are "HTTP/1.1 200 OK\r\nA: b\r\n" and
    // m_buffer keeps "BODY".
    const qsizetype end = m_buffer.indexOf(kHeaderEnd);
    *complete = end >= 0;
    if (!*complete)
        return std::exchange(m_buffer, QByteArray());
    // Every header line with its CR LF, without the empty line that ends them.
    QByteArray headers = m_buffer.left(end + 2);
    m_buffer.remove(0, end + kHeaderEnd.size());
    return headers;
}

bool FileDownloader::checkStatus(const QByteArray &headers, const QString &address, const QString &destination)
{
    // The three characters after "HTTP/1.x ".
    const QByteArray status = headers.mid(9, 3);
    if (status == "200" || status == "206") {
        m_expected = contentLength(headers);
        if (m_expected == 0)
            return true;
        // Space is checked only when a length was given; a volume that cannot be queried passes.
        const std::optional<qint64> free = freeSpaceFor(destination);
        if (free && *free < m_expected) {
            fail(QStringLiteral("There is not enough free space on disk for this file."));
            return false;
        }
        return true;
    }
    // Any other status is reported with the answer's first line.
    if (status == "204")
        fail(QStringLiteral("Nothing to download!"));
    else if (status == "401")
        fail(QStringLiteral("Authorization failed!"));
    else if (status == "404")
        fail(QStringLiteral("The file, \"%1\" was not found!").arg(address));
    else if (status == "\r\n")
        fail(QStringLiteral("Cannot establish connection."));
    else
        fail(QStringLiteral("The server returned the following response:\r\r")
             + (headers.contains('\r') ? QString::fromLatin1(headers.left(headers.indexOf('\r') + 1))
                                       : QStringLiteral("<nothing>")));
    return false;
}

std::unique_ptr<SafeFile> FileDownloader::openDestination(const QString &destination)
{
    const QFileInfo target(destination);
    // A destination without a file name (an address that gave none) or naming a folder cannot
    // be written.
    if (target.fileName().isEmpty() || target.isDir()) {
        failWrite(EISDIR, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(destination), systemErrorText(EISDIR)));
        return nullptr;
    }
    // errno is cleared so an old value is not reported; when mkpath fails without setting it,
    // EACCES is reported.
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        const int number = errno ? errno : EACCES;
        failWrite(number, QStringLiteral("cannot create folder %1: %2")
                              .arg(QDir::toNativeSeparators(target.absolutePath()), systemErrorText(number)));
        return nullptr;
    }
    auto file = std::make_unique<SafeFile>(destination);
    if (!file->open()) {
        failWrite(file->errorNumber(), file->errorString());
        return nullptr;
    }
    return file;
}

bool FileDownloader::transfer(SafeFile &file)
{
    qsizetype chunkSize = 0;
    do {
        // A chunk waits until it is whole, the file's end is there or the connection has ended:
        // a slow network never cuts a chunk short.
        const qsizetype wanted = qsizetype(qBound<qint64>(0, m_expected - m_received, kChunkBytes));
        waitUntil([this, wanted] { return m_buffer.size() >= wanted; });
        const QByteArray chunk = m_buffer.left(wanted);
        m_buffer.remove(0, chunk.size());
        chunkSize = chunk.size();
        // A chunk that arrived is written before the cancel flag is checked.
        if (file.write(chunk) != chunk.size()) {
            failWrite(file.errorNumber(), file.errorString());
            return false;
        }
        if (m_cancel)
            return false;
        m_received += chunk.size();
        // 1,024 of 2,500 is 40.96, sent as "41".
        Q_EMIT DownloadProgress(QString::number(percentDone(m_received, m_expected)));
        yield();
    } while (chunkSize > 1);
    return true;
}

bool FileDownloader::endStep(std::unique_ptr<SafeFile> file)
{
    // Done only when the byte count matches exactly and nothing failed or cancelled.
    bool done = m_received == m_expected && !m_cancel;
    if (done && file && !file->commit()) {
        failWrite(file->errorNumber(), file->errorString());
        done = false;
    }
    if (done) {
        Q_EMIT DowloadComplete();
    } else if (file && !m_cancel) {
        Q_EMIT DownloadErrors(QStringLiteral("The connection with the server was reset."));
        m_cancel = true;
    }
    // An unfinished file goes with its temporary name.
    file.reset();
    // Runs on every path, so the socket is always gone by the time DownloadFile returns.
    closeConnection();
    m_running = false;
    return done;
}

void FileDownloader::fail(const QString &message)
{
    // Setting m_cancel on every failure stops the waits, keeps endStep from counting the transfer
    // done, and stops it from adding a reset message.
    m_cancel = true;
    Q_EMIT DownloadErrors(message);
}

void FileDownloader::failWrite(int number, const QString &description)
{
    // For example "Error 13: " followed by the system's text for that number.
    fail(QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description));
}

void FileDownloader::yield()
{
    // One pass over pending events: repaints and Cancel clicks get through between chunks.
    QCoreApplication::processEvents();
}

void FileDownloader::closeConnection()
{
    m_silence->stop();
    if (!m_socket)
        return;
    QAbstractSocket *socket = std::exchange(m_socket, nullptr);
    // Signals are cut before abort, so the abort's own disconnect cannot reach connectionEnded;
    // deleteLater because this may run inside one of the socket's signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_buffer.clear();
}

QString GetFileName(const QString &address)
{
    const QString scheme = QStringLiteral("http://");
    if (!address.startsWith(scheme) || address == scheme)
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
    // Rounds half to even: 3 of 200 is 300 ÷ 200 = 1 rest 100, exactly a half with 1 odd, so 2.
    if (2 * rest > expected || (2 * rest == expected && whole % 2 != 0))
        ++whole;
    return int(whole);
}

} // namespace velmar

// The meta-object code lives with the class, so a program that never uses the network (velmar-cli)
// links neither.
#include "moc_FileDownloader.cpp"
