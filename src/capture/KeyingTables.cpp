/*
 * Converts between a sheet choice 1..5 and the keyed answer 0..4 stored for each item, reversing
 * the scale for the listed items; choiceFor undoes keyedAnswer, and storedKeyedAnswer reads a
 * stored single digit.
 */
#include "KeyingTables.h"

#include <algorithm>

namespace velmar::Keying {

const QList<int> &reverseKeyedItems()
{
    // Must stay in ascending order, because isReverseKeyed finds an item by binary search.
    static const QList<int> items = {1,  3,  8,  9,  12, 14, 15, 16, 18, 23, 24, 27, 29, 30,
                                     31, 33, 38, 39, 42, 44, 45, 46, 48, 54, 55, 57, 59};
    return items;
}

bool isReverseKeyed(int item)
{
    return std::binary_search(reverseKeyedItems().cbegin(), reverseKeyedItems().cend(), item);
}

std::optional<int> keyedAnswer(int item, int choice)
{
    if (item < 1 || item > kItems || choice < 1 || choice > 5)
        return std::nullopt;
    // Example: reverse-keyed item 1 with choice 2 gives 3, while item 2 with choice 2 gives 1.
    return isReverseKeyed(item) ? 5 - choice : choice - 1;
}

std::optional<int> choiceFor(int item, int keyed)
{
    if (item < 1 || item > kItems || keyed < 0 || keyed > 4)
        return std::nullopt;
    return isReverseKeyed(item) ? 5 - keyed : keyed + 1;
}

std::optional<int> storedKeyedAnswer(const QString &stored)
{
    if (stored.size() != 1 || stored.at(0) < u'0' || stored.at(0) > u'4')
        return std::nullopt;
    return stored.at(0).unicode() - u'0';
}

} // namespace velmar::Keying
