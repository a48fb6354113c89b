#include "RootPath.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The current folder's path; empty when it has none (it was deleted).
std::string currentFolder()
{
    // $PWD keeps the links the user went through; getcwd resolves them.
    // $PWD counts only when it still names the folder we are in.
    if (const char* pwd = std::getenv("PWD"); pwd && pwd[0] == '/') {
        struct stat logical = {}, physical = {};
        if (::stat(pwd, &logical) == 0 && ::stat(".", &physical) == 0 && logical.st_dev == physical.st_dev &&
            logical.st_ino == physical.st_ino)
            return pwd;
    }
    std::string buffer(4096, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE)
            return {}; // the current folder is gone
        buffer.resize(buffer.size() * 2);
    }
}

// The path the system gives for the folder given leads to from the current
// folder, as the kernel keeps it for an open descriptor (empty where there
// is none), and whether that folder has been deleted (no name links to it).
std::string kernelPathOf(const std::string& given, bool& deleted)
{
    const int fd = ::open(given.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st = {};
    deleted = ::fstat(fd, &st) == 0 && st.st_nlink == 0;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
        if (length < 0) {
            path.clear();
            break;
        }
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    ::close(fd);
    return !path.empty() && path[0] == '/' ? path : std::string();
}

} // namespace

std::string cleanAbsolutePath(const std::string& path)
{
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string_view part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out.empty() ? std::string("/") : out;
}

ListingRoot listingRoot(const std::string& given)
{
    if (!given.empty() && given[0] == '/')
        return ListingRoot{cleanAbsolutePath(given), {}};
    const std::string current = currentFolder();
    if (!current.empty())
        return ListingRoot{cleanAbsolutePath(current + "/" + given), {}};
    // No path leads to the current folder: "/" or any other guess would list
    // another folder than the one named. The name is opened from the current
    // folder itself, and the root line says what the system calls it.
    bool deleted = false;
    std::string shown = kernelPathOf(given, deleted);
    if (shown.empty())
        shown = given;
    return ListingRoot{std::move(shown), given, deleted};
}

} // namespace cli
