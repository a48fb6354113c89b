// The save's system calls on POSIX systems.

#include "SaveSystem.h"

#include "DurableFlush.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace savefile::os {
namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

bool isSpecial(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    // Whatever is neither regular nor special counts as a directory. Symbolic links don't get this
    // far: inspect has followed them, and an open descriptor refers to the file behind them.
    return isSpecial(mode) ? Kind::Special : Kind::Directory;
}

void describe(const struct stat& status, Target& target)
{
    target.kind = kindOf(status.st_mode);
    target.links = std::uint64_t(status.st_nlink);
    // st_blocks counts 512-byte units whatever the file system's block size. A sparse file
    // therefore counts only what it really holds: 8 blocks give 4096 bytes, however large its
    // length.
    target.occupiedBytes = std::int64_t(status.st_blocks) * 512;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    // Keeps the permission, set-ID and sticky bits and drops the file type.
    target.mode = status.st_mode & 07777;
}

} // namespace

int inspect(const std::string& path, Target& target)
{
    // Link by link: a dangling link names the file to create.
    target.path = path;
    struct stat status = {};
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &status) != 0) {
            // Only ENOENT means a file still to be created; a folder that can't be searched, for
            // one, is reported as an error.
            if (errno != ENOENT)
                return errno;
            target.kind = Kind::Missing;
            return 0;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        // Tested before the link is read, so 40 links are followed and a 41st gives ELOOP. This
        // also ends a loop of links.
        if (hops == kMaxLinkHops)
            return ELOOP;
        // Some links, such as those in /proc, report size 0; PATH_MAX then sets the room.
        std::string link(std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(target.path.c_str(), link.data(), link.size());
        if (length < 0)
            return errno;
        link.resize(std::size_t(length));
        // A relative link counts from the folder that holds it: "/a/b" pointing to "../c" becomes
        // "/a/../c", and the ".." is left to the system.
        target.path = !link.empty() && link[0] == '/' ? link : joined(folderOf(target.path), link);
    }
    describe(status, target);
    return 0;
}

// Opens without O_TRUNC, so the old content stays until truncateToEmpty is called.
int openForWriting(Target& target, int& fd)
{
    // Modes, ACLs, read-only mounts and immutable files all decide here.
    // Never blocks: a FIFO swapped in meanwhile opens at once or not at all.
    fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return errno;
    describe(status, target);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

bool nameFits(const std::string& folder, const std::string& name)
{
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // The limit is in bytes, not characters: at 255, a name of three-byte UTF-8 characters can
    // have 85 of them.
    return name.size() <= std::size_t(nameMax);
}

int createNew(const std::string& path, NewFile kind, int& fd)
{
    // Mode 0666 is narrowed by the process's umask, as for any new file.
    if (kind == NewFile::Temporary) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        return fd < 0 ? errno : 0;
    }
    // The name is removed right after the open. The data lives on until the descriptor is closed,
    // so even a crash leaves no spool behind.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return errno;
    ::unlink(path.c_str());
    return 0;
}

int createUnnamedSpool(const std::string& folder, int& fd)
{
#ifdef O_TMPFILE
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd < 0 ? errno : 0;
#else
    (void)folder;
    fd = -1;
    return EOPNOTSUPP;
#endif
}

std::string spoolFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

int takeOver(int fd, const Target& target)
{
    struct stat fresh = {};
    if (::fstat(fd, &fresh) != 0)
        return errno;
    // The call is skipped when nothing would change, so an ordinary user saving their own file
    // needs no right to change owners.
    if ((fresh.st_uid != target.owner || fresh.st_gid != target.group)
        && ::fchown(fd, target.owner, target.group) != 0)
        return errno;
    // After the owner: changing it clears the set-user-ID bits.
    return ::fchmod(fd, target.mode) == 0 ? 0 : errno;
}

int writeSome(int fd, const char* data, std::size_t size, std::size_t& written)
{
    for (;;) {
        // May write less than size; the caller has to go on from written.
        const ssize_t got = ::write(fd, data, size);
        if (got >= 0) {
            written = std::size_t(got);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int readAt(int fd, char* data, std::size_t size, std::int64_t offset, std::size_t& got)
{
    for (;;) {
        const ssize_t read = ::pread(fd, data, size, off_t(offset));
        if (read >= 0) {
            // 0 with a successful return means the end of the file. pread leaves the descriptor's
            // own position alone.
            got = std::size_t(read);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int truncateToEmpty(int fd)
{
    // ftruncate doesn't move the write position. Without the seek, a write after 100 earlier bytes
    // would start at offset 100 and leave zeros before it.
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
}

int flushToDisk(int fd) { return platform::flushFileData(fd); }

// Not retried on EINTR, unlike reads and writes: on Linux the descriptor is already released, and
// its number may belong to another thread's file by then.
int close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

void remove(const std::string& path) { ::unlink(path.c_str()); }

int replace(const std::string& temporary, const std::string& target)
{
    // Both names have to lie on the same file system; otherwise rename fails with EXDEV.
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool freeSpace(int fd, const std::string&, FreeSpace& space)
{
    struct statvfs volume = {};
    if (::fstatvfs(fd, &volume) != 0)
        return false;
    // The block counts below are in units of f_frsize; f_bsize stands in only when that is 0.
    space.block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    // Root may use the blocks kept back from everyone else.
    const std::uint64_t blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
    space.bytes = blocks * space.block;
    if (space.block == 0)
        space.block = 1;
    return true;
}

bool fileSizeLimit(std::uint64_t& bytes)
{
    struct rlimit limit = {};
    // The soft limit is the one the system enforces.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    bytes = std::uint64_t(limit.rlim_cur);
    return true;
}

} // namespace savefile::os
