#include "PathLimits.h"

#include <climits>
#include <cstddef>

namespace platform {

bool pathExceedsSystemLimit(std::string_view nativePath)
{
#ifdef _WIN32
    // UTF-16 units: one per UTF-8 sequence, two for a four-byte one.
    constexpr std::size_t kMaxUnits = 32767;
    std::size_t units = 0;
    for (const char c : nativePath) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units >= kMaxUnits;
#else
    return nativePath.size() >= std::size_t(PATH_MAX);
#endif
}

} // namespace platform
