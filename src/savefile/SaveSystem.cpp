// The save's system calls on POSIX systems.

#include "SaveSystem.h"

#include "DurableFlush.h"
#include "TemporaryName.h"

#include <attr/libattr.h>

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
    target.occupiedBytes = std::int64_t(status.st_blocks) * 512;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    target.mode = status.st_mode & 07777;
    target.device = std::uint64_t(status.st_dev);
    target.inode = std::uint64_t(status.st_ino);
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where the kernel says the file open as fd is; empty when it cannot say.
std::string pathOfDescriptor(int fd)
{
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink(descriptorPath(fd).c_str(), path.data(), path.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            return path.empty() || path[0] != '/' ? std::string() : path;
        }
        path.resize(path.size() * 2);
    }
}

// Opens the folder a new file named name is to go in.
int openFolder(const std::string& folder, const std::string& name, Target& target)
{
    target.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (target.folder < 0)
        return errno;
    target.name = name;
    return 0;
}

} // namespace

int inspect(const std::string& path, Target& target)
{
    // The kernel follows any links, so that its link protection
    // (fs.protected_symlinks) and permissions decide; O_PATH opens nothing
    // that could wait or act.
    release(target);
    target.path = path;
    target.created = false;
    struct stat link = {};
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return errno;
        if (::lstat(path.c_str(), &link) != 0) {
            if (errno != ENOENT)
                return errno;
            // Nothing there: the new file goes into the folder named.
            target.kind = Kind::Missing;
            return openFolder(folderOf(path), nameOf(path), target);
        }
        if (!S_ISLNK(link.st_mode))
            return ENOENT; // gone meanwhile
        // A dangling link: created through it by the kernel, as a shell's
        // redirection would, or refused as it would be.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno;
        target.created = true;
    }
    struct stat status = {};
    int error = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (!error) {
        describe(status, target);
        if (target.kind == Kind::Regular) {
            // The replace works in the folder the descriptor is in, checked
            // to hold this very file under that name.
            std::string real = pathOfDescriptor(fd);
            // Without /proc the kernel cannot say; the chosen path serves
            // when it names the file itself, not a link.
            if (real.empty() && !target.created && ::lstat(path.c_str(), &link) == 0 && !S_ISLNK(link.st_mode))
                real = path;
            error = real.empty() ? ENOENT : openFolder(folderOf(real), nameOf(real), target);
            struct stat named = {};
            if (!error && (::fstatat(target.folder, target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
                           || named.st_dev != status.st_dev || named.st_ino != status.st_ino))
                error = ENOENT;
            if (!error)
                target.path = real;
        }
    }
    ::close(fd);
    if (error) {
        removeCreated(target);
        release(target);
    }
    return error;
}

void release(Target& target)
{
    if (target.folder >= 0)
        ::close(target.folder);
    target.folder = -1;
}

void removeCreated(const Target& target)
{
    struct stat named = {};
    if (target.created && target.folder >= 0
        && ::fstatat(target.folder, target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && std::uint64_t(named.st_dev) == target.device && std::uint64_t(named.st_ino) == target.inode)
        ::unlinkat(target.folder, target.name.c_str(), 0);
}

int openForWriting(Target& target, int& fd)
{
    // Modes, ACLs, read-only mounts and immutable files all decide here.
    // Never blocks: a FIFO swapped in meanwhile opens at once or not at all.
    // The name in the folder inspect found, no link followed again.
    fd = ::openat(target.folder, target.name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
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

int createTemporary(const Target& target, std::string& temporary, int& fd)
{
    temporary.clear();
#ifdef O_TMPFILE
    // Unnamed until complete: a process killed meanwhile leaves nothing.
    // The name comes through /proc (nameTemporary), so only where it is.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd = ::openat(target.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
            return 0;
        // File systems without unnamed files say so in one of these.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
#endif
    return withFreshTemporaryName([&](const std::string& name) {
        fd = ::openat(target.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return errno;
        temporary = joined(folderOf(target.path), name);
        return 0;
    });
}

int nameTemporary(const Target& target, int fd, std::string& temporary)
{
    if (!temporary.empty())
        return 0;
    return withFreshTemporaryName([&](const std::string& name) {
        if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), target.folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
        temporary = joined(folderOf(target.path), name);
        return 0;
    });
}

void removeTemporary(const Target& target, const std::string& temporary)
{
    if (!temporary.empty())
        ::unlinkat(target.folder, nameOf(temporary).c_str(), 0);
}

int copyAttributes(int from, int to)
{
    // Every name, ACLs among them (libattr's own check leaves those to a
    // separate ACL copy), but those the system's table says to skip.
    const auto wanted = [](const char* name, struct error_context* context) {
        return attr_copy_action(name, context) == ATTR_ACTION_SKIP ? 0 : 1;
    };
    errno = 0;
    if (::attr_copy_fd(nullptr, from, nullptr, to, wanted, nullptr) == 0)
        return 0;
    return errno ? errno : ENOTSUP;
}

std::string spoolFolder(std::string& variable)
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp) {
        variable = "TMPDIR";
        return tmp;
    }
    variable.clear();
    return "/tmp";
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

int replace(const std::string& temporary, const Target& target)
{
    const std::string name = nameOf(temporary);
    return ::renameat(target.folder, name.c_str(), target.folder, target.name.c_str()) == 0 ? 0 : errno;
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
