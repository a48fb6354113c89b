// Links and file systems through the listing job: a link into a pseudo file
// system (proc, sysfs) is listed and not entered, links inside one are not
// followed, and with one file system a folder mounted inside the tree is
// listed and not entered, each with its reason; ordinary links go on being
// followed as they always were. Each fixture also with the other link
// modes: once (each folder entered once, a later one is one line naming
// its first) and show (a link listed with its target, never entered), with
// one reader and with eight reading ahead from the start.

#include "CollectingSink.h"
#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using listing::ListingJob;
using listing::ListingRequest;
using listing::SkippedRecord;
using listing::SkipReason;

// A tmpfs mounted on path while the object lives (or, given a source, that
// folder bound there); mounted() false where the test may not mount (not
// root, no namespace for it).
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& path, const std::string& bound = {}) : m_path(path)
    {
        m_mounted = bound.empty() ? ::mount("ramulet-test", path.c_str(), "tmpfs", 0, "size=1m") == 0
                                  : ::mount(bound.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

struct Listed {
    std::string lines; // below the root line
    std::vector<SkippedRecord> skipped;
};

Listed listTree(const std::string& root, bool oneFileSystem, listing::LinkMode links = listing::LinkMode::Follow)
{
    ListingRequest r;
    r.root = root;
    r.options.stripExtensions = false;
    r.options.order = listing::NameOrder::Natural;
    r.options.oneFileSystem = oneFileSystem;
    r.options.links = links;
    ListingJob job(r);
    Listed out;
    std::string whole;
    if (!drainJob(job, whole, 60s, &out.skipped))
        return {"(did not end)", {}};
    out.lines = whole.substr(whole.find('\n') + 1);
    for (SkippedRecord& s : out.skipped)
        s.path = s.path.substr(root.size()); // below the root, as the lines are
    return out;
}

// "path:reason" per report, in order.
QStringList reportsOf(const Listed& listed)
{
    QStringList out;
    for (const SkippedRecord& s : listed.skipped)
        out << QString::fromStdString(s.path) + ':' + QString::number(int(s.reason));
    return out;
}

QString reason(const char* path, SkipReason why)
{
    return QString::fromLatin1(path) + ':' + QString::number(int(why));
}

} // namespace

class TestLinksAndMounts : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void linksInsideProcNotFollowed();
    void onceWebSameWithAnyReaders();
};

enum class Fixture { LinkToProcAndSys, LinkToAncestor, LinkToSibling, Dangling, TmpfsInside, LinkWeb, BindInside };
Q_DECLARE_METATYPE(Fixture)
Q_DECLARE_METATYPE(listing::LinkMode)

