#pragma once
// Why a folder was listed but not entered, in the words the window and the
// command line show (Japanese, UTF-8, whatever the locale).

#include "ListingKinds.h"

#include <string>

namespace listing {

// error is SkippedFolder::error; it only matters for SkipReason::Failed.
std::string skipReasonText(SkipReason reason, int error);

} // namespace listing
