// SavedFile on Windows: the same rules as on POSIX systems, through the
// system's own calls. Atomic: a temporary file next to the target, flushed,
// then ReplaceFileW over an existing file (which keeps its security, owner
// and attributes) or MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH) for a new one. In place: a file with several links
// or one in a folder the user cannot create files in, written through the
// handle opened on it (no sharing, as the original program wrote) once the
// spooled text is known to fit. Devices (NUL, CON, COM1, pipes) are never
// written. The descriptors in the class are the C runtime's, each wrapping
// the handle it was made from.

#include "SavedFile.h"

#include "DurableFlush.h"
#include "ErrorText.h"
#include "PathLimits.h"
#include "WindowsError.h"
#include "WindowsText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

namespace savefile {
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

// Writes all of data; returns 0 or the errno of the failure (-1 when the
// system took nothing twice in a row without naming an error).
int writeAll(int fd, const char* data, std::size_t size)
{
    const HANDLE handle = handleOf(fd);
    bool tookNothingBefore = false;
    while (size > 0) {
        DWORD written = 0;
        const DWORD ask = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!::WriteFile(handle, data, ask, &written, nullptr))
            return lastErrno();
        if (written == 0) {
            if (tookNothingBefore)
                return -1;
            tookNothingBefore = true;
            continue;
        }
        tookNothingBefore = false;
        data += written;
        size -= written;
    }
    return 0;
}

std::string writeDescription(int error) { return error > 0 ? platform::errorText(error) : std::string(); }

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::_close(fd);
    fd = -1;
}

std::wstring folderOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring randomName(const wchar_t* prefix)
{
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::minstd_rand random(std::random_device{}());
    std::wstring name = prefix;
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters / sizeof letters[0] - 1)];
    return name;
}

// A new file in folder under a short name of its own; INVALID_HANDLE_VALUE
// with the last error set on failure.
HANDLE createTemporary(const std::wstring& folder, std::wstring& path, DWORD access, DWORD flags)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + L"\\" + randomName(L".~sv");
        const HANDLE handle = ::CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// The spool of an in-place save, in the temporary folder, gone when closed.
int createSpool()
{
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD got = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder = got > 0 && got <= MAX_PATH ? std::wstring(buffer, got) : std::wstring(L".");
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    std::wstring path;
    const HANDLE handle = createTemporary(platform::extendedPath(platform::absoluteWidePath(folder)), path,
                                          GENERIC_READ | GENERIC_WRITE,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = lastErrno();
        return -1;
    }
    return descriptorFor(handle);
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

struct SavedFile::Target {
    std::wstring path; // links followed, extended-length form
    bool exists = false;
    DWORD links = 0;
    std::int64_t size = 0;
};

SavedFile::SavedFile(std::string path)
    : path_(std::move(path))
{
    if (platform::pathExceedsSystemLimit(path_)) {
        result_ = {SaveStatus::PathTooLong, {}};
        return;
    }
    open();
}

SavedFile::~SavedFile()
{
    discard();
}

void SavedFile::fail(SaveResult result)
{
    if (ok())
        result_ = std::move(result);
    discard();
}

void SavedFile::discard()
{
    closeQuietly(outFd_);
    closeQuietly(targetFd_);
    if (!temporaryPath_.empty() && !committed_)
        ::DeleteFileW(platform::widened(temporaryPath_).c_str());
    temporaryPath_.clear();
}

bool SavedFile::open()
{
    if (path_.empty()) {
        fail(creationFailure(path_, platform::errorText(ENOENT)));
        return false;
    }
    // Checked on the name as given: in extended-length form "NUL" would be
    // an ordinary file of that name.
    if (platform::namesDevice(platform::widened(path_))) {
        fail(creationFailure(path_, kNotAnOrdinaryFile));
        return false;
    }
    const std::wstring given = platform::systemPath(path_);
    Target target;
    target.path = given;

    // What is there, links followed; opening for no access writes nothing
    // and never waits.
    const HANDLE probe = ::CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A link whose target is gone is not replaced by a file.
        const DWORD attributes = ::GetFileAttributesW(given.c_str());
        if (error != ERROR_FILE_NOT_FOUND
            || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
            fail(creationFailure(path_, platform::errorText(platform::errnoFromWindowsError(error))));
            return false;
        }
    } else {
        target.exists = true;
        const DWORD type = ::GetFileType(probe);
        BY_HANDLE_FILE_INFORMATION info = {};
        const bool known = ::GetFileInformationByHandle(probe, &info);
        if (type == FILE_TYPE_DISK && known) {
            std::wstring final = finalPathOf(probe);
            if (!final.empty())
                target.path = platform::extendedPath(final);
        }
        ::CloseHandle(probe);
        if (type != FILE_TYPE_DISK) {
            fail(creationFailure(path_, kNotAnOrdinaryFile));
            return false;
        }
        if (!known) {
            fail(creationFailure(path_, platform::errorText(lastErrno())));
            return false;
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            fail(creationFailure(path_, platform::errorText(EISDIR)));
            return false;
        }
        // Windows refuses to write it; said here too, for the administrator
        // whose rights (or wine's root) would let the open pass.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            fail(creationFailure(path_, platform::errorText(EACCES)));
            return false;
        }
        target.links = info.nNumberOfLinks;
        target.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        // Whether the user may write it, and whether another program holds
        // it: opened as the original program opened it, no sharing.
        const HANDLE write = ::CreateFileW(target.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (write == INVALID_HANDLE_VALUE) {
            fail(creationFailure(path_, platform::errorText(lastErrno())));
            return false;
        }
        if (::GetFileType(write) != FILE_TYPE_DISK) {
            ::CloseHandle(write);
            fail(creationFailure(path_, kNotAnOrdinaryFile));
            return false;
        }
        targetFd_ = descriptorFor(write);
        if (targetFd_ < 0) {
            fail(creationFailure(path_, platform::errorText(EMFILE)));
            return false;
        }
    }
    if (!target.exists && nameOf(target.path).size() > kMaxNameUnits) {
        fail(creationFailure(path_, platform::errorText(ENAMETOOLONG)));
        return false;
    }
    finalPath_ = platform::narrowed(target.path);

    if (!target.exists || target.links == 1) {
        if (openTemporary(target))
            return true;
        if (!target.exists) {
            fail(creationFailure(path_, platform::errorText(errno)));
            return false;
        }
    }

    inPlace_ = true;
    targetBlocksBytes_ = target.size;
    outFd_ = createSpool();
    if (outFd_ < 0) {
        fail(writeFailure(platform::errorText(errno)));
        return false;
    }
    return true;
}

