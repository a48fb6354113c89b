// The listing job: counts and skipped folders from the walk itself, a stop
// that waits for no reader, and lines walked before a read that hangs handed
// over at once.

#include "AddressSpace.h"
#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"
#include "ReadAheadPool.h"

#ifdef RAMULET_HAVE_SLOWFS
#include "FailingRead.h"
#include "HungShare.h"
#endif

#include <QElapsedTimer>
#include <algorithm>
#include <QTest>

#include <chrono>
#include <set>
#include <memory>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

using listing::ListingJob;
using listing::ListingProgress;
using listing::ListingRequest;
using listing::SkippedRecord;

// Tab indent, names whole.
ListingRequest request(const std::string& root)
{
    ListingRequest r;
    r.root = root;
    r.options.stripExtensions = false;
    return r;
}

// Takes batches until the job is done (drainJob); false on timeout. text
// gets the output below the root line, which comes first (rootAhead: not
// taken yet); skipped, when given, the folders reported in the batches.
bool drain(ListingJob& job, std::string& text, std::chrono::milliseconds timeout = 60s,
           std::vector<SkippedRecord>* skipped = nullptr, bool rootAhead = true)
{
    std::string whole;
    const bool done = drainJob(job, whole, timeout, skipped);
    const std::size_t rootEnd = rootAhead ? whole.find('\n') : std::string::npos;
    text += rootEnd == std::string::npos ? whole : whole.substr(rootEnd + 1);
    return done;
}

// The job's first batch: its root line, there before the walk's first line.
void takeRootLine(ListingJob& job, const std::string& root)
{
    listing::Batch batch;
    QVERIFY(job.waitForBatch(batch, 10s));
    QCOMPARE(batch.text, root + "\n");
    QCOMPARE(batch.lines, 1u);
}

int countLines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

class TestListingJob : public QObject {
    Q_OBJECT
private slots:
    void countsAndSkipped_data();
    void countsAndSkipped();
    void everyReportTravelsInTheBatches();
    void reportsFollowTheirFolderLine();
    void rootThatCannotBeOpened();
    void rootLongerThanPathMax();
    void destroyedMidWalkAtOnce();
    void failureKeepsLines();
    void handOverBeforeHungRead_data();
    void handOverBeforeHungRead();
    void stopWhileReadHangs_data();
    void stopWhileReadHangs();
    void readerThreadsCapped();
    void readFailsPartway_data();
    void readFailsPartway();
    void realNamesBesideTheLines_data();
    void realNamesBesideTheLines();
};

void TestListingJob::countsAndSkipped_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::newRow("one reader") << 1u;
    QTest::newRow("up to 32 readers") << 32u;
}

// The counts are the lines written below the root; folders listed but not
// entered are counted and kept with their reason, in walk order.
void TestListingJob::countsAndSkipped()
{
    QFETCH(unsigned, readers);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeDir(root + "/a"));
    QVERIFY(makeFile(root + "/a/f1"));
    QVERIFY(makeFile(root + "/a/f2"));
    QVERIFY(makeDir(root + "/a/b"));
    QVERIFY(makeLink("..", root + "/a/b/up"));
    QVERIFY(makeLink(".", root + "/self"));
    QVERIFY(makeFile(root + "/top"));
    ListingJob::Tuning tuning;
    tuning.readers = readers;
    ListingJob job(request(root), tuning);
    std::string text;
    std::vector<SkippedRecord> skipped;
    QVERIFY(drain(job, text, 60s, &skipped));
    QVERIFY(!job.failed());
    const ListingProgress p = job.progress();
    QCOMPARE(p.files, std::uint64_t(3));
    QCOMPARE(p.folders, std::uint64_t(4)); // a, b, up, self
    QCOMPARE(p.skipped, std::uint64_t(2));
    QCOMPARE(int(p.files + p.folders), countLines(text));
    QCOMPARE(skipped.size(), std::size_t(2));
    for (const SkippedRecord& s : skipped) {
        QCOMPARE(int(s.reason), int(listing::SkipReason::Loop));
        QVERIFY(s.path == root + "/self" || s.path == root + "/a/b/up");
    }
}

