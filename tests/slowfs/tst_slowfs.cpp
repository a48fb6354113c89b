// The slow share stand-in itself: slowfs must mirror its source faithfully
// (names, types, links, contents), make every run pay its round trips, keep
// a held folder's read waiting until released, fail a folder with the errno
// asked for, and let go of a test that unmounts it with a read still held.
// Other suites rely on all of this when they use SlowFs.h.

#include "SlowFs.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// One directory entry as readdir reported it. Equality covers name and type, so a wrong type fails
// a comparison, while ordering looks at the name alone, which is enough because names within one
// folder are unique.
struct Entry {
    std::string name;
    unsigned char type;
    bool operator==(const Entry&) const = default;
    bool operator<(const Entry& o) const { return name < o.name; }
};

// The outcome of reading one folder, with errors as values instead of test failures, since it is
// also filled on threads other than the test's. Both errors are errno values with 0 for success.
// After a read error, entries still holds what arrived before it.
struct Listing {
    std::vector<Entry> entries; // sorted, without "." and ".."
    int openError = 0;
    int readError = 0;
};

// Takes ownership of dir and closes it, whether or not the read succeeds.
Listing readAll(DIR* dir)
{
    Listing out;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Clearing it before each call is what tells the two apart: 0 after a null means the end.
        // It is also saved before closedir, which may change it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            out.readError = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            out.entries.push_back({e->d_name, e->d_type});
    }
    ::closedir(dir);
    // The order readdir gives is up to the file system, so sorting makes a listing from the mount
    // comparable with one from the source by plain ==.
    std::sort(out.entries.begin(), out.entries.end());
    return out;
}

// A folder that can't be opened gives openError with readError 0 and no entries; once it is open,
// openError stays 0 and a failure shows in readError. The tests of failing folders rely on this
// split.
Listing list(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        Listing out;
        out.openError = errno;
        return out;
    }
    return readAll(dir);
}

// Every entry below root as "relative path" + d_type, links not followed.
void walk(const std::string& root, const std::string& rel, std::vector<Entry>& out)
{
    // Errors of list() are dropped here, so an unreadable folder looks empty. Callers notice by
    // comparing the result with an expected list or count. With rel empty the path is root plus a
    // slash, which opens root itself.
    for (const Entry& e : list(root + "/" + rel).entries) {
        const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
        out.push_back({path, e.type});
        if (e.type == DT_DIR)
            walk(root, path, out);
    }
}

// Each folder comes directly before its contents, siblings sorted by name, so two walks of equal
// trees are equal as vectors. The root itself is not among the entries. Recursion goes by DT_DIR,
// so a link such as "loop", which points to its own folder, is listed once and does not recurse
// without end.
std::vector<Entry> walk(const std::string& root)
{
    std::vector<Entry> out;
    walk(root, "", out);
    return out;
}

// A file that can't be opened reads as an empty string, so a comparison with a non-empty file
// fails instead of stopping the test.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// readlink does not terminate the buffer, so the string is built from the returned length. A
// failure comes back as text starting with "<error", which cannot equal the expected targets here
// and which walkAndStat looks for by that prefix.
std::string linkTarget(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string("<error ") + std::strerror(errno) + ">" : std::string(buf, size_t(n));
}

// Makes names fit for a failure message: bytes outside printable ASCII become \x and two hex
// digits, so a newline shows as \x0a. The backslash is escaped too, as \x5c, so an escape in the
// output cannot be confused with a name that contains those characters literally.
std::string printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string describe(const std::vector<Entry>& entries)
{
    std::string out;
    for (const Entry& e : entries)
        out += printable(e.name) + " (" + std::to_string(e.type) + ")\n";
    return out;
}

// A directory read on a thread of its own, which the test may leave behind
// if the read never ends (a failing test must not hang on a join).
class Reader {
public:
    // Opens and reads path.
    explicit Reader(std::string path) : Reader(std::move(path), nullptr) {}
    // Reads a folder opened already (and closes it).
    explicit Reader(DIR* open) : Reader({}, open) {}

    // Joining is quick once done is set, because storing it is the thread's last step. Otherwise
    // the thread may be stuck in a system call, and is detached: destroying a joinable std::thread
    // would end the whole program.
    ~Reader()
    {
        if (m_state->done.load())
            m_thread.join();
        else
            m_thread.detach();
    }

