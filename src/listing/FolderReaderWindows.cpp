// The folder reader on Windows. A folder is opened by its full path in
// extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."), so depth
// is limited only by the system's 32,767 units: a handle opened with
// FILE_FLAG_BACKUP_SEMANTICS gives its identity (volume serial number and
// file index) for the loop check, and its enumeration is started at once
// with FindFirstFileExW (FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH), so
// that a folder that cannot be listed is known when it is opened. Entries
// come in the order the file system returns them. Symbolic links and
// junctions to folders are followed like any folder, as links are on Linux;
// one whose target is gone is listed as a file. Each carries its target as
// stored in it (FSCTL_GET_REPARSE_POINT, see reparseTarget). Names are kept as UTF-8; one
// holding an unpaired surrogate becomes U+FFFD there, so such a folder is
// listed but cannot be opened again by that name (it is reported as not
// found).

#include "FolderReader.h"

#include "ExcludePatterns.h"
#include "WindowsError.h"
#include "WindowsText.h"

#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace listing {

// The enumeration started when the folder was opened, with its first entry.
struct WindowsFolder::Enumeration {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW first = {};
    bool empty = false; // nothing to enumerate (a drive root without entries)

    ~Enumeration()
    {
        if (find != INVALID_HANDLE_VALUE)
            ::FindClose(find);
    }
};

WindowsFolder::WindowsFolder() = default;

WindowsFolder::~WindowsFolder()
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
}

namespace {

bool isDotOrDotDot(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

std::wstring childPath(const std::wstring& folder, std::wstring_view name)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path.append(name);
    return path;
}

// Opens the folder at path (extended-length) and starts its enumeration.
UniqueFd openFolder(std::wstring path, int& error)
{
    // "\\?\C:\" keeps its separator; any other trailing one goes.
    while (path.size() > 7 && path.back() == L'\\')
        path.pop_back();
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = platform::errnoFromWindowsError(::GetLastError());
        return {};
    }
    auto folder = std::make_unique<WindowsFolder>();
    folder->handle = handle;
    folder->path = std::move(path);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(handle, &info)) {
        error = platform::errnoFromWindowsError(::GetLastError());
        return {};
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ENOTDIR;
        return {};
    }
    folder->volume = info.dwVolumeSerialNumber;
    folder->fileIndex = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;

    auto enumeration = std::make_unique<WindowsFolder::Enumeration>();
    enumeration->find = ::FindFirstFileExW(childPath(folder->path, L"*").c_str(), FindExInfoBasic,
                                           &enumeration->first, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (enumeration->find == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_NO_MORE_FILES) {
            error = platform::errnoFromWindowsError(failure);
            return {};
        }
        enumeration->empty = true;
    }
    folder->enumeration = std::move(enumeration);
    error = 0;
    return UniqueFd(std::move(folder));
}

// Whether a reparse point (a link or junction) leads to a folder: opened,
// links followed, as the walk would open it.
bool leadsToFolder(const std::wstring& path)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool folder = ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(handle);
    return folder;
}

void append(FolderEntries& out, std::vector<NameRef>& list, const std::string& name, bool link)
{
    list.push_back(NameRef{std::uint32_t(out.names.size()), std::uint32_t(name.size()) | (link ? NameRef::kLinkBit : 0u)});
    out.names.append(name.c_str(), name.size() + 1);
}

