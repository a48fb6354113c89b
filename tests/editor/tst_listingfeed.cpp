// The listing feed end to end: the real walk on real temporary trees,
// batches handed to a real editor on the UI thread.

#include "EditorTestSupport.h"

#include "EditorAppend.h"
#include "HeldBackFeed.h"
#include "ListingText.h"
#include "ListingFeed.h"
#include "ListingJob.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Small batches, a small channel and a fast tick: many hand-overs, and a
// walk that soon waits for the UI.
ListingFeed::Tuning cramped()
{
    // Starts from the default Tuning and changes just these four values, so settings not named
    // here keep their defaults in the cramped rows as well.
    ListingFeed::Tuning t;
    t.tickMs = 1;
    t.job.batchBytes = 256;
    t.job.maxBatches = 2;
    t.job.maxDelay = std::chrono::milliseconds(0);
    return t;
}


// One listing as the window runs it: empty box, root line, walk.
void listInto(ListingFeed& feed, const QString& root, const std::string& unit, bool foldersOnly,
              bool strip = false)
{
    feed.begin(requestFor(root, unit, foldersOnly, strip));
}

bool waitFinished(ListingFeed& feed, int timeoutMs = 60000)
{
    // The spy records only signals emitted after it is made, so it has to exist before the event
    // loop runs again. Call this right after starting the listing, with no qWait between.
    QSignalSpy spy(&feed, &ListingFeed::finished);
    // A feed that is no longer running has no finished signal left to give. Returning false here
    // fails the caller at once instead of sitting out the whole timeout.
    if (!feed.isRunning())
        return false;
    // wait() spins the event loop of the calling thread, which is what lets the feed's ticks hand
    // batches to the editor meanwhile. It returns false on timeout.
    return spy.wait(timeoutMs);
}

// root holding many files named <prefix><n>.txt.
void makeWideFolder(const QString& root, const QString& prefix, int count)
{
    // Numbers are padded to five digits, so prefix "e" and i = 7 give e00007.txt. QVERIFY returns
    // from this helper alone, so a caller must check QTest::currentTestFailed() before relying on
    // the files.
    for (int i = 0; i < count; ++i)
        QVERIFY(makeFile(root + '/' + prefix + QString::number(i).rightJustified(5, '0') + ".txt"));
}

} // namespace

class TestListingFeed : public QObject {
    Q_OBJECT

private slots:
    void indentUnit_data();
    void indentUnit();
    void smallTree_data();
    void smallTree();
    void orderMatchesWalk_data();
    void orderMatchesWalk();
    void rootCannotBeListed_data();
    void rootCannotBeListed();
    void skippedKeptFromTheBatches();
    void destroyingDuringWalk_data();
    void destroyingDuringWalk();
};

void TestListingFeed::indentUnit_data()
{
    QTest::addColumn<bool>("tab");
    QTest::addColumn<int>("spin");
    QTest::addColumn<QString>("unit");
    QTest::newRow("tab ignores spin 4") << true << 4 << "\t";
    QTest::newRow("tab ignores spin -1") << true << -1 << "\t";
    // With spaces the unit is one longer than the spin value: 4 gives five spaces, 0 gives one and
    // -1 gives none.
    QTest::newRow("spin 4: five spaces") << false << 4 << "     ";
    QTest::newRow("spin 0: one space") << false << 0 << " ";
    QTest::newRow("spin -1: none") << false << -1 << "";
    // Values below -1 also give an empty unit, not a negative length.
    QTest::newRow("spin -100: none") << false << -100 << "";
}

void TestListingFeed::indentUnit()
{
    QFETCH(bool, tab);
    QFETCH(int, spin);
    QFETCH(QString, unit);
    listing::ListingOptions options;
    options.indent = tab ? listing::IndentStyle::Tab : listing::IndentStyle::Spaces;
    options.spaces = spin;
    QCOMPARE(QString::fromStdString(listing::indentUnit(options)), unit);
}

