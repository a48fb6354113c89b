/*
 * Prepares a needle once and then finds it in raw UTF-8 bytes. The constructor keeps the exact
 * bytes when case counts, otherwise the folded characters and the set of bytes a match can begin
 * with. Without regard to case, findAll uses that set to jump to candidates and matchAt to confirm
 * them; with case counting it searches the bytes directly. Either way it goes on behind each hit,
 * so hits from one call never overlap.
 */
#include "TextMatcher.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the character at text[0]; a byte that starts no valid sequence is
// one character that matches nothing.
char32_t decode(const unsigned char* s, long size, int& used)
{
    const unsigned char b = s[0];
    used = 1;
    if (b < 0x80)
        return b;
    int n = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        c = b & 0x07;
    } else {
        return kInvalid;
    }
    // A sequence cut off by the end of the text is invalid too, so no byte past size is read.
    if (n > size)
        return kInvalid;
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return kInvalid;
        c = (c << 6) | (s[i] & 0x3F);
    }
    used = n;
    return c;
}

// The first byte of c in UTF-8: U+017F ("ſ") gives 0xC0 | 5 = 0xC5.
unsigned char leadByte(char32_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c < 0x800)
        return static_cast<unsigned char>(0xC0 | (c >> 6));
    if (c < 0x10000)
        return static_cast<unsigned char>(0xE0 | (c >> 12));
    return static_cast<unsigned char>(0xF0 | (c >> 18));
}

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Every character that folds to another one, by what it folds to: the
// characters a folded needle character stands for. Letters with case live
// in the first two planes.
const std::unordered_multimap<char32_t, char32_t>& unfoldings()
{
    // Built on the first call by folding the code points below 0x20000, surrogates left out, and
    // shared by all matchers afterwards.
    static const std::unordered_multimap<char32_t, char32_t> table = [] {
        std::unordered_multimap<char32_t, char32_t> t;
        for (char32_t c = 0; c < 0x20000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            const char32_t f = fold(c);
            if (f != c)
                t.emplace(f, c);
        }
        return t;
    }();
    return table;
}

} // namespace

TextMatcher::TextMatcher(const QString& needle, bool matchCase)
    : matchCase_(matchCase)
{
    QString line = needle;
    const qsizetype br = line.indexOf(u'\n');
    if (br >= 0)
        line.truncate(br);
    // A needle "abc\r\ndef" is cut to "abc\r" and then to "abc". One that begins with a line break
    // ends up empty and finds nothing.
    if (line.endsWith(u'\r'))
        line.chop(1);
    const QByteArray utf8 = line.toUtf8();
    needle_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (needle_.empty())
        return;
    if (matchCase_) {
        maxBytes_ = static_cast<long>(needle_.size());
        lead_[static_cast<unsigned char>(needle_[0])] = true;
        return;
    }
    for (const char32_t c : line.toUcs4())
        folded_.push_back(fold(c));
    // A folded character may be matched by a longer one ("ſ" for "s").
    maxBytes_ = static_cast<long>(4 * folded_.size());
    // The first character alone decides where a match can start. For "s" the bytes are 's' itself,
    // 'S', and 0xC5 from "ſ".
    const char32_t first = folded_.front();
    lead_[leadByte(first)] = true;
    const auto [from, to] = unfoldings().equal_range(first);
    for (auto it = from; it != to; ++it)
        lead_[leadByte(it->second)] = true;
    for (int b = 0; b < 256; ++b) {
        if (lead_[static_cast<std::size_t>(b)])
            leads_.push_back(static_cast<char>(b));
    }
}

long TextMatcher::matchAt(const char* text, long size) const
{
    if (needle_.empty())
        return 0;
    if (matchCase_) {
        const auto n = static_cast<long>(needle_.size());
        return size >= n && std::memcmp(text, needle_.data(), needle_.size()) == 0 ? n : 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    long at = 0;
    for (const char32_t want : folded_) {
        if (at >= size)
            return 0;
        const unsigned char b = s[at];
        if (b < 0x80) {
            if (fold(b) != want)
                return 0;
            ++at;
            continue;
        }
        int used = 1;
        const char32_t c = decode(s + at, size - at, used);
        if (c == kInvalid || fold(c) != want)
            return 0;
        at += used;
    }
    // This can differ from the needle's own length: "s" matches the two bytes of "ſ".
    return at;
}

void TextMatcher::findAll(const char* text, long size, long scanEnd, long base,
                          std::vector<TextHit>& hits) const
{
    if (needle_.empty())
        return;
    scanEnd = std::min(scanEnd, size);
    if (matchCase_) {
        const std::string_view all(text, static_cast<std::size_t>(size));
        // Needle "aa" in "aaaa" with base 100 gives hits at 100 and 102, not 101, because the
        // search resumes after the whole hit.
        const auto n = static_cast<long>(needle_.size());
        for (std::size_t at = all.find(needle_); at != std::string_view::npos && static_cast<long>(at) < scanEnd;
             at = all.find(needle_, at + needle_.size()))
            hits.push_back({base + static_cast<long>(at), n});
        return;
    }
    if (leads_.size() <= 3) {
        // Few bytes can start a match ("r" and "R"): memchr finds each far
        // quicker than a look at every byte.
        std::array<const char*, 3> next{};
        // The search for first bytes stops at scanEnd, but matchAt below gets everything up to
        // size, so a match may start before scanEnd and end after it.
        const char* const end = text + scanEnd;
        const auto seek = [&](std::size_t k, const char* from) {
            next[k] = from < end ? static_cast<const char*>(std::memchr(from, leads_[k], static_cast<std::size_t>(end - from)))
                                 : nullptr;
        };
        for (std::size_t k = 0; k < leads_.size(); ++k)
            seek(k, text);
        for (;;) {
            const char* candidate = nullptr;
            for (std::size_t k = 0; k < leads_.size(); ++k) {
                if (next[k] && (!candidate || next[k] < candidate))
                    candidate = next[k];
            }
            if (!candidate)
                return;
            const long at = candidate - text;
            const long n = matchAt(candidate, size - at);
            if (n > 0)
                hits.push_back({base + at, n});
            const char* resume = candidate + (n > 0 ? n : 1);
            // Only pointers now behind resume are sought again. In "xRr" with needle "r", the hit
            // at 1 moves the 'R' pointer on to null, while the 'r' pointer already stands at 2 and
            // stays.
            for (std::size_t k = 0; k < leads_.size(); ++k) {
                if (next[k] && next[k] < resume)
                    seek(k, resume);
            }
        }
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    long at = 0;
    while (at < scanEnd) {
        if (!lead_[s[at]]) {
            ++at;
            continue;
        }
        if (const long n = matchAt(text + at, size - at)) {
            hits.push_back({base + at, n});
            at += n;
        } else {
            // One byte is enough after a miss: continuation bytes (0x80 to 0xBF) are never in
            // lead_, so no match is tried from the middle of a character.
            ++at;
        }
    }
}