// Every report travels in the batches, past any number a taker keeps.
void TestListingJob::everyReportTravelsInTheBatches()
{
    TempTree tmp;
    const std::string root = tmp.path;
    const std::size_t n = 1007;
    for (std::size_t i = 0; i < n; ++i)
        QVERIFY(makeLink(".", root + "/loop" + std::to_string(i)));
    ListingJob job(request(root));
    std::string text;
    std::vector<SkippedRecord> skipped;
    QVERIFY(drain(job, text, 60s, &skipped));
    QCOMPARE(job.progress().skipped, std::uint64_t(n));
    QCOMPARE(skipped.size(), n);
}

// Each report travels in the stream right after its folder's line, every
// one of them (not only the kept ones): a taker that shows reports beside
// the lines, as the command line does on standard error, keeps them in
// place.
void TestListingJob::reportsFollowTheirFolderLine()
{
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeDir(root + "/a"));
    QVERIFY(makeFile(root + "/a/f"));
    QVERIFY(makeLink("..", root + "/a/up"));
    QVERIFY(makeDir(root + "/a/z"));
    QVERIFY(makeFile(root + "/a/z/g"));
    ListingRequest r = request(root);
    r.options.order = listing::NameOrder::Natural;
    ListingJob job(r);
    std::string text;
    listing::Batch batch;
    while (job.waitForBatch(batch, 10s)) {
        text += batch.text;
        for (const SkippedRecord& s : batch.skipped)
            text += "! " + s.path + "\n";
    }
    QVERIFY(job.done());
    QCOMPARE(job.outcome(), listing::ListingOutcome::Completed);
    QCOMPARE(text, root + "\n\ta\n\t\tf\n\t\tup\n! " + root + "/a/up\n\t\tz\n\t\t\tg\n");
}

// A root that cannot be opened fails the listing with the reason a
// skipped folder's report would give; it is no skipped folder.
void TestListingJob::rootThatCannotBeOpened()
{
    TempTree tmp;
    ListingJob job(request(tmp.path + "/gone"));
    std::string text;
    std::vector<SkippedRecord> skipped;
    QVERIFY(drain(job, text, 60s, &skipped));
    QVERIFY(text.empty());
    QCOMPARE(job.outcome(), listing::ListingOutcome::Failed);
    QCOMPARE(int(job.failure().kind), int(listing::ListingFailure::Kind::RootUnreadable));
    QCOMPARE(job.failure().error, ENOENT);
    QCOMPARE(job.failure().text, std::string("見つかりません"));
    QVERIFY(skipped.empty());
    QCOMPARE(job.progress().skipped, std::uint64_t(0));
}

// A root whose path is longer than PATH_MAX is opened a piece at a time, as
// the folders below it are: its listing is the one of any root.
void TestListingJob::rootLongerThanPathMax()
{
    TempTree tmp;
    const std::string deep = makeLongPath(tmp.path, 5000, "leaf.txt");
    QVERIFY(!deep.empty());
    QVERIFY(deep.size() > 4096);
    ListingRequest r = request(deep);
    r.options.foldersOnly = false;
    ListingJob job(r);
    std::string text;
    std::vector<SkippedRecord> skipped;
    QVERIFY(drain(job, text, 60s, &skipped));
    QCOMPARE(job.outcome(), listing::ListingOutcome::Completed);
    QVERIFY(skipped.empty());
    QCOMPARE(text, std::string("\tleaf.txt\n"));
}

// Destroying a running job (a new listing, the window closing) takes no
// time, whatever its readers are doing.
void TestListingJob::destroyedMidWalkAtOnce()
{
    TempTree tmp;
    for (int d = 0; d < 200; ++d) {
        const std::string dir = tmp.path + "/d" + std::to_string(d);
        QVERIFY(makeDir(dir));
        for (int f = 0; f < 50; ++f)
            QVERIFY(makeFile(dir + "/f" + std::to_string(f)));
    }
    for (int round = 0; round < 5; ++round) {
        ListingJob::Tuning tuning;
        tuning.maxBatches = 2;
        tuning.batchBytes = 256;
        auto job = std::make_unique<ListingJob>(request(tmp.path), tuning);
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        QElapsedTimer clock;
        clock.start();
        job.reset();
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    }
}

