// The one poller of a listing job on the UI thread, as the feed and the
// export use it: the real walk on a real temporary tree, the batches taken
// within the budget, and the end reported once with the job's counts.

#include "EditorTestSupport.h"

#include "JobPoller.h"
#include "ListingJob.h"
#include "ListingText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree of 5 folders of 40 files: 205 lines, in many small batches.
bool makeTree(const QTemporaryDir& dir)
{
    for (int d = 0; d < 5; ++d) {
        const QString folder = dir.filePath(QStringLiteral("folder%1").arg(d));
        if (!makeDir(folder))
            return false;
        for (int f = 0; f < 40; ++f)
            if (!makeFile(folder + QStringLiteral("/file%1.txt").arg(f)))
                return false;
    }
    return true;
}

constexpr std::uint64_t kEntries = 205;

// Small batches, and a channel that holds the whole listing: once the walk
// has written everything, every batch waits to be taken.
listing::ListingJob::Tuning roomy()
{
    listing::ListingJob::Tuning t;
    t.batchBytes = 256;
    t.maxBatches = 1000;
    t.maxDelay = std::chrono::milliseconds(0);
    return t;
}

std::unique_ptr<listing::ListingJob> jobFor(const QTemporaryDir& dir)
{
    return std::make_unique<listing::ListingJob>(requestFor(dir.path(), "\t", false), roomy());
}

// What a poller's taker saw.
struct Seen {
    std::string text;
    // Each look's batches, by their size.
    std::vector<std::vector<std::size_t>> looks{{}};
    int failAtBatch = -1; // the take that fails, counted from 0
    bool completes = true;
    int batches = 0;
    int completeCalls = 0;

    JobPoller::Taker taker(std::size_t allowance)
    {
        JobPoller::Taker t;
        t.allowance = [allowance] { return allowance; };
        t.take = [this](listing::Batch& batch) {
            if (batches++ == failAtBatch)
                return false;
            text += batch.text;
            looks.back().push_back(batch.text.size());
            return true;
        };
        t.taken = [this] { looks.emplace_back(); };
        t.complete = [this] {
            ++completeCalls;
            return completes;
        };
        return t;
    }
};

} // namespace

class TestJobPoller : public QObject {
    Q_OBJECT

private slots:
    // Every batch reaches the taker in the walk's order, and the end comes
    // once, with the job's counts kept after it is gone.
    void takesEveryBatchAndEndsOnce_data()
    {
        QTest::addColumn<qint64>("budgetNs");
        QTest::addColumn<std::size_t>("allowance");
        QTest::newRow("by time") << qint64(6'000'000) << std::numeric_limits<std::size_t>::max();
        QTest::newRow("one batch a tick") << qint64(0) << std::size_t(1);
    }

    void takesEveryBatchAndEndsOnce()
    {
        QFETCH(qint64, budgetNs);
        QFETCH(std::size_t, allowance);
        QTemporaryDir dir;
        QVERIFY(makeTree(dir));
        Seen seen;
        JobPoller poller(1, budgetNs, seen.taker(allowance));
        QSignalSpy ended(&poller, &JobPoller::ended);
        poller.start(jobFor(dir));
        QCOMPARE(poller.state(), JobPoller::State::Running);
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(poller.state(), JobPoller::State::Finished);
        QVERIFY(!poller.isRunning());
        QCOMPARE(seen.completeCalls, 1);
        QCOMPARE(seen.text, rootLine(dir.path()) + engineBody(dir.path(), "\t", false, false));
        QCOMPARE(poller.progress().folders + poller.progress().files, kEntries);
        const qint64 elapsed = poller.elapsedMs();
        QTest::qWait(20);
        QCOMPARE(poller.elapsedMs(), elapsed);
    }

