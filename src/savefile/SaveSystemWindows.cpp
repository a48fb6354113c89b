// The save's system calls on Windows. An existing file is replaced with
// ReplaceFileW, which keeps its security, owner and attributes; a new one is
// moved into place with MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH). The target is opened for writing as the original
// program opened it, with no sharing, so a file another program holds is
// not written. Device names (NUL, CON, COM1, pipes) are never opened.

#include "SaveSystem.h"
#include "TemporaryName.h"

#include "WindowsError.h"
#include "WindowsText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

namespace savefile::os {
namespace {

// NTFS and the other Windows file systems: UTF-16 units in one name.
constexpr std::size_t kMaxNameUnits = 255;

int lastErrno() { return platform::errnoFromWindowsError(::GetLastError()); }

HANDLE handleOf(int fd) { return fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : INVALID_HANDLE_VALUE; }

// A descriptor that owns handle (closing it closes the handle); -1 when none
// could be made, and then the handle is closed here.
int descriptorFor(HANDLE handle)
{
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0)
        ::CloseHandle(handle);
    return fd;
}

// The path an open handle leads to, links followed; empty when the system
// cannot say.
std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            return {};
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(got + 1);
    }
}

} // namespace

int inspect(const std::string& path, Target& target)
{
    target.path = path;
    // Checked on the name as given: in extended-length form "NUL" would be
    // an ordinary file of that name.
    if (platform::namesDevice(platform::widened(path))) {
        target.kind = Kind::Special;
        return 0;
    }
    const std::wstring given = platform::systemPath(path);
    target.path = platform::narrowed(given);

    // Opening for no access writes nothing and never waits.
    const HANDLE probe = ::CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A link whose target is gone is not replaced by a file.
        const DWORD attributes = ::GetFileAttributesW(given.c_str());
        if (error != ERROR_FILE_NOT_FOUND
            || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
            return platform::errnoFromWindowsError(error);
        target.kind = Kind::Missing;
        return 0;
    }
    const DWORD type = ::GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = ::GetFileInformationByHandle(probe, &info);
    const int unknownError = known ? 0 : lastErrno();
    if (type == FILE_TYPE_DISK && known) {
        const std::wstring final = finalPathOf(probe);
        if (!final.empty())
            target.path = platform::narrowed(platform::extendedPath(final));
    }
    ::CloseHandle(probe);
    if (type != FILE_TYPE_DISK) {
        target.kind = Kind::Special;
        return 0;
    }
    if (!known)
        return unknownError;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.kind = Kind::Directory;
        return 0;
    }
    target.kind = Kind::Regular;
    target.links = info.nNumberOfLinks;
    target.occupiedBytes = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // Windows refuses to write it; said here too, for the administrator
    // whose rights (or wine's root) would let the open pass.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return EACCES;
    return 0;
}

int openForWriting(Target& target, int& fd)
{
    const HANDLE write = ::CreateFileW(platform::widened(target.path).c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    fd = -1;
    if (write == INVALID_HANDLE_VALUE)
        return lastErrno();
    if (::GetFileType(write) != FILE_TYPE_DISK)
        target.kind = Kind::Special;
    fd = descriptorFor(write);
    return fd < 0 ? EMFILE : 0;
}

bool nameFits(const std::string&, const std::string& name)
{
    return platform::widened(name).size() <= kMaxNameUnits;
}

int createNew(const std::string& path, NewFile kind, int& fd)
{
    const std::wstring wide = platform::widened(path);
    const bool spool = kind == NewFile::Spool;
    const HANDLE handle = ::CreateFileW(wide.c_str(), spool ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE, 0,
                                       nullptr, CREATE_NEW,
                                       spool ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                                             : FILE_ATTRIBUTE_NORMAL,
                                       nullptr);
    fd = -1;
    if (handle == INVALID_HANDLE_VALUE)
        return lastErrno();
    fd = descriptorFor(handle);
    if (fd >= 0)
        return 0;
    ::DeleteFileW(wide.c_str());
    return EMFILE;
}

int createUnnamedSpool(const std::string&, int& fd)
{
    // Windows has no unnamed files; a named one deleted on close serves.
    fd = -1;
    return ENOSYS;
}

int createTemporary(const Target& target, std::string& temporary, int& fd)
{
    // Windows has no unnamed files: a fresh temporary name beside target.
    const int error = withFreshTemporaryName([&](const std::string& name) {
        temporary = joined(folderOf(target.path), name);
        return createNew(temporary, NewFile::Temporary, fd);
    });
    if (error)
        temporary.clear();
    return error;
}

int nameTemporary(const Target&, int, std::string&)
{
    // Named from the start.
    return 0;
}

void removeTemporary(const Target&, const std::string& temporary)
{
    if (!temporary.empty())
        ::DeleteFileW(platform::widened(temporary).c_str());
}

int copyAttributes(int, int)
{
    // ReplaceFileW carries the old file's attributes and security over.
    return 0;
}

void release(Target&) {}

void removeCreated(const Target&)
{
    // inspect creates nothing on Windows.
}

std::string spoolFolder(std::string& variable)
{
    // GetTempPathW falls back on its own when TMP and TEMP name nothing.
    variable.clear();
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD got = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder = got > 0 && got <= MAX_PATH ? std::wstring(buffer, got) : std::wstring(L".");
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return platform::narrowed(platform::extendedPath(platform::absoluteWidePath(folder)));
}

int takeOver(int, const Target&)
{
    // ReplaceFileW gives the new file the old one's security and attributes.
    return 0;
}

int writeSome(int fd, const char* data, std::size_t size, std::size_t& written)
{
    DWORD done = 0;
    if (!::WriteFile(handleOf(fd), data, DWORD(std::min<std::size_t>(size, 1u << 30)), &done, nullptr))
        return lastErrno();
    written = done;
    return 0;
}

int readAt(int fd, char* data, std::size_t size, std::int64_t offset, std::size_t& got)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(std::uint64_t(offset));
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    DWORD done = 0;
    if (!::ReadFile(handleOf(fd), data, DWORD(std::min<std::size_t>(size, 1u << 30)), &done, &at))
        return lastErrno();
    got = done;
    return 0;
}

int truncateToEmpty(int fd)
{
    const HANDLE handle = handleOf(fd);
    const LARGE_INTEGER zero = {};
    return ::SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle) ? 0 : lastErrno();
}

int flushToDisk(int fd) { return ::FlushFileBuffers(handleOf(fd)) ? 0 : lastErrno(); }

int close(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int replace(const std::string& temporary, const Target& target)
{
    const std::wstring from = platform::widened(temporary);
    const std::wstring to = platform::widened(target.path);
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
        return 0;
    // Gone meanwhile, or new: a plain move.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        return platform::errnoFromWindowsError(error);
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        ? 0 : lastErrno();
}

bool freeSpace(int, const std::string& folder, FreeSpace& space)
{
    ULARGE_INTEGER freeToCaller = {};
    if (!::GetDiskFreeSpaceExW((platform::widened(folder) + L"\\").c_str(), &freeToCaller, nullptr, nullptr))
        return false;
    space.bytes = freeToCaller.QuadPart;
    space.block = 1;
    return true;
}

bool fileSizeLimit(std::uint64_t&)
{
    // Windows sets no such limit on a process.
    return false;
}

} // namespace savefile::os