// A walk that runs out of memory ends as failed, says why, and keeps the
// lines it handed over. Made to happen for real: with a batch of 128 MiB for
// every line and the address space capped just above what the job maps for
// its thread and its first batch, the second batch cannot be had.
void TestListingJob::failureKeepsLines()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's own mappings leave no address-space cap to test with");
#else
    TempTree tmp;
    for (int i = 0; i < 20; ++i)
        QVERIFY(makeFile(tmp.path + "/f" + std::to_string(i)));
    ListingJob::Tuning tuning;
    tuning.batchBytes = std::size_t(128) << 20;
    tuning.maxDelay = std::chrono::milliseconds(0); // a batch per line
    tuning.readers = 1;
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    // Room for the job's thread (its stack, its own heap of up to 64 MiB)
    // and its first batch, not for a second one.
    rlimit capped = old;
    capped.rlim_cur = rlim_t(mappedBytes() + (8l << 20) + (64l << 20) + (128l << 20) + (40l << 20));
    QVERIFY(::setrlimit(RLIMIT_AS, &capped) == 0);
    std::string text;
    bool drained = false;
    bool failed = false;
    listing::ListingFailure failure;
    {
        ListingJob job(request(tmp.path), tuning);
        drained = drain(job, text, 10s);
        failed = job.failed();
        failure = job.failure();
    }
    ::setrlimit(RLIMIT_AS, &old);
    QVERIFY(drained);
    QVERIFY(failed);
    QVERIFY2(failure.kind == listing::ListingFailure::Kind::OutOfMemory, failure.text.c_str());
    // The walk ended at the line whose batch could not be had; the line
    // before it was kept.
    QCOMPARE(countLines(text), 1);
    QVERIFY(text.starts_with("\tf"));
#endif
}

#ifdef RAMULET_HAVE_SLOWFS

// A tree of plain files, one folder whose read hangs ("stuck"), and more.
static void buildHungTree(const std::string& source)
{
    QVERIFY(makeDir(source));
    for (int i = 0; i < 10; ++i)
        QVERIFY(makeFile(source + "/file" + std::to_string(i)));
    QVERIFY(makeDir(source + "/stuck"));
    QVERIFY(makeFile(source + "/stuck/inside"));
}

void TestListingJob::handOverBeforeHungRead_data()
{
    addHungReadRows();
}

// The lines walked before a read that hangs reach the taker at once, not
// when the read returns nor when a batch fills. Over the share every read
// waits, so reader threads read; a local folder holding the share's mount
// point is read from memory by the walk itself, which then opens the share
// on its own thread.
void TestListingJob::handOverBeforeHungRead()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(bool, ownRead);
    TempTree tmp;
    const std::string source = tmp.path + "/source";
    buildHungTree(source);
    HungShare share(source, ownRead);
    QVERIFY2(share.ok(), share.error().c_str());
    const std::string root = share.root();
    const std::string lastBefore = share.lastLineBefore();
    const std::string lastAfter = ownRead ? "\t\tstuck\n\t\t\tinside\n" : "\tstuck\n\t\tinside\n";

    ListingJob::Tuning tuning;
    tuning.maxDelay = std::chrono::hours(1); // only the hand-over may flush
    auto job = std::make_unique<ListingJob>(request(root), tuning);
    takeRootLine(*job, root);
    QVERIFY(share.waitUntilHeld(1));
    std::string text;
    std::string batch;
    QElapsedTimer clock;
    clock.start();
    while (!text.ends_with(lastBefore) && clock.elapsed() < 2000) {
        if (job->takeBatch(batch))
            text += batch;
        else
            std::this_thread::sleep_for(1ms);
    }
    QVERIFY2(text.ends_with(lastBefore), text.c_str());
    if (!ownRead)
        QCOMPARE(countLines(text), 11); // ten files and the folder's own line
    QVERIFY(!job->done());
    share.release();
    QVERIFY(drain(*job, text, 60s, nullptr, false));
    QVERIFY2(text.ends_with(lastAfter), text.c_str());
}

void TestListingJob::stopWhileReadHangs_data()
{
    addHungReadRows();
}

