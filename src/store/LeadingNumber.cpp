#include "LeadingNumber.h"

#include <QLocale>

#include <cmath>

namespace velmar {

double leadingNumber(const QString &text)
{
    QString number;
    bool digits = false;
    bool point = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if ((c == u'+' || c == u'-') && number.isEmpty()) {
            number += c;
        } else if (c >= u'0' && c <= u'9') {
            number += c;
            digits = true;
        } else if (c == u'.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    return digits ? number.toDouble() : 0.0;
}

QString asciiDigits(const QString &text)
{
    QString ascii = text;
    for (QChar &c : ascii) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return ascii;
}

QString numberText(double value)
{
    // Sums of fractional texts carry binary noise (0.1 + 0.2): 15 significant digits are what
    // a double holds exactly, so the text is the shortest one that reads back as the same sum
    // to 15 digits ("0.3", not "0.30000000000000004").
    const double rounded = QString::number(value, 'g', 15).toDouble();
    if (rounded == 0)
        return QStringLiteral("0"); // never "-0"
    // Plain digits for everyday magnitudes (1000000, not 1e+06); exponent form only beyond.
    const char form = std::abs(rounded) < 1e15 ? 'f' : 'g';
    return QString::number(rounded, form, QLocale::FloatingPointShortest);
}

} // namespace velmar
