// Case folding on Windows, where this build has no ICU: the system's own
// upper-case mapping, the one the file system compares names by.
#include "CaseFold.h"

#include <windows.h>

namespace listing {

char32_t foldNonAscii(char32_t c) noexcept
{
    wchar_t units[2];
    int count = 1;
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        units[0] = wchar_t(0xD800 + (v >> 10));
        units[1] = wchar_t(0xDC00 + (v & 0x3FF));
        count = 2;
    } else {
        units[0] = wchar_t(c);
    }
    wchar_t mapped[2];
    // One character maps to one of the same length under this mapping; any
    // other answer leaves the character as it is.
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, mapped, 2, nullptr, nullptr, 0)
        != count)
        return c;
    if (count == 2)
        return 0x10000 + ((char32_t(mapped[0]) - 0xD800) << 10) + (char32_t(mapped[1]) - 0xDC00);
    return char32_t(mapped[0]);
}

} // namespace listing
