#pragma once
// The root line of a listing made from a shell: the folder as given, made
// absolute against the shell's current folder, without resolving links.

#include <string>

namespace cli {

// given made absolute and cleaned by its text alone: repeated "/" and "."
// components dropped, ".." taking away the component before it, no trailing
// "/" (except for "/" itself). Links are not followed, so the path stays the
// one the user typed; the listing is of that path. A relative path is taken
// against the shell's own idea of the current folder ($PWD) when that names
// the current folder, else against the resolved one (getcwd).
std::string absoluteRoot(const std::string& given);

// The cleaning above on an absolute path.
std::string cleanAbsolutePath(const std::string& path);

} // namespace cli
