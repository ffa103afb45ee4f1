#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

namespace velmar {

class WebAddresses;

// What the about screen says of the program's maker. The author line, the phone, the e-mail and
// the banner's name are settings that a clinic's distributor can change in "credits.ini" in the
// program folder (key=value lines: author, phone, email, bannerName); the site, shop and channel
// come from the web addresses. The defaults are reserved example values, naming no one.
struct AboutCredits {
    QString author = QStringLiteral("سازنده نمونه، برنامه نويس، شرکت نمونه");
    QString phone = QStringLiteral("000 000 0000");
    QString email = QStringLiteral("info@velmar.example");
    QString bannerName = QStringLiteral("Example Maker");

    static AboutCredits load(const QString &programFolder);
    static QString settingsFileName() { return QStringLiteral("credits.ini"); }

    // The contact lines that the about and download screens show.
    static QString siteLine(const WebAddresses &web);
    QString emailLine() const;
    // The 11 credit slots: eight lines, then three empty ones.
    QStringList creditSlots(const WebAddresses &web) const;
    // "This.Program.Is.Created.By." and the name, every letter followed by a run of spaces.
    QString bannerText() const;
    // The banner as its animation leaves it: the sentence with single spaces.
    QString bannerSentence() const;
};

// The rolling credits: four labels climb 15 twips a tick; the first whose top has reached 1000
// twips re-enters at the window's height less 1500 with the next slot, the counter running
// 5 … 9, then 0 (it is reset after slot 9), so slots 1 to 8 and one empty slot repeat.
class CreditScroll
{
public:
    static constexpr int kLabels = 4;
    CreditScroll(const QStringList &slots, int windowHeightTwips);

    void tick();
    int top(int label) const { return m_tops.at(label); }
    const QString &text(int label) const { return m_texts.at(label); }

private:
    QStringList m_slots;
    int m_reentry;
    int m_counter = kLabels;
    std::array<int, kLabels> m_tops{1920, 2640, 3240, 3840};
    std::array<QString, kLabels> m_texts;
};

// The banner's closing-up: each tick replaces the first occurrence of the token; the spaces go
// one by one, then each "." becomes a space, after which nothing changes.
class BannerAnimation
{
public:
    explicit BannerAnimation(const QString &text)
        : m_text(text)
    {
    }
    void tick();
    const QString &text() const { return m_text; }

private:
    QString m_text;
    QString m_token = QStringLiteral(" ");
    QString m_replacement;
};

// Colour number n (0 … 15) of the classic 16-colour console palette.
QColor consoleColour(int n);

// The first credit label's colours: 0, 2, 4 … 14 of the console palette, then again.
class CreditColours
{
public:
    QColor next();

private:
    int m_counter = 0;
};

} // namespace velmar
