/*
 * Tests the program's online side: the file downloader, installer signatures, the update check,
 * the update, download, about and introduction screens, and velmar-cli. Each test starts its own
 * servers: RawHttpServer to send exact bytes, and Python's http.server and nginx for real
 * behaviour. Data rows pair a server reply with what the downloader must report: errors,
 * percentages, and the files left behind. Helpers at the top build bodies, response heads and key
 * pairs, collect a downloader's signals, run one download to its end, and run velmar-cli while
 * this thread's event loop keeps serving. OnlineFixture points a main window's site at a raw
 * server and its installer key at a throwaway key pair.
 */
#include "base/Twips.h"
#include "core/online/AboutCredits.h"
#include "core/online/FileDownloader.h"
#include "core/online/InstallerSignature.h"
#include "core/online/UpdateCheck.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "NginxServer.h"
#include "PythonHttpServer.h"
#include "RawHttpServer.h"
#include "screens/online/About.h"
#include "screens/online/Progress.h"
#include "screens/online/UpdateScreen.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sodium.h>

#include <optional>

#include <csignal>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ModalStep;
using velmar::test::NginxServer;
using velmar::test::PythonHttpServer;
using velmar::test::RawHttpServer;
using velmar::test::RawReply;
using velmar::test::TestFolder;

namespace {

// The paths the program requests under its configured site, which the fixture's server answers:
// the installer, with its signature at the same path plus ".sig", and the version file.
const QByteArray kInstallerPath = "/Soft/TARVO/setup-TARVO.exe";
const QByteArray kVersionPath = "/Soft/TARVO/LastVersion.txt";

// A repeating alphabet from seed: bytes(3) is "abc", and bytes(28) wraps after "z" to end in "ab".
// Seed 'A' gives capitals, so two bodies of the same length but different seeds stand for two
// versions of one file.
QByteArray bytes(int count, char seed = 'a')
{
    QByteArray made(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        made[i] = char(seed + i % 26);
    return made;
}

// Only the status line, a Content-Length and the blank line; the caller appends the body, which
// may be shorter than announced, e.g. okHead(3000) + bytes(2000).
QByteArray okHead(qint64 length, const QByteArray &status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// A throwaway Ed25519 key pair, made for one test.
struct KeyPair {
    // Sized to libsodium's Ed25519 lengths and filled by crypto_sign_keypair in the constructor.
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};
    KeyPair()
    {
        // libsodium must be initialised before any other call; a negative result stops the whole
        // test program.
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        crypto_sign_keypair(reinterpret_cast<uchar *>(publicKey.data()), reinterpret_cast<uchar *>(secretKey.data()));
    }
    // A detached signature of crypto_sign_BYTES bytes, kept apart from the message, as the server
    // offers it at the installer's path plus ".sig".
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<uchar *>(signature.data()), nullptr,
                             reinterpret_cast<const uchar *>(message.constData()), message.size(),
                             reinterpret_cast<const uchar *>(secretKey.constData()));
        return signature;
    }
};

// What a downloader reported during one DownloadFile.
struct Reported {
    QStringList errors, events, progress;
    int completions = 0;
    // The receiver of every connection below, so collecting stops when this Reported is destroyed
    // even though the downloader lives on; a Reported made later sees only what happens after it.
    QObject listening; // the connections end with this
    explicit Reported(FileDownloader &downloader)
    {
        QObject::connect(&downloader, &FileDownloader::DownloadErrors, &listening, [this](const QString &m) { errors << m; });
        QObject::connect(&downloader, &FileDownloader::DownloadEvents, &listening, [this](const QString &m) { events << m; });
        QObject::connect(&downloader, &FileDownloader::DownloadProgress, &listening,
                         [this](const QString &p) { progress << p; });
        // Counted, so a test can require exactly one completion for a true result and none for a
        // false one.
        QObject::connect(&downloader, &FileDownloader::DowloadComplete, &listening, [this] { ++completions; });
    }
};

// Runs one download to its end: whether the whole file is in place.
bool downloadToEnd(FileDownloader &downloader, const QString &address, const QString &destination)
{
    QSignalSpy ended(&downloader, &FileDownloader::finished);
    downloader.DownloadFile(address, destination);
    // A hang or a second finished stops the whole test program with qFatal, not just the current
    // row.
    if (!ended.wait(30000))
        qFatal("the download did not end");
    if (ended.size() != 1)
        qFatal("the download ended more than once");
    // The single argument of the only finished signal: true when the whole file is in place.
    return ended.first().first().toBool();
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover partial or temporary file shows up
    // in comparisons even if its name begins with a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// velmar-cli run as a process while this thread's event loop goes on serving the test server.
struct CliRun {
    // Stays -1 only if no result was filled in; runCli always sets it from the exit code.
    int status = -1;
    QString out, err;
};

// Waits in a local event loop instead of waitForFinished, so a RawHttpServer in this thread can
// still accept and answer the tool's requests. The loop ends on finished or after 60 s, and a
// process still running after that stops the test program.
CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMAR_CLI_PATH), arguments);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // A process that failed to start, or has already ended, is NotRunning: running the loop then
    // would only wait out the 60 s timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning)
        qFatal("velmar-cli did not finish");
    // Exit code and both output streams, read after the process has ended.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A main window's services pointed at the test server, with a throwaway installer key.
struct OnlineFixture : MainWindowFixture {
    RawHttpServer server;
    KeyPair keys;

    OnlineFixture()
    {
        // Names the raw server as the site, so addresses the window builds, such as kVersionPath,
        // go to it; web is loaded again from the folder after the file is written.
        folder.write(WebAddresses::settingsFileName(), "site=" + server.site().toUtf8() + "\n");
        web = WebAddresses::load(folder.path());
        // The window checks installers against this key, so only what keys.sign signed verifies.
        online.installerKey = keys.publicKey;
    }
    void publishVersion(const QByteArray &text) { server.answer(kVersionPath, RawReply::ok(text)); }
    void publishInstaller(const QByteArray &installer, const QByteArray &signature)
    {
        // A fixed reply for both paths: every request for them gets the same bytes.
        server.answer(kInstallerPath, RawReply::ok(installer));
        server.answer(kInstallerPath + ".sig", RawReply::ok(signature));
    }
    QString installerFile() const { return folder.filePath(u"setup-TARVO.exe"_s); }
};

} // namespace

// QtTest runs the private slots in the order declared, each _data slot supplying rows to the slot
// of the same name without the suffix.
class OnlineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadAgainstServerBehaviours_data();
    void downloadAgainstServerBehaviours();
    void downloadThatCannotBeWritten();
    void downloadOfLargeChunks();
    void downloadOfABodyThatEndsWithTheConnection_data();
    void downloadOfABodyThatEndsWithTheConnection();
    void downloadResumesWhereItWasCut_data();
    void downloadResumesWhereItWasCut();
    void realServerBehindARedirectToHttps_data();
    void realServerBehindARedirectToHttps();
    void realServerResumesACutDownload();
    void fileNameFromAddress_data();
    void fileNameFromAddress();
    void percentageRoundsHalvesToEven_data();
    void percentageRoundsHalvesToEven();

    void signatureVerifies_data();
    void signatureVerifies();
    void signingToolMakesSignaturesTheProgramAccepts();

    void versionNumbers_data();
    void versionNumbers();
    void backgroundCheckShowsTheNewVersionPanel_data();
    void backgroundCheckShowsTheNewVersionPanel();
    void updateScreenTellsWhatItFound_data();
    void updateScreenTellsWhatItFound();
    void updateFromTheMenuStartsOnlyASignedInstaller_data();
    void updateFromTheMenuStartsOnlyASignedInstaller();
    void downloadScreenShowsProgressAndCancels();
    void downloadScreenReportsErrors();

    void creditsScrollAndRepeat();
    void bannerClosesUpIntoTheSentence();
    void aboutScreenAnimatesAndClosesWithEscape();
    void introductionOpensFromTheMenu();

    void cliChecksForUpdates();
    void cliDownloads();
    void cliDownloadStopsOnASignal_data();
    void cliDownloadStopsOnASignal();
};

// ---- the downloader against a server that answers with raw bytes ----

