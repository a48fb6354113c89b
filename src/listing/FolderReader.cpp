#include "FolderReader.h"

#include "ExcludePatterns.h"
#include "LongPathOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace listing {

namespace {

constexpr std::size_t kDirBufferSize = 64 * 1024;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

void append(FolderEntries& out, std::vector<NameRef>& list, const char* name, std::size_t len, bool link)
{
    list.push_back(NameRef{std::uint32_t(out.names.size()), std::uint32_t(len) | (link ? NameRef::kLinkBit : 0u)});
    out.names.append(name, len + 1);
}

// A link's target after its name (FolderEntries::linkTarget): read here, on
// the thread that reads the folder, and only for links. Empty where it
// cannot be read (gone meanwhile).
void appendLinkTarget(FolderEntries& out, int fd, const char* name)
{
    char target[PATH_MAX];
    const ssize_t got = ::readlinkat(fd, name, target, sizeof target);
    if (got > 0 && std::size_t(got) < sizeof target)
        out.names.append(target, std::size_t(got));
    out.names.push_back('\0');
}

// Makes room for `more` further items without giving up geometric growth
// over a folder's later chunks.
template <class Container>
void makeRoom(Container& c, std::size_t more)
{
    const std::size_t want = c.size() + more;
    if (want > c.capacity())
        c.reserve(std::max(want, 2 * c.capacity()));
}

// Room for every entry of a chunk at once: a folder read from memory comes
// in one chunk, and its lists grown entry by entry would cost several
// allocations and copies per folder.
void makeRoomForChunk(FolderEntries& out, const char* buffer, ssize_t got, bool withFiles,
                      bool withStats)
{
    std::size_t folders = 0;
    std::size_t others = 0;
    std::size_t nameBytes = 0;
    for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (entry->d_type == DT_DIR) {
            ++folders;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            ++folders; // either kind
            ++others;
        } else {
            ++others;
            if (!withFiles)
                continue;
        }
        // The name with its NUL and at most the record's padding.
        nameBytes += entry->d_reclen - offsetof(struct dirent64, d_name);
    }
    makeRoom(out.names, nameBytes);
    makeRoom(out.folders, folders);
    if (withFiles)
        makeRoom(out.files, others);
    if (withStats) {
        makeRoom(out.folderStats, folders);
        if (withFiles)
            makeRoom(out.fileStats, others);
    }
}

} // namespace

namespace {

long sleepsOfThisThread() noexcept
{
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// Shorter than any sleep and wake-up: a read this quick cannot have waited,
// and needs no second look at the count.
constexpr auto kTooQuickToHaveWaited = std::chrono::microseconds(10);

} // namespace

void ReadWaitProbe::start() noexcept
{
    carried_ = known_;
    if (!carried_)
        sleeps_ = sleepsOfThisThread();
    known_ = true;
    started_ = std::chrono::steady_clock::now();
}

bool ReadWaitProbe::waited() noexcept
{
    // A read this quick did not sleep: the count it started from still
    // stands for the next one.
    if (std::chrono::steady_clock::now() - started_ < kTooQuickToHaveWaited)
        return false;
    const long sleeps = sleepsOfThisThread();
    const bool moved = sleeps != sleeps_;
    sleeps_ = sleeps;
    if (!carried_)
        return moved;
    // Moved since an earlier read: between the reads or in this one, which
    // only a count taken right before the next read can tell.
    known_ = !moved;
    return false;
}

FolderReader::FolderReader() : buffer_(new char[kDirBufferSize]) {}
FolderReader::~FolderReader() = default;

UniqueFd FolderReader::openPath(const std::string& path, int& error)
{
    // A root of any length, as the folders below it are reached at any depth.
    UniqueFd fd(platform::openLongPath(AT_FDCWD, path.c_str(), kOpenFlags));
    error = fd ? 0 : errno;
    return fd;
}

UniqueFd FolderReader::openChild(int parentFd, const char* name, int& error)
{
    UniqueFd fd(::openat(parentFd, name, kOpenFlags));
    error = fd ? 0 : errno;
    return fd;
}

unsigned FolderReader::descriptorsToKeep() noexcept
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur / 16 >= UINT_MAX)
        return UINT_MAX;
    return unsigned(limit.rlim_cur / 16);
}

bool FolderReader::identify(int fd, FolderId& id, int& error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    id = FolderId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    error = 0;
    return true;
}

namespace {

// The stat a size column or a folder total shows of st.
EntryStat entryStatOf(const struct stat& st, StatForm form, bool folder) noexcept
{
    EntryStat stat;
    stat.size = form.allocated ? std::int64_t(st.st_blocks) * 512 : std::int64_t(st.st_size);
    stat.modified = std::int64_t(st.st_mtim.tv_sec);
    // du counts a file with several links once; folders' links are their
    // sub-folders' "..", never another name of the same folder.
    if (form.linkIdentity && !folder && st.st_nlink > 1) {
        stat.device = std::uint64_t(st.st_dev);
        stat.inode = std::uint64_t(st.st_ino);
    }
    return stat;
}

} // namespace

