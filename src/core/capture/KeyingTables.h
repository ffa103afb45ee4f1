#pragma once

#include "base/ItemCount.h"

#include <QList>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmar::Keying {

// A choice is an on-screen option or a sheet code: 1 strongly disagree …
// 5 strongly agree. A keyed answer is 0..4 with reverse keying applied.
const QList<int> &reverseKeyedItems(); // the 27 reverse-keyed items
bool isReverseKeyed(int item);

// Choice 1..5 → keyed answer 0..4 for the item's direction; nothing for any other choice.
std::optional<int> keyedAnswer(int item, int choice);
// Keyed answer 0..4 → choice 1..5; nothing for any other value.
std::optional<int> choiceFor(int item, int keyedAnswer);
// The stored text of an Answer item field ("0".."4"), or nothing when it holds no keyed answer.
std::optional<int> storedKeyedAnswer(const QString &stored);
// The same on the stored text in UTF-8.
std::optional<int> storedKeyedAnswer(QByteArrayView stored);

} // namespace velmar::Keying