void OnlineTest::downloadAgainstServerBehaviours_data()
{
    QTest::addColumn<RawReply>("reply");
    QTest::addColumn<QByteArray>("existing");   // a file of the destination's name beforehand
    QTest::addColumn<QString>("cancel");        // "", "request", "transfer"
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("errors");    // %1: the address
    QTest::addColumn<QStringList>("progress");
    QTest::addColumn<QByteArray>("file");       // the destination afterwards; null: none

    // 3,000 bytes are read in whole 1,024-byte chunks: 1024/3000 rounds to 34, 2048/3000 to 68,
    // the last 952 bytes to 100, and the empty read that ends the body reports 100 once more.
    const QByteArray body = bytes(3000);
    const QStringList none;
    QTest::newRow("200") << RawReply::ok(body) << QByteArray() << u""_s << true << none
                         << QStringList{u"34"_s, u"68"_s, u"100"_s, u"100"_s} << body;
    // A 206 whose range covers the whole file, bytes 0-2999 of 3000, answers the "bytes=0-"
    // request and is taken as a whole-file answer.
    QTest::newRow("206 as 200")
        << RawReply::of("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-2999/3000\r\nContent-Length: 3000\r\n\r\n"
                        + body)
        << QByteArray() << u""_s << true << none << QStringList{u"34"_s, u"68"_s, u"100"_s, u"100"_s} << body;
    QTest::newRow("204") << RawReply::of("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray() << u""_s << false
                         << QStringList{u"Nothing to download!"_s} << none << QByteArray();
    QTest::newRow("401") << RawReply::of(okHead(0, "401 Unauthorized")) << QByteArray() << u""_s << false
                         << QStringList{u"Authorization failed!"_s} << none << QByteArray();
    QTest::newRow("404") << RawReply::of(okHead(0, "404 Not Found")) << QByteArray() << u""_s << false
                         << QStringList{u"The file, \"%1\" was not found!"_s} << none << QByteArray();
    // The downloader's message separates lines with carriage returns; the download screen shows
    // the same text with line feeds.
    QTest::newRow("500") << RawReply::of(okHead(0, "500 Internal Server Error")) << QByteArray() << u""_s << false
                         << QStringList{u"The server returned the following response:\r\rHTTP/1.1 500 Internal Server Error\r"_s}
                         << none << QByteArray();
    // A status line of more or fewer than three digits is no status, whatever its first
    // characters read as.
    QTest::newRow("status of four digits") << RawReply::ok(body).withStatus("2000 OK") << QByteArray() << u""_s << false
                                           << QStringList{u"The server returned the following response:\r\rHTTP/1.1 2000 OK\r"_s}
                                           << none << QByteArray();
    QTest::newRow("status of two digits") << RawReply::ok(body).withStatus("20 OK") << QByteArray() << u""_s << false
                                          << QStringList{u"The server returned the following response:\r\rHTTP/1.1 20 OK\r"_s}
                                          << none << QByteArray();
    // No status line the network library can read: to the user, no server answered.
    QTest::newRow("closed without an answer") << RawReply{} << QByteArray() << u""_s << false
                                              << QStringList{u"Cannot establish connection."_s} << none << QByteArray();
    QTest::newRow("garbage status line") << RawReply::of("NONSENSE FROM A PROXY\r\n\r\n") << QByteArray() << u""_s
                                         << false << QStringList{u"Cannot establish connection."_s} << none
                                         << QByteArray();
    QTest::newRow("answer without a line end") << RawReply::of("garbage") << QByteArray() << u""_s << false
                                               << QStringList{u"Cannot establish connection."_s} << none << QByteArray();
    // Without a length the body ends where the server closes the connection or sends the last
    // chunk; the percentage is known only then.
    QTest::newRow("no Content-Length") << RawReply::of("HTTP/1.1 200 OK\r\n\r\n" + body) << QByteArray() << u""_s
                                       << true << none << QStringList{u"0"_s, u"0"_s, u"0"_s, u"100"_s} << body;
    // The chunk sizes are hexadecimal, as HTTP requires: 7d0 is 2,000 and 3e8 is 1,000, then a
    // zero-size chunk ends the body.
    QTest::newRow("chunked") << RawReply::of("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                             "7d0\r\n" + body.left(2000) + "\r\n3e8\r\n" + body.mid(2000) + "\r\n0\r\n\r\n")
                             << QByteArray() << u""_s << true << none << QStringList{u"0"_s, u"0"_s, u"0"_s, u"100"_s}
                             << body;
    // A 200 whose body turns out empty counts as nothing to download, the same as a 204 or
    // Content-Length 0.
    QTest::newRow("empty body, no length") << RawReply::of("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << QByteArray()
                                           << u""_s << false << QStringList{u"Nothing to download!"_s} << none
                                           << QByteArray();
    QTest::newRow("Content-Length 0") << RawReply::of(okHead(0)) << QByteArray() << u""_s << false
                                      << QStringList{u"Nothing to download!"_s} << none << QByteArray();
    // 2^60 bytes, more than any disk offers: refused before anything is written, so no progress
    // and no file.
    QTest::newRow("not enough free space") << RawReply::of(okHead(Q_INT64_C(1) << 60)) << QByteArray() << u""_s << false
                                           << QStringList{u"There is not enough free space on disk for this file."_s}
                                           << none << QByteArray();
    // The first whole chunk reports 34; the remaining 976 bytes are reported on the close,
    // 2000/3000 rounding to 67 twice, before the reset error. The destination folder ends up
    // empty.
    QTest::newRow("body cut short") << RawReply::of(okHead(3000) + bytes(2000)) << QByteArray() << u""_s << false
                                    << QStringList{u"The connection with the server was reset."_s}
                                    << QStringList{u"34"_s, u"67"_s, u"67"_s} << QByteArray();
    // Chunks are whole 1,024 bytes while the body comes, however it is cut on the way; a short
    // one ends nothing.
    QTest::newRow("last chunk of one byte") << RawReply::ok(bytes(2049)) << QByteArray() << u""_s << true << none
                                            << QStringList{u"50"_s, u"100"_s, u"100"_s, u"100"_s} << bytes(2049);
    // The head and 1 byte, then 2,047 bytes after 50 ms, then the rest after 100 ms: the same
    // percentages as a body sent in one piece.
    QTest::newRow("body in uneven pieces")
        << RawReply{{{okHead(3000) + body.left(1), 0}, {body.mid(1, 2047), 50}, {body.mid(2048), 100}}, true}
        << QByteArray() << u""_s << true << none << QStringList{u"34"_s, u"68"_s, u"100"_s, u"100"_s} << body;
    // Less than a chunk came: it is written when the silence limit ends the download.
    QTest::newRow("server gone silent") << RawReply{{{okHead(3000) + bytes(100), 0}}, false} << QByteArray() << u""_s
                                        << false << QStringList{u"The connection with the server was reset."_s}
                                        << QStringList{u"3"_s, u"3"_s} << QByteArray();
    // A byte at a time never lets the silence limit pass, but fewer than 1,024 bytes in one
    // silence limit's time end the download all the same, long before this one would be whole.
    RawReply trickle{{{okHead(100000) + "a", 0}}, true};
    // The head and one byte, then 100 single bytes 50 ms apart: 101 bytes in about five seconds.
    // The last piece would bring the total to 100,000; 101 of 100,000 rounds to 0.
    for (int piece = 0; piece < 100; ++piece)
        trickle.pieces << RawReply::Piece{"a", 50};
    trickle.pieces << RawReply::Piece{QByteArray(100000 - 101, 'a'), 50};
    QTest::newRow("a trickle") << trickle << QByteArray() << u""_s << false
                               << QStringList{u"The connection with the server was reset."_s}
                               << QStringList{u"0"_s, u"0"_s} << QByteArray();
    // 1,024 bytes at once, then the other 1,976 after 3 s, so a cancel at the first progress lands
    // mid-transfer.
    const RawReply slow{{{okHead(3000) + bytes(1024), 0}, {bytes(1976), 3000}}, true};
    // The whole reply is held for 3 s while Cancel fires after 100 ms: no progress, no error, no
    // file.
    QTest::newRow("cancel during the request") << RawReply{{{okHead(3000) + body, 3000}}, true} << QByteArray()
                                               << u"request"_s << false << none << none << QByteArray();
    QTest::newRow("cancel during the transfer") << slow << QByteArray() << u"transfer"_s << false << none
                                                << QStringList{u"34"_s} << QByteArray();
    // The file ends as exactly the 3,000 new bytes, with nothing of the longer old file left past
    // them.
    QTest::newRow("existing longer file replaced") << RawReply::ok(body) << bytes(10000, 'A') << u""_s << true << none
                                                   << QStringList{u"34"_s, u"68"_s, u"100"_s, u"100"_s} << body;
    QTest::newRow("existing file kept when the transfer fails")
        << RawReply::of(okHead(3000) + bytes(2000)) << bytes(10000, 'A') << u""_s << false
        << QStringList{u"The connection with the server was reset."_s} << QStringList{u"34"_s, u"67"_s, u"67"_s}
        << bytes(10000, 'A');
}

void OnlineTest::downloadAgainstServerBehaviours()
{
    QFETCH(RawReply, reply);
    QFETCH(QByteArray, existing);
    QFETCH(QString, cancel);
    QFETCH(bool, result);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, progress);
    QFETCH(QByteArray, file);

    // A server per row, so the replies and recorded requests of one row never reach another.
    RawHttpServer server;
    server.answer(kInstallerPath, reply);
    const QString address = server.url(QString::fromLatin1(kInstallerPath));
    TestFolder folder;
    const QString destination = folder.filePath(u"setup/setup-TARVO.exe"_s); // a folder not there yet
    // The existing file is put in the folder the downloader would otherwise have to create.
    if (!existing.isNull()) {
        QVERIFY(QDir().mkpath(folder.filePath(u"setup"_s)));
        QFile old(destination);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(existing) == existing.size());
    }

    FileDownloader downloader;
    // Above the 50 ms gaps of the trickle and uneven-piece rows, and short, so the rows whose
    // server goes quiet end quickly.
    downloader.setSilenceLimit(300);
    const Reported reported(downloader);
    // Fires while the "cancel during the request" reply is still held back, before any byte of the
    // answer.
    if (cancel == u"request")
        QTimer::singleShot(100, &downloader, &FileDownloader::Cancel);
    // Cancel runs on the first progress signal, i.e. after the first whole chunk, so that row
    // expects the single progress value 34.
    if (cancel == u"transfer")
        connect(&downloader, &FileDownloader::DownloadProgress, &downloader, &FileDownloader::Cancel);

    QCOMPARE(downloadToEnd(downloader, address, destination), result);
    // "%1" stands for the address, which is known only once the server has its port.
    for (QString &error : errors) {
        if (error.contains(u"%1"))
            error = error.arg(address);
    }
    QCOMPARE(reported.errors, errors);
    // Every row, failing ones included, starts with this event.
    QCOMPARE(reported.events.value(0), u"Getting file information"_s);
    QCOMPARE(reported.progress, progress);
    QCOMPARE(reported.completions, result ? 1 : 0);
    QVERIFY(!downloader.isRunning());

    // The request asks for the range from byte 0.
    QVERIFY(!server.requests.isEmpty());
    QVERIFY2(server.requests.first().startsWith("GET " + kInstallerPath + " HTTP/1.1\r\n"), server.requests.first());
    // A download with nothing kept from before always asks from byte 0.
    QVERIFY2(server.requests.first().contains("\r\nRange: bytes=0-\r\n"), server.requests.first());

    // No partial file, under any name.
    const QStringList left = filesIn(folder.filePath(u"setup"_s));
    // A null file means no file at all, neither under the destination's name nor as a partial or
    // temporary one.
    if (file.isNull()) {
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", ")));
    } else {
        QCOMPARE(left, QStringList{u"setup-TARVO.exe"_s});
        QFile written(destination);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
    }
}

