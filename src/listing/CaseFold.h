#pragma once
// One character folded for matching names without regard to case
// (ListingOptions::ignoreCase): two characters that differ only in case fold
// to the same value. ASCII is folded here, without a call; other characters
// as the system compares names: elsewhere than Windows by ICU's simple case
// folding (one code point to one, "Ä" to "ä", "Ω" to "ω", full-width "Ａ" to
// "ａ"; "ß" stays itself, as it folds to "ss" only in full folding), on
// Windows by the system's upper-case mapping (LCMapStringEx, invariant
// locale), as NTFS compares names. Values past U+10FFFF (a byte that is not
// UTF-8, ExcludePatterns.cpp) stay as they are.

namespace listing {

char32_t foldNonAscii(char32_t c) noexcept;

inline char32_t foldAscii(char32_t c) noexcept
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

inline char32_t foldCase(char32_t c) noexcept
{
    if (c < 0x80)
        return foldAscii(c);
    // A few characters fold to ASCII (the Kelvin sign to "k"; on Windows the
    // dotless "ı" to "I"), which is then folded as ASCII is.
    return c > 0x10FFFF ? c : foldAscii(foldNonAscii(c));
}

} // namespace listing
