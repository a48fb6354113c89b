#pragma once
// What the doors say of a folder listed but not entered and of a listing
// that failed: the window's status line and list, the command line's
// standard error and the formats' own reports take these words from here
// (Japanese, UTF-8, whatever the locale).

#include "ListingKinds.h"
#include "ListingJob.h"

#include <string>

namespace listing {

// error is SkippedFolder::error; it only matters for SkipReason::Failed.
std::string skipReasonText(SkipReason reason, int error);

// A walk's failure, in Japanese where its kind says enough (running out of
// memory, a system error), otherwise in its own words (an unreadable root:
// the reason its report gave).
std::string failureText(const ListingFailure& failure);

} // namespace listing
