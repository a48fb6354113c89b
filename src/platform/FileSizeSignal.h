#pragma once
// A process limit on file size (RLIMIT_FSIZE) turns an oversized write into
// SIGXFSZ, which would end the program. While one of these lives, the signal
// is ignored and the write fails with EFBIG instead, which a save reports
// like a full disk. Nothing to do where the signal does not exist.

#include <memory>

namespace platform {

class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    // The earlier disposition; null when nothing was changed.
    struct Previous;
    std::unique_ptr<Previous> previous_;
};

} // namespace platform