// A tree with at most one file and one folder per folder, so that the
// listing's order does not depend on the file system's.
//   root/notes.txt  root/v1.2/archive.tar.gz  root/v1.2/deep/README
//   root/v1.2/deep/leaf/
void TestListingFeed::smallTree_data()
{
    QTest::addColumn<bool>("tab");
    QTest::addColumn<int>("spin");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<bool>("strip");
    // "|" stands for one indent unit, given in the last column.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("unit");

    // At each level the file's line comes before the folder's. With the five-space unit, "||deep"
    // turns into ten spaces and "deep".
    const QString files = "|notes.txt\n|v1.2\n||archive.tar.gz\n||deep\n|||README\n|||leaf\n";
    // Stripping takes the last extension only, so archive.tar.gz becomes archive.tar. The folder
    // v1.2 keeps its dot part, and README has nothing to lose.
    const QString stripped = "|notes\n|v1.2\n||archive.tar\n||deep\n|||README\n|||leaf\n";
    const QString folders = "|v1.2\n||deep\n|||leaf\n";
    QTest::newRow("files, tab") << true << 4 << false << false << files << "\t";
    QTest::newRow("files, 5 spaces") << false << 4 << false << false << files << "     ";
    QTest::newRow("files, 1 space") << false << 0 << false << false << files << " ";
    QTest::newRow("files, no indent") << false << -1 << false << false << files << "";
    QTest::newRow("files, tab, extensions stripped") << true << 4 << false << true << stripped << "\t";
    QTest::newRow("folders, tab") << true << 4 << true << false << folders << "\t";
    QTest::newRow("folders, 5 spaces") << false << 4 << true << false << folders << "     ";
    QTest::newRow("folders, 1 space") << false << 0 << true << false << folders << " ";
    QTest::newRow("folders, no indent") << false << -1 << true << false << folders << "";
    QTest::newRow("folders, strip leaves folder names") << true << 4 << true << true << folders << "\t";
}

