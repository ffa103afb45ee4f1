#pragma once

#include "core/scoring/Factors.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

// Indicators that a protocol may not be fit to interpret, computed from the answers as given
// (sheet codes 1..5): reverse keying would hide agreement on reverse-keyed items. Nothing here
// changes a stored value, a raw score or a T score.
//
// The cut-offs are this project's defaults, chosen after the usual practice in the
// careless-responding literature (missing responses, yea-saying and nay-saying, long strings of
// one answer, midpoint responding); a clinic may judge otherwise.
namespace ValidityLimits {
inline constexpr int kUnanswered = 10;         // this many missing answers or more flag the whole protocol
inline constexpr int kUnansweredPerFactor = 3; // more missing in one factor's 12 items withhold it
inline constexpr int kAgreeAbove = 38;         // agree and strongly agree, of 60
inline constexpr int kDisagreeAbove = 38;      // disagree and strongly disagree, of 60
inline constexpr int kLongRun = 10;            // one answer this many times in a row
inline constexpr int kNeutral = 30;            // more "no opinion" answers
} // namespace ValidityLimits

struct ValidityIndicators {
    int unanswered = 0;
    QList<int> unansweredByFactor = QList<int>(kFactorCount, 0); // N, E, O, A, C
    int agree = 0;      // answers 4 and 5
    int disagree = 0;   // answers 1 and 2
    int longestRun = 0; // of one answer, in item order
    int neutral = 0;    // answers 3
    // "unanswered", the letters of the factors with too many missing, "acquiescence",
    // "naysaying", "longString", "neutral".
    QStringList flags;

    bool raised() const { return !flags.isEmpty(); }
    // Too many of the factor's items unanswered: no score, point or paragraph is shown for it.
    bool withheld(Factor f) const { return unansweredByFactor.at(int(f)) > ValidityLimits::kUnansweredPerFactor; }
};

// What stands for a withheld factor's raw or T score wherever one is shown.
inline const QString kWithheldScore = QStringLiteral("—");

// From the 60 stored item texts (keyed values "0".."4" or empty).
ValidityIndicators validityOf(const QStringList &storedItems);
// The same from the 60 stored texts in UTF-8 that storedItems points at (the export's rows).
ValidityIndicators validityOf(const QByteArrayView *storedItems);

// One line in Persian: the figures, each raised one marked.
QString validitySummary(const ValidityIndicators &indicators);
// The warning a chart and a report carry when any indicator is raised; empty otherwise. It opens
// with «هشدار», naming whose answers when given (a couple's partner).
QString validityWarning(const ValidityIndicators &indicators, const QString &whose = {});
// The line a new interpretation opens with when any indicator is raised; empty otherwise.
QString validityCaveat(const ValidityIndicators &indicators);

} // namespace velmar
