#pragma once

// What the .xls reader's own process (velmar-xls-reader) may use, and what it hands back at
// most; shared by that program and the reader that starts it. No Qt here: the child has none.

#include <cstddef>

namespace velmar::XlsReaderLimits {
inline constexpr unsigned long kCpuSeconds = 10;
inline constexpr unsigned long kAddressSpaceBytes = 1024UL * 1024 * 1024; // not under AddressSanitizer
inline constexpr int kWallSeconds = 30;                                  // the caller stops waiting
inline constexpr unsigned long kSheets = 1'000;
inline constexpr unsigned long kCells = 100'000;
inline constexpr std::size_t kCellBytes = std::size_t{4} * 32'767; // the longest cell text, in UTF-8
inline constexpr long long kOutputBytes = 256LL * 1024 * 1024;
// Test only: "loop", "crash", "allocate" or "network" makes the child do so once confined;
// "damaged" gives every number as a cell the library could not read.
inline constexpr const char *kFaultVariable = "VELMAR_XLS_READER_FAULT";
} // namespace velmar::XlsReaderLimits
