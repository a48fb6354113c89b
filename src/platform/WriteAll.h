#pragma once
// The one loop that writes all of a buffer through a call that may take
// only part of it (write(2), WriteFile, a pipe's piece at a time). What one
// call does with a signal, a full pipe or a deadline is the caller's
// writeSome; the loop only adds up what went out.

#include <cstddef>

namespace platform {

// writeSome(data, size, written) writes at most size bytes, sets written,
// and returns 0 or the errno of its failure. writeAll returns 0 once all of
// data went out, the first failure otherwise, or nothingTaken when
// writeSome took nothing twice in a row without naming an error. *done,
// when given, is the count of bytes that went out either way.
template <class WriteSome>
int writeAll(const char* data, std::size_t size, WriteSome&& writeSome, int nothingTaken,
             std::size_t* done = nullptr)
{
    const char* const first = data;
    bool tookNothingBefore = false;
    int error = 0;
    while (size > 0) {
        std::size_t written = 0;
        if ((error = writeSome(data, size, written)) != 0)
            break;
        if (written == 0) {
            if (tookNothingBefore) {
                error = nothingTaken;
                break;
            }
            tookNothingBefore = true;
            continue;
        }
        tookNothingBefore = false;
        data += written;
        size -= written;
    }
    if (done)
        *done = std::size_t(data - first);
    return error;
}

} // namespace platform
