#pragma once
// A saved JSON listing opened and checked whole for the command line
// (--from, --compare), before anything is written: a broken or foreign file
// is refused with its place, and no output is begun.

#include "SavedListing.h"

#include <memory>
#include <string>

namespace cli {

// Null where the file cannot be read or is no listing; message then says
// why, with the file's name shown ("FILE: 3 行 7 列: …").
std::shared_ptr<listing::SavedListing> openSavedListing(const std::string& path, std::string& message);

} // namespace cli
