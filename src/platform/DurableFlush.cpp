/*
 * Wraps the system's early writeback hint and its blocking data flush.
 */
#include "DurableFlush.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

void startWriteback(int fd, std::int64_t offset, std::int64_t size)
{
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)size;
#endif
}

int flushFileData(int fd)
{
#ifdef _WIN32
    return ::_commit(fd) == 0 ? 0 : errno;
#else
    // A signal can interrupt the wait, so EINTR starts the flush again instead of being reported
    // as a failure.
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EINVAL ? 0 : errno;
    }
    return 0;
#endif
}

} // namespace platform
