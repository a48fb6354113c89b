#include "ProcessIo.h"

#include "LongPathOpen.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

std::atomic<bool> stopRequested{false};

namespace {

volatile std::sig_atomic_t stopSignal = 0;
// Stop signals taken, each once (on the main thread).
std::atomic<int> stopSignals{0};

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free count");

// Taken on the main thread, the one that writes: the walk's threads block
// every signal (platform::signalFreeThread), so a write blocked on a full
// pipe returns at once with EINTR.
extern "C" void onStopSignal(int signal)
{
    if (stopSignal == 0)
        stopSignal = signal;
    stopSignals.fetch_add(1, std::memory_order_relaxed);
    stopRequested.store(true, std::memory_order_relaxed);
}

} // namespace

void installStopHandlers()
{
    // A reader that went away (`| head`) is seen as EPIPE from write().
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the parent set to be ignored stays ignored (nohup, a
        // background job of a shell without job control), as find keeps it.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool stoppedFromOutside()
{
    return stopSignal != 0;
}

bool stopInsisted()
{
    return stopSignals.load(std::memory_order_relaxed) > 1;
}

// Ends the process by the signal that stopped it, as a shell expects.
void endByStop()
{
    const int signal = stopSignal;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

namespace {

int descriptorOf(StandardStream stream)
{
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

// Waits when the stream is non-blocking and full.
int writeAll(StandardStream stream, const char* data, std::size_t size, std::size_t* done)
{
    const int fd = descriptorOf(stream);
    const auto writeSome = [fd](const char* at, std::size_t left, std::size_t& written) {
        for (;;) {
            const ssize_t got = ::write(fd, at, left);
            if (got >= 0) {
                written = std::size_t(got);
                return 0;
            }
            if (errno == EINTR) {
                if (stopRequested.load(std::memory_order_relaxed))
                    return EINTR;
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p = {fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return errno;
        }
    };
    // A write that takes nothing is no pipe's or terminal's answer.
    return platform::writeAll(data, size, writeSome, EIO, done);
}

int writeAllBefore(StandardStream stream, const char* data, std::size_t size,
                   std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const int fd = descriptorOf(stream);
    const auto writeSome = [fd, deadline](const char* at, std::size_t left, std::size_t& written) {
        for (;;) {
            if (stopInsisted())
                return EINTR;
            const auto wait = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (wait <= 0)
                return ETIMEDOUT;
            // Writable means a pipe has room for PIPE_BUF bytes: a piece no
            // larger never blocks, so a reader that stopped reading cannot
            // hold the process past the deadline.
            pollfd p = {fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, int(std::min<long long>(wait, INT_MAX)));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (ready == 0)
                continue;
            const ssize_t got = ::write(fd, at, std::min<std::size_t>(left, PIPE_BUF));
            if (got >= 0) {
                written = std::size_t(got);
                return 0;
            }
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno;
        }
    };
    return platform::writeAll(data, size, writeSome, EIO);
}

int rootFolderError(const std::string& root)
{
    // Looked at without being opened for reading (O_PATH): a folder that
    // cannot be read is the walk's to report. A root longer than PATH_MAX
    // is reached a piece at a time, as the walk opens it.
    const int fd = platform::openLongPath(AT_FDCWD, root.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st = {};
    const int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    if (error)
        return error;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool isRegularFile(const std::string& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isStandardOutputStream(const std::string& path, bool& pipe)
{
    struct stat named = {};
    struct stat output = {};
    if (::stat(path.c_str(), &named) != 0 || ::fstat(STDOUT_FILENO, &output) != 0)
        return false;
    pipe = S_ISFIFO(output.st_mode);
    return named.st_dev == output.st_dev && named.st_ino == output.st_ino && !S_ISREG(output.st_mode);
}

} // namespace cli