    // A look takes batches while they fit the allowance; the first always.
    void aLookTakesWhatFitsTheAllowance()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir));
        Seen seen;
        // Ticks far apart: only the looks asked for take anything.
        JobPoller poller(3'600'000, 0, seen.taker(0));
        poller.start(jobFor(dir));
        QTRY_COMPARE_WITH_TIMEOUT(poller.progress().folders + poller.progress().files, kEntries, 60000);
        poller.takeReady(1);
        poller.takeReady(1);
        QCOMPARE(seen.looks.size(), std::size_t(3));
        QCOMPARE(seen.looks[0].size(), std::size_t(1));
        QCOMPARE(seen.looks[1].size(), std::size_t(1));
        QVERIFY(poller.isRunning());
        // As many as fit, and not one more: the next look's first would not.
        constexpr std::size_t kAllowance = 600; // two batches of 256 bytes and their last lines
        poller.takeReady(kAllowance);
        poller.takeReady(1);
        QCOMPARE(seen.looks.size(), std::size_t(5));
        std::size_t bytes = 0;
        for (const std::size_t size : seen.looks[2])
            bytes += size;
        QVERIFY2(seen.looks[2].size() >= 2, "several small batches fit");
        QVERIFY(bytes <= kAllowance);
        QVERIFY(bytes + seen.looks[3].front() > kAllowance);
        QTRY_COMPARE_WITH_TIMEOUT((poller.takeReady(), poller.state()), JobPoller::State::Finished, 60000);
        QCOMPARE(seen.text, rootLine(dir.path()) + engineBody(dir.path(), "\t", false, false));
    }

    // The taker's own failure ends the job Failed at once, nothing more is
    // taken, and the end is said once; so does a completion that fails.
    void theTakersFailureEndsTheJob_data()
    {
        QTest::addColumn<int>("failAtBatch");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<int>("batchesTaken");
        QTest::newRow("a batch") << 2 << true << 3;
        QTest::newRow("the completion") << -1 << false << -1;
    }

    void theTakersFailureEndsTheJob()
    {
        QFETCH(int, failAtBatch);
        QFETCH(bool, completes);
        QFETCH(int, batchesTaken);
        QTemporaryDir dir;
        QVERIFY(makeTree(dir));
        Seen seen;
        seen.failAtBatch = failAtBatch;
        seen.completes = completes;
        JobPoller poller(1, 0, seen.taker(std::numeric_limits<std::size_t>::max()));
        QSignalSpy ended(&poller, &JobPoller::ended);
        poller.start(jobFor(dir));
        QVERIFY(ended.wait(60000));
        QTest::qWait(20);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(poller.state(), JobPoller::State::Failed);
        QVERIFY(!poller.isRunning());
        // The walk did not fail: no failure of its own is reported.
        QCOMPARE(poller.failure().text, std::string());
        if (batchesTaken >= 0) {
            QCOMPARE(seen.batches, batchesTaken);
            QCOMPARE(seen.completeCalls, 0);
        } else {
            QCOMPARE(seen.completeCalls, 1);
        }
    }

    // Cancelled keeps the counts and says so once; stop() says nothing;
    // with no job, finish() only sets the state.
    void cancelAndStop()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir));
        Seen seen;
        JobPoller poller(3'600'000, 0, seen.taker(1));
        QSignalSpy ended(&poller, &JobPoller::ended);
        poller.start(jobFor(dir));
        QTRY_COMPARE_WITH_TIMEOUT(poller.progress().folders + poller.progress().files, kEntries, 60000);
        poller.finish(JobPoller::State::Cancelled);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(poller.state(), JobPoller::State::Cancelled);
        QCOMPARE(poller.progress().folders + poller.progress().files, kEntries);
        QVERIFY(seen.text.empty());

        poller.start(jobFor(dir));
        poller.stop();
        QCOMPARE(poller.state(), JobPoller::State::Idle);
        poller.finish(JobPoller::State::Failed);
        QCOMPARE(poller.state(), JobPoller::State::Failed);
        QCOMPARE(ended.count(), 1);
    }
};

QTEST_MAIN(TestJobPoller)
#include "tst_jobpoller.moc"
