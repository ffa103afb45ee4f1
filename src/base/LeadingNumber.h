#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmar {

// The numeric value of a stored or typed text: its leading number, blanks (space, tab, line
// feed) skipped wherever they stand, an optional sign, digits and one decimal point; 0 when the
// text starts with no number. A carriage return ends the number like any other character.
double leadingNumber(const QString &text);

// The value of a UTF-8 text that is a number and nothing else: blanks (space, tab) around it,
// an optional sign, digits (Persian and Arabic-Indic ones too) with at most one decimal point.
// Nothing for an empty text or any other, "12abc" included.
std::optional<double> wholeNumber(QByteArrayView utf8);

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits as the ASCII digits they
// stand for; every other character as it is. Persian keyboards type those digits.
QString asciiDigits(const QString &text);
// The ASCII digits of a text as Persian ones, for numbers inside Persian sentences.
QString persianDigits(const QString &text);
inline QString persianNumber(int number) { return persianDigits(QString::number(number)); }

// A number written back as text: the shortest general form ("6", "3.5", "-2") that reads back
// as the same value to 15 significant digits.
QString numberText(double value);

} // namespace velmar
