// The root line on Windows: the folder as given, made absolute against the
// current folder of its drive ("C:" alone is that folder), "/" turned to
// "\", "." and ".." resolved by text; no trailing separator except for a
// drive's root ("C:\").

#include "RootPath.h"

#include "WindowsText.h"

namespace cli {

namespace {

std::string withoutTrailingSeparator(std::string path)
{
    const bool driveRoot = path.size() == 3 && path[1] == ':';
    while (path.size() > 1 && !driveRoot && (path.back() == '\\' || path.back() == '/')) {
        // "\\server\share\" keeps its share name.
        path.pop_back();
        if (path.size() == 3 && path[1] == ':')
            break;
    }
    return path;
}

} // namespace

std::string cleanAbsolutePath(const std::string& path)
{
    return withoutTrailingSeparator(platform::narrowed(platform::absoluteWidePath(platform::widened(path))));
}

ListingRoot listingRoot(const std::string& given)
{
    return ListingRoot{cleanAbsolutePath(given.empty() ? std::string(".") : given), {}};
}

} // namespace cli
