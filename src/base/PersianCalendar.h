#pragma once

#include <QDate>
#include <QString>

#include <compare>
#include <optional>

namespace velmar {

struct PersianYmd {
    int year;
    int month;
    int day;
    friend auto operator<=>(const PersianYmd &, const PersianYmd &) = default;
};

// Persian (solar hijri) dates by day count from 1 Farvardin 1332 (21 March 1953), with the
// program's own leap rule; no calendar service of the system is used.
//
// Formats: 0 "1403/01/06", 1 "6 فروردين 1403", 2 "دوشنبه 1403/1/6", 3 "دوشنبه 6 فروردين 1403",
// 4 "1403.1.6"; any other format gives the empty text. Digits are ASCII.
QString PersianDate(const QDate &date, int format = 0);

// Day count 0 is the epoch. Negative counts run the same calendar backwards.
PersianYmd DaysToPersian(qint64 dayCount);

// The day count of a Persian date, the other way; nothing for a day its year does not have
// (month 12 has 30 days in leap years only).
std::optional<qint64> PersianToDays(const PersianYmd &date);
// The Gregorian day of a Persian date; invalid for a day its year does not have.
QDate gregorianDate(const PersianYmd &date);

// Whether the Persian year 1332 + offset has 366 days.
bool IsPersianLeapYear(int offset);

QDate persianEpoch();

// A date as the Date field holds it, "1403/01/06" or "1403/1/6", Persian digits and blanks
// around allowed. Another shape, a month past 12 or a day past its month gives nothing.
std::optional<PersianYmd> readPersianDate(const QString &text);

} // namespace velmar