// A symbolic link's or junction's target as it is stored in it, read with
// FSCTL_GET_REPARSE_POINT: the counterpart of readlink, which names what
// the link names (relative or not), also where that is gone.
// GetFinalPathNameByHandle would give the folder finally reached instead,
// every link on the way resolved, and nothing for a link that leads
// nowhere. Empty where it cannot be read.
std::string reparseTarget(const std::wstring& path)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    // REPARSE_DATA_BUFFER (ntifs.h, which mingw's user headers lack): a
    // ULONG tag, a USHORT length and one reserved; then the substitute
    // and print names' offsets and lengths in bytes (four USHORTs), for a
    // symbolic link a ULONG of flags, and the names' UTF-16 buffer.
    constexpr DWORD kMaxReparseData = 16 * 1024;
    std::vector<unsigned char> data(kMaxReparseData);
    DWORD got = 0;
    const bool ok = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), kMaxReparseData,
                                      &got, nullptr);
    ::CloseHandle(handle);
    if (!ok || got < 16)
        return {};
    std::uint32_t tag = 0;
    std::memcpy(&tag, data.data(), sizeof tag);
    std::size_t names = 0;
    if (tag == IO_REPARSE_TAG_SYMLINK)
        names = 20;
    else if (tag == IO_REPARSE_TAG_MOUNT_POINT)
        names = 16;
    else
        return {};
    std::uint16_t at[4] = {}; // substitute offset, length; print offset, length
    std::memcpy(at, data.data() + 8, sizeof at);
    // The print name is the one meant for people; a link made without one
    // has only the substitute, in the system's "\??\C:\..." form.
    const bool print = at[3] != 0;
    const std::size_t offset = print ? at[2] : at[0];
    const std::size_t length = print ? at[3] : at[1];
    if (names + offset + length > got)
        return {};
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data.data() + names + offset, target.size() * sizeof(wchar_t));
    if (!print && target.starts_with(L"\\??\\"))
        target.erase(0, 4);
    return platform::narrowed(target);
}

// The find data holds size and time already: no call per entry. A link
// shows its own (the system keeps no target's data in it).
EntryStat statOf(const WIN32_FIND_DATAW& data)
{
    EntryStat stat;
    stat.size = std::int64_t((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    const std::uint64_t ticks = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
    // 100 ns ticks since 1601-01-01; 0 where the file system keeps no time.
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000;
    if (ticks != 0)
        stat.modified = (std::int64_t(ticks / kTicksPerSecond)) - std::int64_t(kUnixEpoch / kTicksPerSecond);
    return stat;
}

// What folder totals need beyond the find data, from the file itself: the
// space allocated and, for a file with several links, its identity. One
// open per file, only with folder totals asked for; where the file cannot
// be opened the find data's size stands and the file counts as its own.
void addTotalsInfo(EntryStat& stat, const std::wstring& path, StatForm form)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        if (form.allocated)
            stat.size = std::int64_t(standard.AllocationSize.QuadPart);
        BY_HANDLE_FILE_INFORMATION info{};
        if (form.linkIdentity && standard.NumberOfLinks > 1 && ::GetFileInformationByHandle(handle, &info)) {
            stat.device = std::uint64_t(info.dwVolumeSerialNumber) + 1;
            stat.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
    }
    ::CloseHandle(handle);
}

} // namespace

FolderReader::FolderReader() = default;
FolderReader::~FolderReader() = default;

void ReadWaitProbe::start() noexcept
{
    started_ = std::chrono::steady_clock::now();
}

bool ReadWaitProbe::waited() noexcept
{
    return std::chrono::steady_clock::now() - started_ > std::chrono::milliseconds(1);
}

UniqueFd FolderReader::openPath(const std::string& path, int& error)
{
    return openFolder(platform::systemPath(path), error);
}

UniqueFd FolderReader::openChild(FolderRef parent, const char* name, int& error)
{
    return openFolder(childPath(parent->path, platform::widened(name)), error);
}

// Handles have no small per-process limit: only the walk's own bound applies.
unsigned FolderReader::descriptorsToKeep() noexcept
{
    return UINT_MAX;
}

bool FolderReader::identify(FolderRef folder, FolderId& id, int& error)
{
    id = FolderId{folder->volume, folder->fileIndex};
    error = 0;
    return true;
}

