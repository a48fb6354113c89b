#pragma once
// An open folder, owned: closed exactly once, on every path out, so that a
// throw between an open and the place that keeps it leaks nothing.
//
// On Linux it is a file descriptor. On Windows a folder is listed by path
// (FindFirstFileExW takes no handle), so an open folder is its full path in
// extended-length form with a handle on it for its identity and the
// enumeration started when it was opened. Everything else goes through
// FolderRef, which is what get() returns: the descriptor itself, or a
// pointer to the Windows folder.

#include <utility>

#ifdef _WIN32
#include <cstdint>
#include <memory>
#include <string>
#else
#include <unistd.h>
#endif

namespace listing {

#ifdef _WIN32

struct WindowsFolder {
    std::wstring path;          // "\\?\C:\..." or "\\?\UNC\server\share\...", no trailing "\" but a drive's
    void* handle = nullptr;     // opened with FILE_FLAG_BACKUP_SEMANTICS
    std::uint64_t volume = 0;   // volume serial number
    std::uint64_t fileIndex = 0;
    struct Enumeration;         // FolderReaderWindows.cpp
    std::unique_ptr<Enumeration> enumeration;
    WindowsFolder();
    ~WindowsFolder();
    WindowsFolder(const WindowsFolder&) = delete;
    WindowsFolder& operator=(const WindowsFolder&) = delete;
};

// Not const: reading a folder consumes the enumeration its open started.
using FolderRef = WindowsFolder*;
inline constexpr FolderRef kNoFolder = nullptr;

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(std::unique_ptr<WindowsFolder> folder) noexcept : folder_(std::move(folder)) {}

    FolderRef get() const noexcept { return folder_.get(); }
    explicit operator bool() const noexcept { return bool(folder_); }
    void reset() noexcept { folder_.reset(); }

private:
    std::unique_ptr<WindowsFolder> folder_;
};

#else

using FolderRef = int;
inline constexpr FolderRef kNoFolder = -1;

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

#endif

} // namespace listing
