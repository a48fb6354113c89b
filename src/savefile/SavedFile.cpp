#include "SavedFile.h"

#include "DurableFlush.h"
#include "ErrorText.h"
#include "PathLimits.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace savefile {
namespace {

// Writeback is started every few megabytes, so that the flush before the
// rename finds most of the file on disk already.
constexpr std::int64_t kWritebackStep = 4 * 1024 * 1024;
// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

// Writes all of data; returns 0 or the errno of the failure (-1 when the
// system took nothing twice in a row without naming an error).
int writeAll(int fd, const char* data, std::size_t size)
{
    bool tookNothingBefore = false;
    while (size > 0) {
        errno = 0;
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0) {
            if (tookNothingBefore)
                return errno != 0 ? errno : -1;
            tookNothingBefore = true;
            continue;
        }
        tookNothingBefore = false;
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

std::string writeDescription(int error) { return error > 0 ? platform::errorText(error) : std::string(); }

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isSpecial(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

// Opens a new file in folder under a short name of its own, so that it
// fits wherever the final name fits. Mode 0666 less the umask, as any new
// file; -1 with errno on failure.
int createTemporary(const std::string& folder, std::string& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".~sv";
        for (int i = 0; i < 8; ++i)
            name += letters[random() % (sizeof letters - 1)];
        path = joined(folder, name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file in the temporary folder for the encoded text of an
// in-place save; -1 with errno on failure.
int createSpool()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string pattern = joined(folder, "ramulet-save-XXXXXX");
    const int spool = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (spool >= 0)
        ::unlink(pattern.c_str());
    return spool;
}

} // namespace

// The chosen path, links followed, and what is there.
struct SavedFile::Target {
    std::string path;
    bool exists = false;
    struct stat status = {};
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
        ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

bool SavedFile::open()
{
    if (path_.empty()) {
        fail(creationFailure(path_, platform::errorText(ENOENT)));
        return false;
    }
    // Follow links one by one: a dangling link names the file to create.
    Target target;
    target.path = path_;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            if (errno != ENOENT) {
                fail(creationFailure(path_, platform::errorText(errno)));
                return false;
            }
            target.exists = false;
            break;
        }
        target.exists = true;
        if (!S_ISLNK(target.status.st_mode))
            break;
        if (hops == kMaxLinkHops) {
            fail(creationFailure(path_, platform::errorText(ELOOP)));
            return false;
        }
        std::string link(std::size_t(target.status.st_size > 0 ? target.status.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(target.path.c_str(), link.data(), link.size());
        if (length < 0) {
            fail(creationFailure(path_, platform::errorText(errno)));
            return false;
        }
        link.resize(std::size_t(length));
        target.path = !link.empty() && link[0] == '/' ? link : joined(folderOf(target.path), link);
    }

    if (target.exists) {
        if (S_ISDIR(target.status.st_mode)) {
            fail(creationFailure(path_, platform::errorText(EISDIR)));
            return false;
        }
        if (!S_ISREG(target.status.st_mode)) {
            fail(creationFailure(path_, kNotAnOrdinaryFile));
            return false;
        }
        // Whether the user may write this file at all, asked the system's
        // way (modes, ACLs, read-only mounts, immutable files). Never blocks:
        // a FIFO swapped in meanwhile opens at once or not at all.
        targetFd_ = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (targetFd_ < 0) {
            fail(creationFailure(path_, platform::errorText(errno)));
            return false;
        }
        if (::fstat(targetFd_, &target.status) != 0 || !S_ISREG(target.status.st_mode)) {
            fail(creationFailure(path_, isSpecial(target.status.st_mode) ? std::string(kNotAnOrdinaryFile)
                                                                         : platform::errorText(EISDIR)));
            return false;
        }
        ::fcntl(targetFd_, F_SETFL, ::fcntl(targetFd_, F_GETFL) & ~O_NONBLOCK);
    } else {
        // The temporary file has a short name, so an over-long final name
        // would only show at the rename; refuse it as creating it would.
        long nameMax = ::pathconf(folderOf(target.path).c_str(), _PC_NAME_MAX);
        if (nameMax <= 0)
            nameMax = NAME_MAX;
        if (nameOf(target.path).size() > std::size_t(nameMax)) {
            fail(creationFailure(path_, platform::errorText(ENAMETOOLONG)));
            return false;
        }
    }
    finalPath_ = target.path;

    if (!target.exists || target.status.st_nlink == 1) {
        if (openTemporary(target))
            return true;
        if (!target.exists) {
            fail(creationFailure(path_, platform::errorText(errno)));
            return false;
        }
    }

    // In place: the encoded text waits in a spool until it is known to fit.
    inPlace_ = true;
    targetBlocksBytes_ = std::int64_t(target.status.st_blocks) * 512;
    outFd_ = createSpool();
    if (outFd_ < 0) {
        fail(writeFailure(platform::errorText(errno)));
        return false;
    }
    return true;
}

// Makes the temporary file for an atomic replace, with the old file's owner,
// group and mode. False (errno set where it matters) when that is not
// possible, and nothing is left behind.
bool SavedFile::openTemporary(const Target& target)
{
    const int fd = createTemporary(folderOf(target.path), temporaryPath_);
    if (fd < 0) {
        temporaryPath_.clear();
        return false;
    }
    if (target.exists) {
        struct stat fresh = {};
        bool kept = ::fstat(fd, &fresh) == 0;
        if (kept && (fresh.st_uid != target.status.st_uid || fresh.st_gid != target.status.st_gid))
            kept = ::fchown(fd, target.status.st_uid, target.status.st_gid) == 0;
        // After the owner: changing it clears the set-user-ID bits.
        if (kept)
            kept = ::fchmod(fd, target.status.st_mode & 07777) == 0;
        if (!kept) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporaryPath_.c_str());
            temporaryPath_.clear();
            errno = error;
            return false;
        }
        closeQuietly(targetFd_);
    }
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
    if (!inPlace_ && written_ - handedToDisk_ >= kWritebackStep) {
        platform::startWriteback(outFd_, handedToDisk_, written_ - handedToDisk_);
        handedToDisk_ = written_;
    }
    return true;
}

const SaveResult& SavedFile::commit()
{
    if (!ok())
        return result_;
    append({}); // the mark, for a text with nothing in it
    char* const begin = buffer_.data() + buffered_;
    buffered_ += std::size_t(encoder_.finish(begin) - begin);
    if (!flushBuffer())
        return result_;
    return inPlace_ ? commitInPlace() : commitAtomic();
}

const SaveResult& SavedFile::commitAtomic()
{
    // The new file must be on disk before it takes the old one's name, or a
    // crash could leave neither.
    if (const int error = platform::flushFileData(outFd_)) {
        fail(writeFailure(platform::errorText(error)));
        return result_;
    }
    const int fd = outFd_;
    outFd_ = -1;
    if (::close(fd) != 0) {
        fail(writeFailure(platform::errorText(errno)));
        return result_;
    }
    if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        fail(writeFailure(platform::errorText(errno)));
        return result_;
    }
    committed_ = true;
    temporaryPath_.clear();
    return result_;
}

const SaveResult& SavedFile::commitInPlace()
{
    const std::int64_t size = written_;
    // Nothing of the old text goes before the new one is known to fit:
    // free space plus what the old file occupies, and the process's limit.
    struct statvfs volume = {};
    if (::fstatvfs(targetFd_, &volume) == 0) {
        const std::uint64_t block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
        const std::uint64_t freeBlocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
        const std::uint64_t room = freeBlocks * block + std::uint64_t(targetBlocksBytes_);
        const std::uint64_t needed = block ? (std::uint64_t(size) + block - 1) / block * block : std::uint64_t(size);
        if (needed > room) {
            fail(writeFailure(platform::errorText(ENOSPC)));
            return result_;
        }
    }
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && std::uint64_t(size) > std::uint64_t(limit.rlim_cur)) {
        fail(writeFailure(platform::errorText(EFBIG)));
        return result_;
    }

    if (::ftruncate(targetFd_, 0) != 0 || ::lseek(targetFd_, 0, SEEK_SET) != 0) {
        fail(writeFailure(platform::errorText(errno)));
        return result_;
    }
    std::vector<char> copy(kWriteBytes);
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = ::pread(outFd_, copy.data(), copy.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            fail(writeFailure(platform::errorText(got < 0 ? errno : EIO)));
            return result_;
        }
        if (const int error = writeAll(targetFd_, copy.data(), std::size_t(got))) {
            fail(writeFailure(writeDescription(error)));
            return result_;
        }
        offset += got;
        if (offset - handedToDisk_ >= kWritebackStep) {
            platform::startWriteback(targetFd_, handedToDisk_, offset - handedToDisk_);
            handedToDisk_ = offset;
        }
    }
    if (const int error = platform::flushFileData(targetFd_)) {
        fail(writeFailure(platform::errorText(error)));
        return result_;
    }
    const int fd = targetFd_;
    targetFd_ = -1;
    if (::close(fd) != 0) {
        fail(writeFailure(platform::errorText(errno)));
        return result_;
    }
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
