#include "ClockTexts.h"

#include <QLocale>
#include <QRegularExpression>

namespace velmar {

QString registrationTimeText(const QTime &time)
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone field ("t" … "tttt") and the blank that separates it.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}

QString backupClockText(const QTime &time)
{
    return QString::number(time.hour()) + u'.' + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace velmar