void TestListingFeed::smallTree()
{
    QFETCH(bool, tab);
    QFETCH(int, spin);
    QFETCH(bool, foldersOnly);
    QFETCH(bool, strip);
    QFETCH(QString, body);
    QFETCH(QString, unit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(makeFile(root + "/notes.txt"));
    // This comes before the next two files because they are placed in folders of this path.
    QVERIFY(makeDir(root + "/v1.2/deep/leaf"));
    QVERIFY(makeFile(root + "/v1.2/archive.tar.gz"));
    QVERIFY(makeFile(root + "/v1.2/deep/README"));

    // The editor is declared before the feed, so it is destroyed after it; the feed works on the
    // raw pointer it gets here.
    auto editor = makeListingEditor();
    ListingFeed feed(editor.get());
    listing::ListingOptions options;
    options.indent = tab ? listing::IndentStyle::Tab : listing::IndentStyle::Spaces;
    options.spaces = spin;
    options.foldersOnly = foldersOnly;
    options.stripExtensions = strip;
    feed.begin(requestFor(root, options));
    QVERIFY(waitFinished(feed));

    // The root line is added after the replacement, so a "|" in the temporary path would stay as
    // it is. The replacement works on a copy because QString::replace changes the string in place.
    const std::string expected = rootLine(root) + QString(body).replace('|', unit).toStdString();
    QCOMPARE(editorBytes(editor.get()), expected);
    QVERIFY(!feed.isRunning());
}

void TestListingFeed::orderMatchesWalk_data()
{
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("cramp");
    QTest::newRow("files and folders") << false << false << false;
    QTest::newRow("files and folders, stripped") << false << true << false;
    QTest::newRow("folders only") << true << false << false;
    QTest::newRow("files and folders, tiny batches") << false << false << true;
    QTest::newRow("folders only, tiny batches") << true << false << true;
}

// A few thousand entries in several levels, with names that are not plain
// ASCII, hidden ones, and dots in folder names.
void TestListingFeed::orderMatchesWalk()
{
    QFETCH(bool, foldersOnly);
    QFETCH(bool, strip);
    QFETCH(bool, cramp);

    // The tree is static so that the first row builds it and the other rows list the same one. It
    // is removed when the process ends.
    static QTemporaryDir dir;
    static bool made = false;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    if (!made) {
        made = true;
        const QStringList names = {"a.txt", QString::fromUtf8("日本語.tar.gz"), ".hidden", "README",
                                   "x.y.z"};
        // A std::function is used because the lambda calls itself, which needs a named type
        // declared before the body. A failed QVERIFY inside returns from that one call only, hence
        // the check after the block.
        std::function<void(const QString&, int)> fill = [&](const QString& at, int depth) {
            // The number in front keeps names unique while the five endings repeat: i = 6 takes
            // names[1] and gives 6_日本語.tar.gz.
            for (int i = 0; i < 20; ++i)
                QVERIFY(makeFile(at + '/' + QString::number(i) + '_' + names[i % names.size()]));
            if (depth == 0)
                return;
            for (int i = 0; i < 5; ++i) {
                // Odd folders get a dotted name: dir0, dir1.d, dir2, dir3.d, dir4. In the stripped
                // row these must keep their ".d".
                const QString sub = at + "/dir" + QString::number(i) + (i % 2 ? ".d" : "");
                QVERIFY(makeDir(sub));
                fill(sub, depth - 1);
            }
        };
        // Depth 3 gives 1 + 5 + 25 + 125 folders, counting the root, with 20 files in each.
        fill(root, 3); // 156 folders, 3120 files
    }
    QVERIFY(!QTest::currentTestFailed());

    const std::string unit = "\t";
    const std::string body = engineBody(root, unit, foldersOnly, strip);
    // Guards against comparing two texts that are both nearly empty. The root has no line in body,
    // so the full tree gives 155 lines with folders only and 3275 with files.
    QVERIFY(std::count(body.begin(), body.end(), '\n') >= (foldersOnly ? 150 : 3000));

    auto editor = makeListingEditor();
    // Batch size and channel depth may change how the text arrives but not the text, so the
    // cramped rows expect the same bytes as the default ones.
    ListingFeed feed(editor.get(), cramp ? cramped() : ListingFeed::Tuning{});
    listInto(feed, root, unit, foldersOnly, strip);
    QVERIFY(waitFinished(feed));
    QCOMPARE(editorBytes(editor.get()), rootLine(root) + body);
}

void TestListingFeed::rootCannotBeListed_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("foldersOnly");
    QTest::newRow("missing, files and folders") << "missing" << false;
    QTest::newRow("missing, folders only") << "missing" << true;
    QTest::newRow("a file, files and folders") << "file.txt" << false;
    QTest::newRow("a file, folders only") << "file.txt" << true;
    QTest::newRow("dangling link, files and folders") << "dangling" << false;
}

void TestListingFeed::rootCannotBeListed()
{
    QFETCH(QString, relative);
    QFETCH(bool, foldersOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.filePath("file.txt")));
    // QFile::link takes the target first and the link's name second. Nothing named "nowhere" is
    // made, so the link leads to no folder.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    const QString root = dir.filePath(relative);

    auto editor = makeListingEditor();
    ListingFeed feed(editor.get());
    listInto(feed, root, "\t", foldersOnly);
    // A root that cannot be listed must still end with finished; otherwise this wait would time
    // out.
    QVERIFY(waitFinished(feed));
    QCOMPARE(editorBytes(editor.get()), rootLine(root));
}

// The window keeps the folders not entered from the batches it takes, where
// they travel with their lines: the first kSkippedKept of them, in the order
// of their lines; the count goes on.
void TestListingFeed::skippedKeptFromTheBatches()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Seven more than the feed keeps, so that the count and the kept list must differ.
    const int n = int(ListingFeed::kSkippedKept) + 7;
    // Each link points to the folder that holds it, so entering it would come back to the same
    // place; the walk has to report it as a loop.
    for (int i = 0; i < n; ++i)
        QVERIFY(QFile::link(QStringLiteral("."), dir.filePath(QStringLiteral("loop%1").arg(i))));

    auto editor = makeListingEditor();
    ListingFeed feed(editor.get(), cramped());
    listInto(feed, dir.path(), "\t", false);
    QVERIFY(waitFinished(feed));
    QCOMPARE(feed.progress().skipped, std::uint64_t(n));
    const std::vector<listing::SkippedRecord>& kept = feed.skippedFolders();
    QCOMPARE(kept.size(), ListingFeed::kSkippedKept);
    const std::vector<std::string> lines = splitLines(editorBytes(editor.get()));
    std::size_t at = 1;
    for (const listing::SkippedRecord& folder : kept) {
        QCOMPARE(int(folder.reason), int(listing::SkipReason::Loop));
        // Rebuilds the line from the path's last component: a path ending in /loop3 gives a tab
        // and "loop3".
        const std::string line = '\t' + folder.path.substr(folder.path.rfind('/') + 1);
        // The search only moves forward. A kept folder whose line stands before that of the one
        // kept before it is not found, and at runs to the end, which the next check reports.
        while (at < lines.size() && lines[at] != line)
            ++at;
        QVERIFY2(at < lines.size(), folder.path.c_str());
        // Steps past the matched line so that it cannot serve for a second kept folder.
        ++at;
    }
}