void OnlineTest::downloadThatCannotBeWritten()
{
    // An address without a file name makes the destination the program folder itself.
    RawHttpServer server;
    server.answer(kInstallerPath, RawReply::ok(bytes(3000)));
    TestFolder folder;
    const QString address = server.url(QString::fromLatin1(kInstallerPath));
    // GetFileName gives nothing for an address that ends in a slash, so the destination is the
    // folder path with a trailing slash, which cannot be written as a file.
    const QString destination = folder.path() + u'/' + GetFileName(u"https://site.test/Soft/TARVO/"_s);
    QCOMPARE(destination, folder.path() + u'/');

    FileDownloader downloader;
    const Reported reported(downloader);
    QVERIFY(!downloadToEnd(downloader, address, destination));
    QCOMPARE(reported.errors.size(), 1);
    // The message carries the system's error number and text after the fixed prefix.
    QVERIFY2(reported.errors.first().startsWith(u"Cannot write file to disk.\r\rError 21: "_s),
             qPrintable(reported.errors.first()));
    QCOMPARE(reported.completions, 0);
    // The failed write leaves nothing in the folder.
    QVERIFY(filesIn(folder.path()).isEmpty());

    // Not an address at all.
    const Reported again(downloader);
    // A non-http address fails with its own message before any request is made.
    QVERIFY(!downloadToEnd(downloader, u"ftp://site.test/a.exe"_s, folder.filePath(u"a.exe"_s)));
    QCOMPARE(again.errors, QStringList{u"Error: \"ftp://site.test/a.exe\" is not an http address occurred."_s});
}

void OnlineTest::downloadOfLargeChunks()
{
    // Chunks larger than the downloader's read buffer, sent at once.
    const QByteArray body = bytes(400000);
    RawHttpServer server;
    // Two chunks of 200,000 bytes each, 30d40 in hexadecimal, both sent in a single write.
    server.answer(kInstallerPath, RawReply::of("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n30d40\r\n"
                                               + body.left(200000) + "\r\n30d40\r\n" + body.mid(200000) + "\r\n0\r\n\r\n"));
    TestFolder folder;
    FileDownloader downloader;
    // A generous silence limit, so only a download that stops reading would fail here.
    downloader.setSilenceLimit(5000);
    QVERIFY(downloadToEnd(downloader, server.url(QString::fromLatin1(kInstallerPath)), folder.filePath(u"a.exe"_s)));
    QCOMPARE(folder.read(u"a.exe"_s), body);
}

void OnlineTest::downloadOfABodyThatEndsWithTheConnection_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("raw, in one write") << u"raw"_s;
    QTest::newRow("Python http.server") << u"python"_s;
    QTest::newRow("nginx over https") << u"nginx"_s;
}

