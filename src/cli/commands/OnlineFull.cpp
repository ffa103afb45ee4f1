/*
 * Supplies the handlers for check-update and download to velmar-cli-full through onlineHandlers.
 * check-update fetches the version file named by the folder's web addresses and compares it with
 * the program's own version. download drives a FileDownloader inside a local event loop. It writes
 * the downloader's events, errors and progress to stderr and turns a stop signal into a cancel.
 */
#include "cli/commands/FullCommands.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "cli/StopSignals.h"
#include "core/online/FileDownloader.h"
#include "core/online/OnlineAccess.h"
#include "core/online/UpdateCheck.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace velmar {

namespace {

int checkUpdate(Call &call)
{
    // check-update takes no positional argument; the first stray one is named in the usage
    // message.
    if (!call.positional.isEmpty())
        return usage(call, QStringLiteral("check-update: unexpected argument %1").arg(call.positional.first()));
    // No connection test here: the fetch itself tells.
    VersionCheck check;
    check.start(WebAddresses::load(call.folder).versionFile(), OnlineAccess().silenceLimitMs);
    // wait blocks until the check ends, with OnlineAccess's silence limit passed to start. Only an
    // unreadable version file is an error, reported with its reason.
    const VersionCheckResult result = check.wait();
    if (result.outcome == VersionCheckResult::Outcome::Unread)
        return dataError(call, Messages::versionFileUnread(), result.error);
    const bool newer = result.outcome == VersionCheckResult::Outcome::Newer;
    // In JSON both versions and the newer flag are printed whether or not an update exists. In
    // text the latest version is named only when it is newer.
    if (call.flags.contains(QStringLiteral("--json"))) {
        const QJsonObject answer{{QStringLiteral("own"), UpdateVersion::own()},
                                 {QStringLiteral("latest"), result.latest},
                                 {QStringLiteral("newer"), newer}};
        call.out << QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)) << '\n';
    } else if (newer) {
        call.out << QStringLiteral("ورژن جديد نرم افزار بر روي سايت قرار گرفته است: ") << numberText(result.latest)
                 << '\n';
    } else {
        call.out << Messages::latestVersionInstalled() << '\n';
    }
    return CliDone;
}

int download(Call &call)
{
    if (call.positional.size() != 2)
        return usage(call, QStringLiteral("download: URL FILE"));
    FileDownloader downloader;
    // Carriage returns become newlines and each message is flushed at once, so progress shows line
    // by line on stderr even when it is redirected.
    const auto say = [&call](QString text) {
        call.err << text.replace(u'\r', u'\n') << '\n';
        call.err.flush();
    };
    QString shownPercent;
    QObject::connect(&downloader, &FileDownloader::DownloadEvents, say);
    QObject::connect(&downloader, &FileDownloader::DownloadErrors, say);
    QObject::connect(&downloader, &FileDownloader::DownloadProgress, [&](const QString &percent) {
        // Repeated reports of the same percentage are shown once: "42" twice in a row prints a
        // single "42%" line.
        if (percent != shownPercent)
            say(percent + u'%');
        shownPercent = percent;
    });
    // Stopped by a signal, it ends as a cancel: no partial file under FILE's name.
    const StopSignals stop([&downloader](int) { downloader.Cancel(); });
    bool complete = false;
    QEventLoop loop;
    // finished is connected before DownloadFile starts, and complete records its ok flag before
    // the loop quits.
    QObject::connect(&downloader, &FileDownloader::finished, &loop, [&](bool ok) {
        complete = ok;
        loop.quit();
    });
    downloader.DownloadFile(call.positional.at(0), call.positional.at(1));
    loop.exec();
    if (complete)
        return CliDone;
    // A signal ends with 128 plus its number, so SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    // Any other failure returns CliRefused.
    return stop.received() ? 128 + stop.received() : CliRefused;
}

} // namespace

std::vector<CommandHandler> onlineHandlers()
{
    return {{QStringLiteral("check-update"), &checkUpdate}, {QStringLiteral("download"), &download}};
}

} // namespace velmar
