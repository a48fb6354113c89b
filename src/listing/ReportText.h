#pragma once
// What the doors say of a folder listed but not entered and of a listing
// that failed: the window's status line and list, the command line's
// standard error and the formats' own reports take these words from here
// (Japanese, UTF-8, whatever the locale).

#include "ListingKinds.h"
#include "ListingJob.h"

#include <string>
#include <string_view>

namespace listing {

// error is SkippedFolder::error; it only matters for SkipReason::Failed.
std::string skipReasonText(SkipReason reason, int error);

// LinkMode::Once: what the formats say of a folder listed before,
// "既出: 最初の行のパス" (the line shows it after " → ").
std::string alreadyListedText(std::string_view firstPath);

// A walk's failure, in Japanese where its kind says enough (running out of
// memory, a system error), otherwise in its own words (an unreadable root:
// the reason its report gave).
std::string failureText(const ListingFailure& failure);

} // namespace listing
