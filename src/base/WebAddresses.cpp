/*
 * Holds the four web settings with compiled defaults, overrides them from the entries of the
 * settings file in the program folder, and builds each page address by appending a fixed path to
 * the site. load applies entries in file order, so a key given twice keeps its last accepted
 * value. A rejected or unknown entry only logs a warning and leaves the value before it.
 */
#include "base/WebAddresses.h"

#include "base/SettingsFile.h"

#include <QDir>

#include <optional>

namespace velmar {

namespace {

// Scheme and host only (a port is allowed), no trailing slash; anything else is not an address.
std::optional<QString> webOrigin(const QString &text)
{
    QString value = text.trimmed();
    while (value.endsWith(u'/'))
        value.chop(1);
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return std::nullopt;
    return value;
}

// Unlike webOrigin, this keeps any path and trailing slash, since the channel address is used
// whole and never extended.
std::optional<QString> webAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return std::nullopt;
    return text.trimmed();
}

} // namespace

// Reserved example names until a clinic's copy is pointed at the maker's real ones.
WebAddresses::WebAddresses()
    : m_site(QStringLiteral("http://www.velmar.example"))
    , m_shop(QStringLiteral("http://shop.velmar.example"))
    , m_channel(QStringLiteral("https://channel.velmar.example"))
    , m_channelHandle(QStringLiteral("@velmar.example"))
{
}

WebAddresses WebAddresses::load(const QString &programFolder)
{
    WebAddresses addresses;
    for (const auto &[key, value] : readSettingsFile(QDir(programFolder).filePath(settingsFileName()))) {
        std::optional<QString> accepted;
        QString *target = nullptr;
        if (key == u"site") {
            accepted = webOrigin(value);
            target = &addresses.m_site;
        } else if (key == u"shop") {
            accepted = webOrigin(value);
            target = &addresses.m_shop;
        } else if (key == u"channel") {
            accepted = webAddress(value);
            target = &addresses.m_channel;
        } else if (key == u"channelHandle") {
            // An empty handle is refused, so the warning is logged and the earlier handle stays.
            if (!value.isEmpty())
                accepted = value;
            target = &addresses.m_channelHandle;
        }
        // Unknown keys leave target null and reach the warning too.
        if (target && accepted)
            *target = *accepted;
        else
            qWarning("%s: ignoring '%s=%s'", qPrintable(settingsFileName()), qPrintable(key), qPrintable(value));
    }
    return addresses;
}

QUrl WebAddresses::onSite(const QString &path) const
{
    // Plain concatenation: the default site and every accepted one end without a slash, and each
    // path given here starts with one.
    return QUrl(m_site + path);
}

QUrl WebAddresses::siteHome() const { return QUrl(m_site); }
QUrl WebAddresses::shopHome() const { return QUrl(m_shop); }
QUrl WebAddresses::channel() const { return QUrl(m_channel); }
QUrl WebAddresses::discussionsPage() const { return onSite(QStringLiteral("/discussions.html")); }
QUrl WebAddresses::softwareList() const { return onSite(QStringLiteral("/Soft/soft-list2.pdf")); }
QUrl WebAddresses::versionFile() const { return onSite(QStringLiteral("/Soft/TARVO/LastVersion.txt")); }
QUrl WebAddresses::installer() const { return onSite(QStringLiteral("/Soft/TARVO/setup-TARVO.exe")); }
QUrl WebAddresses::spreadsheetTemplate() const { return onSite(QStringLiteral("/Soft/TARVO/VELMAR-Excel.zip")); }

} // namespace velmar
