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

// --- Catalogue ---
// A root of the command line that is not a folder is taken for a saved
// listing when it is an ordinary file whose first byte other than a space,
// tab or line break is "{" (as every JSON listing's is); it must then also
// read as one (openSavedListing).
bool looksLikeSavedListing(const std::string& path);
// --- end of catalogue ---

} // namespace cli
