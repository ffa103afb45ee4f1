#pragma once

#include <QString>

namespace velmar {

// Texts typed on a Persian keyboard (ی U+06CC, ک U+06A9) and the program's own texts in Arabic
// letters (ي U+064A, ك U+0643) mean the same: lists and searches compare them folded, with
// ي, ى and ی as one yeh, ك and ک as one kaf, أ as ا, and the zero-width non-joiner and tatweel
// ignored. Stored text is never folded.
QString foldLetters(const QString &text);

// The same folding as an SQL expression over a column (a quoted identifier): constants only,
// so the value it is compared with stays bound, and no column or index is added. charFunction
// names the engine's code-point-to-text function (SQLite's char, PostgreSQL's chr).
QString foldedColumnSql(const QString &column, const QString &charFunction = QStringLiteral("char"));

} // namespace velmar
