// Depth costs the same per level at any depth: each folder is opened from its
// parent's descriptor, never by a path that grows with depth, and a walk
// deeper than the process's descriptor limit lists every level.

#include "CollectingSink.h"
#include "FixtureTree.h"
#include "FolderWalk.h"
#ifdef RAMULET_HAVE_SLOWFS
#include "SlowFs.h"
#endif

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `levels` nested folders named "d" below parent/top, each with a
// second sub-folder "z" after it when `comb` (so that every level still has
// a sub-folder to open when the walk comes back up), and a file "end" at the
// bottom. Built by descriptors, so that any depth can be made.
bool makeChain(const std::string& parent, const std::string& top, int levels, bool comb)
{
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::mkdirat(fd, top.c_str(), 0755) != 0)
        return false;
    int next = ::openat(fd, top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    for (int i = 0; i < levels && fd >= 0; ++i) {
        if (::mkdirat(fd, "d", 0755) != 0 || (comb && ::mkdirat(fd, "z", 0755) != 0))
            break;
        next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "end", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

// What the walk writes of a chain of single folders (file lines marked).
std::string chainText(int levels)
{
    std::string text;
    std::string indent;
    for (int i = 0; i < levels; ++i) {
        indent += '\t';
        text += indent + "d\n";
    }
    return text + indent + "\tend|\n";
}

std::string walkText(const std::string& root, unsigned readers, listing::WalkStats* stats = nullptr)
{
    CollectingSink sink(CollectingSink::Text::Marked);
    listing::ListingOptions options = unitOptions("\t");
    options.order = listing::NameOrder::Natural;
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    // Reader threads from the first folder on: a local tree never makes a
    // read wait, which is what starts them otherwise.
    runtime.readAheadFromStart = readers > 1;
    const listing::WalkResult result = walkInto(root, options, runtime, sink);
    if (stats)
        *stats = result.stats;
    return sink.text;
}

// Lowers the soft limit on open descriptors for the scope.
struct DescriptorLimit {
    explicit DescriptorLimit(rlim_t most)
    {
        ok = ::getrlimit(RLIMIT_NOFILE, &before) == 0;
        rlimit lowered = before;
        lowered.rlim_cur = most;
        ok = ok && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (ok)
            ::setrlimit(RLIMIT_NOFILE, &before);
    }
    rlimit before{};
    bool ok = false;
};

} // namespace

class TestDepthWalk : public QObject {
    Q_OBJECT

private slots:
    void lookupsGrowLinearly_data();
    void lookupsGrowLinearly();
    void deeperThanDescriptorLimit_data();
    void deeperThanDescriptorLimit();
};

void TestDepthWalk::lookupsGrowLinearly_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::addRow("own thread") << 1u;
    QTest::addRow("reader threads") << listing::kListingReaders;
}

// Over a share every name looked up is a round trip: a walk down a chain
// of single folders asks for a bounded number per level, whatever the depth.
void TestDepthWalk::lookupsGrowLinearly()
{
#ifdef RAMULET_HAVE_SLOWFS
    QFETCH(unsigned, readers);
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    TempTree tmp;
    const std::vector<int> depths = {200, 400, 800};
    for (const int depth : depths)
        QVERIFY(makeChain(tmp.path, "c" + std::to_string(depth), depth, false));
    SlowFs share(tmp.path, {.delayMs = 0});
    QVERIFY2(share.ok(), share.error().c_str());

    std::vector<double> lookups;
    for (const int depth : depths) {
        const SlowFs::Stats before = share.stats();
        QVERIFY(!before.empty());
        QCOMPARE(walkText(share.mountPoint() + "/c" + std::to_string(depth), readers), chainText(depth));
        const SlowFs::Stats after = share.stats();
        QVERIFY(!after.empty());
        lookups.push_back(double(after.at("lookup") - before.at("lookup")));
        qInfo("depth %d: %.0f lookups (%.2f per level)", depth, lookups.back(), lookups.back() / depth);
        QVERIFY2(lookups.back() <= 2.0 * depth, qPrintable(QString::number(lookups.back())));
    }
    // The bound per level above is what "linear" means here. No ratio
    // between depths is asked: on a busy machine the walk's own thread may
    // hand over to reader threads part way (a read that waits), which
    // reach a folder again from a held ancestor, so one depth can cost up to
    // the bound while the one before it cost one lookup a level.
#else
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
#endif
}

void TestDepthWalk::deeperThanDescriptorLimit_data()
{
    QTest::addColumn<bool>("comb");
    QTest::addColumn<unsigned>("readers");
    for (const bool comb : {false, true}) {
        for (const unsigned readers : {1u, 4u}) {
            QTest::addRow("%s, %u readers", comb ? "a second folder on every level" : "single folders",
                          readers)
                << comb << readers;
        }
    }
}

// 300 levels with at most 64 descriptors in the process: a chain of single
// folders keeps none for its ancestors; where every ancestor still has a
// folder to open, the deepest keep theirs and the others are reached again.
// Every level is listed either way.
void TestDepthWalk::deeperThanDescriptorLimit()
{
    QFETCH(bool, comb);
    QFETCH(unsigned, readers);
    constexpr int kLevels = 300;
    TempTree tmp;
    QVERIFY(makeChain(tmp.path, "top", kLevels, comb));
    const std::string root = tmp.path + "/top";
    const std::string expected = comb ? walkText(root, 1) : chainText(kLevels);
    QCOMPARE(std::count(expected.begin(), expected.end(), '\n'), comb ? 2 * kLevels + 1 : kLevels + 1);

    listing::WalkStats stats;
    std::string got;
    {
        DescriptorLimit limit(64);
        QVERIFY(limit.ok);
        got = walkText(root, readers, &stats);
    }
    QCOMPARE(got, expected);
    QVERIFY(got.find("! ") == std::string::npos);
    if (!comb)
        QVERIFY2(stats.peakHeldDescriptors <= 1, qPrintable(QString::number(stats.peakHeldDescriptors)));
    else
        QVERIFY2(stats.peakHeldDescriptors <= 4, qPrintable(QString::number(stats.peakHeldDescriptors)));
}

QTEST_GUILESS_MAIN(TestDepthWalk)
#include "tst_depthwalk.moc"