bool FolderReader::identify(int fd, FolderId& id, int& error, EntryStat& own, StatForm form)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    id = FolderId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    own = entryStatOf(st, form, true);
    error = 0;
    return true;
}

bool FolderReader::onPseudoFileSystem(int fd) noexcept
{
    // The kernel's magic numbers (linux/magic.h), the types updatedb's
    // PRUNEFS names that hold no user's files.
    static constexpr unsigned long kPseudo[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x1cd1,     // devpts
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x6165676c, // pstore
        0xcafe4a11, // bpf
        0x62656570, // configfs
        0x65735543, // fusectl
        0x19800202, // mqueue
        0x958458f6, // hugetlbfs
        0xde5e81e4, // efivarfs
        0x42494e4d, // binfmt_misc
        0x0187,     // autofs
        0xf97cff8c, // selinuxfs
        0x67596969, // rpc_pipefs
        0x6e736673, // nsfs
    };
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type == 0x01021994) { // tmpfs
        // devtmpfs reports tmpfs's type; a tmpfs anywhere else holds files.
        // It is the one mounted on /dev (of the root's device numbers, not
        // a path: the folder may be reached by any path).
        struct stat here;
        struct stat dev;
        return ::fstat(fd, &here) == 0 && ::stat("/dev", &dev) == 0 && here.st_dev == dev.st_dev;
    }
    for (const unsigned long pseudo : kPseudo)
        if (type == pseudo)
            return true;
    return false;
}

bool FolderReader::readSmallFile(int folder, const char* name, std::string& out)
{
    out.clear();
    // Not blocking: a FIFO by that name must not hold the read.
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > kSmallFileLimit)
        return false;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    return true;
}

bool FolderReader::read(int fd, bool withFiles, bool withStats, const ExcludePatterns* excludes,
                        const std::atomic<bool>& abandon, FolderEntries& out, bool followLinks,
                        HiddenEntries hidden, StatForm form)
{
    out.clear();
    for (;;) {
        if (abandon.load(std::memory_order_relaxed))
            return false;
        const ssize_t got = ::getdents64(fd, buffer_.get(), kDirBufferSize);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // What was read so far stays; the folder is reported as
            // incomplete rather than passed off as read to its end.
            out.readError = errno;
            break;
        }
        makeRoomForChunk(out, buffer_.get(), got, withFiles, withStats);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_.get() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const std::size_t len = std::strlen(name);
            if (hidden != HiddenEntries::Listed && name[0] == '.') {
                const std::uint8_t bit = hidden == HiddenEntries::LeftOutButIgnoreFiles
                    ? ignoreFileBit(std::string_view(name, len)) : 0;
                if (!bit)
                    continue;
                out.hiddenIgnoreFiles |= bit;
            }
            if (excludes && excludes->matches(std::string_view(name, len)))
                continue;

            bool folder;
            bool link = false;
            struct stat st;
            bool looked = false; // st holds the entry's (its target's) status
            switch (entry->d_type) {
            case DT_DIR:
                folder = true;
                break;
            case DT_LNK:
                link = true;
                if (!followLinks) {
                    folder = false;
                    break;
                }
                // Links are followed; whatever cannot be followed (gone,
                // looping, not allowed) is not a folder.
                looked = ::fstatat(fd, name, &st, 0) == 0;
                folder = looked && S_ISDIR(st.st_mode);
                break;
            case DT_UNKNOWN:
                // The kind from the entry itself first, so that a link is
                // known for one.
                looked = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
                if (looked && S_ISLNK(st.st_mode)) {
                    link = true;
                    if (!followLinks) {
                        folder = false;
                        looked = false;
                        break;
                    }
                    looked = ::fstatat(fd, name, &st, 0) == 0;
                }
                folder = looked && S_ISDIR(st.st_mode);
                break;
            default:
                folder = false;
                break;
            }
            if (!folder)
                ++out.fileCount;
            if (!folder && !withFiles)
                continue;
            append(out, folder ? out.folders : out.files, name, len, link);
            if (link)
                appendLinkTarget(out, fd, name);
            if (withStats) {
                // The same status the kind came from: a link shows what it
                // leads to, as it is listed as that. A link that leads
                // nowhere shows nothing known.
                if (!looked && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                    looked = ::fstatat(fd, name, &st, 0) == 0;
                EntryStat stat;
                if (looked)
                    stat = entryStatOf(st, form, folder);
                (folder ? out.folderStats : out.fileStats).push_back(stat);
            }
        }
    }
    return true;
}

} // namespace listing
