#pragma once
// Japanese descriptions for the command line's messages: a system error
// (errno) and the reason a folder was not entered. Plain C++, no Qt.

#include "FolderWalk.h"

#include <string>

namespace cli {

// The description of a system error number in Japanese for the errors a
// listing or a save can meet, otherwise the system's own text; trailing
// spaces, controls and "." removed, as the window's messages show them.
std::string errorText(int error);

// Why a folder was listed but not entered.
std::string skipReasonText(listing::SkipReason reason, int error);

// The text the window's error report shows for message: a final "." added
// when the last character's code is above that of "." ("。" included).
std::string withReportStop(std::string message);

} // namespace cli
