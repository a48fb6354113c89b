#include "NaturalOrder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace listing {

namespace {

UCollator* openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // A missing "ja" tailoring falls back to the root collation (a warning,
    // not a failure): the order stays natural, only kanji order changes.
    UCollator* collator = ucol_open("ja", &status);
    if (U_FAILURE(status) || !collator)
        throw std::runtime_error(std::string("ICU collator: ") + u_errorName(status));
    // Secondary strength: letters and accents count, case does not; in the
    // Japanese tailoring hiragana and katakana of one sound fall together
    // too, while voiced marks still count.
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throw std::runtime_error(std::string("ICU collator: ") + u_errorName(status));
    }
    return collator;
}

UCollator* cloneCollator(const UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
    UCollator* copy = ucol_clone(collator, &status);
#else
    UCollator* copy = ucol_safeClone(collator, nullptr, nullptr, &status);
#endif
    if (U_FAILURE(status) || !copy)
        throw std::runtime_error(std::string("ICU collator: ") + u_errorName(status));
    return copy;
}

int compareBytes(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

void NaturalOrder::CollatorClose::operator()(UCollator* collator) const noexcept
{
    ucol_close(collator);
}

NaturalOrder::NaturalOrder() : collator_(openCollator()) {}

NaturalOrder::~NaturalOrder() = default;

NaturalOrder::NaturalOrder(const NaturalOrder& other) : collator_(cloneCollator(other.collator_.get())) {}

NaturalOrder& NaturalOrder::operator=(const NaturalOrder& other)
{
    if (this != &other)
        collator_.reset(cloneCollator(other.collator_.get()));
    return *this;
}

NaturalOrder::NaturalOrder(NaturalOrder&& other) noexcept = default;
NaturalOrder& NaturalOrder::operator=(NaturalOrder&& other) noexcept = default;

void NaturalOrder::appendKey(std::string_view name, std::string& out) const
{
    // UTF-8 to UTF-16, each ill-formed sequence becoming U+FFFD, so every
    // byte string has a key and a name's key never depends on what follows.
    text_.resize(name.size() + 1); // UTF-16 never needs more units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text_.data(), int32_t(text_.size()), &length, name.data(), int32_t(name.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        length = 0; // cannot happen with the buffer above; the byte tie-break still orders
    const std::size_t start = out.size();
    std::size_t room = std::max<std::size_t>(32, std::size_t(length) * 3 + 16);
    for (;;) {
        out.resize(start + room);
        const int32_t needed = ucol_getSortKey(collator_.get(), text_.data(), length,
                                               reinterpret_cast<uint8_t*>(out.data() + start), int32_t(room));
        if (needed <= 0) { // no key (internal failure): order by bytes alone
            out.resize(start);
            return;
        }
        if (std::size_t(needed) <= room) {
            out.resize(start + std::size_t(needed) - 1); // drop the terminating zero
            return;
        }
        room = std::size_t(needed);
    }
}

bool NaturalOrder::less(std::string_view a, std::string_view b) const
{
    keyA_.clear();
    keyB_.clear();
    appendKey(a, keyA_);
    appendKey(b, keyB_);
    const int c = compareBytes(keyA_, keyB_);
    return c != 0 ? c < 0 : a < b;
}

void NaturalOrder::sortPositions(const std::vector<std::string_view>& names, std::vector<std::uint32_t>& positions) const
{
    struct Entry {
        std::size_t keyStart;
        std::size_t keyLength;
        std::uint32_t position;
    };
    keys_.clear();
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (const std::uint32_t position : positions) {
        const std::size_t start = keys_.size();
        appendKey(names[position], keys_);
        entries.push_back({start, keys_.size() - start, position});
    }
    const std::string_view keys = keys_;
    std::sort(entries.begin(), entries.end(), [keys, &names](const Entry& x, const Entry& y) {
        const int c = compareBytes(keys.substr(x.keyStart, x.keyLength), keys.substr(y.keyStart, y.keyLength));
        return c != 0 ? c < 0 : names[x.position] < names[y.position];
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        positions[i] = entries[i].position;
    // A huge folder should not keep its keys' memory for the rest of the walk.
    if (keys_.capacity() > (std::size_t(1) << 20))
        std::string().swap(keys_);
}

} // namespace listing
