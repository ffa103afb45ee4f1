#include "base/ClockTexts.h"

namespace velmar {

namespace {

bool isZoneNeighbour(QChar c)
{
    return c == u' ' || c == u',' || c == u'(' || c == u'[';
}

// The format without its time-zone field ("t" … "tttt"), the brackets around that field and
// the separators before it; quoted text is kept as it is.
QString withoutZone(const QString &format)
{
    QString kept;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') { // quoted text, '' inside standing for one quote
            qsizetype end = i + 1;
            while (end < format.size()
                   && (format.at(end) != u'\'' || (end + 1 < format.size() && format.at(end + 1) == u'\'')))
                end += format.at(end) == u'\'' ? 2 : 1;
            kept += format.mid(i, end + 1 - i);
            i = end + 1;
        } else if (c == u't') {
            while (i < format.size() && format.at(i) == u't')
                ++i;
            while (!kept.isEmpty() && isZoneNeighbour(kept.back()))
                kept.chop(1);
            while (i < format.size() && (format.at(i) == u')' || format.at(i) == u']'))
                ++i;
        } else {
            kept += c;
            ++i;
        }
    }
    while (!kept.isEmpty() && (kept.front() == u' ' || kept.front() == u','))
        kept.remove(0, 1);
    return kept.trimmed();
}

} // namespace

QString registrationTimeText(const QTime &time, const QLocale &locale)
{
    QString text = locale.toString(time, withoutZone(locale.timeFormat(QLocale::LongFormat)));
    // Every script's digits as ASCII, like the registration date (Persian, Arabic-Indic, Bengali …).
    for (QChar &c : text)
        if (c.isDigit())
            c = QChar(u'0' + c.digitValue());
    return text;
}

QString backupClockText(const QTime &time)
{
    return QString::number(time.hour()) + u'.' + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace velmar
