#include "base/LetterFolding.h"

#include <utility>

namespace velmar {

namespace {

// Each letter and what it folds to (nothing: dropped). The one table for C++ and for SQL.
constexpr std::pair<char16_t, char16_t> kFolds[] = {
    {u'\u064A', u'\u06CC'}, // Arabic yeh
    {u'\u0649', u'\u06CC'}, // alef maksura
    {u'\u0643', u'\u06A9'}, // Arabic kaf
    {u'\u0623', u'\u0627'}, // alef with hamza above
    {u'\u200C', 0},         // zero-width non-joiner
    {u'\u0640', 0},         // tatweel
};

} // namespace

QString foldLetters(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        char16_t out = c.unicode();
        for (const auto &[from, to] : kFolds)
            if (out == from) {
                out = to;
                break;
            }
        if (out != 0)
            folded += QChar(out);
    }
    return folded;
}

QString foldedColumnSql(const QString &column, const QString &charFunction)
{
    QString sql = column;
    for (const auto &[from, to] : kFolds)
        sql = QStringLiteral("replace(%1, %2(%3), %4)")
                  .arg(sql, charFunction)
                  .arg(int(from))
                  .arg(to == 0 ? QStringLiteral("''") : QStringLiteral("%1(%2)").arg(charFunction).arg(int(to)));
    return sql;
}

} // namespace velmar
