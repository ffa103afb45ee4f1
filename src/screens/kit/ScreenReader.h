#pragma once

#include <QAccessible>

#include <optional>

namespace velmar::ScreenReader {

// Stands in for the desktop's answer in tests (none: ask the desktop).
inline std::optional<bool> &standIn()
{
    static std::optional<bool> active;
    return active;
}

// Whether a screen reader (or another assistive tool) is listening to the program: then nothing
// changes on its own, since it would be spoken again and again, and nothing vanishes before it
// has been read.
inline bool isActive()
{
    return standIn().value_or(QAccessible::isActive());
}

} // namespace velmar::ScreenReader
