#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmar {

class HttpFetch;

// Whether the maker has published a newer version: the version file's leading number (blanks
// skipped) against this program's own number, its major digits followed by its minor digits
// (245 for 2.45). A version file with no leading number (empty, an error page) is not read as 0,
// which would say "you have the latest version": it is a file that could not be read.
namespace UpdateVersion {
std::optional<double> published(const QString &versionFileText);
int own();
bool isNewer(double published);
} // namespace UpdateVersion

struct VersionCheckResult {
    enum class Outcome { Newer, NotNewer, Unread };
    Outcome outcome = Outcome::Unread;
    double latest = 0;  // the published number, when read
    QString error;      // why the version file could not be read, in English
};

// Fetches the version file and compares, without blocking the window: finished() follows
// start(); wait() runs the window's events until then.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    explicit VersionCheck(QObject *parent = nullptr);
    ~VersionCheck() override;

    void start(const QUrl &versionFile, int silenceLimitMs);
    void abort();
    const VersionCheckResult &wait();
    const VersionCheckResult &result() const { return m_result; }

    // The version file is a few bytes; anything far larger is not one.
    static constexpr qint64 kMaxBytes = 4096;

Q_SIGNALS:
    void finished(const velmar::VersionCheckResult &result);

private:
    HttpFetch *m_fetch;
    VersionCheckResult m_result;
};

} // namespace velmar
