// Links and file systems through the listing job: a link into a pseudo file
// system (proc, sysfs) is listed and not entered, links inside one are not
// followed, and with one file system a folder mounted inside the tree is
// listed and not entered, each with its reason; ordinary links go on being
// followed as they always were.

#include "CollectingSink.h"
#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"

#include <QTest>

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

// A tmpfs mounted on path while the object lives; mounted() false where the
// test may not mount (not root, no namespace for it).
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& path) : m_path(path)
    {
        m_mounted = ::mount("ramulet-test", path.c_str(), "tmpfs", 0, "size=1m") == 0;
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

Listed listTree(const std::string& root, bool oneFileSystem)
{
    ListingRequest r;
    r.root = root;
    r.options.stripExtensions = false;
    r.options.order = listing::NameOrder::Natural;
    r.options.oneFileSystem = oneFileSystem;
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
};

enum class Fixture { LinkToProcAndSys, LinkToAncestor, LinkToSibling, Dangling, TmpfsInside };
Q_DECLARE_METATYPE(Fixture)

void TestLinksAndMounts::fixtures_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<bool>("oneFileSystem");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("reports");

    const QStringList none;
    const QString procSys = "\tf\n\tp\n\ts\n";
    const QStringList procSysReports{reason("/p", SkipReason::PseudoFileSystem),
                                     reason("/s", SkipReason::PseudoFileSystem)};
    QTest::newRow("link to /proc and /sys") << Fixture::LinkToProcAndSys << false << procSys << procSysReports;
    QTest::newRow("link to /proc and /sys, one file system")
        << Fixture::LinkToProcAndSys << true << procSys << procSysReports;
    QTest::newRow("link to an ancestor")
        << Fixture::LinkToAncestor << false << "\ta\n\t\tb\n\t\t\tup\n"
        << QStringList{reason("/a/b/up", SkipReason::Loop)};
    QTest::newRow("link to a sibling, followed")
        << Fixture::LinkToSibling << false << "\ta\n\t\tx\n\tb\n\t\tx\n" << none;
    QTest::newRow("dangling link, a file") << Fixture::Dangling << false << "\td\n" << none;
    QTest::newRow("tmpfs inside, entered") << Fixture::TmpfsInside << false << "\tm\n\t\tinside\n" << none;
    QTest::newRow("tmpfs inside, one file system")
        << Fixture::TmpfsInside << true << "\tm\n" << QStringList{reason("/m", SkipReason::OtherFileSystem)};
}

void TestLinksAndMounts::fixtures()
{
    QFETCH(Fixture, fixture);
    QFETCH(bool, oneFileSystem);
    QFETCH(QString, lines);
    QFETCH(QStringList, reports);
    TempTree tmp;
    const std::string root = tmp.path;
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
    }
    const Listed listed = listTree(root, oneFileSystem);
    QCOMPARE(QString::fromStdString(listed.lines), lines);
    QCOMPARE(reportsOf(listed), reports);

    // The same where reader threads read every folder from the start: the
    // decisions are the reader's, on whichever thread.
    listing::ListingOptions options;
    options.stripExtensions = false;
    options.order = listing::NameOrder::Natural;
    options.oneFileSystem = oneFileSystem;
    listing::WalkRuntime runtime;
    runtime.readers = 8;
    runtime.readAheadFromStart = true;
    CollectingSink sink;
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

QTEST_GUILESS_MAIN(TestLinksAndMounts)
#include "tst_linksandmounts.moc"
