#pragma once

namespace velmar {

// The inventory's items, numbered 1..60: the answer fields, the keying tables, the question
// editor and every reader of answers count them here.
inline constexpr int kItemCount = 60;

} // namespace velmar
