#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace velmar::test {

// What the server sends for one path: pieces of raw bytes, each after its pause, then it closes
// the connection (or keeps it open, to stand for a server gone silent).
struct RawReply {
    struct Piece {
        QByteArray bytes;
        int pauseMs = 0;
    };
    QList<Piece> pieces;
    bool close = true;

    static RawReply of(const QByteArray &bytes) { return {{{bytes, 0}}, true}; }
    static RawReply ok(const QByteArray &body)
    {
        return of("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    // The same reply under another status: code and reason phrase.
    RawReply withStatus(const QByteArray &status) const
    {
        RawReply changed = *this;
        QByteArray &first = changed.pieces.first().bytes;
        first.replace(first.indexOf(' ') + 1, first.indexOf('\r') - first.indexOf(' ') - 1, status);
        return changed;
    }
};

// An HTTP server on 127.0.0.1 in the test's own thread that answers with raw bytes, so that odd
// status lines, cut bodies and broken connections can be sent. It records every request. A path
// may have replies in turn, one a request; the last one stays.
class RawHttpServer : public QObject
{
public:
    RawHttpServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("the test server cannot listen");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QString site() const { return url(QString()); }
    void answer(const QByteArray &path, const RawReply &reply) { m_replies.insert(path, {reply}); }
    void answer(const QByteArray &path, const QList<RawReply> &inTurn) { m_replies.insert(path, inTurn); }

    QList<QByteArray> requests;

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, [received] { delete received; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray request = received->left(end + 4);
            received->clear();
            requests << request;
            const QByteArray path = request.split(' ').value(1);
            QList<RawReply> &inTurn = m_replies[path];
            if (inTurn.isEmpty())
                inTurn << RawReply::of("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            play(socket, inTurn.size() > 1 ? inTurn.takeFirst() : inTurn.first(), 0);
        });
    }

    void play(QTcpSocket *socket, const RawReply &reply, int piece)
    {
        if (piece == reply.pieces.size()) {
            if (reply.close)
                socket->disconnectFromHost();
            return;
        }
        QTimer::singleShot(reply.pieces.at(piece).pauseMs, socket, [this, socket, reply, piece] {
            socket->write(reply.pieces.at(piece).bytes);
            play(socket, reply, piece + 1);
        });
    }

    QTcpServer m_server;
    QHash<QByteArray, QList<RawReply>> m_replies;
};

} // namespace velmar::test

Q_DECLARE_METATYPE(velmar::test::RawReply)
