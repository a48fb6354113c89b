#include "LongPathOpen.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder a leading piece leads to: only to be walked through.
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

int openLongPath(int atFd, const char* path, int flags) noexcept
{
    const std::size_t length = std::strlen(path);
    if (length < PATH_MAX)
        return ::openat(atFd, path, flags);
    try {
        std::string piece;
        int at = atFd;
        int owned = -1; // the descriptor `at` is, when this function opened it
        std::size_t start = 0;
        if (path[0] == '/') {
            owned = at = ::open("/", kStepFlags);
            if (at < 0)
                return -1;
            start = 1;
        }
        for (;;) {
            while (start < length && path[start] == '/')
                ++start;
            // As many whole components as fit in one piece; the last piece
            // is opened as asked.
            std::size_t end = start;
            for (;;) {
                const char* slash = static_cast<const char*>(std::memchr(path + end, '/', length - end));
                const std::size_t next = slash ? std::size_t(slash - path) : length;
                if (end > start && next - start >= PATH_MAX - 1)
                    break;
                end = next;
                if (end == length)
                    break;
                ++end; // past the slash
            }
            const bool last = end >= length || std::strspn(path + end, "/") == length - end;
            piece.assign(path + start, end - start);
            if (piece.empty())
                piece = ".";
            const int fd = ::openat(at, piece.c_str(), last ? flags : kStepFlags);
            const int error = errno;
            if (owned >= 0)
                ::close(owned);
            if (fd < 0) {
                errno = error;
                return -1;
            }
            if (last)
                return fd;
            owned = at = fd;
            start = end;
        }
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
}

} // namespace platform
