// Case folding through ICU, which the name order already links.
#include "CaseFold.h"

#include <unicode/uchar.h>

namespace listing {

char32_t foldNonAscii(char32_t c) noexcept
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

} // namespace listing
