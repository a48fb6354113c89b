#include "RootPath.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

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
            return "/"; // the current folder is gone; the walk will say so
        buffer.resize(buffer.size() * 2);
    }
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

std::string absoluteRoot(const std::string& given)
{
    if (!given.empty() && given[0] == '/')
        return cleanAbsolutePath(given);
    return cleanAbsolutePath(currentFolder() + "/" + given);
}

} // namespace cli