// Headers that say nothing of the length, then a body that ends where the server closes the
// connection: whole once it has closed. One that came in a burst used to stall until the silence
// limit.
void OnlineTest::downloadOfABodyThatEndsWithTheConnection()
{
    QFETCH(QString, server);
    const QByteArray body = bytes(1024000);
    RawHttpServer raw;
    // Optional, so only the server the row names is started; the raw one is cheap and is always
    // made.
    std::optional<PythonHttpServer> python;
    std::optional<NginxServer> nginx;
    QString address;
    if (server == u"raw") {
        // No length and no chunks: the body ends only when the raw server closes after its single
        // write.
        raw.answer("/a.bin", RawReply::of("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body));
        address = raw.url(u"/a.bin"_s);
    } else if (server == u"python") {
        if (!PythonHttpServer::available())
            QSKIP("python3 is not installed");
        python.emplace();
        QVERIFY(python->running());
        // The Python server answers /N with N bytes, here 1,024,000.
        address = python->url(body.size());
    } else {
        if (!NginxServer::available())
            QSKIP("nginx is not installed (scripts/install-deps.sh installs it)");
        nginx.emplace();
        QVERIFY(nginx->running());
        // The /close/ location sends a filtered body without chunks, so it ends with the
        // connection; the plain-HTTP address also passes through the 301 to HTTPS.
        nginx->publish(u"/close/a.bin"_s, body);
        address = nginx->url(u"/close/a.bin"_s);
    }
    TestFolder folder;
    FileDownloader downloader;
    downloader.setSilenceLimit(5000);
    const Reported reported(downloader);
    QVERIFY2(downloadToEnd(downloader, address, folder.filePath(u"a.bin"_s)), qPrintable(reported.errors.join(u" | ")));
    QCOMPARE(reported.errors, QStringList());
    QCOMPARE(reported.progress.last(), u"100"_s);
    QCOMPARE(filesIn(folder.path()), QStringList{u"a.bin"_s});
    QVERIFY(folder.read(u"a.bin"_s) == body);
}

void OnlineTest::downloadResumesWhereItWasCut_data()
{
    QTest::addColumn<QByteArray>("validator"); // the header the first answer names the file by
    QTest::addColumn<QString>("second");       // how the server answers the next request
    QTest::addColumn<QStringList>("events");   // of the second download
    QTest::addColumn<QByteArray>("range");     // what the last request asks for

    const QStringList resumed{u"Resuming download"_s};
    // 12,000 bytes came; the last 4,096 of them are asked for again.
    QTest::newRow("ETag") << QByteArray("ETag: \"v1\"") << u"rest"_s << resumed
                          << QByteArray("Range: bytes=7904-\r\nIf-Range: \"v1\"\r\n");
    QTest::newRow("the rest chunked") << QByteArray("ETag: \"v1\"") << u"rest chunked"_s << resumed
                                      << QByteArray("Range: bytes=7904-\r\nIf-Range: \"v1\"\r\n");
    // With no ETag, the Last-Modified value is sent back in If-Range exactly as the server gave
    // it.
    QTest::newRow("Last-Modified") << QByteArray("Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT") << u"rest"_s << resumed
                                   << QByteArray("Range: bytes=7904-\r\nIf-Range: Tue, 15 Dec 2026 10:00:00 GMT\r\n");
    const QStringList startedOver{u"Resuming download"_s, u"The server is unable to resume this download."_s};
    // The server answers the range request with a plain 200 and the whole file: one request, and
    // the event that resuming failed.
    QTest::newRow("the whole file again") << QByteArray("ETag: \"v1\"") << u"whole"_s << startedOver
                                          << QByteArray("Range: bytes=7904-\r\n");
    // A server that ignores If-Range sends the rest of another version: never joined to the part
    // kept; the download starts over from byte 0 and takes the new version whole.
    QTest::newRow("the rest of another ETag") << QByteArray("ETag: \"v1\"") << u"rest of v2"_s << startedOver
                                              << QByteArray("Range: bytes=0-\r\n");
    QTest::newRow("the rest of another date") << QByteArray("Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT")
                                              << u"rest of v2"_s << startedOver << QByteArray("Range: bytes=0-\r\n");
    QTest::newRow("the rest, of no named version") << QByteArray("ETag: \"v1\"") << u"rest unnamed"_s << startedOver
                                                   << QByteArray("Range: bytes=0-\r\n");
    // A weak tag cannot be asked for with If-Range: nothing is kept, the next download starts over.
    QTest::newRow("weak ETag") << QByteArray("ETag: W/\"v1\"") << u"whole"_s
                               << QStringList{u"Getting file information"_s} << QByteArray("Range: bytes=0-\r\n");
}

void OnlineTest::downloadResumesWhereItWasCut()
{
    QFETCH(QByteArray, validator);
    QFETCH(QString, second);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, range);
    const QByteArray body = bytes(20000);
    RawHttpServer server;
    // The length announces 20,000 bytes, but only 12,000 come before the server closes, so the
    // first download fails with a reset.
    server.answer(kInstallerPath, RawReply::of("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n" + validator + "\r\n\r\n"
                                               + body.left(12000)));
    const QString address = server.url(QString::fromLatin1(kInstallerPath));
    TestFolder folder;
    const QString destination = folder.filePath(u"setup-TARVO.exe"_s);

    FileDownloader downloader;
    {
        // Scoped so its connections end before the second download is collected.
        const Reported reported(downloader);
        QVERIFY(!downloadToEnd(downloader, address, destination));
        QCOMPARE(reported.errors, QStringList{u"The connection with the server was reset."_s});
    }
    // What came is kept under a name of its own, never the file's, and never a temporary one.
    const QStringList kept = filesIn(folder.path());
    // A partial file is kept for the rows that resume or try to; the weak-ETag row keeps nothing.
    if (second.startsWith(u"rest") || events.size() > 1) {
        QCOMPARE(kept.size(), 2);
        // The entries come sorted by name, so the part, the file name plus ".part-" plus 16 hex
        // digits, comes before its ".validator" companion.
        QVERIFY2(QRegularExpression(u"^setup-TARVO\\.exe\\.part-[0-9a-f]{16}$"_s).match(kept.first()).hasMatch(),
                 qPrintable(kept.first()));
        QCOMPARE(kept.last(), kept.first() + u".validator"_s);
        // The part holds all 12,000 bytes received; the 4,096-byte back-off applies only to the
        // next request.
        QCOMPARE(folder.read(kept.first()), body.left(12000));
    } else {
        QCOMPARE(kept, QStringList());
    }

    // The second version of the file, which a server that ignores If-Range sends.
    const QByteArray changed = bytes(20000, 'A');
    // A validator of the same kind as the first one, naming another version.
    const QByteArray otherValidator = validator.startsWith("ETag") ? QByteArray("ETag: \"v2\"")
                                                                   : QByteArray("Last-Modified: Wed, 16 Dec 2026 10:00:00 GMT");
    const bool startsOver = second == u"rest of v2" || second == u"rest unnamed";
    // The rest from byte 7,904: bytes 7904-19999, that is 20,000 − 7,904 = 12,096 bytes.
    const QByteArray rest = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 7904-19999/20000\r\n";
    if (second == u"rest")
        server.answer(kInstallerPath, RawReply::of(rest + validator + "\r\nContent-Length: 12096\r\n\r\n" + body.mid(7904)));
    else if (second == u"rest chunked")
        server.answer(kInstallerPath, RawReply::of(rest + validator + "\r\nTransfer-Encoding: chunked\r\n\r\n2f40\r\n"
                                                   + body.mid(7904) + "\r\n0\r\n\r\n"));
    else if (startsOver)
        server.answer(kInstallerPath,
                      QList<RawReply>{RawReply::of(rest + (second == u"rest of v2" ? otherValidator + "\r\n" : QByteArray())
                                                   + "Content-Length: 12096\r\n\r\n" + changed.mid(7904)),
                                      RawReply::of(okHead(20000).chopped(2) + otherValidator + "\r\n\r\n" + changed)});
    else
        server.answer(kInstallerPath, RawReply::ok(body));
    // Counted before the second download, so only its requests are compared.
    const qsizetype asked = server.requests.size();
    const Reported reported(downloader);
    QVERIFY2(downloadToEnd(downloader, address, destination), qPrintable(reported.errors.join(u" | ")));
    QCOMPARE(reported.events, events);
    QCOMPARE(reported.errors, QStringList());
    QCOMPARE(reported.progress.last(), u"100"_s);
    QVERIFY2(server.requests.last().contains("\r\n" + range), server.requests.last());
    // Starting over takes a second request: the rejected range, then one from byte 0.
    QCOMPARE(server.requests.size() - asked, startsOver ? 2 : 1);
    if (startsOver)
        QVERIFY2(!server.requests.last().contains("If-Range"), server.requests.last());
    QCOMPARE(filesIn(folder.path()), QStringList{u"setup-TARVO.exe"_s});
    // Starting over takes the changed file whole; the other rows end with the original body.
    QCOMPARE(folder.read(u"setup-TARVO.exe"_s), startsOver ? changed : body);
}

// ---- the downloader and the update check against nginx ----

void OnlineTest::realServerBehindARedirectToHttps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // empty: the file arrives; %1: the address
    QTest::newRow("with a length") << u"/Soft/TARVO/setup-TARVO.exe"_s << QString();
    QTest::newRow("chunked") << u"/chunked/setup-TARVO.exe"_s << QString();
    QTest::newRow("not there") << u"/Soft/TARVO/none.exe"_s << u"The file, \"%1\" was not found!"_s;
    // Passed on from a server that announces more than it sends.
    QTest::newRow("a lying length") << u"/lying/setup-TARVO.exe"_s << u"The connection with the server was reset."_s;
    // "/loop" redirects to itself; a trailing "*" means only the start of the message is fixed,
    // and it must end with " occurred.".
    QTest::newRow("redirected without end") << u"/loop"_s << u"Error: *"_s;
    // Redirected from HTTPS back to plain HTTP, on a port where nothing is expected to answer.
    QTest::newRow("redirected back to http") << u"/downgrade"_s << u"Error: *"_s;
}

void OnlineTest::realServerBehindARedirectToHttps()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    if (!NginxServer::available())
        QSKIP("nginx is not installed (scripts/install-deps.sh installs it)");
    // Proxied by nginx under /lying/: it announces 300,000 bytes, sends 200,000 and closes.
    RawHttpServer liar;
    liar.answer("/lying/setup-TARVO.exe", RawReply::of(okHead(300000) + bytes(200000)));
    const NginxServer nginx("    location /loop { return 302 /loop; }\n"
                            "    location /downgrade { return 302 http://127.0.0.1:1/x; }\n"
                            "    location /lying/ { proxy_pass " + liar.site().toUtf8() + "; }\n");
    QVERIFY(nginx.running());
    const QByteArray installer = bytes(300000);
    nginx.publish(u"/Soft/TARVO/setup-TARVO.exe"_s, installer);
    nginx.publish(u"/chunked/setup-TARVO.exe"_s, installer);
    // A number above the program's own version, so the check below reports Newer.
    nginx.publish(u"/Soft/TARVO/LastVersion.txt"_s, "246\n");
    nginx.publish(u"/empty/LastVersion.txt"_s, "");

    // The update check behind the same redirect: a number, and an empty file that is none.
    VersionCheck check;
    check.start(QUrl(nginx.url(u"/Soft/TARVO/LastVersion.txt"_s)), 10000);
    QCOMPARE(int(check.wait().outcome), int(VersionCheckResult::Outcome::Newer));
    QCOMPARE(check.result().latest, 246.0);
    check.start(QUrl(nginx.url(u"/empty/LastVersion.txt"_s)), 10000);
    QCOMPARE(int(check.wait().outcome), int(VersionCheckResult::Outcome::Unread));

    TestFolder folder;
    const QString address = nginx.url(path);
    // Addresses such as /loop give no file name, so a fixed one is used.
    const QString destination = folder.filePath(GetFileName(address).isEmpty() ? u"x"_s : GetFileName(address));
    FileDownloader downloader;
    const Reported reported(downloader);
    const bool complete = downloadToEnd(downloader, address, destination);
    QVERIFY2(complete == error.isEmpty(), qPrintable(reported.errors.join(u" | ")));
    if (error.isEmpty()) {
        QCOMPARE(reported.errors, QStringList());
        QCOMPARE(reported.progress.last(), u"100"_s);
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(destination).fileName()});
        QCOMPARE(folder.read(QFileInfo(destination).fileName()), installer);
        // The log ends with a newline, so its last entry is empty: the answer is the second to
        // last and the 301 on the plain side the one before it.
        const QList<QByteArray> log = nginx.log();
        QVERIFY2(log.value(log.size() - 3).startsWith(path.toUtf8() + " 301 "), log.value(log.size() - 3));
        const QByteArray answered = log.value(log.size() - 2);
        QVERIFY2(answered.startsWith(path.toUtf8() + " 200 ") || answered.startsWith(path.toUtf8() + " 206 "), answered);
        // Only the /chunked/ location's answer has "chunked" in its last field.
        QCOMPARE(answered.endsWith(" chunked"), path.startsWith(u"/chunked/"));
    } else {
        QCOMPARE(reported.errors.size(), 1);
        if (error.endsWith(u'*'))
            QVERIFY2(reported.errors.first().startsWith(error.chopped(1)) && reported.errors.first().endsWith(u" occurred."),
                     qPrintable(reported.errors.first()));
        else
            QCOMPARE(reported.errors.first(), error.contains(u"%1") ? error.arg(address) : error);
        QCOMPARE(filesIn(folder.path()), QStringList());
    }
}

