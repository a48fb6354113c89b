#pragma once
// The root line of a listing made from a shell: the folder as given, made
// absolute against the shell's current folder, without resolving links.

#include <string>

namespace cli {

// Where a listing from a shell starts.
struct ListingRoot {
    // The root line: given made absolute and cleaned by its text alone:
    // repeated "/" and "." components dropped, ".." taking away the
    // component before it, no trailing "/" (except for "/" itself). Links
    // are not followed, so the path stays the one the user typed; the
    // listing is of that path. A relative path is taken against the shell's
    // own idea of the current folder ($PWD) when that names the current
    // folder, else against the resolved one (getcwd). When the
    // current folder has no path any more (it was deleted: getcwd fails),
    // the path the system gives for the folder the name leads to from there
    // (on Linux the link /proc/self/fd/N, which says "/…/g (deleted)" for a
    // deleted folder), or the name as given where there is none.
    std::string shown;
    // What the walk opens the root by when `shown` cannot name it: the name
    // as given, relative to the current folder. Empty otherwise.
    std::string openBy;
    // The name leads to the deleted current folder itself: a folder that no
    // longer exists, which the system will not read either.
    bool deleted = false;
};

// The folder named on the command line, never another: a relative name
// whose current folder is gone is reached from the current folder itself
// (".", which still opens), not from a guessed path.
ListingRoot listingRoot(const std::string& given);

// The cleaning of ListingRoot::shown on an absolute path.
std::string cleanAbsolutePath(const std::string& path);

} // namespace cli
