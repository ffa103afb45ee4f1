#pragma once

#include <QString>
#include <QUrl>

namespace velmar {

// The maker's web presence: four settings, and every address built from them here.
// Defaults are compiled in; a plain-text file "web-addresses.ini" in the program folder,
// when present, overrides any of them (key=value lines: site, shop, channel, channelHandle).
class WebAddresses
{
public:
    WebAddresses(); // the defaults
    static WebAddresses load(const QString &programFolder);
    static QString settingsFileName() { return QStringLiteral("web-addresses.ini"); }

    const QString &site() const { return m_site; }
    const QString &shop() const { return m_shop; }
    const QString &channelHandle() const { return m_channelHandle; }

    QUrl siteHome() const;
    QUrl shopHome() const;
    QUrl channel() const;
    QUrl discussionsPage() const;
    QUrl softwareList() const;
    QUrl versionFile() const;
    QUrl installer() const;
    QUrl spreadsheetTemplate() const;

private:
    QUrl onSite(const QString &path) const;

    QString m_site;
    QString m_shop;
    QString m_channel;
    QString m_channelHandle;
};

} // namespace velmar
