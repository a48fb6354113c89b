#include "SaveResult.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <vector>

namespace savefile {
namespace {

bool isAbsolute(const std::string& path)
{
#ifdef _WIN32
    return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        || path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
#else
    return !path.empty() && path[0] == '/';
#endif
}

std::string currentFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
#ifdef _WIN32
        if (::_getcwd(buffer.data(), int(buffer.size())))
#else
        if (::getcwd(buffer.data(), buffer.size()))
#endif
            return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// The path as the message shows it: relative paths joined to the current
// folder, nothing else changed.
std::string displayPath(const std::string& path)
{
    if (isAbsolute(path))
        return path;
    std::string folder = currentFolder();
    if (folder.empty())
        return path;
    if (folder.back() != '/')
        folder += '/';
    return folder + path;
}

} // namespace

SaveResult creationFailure(const std::string& path, const std::string& description)
{
    return {SaveStatus::Failed, "ファイル \"" + displayPath(path) + "\" を作成できません。" + description};
}

SaveResult writeFailure(const std::string& description)
{
    std::string message = "ストリームへの書き込みエラー";
    if (!description.empty())
        message += ": " + description;
    return {SaveStatus::Failed, message};
}

} // namespace savefile
