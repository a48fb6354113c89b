#pragma once
// ramulet-print --compare OLD [NEW]: what changed between two listings,
// each a saved JSON listing or a folder listed now (ListingCompare.h).
// Exit status as diff's: 0 nothing differs, 1 something does, 2 trouble.

#include "PrintOptions.h"

namespace cli {

int runCompare(const PrintOptions& options);

} // namespace cli
