/*
 * Ignores SIGXFSZ from construction to destruction, then puts the saved disposition back; on
 * Windows both are empty.
 */
#include "FileSizeSignal.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace platform {

#ifndef _WIN32

struct FileSizeSignalIgnored::Previous {
    struct sigaction action = {};
};

FileSizeSignalIgnored::FileSizeSignalIgnored()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    auto previous = std::make_unique<Previous>();
    if (sigaction(SIGXFSZ, &ignore, &previous->action) == 0)
        previous_ = std::move(previous);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored()
{
    // The disposition belongs to the whole process, so objects whose lives overlap must end in
    // reverse order, or the signal stops being ignored too early.
    if (previous_)
        sigaction(SIGXFSZ, &previous_->action, nullptr);
}

#else

struct FileSizeSignalIgnored::Previous {};
FileSizeSignalIgnored::FileSizeSignalIgnored() = default;
FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

#endif

} // namespace platform
