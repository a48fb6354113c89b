#pragma once
// The command line's messages, shared by its commands (PrintCommand.cpp).

#include "SavedFile.h"

#include <string>
#include <string_view>

namespace cli {

// "ramulet: text" on standard error.
void reportError(std::string_view text);
// The message of a failed -o file, as a listing's.
std::string saveFailureMessage(const savefile::SavedFile& file, const std::string& path);

} // namespace cli