// A folder's own size on Windows: the find data gives folders none.
bool FolderReader::identify(FolderRef folder, FolderId& id, int& error, EntryStat& own, StatForm)
{
    own = EntryStat{};
    own.size = 0;
    return identify(folder, id, error);
}

// Windows has no pseudo file systems of that kind: a volume mounted in a
// folder has a volume number of its own, which is what makes it another
// file system for the walk.
bool FolderReader::onPseudoFileSystem(FolderRef) noexcept
{
    return false;
}

bool FolderReader::readSmallFile(FolderRef folder, const char* name, std::string& out)
{
    out.clear();
    const HANDLE file = ::CreateFileW(childPath(folder->path, platform::widened(name)).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    LARGE_INTEGER size = {};
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart >= 0
        && std::uint64_t(size.QuadPart) <= kSmallFileLimit) {
        out.resize(std::size_t(size.QuadPart));
        std::size_t got = 0;
        ok = true;
        while (got < out.size()) {
            DWORD n = 0;
            if (!::ReadFile(file, out.data() + got, DWORD(out.size() - got), &n, nullptr)) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        out.resize(got);
    }
    ::CloseHandle(file);
    return ok;
}

bool FolderReader::read(FolderRef folder, bool withFiles, bool withStats, const ExcludePatterns* excludes,
                        const std::atomic<bool>& abandon, FolderEntries& out, bool followLinks,
                        HiddenEntries hidden, StatForm form)
{
    out.clear();
    WindowsFolder::Enumeration* enumeration = folder->enumeration.get();
    if (!enumeration || enumeration->empty)
        return !abandon.load(std::memory_order_relaxed);
    WIN32_FIND_DATAW data = enumeration->first;
    std::string name;
    for (bool more = true; more; more = ::FindNextFileW(enumeration->find, &data)) {
        if (abandon.load(std::memory_order_relaxed))
            return false;
        if (isDotOrDotDot(data.cFileName))
            continue;
        name = platform::narrowed(data.cFileName);
        // Hidden as Explorer hides it: the hidden or the system attribute.
        if (hidden != HiddenEntries::Listed
            && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
            const std::uint8_t bit = hidden == HiddenEntries::LeftOutButIgnoreFiles ? ignoreFileBit(name) : 0;
            if (!bit)
                continue;
            out.hiddenIgnoreFiles |= bit;
        }
        if (excludes && excludes->matches(name))
            continue;
        bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // A link or junction is what it leads to: a folder when its target
        // is one (a file link to a folder included), a file when the
        // target is gone or cannot be opened.
        // The find data's reparse tag says which reparse points are links
        // (symbolic links and junctions; not OneDrive's placeholders, dedup
        // and the like). A real reparse point's tag is never 0: a find
        // data that holds none (wine's, which shows POSIX links so) is
        // taken for a link.
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            && (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT
                || data.dwReserved0 == 0);
        if (link)
            isFolder = followLinks && leadsToFolder(childPath(folder->path, data.cFileName));
        if (!isFolder)
            ++out.fileCount;
        if (!isFolder && !withFiles)
            continue;
        append(out, isFolder ? out.folders : out.files, name, link);
        if (link) {
            const std::string target = reparseTarget(childPath(folder->path, data.cFileName));
            out.names.append(target.c_str(), target.size() + 1);
        }
        if (withStats) {
            EntryStat stat = statOf(data);
            // A folder's own size is the find data's, 0, as Windows gives
            // folders none.
            if (!isFolder && (form.allocated || form.linkIdentity))
                addTotalsInfo(stat, childPath(folder->path, data.cFileName), form);
            (isFolder ? out.folderStats : out.fileStats).push_back(stat);
        }
    }
    // A failure that is not the end leaves what was read so far, and says
    // that the folder is incomplete.
    if (const DWORD failure = ::GetLastError(); failure != ERROR_NO_MORE_FILES)
        out.readError = platform::errnoFromWindowsError(failure);
    folder->enumeration.reset();
    return true;
}

} // namespace listing
