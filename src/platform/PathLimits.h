#pragma once
// Limits the system sets on paths, checked before a path is handed to it.

#include <string_view>

namespace platform {

// True when the system cannot take the path at all. nativePath is the
// path's native bytes (UTF-8 on Windows). On POSIX systems: its bytes with
// the terminating zero do not fit in PATH_MAX; on Windows: it is longer
// than the 32,767 UTF-16 units of an extended-length path.
bool pathExceedsSystemLimit(std::string_view nativePath);

} // namespace platform
