#pragma once

#include <QtGlobal>

namespace velmar::TextLimits {

// The longest code, and the longest name or education text, a registration takes: every export
// format holds them whole, and a restored backup may hold no longer ones.
inline constexpr qsizetype kCodeChars = 20;
inline constexpr qsizetype kTextChars = 100;

} // namespace velmar::TextLimits
