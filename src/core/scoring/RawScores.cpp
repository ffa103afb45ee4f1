#include "core/scoring/RawScores.h"

#include "base/LeadingNumber.h"
#include "core/capture/KeyingTables.h"
#include "core/scoring/Factors.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

#include <array>

namespace velmar {

QStringList storedItemTexts(const RecordSet &answers)
{
    QStringList texts;
    for (int item = 1; item <= kItemCount; ++item)
        texts << answers.get(Fields::item(item));
    return texts;
}

QList<int> unansweredItems(const QStringList &itemTexts)
{
    QList<int> items;
    for (qsizetype i = 0; i < itemTexts.size(); ++i)
        if (itemTexts.at(i).isEmpty())
            items << int(i) + 1;
    return items;
}

QString unansweredWarning(const QList<int> &items, bool trailingBlank)
{
    QString text = QStringLiteral("شما به سوالات زير پاسخ نداده ايد") + (trailingBlank ? QStringLiteral(" ") : QString())
                   + QStringLiteral("\r\n\r\n");
    for (int item : items)
        text += u' ' + QString::number(item) + QStringLiteral("  ");
    return text;
}

QStringList rawScoreTexts(const QStringList &itemTexts)
{
    std::array<double, kFactorCount> sums{};
    for (qsizetype i = 0; i < itemTexts.size() && i < kItemCount; ++i)
        sums[int(factorOfItem(int(i) + 1))] += leadingNumber(itemTexts.at(i));
    QStringList texts;
    for (double sum : sums)
        texts << numberText(sum);
    return texts;
}

} // namespace velmar
