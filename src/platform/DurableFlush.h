#pragma once
// Getting a file's data onto the disk: early writeback while it is being
// written, and the flush that must succeed before the file is trusted.

#include <cstdint>

namespace platform {

// Asks the system to start writing [offset, offset + size) of the file to
// disk now, without waiting, so that the final flush has little left to do.
// A hint: does nothing where the system has no such call.
void startWriteback(int fd, std::int64_t offset, std::int64_t size);

// Waits until the file's data (and what is needed to read it back) is on
// disk. Returns 0 or the errno of the failure; file systems that cannot
// flush (EINVAL) count as flushed.
int flushFileData(int fd);

} // namespace platform
