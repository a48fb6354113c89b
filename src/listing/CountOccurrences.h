#pragma once
// Counting a pattern in UTF-16 text; used to measure how deep a path lies by
// counting its separators.

#include <cstdint>
#include <string_view>

namespace listing {

// Non-overlapping occurrences of pattern in text, scanning left to right,
// compared unit by unit. Every position is examined, so no separator is ever
// passed over. An empty pattern occurs nowhere (returns 0) rather than
// everywhere. Saturates at INT32_MAX.
int32_t CountOccurrences(std::u16string_view text, std::u16string_view pattern);

} // namespace listing
