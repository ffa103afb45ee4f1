#pragma once

#include <QString>

namespace velmar {

// What the question editor's number box should hold for a typed text: "1" for an empty box,
// a text that sorts before "1" (0, 05, a leading blank) or one without a leading number
// (letters); "60" above 60; otherwise the number itself.
QString clampedQuestionNumber(const QString &typed);

} // namespace velmar
