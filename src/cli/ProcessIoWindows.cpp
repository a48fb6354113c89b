// The command line's process on Windows: Ctrl+C, Ctrl+Break and a closing
// console stop the walk; standard streams written as bytes to a pipe or a
// file, as UTF-16 text to a console.

#include "ProcessIo.h"

#include "WindowsError.h"
#include "WindowsText.h"
#include "WriteAll.h"

#include <windows.h>

#include <cerrno>

namespace cli {

std::atomic<bool> stopRequested{false};

namespace {

std::atomic<bool> stoppedByConsole{false};
std::atomic<int> consoleStops{0};

BOOL WINAPI onConsoleControl(DWORD)
{
    consoleStops.fetch_add(1);
    stoppedByConsole.store(true);
    stopRequested.store(true, std::memory_order_relaxed);
    // Handled: the main thread sees the flag while it waits for the job's
    // batches, cancels the walk and ends the run itself.
    return TRUE;
}

// Opens the folder (links followed) and tells what it is; the handle is
// closed again. 0 when it is a folder.
int openFolderError(const std::string& root, DWORD access)
{
    const HANDLE handle = ::CreateFileW(platform::systemPath(root).c_str(), access,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return platform::errnoFromWindowsError(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    const int error = known ? 0 : platform::errnoFromWindowsError(::GetLastError());
    ::CloseHandle(handle);
    if (!known)
        return error;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

} // namespace

void installStopHandlers()
{
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool stoppedFromOutside()
{
    return stoppedByConsole.load();
}

bool stopInsisted()
{
    return consoleStops.load() > 1;
}

void endByStop()
{
    // What cmd.exe shows for a program ended by Ctrl+C.
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The console's handler runs on a thread of its own, so a stop never cuts
// a write here (no EINTR): done, which only EINTR asks for, stays 0.
int writeAll(StandardStream stream, const char* data, std::size_t size, std::size_t* done)
{
    if (done)
        *done = 0;
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return EBADF;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // The writes end at line ends, so no character is cut here.
        const std::wstring text = platform::widened(std::string_view(data, size));
        const wchar_t* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle, at, DWORD(std::min<std::size_t>(left, 16384)), &written, nullptr))
                return platform::errnoFromWindowsError(::GetLastError());
            at += written;
            left -= written;
        }
        return 0;
    }
    const auto writeSome = [handle](const char* at, std::size_t left, std::size_t& written) {
        DWORD took = 0;
        if (!::WriteFile(handle, at, DWORD(std::min<std::size_t>(left, 1u << 20)), &took, nullptr))
            return platform::errnoFromWindowsError(::GetLastError());
        written = took;
        return 0;
    };
    return platform::writeAll(data, size, writeSome, EIO);
}

int writeAllBefore(StandardStream stream, const char* data, std::size_t size,
                   std::chrono::steady_clock::time_point)
{
    // No wait with a deadline for a pipe here; the stop's writes are as any.
    return writeAll(stream, data, size);
}

int rootFolderError(const std::string& root)
{
    const int error = openFolderError(root, FILE_READ_ATTRIBUTES);
    if (error == EACCES) {
        // A folder the user may not open is still a folder: it gets its
        // line and the reason, as one further down would.
        const DWORD attributes = ::GetFileAttributesW(platform::systemPath(root).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
    }
    return error;
}

bool isRegularFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(platform::systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
        && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool isStandardOutputStream(const std::string&, bool& pipe)
{
    // Windows has no path for standard output (CON is the console, refused
    // as a device like any other).
    pipe = false;
    return false;
}

} // namespace cli
