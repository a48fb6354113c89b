#include "SavedFileWriter.h"

#include "ReasonText.h"
#include "RootPath.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::size_t kBufferBytes = 512 * 1024;
constexpr const char* kTempPrefix = ".ramulet-";

// Gives the unnamed file fd the name folder/.ramulet-XXXXXX (a new one);
// returns it, or an empty string with errno set.
std::string nameUnnamedFile(int fd, const std::string& folder)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/" + kTempPrefix;
        for (int i = 0; i < 6; ++i)
            name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Writes all of data; 0 or the errno of the failure (-1 when the system took
// nothing twice in a row without naming an error).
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

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline char* putUnit(char* out, char32_t unit)
{
    out[0] = char(unit & 0xFF);
    out[1] = char((unit >> 8) & 0xFF);
    return out + 2;
}

} // namespace

SavedFileWriter::SavedFileWriter(std::string path) : path_(std::move(path)), target_(path_) {}

SavedFileWriter::~SavedFileWriter()
{
    discard();
}

bool SavedFileWriter::failCreation(int error)
{
    message_ = "ファイル \"" + absolutePathAsGiven(path_) + "\" を作成できません。" + errorText(error);
    return false;
}

bool SavedFileWriter::failWrite(int error)
{
    discard();
    message_ = "ストリームへの書き込みエラー";
    if (const std::string text = error > 0 ? errorText(error) : std::string(); !text.empty())
        message_ += ": " + text;
    return false;
}

bool SavedFileWriter::open()
{
    if (path_.size() >= PATH_MAX)
        return failCreation(ENAMETOOLONG);
    struct stat st = {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return failCreation(EISDIR);
    // A link stays a link: its target is what gets replaced.
    struct stat linkSt = {};
    if (exists && ::lstat(path_.c_str(), &linkSt) == 0 && S_ISLNK(linkSt.st_mode)) {
        if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    const std::string folder = folderOf(target_);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (nameOf(target_).size() > std::size_t(nameMax))
        return failCreation(ENAMETOOLONG);

    // A process limit on file size turns an oversized write into SIGXFSZ;
    // ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);

    // Where the file system allows it the text goes to a file without a
    // name (O_TMPFILE), which a walk of a tree holding this folder never
    // meets; it is named only when complete. Elsewhere a named one, whose
    // name the caller can leave out of the listing.
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            fd_ = fd;
    }
#endif
    if (fd_ < 0) {
        // A short name, so that a target name near the length limit still fits.
        std::string temp = folder + "/" + kTempPrefix + "XXXXXX";
        errno = 0;
        const int fd = ::mkstemp(temp.data());
        if (fd < 0)
            return failCreation(errno);
        fd_ = fd;
        temp_ = temp;
    }
    // The new file gets the old one's permissions, or the usual ones for a
    // new file (a temporary file's are owner-only).
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);

    buffer_.resize(kBufferBytes);
    used_ = 0;
    buffer_[used_++] = char(0xFF);
    buffer_[used_++] = char(0xFE);
    return true;
}

std::string SavedFileWriter::temporaryName() const
{
    return nameOf(temp_);
}

bool SavedFileWriter::flushBuffer()
{
    if (used_ == 0)
        return true;
    if (const int error = writeAll(fd_, buffer_.data(), used_))
        return failWrite(error);
    used_ = 0;
    return true;
}

bool SavedFileWriter::write(std::string_view utf8)
{
    if (fd_ < 0)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = in + utf8.size();
    while (in != end) {
        // Room for the longest expansion of one character: a surrogate pair
        // or CR LF, 4 bytes.
        if (buffer_.size() - used_ < 4 && !flushBuffer())
            return false;
        char* out = buffer_.data() + used_;
        char* const outEnd = buffer_.data() + buffer_.size() - 4;
        while (in != end && out <= outEnd) {
            const unsigned char b = *in;
            if (b < 0x80) {
                if (b == '\n')
                    out = putUnit(out, u'\r');
                out = putUnit(out, b);
                ++in;
                continue;
            }
            // Multi-byte UTF-8. The walk's names and the root line are valid
            // UTF-8 (the display form); anything else still becomes U+FFFD
            // rather than garbage.
            std::size_t length = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            char32_t c = length == 4 ? (b & 0x07) : length == 3 ? (b & 0x0F) : (b & 0x1F);
            bool ok = length != 0 && std::size_t(end - in) >= length;
            for (std::size_t k = 1; ok && k < length; ++k) {
                ok = (in[k] & 0xC0) == 0x80;
                c = (c << 6) | (in[k] & 0x3F);
            }
            if (ok && ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                       (c >= 0xD800 && c <= 0xDFFF)))
                ok = false;
            if (!ok) {
                out = putUnit(out, 0xFFFD);
                ++in;
                continue;
            }
            in += length;
            if (c >= 0x10000) {
                c -= 0x10000;
                out = putUnit(out, 0xD800 + (c >> 10));
                out = putUnit(out, 0xDC00 + (c & 0x3FF));
            } else {
                out = putUnit(out, c);
            }
        }
        used_ = std::size_t(out - buffer_.data());
    }
    return true;
}

bool SavedFileWriter::commit()
{
    if (fd_ < 0)
        return false;
    if (!flushBuffer())
        return false;
    // The new file must be on disk before it takes the old one's name, or a
    // crash could leave neither.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return failWrite(errno);
    if (temp_.empty()) {
        temp_ = nameUnnamedFile(fd_, folderOf(target_));
        if (temp_.empty())
            return failWrite(errno);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return failWrite(errno);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return failWrite(errno);
    temp_.clear();
    return true;
}

void SavedFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace cli