    bool done() const { return m_state->done.load(); }

    // Polls until the read ends or the timeout passes. The result comes from a last look at
    // done(), so a read that ends just at the deadline still counts.
    bool waitDone(std::chrono::milliseconds timeout = 30s) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        return done();
    }

    // Only once done().
    const Listing& listing() const { return m_state->listing; }

private:
    // What the thread and the Reader share. The thread holds its own reference, so a detached
    // thread that wakes up after the Reader is gone still writes into live memory.
    struct State {
        std::atomic<bool> done{false};
        Listing listing;
    };

    // A non-null open takes precedence over path, and its DIR is closed by the thread. The lambda
    // captures the state and not this, since the Reader may be destroyed first.
    Reader(std::string path, DIR* open) : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, path = std::move(path), open] {
            // The listing is written before done is set. The atomic store makes it visible to
            // whoever then sees done() as true, which is why listing() must wait for that.
            state->listing = open ? readAll(open) : list(path);
            state->done.store(true);
        });
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// How a held folder's read is started: the opendir waits, or the folder is
// open already and its first readdir waits.
enum HoldMode { OpenAndRead, ReadOpenFolder };

// Looks for the path between two spaces, as a whole field of a mountinfo line, so that /tmp/ab
// does not count as a mount of /tmp/a.
bool mounted(const std::string& mountPoint)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" " + mountPoint + " ") != std::string::npos)
            return true;
    }
    return false;
}

// Counters once no request is in its delay, so that they agree with each other.
SlowFs::Stats settledStats(SlowFs& share)
{
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        SlowFs::Stats s = share.stats();
        if (s.empty() || s["sleeping"] == 0 || std::chrono::steady_clock::now() > until)
            return s;
        std::this_thread::sleep_for(2ms);
    }
}

// What was counted between two snapshots. A key missing from before keeps its full value. A fixed
// setting such as delay_us comes out as 0, so it has to be read from a snapshot and not from a
// difference.
SlowFs::Stats minus(SlowFs::Stats after, const SlowFs::Stats& before)
{
    for (auto& [key, value] : after) {
        const auto b = before.find(key);
        if (b != before.end())
            value -= b->second;
    }
    return after;
}

} // namespace

// Lets the data tables carry std::string, which holds names as raw bytes; a QString would not
// preserve the names that are not valid UTF-8.
Q_DECLARE_METATYPE(std::string)

