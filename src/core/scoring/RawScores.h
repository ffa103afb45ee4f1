#pragma once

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

// Raw scores N, E, O, A, C: each the sum, in double precision, of the leading numbers of the
// factor's 12 item texts (empty or non-numeric counts 0), written in the shortest general form.
QStringList rawScoreTexts(const QStringList &itemTexts);

} // namespace velmar
