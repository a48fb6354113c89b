#pragma once
// A folder listed now, as JSON, into a temporary file that has no name (it
// goes with its stream), so that a comparison reads it as it reads a saved
// listing, one folder at a time: the tree is never held in memory.

#include "ListingJob.h"

#include <atomic>
#include <cstdio>
#include <optional>

namespace listing {

// Lists request.root (request.format is taken as JSON) into a temporary
// file, with what a comparison looks at whatever the options show (sizes,
// dates; no folder totals), and returns it, positioned anywhere; a failed walk (or a stop) gives
// null and says why in failure (nothing for a stop). Throws
// std::system_error when the temporary file cannot be made or written.
std::FILE* spoolJsonListing(ListingRequest request, const std::atomic<bool>* stop,
                            std::optional<ListingFailure>& failure);

} // namespace listing
