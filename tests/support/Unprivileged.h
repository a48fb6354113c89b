#pragma once
// Runs a piece of a test as an unprivileged user: root reads every folder, so
// to see "access denied" for real a forked child gives up its privileges
// (nobody, 65534) before it runs, and hands its text back through a pipe.

#include <functional>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

enum class ChildRun { Done, Unreachable, Failed };

// fn runs as the current user when not root. Unreachable: the child cannot
// reach `mustReach` without privileges (a temporary folder closed to others).
inline ChildRun runUnprivileged(const std::string& mustReach, const std::function<std::string()>& fn,
                                std::string& out)
{
    out.clear();
    if (::geteuid() != 0) {
        out = fn();
        return ChildRun::Done;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return ChildRun::Failed;
    const pid_t pid = ::fork();
    if (pid < 0)
        return ChildRun::Failed;
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        if (::access(mustReach.c_str(), R_OK | X_OK) != 0)
            ::_exit(4);
        const std::string text = fn();
        const char* p = text.data();
        std::size_t left = text.size();
        while (left) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                ::_exit(3);
            p += n;
            left -= std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        return ChildRun::Unreachable;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ChildRun::Failed;
    return ChildRun::Done;
}
