#pragma once
// A sum of file sizes. One file's size fits in 63 bits, but a few sparse
// files of that size (a tmpfs allows them) already pass 64 bits, so the sum
// is kept in two words: 2^64 files of the largest size still fit in 127.
// Two plain words rather than unsigned __int128, which MSVC lacks.

#include <cstdint>
#include <string>

namespace listing {

struct ByteTotal {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    void add(std::uint64_t bytes) noexcept
    {
        low += bytes;
        if (low < bytes)
            ++high;
    }
    void add(const ByteTotal& other) noexcept
    {
        add(other.low);
        high += other.high;
    }
    bool fitsIn64() const noexcept { return high == 0; }
    // The bits from bit 'shift' up, as long as they fit in 64 (shift >= 1).
    std::uint64_t shiftedRight(unsigned shift) const noexcept
    {
        return shift >= 64 ? high >> (shift - 64) : (high << (64 - shift)) | (low >> shift);
    }
    friend bool operator==(const ByteTotal&, const ByteTotal&) = default;
};

// The sum's decimal digits.
std::string decimalText(ByteTotal total);

} // namespace listing
