#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace velmar {

// The registration time: hours, minutes and seconds in the locale's long time format, with
// ASCII digits like the registration date, and without the time-zone field or its brackets.
QString registrationTimeText(const QTime &time, const QLocale &locale = QLocale::system());

// The backup screen's clock: hour without a leading zero, ".", two-digit minutes (9.05, 0.00).
QString backupClockText(const QTime &time);

} // namespace velmar
