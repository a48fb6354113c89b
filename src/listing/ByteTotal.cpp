#include "ByteTotal.h"

#include <algorithm>

namespace listing {

std::string decimalText(ByteTotal total)
{
    if (total.fitsIn64())
        return std::to_string(total.low);
    // Long division by ten over 32-bit limbs, most significant first: the
    // remainder stays below ten, so (remainder << 32) + limb fits in 64
    // bits. Only totals past 2^64 come here, at most once per listing.
    std::uint32_t limbs[4] = {std::uint32_t(total.high >> 32), std::uint32_t(total.high),
                              std::uint32_t(total.low >> 32), std::uint32_t(total.low)};
    std::string digits; // least significant first
    bool zero = false;
    while (!zero) {
        std::uint64_t rest = 0;
        zero = true;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t part = (rest << 32) | limb;
            limb = std::uint32_t(part / 10);
            rest = part % 10;
            zero = zero && limb == 0;
        }
        digits.push_back(char('0' + rest));
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace listing
