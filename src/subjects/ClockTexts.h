#pragma once

#include <QString>
#include <QTime>

namespace velmar {

// The registration time: hours, minutes and seconds in the machine's own time format, without
// a time-zone name.
QString registrationTimeText(const QTime &time);

// The backup screen's clock: hour without a leading zero, ".", two-digit minutes (9.05, 0.00).
QString backupClockText(const QTime &time);

} // namespace velmar
