#include "ProcessIo.h"

#include "LongPathOpen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

// The thread that walks and writes; a signal that lands on one of the walk's
// reader threads is passed on to it, so that a write blocked on a full pipe
// returns at once.
pthread_t mainThread;

extern "C" void onStopSignal(int signal)
{
    if (!pthread_equal(pthread_self(), mainThread)) {
        // Taken (and counted) there.
        pthread_kill(mainThread, signal);
        return;
    }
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
    mainThread = pthread_self();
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

// Waits when the stream is non-blocking and full.
int writeAll(StandardStream stream, const char* data, std::size_t size, std::size_t* done)
{
    const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const char* const first = data;
    if (done)
        *done = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                if (stopRequested.load(std::memory_order_relaxed)) {
                    if (done)
                        *done = std::size_t(data - first);
                    return EINTR;
                }
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p = {fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

int writeAllBefore(StandardStream stream, const char* data, std::size_t size,
                   std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (size > 0) {
        if (stopInsisted())
            return EINTR;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        // Writable means a pipe has room for PIPE_BUF bytes: a piece no
        // larger never blocks, so a reader that stopped reading cannot hold
        // the process past the deadline.
        pollfd p = {fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(std::min<long long>(left, INT_MAX)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (ready == 0)
            continue;
        const ssize_t written = ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        size -= std::size_t(written);
    }
    return 0;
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

std::string lastComponent(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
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
