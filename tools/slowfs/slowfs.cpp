// slowfs: a read-only FUSE mirror of a folder that answers every request
// late, can keep chosen folders' reads waiting until told to go on, and can
// make chosen folders fail. It stands in for a slow or hung network share in
// tests and benchmarks, so that a walk can be watched while the file system
// makes it wait.
//
// It is a low-level (inode based) passthrough: every request the kernel
// sends reaches a handler here, so every request pays the delay, and no
// path is ever built (names may hold any byte but NUL and '/', trees may be
// deeper than PATH_MAX). The kernel's entry, attribute and negative caches
// are given timeout 0 and symlinks and directory contents are not cached, so
// a second walk costs as many round trips as the first, as on a share
// mounted without caching.
//
// Usage: slowfs [OPTIONS] SOURCE MOUNTPOINT   (see usage() below)
// It stays in the foreground; SIGTERM, SIGINT or an unmount ends it.

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// ------------------------------------------------------------------ options

struct NameError {
    std::string name; // a folder's own name (last component)
    int error;
};

struct Options {
    std::string source;
    std::string mountPoint;
    long long delayNs = 1'000'000;
    std::vector<std::string> holds;
    std::string releaseFile;
    std::vector<NameError> failOpen;
    std::vector<NameError> failRead;
    std::vector<NameError> failReadAfter;
    std::string statsFile;
    unsigned maxThreads = 64;
    size_t cachedFds = 0; // 0: half the descriptor limit
    bool debug = false;
};

Options opt;
fuse_session* session = nullptr;

void usage(FILE* out)
{
    std::fputs(
        "usage: slowfs [OPTIONS] SOURCE MOUNTPOINT\n"
        "Mirrors SOURCE read-only at MOUNTPOINT, answering every request late.\n"
        "  --delay-ms MS          delay for every request, fractions allowed (default 1; 0: none)\n"
        "  --hold NAME            opening or reading a folder named NAME waits until released\n"
        "                         (repeatable; NAME is the last component only)\n"
        "  --release-file PATH    held folders go on while PATH exists (polled every 2 ms);\n"
        "                         removing it holds again. Without it a hold lasts until unmount\n"
        "  --fail NAME=ERR        opening a folder named NAME fails with ERR (EIO, EACCES,\n"
        "                         ETIMEDOUT, ENOTCONN, ... or a number); repeatable\n"
        "  --fail-read NAME=ERR   opening works, reading its entries fails with ERR; repeatable\n"
        "  --fail-read-after NAME=ERR\n"
        "                         the first 64 entries are read, every later read fails with\n"
        "                         ERR (a share lost partway through a folder); repeatable\n"
        "  --stats-file PATH      SIGUSR2 makes slowfs write its request counters to PATH\n"
        "                         (replaced atomically; 'seq' counts the writes)\n"
        "  --threads N            most requests handled at once (default 64)\n"
        "  --cached-fds N         most descriptors kept open for inodes the kernel knows\n"
        "                         (default: half the process's limit; others are reopened)\n"
        "  --debug                libfuse's trace of every request on stderr\n"
        "Runs in the foreground. Unmount with 'fusermount3 -u -z MOUNTPOINT' or 'umount -l',\n"
        "or end it with SIGTERM; both work while a request is held.\n",
        out);
}

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "slowfs: %s\n", message.c_str());
    std::exit(2);
}

struct ErrnoName {
    const char* name;
    int value;
};

const ErrnoName kErrnoNames[] = {
    {"EIO", EIO},           {"EACCES", EACCES},       {"EPERM", EPERM},
    {"ENOENT", ENOENT},     {"ENOTDIR", ENOTDIR},     {"ETIMEDOUT", ETIMEDOUT},
    {"ENOTCONN", ENOTCONN}, {"EHOSTDOWN", EHOSTDOWN}, {"EHOSTUNREACH", EHOSTUNREACH},
    {"ENETDOWN", ENETDOWN}, {"ENETUNREACH", ENETUNREACH}, {"ECONNRESET", ECONNRESET},
    {"ECONNABORTED", ECONNABORTED}, {"ESTALE", ESTALE}, {"ENOMEM", ENOMEM},
    {"EBUSY", EBUSY},       {"EAGAIN", EAGAIN},       {"ELOOP", ELOOP},
    {"ENAMETOOLONG", ENAMETOOLONG}, {"EOVERFLOW", EOVERFLOW}, {"EINVAL", EINVAL},
};

