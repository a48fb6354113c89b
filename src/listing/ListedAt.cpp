/*
 * Turns the system clock's current second into text through DateText's Iso style.
 */
#include "ListedAt.h"

#include "ColumnText.h"

#include <ctime>

namespace listing {

std::string listedAtNow()
{
    std::string out;
    DateText(TimeStyle::Iso).append(out, static_cast<std::int64_t>(std::time(nullptr)));
    return out;
}

} // namespace listing
