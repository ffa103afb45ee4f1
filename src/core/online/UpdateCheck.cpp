#include "core/online/UpdateCheck.h"

#include "base/AppVersion.h"
#include "base/LeadingNumber.h"
#include "core/online/HttpFetch.h"

namespace velmar {

std::optional<double> UpdateVersion::published(const QString &versionFileText)
{
    // The leading-number rule reads no number as 0; here its scan must meet a digit.
    bool started = false;
    bool point = false;
    for (const QChar c : versionFileText) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if (c >= u'0' && c <= u'9')
            return leadingNumber(versionFileText);
        if ((c == u'+' || c == u'-') && !started)
            started = true;
        else if (c == u'.' && !point)
            started = point = true;
        else
            break;
    }
    return std::nullopt;
}

int UpdateVersion::own()
{
    return AppVersion::comparable();
}

bool UpdateVersion::isNewer(double published)
{
    return published > own();
}

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
    , m_fetch(new HttpFetch(this))
{
    connect(m_fetch, &HttpFetch::finished, this, [this] {
        m_result = {};
        if (!m_fetch->succeeded()) {
            m_result.error = m_fetch->error();
        } else if (const std::optional<double> latest = UpdateVersion::published(QString::fromUtf8(m_fetch->body()))) {
            m_result.latest = *latest;
            m_result.outcome = UpdateVersion::isNewer(m_result.latest) ? VersionCheckResult::Outcome::Newer
                                                                       : VersionCheckResult::Outcome::NotNewer;
        } else {
            m_result.error = m_fetch->body().isEmpty() ? QStringLiteral("the version file is empty")
                                                       : QStringLiteral("the version file holds no version number");
        }
        Q_EMIT finished(m_result);
    });
}

VersionCheck::~VersionCheck() = default;

void VersionCheck::start(const QUrl &versionFile, int silenceLimitMs)
{
    m_result = {};
    m_fetch->start(versionFile, silenceLimitMs, kMaxBytes);
}

void VersionCheck::abort()
{
    m_fetch->abort();
}

const VersionCheckResult &VersionCheck::wait()
{
    m_fetch->wait();
    return m_result;
}

} // namespace velmar

// The meta-object code lives with the class, so a program that never uses the network (velmar-cli)
// links neither (README: the figure that keeps it).
#include "moc_UpdateCheck.cpp" // NOLINT(bugprone-suspicious-include): moc's output, compiled here on purpose
