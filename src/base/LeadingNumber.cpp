#include "base/LeadingNumber.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace velmar {

double leadingNumber(const QString &text)
{
    // Most texts read so are one stored answer, "0" to "4": no parse for them.
    if (text.size() == 1 && text.front() >= u'0' && text.front() <= u'9')
        return text.front().unicode() - u'0';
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

std::optional<double> wholeNumber(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *end = p + utf8.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    // Most stored numbers are a few ASCII digits: an answer, an age, a score.
    if (end - p > 0 && end - p <= 9) {
        int whole = 0;
        const unsigned char *d = p;
        while (d < end && *d >= '0' && *d <= '9')
            whole = whole * 10 + (*d++ - '0');
        if (d == end)
            return double(whole);
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The number in ASCII, for from_chars; an answer or a score has a few digits.
    char ascii[64];
    std::size_t length = 0;
    bool digits = false;
    bool point = false;
    while (p < end) {
        char c;
        if (*p >= '0' && *p <= '9') {
            c = char(*p++);
        } else if (*p == '.' && !point) {
            point = true;
            c = char(*p++);
        } else if (end - p >= 2 && ((p[0] == 0xDB && p[1] >= 0xB0 && p[1] <= 0xB9)      // U+06F0..U+06F9
                                    || (p[0] == 0xD9 && p[1] >= 0xA0 && p[1] <= 0xA9))) { // U+0660..U+0669
            c = char('0' + (p[0] == 0xDB ? p[1] - 0xB0 : p[1] - 0xA0));
            p += 2;
        } else {
            return std::nullopt;
        }
        digits = digits || c != '.';
        if (length == sizeof ascii)
            return std::nullopt; // no count or score runs to 64 digits
        ascii[length++] = c;
    }
    if (!digits)
        return std::nullopt;
    double value = 0;
    const auto [stop, failure] = std::from_chars(ascii, ascii + length, value, std::chars_format::fixed);
    if (failure != std::errc() || stop != ascii + length)
        return std::nullopt;
    return negative && value != 0 ? -value : value;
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

QString persianDigits(const QString &text)
{
    QString persian = text;
    for (QChar &c : persian)
        if (c >= u'0' && c <= u'9')
            c = QChar(0x06F0 + (c.unicode() - u'0'));
    return persian;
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