// A stop while a reader, or the walk's own thread, sits in a read that hangs
// ends the listing at once; a new listing starts at once; the thread in the
// read, let go later, ends on its own.
void TestListingJob::stopWhileReadHangs()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(bool, ownRead);
    TempTree tmp;
    const std::string source = tmp.path + "/source";
    buildHungTree(source);
    QVERIFY(makeDir(tmp.path + "/local"));
    QVERIFY(makeFile(tmp.path + "/local/x"));
    const unsigned readersBefore = listing::ReadAheadPool::liveReaderThreads();
    {
        HungShare share(source, ownRead, /*delayMs=*/1);
        QVERIFY2(share.ok(), share.error().c_str());
        const std::string root = share.root();
        for (int round = 0; round < 3; ++round) {
            auto job = std::make_unique<ListingJob>(request(root));
            QVERIFY(share.waitUntilHeld(unsigned(round + 1)));
            QElapsedTimer clock;
            clock.start();
            job.reset();
            QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));

            ListingJob next(request(tmp.path + "/local"));
            std::string text;
            QVERIFY(drain(next, text, 5s));
            QCOMPARE(text, std::string("\tx\n"));
        }
        QVERIFY(listing::ReadAheadPool::liveReaderThreads() <= listing::ReadAheadPool::kMaxReaderThreads);
        share.release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(listing::ReadAheadPool::liveReaderThreads() <= readersBefore, 10000);
}

// Listings of a share that hangs leave readers behind in hung reads; past
// the cap no more are made, a new listing still starts at once (its own
// thread reads), and closing one still takes no time.
void TestListingJob::readerThreadsCapped()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    using listing::ReadAheadPool;
    TempTree tmp;
    const std::string source = tmp.path + "/source";
    QVERIFY(makeDir(source));
    for (int i = 0; i < 60; ++i) {
        QVERIFY(makeDir(source + "/a" + std::to_string(i)));
        QVERIFY(makeDir(source + "/a" + std::to_string(i) + "/stuck"));
    }
    QVERIFY(makeDir(tmp.path + "/local"));
    QVERIFY(makeFile(tmp.path + "/local/x"));
    const unsigned threadsBefore = ReadAheadPool::liveReaderThreads();
    // A cap a few hung listings reach.
    const unsigned cap = threadsBefore + 8;
    const unsigned oldCap = ReadAheadPool::setMaxReaderThreads(cap);
    {
        SlowFsOptions options;
        options.delayMs = 1;
        options.hold = {"stuck"};
        SlowFs share(source, options);
        QVERIFY2(share.ok(), share.error().c_str());
        for (int round = 0; round < 6; ++round) {
            auto job = std::make_unique<ListingJob>(request(share.mountPoint()));
            // Let its readers grow and run into the held folders.
            std::this_thread::sleep_for(300ms);
            QVERIFY(ReadAheadPool::liveReaderThreads() <= cap);
            QElapsedTimer clock;
            clock.start();
            job.reset();
            QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));

            ListingJob next(request(tmp.path + "/local"));
            std::string text;
            QVERIFY(drain(next, text, 5s));
            QCOMPARE(text, std::string("\tx\n"));
        }
        // Six hung listings would leave more: the cap was reached, and held.
        QCOMPARE(ReadAheadPool::liveReaderThreads(), cap);
        share.release();
    }
    ReadAheadPool::setMaxReaderThreads(oldCap);
    QTRY_VERIFY_WITH_TIMEOUT(ReadAheadPool::liveReaderThreads() <= threadsBefore, 20000);
}

#else

void TestListingJob::readerThreadsCapped()
{
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
}

void TestListingJob::handOverBeforeHungRead_data() {}

void TestListingJob::handOverBeforeHungRead()
{
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
}

void TestListingJob::stopWhileReadHangs_data() {}

void TestListingJob::stopWhileReadHangs()
{
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
}

#endif

void TestListingJob::readFailsPartway_data()
{
#ifdef RAMULET_HAVE_SLOWFS
    failing_read::addRows();
#endif
}

