#pragma once
// A slow network share for tests: mounts slowfs (tools/slowfs) read-only over
// a source folder at a fresh mount point, and unmounts it again, lazily, in
// its destructor, even while a walk thread is still stuck inside it.
//
//     if (const std::string why = SlowFs::unavailableReason(); !why.empty())
//         QSKIP(why.c_str());
//     SlowFs share(source, {.delayMs = 1, .hold = {"stuck"}});
//     QVERIFY2(share.ok(), share.error().c_str());
//     ... walk share.mountPoint() on another thread ...
//     QVERIFY(share.waitUntilHeld(1));   // the walk is inside "stuck" now
//     share.release();                   // and may go on
//
// Reads of held folders must happen on a thread other than the one that made
// the SlowFs: a held read cannot be interrupted, not even by SIGKILL, and
// slowfs ends itself (letting every held read go) when that thread dies.
//
// Plain C++20 and POSIX, no Qt. The build passes slowfs's path in
// RAMULET_SLOWFS_PATH (link the slowfs_support target).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

struct SlowFsOptions {
    // Every request the kernel sends waits this long first (0: none).
    double delayMs = 1;
    // Opening or reading a folder with one of these names (last component
    // only, anywhere in the tree) waits until release().
    std::vector<std::string> hold;
    // Opening a folder with this name fails with this errno name ("EIO",
    // "EACCES", "ETIMEDOUT", "ENOTCONN", ... or a number).
    std::vector<std::pair<std::string, std::string>> failOpen;
    // Opening works, reading the folder's entries fails with this error.
    std::vector<std::pair<std::string, std::string>> failRead;
    // The folder's first 64 entries ("." and ".." among them) are read;
    // every later read fails with this error.
    std::vector<std::pair<std::string, std::string>> failReadAfter;
    // Most descriptors slowfs keeps open for inodes (0: its default); the
    // others are opened again from their parent's when needed.
    unsigned cachedDescriptors = 0;
};

class SlowFs {
public:
    using Stats = std::map<std::string, unsigned long long>;

    // Empty when slowfs can be mounted here; otherwise why not, fit for
    // QSKIP. The first call makes (and drops) one trial mount.
    static std::string unavailableReason()
    {
        static const std::string reason = probe();
        return reason;
    }

    // Mounts at once; ok() says whether it worked, error() why not.
    explicit SlowFs(const std::string& source, const SlowFsOptions& options = {})
    {
        mount(source, options);
    }

    ~SlowFs() { unmount(); }

    SlowFs(const SlowFs&) = delete;
    SlowFs& operator=(const SlowFs&) = delete;

    bool ok() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    const std::string& mountPoint() const { return m_mountPoint; }
    // The local folder that holds the mount point ("mnt") and slowfs's own
    // files: a walk of it reads it from memory, then opens the share.
    const std::string& mountFolder() const { return m_base; }
    pid_t pid() const { return m_pid; }