void TestListingFeed::destroyingDuringWalk_data()
{
    QTest::addColumn<int>("drainMs");
    QTest::addColumn<bool>("editorFirst");
    QTest::addColumn<int>("joinWaitMs");
    QTest::newRow("walk waiting on a full channel") << 0 << false << 500;
    QTest::newRow("walk being drained") << 200 << false << 500;
    QTest::newRow("editor gone before the feed") << 200 << true << 500;
    // As for a walk inside a directory read that never answers: its thread
    // is left to end on its own and must touch nothing of the feed's.
    QTest::newRow("thread left to end on its own") << 200 << false << 0;
}

// Closing the window mid-walk: the feed goes at once, and nothing reaches
// the editor afterwards.
void TestListingFeed::destroyingDuringWalk()
{
    QFETCH(int, drainMs);
    QFETCH(bool, editorFirst);
    QFETCH(int, joinWaitMs);

    static QTemporaryDir dir;
    static bool made = false;
    QVERIFY(dir.isValid());
    if (!made) {
        made = true;
        for (int d = 0; d < 40; ++d) {
            const QString sub = dir.path() + "/d" + QString::number(d);
            QVERIFY(makeDir(sub));
            // 40 folders of 1000 files make 40000 entries, enough work for the walk to be still
            // under way when the feed is destroyed.
            makeWideFolder(sub, "e", 1000);
        }
    }
    QVERIFY(!QTest::currentTestFailed());

    auto editor = makeListingEditor();
    ListingFeed::Tuning tuning = heldBackFeed();
    tuning.job.joinWait = std::chrono::milliseconds(joinWaitMs);
    // Held by pointer so that the test can choose the moment of destruction and time it.
    auto feed = std::make_unique<ListingFeed>(editor.get(), tuning);
    listInto(*feed, dir.path(), "\t", false);
    // qWait runs the event loop, so ticks take batches during the wait. msleep blocks this thread,
    // so no tick runs and nothing is taken from the channel.
    if (drainMs)
        QTest::qWait(drainMs);
    else
        QThread::msleep(50); // the walk fills the channel and waits
    // Without this a walk that had already ended would let the test pass without destroying
    // anything mid-walk.
    QVERIFY(feed->isRunning());

    if (editorFirst) {
        editor.reset();
        QTest::qWait(50); // ticks with no editor left
    }
    // Read before the feed goes, as the reference for the last check. With the editor gone there
    // is nothing to compare, and the empty string is not used.
    const std::string before = editor ? editorBytes(editor.get()) : std::string();
    QElapsedTimer clock;
    clock.start();
    feed.reset();
    const qint64 took = clock.elapsed();
    // The limit leaves room above the longest joinWait in the rows, 500 ms, but not for listing
    // the rest of the tree.
    QVERIFY2(took < 1000, qPrintable(QString("destroying took %1 ms").arg(took)));
    if (editor) {
        // Gives the event loop time to deliver anything still queued, which would show up as a
        // change in the editor's text.
        QTest::qWait(50);
        QCOMPARE(editorBytes(editor.get()), before);
    }
}

// The waits above need an application object with an event loop, which this main provides.
QTEST_MAIN(TestListingFeed)
#include "tst_listingfeed.moc"