// A folder whose read fails partway counts as skipped and is kept with its
// reason; the lines read before the failure are handed over as usual.
void TestListingJob::readFailsPartway()
{
#ifdef RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    const failing_read::Share share;
    QVERIFY2(share.ok(), share.error().c_str());

    ListingJob job(request(share.root()));
    std::string text;
    std::vector<SkippedRecord> skipped;
    QVERIFY(drain(job, text, 60s, &skipped));
    QVERIFY(!job.failed());
    QCOMPARE(job.progress().skipped, std::uint64_t(1));
    QCOMPARE(skipped.size(), std::size_t(1));
    QCOMPARE(skipped[0].path, share.root() + "/broken");
    QCOMPARE(int(skipped[0].reason), int(listing::SkipReason::Incomplete));
    QCOMPARE(skipped[0].error, share.errorNumber());
    QVERIFY(failing_read::brokenFilesAsExpected(text, share.afterSome()));
    QVERIFY(text.find("\tgood\n\t\tfile\n") != std::string::npos);
#else
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
#endif
}

void TestListingJob::realNamesBesideTheLines_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<int>("batchBytes");
    QTest::newRow("extensions left out") << true << false << 64 * 1024;
    QTest::newRow("names whole") << false << false << 64 * 1024;
    QTest::newRow("folders only") << true << true << 64 * 1024;
    // Suffixes numbered in one batch, named by number in later ones.
    QTest::newRow("a line a batch") << true << false << 1;
}

// With real names asked for, each line's name on disk comes back from its
// text and its batch's records: the shown name, with the suffix left out or
// the whole name where the line shows it made safe.
void TestListingJob::realNamesBesideTheLines()
{
    QFETCH(bool, strip);
    QFETCH(bool, foldersOnly);
    QFETCH(int, batchBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string root = nativeBytes(dir.path());
    // The root line names the root itself.
    std::multiset<std::string> expected{root};
    for (const char* name : {"a.txt", "b.txt", "c.tar.gz", ".hidden", "plain", "ctl\x01.txt", "bad\xff.bin",
                             "ext.\x02", "日本.md"}) {
        QVERIFY(makeFile(root + "/" + name));
        if (!foldersOnly)
            expected.insert(name);
    }
    for (const char* folder : {"dir\x03", "sub.d"}) {
        QVERIFY(makeDir(root + "/" + folder));
        QVERIFY(makeFile(root + "/" + folder + "/in.txt"));
        expected.insert(folder);
        if (!foldersOnly)
            expected.insert("in.txt");
    }

    ListingRequest r = request(root);
    r.options.stripExtensions = strip;
    r.options.foldersOnly = foldersOnly;
    r.realNames = true;
    ListingJob::Tuning tuning;
    tuning.batchBytes = std::size_t(batchBytes);
    ListingJob job(r, tuning);
    std::vector<std::string> suffixes;
    std::multiset<std::string> found;
    int batches = 0;
    listing::Batch batch;
    while (job.waitForBatch(batch, 10s)) {
        ++batches;
        for (std::string& suffix : batch.realNames.newSuffixes)
            suffixes.push_back(suffix);
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t br; (br = batch.text.find('\n', at)) != std::string::npos; at = br + 1)
            lines.push_back(batch.text.substr(at, br - at));
        QCOMPARE(std::size_t(batch.lines), lines.size());
        for (std::string& line : lines)
            line.erase(0, line.find_first_not_of('\t'));
        for (const listing::SuffixRecord& record : batch.realNames.suffixed) {
            QVERIFY(record.line < lines.size());
            QVERIFY(record.suffix < suffixes.size());
            lines[record.line] += suffixes[record.suffix];
        }
        for (const listing::PooledRecord& record : batch.realNames.pooled) {
            QVERIFY(record.line < lines.size());
            const std::string bytes = batch.realNames.pool.substr(record.offset, record.size);
            if (record.whole)
                lines[record.line] = bytes;
            else
                lines[record.line] += bytes;
        }
        found.insert(lines.begin(), lines.end());
    }
    QVERIFY(job.done());
    QCOMPARE(found, expected);
    if (batchBytes == 1)
        QCOMPARE(batches, int(expected.size()));
}

QTEST_GUILESS_MAIN(TestListingJob)
#include "tst_listingjob.moc"
