// The part of SavedFile that is the same on every system: the text is
// encoded into one bounded buffer and handed to the system-specific
// writeEncoded() a buffer at a time.

#include "SavedFile.h"

#include <algorithm>

namespace savefile {

bool SavedFile::flushBuffer()
{
    if (buffered_ == 0)
        return true;
    const std::size_t size = buffered_;
    buffered_ = 0;
    return writeEncoded(buffer_.data(), size);
}

bool SavedFile::append(std::string_view utf8)
{
    if (!ok())
        return false;
    if (buffer_.empty()) {
        buffer_.resize(kWriteBytes + SavedFormatEncoder::maxEncodedSize(0));
        buffered_ = std::size_t(SavedFormatEncoder::byteOrderMark(buffer_.data()) - buffer_.data());
    }
    while (!utf8.empty()) {
        // Pieces of a bounded size, so that the buffer stays bounded too.
        const std::size_t room = buffer_.size() - buffered_;
        const std::size_t take = std::min(utf8.size(), room > 64 ? (room - 64) / 4 : 0);
        if (take == 0) {
            if (!flushBuffer())
                return false;
            continue;
        }
        char* const begin = buffer_.data() + buffered_;
        buffered_ += std::size_t(encoder_.encode(utf8.substr(0, take), begin) - begin);
        utf8.remove_prefix(take);
        if (buffered_ >= kWriteBytes && !flushBuffer())
            return false;
    }
    return true;
}

} // namespace savefile
