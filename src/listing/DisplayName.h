#pragma once
// Turning a raw file name (bytes as the file system holds them) into text
// that stays on one line of the listing.

#include <string>
#include <string_view>

namespace listing {

// Appends rawName to out as UTF-8 that holds no line break and no control:
//  - U+0000..U+001F become their control pictures U+2400..U+241F, U+007F
//    becomes U+2421;
//  - U+0085, U+2028 and U+2029 (which editors treat as line ends) become
//    U+2424;
//  - bytes that are not valid UTF-8 become U+FFFD, one per maximal invalid
//    subsequence (the same count Qt and web browsers give);
//  - every other character is kept exactly.
// rawName may be a whole path; "/" is kept like any printable character.
void appendDisplayName(std::string& out, std::string_view rawName);

// True when appendDisplayName would copy rawName unchanged because it is
// printable ASCII only. Cheap; lets callers skip the copy.
bool isPlainName(std::string_view rawName) noexcept;

// rawName itself when it needs no change, otherwise the sanitised text,
// built in scratch (which the result then points into).
inline std::string_view displayName(std::string_view rawName, std::string& scratch)
{
    if (isPlainName(rawName))
        return rawName;
    scratch.clear();
    appendDisplayName(scratch, rawName);
    return scratch;
}

} // namespace listing
