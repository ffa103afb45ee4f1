// A large download from a local server: the downloader's memory must stay flat whatever the
// size and the kind of body (under 64 MB resident), and its speed. The server streams the body
// as the socket drains, so that neither side holds it. One download per process.
//
//     bench_download [MIB] [--chunked | --close]    prints: seconds, MiB/s, peak MiB resident
//
// --close sends no length: the body ends where the server closes the connection.
#include "core/online/FileDownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr qint64 kBlock = 64 * 1024;

enum class Body { Length, Chunked, Close };

// Answers every request with size bytes: with a length, as chunks of 64 KiB, or up to the close.
class StreamingServer : public QObject
{
public:
    StreamingServer(qint64 size, Body body)
        : m_size(size)
        , m_chunked(body == Body::Chunked)
        , m_length(body == Body::Length)
        , m_block(kBlock, 'v')
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write("HTTP/1.1 200 OK\r\n"
                          + (m_chunked  ? QByteArray("Transfer-Encoding: chunked\r\n")
                             : m_length ? "Content-Length: " + QByteArray::number(m_size) + "\r\n"
                                        : QByteArray())
                          + "Connection: close\r\n\r\n");
            auto sent = std::make_shared<qint64>(0);
            const auto more = [this, socket, sent] {
                while (socket->bytesToWrite() < 16 * kBlock && *sent < m_size) {
                    const QByteArray block = m_block.left(qMin(kBlock, m_size - *sent));
                    if (m_chunked)
                        socket->write(QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n");
                    else
                        socket->write(block);
                    *sent += block.size();
                    if (*sent == m_size) {
                        if (m_chunked)
                            socket->write("0\r\n\r\n");
                        socket->disconnectFromHost();
                    }
                }
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        });
    }

    QTcpServer m_server;
    qint64 m_size;
    bool m_chunked;
    bool m_length;
    QByteArray m_block;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    qint64 mebibytes = 1024;
    Body body = Body::Length;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == u"--chunked")
            body = Body::Chunked;
        else if (argument == u"--close")
            body = Body::Close;
        else
            mebibytes = argument.toLongLong();
    }
    if (mebibytes <= 0) {
        std::fputs("usage: bench_download [MIB] [--chunked | --close]\n", stderr);
        return 2;
    }
    const qint64 size = mebibytes * 1024 * 1024;
    StreamingServer server(size, body);
    QTemporaryDir folder;
    velmar::FileDownloader downloader;
    bool complete = false;
    QEventLoop loop;
    QObject::connect(&downloader, &velmar::FileDownloader::finished, &loop, [&](bool ok) {
        complete = ok;
        loop.quit();
    });
    QObject::connect(&downloader, &velmar::FileDownloader::DownloadErrors, [](const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QElapsedTimer clock;
    clock.start();
    downloader.DownloadFile(server.url(), folder.filePath(QStringLiteral("big.bin")));
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!complete || QFileInfo(folder.filePath(QStringLiteral("big.bin"))).size() != size)
        return 1;
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f, %.1f, %.1f\n", seconds, mebibytes / seconds, usage.ru_maxrss / 1024.0);
    return 0;
}
