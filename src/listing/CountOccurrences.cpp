/*
 * Counts non-overlapping matches from left to right, comparing exact UTF-16 units and stopping the
 * count at the int32_t maximum.
 */
#include "CountOccurrences.h"

#include <limits>

namespace listing {

int32_t CountOccurrences(std::u16string_view text, std::u16string_view pattern)
{
    const size_t len = pattern.size();
    // Also keeps the unsigned subtraction for last from wrapping.
    if (len == 0 || text.size() < len)
        return 0;

    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    int32_t count = 0;
    if (len == 1) {
        const char16_t unit = pattern[0];
        for (const char16_t c : text) {
            if (c == unit && count < kMax)
                ++count;
        }
        return count;
    }

    size_t pos = 0;
    const size_t last = text.size() - len;
    while (pos <= last) {
        if (text.compare(pos, len, pattern) == 0) {
            if (count < kMax)
                ++count;
            // Skips the whole match: "aaa" holds "aa" once.
            pos += len;
        } else {
            ++pos;
        }
    }
    return count;
}

} // namespace listing