NameError parseNameError(const std::string& arg, const char* option)
{
    // The name may itself hold '=': the errno is what follows the last one.
    const size_t eq = arg.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
        die(std::string(option) + " wants NAME=ERR, got '" + arg + "'");
    const std::string name = arg.substr(0, eq);
    const std::string err = arg.substr(eq + 1);
    for (const ErrnoName& e : kErrnoNames) {
        if (err == e.name)
            return {name, e.value};
    }
    char* end = nullptr;
    const long n = std::strtol(err.c_str(), &end, 10);
    if (*end || n <= 0 || n > 4095)
        die(std::string(option) + ": unknown error '" + err + "'");
    return {name, int(n)};
}

void parseOptions(int argc, char** argv)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--delay-ms") {
            const std::string v = value();
            char* end = nullptr;
            const double ms = std::strtod(v.c_str(), &end);
            if (*end || !(ms >= 0) || ms > 3.6e6)
                die("--delay-ms wants a number of milliseconds, got '" + v + "'");
            opt.delayNs = static_cast<long long>(ms * 1e6 + 0.5);
        } else if (a == "--hold") {
            opt.holds.push_back(value());
        } else if (a == "--release-file") {
            opt.releaseFile = value();
        } else if (a == "--fail") {
            opt.failOpen.push_back(parseNameError(value(), "--fail"));
        } else if (a == "--fail-read") {
            opt.failRead.push_back(parseNameError(value(), "--fail-read"));
        } else if (a == "--fail-read-after") {
            opt.failReadAfter.push_back(parseNameError(value(), "--fail-read-after"));
        } else if (a == "--stats-file") {
            opt.statsFile = value();
        } else if (a == "--threads") {
            const int n = std::atoi(value().c_str());
            if (n < 1 || n > 10000)
                die("--threads wants 1..10000");
            opt.maxThreads = unsigned(n);
        } else if (a == "--cached-fds") {
            const long n = std::atol(value().c_str());
            if (n < 1)
                die("--cached-fds wants a positive number");
            opt.cachedFds = size_t(n);
        } else if (a == "--debug") {
            opt.debug = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            usage(stderr);
            die("unknown option " + a);
        } else {
            if (a == "--")
                for (++i; i < argc; ++i)
                    positional.emplace_back(argv[i]);
            else
                positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        usage(stderr);
        std::exit(2);
    }
    opt.source = positional[0];
    opt.mountPoint = positional[1];
}

bool listed(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names) {
        if (n == name)
            return true;
    }
    return false;
}

int errorFor(const std::vector<NameError>& rules, const std::string& name)
{
    for (const NameError& r : rules) {
        if (r.name == name)
            return r.error;
    }
    return 0;
}

// ----------------------------------------------------------------- counters

enum Op { kLookup, kGetattr, kReadlink, kOpendir, kReaddir, kReleasedir, kOpen, kRead, kFlush, kRelease, kStatfs, kOps };
const char* const kOpNames[kOps] = {"lookup", "getattr", "readlink", "opendir", "readdir", "releasedir",
                                    "open",   "read",    "flush",    "release", "statfs"};

// One lock for all counters, so that a written snapshot is consistent:
// requests == delayed + (requests still sleeping) at every instant.
struct Counters {
    std::mutex lock;
    unsigned long long perOp[kOps] = {};
    unsigned long long requests = 0;
    unsigned long long delayed = 0;
    unsigned long long sleeping = 0;
    unsigned long long sleptNs = 0;
    unsigned long long held = 0;      // requests waiting in a hold right now
    unsigned long long heldTotal = 0; // requests that ever waited in a hold
    unsigned long long failed = 0;    // requests answered with a --fail error
    unsigned long long seq = 0;       // stats writes
} counters;

