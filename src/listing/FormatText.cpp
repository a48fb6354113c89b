/*
 * Appends text to a caller's string in the encodings the structured formats need: repaired UTF-8,
 * JSON strings, base64, Markdown code spans, CSV cells and grouped digits. The append functions
 * keep no state and leave what out already holds in place, so pieces can be chained into one
 * buffer. The UTF-8 side rests on two helpers: validSequence measures a good sequence, and
 * invalidRun says how far to skip where it finds none. appendJsonString expects text that is valid
 * already, so raw names go through appendValidUtf8 first. The views passed in must not point into
 * out, which may reallocate while it grows.
 */
#include "FormatText.h"

#include <algorithm>

#include <cstdint>

namespace listing {

namespace {

// Length of the valid UTF-8 sequence at s (0 when none starts there).
std::size_t validSequence(const unsigned char* s, std::size_t left) noexcept
{
    // The first byte is read before left is looked at, so left must be at least 1; both callers
    // loop only while bytes remain.
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    std::size_t n;
    // lo and hi bound the second byte only. The lead bytes E0, ED, F0 and F4 narrow that range
    // below, while third and fourth bytes keep the full 80 to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out on purpose: they could only encode code points below 0x80, which must
    // take a single byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 followed by 80 to 9F would spell a code point below 0x800, which fits in two bytes,
        // so such an overlong form is refused.
        if (c == 0xE0)
            lo = 0xA0;
        // ED followed by A0 to BF would spell D800 to DFFF, the UTF-16 surrogates, which are not
        // characters in UTF-8.
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // F0 followed by 80 to 8F would spell a code point below 0x10000, an overlong form of a
        // three-byte sequence.
        if (c == 0xF0)
            lo = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point; a larger second byte would go past it.
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        // Reached by a lone continuation byte (80 to BF), by C0 and C1, and by F5 to FF: no
        // sequence starts with these.
        return 0;
    }
    // Every lead that gets here needs at least one more byte, so left is tested before s[1] is
    // read.
    if (left < 2 || s[1] < lo || s[1] > hi)
        return 0;
    // The length test comes before the read of s[k], so a sequence cut off by the end counts as
    // invalid: E2 82 with left 2 fails at k = 2 without touching a third byte.
    for (std::size_t k = 2; k < n; ++k)
        if (k >= left || (s[k] & 0xC0) != 0x80)
            return 0;
    return n;
}

// Bytes of the maximal subpart of an invalid sequence at s (at least 1).
std::size_t invalidRun(const unsigned char* s, std::size_t left) noexcept
{
    // Meant for a position where validSequence gave 0; on a good sequence it would return the
    // whole length. The lead and second-byte ranges repeat those of validSequence and must change
    // together with them, or the two would disagree on where a bad run ends.
    const unsigned char c = s[0];
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 1;
    // The lead byte counts whatever follows, so the result is at least 1 and the caller's loop
    // moves on. E2 82 41 gives 2: the 41 is no continuation byte and is read again as "A". ED A0
    // 80 gives 1, since A0 is above the limit 9F; A0 and 80 then give 1 each, so three
    // replacements are written.
    std::size_t k = 1;
    if (k < left && s[k] >= lo && s[k] <= hi) {
        ++k;
        while (k < n && k < left && (s[k] & 0xC0) == 0x80)
            ++k;
    }
    return k;
}

} // namespace

bool isValidUtf8(std::string_view bytes) noexcept
{
    // Bytes are compared as unsigned: where char is signed, a byte from 80 up would be negative
    // and pass the test for ASCII.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // ASCII is stepped over here without a call, as a shortcut; validSequence would return 1
        // for it. Empty input skips the loop and is valid.
        if (*s < 0x80) {
            ++s;
            --left;
            continue;
        }
        const std::size_t n = validSequence(s, left);
        if (n == 0)
            return false;
        s += n;
        left -= n;
    }
    return true;
}

void appendValidUtf8(std::string& out, std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // n is the step for both outcomes: the length copied as it is, or the length of the bad
        // run that one U+FFFD stands for. Either is at least 1 and at most left, so the
        // subtraction below cannot wrap.
        std::size_t n = validSequence(s, left);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(s), n);
        } else {
            n = invalidRun(s, left);
            out += "\xEF\xBF\xBD";
        }
        s += n;
        left -= n;
    }
}

