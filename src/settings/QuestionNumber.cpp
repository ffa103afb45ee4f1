/*
 * Brings a typed question number into 1..Keying::kItems: empty, lexically below "1" or below 1
 * gives "1", above the count gives the count, else rounded down.
 */
#include "QuestionNumber.h"

#include "capture/KeyingTables.h"
#include "store/LeadingNumber.h"

#include <cmath>

namespace velmar {

QString clampedQuestionNumber(const QString &typed)
{
    const double value = leadingNumber(typed);
    if (typed.isEmpty() || typed < QStringLiteral("1") || value < 1)
        return QStringLiteral("1");
    if (value > Keying::kItems)
        return QString::number(Keying::kItems);
    return numberText(std::floor(value));
}

} // namespace velmar