// Every answered request passes here first.
void enter(Op op)
{
    {
        std::lock_guard<std::mutex> g(counters.lock);
        ++counters.perOp[op];
        ++counters.requests;
        if (opt.delayNs > 0) {
            ++counters.delayed;
            ++counters.sleeping;
        }
    }
    if (opt.delayNs <= 0)
        return;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    timespec until = start;
    const long long ns = until.tv_nsec + opt.delayNs;
    until.tv_sec += time_t(ns / 1'000'000'000);
    until.tv_nsec = long(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long long slept = (end.tv_sec - start.tv_sec) * 1'000'000'000LL + (end.tv_nsec - start.tv_nsec);
    std::lock_guard<std::mutex> g(counters.lock);
    --counters.sleeping;
    counters.sleptNs += (unsigned long long)slept;
}

void countFailure()
{
    std::lock_guard<std::mutex> g(counters.lock);
    ++counters.failed;
}

void writeStats()
{
    if (opt.statsFile.empty())
        return;
    std::string text;
    char line[96];
    {
        std::lock_guard<std::mutex> g(counters.lock);
        ++counters.seq;
        auto add = [&](const char* key, unsigned long long v) {
            std::snprintf(line, sizeof line, "%s %llu\n", key, v);
            text += line;
        };
        add("seq", counters.seq);
        add("requests", counters.requests);
        for (int i = 0; i < kOps; ++i)
            add(kOpNames[i], counters.perOp[i]);
        add("delayed", counters.delayed);
        add("sleeping", counters.sleeping);
        add("slept_us", counters.sleptNs / 1000);
        add("delay_us", (unsigned long long)(opt.delayNs / 1000));
        add("held", counters.held);
        add("held_total", counters.heldTotal);
        add("failed", counters.failed);
    }
    const std::string tmp = opt.statsFile + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    if (ok)
        ::rename(tmp.c_str(), opt.statsFile.c_str());
}

// SIGUSR2 is blocked in every thread and taken by the writer thread alone,
// with sigwait: no handler runs at all. A handler could land in a thread
// that sits in a blocking read of the FUSE device, where a sanitizer's
// runtime holds it back until that thread's next request, which on an idle
// mount never comes.
std::atomic<bool> statsStop{false};

sigset_t statsSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    return set;
}

void* statsWriter(void*)
{
    const sigset_t wanted = statsSignal();
    for (;;) {
        int got = 0;
        if (sigwait(&wanted, &got) != 0)
            continue;
        if (statsStop.load())
            return nullptr;
        writeStats();
    }
}

// ------------------------------------------------------------------- inodes
//
// An inode is known by its parent and the name it was first found under;
// its O_PATH descriptor is a cache, not a must. The kernel may keep far more
// inodes than a process may hold descriptors, so descriptors not in use are
// closed, oldest first, past a bound, and opened again from the parent's
// when needed. All of it is guarded by tableLock.

struct Inode {
    dev_t dev = 0;
    ino_t ino = 0;
    Inode* parent = nullptr;  // keeps its parent alive (children)
    std::string name;         // also what holds and failures match
    uint64_t lookups = 0;     // the kernel's references
    uint64_t children = 0;    // inodes whose parent this is
    unsigned fdUsers = 0;     // requests using fd right now
    int fd = -1;              // O_PATH, never followed; -1 when not cached
    bool idle = false;        // fd open and on the idle list
    std::list<Inode*>::iterator idleAt;
};

Inode root;
std::mutex tableLock;
std::map<std::pair<dev_t, ino_t>, Inode*> table;
std::list<Inode*> idleFds; // least recently used first
size_t openFds = 0;
size_t maxFds = 64;

Inode* inode(fuse_ino_t ino)
{
    return ino == FUSE_ROOT_ID ? &root : reinterpret_cast<Inode*>(uintptr_t(ino));
}

fuse_ino_t idOf(Inode* in)
{
    return in == &root ? FUSE_ROOT_ID : fuse_ino_t(uintptr_t(in));
}

void closeFd(Inode* in)
{
    if (in->idle) {
        idleFds.erase(in->idleAt);
        in->idle = false;
    }
    if (in->fd >= 0) {
        ::close(in->fd);
        in->fd = -1;
        --openFds;
    }
}

void trimFds()
{
    while (openFds > maxFds && !idleFds.empty())
        closeFd(idleFds.front());
}

// Deletes in, and then its parent, ... as long as nothing refers to them.
void dropIfUnused(Inode* in)
{
    while (in && in != &root && in->lookups == 0 && in->children == 0 && in->fdUsers == 0) {
        Inode* parent = in->parent;
        closeFd(in);
        table.erase({in->dev, in->ino});
        delete in;
        if (parent)
            --parent->children;
        in = parent;
    }
}

// The inode's descriptor, opened (from its parent's) if it is not cached,
// and kept open until unpin(). -1 with errno on failure.
int pin(Inode* in)
{
    if (in->fd < 0) {
        const int parentFd = pin(in->parent);
        if (parentFd < 0)
            return -1;
        const int fd = ::openat(parentFd, in->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        --in->parent->fdUsers; // no unpin: the parent stays cached a little longer
        if (!in->parent->fdUsers && in->parent != &root) {
            in->parent->idleAt = idleFds.insert(idleFds.end(), in->parent);
            in->parent->idle = true;
        }
        if (fd < 0) {
            errno = err;
            return -1;
        }
        in->fd = fd;
        ++openFds;
    } else if (in->idle) {
        idleFds.erase(in->idleAt);
        in->idle = false;
    }
    ++in->fdUsers;
    return in->fd;
}

void unpin(Inode* in)
{
    if (--in->fdUsers == 0 && in != &root) {
        in->idleAt = idleFds.insert(idleFds.end(), in);
        in->idle = true;
        dropIfUnused(in);
    }
    trimFds();
}

// An inode's descriptor for the length of one request.
class PathFd {
public:
    explicit PathFd(Inode* in) : m_in(in)
    {
        std::lock_guard<std::mutex> g(tableLock);
        m_fd = pin(in);
        m_error = errno;
        if (m_fd < 0)
            trimFds();
    }
    ~PathFd()
    {
        if (m_fd >= 0) {
            std::lock_guard<std::mutex> g(tableLock);
            unpin(m_in);
        }
    }
    PathFd(const PathFd&) = delete;
    PathFd& operator=(const PathFd&) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }

private:
    Inode* m_in;
    int m_fd;
    int m_error;
};

void forget(Inode* in, uint64_t n)
{
    if (in == &root)
        return;
    std::lock_guard<std::mutex> g(tableLock);
    in->lookups -= std::min(n, in->lookups);
    dropIfUnused(in);
}

bool released()
{
    return !opt.releaseFile.empty() && ::access(opt.releaseFile.c_str(), F_OK) == 0;
}

// Keeps the request here while the folder is held; an ending session lets it
// go so that the process can exit with requests still held.
void holdIfNamed(const Inode& in)
{
    if (opt.holds.empty() || !listed(opt.holds, in.name) || released())
        return;
    {
        std::lock_guard<std::mutex> g(counters.lock);
        ++counters.held;
        ++counters.heldTotal;
    }
    const timespec poll{0, 2'000'000};
    while (!released() && !fuse_session_exited(session))
        ::nanosleep(&poll, nullptr);
    std::lock_guard<std::mutex> g(counters.lock);
    --counters.held;
}

fuse_entry_param entryTemplate()
{
    fuse_entry_param e;
    std::memset(&e, 0, sizeof e);
    e.attr_timeout = 0;
    e.entry_timeout = 0;
    return e;
}

// ----------------------------------------------------------------- handlers

void doInit(void*, fuse_conn_info* conn)
{
    // Lookups in one folder may run side by side, as on a share.
    if (conn->capable & FUSE_CAP_PARALLEL_DIROPS)
        conn->want |= FUSE_CAP_PARALLEL_DIROPS;
    conn->want &= ~unsigned(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO | FUSE_CAP_CACHE_SYMLINKS);
}

void doLookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    enter(kLookup);
    Inode* p = inode(parent);
    fuse_entry_param e = entryTemplate();
    // A lookup of ".." at the top must not leave the source.
    const bool self = p == &root && std::strcmp(name, "..") == 0;
    int fd;
    {
        const PathFd at(p);
        if (at.fd() < 0) {
            fuse_reply_err(req, at.error());
            return;
        }
        fd = ::openat(at.fd(), self ? "." : name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            e.ino = 0; // a negative entry, cached for 0 s
            fuse_reply_entry(req, &e);
        } else {
            fuse_reply_err(req, err);
        }
        return;
    }
    if (::fstatat(fd, "", &e.attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        ::close(fd);
        fuse_reply_err(req, err);
        return;
    }
    Inode* in;
    {
        std::lock_guard<std::mutex> g(tableLock);
        auto found = table.find({e.attr.st_dev, e.attr.st_ino});
        if (found != table.end()) {
            in = found->second;
            if (in->fd < 0) {
                in->fd = fd;
                ++openFds;
                in->idleAt = idleFds.insert(idleFds.end(), in);
                in->idle = true;
            } else {
                ::close(fd);
            }
        } else {
            in = new Inode;
            in->dev = e.attr.st_dev;
            in->ino = e.attr.st_ino;
            in->parent = p;
            ++p->children;
            in->name = name;
            in->fd = fd;
            ++openFds;
            in->idleAt = idleFds.insert(idleFds.end(), in);
            in->idle = true;
            table.emplace(std::make_pair(in->dev, in->ino), in);
        }
        if (in != &root)
            ++in->lookups;
        trimFds();
    }
    e.ino = idOf(in);
    if (fuse_reply_entry(req, &e) != 0)
        forget(in, 1); // the kernel never saw it, so it will not forget it
}

void doForget(fuse_req_t req, fuse_ino_t ino, uint64_t n)
{
    forget(inode(ino), n);
    fuse_reply_none(req);
}

void doForgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets)
{
    for (size_t i = 0; i < count; ++i)
        forget(inode(forgets[i].ino), forgets[i].nlookup);
    fuse_reply_none(req);
}

void doGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*)
{
    enter(kGetattr);
    struct stat st;
    const PathFd at(inode(ino));
    if (at.fd() < 0) {
        fuse_reply_err(req, at.error());
        return;
    }
    if (::fstatat(at.fd(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_reply_attr(req, &st, 0);
}

void doReadlink(fuse_req_t req, fuse_ino_t ino)
{
    enter(kReadlink);
    std::vector<char> buf(PATH_MAX + 1);
    const PathFd at(inode(ino));
    if (at.fd() < 0) {
        fuse_reply_err(req, at.error());
        return;
    }
    const ssize_t n = ::readlinkat(at.fd(), "", buf.data(), buf.size());
    if (n < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    if (size_t(n) >= buf.size()) {
        fuse_reply_err(req, ENAMETOOLONG);
        return;
    }
    buf[size_t(n)] = '\0';
    fuse_reply_readlink(req, buf.data());
}

void doStatfs(fuse_req_t req, fuse_ino_t ino)
{
    enter(kStatfs);
    struct statvfs st;
    const PathFd at(inode(ino));
    if (at.fd() < 0) {
        fuse_reply_err(req, at.error());
        return;
    }
    if (::fstatvfs(at.fd(), &st) != 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fuse_reply_statfs(req, &st);
}

struct DirHandle {
    std::mutex lock;
    DIR* dir = nullptr;
    Inode* in = nullptr;
    off_t offset = 0;
    dirent* pending = nullptr; // read but not yet handed on (did not fit)
};

void doOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    enter(kOpendir);
    Inode* in = inode(ino);
    holdIfNamed(*in);
    if (const int err = errorFor(opt.failOpen, in->name)) {
        countFailure();
        fuse_reply_err(req, err);
        return;
    }
    int fd;
    {
        const PathFd at(in);
        if (at.fd() < 0) {
            fuse_reply_err(req, at.error());
            return;
        }
        fd = ::openat(at.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    auto* d = new DirHandle;
    d->in = in;
    d->dir = ::fdopendir(fd);
    if (!d->dir) {
        const int err = errno;
        ::close(fd);
        delete d;
        fuse_reply_err(req, err);
        return;
    }
    fi->fh = uint64_t(uintptr_t(d));
    fi->cache_readdir = 0;
    fi->keep_cache = 0;
    if (fuse_reply_open(req, fi) != 0) {
        ::closedir(d->dir);
        delete d;
    }
}

// What --fail-read-after lets through before the failure ("." and ".."
// included).
constexpr size_t kEntriesBeforeFailure = 64;

void doReaddir(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    enter(kReaddir);
    auto* d = reinterpret_cast<DirHandle*>(uintptr_t(fi->fh));
    holdIfNamed(*d->in);
    if (const int err = errorFor(opt.failRead, d->in->name)) {
        countFailure();
        fuse_reply_err(req, err);
        return;
    }
    // The kernel asks from offset 0 first, then from where each answer
    // ended: every request after the first is a later part of the folder.
    // The first answer is kept short, whatever buffer the kernel offers, so
    // that a later part exists.
    const bool failsLater = errorFor(opt.failReadAfter, d->in->name) != 0;
    if (failsLater && offset != 0) {
        countFailure();
        fuse_reply_err(req, errorFor(opt.failReadAfter, d->in->name));
        return;
    }
    size_t entriesLeft = failsLater ? kEntriesBeforeFailure : SIZE_MAX;
    std::vector<char> buf(size);
    size_t used = 0;
    int error = 0;
    {
        // Unlocked before the answer leaves: once it has, the kernel may
        // close the folder and another thread delete d.
        std::lock_guard<std::mutex> g(d->lock);
        if (offset != d->offset) {
            ::seekdir(d->dir, offset);
            d->pending = nullptr;
            d->offset = offset;
        }
        for (;;) {
            if (!d->pending) {
                errno = 0;
                d->pending = ::readdir(d->dir);
                if (!d->pending) {
                    if (errno && used == 0)
                        error = errno;
                    break;
                }
            }
            dirent* e = d->pending;
            struct stat st;
            std::memset(&st, 0, sizeof st);
            st.st_ino = e->d_ino;
            if (e->d_type != DT_UNKNOWN) {
                st.st_mode = mode_t(DTTOIF(e->d_type));
            } else {
                struct stat full;
                if (::fstatat(::dirfd(d->dir), e->d_name, &full, AT_SYMLINK_NOFOLLOW) == 0)
                    st.st_mode = full.st_mode & S_IFMT;
            }
            if (entriesLeft == 0)
                break;
            const size_t need = fuse_add_direntry(req, buf.data() + used, size - used, e->d_name, &st, e->d_off);
            if (need > size - used)
                break; // keeps e pending for the next request
            --entriesLeft;
            used += need;
            d->offset = e->d_off;
            d->pending = nullptr;
        }
    }
    if (error)
        fuse_reply_err(req, error);
    else
        fuse_reply_buf(req, buf.data(), used);
}

void doReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    enter(kReleasedir);
    auto* d = reinterpret_cast<DirHandle*>(uintptr_t(fi->fh));
    ::closedir(d->dir);
    delete d;
    fuse_reply_err(req, 0);
}

void doOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    enter(kOpen);
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(req, EROFS);
        return;
    }
    // An O_PATH descriptor cannot be read; /proc gives a real open of the
    // same file without a path from the source's root.
    const PathFd at(inode(ino));
    if (at.fd() < 0) {
        fuse_reply_err(req, at.error());
        return;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", at.fd());
    const int flags = (fi->flags & ~(O_NOFOLLOW | O_CREAT | O_EXCL | O_TRUNC | O_APPEND)) | O_CLOEXEC;
    const int fd = ::open(self, flags);
    if (fd < 0) {
        fuse_reply_err(req, errno);
        return;
    }
    fi->fh = uint64_t(fd);
    fi->keep_cache = 0;
    if (fuse_reply_open(req, fi) != 0)
        ::close(fd);
}

void doRead(fuse_req_t req, fuse_ino_t, size_t size, off_t offset, fuse_file_info* fi)
{
    enter(kRead);
    fuse_bufvec buf = FUSE_BUFVEC_INIT(size);
    buf.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buf.buf[0].fd = int(fi->fh);
    buf.buf[0].pos = offset;
    fuse_reply_data(req, &buf, FUSE_BUF_SPLICE_MOVE);
}

// A share answers every close; so does this, rather than tell the kernel
// once that it need not ask.
void doFlush(fuse_req_t req, fuse_ino_t, fuse_file_info*)
{
    enter(kFlush);
    fuse_reply_err(req, 0);
}

void doRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi)
{
    enter(kRelease);
    ::close(int(fi->fh));
    fuse_reply_err(req, 0);
}

} // namespace

int main(int argc, char** argv)
{
    parseOptions(argc, argv);

    // Every inode the kernel knows holds a descriptor here, so a large tree
    // needs far more than the usual soft limit of 1024.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // The rest is for folders and files open through the mount.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        maxFds = std::max<size_t>(64, size_t(files.rlim_cur) / 2);
    else
        maxFds = 100000;
    if (opt.cachedFds)
        maxFds = opt.cachedFds;

    root.fd = ::open(opt.source.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root.fd < 0)
        die("cannot open source folder '" + opt.source + "': " + std::strerror(errno));
    struct stat st;
    if (::fstat(root.fd, &st) != 0)
        die("cannot stat source folder: " + std::string(std::strerror(errno)));
    root.dev = st.st_dev;
    root.ino = st.st_ino;
    {
        char* real = ::realpath(opt.source.c_str(), nullptr);
        std::string path = real ? real : opt.source;
        std::free(real);
        const size_t slash = path.find_last_of('/');
        root.name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (root.name.empty())
            root.name = "/";
    }
    table.emplace(std::make_pair(root.dev, root.ino), &root);

    fuse_lowlevel_ops ops;
    std::memset(&ops, 0, sizeof ops);
    ops.init = doInit;
    ops.lookup = doLookup;
    ops.forget = doForget;
    ops.forget_multi = doForgetMulti;
    ops.getattr = doGetattr;
    ops.readlink = doReadlink;
    ops.statfs = doStatfs;
    ops.opendir = doOpendir;
    ops.readdir = doReaddir;
    ops.releasedir = doReleasedir;
    ops.open = doOpen;
    ops.read = doRead;
    ops.flush = doFlush;
    ops.release = doRelease;

    // The kernel checks permissions against the caller, as a local file
    // system would; root's mounts are open to every user so that tests may
    // walk them as someone else.
    std::string mountOptions = "ro,default_permissions,fsname=slowfs,subtype=slowfs";
    if (::geteuid() == 0)
        mountOptions += ",allow_other";
    std::vector<const char*> fargv = {argv[0], "-o", mountOptions.c_str()};
    if (opt.debug)
        fargv.push_back("-d");
    fuse_args args = FUSE_ARGS_INIT(int(fargv.size()), const_cast<char**>(fargv.data()));

    session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
    if (!session)
        die("cannot start a FUSE session");
    if (fuse_set_signal_handlers(session) != 0)
        die("cannot set signal handlers");

    pthread_t writer{};
    const bool haveWriter = !opt.statsFile.empty();
    if (haveWriter) {
        // Blocked here before the FUSE threads start, so that they inherit
        // it; the writer blocks every signal and waits for SIGUSR2 alone,
        // the others still land where libfuse expects them.
        const sigset_t usr2 = statsSignal();
        pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_create(&writer, nullptr, statsWriter, nullptr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    if (fuse_session_mount(session, opt.mountPoint.c_str()) != 0)
        die("cannot mount on '" + opt.mountPoint + "'");

    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, opt.maxThreads);
    const int rc = fuse_session_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);

    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    if (haveWriter) {
        writeStats();
        statsStop.store(true);
        pthread_kill(writer, SIGUSR2);
        pthread_join(writer, nullptr);
    }
    return rc < 0 ? 1 : 0;
}
