/*
 * Fetches the published version file through HttpFetch and compares its leading number with this
 * program's. start resets the result and starts the fetch; the fetch's finished handler fills the
 * result and emits finished; wait blocks on the fetch and hands back the result.
 */
#include "UpdateCheck.h"

#include "HttpFetch.h"
#include "shell/AppVersion.h"
#include "store/LeadingNumber.h"

namespace velmar {

double UpdateVersion::published(const QString &versionFileText)
{
    return leadingNumber(versionFileText);
}

int UpdateVersion::own()
{
    return AppVersion::comparable();
}

bool UpdateVersion::isNewer(double published)
{
    // 246 published against 245 is newer; an equal 245 is not.
    return published > own();
}

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
    , m_fetch(new HttpFetch(this))
{
    connect(m_fetch, &HttpFetch::finished, this, [this] {
        // Cleared so a previous check's number or error never carries over.
        m_result = {};
        if (!m_fetch->succeeded()) {
            // A failed fetch leaves the outcome Unread with the fetch's error.
            m_result.error = m_fetch->error();
        } else {
            m_result.latest = UpdateVersion::published(QString::fromUtf8(m_fetch->body()));
            m_result.outcome = UpdateVersion::isNewer(m_result.latest) ? VersionCheckResult::Outcome::Newer
                                                                       : VersionCheckResult::Outcome::NotNewer;
        }
        Q_EMIT finished(m_result);
    });
}

VersionCheck::~VersionCheck() = default;

void VersionCheck::start(const QUrl &versionFile, int silenceLimitMs)
{
    m_result = {};
    // kMaxBytes caps what the fetch will accept for the version file.
    m_fetch->start(versionFile, silenceLimitMs, kMaxBytes);
}

void VersionCheck::abort()
{
    m_fetch->abort();
}

const VersionCheckResult &VersionCheck::wait()
{
    m_fetch->wait();
    // Returns whatever the finished handler has stored by the time the fetch's wait returns.
    return m_result;
}

} // namespace velmar

// The meta-object code lives with the class, so a program that never uses the network (velmar-cli)
// links neither.
#include "moc_UpdateCheck.cpp"
