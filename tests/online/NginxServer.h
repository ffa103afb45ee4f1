/*
 * Runs a private nginx for one test and tears it down again. The constructor makes the folders,
 * has openssl make a test authority and a server certificate signed by it, and picks two loopback
 * ports. It then writes nginx.conf, starts nginx in the foreground and waits until the HTTPS port
 * accepts, and only then adds the authority to Qt's default SSL configuration. Tests publish files
 * under www, build addresses on either port and read access.log in the format set here. The
 * destructor restores the saved SSL configuration and kills the process; running() is true only if
 * every constructor step got through.
 */
#pragma once

#include "TestFolder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <unistd.h>

namespace velmar::test {

// A real web server for one test: Debian's nginx on 127.0.0.1, started with its own
// configuration in a private temporary folder, plain HTTP redirecting every address to HTTPS
// with a certificate of a test authority. While it lives, that authority is trusted by this
// process (Qt reads no SSL_CERT_FILE) and by nothing else. Every request is logged with the
// bytes nginx sent for it.
class NginxServer
{
public:
    static QString program() { return QStringLiteral("/usr/sbin/nginx"); }
    // Tests call this first and skip when it is false; the constructor starts program() without
    // checking again.
    static bool available() { return QFileInfo(program()).isExecutable(); }

    // extraLocations: nginx location blocks for the HTTPS server.
    explicit NginxServer(const QByteArray &extraLocations = {})
        : m_savedSsl(QSslConfiguration::defaultConfiguration())
    {
        // The document root, and the folder that every nginx temporary path in the configuration
        // points into, so nginx writes nothing outside the test folder.
        QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("www"))));
        QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("temp"))));
        // A failed openssl step ends the constructor here: m_running stays false, and the test's
        // running() check fails instead of nginx starting without certificates.
        if (!makeCertificates())
            return;
        // Both numbers are chosen by the system and reach nginx only through the configuration
        // written below.
        m_httpPort = freePort();
        m_httpsPort = freePort();
        const QByteArray dir = m_folder.path().toUtf8();
        QByteArray config;
        if (::geteuid() == 0)
            config += "user root;\n"; // a private folder is the owner's only
        // "daemon off" and "master_process off" keep nginx as the one process m_process started,
        // so kill() in the destructor ends it. The "wire" format is what log() returns; tests
        // split each line on spaces: field 0 the URI, 1 the status, 2 the bytes sent, 3 the quoted
        // Range header.
        config += "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\n"
                  "error_log " + dir + "/error.log;\nevents { worker_connections 64; }\n"
                  "http {\n"
                  "  default_type application/octet-stream;\n"
                  "  types { text/plain txt; }\n"
                  "  log_format wire '$request_uri $status $bytes_sent \"$http_range\" $sent_http_transfer_encoding';\n"
                  "  access_log " + dir + "/access.log wire;\n"
                  "  client_body_temp_path " + dir + "/temp/body;\n  proxy_temp_path " + dir + "/temp/proxy;\n"
                  "  fastcgi_temp_path " + dir + "/temp/fastcgi;\n  uwsgi_temp_path " + dir + "/temp/uwsgi;\n"
                  "  scgi_temp_path " + dir + "/temp/scgi;\n"
                  "  server {\n    listen 127.0.0.1:" + QByteArray::number(m_httpPort) + ";\n"
                  "    location / { return 301 https://127.0.0.1:" + QByteArray::number(m_httpsPort) + "$request_uri; }\n"
                  "  }\n"
                  "  server {\n    listen 127.0.0.1:" + QByteArray::number(m_httpsPort) + " ssl;\n"
                  "    ssl_certificate " + dir + "/server.pem;\n    ssl_certificate_key " + dir + "/server.key;\n"
                  "    root " + dir + "/www;\n"
                  // Filtered on the way, a file has no length known in advance: sent chunked.
                  "    location /chunked/ { sub_filter_types *; sub_filter 'never-in-the-file' ''; }\n"
                  // ... and with chunks turned off, one that ends where nginx closes the connection.
                  "    location /close/ { sub_filter_types *; sub_filter 'never-in-the-file' ''; chunked_transfer_encoding off; }\n"
                  + extraLocations + "\n  }\n}\n";
        // Written before the start because nginx reads it once; -p makes the test folder nginx's
        // prefix.
        m_folder.write(QStringLiteral("nginx.conf"), config);
        // Merged, so the failure message below holds both of nginx's output streams.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), {QStringLiteral("-p"), m_folder.path(), QStringLiteral("-c"),
                                    m_folder.filePath(QStringLiteral("nginx.conf"))});
        QVERIFY2(m_process.waitForStarted(), qPrintable(m_process.errorString()));
        // Polls for up to 10 s and stops early if the HTTPS port takes a connection or nginx has
        // exited, for example on a bad extraLocations block. The state check after the wait tells
        // these two apart, and the message adds error.log to the output.
        QVERIFY2(QTest::qWaitFor([this] { return accepts(m_httpsPort) || m_process.state() != QProcess::Running; }, 10000)
                     && m_process.state() == QProcess::Running,
                 m_process.readAll() + m_folder.read(QStringLiteral("error.log")));

        // Starts from the configuration saved before anything was trusted, so the destructor can
        // put back exactly that one; only the test authority is added.
        QSslConfiguration trusting = m_savedSsl;
        trusting.addCaCertificates(QSslCertificate::fromPath(m_folder.filePath(QStringLiteral("ca.pem"))));
        QSslConfiguration::setDefaultConfiguration(trusting);
        // Set last, after trust is in place, so running() implies a server whose certificate Qt
        // accepts.
        m_running = true;
    }

    ~NginxServer()
    {
        // Runs whatever the constructor reached. m_folder is declared first, so it is destroyed
        // last, after the process has been waited for.
        QSslConfiguration::setDefaultConfiguration(m_savedSsl);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool running() const { return m_running; }
    // An address on the plain-HTTP side, which redirects to HTTPS.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path); }
    // Goes straight to the HTTPS port, without the 301 that url() addresses pass through.
    QString secureUrl(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_httpsPort).arg(path);
    }
    // path begins with a slash, e.g. "/close/a.bin", so "www" + path lies under the document root;
    // folders on the way are made first.
    void publish(const QString &path, const QByteArray &content) const
    {
        const QString file = m_folder.filePath(QStringLiteral("www") + path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        m_folder.write(QStringLiteral("www") + path, content);
    }
    // One line per answered request: address, status, bytes sent (headers included), the range
    // asked for in quotes, and "chunked" for a chunked answer.
    QList<QByteArray> log() const { return m_folder.read(QStringLiteral("access.log")).split('\n'); }

private:
    bool makeCertificates()
    {
        const QString dir = m_folder.path();
        const QStringList ca{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                             QStringLiteral("-keyout"), dir + QStringLiteral("/ca.key"), QStringLiteral("-out"),
                             dir + QStringLiteral("/ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=VELMAR test authority"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign")};
        const QStringList request{QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                  dir + QStringLiteral("/server.key"), QStringLiteral("-out"), dir + QStringLiteral("/server.csr"),
                                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")};
        // Must exist before the signing step reads it through -extfile.
        m_folder.write(QStringLiteral("server.ext"), "subjectAltName=IP:127.0.0.1\n");
        const QStringList sign{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), dir + QStringLiteral("/server.csr"),
                               QStringLiteral("-CA"), dir + QStringLiteral("/ca.pem"), QStringLiteral("-CAkey"),
                               dir + QStringLiteral("/ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                               dir + QStringLiteral("/server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-extfile"), dir + QStringLiteral("/server.ext")};
        for (const QStringList &arguments : {ca, request, sign}) {
            QProcess openssl;
            openssl.setProcessChannelMode(QProcess::MergedChannels);
            openssl.start(QStringLiteral("openssl"), arguments);
            if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
                qWarning("openssl: %s", openssl.readAll().constData());
                return false;
            }
        }
        return true;
    }

    // Port 0 lets the system choose; the probe closes when it goes out of scope, leaving the
    // number for nginx to bind.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // A connection within 200 ms means something listens; the short wait keeps each round of the
    // polling loop brief.
    static bool accepts(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }

    TestFolder m_folder;
    // Taken in the initializer list, before the constructor body trusts anything, and put back by
    // the destructor.
    QSslConfiguration m_savedSsl;
    QProcess m_process;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
    // Set only at the end of the constructor; every early return leaves it false.
    bool m_running = false;
};

} // namespace velmar::test
