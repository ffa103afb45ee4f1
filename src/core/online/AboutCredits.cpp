/*
 * Reads the credits settings over the built-in defaults and builds the about screen's texts from
 * them: the contact lines, the eleven credit slots and the banner. CreditScroll, BannerAnimation
 * and CreditColours each keep their own state and move one step per tick() or next() call, so the
 * caller's timer sets their pace.
 */
#include "core/online/AboutCredits.h"

#include "base/Messages.h"
#include "base/SettingsFile.h"
#include "base/WebAddresses.h"

#include <QDir>
#include <QRegularExpression>

namespace velmar {

AboutCredits AboutCredits::load(const QString &programFolder)
{
    AboutCredits credits;
    // A key outside the four, or an empty value, is logged and skipped, leaving the default in
    // place; a repeated key keeps its last non-empty value.
    for (const auto &[key, value] : readSettingsFile(QDir(programFolder).filePath(settingsFileName()))) {
        QString *target = nullptr;
        if (key == u"author")
            target = &credits.author;
        else if (key == u"phone")
            target = &credits.phone;
        else if (key == u"email")
            target = &credits.email;
        else if (key == u"bannerName")
            target = &credits.bannerName;
        if (target && !value.isEmpty())
            *target = value;
        else
            qWarning("%s: ignoring '%s=%s'", qPrintable(settingsFileName()), qPrintable(key), qPrintable(value));
    }
    return credits;
}

QString AboutCredits::siteLine(const WebAddresses &web)
{
    return QStringLiteral("وب سايت: ") + Messages::leftToRight(web.siteHome().host());
}

QString AboutCredits::emailLine() const
{
    return QStringLiteral("پست الکترونيک: ") + Messages::leftToRight(email);
}

QStringList AboutCredits::creditSlots(const WebAddresses &web) const
{
    using Messages::leftToRight;
    return {
        QStringLiteral("نام نرم افزار:"),
        QStringLiteral(" نرم افزار پرسشنامه شخصيتي پنج عاملي VELMAR فرم کوتاه "),
        QStringLiteral("طراحي و برنامه نويسي: ") + author,
        QStringLiteral("تلفن و پيام رسان: ") + leftToRight(phone),
        emailLine(),
        siteLine(web),
        QStringLiteral("فروشگاه اينترنتي: ") + leftToRight(web.shopHome().host()),
        QStringLiteral("کانال تلگرام: ") + leftToRight(web.channelHandle()),
        {},
        {},
        {},
    };
}

QString AboutCredits::bannerSentence() const
{
    // Splitting on whitespace runs with SkipEmptyParts trims the name and collapses inner gaps, so
    // "  Example   Maker " ends as "This Program Is Created By Example Maker".
    return (QStringLiteral("This Program Is Created By ") + bannerName)
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .join(u' ');
}

QString AboutCredits::bannerText() const
{
    constexpr int kSpacesAfterLetter = 3;
    QString text;
    for (const QChar c : bannerSentence()) {
        // Each space becomes "." and each letter or digit gets three spaces after it, so "By X"
        // becomes "B   y   .X   ".
        if (c == u' ') {
            text += u'.';
            continue;
        }
        text += c;
        if (c.isLetterOrNumber())
            text += QString(kSpacesAfterLetter, u' ');
    }
    return text;
}

CreditScroll::CreditScroll(const QStringList &slots, int windowHeightTwips)
    : m_slots(slots)
    , m_reentry(windowHeightTwips - 1500)
{
    // The labels begin on slots 0 to 3; value() gives an empty text past the list's end.
    for (int i = 0; i < kLabels; ++i)
        m_texts[i] = m_slots.value(i);
}

void CreditScroll::tick()
{
    for (int i = 0; i < kLabels; ++i) {
        // One label at most re-enters per tick. The counter is raised before the lookup, so the
        // first re-entry turns 4 into 5 and takes slot index 4, the e-mail line.
        if (m_tops[i] <= 1000) {
            m_tops[i] = m_reentry;
            ++m_counter;
            m_texts[i] = m_slots.value(m_counter - 1); // slots count from 1
            break;
        }
    }
    // Count 9 took index 8, the first empty slot; after the reset the next re-entry takes index 0
    // again.
    if (m_counter == 9)
        m_counter = 0;
    // Every label climbs, the one just re-entered included.
    for (int &top : m_tops)
        top -= 15;
}

void BannerAnimation::tick()
{
    if (m_replacement == m_token || m_token.isEmpty())
        return;
    const qsizetype at = m_text.indexOf(m_token);
    if (at < 0) {
        m_token = QStringLiteral(".");
        m_replacement = QStringLiteral(" ");
        return;
    }
    m_text.replace(at, m_token.size(), m_replacement);
}

QColor consoleColour(int n)
{
    static const QColor palette[16] = {
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128}, {128, 0, 0},     {128, 0, 128},
        {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},     {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255},
    };
    // Numbers outside 0 to 15 are clamped to the nearest end.
    return palette[qBound(0, n, 15)];
}

QColor CreditColours::next()
{
    // The counter runs 0, 2 … 14; 16 resets it, so odd colours never appear.
    if (m_counter > 15)
        m_counter = 0;
    const QColor colour = consoleColour(m_counter);
    m_counter += 2;
    return colour;
}

} // namespace velmar
