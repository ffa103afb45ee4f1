/*
 * Turns the question editor's typed text into a whole item number from 1 to kItemCount.
 */
#include "core/settings/QuestionNumber.h"

#include "base/ItemCount.h"
#include "base/LeadingNumber.h"

#include <cmath>

namespace velmar {

QString clampedQuestionNumber(const QString &typed)
{
    const double value = leadingNumber(typed);
    if (typed.isEmpty() || typed < QStringLiteral("1") || value < 1)
        return QStringLiteral("1");
    if (value > kItemCount)
        return QString::number(kItemCount);
    return numberText(std::floor(value));
}

} // namespace velmar
