#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace velmar {

class HttpFetch;

// Whether the maker has published a newer version: the version file's leading number (blanks
// skipped, 0 for no number) against this program's own number, its major digits followed by
// its minor digits (245 for 2.45).
namespace UpdateVersion {
double published(const QString &versionFileText);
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