void TestLinksAndMounts::fixtures_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<bool>("oneFileSystem");
    QTest::addColumn<listing::LinkMode>("links");
    // ROOT stands for the fixture's root.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("reports");
    using listing::LinkMode;

    const QStringList none;
    const QString procSys = "\tf\n\tp\n\ts\n";
    const QStringList procSysReports{reason("/p", SkipReason::PseudoFileSystem),
                                     reason("/s", SkipReason::PseudoFileSystem)};
    QTest::newRow("link to /proc and /sys") << Fixture::LinkToProcAndSys << false << LinkMode::Follow << procSys << procSysReports;
    QTest::newRow("link to /proc and /sys, one file system")
        << Fixture::LinkToProcAndSys << true << LinkMode::Follow << procSys << procSysReports;
    QTest::newRow("link to an ancestor")
        << Fixture::LinkToAncestor << false << LinkMode::Follow << "\ta\n\t\tb\n\t\t\tup\n"
        << QStringList{reason("/a/b/up", SkipReason::Loop)};
    QTest::newRow("link to a sibling, followed")
        << Fixture::LinkToSibling << false << LinkMode::Follow << "\ta\n\t\tx\n\tb\n\t\tx\n" << none;
    QTest::newRow("dangling link, a file") << Fixture::Dangling << false << LinkMode::Follow << "\td\n" << none;
    QTest::newRow("tmpfs inside, entered") << Fixture::TmpfsInside << false << LinkMode::Follow << "\tm\n\t\tinside\n" << none;
    QTest::newRow("tmpfs inside, one file system")
        << Fixture::TmpfsInside << true << LinkMode::Follow << "\tm\n" << QStringList{reason("/m", SkipReason::OtherFileSystem)};

    // The other link modes, fixture by fixture.
    QTest::newRow("link to /proc and /sys, once") << Fixture::LinkToProcAndSys << false << LinkMode::Once << procSys
                                                  << procSysReports;
    QTest::newRow("link to /proc and /sys, show")
        << Fixture::LinkToProcAndSys << false << LinkMode::Show << "\tf\n\tp -> /proc\n\ts -> /sys\n" << none;
    QTest::newRow("link to an ancestor, once")
        << Fixture::LinkToAncestor << false << LinkMode::Once << "\ta\n\t\tb\n\t\t\tup → 既出: ROOT/a\n" << none;
    QTest::newRow("link to an ancestor, show")
        << Fixture::LinkToAncestor << false << LinkMode::Show << "\ta\n\t\tb\n\t\t\tup -> ..\n" << none;
    QTest::newRow("link to a sibling, once")
        << Fixture::LinkToSibling << false << LinkMode::Once << "\ta\n\t\tx\n\tb → 既出: ROOT/a\n" << none;
    QTest::newRow("link to a sibling, show")
        << Fixture::LinkToSibling << false << LinkMode::Show << "\ta\n\t\tx\n\tb -> a\n" << none;
    QTest::newRow("dangling link, once") << Fixture::Dangling << false << LinkMode::Once << "\td\n" << none;
    QTest::newRow("dangling link, show") << Fixture::Dangling << false << LinkMode::Show << "\td -> gone\n" << none;
    QTest::newRow("tmpfs inside, once")
        << Fixture::TmpfsInside << false << LinkMode::Once << "\tm\n\t\tinside\n" << none;
    // d0 and d1 each hold two links to the next: every level doubles the
    // folders followed.
    QTest::newRow("link web, followed")
        << Fixture::LinkWeb << false << LinkMode::Follow
        << "\td0\n\t\tx\n\t\t\tx\n\t\t\t\tf\n\t\t\ty\n\t\t\t\tf\n\t\ty\n\t\t\tx\n\t\t\t\tf\n\t\t\ty\n\t\t\t\tf\n"
           "\td1\n\t\tx\n\t\t\tf\n\t\ty\n\t\t\tf\n\td2\n\t\tf\n"
        << none;
    QTest::newRow("link web, once")
        << Fixture::LinkWeb << false << LinkMode::Once
        << "\td0\n\t\tx\n\t\t\tx\n\t\t\t\tf\n\t\t\ty → 既出: ROOT/d0/x/x\n\t\ty → 既出: ROOT/d0/x\n"
           "\td1 → 既出: ROOT/d0/x\n\td2 → 既出: ROOT/d0/x/x\n"
        << none;
    QTest::newRow("link web, show")
        << Fixture::LinkWeb << false << LinkMode::Show
        << "\td0\n\t\tx -> ../d1\n\t\ty -> ../d1\n\td1\n\t\tx -> ../d2\n\t\ty -> ../d2\n\td2\n\t\tf\n" << none;
    QTest::newRow("bind mount inside, followed")
        << Fixture::BindInside << false << LinkMode::Follow << "\ta\n\t\tx\n\tm\n\t\tx\n" << none;
    QTest::newRow("bind mount inside, once")
        << Fixture::BindInside << false << LinkMode::Once << "\ta\n\t\tx\n\tm → 既出: ROOT/a\n" << none;
    QTest::newRow("bind mount inside, show")
        << Fixture::BindInside << false << LinkMode::Show << "\ta\n\t\tx\n\tm\n\t\tx\n" << none;
}