void OnlineTest::realServerResumesACutDownload()
{
    if (!NginxServer::available())
        QSKIP("nginx is not installed (scripts/install-deps.sh installs it)");
    // At 256 KB/s, a file of 256 KiB takes about a second, long enough to cancel partway.
    const NginxServer nginx("    location /slow/ { limit_rate 256k; }\n");
    QVERIFY(nginx.running());
    const QByteArray installer = bytes(256 * 1024);
    nginx.publish(u"/slow/setup-TARVO.exe"_s, installer);
    TestFolder folder;
    const QString address = nginx.url(u"/slow/setup-TARVO.exe"_s);
    const QString destination = folder.filePath(u"setup-TARVO.exe"_s);

    // Cut by the user a quarter of the way.
    FileDownloader downloader;
    {
        QObject cutting;
        // Cancels at the first percentage of 25 or more; more may arrive before the transfer
        // stops, so the bounds below are a fifth and a half.
        connect(&downloader, &FileDownloader::DownloadProgress, &cutting, [&downloader](const QString &percent) {
            if (percent.toInt() >= 25)
                downloader.Cancel();
        });
        QVERIFY(!downloadToEnd(downloader, address, destination));
    }
    QCOMPARE(filesIn(folder.path()).size(), 2); // the part and its validator
    const qint64 kept = QFileInfo(folder.filePath(filesIn(folder.path()).first())).size();
    QVERIFY2(kept >= installer.size() / 5 && kept < installer.size() / 2, QByteArray::number(kept));

    const Reported reported(downloader);
    QVERIFY(downloadToEnd(downloader, address, destination));
    QCOMPARE(reported.events, QStringList{u"Resuming download"_s});
    QCOMPARE(filesIn(folder.path()), QStringList{u"setup-TARVO.exe"_s});
    QCOMPARE(folder.read(u"setup-TARVO.exe"_s), installer);

    // Only the rest went over the wire: from the back-off before what was kept.
    const QList<QByteArray> fields = nginx.log().value(nginx.log().size() - 2).split(' ');
    QCOMPARE(fields.value(1), QByteArray("206"));
    // The request goes back 4,096 bytes from what was kept, never below byte 0.
    const qint64 from = qMax<qint64>(0, kept - 4096);
    QCOMPARE(fields.value(3), "\"bytes=" + QByteArray::number(from) + "-\"");
    const qint64 sent = fields.value(2).toLongLong();
    // Bytes sent include the response headers: more than the body from "from" to the end, but by
    // less than 1,024.
    QVERIFY2(sent > installer.size() - from && sent < installer.size() - from + 1024, fields.value(2));
}

void OnlineTest::fileNameFromAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    // The rows expect a name only for lower-case http or https addresses whose last part holds a
    // dot that is not its last character.
    QTest::newRow("installer") << u"http://www.velmar.example/Soft/TARVO/setup-TARVO.exe"_s << u"setup-TARVO.exe"_s;
    QTest::newRow("https") << u"https://www.velmar.example/Soft/TARVO/setup-TARVO.exe"_s << u"setup-TARVO.exe"_s;
    QTest::newRow("bare https") << u"https://"_s << QString();
    QTest::newRow("other scheme") << u"ftp://host/a.exe"_s << QString();
    QTest::newRow("scheme in capitals") << u"HTTP://host/a.exe"_s << QString();
    QTest::newRow("bare scheme") << u"http://"_s << QString();
    QTest::newRow("host without a dot") << u"http://host"_s << QString();
    // With no path, a host with dots in it is itself the last part and becomes the name.
    QTest::newRow("host alone is the last part") << u"http://www.host.example"_s << u"www.host.example"_s;
    QTest::newRow("folder") << u"http://host/Soft/"_s << QString();
    QTest::newRow("dot only at the end") << u"http://host/file."_s << QString();
    QTest::newRow("two dots") << u"http://host/a.tar.gz"_s << u"a.tar.gz"_s;
}

void OnlineTest::fileNameFromAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(GetFileName(address), name);
}

void OnlineTest::percentageRoundsHalvesToEven_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("percent");
    QTest::newRow("512 of 1024") << qint64(512) << qint64(1024) << 50;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 12.5 gives 12, 37.5 gives
    // 38.
    QTest::newRow("5 of 200 (2.5)") << qint64(5) << qint64(200) << 2;
    QTest::newRow("7 of 200 (3.5)") << qint64(7) << qint64(200) << 4;
    QTest::newRow("1 of 8 (12.5)") << qint64(1) << qint64(8) << 12;
    QTest::newRow("3 of 8 (37.5)") << qint64(3) << qint64(8) << 38;
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 67;
    QTest::newRow("all") << qint64(1024) << qint64(1024) << 100;
    // Counts past 32 bits: 5,000,000,000 of 6,000,000,000 is 83.33, so 83.
    QTest::newRow("5 GB of 6 GB") << Q_INT64_C(5000000000) << Q_INT64_C(6000000000) << 83;
}

void OnlineTest::percentageRoundsHalvesToEven()
{
    QFETCH(qint64, received);
    QFETCH(qint64, expected);
    QFETCH(int, percent);
    QCOMPARE(percentDone(received, expected), percent);
}

// ---- the installer's signature ----

void OnlineTest::signatureVerifies_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("verified");
    QTest::newRow("good") << u""_s << true;
    QTest::newRow("installer tampered") << u"file"_s << false;
    QTest::newRow("signature tampered") << u"signature"_s << false;
    QTest::newRow("another maker's key") << u"key"_s << false;
    QTest::newRow("signature cut short") << u"short"_s << false;
    QTest::newRow("no key built in") << u"no key"_s << false;
}

void OnlineTest::signatureVerifies()
{
    QFETCH(QString, change);
    QFETCH(bool, verified);
    TestFolder folder;
    const KeyPair keys;
    QByteArray installer = bytes(70000);
    QByteArray signature = keys.sign(installer);
    QByteArray key = keys.publicKey;
    // Each change alters one thing: one bit of the installer or of the signature, the key, the
    // signature's length, or no key at all.
    if (change == u"file")
        installer[50000] = char(installer.at(50000) ^ 1);
    else if (change == u"signature")
        signature[10] = char(signature.at(10) ^ 1);
    else if (change == u"key")
        key = KeyPair().publicKey;
    else if (change == u"short")
        signature.chop(1);
    else if (change == u"no key")
        key.clear();
    folder.write(u"setup-TARVO.exe"_s, installer);
    QString problem;
    QCOMPARE(InstallerSignature::verify(folder.filePath(u"setup-TARVO.exe"_s), signature, key, &problem), verified);
    // The problem text is filled exactly when verification fails.
    QCOMPARE(problem.isEmpty(), verified);
}

void OnlineTest::signingToolMakesSignaturesTheProgramAccepts()
{
    TestFolder folder;
    QProcess openssl;
    // An Ed25519 key in the form the signing tool takes; without openssl support the test is
    // skipped, not failed.
    openssl.start(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, folder.filePath(u"maker.pem"_s)});
    if (!openssl.waitForFinished() || openssl.exitCode() != 0)
        QSKIP("openssl cannot make an Ed25519 key here (scripts/install-deps.sh installs it)");
    folder.write(u"setup-TARVO.exe"_s, bytes(5000));

    QProcess tool;
    tool.start(u"bash"_s, {QStringLiteral(VELMAR_SOURCE_DIR "/tools/sign-installer.sh"), folder.filePath(u"maker.pem"_s),
                           folder.filePath(u"setup-TARVO.exe"_s)});
    QVERIFY(tool.waitForFinished());
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError());
    // The tool prints the public key in hexadecimal on standard output and writes the signature
    // beside the installer as ".sig".
    const QByteArray publicKey = QByteArray::fromHex(tool.readAllStandardOutput().trimmed());
    QCOMPARE(publicKey.size(), InstallerSignature::kPublicKeyBytes);
    QString problem;
    QVERIFY2(InstallerSignature::verify(folder.filePath(u"setup-TARVO.exe"_s), folder.read(u"setup-TARVO.exe.sig"_s),
                                        publicKey, &problem),
             qPrintable(problem));
}

// ---- the update check ----

