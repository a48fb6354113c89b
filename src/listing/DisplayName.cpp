#include "DisplayName.h"

#include <cstdint>
#include <cstring>

namespace listing {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// Sets the high bit of every byte below 0x20 or above 0x7E (bit tricks valid
// for thresholds up to 0x80; a byte with its own high bit set counts as
// above 0x7E).
inline uint64_t unplainBytes(uint64_t w) noexcept
{
    const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
    const uint64_t above = ((w + kOnes * (127 - 0x7E)) | w) & kHighs;
    return below | above;
}

inline bool plainByte(unsigned char c) noexcept
{
    return c >= 0x20 && c < 0x7F;
}

inline void appendCodePoint(std::string& out, char32_t cp)
{
    char buf[4];
    size_t n;
    if (cp < 0x80) {
        buf[0] = char(cp);
        n = 1;
    } else if (cp < 0x800) {
        buf[0] = char(0xC0 | (cp >> 6));
        buf[1] = char(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        buf[0] = char(0xE0 | (cp >> 12));
        buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = char(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        buf[0] = char(0xF0 | (cp >> 18));
        buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
        buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[3] = char(0x80 | (cp & 0x3F));
        n = 4;
    }
    out.append(buf, n);
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kNewlinePicture = 0x2424;

} // namespace

bool isPlainName(std::string_view rawName) noexcept
{
    const char* p = rawName.data();
    size_t n = rawName.size();
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (unplainBytes(w))
            return false;
        p += 8;
        n -= 8;
    }
    for (; n; --n, ++p) {
        if (!plainByte(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

void appendDisplayName(std::string& out, std::string_view rawName)
{
    const auto* p = reinterpret_cast<const unsigned char*>(rawName.data());
    const auto* const end = p + rawName.size();
    out.reserve(out.size() + rawName.size());

    while (p < end) {
        const auto* run = p;
        while (p < end && plainByte(*p))
            ++p;
        if (p != run)
            out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        if (p == end)
            break;

        const unsigned c = *p;
        if (c < 0x80) {
            appendCodePoint(out, c == 0x7F ? char32_t(0x2421) : char32_t(0x2400 + c));
            ++p;
            continue;
        }

        // A multi-byte sequence. The first continuation byte has narrower
        // bounds for some leads; they rule out overlong forms, surrogates and
        // values above U+10FFFF, so whatever passes is a valid scalar value.
        int need;
        char32_t cp;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            appendCodePoint(out, kReplacement);
            ++p;
            continue;
        }

        const auto* q = p + 1;
        bool complete = true;
        for (int i = 0; i < need; ++i) {
            if (q == end || *q < lo || *q > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (*q & 0x3F);
            ++q;
            lo = 0x80;
            hi = 0xBF;
        }
        // An incomplete sequence is one maximal invalid subsequence; the byte
        // that broke it starts afresh.
        if (!complete)
            appendCodePoint(out, kReplacement);
        else if (cp == 0x85 || cp == 0x2028 || cp == 0x2029)
            appendCodePoint(out, kNewlinePicture);
        else
            out.append(reinterpret_cast<const char*>(p), size_t(q - p));
        p = q;
    }
}

} // namespace listing
