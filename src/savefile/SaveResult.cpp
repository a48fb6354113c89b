/*
 * Turns a failed save into a SaveResult whose message names the file or folder concerned. All
 * three public functions send their path through displayPath, which asks currentFolder for a
 * prefix only when isAbsolute says no. Nothing here touches the file itself, and no state is kept
 * between calls.
 */
#include "SaveResult.h"

#include "ErrorText.h"

#ifdef _WIN32
#include "WindowsText.h"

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
#ifdef _WIN32
    // The wide call: the narrow one answers in the ANSI code page.
    std::vector<wchar_t> wide(4096);
    for (;;) {
        if (::_wgetcwd(wide.data(), int(wide.size())))
            return platform::narrowed(wide.data());
        // Only ERANGE, a buffer too small, is worth another try. The size doubles from 4096; a
        // failure at 65536 still grows it, so 131072 is the last size tried.
        if (errno != ERANGE || wide.size() > (1u << 16))
            return {};
        wide.resize(wide.size() * 2);
    }
#else
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        // Same doubling in bytes: the last attempt is made with 2097152.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
#endif
}

// The path as the message shows it: relative paths joined to the current
// folder, nothing else changed.
std::string displayPath(const std::string& path)
{
    if (isAbsolute(path))
        return path;
    std::string folder = currentFolder();
    // Without a known folder the message still appears, with the path as it was given.
    if (folder.empty())
        return path;
#ifdef _WIN32
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
#else
    // A root folder already ends in the separator: "/" and "a" give "/a", not "//a".
    if (folder.back() != '/')
        folder += '/';
#endif
    return folder + path;
}

} // namespace

SaveResult creationFailure(const std::string& path, const std::string& description)
{
    return {SaveStatus::Failed, "ファイル \"" + displayPath(path) + "\" を作成できません。" + description};
}

SaveResult writeFailure(const std::string& path, const std::string& description)
{
    std::string message = displayPath(path) + " に書き込めません";
    if (!description.empty())
        message += ": " + description;
    return {SaveStatus::Failed, message};
}

SaveResult spoolFailure(const std::string& folder, const std::string& variable, int error)
{
    // With an empty variable, even ENOENT falls through to the general message, since there is no
    // setting to name.
    if (!variable.empty() && (error == ENOENT || error == ENOTDIR))
        return {SaveStatus::Failed, variable + " のフォルダー \"" + displayPath(folder) + "\" がありません"};
    return {SaveStatus::Failed,
            "一時フォルダー \"" + displayPath(folder) + "\" に書き込めません: " + platform::errorText(error)};
}

} // namespace savefile
