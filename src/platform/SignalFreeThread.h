#pragma once
// Threads that take none of the signals meant for the process (a stop asked
// for from a terminal, a hang-up): those go to the program's own main
// thread, which handles them. A new thread inherits the signal mask of the
// thread that starts it, so the mask is closed for the start only.
// (Windows has no such signals: Ctrl+C arrives on a thread of its own.)

#include <thread>
#include <utility>

#ifndef _WIN32
#include <csignal>
#endif

namespace platform {

// Every signal blocked on the calling thread while it lives.
class AllSignalsBlocked {
public:
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
#ifndef _WIN32
    sigset_t before_;
#endif
};

// std::thread(f, args...) with every signal blocked on the new thread.
// Throws std::system_error as std::thread does.
template <class F, class... Args>
std::thread signalFreeThread(F&& f, Args&&... args)
{
    const AllSignalsBlocked blocked;
    return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
}

} // namespace platform
