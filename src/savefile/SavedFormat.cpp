#include "SavedFormat.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace savefile {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline char* put(char* out, char16_t unit)
{
    out[0] = char(unit & 0xFF);
    out[1] = char(unit >> 8);
    return out + 2;
}

inline char* putLineBreak(char* out)
{
    static constexpr char crlf[4] = {'\r', '\0', '\n', '\0'};
    std::memcpy(out, crlf, 4);
    return out + 4;
}

inline char* putReplacements(char* out, std::size_t count)
{
    while (count-- > 0)
        out = put(out, kReplacement);
    return out;
}

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes a sequence starting with lead has; 0 for a byte that starts none
// (continuation bytes, the overlong-only C0 and C1, and F5 and above).
inline std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 0;
}

// The code point of a complete sequence of continuation-checked bytes, or
// -1 when it is overlong, a surrogate or beyond U+10FFFF.
inline std::int32_t decodeSequence(const unsigned char* bytes, std::size_t length)
{
    static constexpr std::uint32_t leadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr std::uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::uint32_t c = bytes[0] & leadMask[length];
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (bytes[i] & 0x3F);
    if (c < minimum[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return -1;
    return std::int32_t(c);
}

inline char* putCodePoint(char* out, std::uint32_t c)
{
    if (c < 0x10000)
        return put(out, char16_t(c));
    c -= 0x10000;
    out = put(out, char16_t(0xD800 + (c >> 10)));
    return put(out, char16_t(0xDC00 + (c & 0x3FF)));
}

} // namespace

char* SavedFormatEncoder::byteOrderMark(char* out)
{
    return put(out, 0xFEFF);
}

SavedFormatEncoder::Progress SavedFormatEncoder::completePending(const unsigned char* in, const unsigned char* end,
                                                                 char* out)
{
    const std::size_t length = sequenceLength(pending_[0]);
    while (pendingCount_ < length && in != end && isContinuation(*in))
        pending_[pendingCount_++] = *in++;
    if (pendingCount_ < length) {
        if (in == end)
            return {in, out}; // still cut short: wait for the next piece
        // Cut by a byte that does not continue it: the lead is invalid,
        // and so is each continuation byte after it.
        out = putReplacements(out, pendingCount_);
    } else if (const std::int32_t c = decodeSequence(pending_, length); c >= 0) {
        out = putCodePoint(out, std::uint32_t(c));
    } else {
        out = putReplacements(out, length);
    }
    pendingCount_ = 0;
    return {in, out};
}

SavedFormatEncoder::Progress SavedFormatEncoder::encodeMultiByte(const unsigned char* in, const unsigned char* end,
                                                                 char* out)
{
    const unsigned char lead = *in++;
    const std::size_t length = sequenceLength(lead);
    if (length == 0)
        return {in, put(out, kReplacement)};
    const std::size_t available = std::size_t(end - in);
    const std::size_t checked = available < length - 1 ? available : length - 1;
    for (std::size_t i = 0; i < checked; ++i)
        if (!isContinuation(in[i]))
            return {in, put(out, kReplacement)}; // only the lead is taken
    if (checked < length - 1) {
        // The piece ends inside the character.
        pending_[0] = lead;
        std::memcpy(pending_ + 1, in, checked);
        pendingCount_ = 1 + checked;
        return {end, out};
    }
    const std::int32_t c = decodeSequence(in - 1, length);
    if (c < 0)
        return {in, put(out, kReplacement)};
    return {in + length - 1, putCodePoint(out, std::uint32_t(c))};
}

char* SavedFormatEncoder::encode(std::string_view utf8, char* out)
{
    auto in = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = in + utf8.size();
    if (pendingCount_ > 0) {
        const Progress progress = completePending(in, end, out);
        in = progress.in;
        out = progress.out;
        if (pendingCount_ > 0)
            return out;
    }
    while (in != end) {
        const unsigned char b = *in;
        if (b >= 0x80) {
            afterCr_ = false;
            const Progress progress = encodeMultiByte(in, end, out);
            in = progress.in;
            out = progress.out;
            continue;
        }
        if (b == '\n') {
            ++in;
            if (!afterCr_)
                out = putLineBreak(out);
            afterCr_ = false;
            continue;
        }
        if (b == '\r') {
            ++in;
            out = putLineBreak(out);
            afterCr_ = true;
            continue;
        }
        afterCr_ = false;
#if defined(__SSE2__)
        // A plain ASCII byte: names hold no line break for dozens of bytes
        // and are mostly ASCII, so sixteen bytes at a time until one of them
        // needs a closer look.
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        const unsigned char* const runStart = in;
        while (end - in >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const int special = _mm_movemask_epi8(
                _mm_or_si128(bytes, _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
            // Stored whole even when only a part is plain; what follows the
            // plain part is written over.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(bytes, zero));
            if (special != 0) {
                const int plain = std::countr_zero(unsigned(special));
                in += plain;
                out += 2 * plain;
                break;
            }
            in += 16;
            out += 32;
        }
        if (in != runStart)
            continue;
#endif
        out = put(out, b);
        ++in;
    }
    return out;
}

char* SavedFormatEncoder::finish(char* out)
{
    out = putReplacements(out, pendingCount_);
    pendingCount_ = 0;
    afterCr_ = false;
    return out;
}

} // namespace savefile