void appendJsonString(std::string& out, std::string_view utf8, bool forHtml)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    // Start of the stretch not yet copied. Plain characters are only counted and go out in one
    // append when a special one or the end comes: for a"b, "a" is appended at i = 1, then the
    // escaped quote, plainFrom becomes 2, and "b" follows after the loop.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Going byte by byte cannot split a character, since the bytes of a multi-byte UTF-8
        // sequence are all 80 or above and match none of these tests. Escaping "<" with forHtml
        // keeps a "</script>" in a name from ending the element around it; a JSON parser gives
        // back the same text.
        const bool special = c < 0x20 || c == '"' || c == '\\'
            || (forHtml && (c == '<' || c == '>' || c == '&'));
        if (!special)
            continue;
        out.append(utf8.substr(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    // When the last character was special, plainFrom equals the size; substr allows that and gives
    // an empty view.
    out.append(utf8.substr(plainFrom));
    out.push_back('"');
}

void appendBase64(std::string& out, std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // The test adds to i rather than subtracting from the size, which would wrap below zero for
    // fewer than three bytes.
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit digits. "ABC" is 0x414243, whose
        // parts 16, 20, 9 and 3 give "QUJD". The casts to unsigned char stop a negative char from
        // setting the high bits, which would push v >> 18 past the table.
        const std::uint32_t v = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16
            | std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8
            | std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out.push_back(digits[v >> 18]);
        out.push_back(digits[(v >> 12) & 63]);
        out.push_back(digits[(v >> 6) & 63]);
        out.push_back(digits[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    // One or two bytes are left and the missing ones count as zero. "A" gives 0x410000 and so
    // "QQ==", "AB" gives 0x414200 and so "QUI=": the third digit carries data only when there is a
    // second byte, and the fourth is padding in both cases.
    std::uint32_t v = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out.push_back(digits[v >> 18]);
    out.push_back(digits[(v >> 12) & 63]);
    out.push_back(rest == 2 ? digits[(v >> 6) & 63] : '=');
    out.push_back('=');
}

void appendMarkdownCode(std::string& out, std::string_view text)
{
    std::size_t longest = 0;
    // run counts the backticks ending at i and falls back to 0 at any other character, so longest
    // ends as the longest unbroken run, not the total.
    for (std::size_t i = 0, run = 0; i < text.size(); ++i) {
        run = text[i] == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // For a``b the longest run is 2 and the fence gets 3 backticks, so the run inside cannot be
    // taken for the closing fence.
    const std::string fence(longest + 1, '`');
    // Without the blanks a backtick at an edge would join the fence and lengthen it. Both sides
    // are padded even if one needs it, since a renderer strips one blank from each end only when
    // both are there. The test for empty comes first because front and back need a character.
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
    out += fence;
    if (pad)
        out += ' ';
    out += text;
    if (pad)
        out += ' ';
    out += fence;
}

namespace {

bool startsAFormula(std::string_view text) noexcept
{
    // front() on an empty view is undefined, so an empty cell is settled first.
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

void appendCsvField(std::string& out, std::string_view text)
{
    // Decided from the raw text, before any quoting: the apostrophe has to be the first character
    // of the cell's value, so in a quoted cell it goes after the opening quote. The text =a,b
    // comes out as "'=a,b" with the quotes included.
    const bool formula = startsAFormula(text);
    // A comma, a quote or a line break would otherwise end or break up the cell, so these force
    // quoting. A tab does not: a text starting with one gets the apostrophe alone, unless it also
    // holds one of the four.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula)
            out.push_back('\'');
        out.append(text);
        return;
    }
    out.push_back('"');
    if (formula)
        out.push_back('\'');
    for (const char c : text) {
        // A quote inside a quoted cell is written twice, so that a reader does not take it for the
        // closing one.
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendGroupedDigits(std::string& out, std::string_view digits)
{
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // size - i is the count of digits still to write, so a comma goes in where a multiple of
        // three remains: 1234567 gets one at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        // The test i > 0 keeps 123456 from starting with a comma. A sign would be counted as a
        // digit, so the caller must pass digits only.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
}

} // namespace listing
