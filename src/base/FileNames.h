#pragma once

#include <QString>

namespace velmar {

// A text (a subject's code, a name, a report's title) as the name of a file that stays in the
// folder it is put in, on Linux and on Windows: a path separator, "..", and each character no
// file name may hold (: * ? " < > | and control characters) become "_"; a name that would be
// empty or start with a dot (hidden, or a way up) gets a "_" before it; a name longer than
// 180 bytes of UTF-8 (a file name holds 255, room is left for a suffix) keeps its start and a
// hash of the whole text, so that two long texts still get two names.
QString safeFileName(const QString &text);

} // namespace velmar
