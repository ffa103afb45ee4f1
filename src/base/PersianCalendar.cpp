/*
 * Converts between Gregorian dates and Persian year, month and day by counting days from
 * persianEpoch, whole years first through the leap test, then six 31-day months, five of 30 and a
 * last of 29 or 30. DaysToPersian and PersianToDays are inverse walks over the same yearLength,
 * and gregorianDate and PersianDate join them to QDate through the epoch. readPersianDate only
 * parses the stored text shape.
 */
#include "base/PersianCalendar.h"

#include "base/LeadingNumber.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmar {

namespace {

constexpr int kEpochYear = 1332;
constexpr int kLeapReferenceYear = 1309;
constexpr int kFirstHalfDays = 186; // six months of 31 days

const QStringList &monthNames()
{
    static const QStringList names = {
        QStringLiteral("فروردين"), QStringLiteral("ارديبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تير"),     QStringLiteral("مرداد"),    QStringLiteral("شهريور"),
        QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
        QStringLiteral("دي"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند"),
    };
    return names;
}

// Sunday first.
const QStringList &weekdayNames()
{
    static const QStringList names = {
        QStringLiteral("يکشنبه"),   QStringLiteral("دوشنبه"), QStringLiteral("سه شنبه"),
        QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"), QStringLiteral("جمعه"),
        QStringLiteral("شنبه"),
    };
    return names;
}

int yearLength(int offset)
{
    return IsPersianLeapYear(offset) ? 366 : 365;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QDate persianEpoch()
{
    return QDate(1953, 3, 21);
}

// Offset 5 gives k = 28, then 28 % 32 = 28, 28 / 32 = 0 and 28 % 4 = 0, so that year is leap;
// offset 0 gives k = 23 and remainder 3, so 365 days.
bool IsPersianLeapYear(int offset)
{
    const int k = kEpochYear + offset - kLeapReferenceYear;
    // C++ division and remainder truncate towards zero, as the rule asks.
    return ((k % 32) - (k / 32)) % 4 == 0;
}

PersianYmd DaysToPersian(qint64 dayCount)
{
    qint64 d = dayCount;
    int offset = 0;
    // Forward, whole years are taken off until fewer days than the current year's length remain;
    // backward, a year at a time is added until the count is no longer negative. Either way d ends
    // as the 0-based day of the year.
    if (d >= 0) {
        while (d - yearLength(offset) >= 0) {
            d -= yearLength(offset);
            ++offset;
        }
    } else {
        while (d < 0) {
            --offset;
            d += yearLength(offset);
        }
    }
    const int dayOfYear = int(d);
    // Day 185 gives 185 / 31 = 5, so month 6, and 185 % 31 = 30, so day 31; day 186 starts month 7
    // at day 1.
    if (dayOfYear < kFirstHalfDays)
        return {kEpochYear + offset, 1 + dayOfYear / 31, 1 + dayOfYear % 31};
    const int rest = dayOfYear - kFirstHalfDays;
    return {kEpochYear + offset, 7 + rest / 30, 1 + rest % 30};
}

std::optional<qint64> PersianToDays(const PersianYmd &date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1)
        return std::nullopt;
    const int offset = date.year - kEpochYear;
    // Month 12 has 29 days unless the year is leap, so day 30 of month 12 in a non-leap year gives
    // nothing.
    const int monthDays = date.month <= 6 ? 31 : date.month < 12 || IsPersianLeapYear(offset) ? 30 : 29;
    if (date.day > monthDays)
        return std::nullopt;
    qint64 days = 0;
    // Sums year lengths between the epoch and the date's year, adding forward and subtracting
    // backward, one step per year; {1333, 1, 1} gives 365.
    for (int o = 0; o < offset; ++o)
        days += yearLength(o);
    for (int o = offset; o < 0; ++o)
        days -= yearLength(o);
    const int month = date.month - 1;
    days += month < 6 ? month * 31 : kFirstHalfDays + (month - 6) * 30;
    return days + date.day - 1;
}

QDate gregorianDate(const PersianYmd &date)
{
    const auto days = PersianToDays(date);
    return days ? persianEpoch().addDays(*days) : QDate();
}

QString PersianDate(const QDate &date, int format)
{
    if (format < 0 || format > 4 || !date.isValid())
        return {};
    const PersianYmd p = DaysToPersian(persianEpoch().daysTo(date));
    // QDate counts Monday as 1 and Sunday as 7; the names start on Sunday.
    const QString weekday = weekdayNames().at(date.dayOfWeek() % 7);
    const QString month = monthNames().at(p.month - 1);
    const QString y = QString::number(p.year), m = QString::number(p.month), d = QString::number(p.day);
    switch (format) {
    case 0: return y + u'/' + twoDigits(p.month) + u'/' + twoDigits(p.day);
    case 1: return d + u' ' + month + u' ' + y;
    case 2: return weekday + u' ' + y + u'/' + m + u'/' + d;
    case 3: return weekday + u' ' + d + u' ' + month + u' ' + y;
    case 4: return y + u'.' + m + u'.' + d;
    }
    return {};
}

std::optional<PersianYmd> readPersianDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,4})/([0-9]{1,2})/([0-9]{1,2})$"));
    // Persian and Arabic-Indic digits are made ASCII first, because the pattern accepts only 0-9.
    const QRegularExpressionMatch m = shape.match(asciiDigits(text).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const PersianYmd date{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    // Month 12 takes day 30 here whatever the year; PersianToDays and gregorianDate then give
    // nothing for it in a non-leap year.
    const int monthDays = date.month <= 6 ? 31 : 30;
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > monthDays)
        return std::nullopt;
    return date;
}

} // namespace velmar