    // Lets every held read go on, and later ones pass.
    void release()
    {
        const int fd = ::open(m_releaseFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }

    // Holds again after a release(): later reads of held folders wait.
    void hold() { ::unlink(m_releaseFile.c_str()); }

    // slowfs's counters as of now: "requests", one per operation ("lookup",
    // "getattr", "readlink", "opendir", "readdir", "releasedir", "open",
    // "read", "flush", "release", "statfs"), "delayed", "sleeping", "slept_us",
    // "delay_us", "held" (waiting in a hold now), "held_total", "failed".
    // Every answered request was counted before its answer left. Empty if
    // slowfs does not answer within the timeout.
    Stats stats(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        if (m_pid <= 0)
            return {};
        const unsigned long long before = readStats()["seq"];
        ::kill(m_pid, SIGUSR2);
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Stats s = readStats();
            if (s["seq"] > before)
                return s;
            if (std::chrono::steady_clock::now() > until)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // True once at least `count` requests wait in a hold at the same time.
    bool waitUntilHeld(unsigned long long count = 1,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        do {
            const Stats s = stats(timeout);
            const auto held = s.find("held");
            if (held != s.end() && held->second >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    // Detaches the mount (it vanishes from the name space at once; threads
    // inside it go on or fail), then ends slowfs, which lets held reads go.
    // Safe to call more than once.
    void unmount()
    {
        if (m_mounted) {
            if (::umount2(m_mountPoint.c_str(), MNT_DETACH) != 0)
                run({"fusermount3", "-u", "-z", "-q", m_mountPoint});
            m_mounted = false;
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            if (!reap(std::chrono::seconds(20))) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
        }
        if (!m_base.empty()) {
            std::error_code ec;
            ::rmdir(m_mountPoint.c_str());
            std::filesystem::remove_all(m_base, ec);
            m_base.clear();
        }
    }

private:
    static std::string probe()
    {
#ifndef RAMULET_SLOWFS_PATH
        return "slowfs was not built: pkg-config found no fuse3 when the build was configured "
               "(Debian: libfuse3-dev and fuse3)";
#else
        if (::access(RAMULET_SLOWFS_PATH, X_OK) != 0)
            return std::string("slowfs is missing at " RAMULET_SLOWFS_PATH " (build the slowfs target): ") +
                   std::strerror(errno);
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return std::string("FUSE is not usable here: /dev/fuse: ") + std::strerror(errno);
        ::close(fd);
        std::error_code ec;
        const std::filesystem::path empty =
            std::filesystem::temp_directory_path(ec) / ("ramulet-slowfs-probe-" + std::to_string(::getpid()));
        std::filesystem::create_directories(empty, ec);
        std::string reason;
        {
            SlowFsOptions quick;
            quick.delayMs = 0;
            SlowFs trial(empty.string(), quick);
            if (!trial.ok())
                reason = "FUSE mounts are not permitted here: " + trial.error();
        }
        std::filesystem::remove_all(empty, ec);
        return reason;
#endif
    }

    void mount(const std::string& source, const SlowFsOptions& options)
    {
#ifndef RAMULET_SLOWFS_PATH
        (void)source;
        (void)options;
        m_error = unavailableReason();
#else
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "ramulet-slowfs.XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            m_error = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        m_base = tmpl;
        // Open to others, so that a test may walk the mount as another user.
        ::chmod(m_base.c_str(), 0755);
        m_mountPoint = m_base + "/mnt";
        m_releaseFile = m_base + "/release";
        m_statsFile = m_base + "/stats";
        const std::string log = m_base + "/log";
        ::mkdir(m_mountPoint.c_str(), 0755);

        char delay[64];
        std::snprintf(delay, sizeof delay, "%.6f", options.delayMs);
        std::vector<std::string> args = {RAMULET_SLOWFS_PATH, "--delay-ms", delay, "--release-file",
                                         m_releaseFile, "--stats-file", m_statsFile};
        for (const std::string& name : options.hold)
            args.insert(args.end(), {"--hold", name});
        for (const auto& [name, err] : options.failOpen)
            args.insert(args.end(), {"--fail", name + "=" + err});
        for (const auto& [name, err] : options.failRead)
            args.insert(args.end(), {"--fail-read", name + "=" + err});
        for (const auto& [name, err] : options.failReadAfter)
            args.insert(args.end(), {"--fail-read-after", name + "=" + err});
        if (options.cachedDescriptors)
            args.insert(args.end(), {"--cached-fds", std::to_string(options.cachedDescriptors)});
        args.insert(args.end(), {"--", source, m_mountPoint});

        m_pid = spawn(args, log, /*tieToThisThread=*/true);
        if (m_pid < 0) {
            m_error = std::string("cannot start slowfs: ") + std::strerror(errno);
            return;
        }
        // Live once the mount point reports FUSE's magic number.
        constexpr long kFuseMagic = 0x65735546;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            struct statfs st;
            if (::statfs(m_mountPoint.c_str(), &st) == 0 && st.f_type == kFuseMagic) {
                m_mounted = true;
                return;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_error = "slowfs ended before the mount was live (" + describe(status) + "): " + readAll(log);
                return;
            }
            if (std::chrono::steady_clock::now() > until) {
                m_error = "slowfs did not mount within 30 s: " + readAll(log);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
#endif
    }

    // fork + exec; only async-signal-safe calls between the two.
    static pid_t spawn(const std::vector<std::string>& args, const std::string& out, bool tieToThisThread)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // slowfs ends (and lets held reads go) when the thread that
            // started it dies, e.g. when ctest kills a hung test.
            if (tieToThisThread) {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent)
                    ::_exit(127);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // libfuse only installs its handlers over the default action.
            for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR2, SIGPIPE})
                ::signal(sig, SIG_DFL);
            if (nullFd >= 0)
                ::dup2(nullFd, 0);
            if (outFd >= 0) {
                ::dup2(outFd, 1);
                ::dup2(outFd, 2);
            }
            // Nothing of the test's (a pipe's write end, say) may live on in
            // a process that can outlast it.
            ::close_range(3, ~0U, 0);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (outFd >= 0)
            ::close(outFd);
        if (nullFd >= 0)
            ::close(nullFd);
        return pid;
    }

    static int run(const std::vector<std::string>& args)
    {
        const pid_t pid = spawn(args, "/dev/null", false);
        if (pid < 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    bool reap(std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        do {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    Stats readStats() const
    {
        Stats s;
        std::ifstream in(m_statsFile);
        std::string key;
        unsigned long long value;
        while (in >> key >> value)
            s[key] = value;
        return s;
    }

    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string describe(int status)
    {
        if (WIFEXITED(status))
            return "exit code " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            return std::string("signal ") + strsignal(WTERMSIG(status));
        return "status " + std::to_string(status);
    }

    std::string m_base;
    std::string m_mountPoint;
    std::string m_releaseFile;
    std::string m_statsFile;
    std::string m_error;
    pid_t m_pid = -1;
    bool m_mounted = false;
};
