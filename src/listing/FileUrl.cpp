#include "FileUrl.h"

#include <vector>

namespace listing {

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

bool separator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// On Windows, the first component of an absolute path names the drive or
// the share, which ".." does not leave.
bool drive(std::string_view part)
{
#ifdef _WIN32
    // Only a share's component can start with a separator, since the others are cut at separators.
    return (part.size() == 2 && part[1] == ':') || (part.size() > 2 && separator(part[0]));
#else
    (void)part;
    return false;
#endif
}

// The path's components, "." and ".." taken as they read. On Windows the first is the drive
// ("C:") or, for a share, "//server".
std::vector<std::string_view> components(std::string_view path)
{
    // The views point into path's own characters, so that text must outlive the result.
    std::vector<std::string_view> out;
    std::size_t at = 0;
#ifdef _WIN32
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        std::size_t stop = 2;
        while (stop < path.size() && !separator(path[stop]))
            ++stop;
        out.push_back(path.substr(0, stop));
        at = stop;
    }
#endif
    while (at < path.size()) {
        std::size_t stop = at;
        while (stop < path.size() && !separator(path[stop]))
            ++stop;
        const std::string_view part = path.substr(at, stop - at);
        if (part == "..") {
            // A ".." with nothing left to leave is dropped: "/../a" gives just "a".
            if (out.size() > 1 || (!out.empty() && !drive(out[0])))
                out.pop_back();
        } else if (!part.empty() && part != ".") {
            out.push_back(part);
        }
        at = stop + 1;
    }
    return out;
}

#ifdef _WIN32
bool sameTop(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}
#endif

} // namespace

std::string percentEncoded(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string fileLinkBase(std::string_view root, std::string_view pageFolder)
{
    const std::vector<std::string_view> to = components(root);
    const std::vector<std::string_view> from = components(pageFolder);
    std::size_t common = 0;
    while (common < to.size() && common < from.size() && to[common] == from[common])
        ++common;
#ifdef _WIN32
    // Drive letters in any case name the same drive.
    const bool relative = !to.empty() && !from.empty() && sameTop(to[0], from[0]);
    // "c:" and "C:" differ as bytes, so the loop stopped at 0; counting the drive as shared keeps
    // it out of the relative link.
    if (relative && common == 0)
        common = 1;
#else
    const bool relative = common > 0;
#endif
    std::string out;
    if (relative) {
        // From /home/b/out to /home/a, one component is shared, which gives "../../a/".
        for (std::size_t i = common; i < from.size(); ++i)
            out += "../";
        for (std::size_t i = common; i < to.size(); ++i)
            out += percentEncoded(to[i]) + '/';
        // Root and page folder are the same here; "./" keeps the promised ending "/".
        return out.empty() ? "./" : out;
    }
    out = "file://";
    std::size_t i = 0;
#ifdef _WIN32
    if (!to.empty() && to[0].size() > 2 && separator(to[0][0])) {
        out += percentEncoded(to[0].substr(2)); // file://server/share/…
        i = 1;
    } else if (!to.empty()) {
        // The drive is not encoded, as its ":" would become %3A.
        out += '/' + std::string(to[0]); // file:///C:/…
        i = 1;
    }
#endif
    out += '/';
    for (; i < to.size(); ++i)
        out += percentEncoded(to[i]) + '/';
    return out;
}

} // namespace listing
