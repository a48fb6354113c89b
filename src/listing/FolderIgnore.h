#pragma once
// Ignore files on the walk (ListingOptions::gitignore), on the thread that
// reads a folder: its `.ignore`, `.gitignore` and, at a repository's top,
// `.git/info/exclude` are read when the folder's names show them (one open
// and read per file; a folder without one costs nothing more), attached to
// the folder on top of its parent's rules, and its entries that they leave
// out, and `.git`, dropped.
//
// Paths in the rules are "/" separated and start at the chain's first
// folder: the listing root, or, when the root lies inside a repository, that
// repository's top, whose `.git/info/exclude` and whose `.gitignore` files
// between it and the root are read with the root (git's own search: up from
// the root to the first folder holding `.git`, not past another file
// system).

#include "FolderNode.h"

#include <string>

namespace listing {

// node has just been read from fd with every file name kept; drops what the
// rules leave out, and the files again when keepFiles is false. rootOpenPath
// is what the root was opened by (for the search above it).
void applyIgnoreFiles(FolderNode& node, FolderRef fd, bool keepFiles, bool ignoreCase,
                      const std::string& rootOpenPath);

} // namespace listing