class TestSlowFs : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::string m_source;
    std::string m_everyByte;
    // Totals of what make() created below m_source, without m_source itself. The tests use them as
    // the expected size of a walk and as lower bounds for the request counters.
    int m_folders = 0;
    int m_entries = 0;
    int m_links = 0;

    // Creates one entry in the source and counts it. data is the target for a link and the content
    // for a regular file, and is ignored for folders and fifos. Parents must exist already, so the
    // order of calls in initTestCase matters.
    void make(const std::string& rel, mode_t type, const std::string& data = {})
    {
        const std::string path = m_source + "/" + rel;
        bool made = false;
        if (type == S_IFDIR) {
            made = ::mkdir(path.c_str(), 0755) == 0;
            ++m_folders;
        } else if (type == S_IFLNK) {
            made = ::symlink(data.c_str(), path.c_str()) == 0;
            ++m_links;
        } else if (type == S_IFIFO) {
            made = ::mkfifo(path.c_str(), 0644) == 0;
        } else {
            std::ofstream out(path, std::ios::binary);
            out << data;
            made = bool(out);
        }
        ++m_entries;
        QVERIFY2(made, printable(path).c_str());
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips the whole suite. m_source is then still empty, which
        // cleanupTestCase checks before it removes anything.
        if (const std::string why = SlowFs::unavailableReason(); !why.empty())
            QSKIP(why.c_str());
        QVERIFY(m_dir.isValid());
        m_source = m_dir.filePath("source").toStdString();
        QVERIFY(::mkdir(m_source.c_str(), 0755) == 0);
        // Byte 0 ends a path and the slash separates its parts; the other 254 values may all stand
        // in a name, and 254 bytes still fit the usual limit of 255.
        for (int c = 1; c < 256; ++c) {
            if (c != '/')
                m_everyByte += char(c);
        }
        make("docs", S_IFDIR);
        make("docs/a.txt", S_IFREG, "hello slowfs\n");
        make("docs/deeper", S_IFDIR);
        // The length 4 is given explicitly because the literal starts with a NUL, which would
        // otherwise end it at once. The file is 4 + 70000 = 70004 bytes, past 65536, and includes
        // bytes that a text conversion would damage.
        make("docs/deeper/data.bin", S_IFREG, std::string("\0\1\2\xff", 4) + std::string(70000, 'x'));
        // Resolves to the source root from docs/deeper, so following it would form a cycle. The
        // links are relative, so that through the mount they lead to entries of the mount and not
        // back to the source.
        make("docs/deeper/back", S_IFLNK, "../..");
        make("empty", S_IFDIR);
        // The later tests pick folders by name: "stuck" is held, "broken" fails, and "sibling"
        // shows that the rest of the share still answers.
        make("stuck", S_IFDIR);
        make("stuck/one", S_IFREG);
        make("stuck/two", S_IFDIR);
        make("sibling", S_IFDIR);
        make("sibling/y", S_IFREG);
        make("broken", S_IFDIR);
        make("broken/z", S_IFREG);
        make("link-to-folder", S_IFLNK, "docs");
        make("link-to-file", S_IFLNK, "docs/a.txt");
        make("dangling", S_IFLNK, "nowhere/at all");
        make("loop", S_IFLNK, ".");
        make("new\nline", S_IFREG, "n");
        make("\xff\xfe not utf-8", S_IFREG);
        make(m_everyByte, S_IFREG, "every byte");
        make("-leading dash", S_IFDIR);
        make("fifo", S_IFIFO);
    }

    void cleanupTestCase()
    {
        // Names that are not UTF-8 are beyond QDir: remove by bytes.
        std::error_code ec;
        if (!m_source.empty())
            std::filesystem::remove_all(m_source, ec);
    }

    // ------------------------------------------------------------ mirror

    void mirrorsEachEntry_data()
    {
        QTest::addColumn<std::string>("rel");
        QTest::newRow("folder") << std::string("docs");
        QTest::newRow("nested folder") << std::string("docs/deeper");
        QTest::newRow("empty folder") << std::string("empty");
        QTest::newRow("file") << std::string("docs/a.txt");
        QTest::newRow("file past 64 KiB") << std::string("docs/deeper/data.bin");
        QTest::newRow("link to a folder") << std::string("link-to-folder");
        QTest::newRow("link to a file") << std::string("link-to-file");
        QTest::newRow("dangling link") << std::string("dangling");
        QTest::newRow("link to its own folder") << std::string("loop");
        QTest::newRow("link to an ancestor") << std::string("docs/deeper/back");
        QTest::newRow("newline in the name") << std::string("new\nline");
        QTest::newRow("invalid UTF-8") << std::string("\xff\xfe not utf-8");
        QTest::newRow("every byte but NUL and /") << m_everyByte;
        QTest::newRow("leading dash") << std::string("-leading dash");
        QTest::newRow("fifo") << std::string("fifo");
    }

    void mirrorsEachEntry()
    {
        QFETCH(std::string, rel);
        SlowFs share(m_source, {.delayMs = 0});
        QVERIFY2(share.ok(), share.error().c_str());
        const std::string src = m_source + "/" + rel;
        const std::string mnt = share.mountPoint() + "/" + rel;

        // lstat looks at a link itself; following it is tested separately below. Equal inode
        // numbers matter to programs that recognise files or cycles by them.
        struct stat s, m;
        QVERIFY(::lstat(src.c_str(), &s) == 0);
        QVERIFY2(::lstat(mnt.c_str(), &m) == 0, std::strerror(errno));
        QCOMPARE(m.st_mode, s.st_mode);
        QCOMPARE(m.st_size, s.st_size);
        QCOMPARE(m.st_ino, s.st_ino);

        // The type readdir reports in the parent, without a stat.
        const size_t slash = rel.rfind('/');
        // "docs/deeper/back" splits into the parent "/docs/deeper" and the name "back", while
        // "docs" has an empty parent, which stands for the root.
        const std::string parent = slash == std::string::npos ? "" : "/" + rel.substr(0, slash);
        const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
        auto typeIn = [&](const std::string& folder) {
            for (const Entry& e : list(folder).entries) {
                if (e.name == name)
                    return int(e.type);
            }
            return -1;
        };
        QCOMPARE(typeIn(share.mountPoint() + parent), typeIn(m_source + parent));
        QVERIFY(typeIn(m_source + parent) != DT_UNKNOWN);

        if (S_ISLNK(s.st_mode)) {
            QCOMPARE(linkTarget(mnt), linkTarget(src));
            // Followed, a link leads where it leads in the source, and a
            // link to a folder lists that folder's entries.
            struct stat sf, mf;
            const bool srcFollows = ::stat(src.c_str(), &sf) == 0;
            // Compares whether following works at all before comparing what it leads to. For
            // "dangling" stat must fail on both sides, and the mode and inode checks are then left
            // out because neither buffer was filled.
            QCOMPARE(::stat(mnt.c_str(), &mf) == 0, srcFollows);
            if (srcFollows) {
                QCOMPARE(mf.st_mode, sf.st_mode);
                QCOMPARE(mf.st_ino, sf.st_ino);
                if (S_ISDIR(sf.st_mode))
                    QCOMPARE(list(mnt).entries, list(src).entries);
            }
        } else if (S_ISDIR(s.st_mode)) {
            const Listing l = list(mnt);
            QCOMPARE(l.openError, 0);
            QCOMPARE(l.readError, 0);
            QCOMPARE(l.entries, list(src).entries);
        } else if (S_ISREG(s.st_mode)) {
            QCOMPARE(contents(mnt), contents(src));
        }
    }

    void mirrorsWholeTree()
    {
        SlowFs share(m_source, {.delayMs = 0.2});
        QVERIFY2(share.ok(), share.error().c_str());
        const std::vector<Entry> expected = walk(m_source);
        // walk() drops errors, so a source that was read incompletely could match an equally
        // incomplete mirror. Checking against the number of entries made rules that out.
        QCOMPARE(int(expected.size()), m_entries);
        const std::vector<Entry> got = walk(share.mountPoint());
        QVERIFY2(got == expected, (describe(got) + "--- expected ---\n" + describe(expected)).c_str());
    }

    // Many threads through slowfs at once, over more inodes than it may keep
    // descriptors for, with no delay so that requests overlap as much as
    // they can: every reader still sees the source exactly.
    void manyReadersAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string source = dir.filePath("wide").toStdString();
        QVERIFY(::mkdir(source.c_str(), 0755) == 0);
        // 40 folders, 40 × 25 = 1000 files and 40 links make 1080 entries, far more than the 8
        // cached descriptors below, so descriptors have to be dropped and reopened while other
        // threads are using the share.
        for (int f = 0; f < 40; ++f) {
            const std::string folder = source + "/folder " + std::to_string(f);
            QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
            for (int i = 0; i < 25; ++i)
                std::ofstream(folder + "/file " + std::to_string(i)) << f << ' ' << i;
            QVERIFY(::symlink("../folder 0", (folder + "/up").c_str()) == 0);
        }
        const std::vector<Entry> expected = walk(source);

        SlowFs share(source, {.delayMs = 0, .cachedDescriptors = 8});
        QVERIFY2(share.ok(), share.error().c_str());
        struct Result {
            std::vector<Entry> entries;
            int wrong = 0;
        };
        // Each thread writes only to its own Result, so no lock is needed. The vector has its full
        // size before the first thread starts, which keeps the references valid.
        std::vector<Result> results(4);
        std::vector<std::thread> readers;
        for (Result& r : results) {
            readers.emplace_back([&share, &source, &r] {
                for (int round = 0; round < 2; ++round) {
                    r.entries = walk(share.mountPoint());
                    for (const Entry& e : r.entries) {
                        const std::string rel = "/" + e.name;
                        struct stat st;
                        if (::lstat((share.mountPoint() + rel).c_str(), &st) != 0)
                            ++r.wrong;
                        else if (e.type == DT_REG && contents(share.mountPoint() + rel) != contents(source + rel))
                            ++r.wrong;
                        else if (e.type == DT_LNK && linkTarget(share.mountPoint() + rel) != "../folder 0")
                            ++r.wrong;
                    }
                }
            });
        }
        for (std::thread& t : readers)
            t.join();
        // Checks run after the joins and on the test's thread: a failing QCOMPARE returns from the
        // function, and returning with unjoined threads would end the program.
        for (const Result& r : results) {
            QCOMPARE(r.wrong, 0);
            QVERIFY2(r.entries == expected, describe(r.entries).c_str());
        }
    }

    void isReadOnly()
    {
        SlowFs share(m_source, {.delayMs = 0});
        QVERIFY2(share.ok(), share.error().c_str());
        const std::string file = share.mountPoint() + "/docs/a.txt";
        // errno is checked directly after each call, before anything else can change it. EROFS
        // rather than EACCES shows that the mount itself is read-only and that it isn't a matter
        // of permissions.
        QCOMPARE(::open(file.c_str(), O_WRONLY | O_CLOEXEC), -1);
        QCOMPARE(errno, EROFS);
        QCOMPARE(::mkdir((share.mountPoint() + "/new").c_str(), 0755), -1);
        QCOMPARE(errno, EROFS);
        QCOMPARE(contents(m_source + "/docs/a.txt"), std::string("hello slowfs\n"));
    }

    // ------------------------------------------------------------- delay

    void everyRunPaysItsRoundTrips_data()
    {
        QTest::addColumn<double>("delayMs");
        QTest::newRow("no delay") << 0.0;
        QTest::newRow("0.25 ms") << 0.25;
        QTest::newRow("2 ms") << 2.0;
    }

    void everyRunPaysItsRoundTrips()
    {
        QFETCH(double, delayMs);
        SlowFs share(m_source, {.delayMs = delayMs});
        QVERIFY2(share.ok(), share.error().c_str());

        // One walk: every folder read, every entry looked at, every link read.
        auto walkAndStat = [&] {
            for (const Entry& e : walk(share.mountPoint())) {
                struct stat st;
                QVERIFY(::lstat((share.mountPoint() + "/" + e.name).c_str(), &st) == 0);
                if (e.type == DT_LNK)
                    QVERIFY(linkTarget(share.mountPoint() + "/" + e.name).rfind("<error", 0) != 0);
            }
        };
        // Taken before the walks so that requests made while mounting don't count towards the
        // first one.
        const SlowFs::Stats start = settledStats(share);
        QVERIFY(!start.empty());
        walkAndStat();
        const SlowFs::Stats first = settledStats(share);
        walkAndStat();
        const SlowFs::Stats second = settledStats(share);
        QVERIFY(!second.empty());

        // Nothing is cached: the second walk asks as much as the first.
        for (const SlowFs::Stats& walked : {minus(first, start), minus(second, first)}) {
            const std::string got = "opendir " + std::to_string(walked.at("opendir")) + ", readdir " +
                                    std::to_string(walked.at("readdir")) + ", lookup " +
                                    std::to_string(walked.at("lookup")) + ", readlink " +
                                    std::to_string(walked.at("readlink"));
            // Lower bounds, since the kernel may ask more often than a walk strictly needs. The
            // root is opened too but is not in m_folders, so even a minimal walk opens one folder
            // more than this number.
            QVERIFY2(walked.at("opendir") >= unsigned(m_folders), got.c_str());
            QVERIFY2(walked.at("readdir") >= unsigned(m_folders), got.c_str());
            QVERIFY2(walked.at("lookup") >= unsigned(m_entries), got.c_str());
            QVERIFY2(walked.at("readlink") >= unsigned(m_links), got.c_str());
        }

        // Every request slept at least the delay; none did without one.
        const unsigned long long delayUs = static_cast<unsigned long long>(delayMs * 1000 + 0.5);
        QCOMPARE(second.at("delay_us"), delayUs);
        QVERIFY(second.at("requests") > 0);
        if (delayUs == 0) {
            QCOMPARE(second.at("delayed"), 0ULL);
            QCOMPARE(second.at("slept_us"), 0ULL);
        } else {
            // Needs the settled counters: a request still in its delay could be counted in one
            // number and not yet in the other. A sleep may overrun but not fall short, so 100
            // requests at 250 us must add up to at least 25000 us.
            QCOMPARE(second.at("delayed"), second.at("requests"));
            QVERIFY2(second.at("slept_us") >= second.at("delayed") * delayUs,
                     (std::to_string(second.at("slept_us")) + " us slept for " +
                      std::to_string(second.at("delayed")) + " requests")
                         .c_str());
        }
    }

    // -------------------------------------------------------------- hold

    void heldFolderWaitsForRelease_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("opening the folder") << int(OpenAndRead);
        QTest::newRow("reading an open folder") << int(ReadOpenFolder);
    }

    void heldFolderWaitsForRelease()
    {
        QFETCH(int, mode);
        SlowFs share(m_source, {.delayMs = 0.1, .hold = {"stuck"}});
        QVERIFY2(share.ok(), share.error().c_str());
        const std::string stuck = share.mountPoint() + "/stuck";
        // To open it without waiting, the hold is lifted until it is open.
        DIR* open = nullptr;
        if (mode == ReadOpenFolder) {
            share.release();
            open = ::opendir(stuck.c_str());
            QVERIFY2(open, std::strerror(errno));
            share.hold();
        }
        // Both branches construct reader in place. Reader can be neither copied nor moved, because
        // of its destructor and its thread.
        Reader reader = open ? Reader(open) : Reader(stuck);
        // Without this wait, the check below could pass merely because the thread had not started
        // reading yet. The pause after it then gives a hold that doesn't work time to let the read
        // through.
        QVERIFY2(share.waitUntilHeld(1), "the read never reached the hold");
        std::this_thread::sleep_for(200ms);
        QVERIFY2(!reader.done(), "a held read ended before its release");
        QCOMPARE(share.stats().at("held"), 1ULL);

        // Only "stuck" is held: the rest of the share still answers, by
        // other threads of slowfs, while one of them waits.
        const Listing sibling = list(share.mountPoint() + "/sibling");
        QCOMPARE(sibling.openError, 0);
        QCOMPARE(sibling.entries, list(m_source + "/sibling").entries);
        QVERIFY(!reader.done());

        share.release();
        QVERIFY2(reader.waitDone(), "the held read did not end after its release");
        QCOMPARE(reader.listing().openError, 0);
        QCOMPARE(reader.listing().readError, 0);
        QCOMPARE(reader.listing().entries, list(m_source + "/stuck").entries);
        QCOMPARE(share.stats().at("held"), 0ULL);
    }

    void holdMatchesTheLastComponentAtAnyDepth()
    {
        SlowFs share(m_source, {.delayMs = 0, .hold = {"deeper"}});
        QVERIFY2(share.ok(), share.error().c_str());
        // Not held: other names, and a folder whose parent is held.
        QCOMPARE(list(share.mountPoint() + "/docs").openError, 0);
        QCOMPARE(list(share.mountPoint()).openError, 0);
        // Reaches the folder through a link, so the path used differs from its place in the
        // source; the hold still applies because the folder's own name is "deeper".
        Reader reader(share.mountPoint() + "/link-to-folder/deeper");
        QVERIFY(share.waitUntilHeld(1));
        share.release();
        QVERIFY(reader.waitDone());
        QCOMPARE(reader.listing().entries, list(m_source + "/docs/deeper").entries);
        // held_total keeps counting after a release, whereas held drops back to 0. A total of 1
        // also shows that the listings of "docs" and the root above were not held.
        QCOMPARE(share.stats().at("held_total"), 1ULL);
    }

    void unmountWithReadHeldDoesNotHang_data()
    {
        QTest::addColumn<bool>("byDestructor");
        QTest::newRow("unmount()") << false;
        QTest::newRow("destructor") << true;
    }

    void unmountWithReadHeldDoesNotHang()
    {
        QFETCH(bool, byDestructor);
        auto share = std::make_unique<SlowFs>(m_source, SlowFsOptions{.delayMs = 1, .hold = {"stuck"}});
        QVERIFY2(share->ok(), share->error().c_str());
        // Copied now, because the destructor case destroys share before they are needed.
        const std::string mountPoint = share->mountPoint();
        const pid_t pid = share->pid();
        Reader reader(mountPoint + "/stuck");
        QVERIFY(share->waitUntilHeld(1));

        if (byDestructor)
            share.reset();
        else
            share->unmount();

        QVERIFY(!mounted(mountPoint));
        QVERIFY2(reader.waitDone(), "the held read never ended after the unmount");
        // Signal 0 sends nothing and just tests whether the process exists. ESRCH means that it
        // has ended and been waited for, as a zombie would still be found.
        QVERIFY(::kill(pid, 0) == -1 && errno == ESRCH);
        // The unmount() case destroys the object here, which also covers a destructor running
        // after an explicit unmount. In both cases the mount point's directory must be gone
        // afterwards.
        if (!byDestructor)
            share.reset();
        QVERIFY(::access(mountPoint.c_str(), F_OK) != 0);
    }

    // -------------------------------------------------------------- fail

    void failedFolderGivesItsError_data()
    {
        QTest::addColumn<bool>("onRead");
        QTest::addColumn<std::string>("error");
        QTest::addColumn<int>("expected");
        QTest::newRow("open EIO") << false << std::string("EIO") << EIO;
        QTest::newRow("open EACCES") << false << std::string("EACCES") << EACCES;
        // The error may be given as a number in text form as well as by its name.
        QTest::newRow("open ETIMEDOUT by number") << false << std::to_string(ETIMEDOUT) << ETIMEDOUT;
        QTest::newRow("read EIO") << true << std::string("EIO") << EIO;
        QTest::newRow("read ENOTCONN") << true << std::string("ENOTCONN") << ENOTCONN;
    }

    void failedFolderGivesItsError()
    {
        QFETCH(bool, onRead);
        QFETCH(std::string, error);
        QFETCH(int, expected);
        SlowFsOptions options{.delayMs = 0};
        (onRead ? options.failRead : options.failOpen).push_back({"broken", error});
        SlowFs share(m_source, options);
        QVERIFY2(share.ok(), share.error().c_str());

        const Listing broken = list(share.mountPoint() + "/broken");
        // A failed open must not show up as a read error, nor the other way round: with onRead the
        // opendir succeeds and the first readdir fails, so no entries arrive in either case.
        QCOMPARE(broken.openError, onRead ? 0 : expected);
        QCOMPARE(broken.readError, onRead ? expected : 0);
        QVERIFY(broken.entries.empty());
        // The folder itself is still there to see, and its neighbours read.
        struct stat st;
        QVERIFY(::lstat((share.mountPoint() + "/broken").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        QCOMPARE(list(share.mountPoint() + "/sibling").entries, list(m_source + "/sibling").entries);
        QVERIFY(share.stats().at("failed") >= 1);
    }

    // A share lost partway through a folder: the first entries arrive, the
    // next read fails.
    void failedReadAfterTheFirstPageKeepsWhatCameBefore()
    {
        // Lies beside m_source and not in it, so the entry counts that mirrorsWholeTree checks
        // stay right.
        const std::string source = m_dir.filePath("long").toStdString();
        QVERIFY(::mkdir(source.c_str(), 0755) == 0);
        QVERIFY(::mkdir((source + "/big").c_str(), 0755) == 0);
        constexpr int kFiles = 300;
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/big/%04d", i);
            std::ofstream(source + name) << "";
        }
        SlowFs share(source, SlowFsOptions{.delayMs = 0, .failReadAfter = {{"big", "ENOTCONN"}}});
        QVERIFY2(share.ok(), share.error().c_str());

        const Listing big = list(share.mountPoint() + "/big");
        QCOMPARE(big.openError, 0);
        QCOMPARE(big.readError, ENOTCONN);
        // How many entries the first read brings depends on buffer sizes, so the test asks just
        // for some but fewer than all 300. None would mean that the error came too early, and 300
        // that it hit no unread entry.
        QVERIFY2(!big.entries.empty() && big.entries.size() < std::size_t(kFiles),
                 std::to_string(big.entries.size()).c_str());
    }
};

QTEST_GUILESS_MAIN(TestSlowFs)
#include "tst_slowfs.moc"
