#pragma once

#include <QColor>

namespace velmar {

// Text against what is drawn behind it, as WCAG 2 measures it.
namespace Contrast {

inline constexpr double kReadable = 4.5; // WCAG AA for ordinary text

// The contrast ratio of two colours, 1 to 21.
double ratio(const QColor &a, const QColor &b);

// The wanted colour, darkened (or, on a dark background, lightened) just enough to read at
// kReadable or better on the background; the wanted colour itself when it already does.
QColor readableOn(const QColor &wanted, const QColor &background);

} // namespace Contrast

} // namespace velmar