void TestLinksAndMounts::fixtures()
{
    QFETCH(Fixture, fixture);
    QFETCH(bool, oneFileSystem);
    QFETCH(listing::LinkMode, links);
    QFETCH(QString, lines);
    QFETCH(QStringList, reports);
    TempTree tmp;
    const std::string root = tmp.path;
    lines.replace(QStringLiteral("ROOT"), QString::fromStdString(root));
    std::unique_ptr<TmpfsMount> mount;
    switch (fixture) {
    case Fixture::LinkToProcAndSys:
        if (::access("/proc/self", F_OK) != 0 || ::access("/sys/kernel", F_OK) != 0)
            QSKIP("no /proc or /sys here");
        QVERIFY(makeFile(root + "/f"));
        QVERIFY(makeLink("/proc", root + "/p"));
        QVERIFY(makeLink("/sys", root + "/s"));
        break;
    case Fixture::LinkToAncestor:
        QVERIFY(makeDir(root + "/a/b"));
        QVERIFY(makeLink("..", root + "/a/b/up"));
        break;
    case Fixture::LinkToSibling:
        QVERIFY(makeDir(root + "/a/x"));
        QVERIFY(makeLink("a", root + "/b"));
        break;
    case Fixture::Dangling:
        QVERIFY(makeLink("gone", root + "/d"));
        break;
    case Fixture::TmpfsInside:
        QVERIFY(makeDir(root + "/m"));
        mount = std::make_unique<TmpfsMount>(root + "/m");
        if (!mount->mounted())
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(makeFile(root + "/m/inside"));
        break;
    case Fixture::LinkWeb:
        QVERIFY(makeDir(root + "/d0"));
        QVERIFY(makeDir(root + "/d1"));
        QVERIFY(makeDir(root + "/d2"));
        QVERIFY(makeFile(root + "/d2/f"));
        for (const char* from : {"/d0", "/d1"}) {
            const std::string next = from == std::string("/d0") ? "../d1" : "../d2";
            QVERIFY(makeLink(next, root + from + "/x"));
            QVERIFY(makeLink(next, root + from + "/y"));
        }
        break;
    case Fixture::BindInside:
        QVERIFY(makeDir(root + "/a/x"));
        QVERIFY(makeDir(root + "/m"));
        mount = std::make_unique<TmpfsMount>(root + "/m", root + "/a");
        if (!mount->mounted())
            QSKIP("a bind mount needs root");
        break;
    }
    const Listed listed = listTree(root, oneFileSystem, links);
    QCOMPARE(QString::fromStdString(listed.lines), lines);
    QCOMPARE(reportsOf(listed), reports);

    // The same where reader threads read every folder from the start: the
    // decisions are the reader's, on whichever thread.
    listing::ListingOptions options;
    options.stripExtensions = false;
    options.order = listing::NameOrder::Natural;
    options.oneFileSystem = oneFileSystem;
    options.links = links;
    listing::WalkRuntime runtime;
    runtime.readers = 8;
    runtime.readAheadFromStart = true;
    CollectingSink sink;
    sink.setOptions(options);
    walkInto(root, options, runtime, sink);
    QCOMPARE(QString::fromStdString(sink.text), lines);
    QStringList threaded;
    for (const CollectingSink::Skip& skip : sink.skips)
        threaded << QString::fromStdString(skip.path.substr(root.size())) + ':' + QString::number(int(skip.reason));
    QCOMPARE(threaded, reports);
}

// Inside /proc a process's links (cwd, root, exe) lead anywhere, its root
// back to "/": they are listed as what they are, a name, and not entered.
void TestLinksAndMounts::linksInsideProcNotFollowed()
{
    if (::access("/proc/self/root", F_OK) != 0)
        QSKIP("no /proc here");
    const Listed listed = listTree("/proc/self", false);
    QVERIFY(listed.lines.find("\troot\n") != std::string::npos);
    QVERIFY(listed.lines.find("\tcwd\n") != std::string::npos);
    // Nothing below them: the line after each is on their own level.
    for (const char* name : {"\troot\n", "\tcwd\n"}) {
        const std::size_t at = listed.lines.find(name) + std::strlen(name);
        QVERIFY(at >= listed.lines.size() || listed.lines.compare(at, 2, "\t\t") != 0);
    }
}

// A web whose followed listing would hold 3^16 copies of its last level:
// once lists every folder once and ends, and what reader threads read
// ahead below folders met again (and drop) changes nothing in the lines.
void TestLinksAndMounts::onceWebSameWithAnyReaders()
{
    TempTree tmp;
    const std::string root = tmp.path;
    constexpr int kLevels = 16;
    for (int level = 0; level < kLevels; ++level) {
        const std::string folder = root + "/l" + std::to_string(level);
        QVERIFY(makeDir(folder));
        QVERIFY(makeFile(folder + "/file"));
        if (level + 1 < kLevels) {
            for (const char* name : {"/x", "/y", "/z"})
                QVERIFY(makeLink("../l" + std::to_string(level + 1), folder + name));
        }
    }
    listing::ListingOptions options;
    options.stripExtensions = false;
    options.links = listing::LinkMode::Once;
    const auto walked = [&](unsigned readers, std::size_t budgetFolders) {
        listing::WalkRuntime runtime;
        runtime.readers = readers;
        runtime.readAheadFromStart = readers > 1;
        runtime.readAheadFolders = budgetFolders;
        CollectingSink sink;
        sink.setOptions(options);
        walkInto(root, options, runtime, sink);
        return sink.text;
    };
    const std::string alone = walked(1, 4096);
    // Each folder once and each link to one met before as one line: the
    // levels, their files, and three links of the last fifteen levels.
    QCOMPARE(std::count(alone.begin(), alone.end(), '\n'), std::ptrdiff_t(kLevels * 2 + (kLevels - 1) * 3));
    QCOMPARE(walked(8, 4096), alone);
    QCOMPARE(walked(8, 3), alone);
}

QTEST_GUILESS_MAIN(TestLinksAndMounts)
#include "tst_linksandmounts.moc"
