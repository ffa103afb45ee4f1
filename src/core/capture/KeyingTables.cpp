/*
 * Maps a choice of 1 to 5 to a keyed answer of 0 to 4 and back, reversing the scale for the items
 * in reverseKeyedItems. It also parses the one-character text stored per item. Every function
 * returns nullopt for an item outside 1 to kItemCount or a value out of range.
 */
#include "core/capture/KeyingTables.h"

#include <algorithm>

namespace velmar::Keying {

const QList<int> &reverseKeyedItems()
{
    // The list must stay in ascending order, because isReverseKeyed searches it with
    // binary_search.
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
    if (item < 1 || item > kItemCount || choice < 1 || choice > 5)
        return std::nullopt;
    // For reverse-keyed item 1, choice 1 gives 4 and choice 5 gives 0; for item 2, choice 1 gives
    // 0.
    return isReverseKeyed(item) ? 5 - choice : choice - 1;
}

std::optional<int> choiceFor(int item, int keyed)
{
    if (item < 1 || item > kItemCount || keyed < 0 || keyed > 4)
        return std::nullopt;
    // The inverse of keyedAnswer: for item 1, keyed 4 gives choice 1; for item 2, keyed 4 gives
    // choice 5.
    return isReverseKeyed(item) ? 5 - keyed : keyed + 1;
}

std::optional<int> storedKeyedAnswer(QByteArrayView stored)
{
    // Only a single byte from '0' to '4' is a keyed answer; "5", "" and "00" are not.
    if (stored.size() != 1 || stored.front() < '0' || stored.front() > '4')
        return std::nullopt;
    return stored.front() - '0';
}

std::optional<int> storedKeyedAnswer(const QString &stored)
{
    // One unit below 0x80 is the same single byte in UTF-8; anything else is no keyed answer.
    if (stored.size() != 1 || stored.at(0).unicode() >= 0x80)
        return std::nullopt;
    const char byte = char(stored.at(0).unicode());
    return storedKeyedAnswer(QByteArrayView(&byte, 1));
}

} // namespace velmar::Keying