void OnlineTest::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("verdict"); // "newer", "not newer", or "unread": no number in it
    // The rows expect: leading blanks skipped, blanks inside a number ignored, a carriage return
    // or any text ending it, and "2.46" read as a number far below 245.
    QTest::newRow("246") << u"246"_s << u"newer"_s;
    QTest::newRow("245") << u"245"_s << u"not newer"_s;
    QTest::newRow("244") << u"244"_s << u"not newer"_s;
    QTest::newRow("3") << u"3"_s << u"not newer"_s;
    QTest::newRow("2.46") << u"2.46"_s << u"not newer"_s;
    QTest::newRow("0") << u"0"_s << u"not newer"_s;
    QTest::newRow("300 abc") << u"300 abc"_s << u"newer"_s;
    QTest::newRow("blanks and a line end") << u" \t\n246\r\n"_s << u"newer"_s;
    QTest::newRow("blanks inside") << u"2 4\t6"_s << u"newer"_s;
    QTest::newRow("sign and point") << u"+ .5"_s << u"not newer"_s;
    QTest::newRow("carriage return ends it") << u"24\r6"_s << u"not newer"_s;
    QTest::newRow("empty") << QString() << u"unread"_s;
    QTest::newRow("blanks only") << u" \n\t"_s << u"unread"_s;
    QTest::newRow("not a number") << u"version 300"_s << u"unread"_s;
    QTest::newRow("carriage return first") << u"\r246"_s << u"unread"_s;
    QTest::newRow("two signs") << u"--246"_s << u"unread"_s;
    QTest::newRow("an error page") << u"<html>404</html>"_s << u"unread"_s;
}

void OnlineTest::versionNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, verdict);
    // The program's own version, against which every row's verdict is judged.
    QCOMPARE(UpdateVersion::own(), 245);
    const std::optional<double> published = UpdateVersion::published(text);
    QCOMPARE(published ? (UpdateVersion::isNewer(*published) ? u"newer"_s : u"not newer"_s) : u"unread"_s, verdict);
}

void OnlineTest::backgroundCheckShowsTheNewVersionPanel_data()
{
    QTest::addColumn<QByteArray>("published"); // null: the server has no version file
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer") << QByteArray("246\r\n") << true << true;
    QTest::newRow("the same") << QByteArray("245") << true << false;
    QTest::newRow("not connected") << QByteArray("246") << false << false;
    // With no version file published, the raw server answers 404 by default.
    QTest::newRow("no version file") << QByteArray() << true << false;
}

void OnlineTest::backgroundCheckShowsTheNewVersionPanel()
{
    QFETCH(QByteArray, published);
    QFETCH(bool, connected);
    QFETCH(bool, shown);
    OnlineFixture f;
    if (!published.isNull())
        f.publishVersion(published);
    // A stub for the connection test; when it returns false, no request may reach the server.
    f.online.connected = [connected] { return connected; };
    QVERIFY(f.window->startUp());
    f.window->show();
    // The window's background check timer, armed by startUp with its ten seconds.
    auto *timer = f.window->findChild<QTimer *>(u"Timer3"_s);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->start(1); // its ten seconds, shortened

    QVERIFY(fired.wait());
    // It fires once per start and does not repeat.
    QVERIFY(!timer->isActive()); // once per start
    // The check is done when its fetch has gone.
    QTRY_VERIFY(!f.window->findChild<VersionCheck *>());
    QWidget *panel = f.control("Frame2");
    QCOMPARE(panel->isVisible(), shown);
    if (shown) {
        QCOMPARE(f.control<QLabel>("Label3")->text(), u"آپديت جديد نرم افزار"_s);
        f.control<QPushButton>("Command13")->click();
        QVERIFY(panel->isHidden());
    }
    // One request when connected, and none otherwise.
    QCOMPARE(f.server.requests.size(), connected ? 1 : 0);
    QVERIFY(f.dialogs.shown.isEmpty()); // the background check never speaks
}

void OnlineTest::updateScreenTellsWhatItFound_data()
{
    QTest::addColumn<RawReply>("versionFile");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const QString unread = u"شماره آخرين ورژن از سايت خوانده نشد؛ اتصال به اينترنت را بررسي کنيد و دوباره امتحان کنيد."_s;
    QTest::newRow("not connected") << RawReply::ok("246") << false << u"ارتباط شما با اينترنت برقرار نمي باشد "_s
                                   << u"پيام"_s;
    QTest::newRow("latest") << RawReply::ok("245") << true << u"شما آخرين ورژن نرم افزار را داريد  "_s << u"پيام"_s;
    QTest::newRow("version file missing") << RawReply::of(okHead(0, "404 Not Found")) << true << unread << u"خطا"_s;
    // None of these is "you have the latest version".
    QTest::newRow("empty version file") << RawReply::ok("") << true << unread << u"خطا"_s;
    QTest::newRow("no number in it") << RawReply::ok("<html>maintenance</html>") << true << unread << u"خطا"_s;
    // Five bytes announced but two sent: a cut version file counts as unread, not as the latest
    // version.
    QTest::newRow("cut short") << RawReply::of(okHead(5) + "24") << true << unread << u"خطا"_s;
    // A two-digit status is no status, so even "246" behind it is unread.
    QTest::newRow("status of two digits") << RawReply::ok("246").withStatus("20 OK") << true << unread << u"خطا"_s;
}

void OnlineTest::updateScreenTellsWhatItFound()
{
    QFETCH(RawReply, versionFile);
    QFETCH(bool, connected);
    QFETCH(QString, message);
    QFETCH(QString, title);
    OnlineFixture f;
    f.server.answer(kVersionPath, versionFile);
    f.online.connected = [connected] { return connected; };
    QVERIFY(f.window->startUp());

    UpdateScreen update(f.context, f.window);
    QCOMPARE(update.windowTitle(), u"VELMAR - V: 2.45"_s);
    QCOMPARE(f.control<QLabel>("SkinLabel9")->text(), update.findChild<QLabel *>(u"Label1"_s)->text());
    update.findChild<QPushButton *>(u"Command1"_s)->click();
    QTRY_COMPARE(f.dialogs.shown.size(), 1);
    // Only the message's first line is compared.
    QCOMPARE(f.dialogs.last()->text.section(u'\n', 0, 0), message);
    QCOMPARE(f.dialogs.last()->title, title);
    QCOMPARE(update.windowTitle(), u"VELMAR - V: 2.45"_s);
    // The screen stays open after the message, with its button enabled for another try.
    QCOMPARE(update.result(), int(QDialog::Rejected)); // still open, nothing to download
    QVERIFY(update.findChild<QPushButton *>(u"Command1"_s)->isEnabled());
}

void OnlineTest::updateFromTheMenuStartsOnlyASignedInstaller_data()
{
    QTest::addColumn<bool>("tampered");
    QTest::newRow("signed") << false;
    QTest::newRow("tampered") << true;
}

// The whole road: update button, check, download with a moving bar, signature, installer.
void OnlineTest::updateFromTheMenuStartsOnlyASignedInstaller()
{
    QFETCH(bool, tampered);
    OnlineFixture f;
    const QByteArray installer = bytes(5000);
    QByteArray served = installer;
    // The served bytes differ from the ones signed, as if changed on the way.
    if (tampered)
        served[100] = 'X'; // changed on its way
    f.publishVersion("246");
    f.publishInstaller(served, f.keys.sign(installer));
    QVERIFY(f.window->startUp());
    f.window->show();

    QStringList screens;
    QList<int> barWidths;
    std::optional<ModalStep> download;
    // The first modal screen is the update screen; pressing its button closes it and the download
    // screen opens after it.
    const ModalStep check(0, [&](QWidget *modal) {
        if (!modal)
            return;
        screens << modal->objectName();
        // Armed now: the download screen opens once the update screen has closed.
        download.emplace(1000, [&](QWidget *progress) {
            if (!progress)
                return;
            screens << progress->objectName();
            auto *bar = progress->findChild<QFrame *>(u"I1"_s);
            connect(progress->findChild<FileDownloader *>(), &FileDownloader::DownloadProgress, bar,
                    [&barWidths, bar] { barWidths << bar->width(); });
            progress->findChild<QPushButton *>(u"cmdUpdate"_s)->click();
            // The window stays live while the installer comes and its signature is checked.
            QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.shown.isEmpty(); }, 20000));
            progress->close();
        });
        modal->findChild<QPushButton *>(u"Command1"_s)->click();
    });
    // A screen left open fails the test instead of hanging it.
    const ModalStep rescue(30000, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    f.control<QPushButton>("Cmdupdate")->click();

    QVERIFY(check.ran());
    QVERIFY(download && download->ran());
    QCOMPARE(screens, (QStringList{u"FrmUpdate"_s, u"Progress"_s}));
    // 5,000 bytes are four whole 1,024-byte chunks and a last one of 904.
    QCOMPARE(barWidths.size(), 6); // five chunks and the empty one that ends the reading
    QVERIFY(barWidths.first() > 0 && barWidths.first() < barWidths.at(2));
    QCOMPARE(barWidths.last(), 447); // 6700 twips: the whole box

    // Success is told only of an installer whose signature verified.
    QCOMPARE(f.dialogs.shown.size(), 1);
    if (tampered) {
        QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
        QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Critical);
        // A tampered installer is neither started nor left on disk.
        QVERIFY(f.dialogs.startedPrograms.isEmpty());
        QVERIFY(!f.dialogs.endedWith);
        QVERIFY(!QFile::exists(f.installerFile()));
    } else {
        QCOMPARE(f.dialogs.shown.first().text, u"دانلود فايل با موفقيت به پايان رسيد "_s);
        QCOMPARE(f.dialogs.shown.first().title, u"Success"_s);
        QCOMPARE(f.dialogs.startedPrograms.size(), 1);
        QCOMPARE(f.dialogs.startedPrograms.first().first, f.installerFile());
        // After starting the installer, the program ends with status 0.
        QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
        QCOMPARE(f.folder.read(u"setup-TARVO.exe"_s), installer);
        // The verified installer is made executable for its owner.
        QVERIFY(QFile::permissions(f.installerFile()) & QFile::ExeOwner);
    }
}

