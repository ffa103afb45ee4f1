#pragma once

#include "core/scoring/Factors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

class RecordSet;

// The 60 stored item texts of an Answer row ("1" … "60"); empty texts for a set without a row.
QStringList storedItemTexts(const RecordSet &answers);

// Items whose stored text is empty, in ascending order.
QList<int> unansweredItems(const QStringList &itemTexts);
// The keying screen's warning: the heading (with a trailing blank, which the couple run's first
// subject lacks), two line breaks, then " n  " for each item.
QString unansweredWarning(const QList<int> &items, bool trailingBlank = true);

// The keyed value an unanswered item counts in its factor while the factor has at most
// ValidityLimits::kUnansweredPerFactor of them: the middle of 0..4, as a "no opinion" answer
// counts. Counting it 0 would read as an answer at the pole and push the score down.
inline constexpr int kNeutralKeyed = 2;

// Raw scores N, E, O, A, C: each the sum, in double precision, of the leading numbers of the
// factor's 12 item texts (non-numeric counts 0), written in the shortest general form. An empty
// text counts kNeutralKeyed while its factor has 1 to 3 of them; a factor with more is withheld
// and its sum counts them 0.
QStringList rawScoreTexts(const QStringList &itemTexts);
// The same rule for one factor, on the 60 stored answers in UTF-8 (the export's rows).
QByteArray rawScoreText(Factor factor, const QByteArrayView *storedItems);

} // namespace velmar
