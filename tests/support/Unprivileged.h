#pragma once
// Runs a piece of a test as an unprivileged user: root reads every folder, so
// to see "access denied" for real the piece runs on a thread of its own that
// has given up its privileges (nobody, 65534). Linux keeps credentials per
// thread underneath the C library, which makes a change process-wide; the
// raw system calls change only the calling thread, and threads it starts
// (a walk's readers) inherit them. No fork, so it also runs where a forked
// child may not start threads (ThreadSanitizer).

#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

enum class ChildRun { Done, Unreachable, Failed };

// fn runs as the current user when not root. Unreachable: `mustReach`
// cannot be reached without privileges (a temporary folder closed to others).
inline ChildRun runUnprivileged(const std::string& mustReach, const std::function<std::string()>& fn,
                                std::string& out)
{
    out.clear();
    if (::geteuid() != 0) {
        out = fn();
        return ChildRun::Done;
    }
    ChildRun result = ChildRun::Failed;
    std::thread([&] {
        constexpr long nobody = 65534;
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
            ::syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
            ::syscall(SYS_setresuid, nobody, nobody, nobody) != 0)
            return;
        if (::syscall(SYS_faccessat, AT_FDCWD, mustReach.c_str(), R_OK | X_OK) != 0) {
            result = ChildRun::Unreachable;
            return;
        }
        out = fn();
        result = ChildRun::Done;
    }).join();
    return result;
}