void OnlineTest::downloadScreenShowsProgressAndCancels()
{
    OnlineFixture f;
    // The first 1,024 bytes come at once and the rest after 3 s, so the cancel lands mid-transfer.
    f.server.answer(kInstallerPath, RawReply{{{okHead(3000) + bytes(1024), 0}, {bytes(1976), 3000}}, true});
    QVERIFY(f.window->startUp());
    Progress progress(f.context, f.window);
    QCOMPARE(progress.windowTitle(), u"Downloading File ... "_s);
    QCOMPARE(progress.destination(), f.installerFile());
    // The destination's text field is hidden on this screen.
    QVERIFY(progress.findChild<QLineEdit *>(u"Text"_s)->isHidden());
    auto *button = progress.findChild<QPushButton *>(u"cmdUpdate"_s);
    auto *percentage = progress.findChild<QLabel *>(u"SkinLabel4"_s);
    auto *bar = progress.findChild<QFrame *>(u"I1"_s);
    QCOMPARE(button->text(), u"دانلود"_s);
    QCOMPARE(bar->width(), 0);

    // The cancel caption while it runs; pressed after the first chunk.
    QString captionWhileRunning;
    // Records the caption at each progress and presses the button once it reads as cancel, i.e.
    // after the first chunk.
    connect(progress.findChild<FileDownloader *>(), &FileDownloader::DownloadProgress, button, [&] {
        captionWhileRunning = button->text();
        if (captionWhileRunning == u"انصراف")
            button->click();
    });
    button->click();
    QTRY_VERIFY(!progress.findChild<FileDownloader *>()->isRunning());
    QCOMPARE(captionWhileRunning, u"انصراف"_s);
    QCOMPARE(button->text(), u"دانلود"_s);
    QCOMPARE(percentage->text(), u"34%"_s);
    // 67 twips per percent, a hundredth of the 6,700-twip box: 34% gives 2,278 twips.
    QCOMPARE(bar->width(), Twips::toPixels(34 * 67));
    QVERIFY(f.dialogs.shown.isEmpty()); // a cancel says nothing
    // A cancelled download leaves nothing under the installer's name.
    QVERIFY(!QFile::exists(f.installerFile()));
    QVERIFY(f.dialogs.startedPrograms.isEmpty());

    // The one-second timer shows the latest percentage.
    percentage->clear();
    QTRY_COMPARE_WITH_TIMEOUT(percentage->text(), u"34%"_s, 3000);
}

void OnlineTest::downloadScreenReportsErrors()
{
    OnlineFixture f;
    // A 503 with no length and no body.
    f.server.answer(kInstallerPath, RawReply::of("HTTP/1.1 503 Service Unavailable\r\n\r\n"));
    QVERIFY(f.window->startUp());
    Progress progress(f.context, f.window);
    auto *button = progress.findChild<QPushButton *>(u"cmdUpdate"_s);
    button->click();
    QTRY_COMPARE(f.dialogs.shown.size(), 1);
    // The downloader's carriage returns are shown as line feeds.
    QCOMPARE(f.dialogs.last()->text, u"The server returned the following response:\n\nHTTP/1.1 503 Service Unavailable\n"_s);
    QCOMPARE(f.dialogs.last()->title, u"Error"_s);
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Critical);
    QCOMPARE(button->text(), u"دانلود"_s);
    QVERIFY(f.dialogs.startedPrograms.isEmpty());
}

// ---- about and introduction ----

void OnlineTest::creditsScrollAndRepeat()
{
    const WebAddresses web;
    const QStringList slots = AboutCredits().creditSlots(web);
    // Eleven slots: a heading and the program's name first, six filled slots after them, and the
    // rest.
    QCOMPARE(slots.size(), 11);
    QCOMPARE(slots.at(0), u"نام نرم افزار:"_s);
    QCOMPARE(slots.at(1), u" نرم افزار پرسشنامه شخصيتي پنج عاملي VELMAR فرم کوتاه "_s);
    for (int slot = 2; slot < 8; ++slot)
        QVERIFY(!slots.at(slot).isEmpty());
    // The defaults name no one: reserved example values.
    QVERIFY(AboutCredits().email.endsWith(u".example"_s));

    CreditScroll scroll(slots, About::kHeightTwips);
    QCOMPARE(scroll.text(0), slots.at(0));
    QCOMPARE(scroll.text(3), slots.at(3));
    // In the first 62 ticks, no label is recycled.
    for (int tick = 1; tick <= 62; ++tick)
        scroll.tick();
    QCOMPARE(scroll.text(0), slots.at(0));
    scroll.tick(); // the 63rd: Label1 re-enters at 5700 with slot 5, then climbs with the rest
    QCOMPARE(scroll.text(0), slots.at(4));
    QCOMPARE(scroll.top(0), 5700 - 15);

    // Recycled in turn: slots 6, 7, 8, one empty slot, then slot 1 again.
    QStringList recycled{scroll.text(0)};
    QList<int> tops{scroll.top(0), scroll.top(1), scroll.top(2), scroll.top(3)};
    // A label whose top rose since the last tick has jumped to the bottom and taken a new text,
    // which is recorded until seven texts are known.
    while (recycled.size() < 7) {
        scroll.tick();
        for (int label = 0; label < CreditScroll::kLabels; ++label) {
            if (scroll.top(label) > tops.at(label))
                recycled << scroll.text(label);
            tops[label] = scroll.top(label);
        }
    }
    QCOMPARE(recycled, (QStringList{slots.at(4), slots.at(5), slots.at(6), slots.at(7), QString(), slots.at(0),
                                    slots.at(1)}));
}

void OnlineTest::bannerClosesUpIntoTheSentence()
{
    TestFolder folder;
    // The double space in bannerName comes out as one in the finished sentence.
    folder.write(AboutCredits::settingsFileName(), "bannerName=Jane  Q Example\nauthor=نمونه\n");
    const AboutCredits credits = AboutCredits::load(folder.path());
    QCOMPARE(credits.author, u"نمونه"_s);
    QCOMPARE(credits.email, AboutCredits().email); // unset keys keep their defaults
    // The banner starts spread out with dots and spaces between the letters and closes up tick by
    // tick.
    QVERIFY(credits.bannerText().startsWith(u"T   h   i   s   .P   r"_s));

    BannerAnimation banner(credits.bannerText());
    // 1,000 ticks are far more than the closing up needs.
    for (int tick = 0; tick < 1000; ++tick)
        banner.tick();
    QCOMPARE(banner.text(), u"This Program Is Created By Jane Q Example"_s);
    for (int tick = 0; tick < 100; ++tick)
        banner.tick();
    QCOMPARE(banner.text(), u"This Program Is Created By Jane Q Example"_s); // and stays so
    QCOMPARE(AboutCredits().bannerSentence(), u"This Program Is Created By Example Maker"_s);
}

