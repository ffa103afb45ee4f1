/*
 * Counts response-style indicators over the 60 stored answers and turns them into flags and
 * Persian texts. The QString overload only converts to UTF-8 views, so both callers share one
 * count. The flag names are each factor letter plus "unanswered", "acquiescence", "naysaying",
 * "longString" and "neutral". These names are what validitySummary and validityWarning look for.
 */
#include "core/scoring/Validity.h"

#include "core/capture/KeyingTables.h"

#include <array>

namespace velmar {

ValidityIndicators validityOf(const QStringList &storedItems)
{
    std::array<QByteArray, kItemCount> utf8;
    std::array<QByteArrayView, kItemCount> views;
    for (int i = 0; i < kItemCount; ++i) {
        // utf8 holds the bytes while views point into it. value() gives empty texts past the end
        // of a short list.
        utf8[i] = storedItems.value(i).toUtf8();
        views[i] = utf8[i];
    }
    return validityOf(views.data());
}

ValidityIndicators validityOf(const QByteArrayView *storedItems)
{
    using namespace ValidityLimits;
    ValidityIndicators v;
    int previous = 0; // the answer before, 1..5; 0 for none
    int run = 0;
    for (int item = 1; item <= kItemCount; ++item) {
        const QByteArrayView stored = storedItems[item - 1];
        const auto keyed = Keying::storedKeyedAnswer(stored);
        // The answer as given, 1..5; 0 for none that the sheet could have given.
        const int given = keyed ? Keying::choiceFor(item, *keyed).value_or(0) : 0;
        // Only an empty text counts as unanswered. A text that cannot be keyed is not counted
        // here, but it still breaks the run below.
        if (stored.isEmpty()) {
            ++v.unanswered;
            ++v.unansweredByFactor[int(factorOfItem(item))];
        }
        if (given == 0) { // no answer: the run breaks
            previous = 0;
            run = 0;
            continue;
        }
        // Given answers 4 and 5 count as agree, 1 and 2 as disagree, and 3 as neutral.
        v.agree += given >= 4;
        v.disagree += given <= 2;
        v.neutral += given == 3;
        // Answers 2, 2, 2, blank, 2 give runs of 1, 2, 3, then 0, then 1, and longestRun keeps 3.
        run = previous == given ? run + 1 : 1;
        previous = given;
        v.longestRun = qMax(v.longestRun, run);
    }
    // The total of unanswered items and the longest run raise a flag at their limit; the other
    // counts raise one only above theirs.
    if (v.unanswered >= kUnanswered)
        v.flags << QStringLiteral("unanswered");
    for (Factor f : kFactors)
        if (v.unansweredByFactor.at(int(f)) > kUnansweredPerFactor)
            v.flags << factorLetter(f);
    if (v.agree > kAgreeAbove)
        v.flags << QStringLiteral("acquiescence");
    if (v.disagree > kDisagreeAbove)
        v.flags << QStringLiteral("naysaying");
    if (v.longestRun >= kLongRun)
        v.flags << QStringLiteral("longString");
    if (v.neutral > kNeutral)
        v.flags << QStringLiteral("neutral");
    return v;
}

QString validitySummary(const ValidityIndicators &v)
{
    const auto marked = [&v](const QString &flag, const QString &text) {
        // Each part gets " (!)" appended when validityOf raised its flag.
        return v.flags.contains(flag) ? text + QStringLiteral(" (!)") : text;
    };
    QStringList byFactor;
    for (Factor f : kFactors)
        if (v.unansweredByFactor.at(int(f)) > 0)
            byFactor << marked(factorLetter(f), factorLetter(f) + u' ' + QString::number(v.unansweredByFactor.at(int(f))));
    QString unanswered = marked(QStringLiteral("unanswered"), QStringLiteral("بي پاسخ: %1").arg(v.unanswered));
    if (!byFactor.isEmpty())
        unanswered += QStringLiteral(" [%1]").arg(byFactor.join(QStringLiteral("، ")));
    return QStringList{unanswered,
                       marked(QStringLiteral("acquiescence"), QStringLiteral("موافق: %1").arg(v.agree)),
                       marked(QStringLiteral("naysaying"), QStringLiteral("مخالف: %1").arg(v.disagree)),
                       marked(QStringLiteral("longString"), QStringLiteral("پاسخ يکسان پشت سر هم: %1").arg(v.longestRun)),
                       marked(QStringLiteral("neutral"), QStringLiteral("نظري ندارم: %1").arg(v.neutral))}
        .join(QStringLiteral("  -  "));
}

QString validityWarning(const ValidityIndicators &v, const QString &whose)
{
    if (!v.raised())
        return {};
    QStringList reasons;
    if (v.flags.contains(QStringLiteral("unanswered")))
        reasons << QStringLiteral("سؤال هاي بي پاسخ زياد");
    QStringList factors;
    for (Factor f : kFactors)
        if (v.flags.contains(factorLetter(f)))
            factors << factorLetter(f);
    if (!factors.isEmpty())
        reasons << QStringLiteral("بي پاسخ زياد در %1").arg(factors.join(QStringLiteral("، ")));
    if (v.flags.contains(QStringLiteral("acquiescence")))
        reasons << QStringLiteral("موافقت بيش از اندازه");
    if (v.flags.contains(QStringLiteral("naysaying")))
        reasons << QStringLiteral("مخالفت بيش از اندازه");
    if (v.flags.contains(QStringLiteral("longString")))
        reasons << QStringLiteral("پاسخ يکسان طولاني");
    if (v.flags.contains(QStringLiteral("neutral")))
        reasons << QStringLiteral("نظري ندارم زياد");
    // An empty whose gives the opening without a name.
    const QString opening = whose.isEmpty() ? QStringLiteral("هشدار اعتبار پاسخ ها: ")
                                            : QStringLiteral("هشدار اعتبار پاسخ هاي %1: ").arg(whose);
    return opening + reasons.join(QStringLiteral("، "));
}

QString validityCaveat(const ValidityIndicators &v)
{
    if (!v.raised())
        return {};
    return QStringLiteral("اين پاسخ نامه ممكن است معتبر نباشد؛ ") + validityWarning(v);
}

} // namespace velmar
