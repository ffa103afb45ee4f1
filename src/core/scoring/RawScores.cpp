/*
 * Turns the 60 stored answer texts into the five raw scores, the list of unanswered items and the
 * keying screen's warning about them. rawScoreTexts works on all items at once and rawScoreText on
 * one factor's UTF-8 views. Both end in factorSum, so they apply the same neutral-count rule.
 */
#include "core/scoring/RawScores.h"

#include "base/LeadingNumber.h"
#include "core/capture/KeyingTables.h"
#include "core/scoring/Factors.h"
#include "core/scoring/Validity.h"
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
    // Item numbers are 1-based: an empty first text gives item 1.
    for (qsizetype i = 0; i < itemTexts.size(); ++i)
        if (itemTexts.at(i).isEmpty())
            items << int(i) + 1;
    return items;
}

QString unansweredWarning(const QList<int> &items, bool trailingBlank)
{
    QString text = QStringLiteral("شما به سوالات زير پاسخ نداده ايد") + (trailingBlank ? QStringLiteral(" ") : QString())
                   + QStringLiteral("\r\n\r\n");
    // Items {3, 17} add " 3  " and " 17  ", so the text ends in two blanks.
    for (int item : items)
        text += u' ' + QString::number(item) + QStringLiteral("  ");
    return text;
}

namespace {

// One factor's sum: its answered items' leading numbers, and its unanswered ones counted neutral
// while there are few enough of them to leave the score fit to read.
double factorSum(double answered, int unanswered)
{
    // Within the limit, an answered sum of 30 with 2 empty items gives 30 + 2·2 = 34. Past the
    // limit the sum stays 30.
    return unanswered <= ValidityLimits::kUnansweredPerFactor ? answered + unanswered * kNeutralKeyed : answered;
}

} // namespace

QStringList rawScoreTexts(const QStringList &itemTexts)
{
    std::array<double, kFactorCount> sums{};
    std::array<int, kFactorCount> unanswered{};
    // Texts past item 60 are ignored. Items missing from a short list are neither summed nor
    // counted as unanswered.
    for (qsizetype i = 0; i < itemTexts.size() && i < kItemCount; ++i) {
        const int f = int(factorOfItem(int(i) + 1));
        sums[f] += leadingNumber(itemTexts.at(i));
        unanswered[f] += itemTexts.at(i).isEmpty();
    }
    QStringList texts;
    for (Factor f : kFactors)
        texts << numberText(factorSum(sums[int(f)], unanswered[int(f)]));
    return texts;
}

QByteArray rawScoreText(Factor factor, const QByteArrayView *storedItems)
{
    double sum = 0;
    int unanswered = 0;
    // Steps by five from the factor's first item: E takes items 2, 7, …, 57, so storedItems must
    // hold all 60 views.
    for (int item = int(factor) + 1; item <= kItemCount; item += kFactorCount) {
        const QByteArrayView stored = storedItems[item - 1];
        sum += leadingNumber(QString::fromUtf8(stored));
        unanswered += stored.isEmpty();
    }
    return numberText(factorSum(sum, unanswered)).toLatin1();
}

} // namespace velmar