void OnlineTest::aboutScreenAnimatesAndClosesWithEscape()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();

    QString firstLabel, banner;
    int bannerTicks = 0;
    const ModalStep look(0, [&](QWidget *about) {
        auto *label1 = about->findChild<QLabel *>(u"Label1"_s);
        auto *scroll = about->findChild<QTimer *>(u"Timer10"_s);
        QCOMPARE(scroll->interval(), 55);
        QCOMPARE(about->findChild<QTimer *>(u"Timer1"_s)->interval(), 700);
        auto *closeUp = about->findChild<QTimer *>(u"Timer3"_s);
        QCOMPARE(closeUp->interval(), 1);
        // The timers are stopped and their timeout signals are emitted by hand, so the screen
        // moves exactly as many steps as the test counts.
        scroll->stop();
        for (int tick = 0; tick < 63; ++tick)
            QMetaObject::invokeMethod(scroll, "timeout");
        firstLabel = label1->text();
        // After 63 steps, the first label has re-entered at the bottom and moved one step up.
        QCOMPARE(label1->y(), Twips::toPixels(5700 - 15));
        auto *text1 = about->findChild<QLineEdit *>(u"Text1"_s);
        closeUp->stop();
        // Steps until no dot is left, with 1,000 steps as the limit.
        while (bannerTicks < 1000 && text1->text().contains(u'.')) {
            QMetaObject::invokeMethod(closeUp, "timeout");
            ++bannerTicks;
        }
        banner = text1->text();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    const ModalStep rescue(10000, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    f.control<QPushButton>("Command12")->click();
    QVERIFY(look.ran());
    // After 63 steps, the first label shows slot 4 of the credits.
    QCOMPARE(firstLabel, AboutCredits().creditSlots(f.web).at(4));
    QCOMPARE(banner, AboutCredits().bannerSentence());
    QVERIFY(!QApplication::activeModalWidget());
}

void OnlineTest::introductionOpensFromTheMenu()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    QHash<QString, QString> texts;
    const ModalStep look(0, [&](QWidget *introduction) {
        // The texts are read while the screen is open, and Escape then closes it.
        for (const char *name : {"SkinLabel1", "SkinLabel2", "SkinLabel4", "SkinLabel5"})
            texts.insert(QString::fromLatin1(name), introduction->findChild<QLabel *>(QString::fromLatin1(name))->text());
        QTest::keyClick(introduction, Qt::Key_Escape);
    });
    const ModalStep rescue(10000, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    f.control<QPushButton>("Command11")->click();
    QVERIFY(look.ran());
    QCOMPARE(texts.value(u"SkinLabel2"_s), u" پرسشنامه شخصيتي پنج عاملي زپ فرم کوتاه"_s);
    QCOMPARE(texts.value(u"SkinLabel4"_s),
             u"پنج عامل اصلي شخصيت عبارتند از: روان نژندي، برونگرايي، انعطاف پذيري، دلپذير بودن، مسئوليت پذيري و باوجدان بودن"_s);
    QVERIFY(texts.value(u"SkinLabel5"_s).startsWith(u"نحوه تكميل پاسخنامه در اين پرسشنامه انتظار بر اين است كه به تمام سؤالات پاسخ داده شود  در"_s));
    QVERIFY(texts.value(u"SkinLabel5"_s).endsWith(u"از پاسخ خنثي استفاده كند "_s));
    const QString reliability = texts.value(u"SkinLabel1"_s);
    QVERIFY(reliability.startsWith(u"اعتبار و روايي"_s));
    // Figures the reliability text must contain, checked one by one so a failure names the missing
    // one.
    for (const QString &figure : {u"1380"_s, u"2000"_s, u"56/0"_s, u"87/0"_s, u"86/0"_s, u"73/0"_s, u"68/0"_s,
                                  u"66/0"_s, u"45/0"_s, u"(S)"_s, u"(R)"_s})
        QVERIFY2(reliability.contains(figure), qPrintable(figure));
    QVERIFY(!QApplication::activeModalWidget());
}

// ---- velmar-cli ----

void OnlineTest::cliChecksForUpdates()
{
    RawHttpServer server;
    server.answer("/Soft/TARVO/LastVersion.txt", RawReply::ok("246\r\n"));
    TestFolder folder;
    folder.write(WebAddresses::settingsFileName(), "site=" + server.site().toUtf8() + "\n");

    // Only the settings file is in the data folder: checking for updates needs no database.
    CliRun run = runCli({u"--data"_s, folder.path(), u"check-update"_s, u"--json"_s});
    QCOMPARE(run.status, 0);
    const QJsonObject answer = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(answer.value(u"own"_s).toInt(), 245);
    QCOMPARE(answer.value(u"latest"_s).toDouble(), 246.0);
    QCOMPARE(answer.value(u"newer"_s).toBool(), true);
    // Nothing is created there either.
    QVERIFY(!QFile::exists(folder.filePath(u"DBTARVO.mdb"_s))); // no data needed

    // 2.46 is no newer than 245, so the tool prints the up-to-date message.
    server.answer("/Soft/TARVO/LastVersion.txt", RawReply::ok("2.46"));
    run = runCli({u"--data"_s, folder.path(), u"check-update"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"شما آخرين ورژن نرم افزار را داريد  \n"_s);

    // A 404, an empty file and a bare line end are all unread: status 3, nothing on standard
    // output, the message on standard error.
    for (const RawReply &unread : {RawReply::of(okHead(0, "404 Not Found")), RawReply::ok(""), RawReply::ok("\r\n")}) {
        server.answer("/Soft/TARVO/LastVersion.txt", unread);
        run = runCli({u"--data"_s, folder.path(), u"check-update"_s, u"--json"_s});
        QCOMPARE(run.status, 3);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith(u"شماره آخرين ورژن از سايت خوانده نشد"_s));
    }
}

void OnlineTest::cliDownloads()
{
    RawHttpServer server;
    server.answer("/ok.bin", RawReply::ok(bytes(3000)));
    server.answer("/cut.bin", RawReply::of(okHead(3000) + bytes(2000)));
    TestFolder folder;

    // The destination's folder "new" does not exist yet and is made by the download.
    CliRun run = runCli({u"download"_s, server.url(u"/ok.bin"_s), folder.filePath(u"new/ok.bin"_s)});
    QCOMPARE(run.status, 0);
    QCOMPARE(folder.read(u"new/ok.bin"_s), bytes(3000));
    QVERIFY(run.err.contains(u"Getting file information\n"_s));
    QVERIFY(run.err.contains(u"34%\n68%\n100%\n"_s)); // each percentage once

    run = runCli({u"download"_s, server.url(u"/cut.bin"_s), folder.filePath(u"cut.bin"_s)});
    // Status 1 for a failed download; both failures leave nothing behind.
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.contains(u"The connection with the server was reset.\n"_s));
    run = runCli({u"download"_s, server.url(u"/missing.bin"_s), folder.filePath(u"missing.bin"_s)});
    QCOMPARE(run.status, 1);
    QVERIFY(run.err.contains(u"was not found!"_s));
    QCOMPARE(filesIn(folder.path()), QStringList{});
    // With no destination given, the tool stops with status 2.
    QCOMPARE(runCli({u"download"_s, server.url(u"/ok.bin"_s)}).status, 2);

    // The help tells what an interrupted download leaves and why, and when a slow one ends.
    const QString help = runCli({u"download"_s, u"--help"_s}).out.simplified();
    QVERIFY2(help.contains(u"FILE.part-… is kept so that the next download can resume"_s), qPrintable(help));
    QVERIFY2(help.contains(u"fewer than 1,024 bytes in 30 s"_s), qPrintable(help));
    QVERIFY2(!help.contains(u"no partial file"_s), qPrintable(help));
}

void OnlineTest::cliDownloadStopsOnASignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("status");
    // The exit status is 128 plus the signal number: SIGTERM is 15, giving 143, and SIGINT is 2,
    // giving 130.
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
}

void OnlineTest::cliDownloadStopsOnASignal()
{
    QFETCH(int, signalNumber);
    QFETCH(int, status);
    RawHttpServer server;
    // A third of the file, then nothing for longer than the test runs.
    server.answer("/slow.bin", RawReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 3072\r\nETag: \"s\"\r\n\r\n" + bytes(1024), 0},
                                         {bytes(2048), 60000}},
                                        true});
    TestFolder folder;
    // An older file under the destination's name, which the interrupted download must leave as it
    // was.
    folder.write(u"slow.bin"_s, "an older file of that name");

    QProcess process;
    process.start(QStringLiteral(VELMAR_CLI_PATH), {u"download"_s, server.url(u"/slow.bin"_s), folder.filePath(u"slow.bin"_s)});
    QByteArray said;
    // Reads standard error until 33% appears, so the signal arrives mid-transfer.
    QVERIFY(QTest::qWaitFor([&] {
        said += process.readAllStandardError();
        return said.contains("33%") || process.state() == QProcess::NotRunning;
    }, 20000));
    QVERIFY2(said.contains("33%"), said);
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
    // A normal exit with a code, not a death by the signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    // The older file stays as it was; what came is kept only to be resumed.
    const QStringList left = filesIn(folder.path());
    // Sorted by name: the old file, then the part, then its validator.
    QCOMPARE(left.size(), 3);
    QCOMPARE(left.first(), u"slow.bin"_s);
    QVERIFY2(left.at(1).startsWith(u"slow.bin.part-"_s) && left.at(2) == left.at(1) + u".validator"_s,
             qPrintable(left.join(u", ")));
    QCOMPARE(folder.read(left.at(1)), bytes(1024));
    QCOMPARE(folder.read(u"slow.bin"_s), QByteArray("an older file of that name"));
}

VELMAR_GUI_TEST_MAIN(OnlineTest)

#include "tst_online.moc"
