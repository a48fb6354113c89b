// The name order on Windows, where this build has no ICU: the system's own
// comparison, CompareStringEx in the Japanese locale with digits compared by
// value and case ignored (SORT_DIGITSASNUMBERS | LINGUISTIC_IGNORECASE), as
// Explorer orders names. Ties are broken by the names' bytes, as with ICU.

#include "NaturalOrder.h"

#include "WindowsText.h"

#include <windows.h>

#include <algorithm>

#ifndef SORT_DIGITSASNUMBERS
#define SORT_DIGITSASNUMBERS 0x00000008
#endif

namespace listing {

namespace {

int compareNames(const std::wstring& a, const std::wstring& b)
{
    const int c = ::CompareStringEx(L"ja-JP", SORT_DIGITSASNUMBERS | LINGUISTIC_IGNORECASE, a.data(), int(a.size()),
                                    b.data(), int(b.size()), nullptr, nullptr, 0);
    return c == 0 ? 0 : c - CSTR_EQUAL; // 0 also when the call fails: the bytes decide
}

} // namespace

void NaturalOrder::CollatorClose::operator()(UCollator*) const noexcept {}

NaturalOrder::NaturalOrder() = default;
NaturalOrder::~NaturalOrder() = default;
NaturalOrder::NaturalOrder(const NaturalOrder&) {}
NaturalOrder& NaturalOrder::operator=(const NaturalOrder&) { return *this; }
NaturalOrder::NaturalOrder(NaturalOrder&& other) noexcept = default;
NaturalOrder& NaturalOrder::operator=(NaturalOrder&& other) noexcept = default;

void NaturalOrder::appendKey(std::string_view, std::string&) const {}

bool NaturalOrder::less(std::string_view a, std::string_view b) const
{
    const int c = compareNames(platform::widened(a), platform::widened(b));
    return c != 0 ? c < 0 : a < b;
}

void NaturalOrder::sortPositions(const std::vector<std::string_view>& names, std::vector<std::uint32_t>& positions) const
{
    std::vector<std::wstring> wide;
    wide.reserve(names.size());
    for (const std::string_view name : names)
        wide.push_back(platform::widened(name));
    std::sort(positions.begin(), positions.end(), [&](std::uint32_t x, std::uint32_t y) {
        const int c = compareNames(wide[x], wide[y]);
        return c != 0 ? c < 0 : names[x] < names[y];
    });
}

} // namespace listing
