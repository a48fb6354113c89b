/*
 * Blocks on the calling thread every signal that can be blocked and restores the saved mask on
 * destruction; on Windows both steps do nothing.
 */
#include "SignalFreeThread.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace platform {

#ifndef _WIN32

AllSignalsBlocked::AllSignalsBlocked()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before_);
}

AllSignalsBlocked::~AllSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

#else

AllSignalsBlocked::AllSignalsBlocked() = default;
AllSignalsBlocked::~AllSignalsBlocked() = default;

#endif

} // namespace platform