bool SavedFile::openTemporary(const Target& target)
{
    std::wstring path;
    const HANDLE handle = createTemporary(folderOf(target.path), path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = lastErrno();
        return false;
    }
    const int fd = descriptorFor(handle);
    if (fd < 0) {
        ::DeleteFileW(path.c_str());
        errno = EMFILE;
        return false;
    }
    temporaryPath_ = platform::narrowed(path);
    // ReplaceFileW opens the old file itself.
    closeQuietly(targetFd_);
    outFd_ = fd;
    return true;
}

bool SavedFile::writeEncoded(const char* data, std::size_t size)
{
    if (const int error = writeAll(outFd_, data, size)) {
        fail(writeFailure(writeDescription(error)));
        return false;
    }
    written_ += std::int64_t(size);
    return true;
}

const SaveResult& SavedFile::commit()
{
    if (!ok())
        return result_;
    append({});
    char* const begin = buffer_.data() + buffered_;
    buffered_ += std::size_t(encoder_.finish(begin) - begin);
    if (!flushBuffer())
        return result_;
    return inPlace_ ? commitInPlace() : commitAtomic();
}

const SaveResult& SavedFile::commitAtomic()
{
    if (!::FlushFileBuffers(handleOf(outFd_))) {
        fail(writeFailure(platform::errorText(lastErrno())));
        return result_;
    }
    closeQuietly(outFd_);
    const std::wstring temporary = platform::widened(temporaryPath_);
    const std::wstring final = platform::widened(finalPath_);
    // An existing file: ReplaceFileW keeps what it was apart from the bytes
    // (security, owner, attributes). Gone meanwhile, or new: a plain move.
    bool moved = ::ReplaceFileW(final.c_str(), temporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
    if (!moved) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            fail(writeFailure(platform::errorText(platform::errnoFromWindowsError(error))));
            return result_;
        }
        moved = ::MoveFileExW(temporary.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved) {
            fail(writeFailure(platform::errorText(lastErrno())));
            return result_;
        }
    }
    committed_ = true;
    temporaryPath_.clear();
    return result_;
}

const SaveResult& SavedFile::commitInPlace()
{
    const std::int64_t size = written_;
    // Nothing of the old text goes before the new one is known to fit.
    ULARGE_INTEGER freeToCaller = {};
    const std::wstring folder = folderOf(platform::widened(finalPath_)) + L"\\";
    if (::GetDiskFreeSpaceExW(folder.c_str(), &freeToCaller, nullptr, nullptr)
        && std::uint64_t(size) > freeToCaller.QuadPart + std::uint64_t(targetBlocksBytes_)) {
        fail(writeFailure(platform::errorText(ENOSPC)));
        return result_;
    }
    const HANDLE target = handleOf(targetFd_);
    const HANDLE spool = handleOf(outFd_);
    LARGE_INTEGER zero = {};
    if (!::SetFilePointerEx(target, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(target)
        || !::SetFilePointerEx(spool, zero, nullptr, FILE_BEGIN)) {
        fail(writeFailure(platform::errorText(lastErrno())));
        return result_;
    }
    std::vector<char> copy(kWriteBytes);
    for (std::int64_t offset = 0; offset < size;) {
        DWORD got = 0;
        if (!::ReadFile(spool, copy.data(), DWORD(copy.size()), &got, nullptr) || got == 0) {
            fail(writeFailure(platform::errorText(got == 0 ? EIO : lastErrno())));
            return result_;
        }
        if (const int error = writeAll(targetFd_, copy.data(), got)) {
            fail(writeFailure(writeDescription(error)));
            return result_;
        }
        offset += got;
    }
    if (const int error = platform::flushFileData(targetFd_)) {
        fail(writeFailure(platform::errorText(error)));
        return result_;
    }
    closeQuietly(targetFd_);
    committed_ = true;
    discard();
    return result_;
}

SaveResult saveText(const std::string& path, TextSource& text)
{
    SavedFile file(path);
    for (std::string_view piece = text.next(); file.ok() && !piece.empty(); piece = text.next())
        file.append(piece);
    return file.commit();
}

} // namespace savefile
