// The holding stage between the walk and the writers (SubtreeHold): what it
// hands on, when, and in which order, for entries given to it as the walk
// gives them (pre-order, with depth).

#include "SubtreeHold.h"

#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"
#ifdef RAMULET_HAVE_SLOWFS
#include "SlowFs.h"
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

#include <thread>

#include <string>
#include <vector>

using listing::EntryKind;
using listing::SubtreeHold;
using listing::WalkEntry;

namespace {

// Each entry handed on as "name" (a file), "name=TOTAL" or "name>=TOTAL"
// (a folder with its total, whole or a lower bound), " last" after the
// last of its folder, each report as "!path".
struct Recorder : listing::LineSink {
    std::vector<std::string> out;
    void entry(const WalkEntry& e) override
    {
        std::string line(e.rawName);
        if (e.kind == EntryKind::Folder && e.totalled)
            line += (e.totalComplete ? "=" : ">=") + listing::decimalText(e.total);
        if (e.last)
            line += " last";
        if (!e.linkTarget.empty())
            line += " -> " + std::string(e.linkTarget) + " (" + std::string(e.shownLinkTarget) + ")";
        if (!e.firstPath.empty())
            line += " seen " + std::string(e.firstPath);
        out.push_back(line);
    }
    void skipped(const listing::SkippedFolder& folder) override { out.push_back("!" + std::string(folder.path)); }
    // A file limit's line as "…N@depth".
    void omitted(std::size_t depth, std::uint64_t entries) override
    {
        out.push_back("…" + std::to_string(entries) + "@" + std::to_string(depth));
    }
};

WalkEntry entry(const char* name, std::size_t depth, EntryKind kind, std::int64_t size,
                std::uint64_t inode = 0, bool last = false)
{
    WalkEntry e;
    e.rawName = name;
    e.shownName = name;
    e.depth = depth;
    e.kind = kind;
    e.size = size;
    e.inode = inode;
    e.device = inode ? 1 : 0;
    e.last = last;
    return e;
}

constexpr auto File = EntryKind::File;
constexpr auto Folder = EntryKind::Folder;

using Lines = std::vector<std::string>;

SubtreeHold::Settings totals()
{
    SubtreeHold::Settings settings;
    settings.totals = true;
    return settings;
}

} // namespace

class SubtreeHoldTest : public QObject {
    Q_OBJECT

private slots:
    // A folder's line waits for its subtree's end (an entry as shallow as
    // it), with everything after it; the root's files go on at once.
    void handsOnWhenTheSubtreeEnds()
    {
        Recorder next;
        SubtreeHold hold(totals(), next);
        hold.entry(entry("top", 1, File, 1));
        QCOMPARE(next.out, Lines({"top"}));
        hold.entry(entry("a", 1, Folder, 10));
        hold.entry(entry("f", 2, File, 5));
        hold.entry(entry("b", 2, Folder, 1));
        hold.entry(entry("g", 3, File, 2));
        QCOMPARE(next.out, Lines({"top"}));
        QCOMPARE(hold.held().files.load() + hold.held().folders.load(), 4u);
        hold.entry(entry("c", 1, Folder, 3));
        QCOMPARE(next.out, Lines({"top", "a=18", "f", "b=3", "g"}));
        hold.finish(true, 100);
        QCOMPARE(next.out, Lines({"top", "a=18", "f", "b=3", "g", "c=3"}));
        QCOMPARE(listing::decimalText(hold.rootTotal()), std::string("122"));
        QVERIFY(hold.rootTotalComplete());
        QCOMPARE(hold.peakHeldEntries(), std::size_t(4));
        QCOMPARE(hold.held().files.load() + hold.held().folders.load(), 0u);
    }

    // A stop hands on what is held, in order, the open folders' totals so
    // far as lower bounds; a folder that had ended keeps its whole total.
    void stopHandsOnLowerBounds()
    {
        Recorder next;
        SubtreeHold hold(totals(), next);
        hold.entry(entry("a", 1, Folder, 10));
        hold.entry(entry("b", 2, Folder, 1));
        hold.entry(entry("g", 3, File, 2));
        hold.entry(entry("c", 2, Folder, 4));
        hold.entry(entry("h", 3, File, 6));
        hold.finish(false, 100);
        QCOMPARE(next.out, Lines({"a>=13", "b=3", "g", "c>=10", "h"}));
        QVERIFY(!hold.rootTotalComplete());
    }

    // A report stays right after its folder and makes the folder's total,
    // and the totals above it, lower bounds; an unknown size does the same.
    void unreadPartsMakeLowerBounds_data()
    {
        QTest::addColumn<bool>("report");
        QTest::newRow("a folder not read") << true;
        QTest::newRow("a size not read") << false;
    }
    void unreadPartsMakeLowerBounds()
    {
        QFETCH(bool, report);
        Recorder next;
        SubtreeHold hold(totals(), next);
        hold.entry(entry("a", 1, Folder, 10));
        hold.entry(entry("b", 2, Folder, 1));
        if (report)
            hold.skipped(listing::SkippedFolder{"/r/a/b", listing::SkipReason::AccessDenied, EACCES});
        else
            hold.entry(entry("g", 3, File, WalkEntry::kUnknown));
        hold.entry(entry("c", 2, Folder, 4));
        hold.finish(true, 100);
        const Lines expected = report ? Lines{"a>=15", "b>=1", "!/r/a/b", "c=4"}
                                      : Lines{"a>=15", "b>=1", "g", "c=4"};
        QCOMPARE(next.out, expected);
        QVERIFY(!hold.rootTotalComplete());
    }

    // Include patterns: a folder is handed on once something below it is
    // listed, or it could not be read (it might hold some); one that ends
    // with nothing listed goes, with everything held below it; "last" is
    // the last listed entry's.
    void includeKeepsWhatHoldsAMatch()
    {
        Recorder next;
        const listing::ExcludePatterns includes({"*.txt"});
        SubtreeHold::Settings settings;
        settings.includes = &includes;
        SubtreeHold hold(settings, next);
        hold.entry(entry("a", 1, Folder, 0));
        hold.entry(entry("skip.md", 2, File, 0));
        hold.entry(entry("b", 2, Folder, 0, 0, true));
        hold.entry(entry("c", 1, Folder, 0));
        hold.entry(entry("k.txt", 2, File, 0));
        hold.entry(entry("d", 2, Folder, 0, 0, true));
        QCOMPARE(next.out, Lines({}));
        hold.entry(entry("closed", 1, Folder, 0));
        hold.skipped(listing::SkippedFolder{"/r/closed", listing::SkipReason::AccessDenied, EACCES});
        hold.entry(entry("e", 1, Folder, 0, 0, true));
        hold.finish(true, 0);
        QCOMPARE(next.out, Lines({"c", "k.txt last", "closed last", "!/r/closed"}));
    }

    // What an entry held carries besides its name comes out with it: a
    // link's target as it is and as shown, the first path of a folder listed
    // before; a file limit's line keeps its place, and its folder's total is
    // a lower bound (its contents were not read). With include patterns a
    // crowded folder is listed, as a folder not read is: it might hold a
    // match.
    void heldEntriesKeepLinksAndLimits()
    {
        Recorder next;
        SubtreeHold hold(totals(), next);
        hold.entry(entry("a", 1, Folder, 10));
        WalkEntry link = entry("l", 2, File, 1);
        link.linkTarget = "x/\n";
        link.shownLinkTarget = "x/\u2424";
        hold.entry(link);
        WalkEntry seen = entry("b", 2, Folder, 2);
        seen.firstPath = "/r/a2";
        hold.entry(seen);
        hold.entry(entry("c", 2, Folder, 3, 0, true));
        hold.omitted(3, 7);
        QCOMPARE(next.out, Lines({}));
        hold.entry(entry("z", 1, Folder, 4, 0, true));
        hold.finish(true, 100);
        QCOMPARE(next.out, Lines({"a>=16", "l -> x/\n (x/\u2424)", "b=2 seen /r/a2", "c>=3 last", "…7@3", "z=4 last"}));
        QVERIFY(!hold.rootTotalComplete());

        Recorder pruned;
        const listing::ExcludePatterns includes({"*.txt"});
        SubtreeHold::Settings settings;
        settings.includes = &includes;
        SubtreeHold held(settings, pruned);
        held.entry(entry("crowded", 1, Folder, 0));
        held.omitted(2, 9);
        held.entry(entry("empty", 1, Folder, 0, 0, true));
        held.finish(true, 0);
        QCOMPARE(pruned.out, Lines({"crowded last", "…9@2"}));
        // The root's own file limit line passes straight on.
        Recorder root;
        SubtreeHold whole(totals(), root);
        whole.omitted(1, 12);
        whole.finish(true, 0);
        QCOMPARE(root.out, Lines({"…12@1"}));
        QVERIFY(!whole.rootTotalComplete());
    }

    // Over a share whose read of a folder hangs, a listing with totals holds
    // the lines of the folder above it, and the job's counts (what the status
    // line shows) still count them; once the read returns they come, the
    // total whole.
    void heldLinesCountWhileTheyWait()
    {
#ifndef RAMULET_HAVE_SLOWFS
        QSKIP("built without tools/slowfs");
#else
        if (const std::string why = SlowFs::unavailableReason(); !why.empty())
            QSKIP(why.c_str());
        TempTree tmp;
        const QString source = QString::fromStdString(tmp.path + "/source");
        QVERIFY(makeDir(source + "/top/stuck"));
        for (const char* name : {"/top/one", "/top/two", "/top/stuck/late"})
            QVERIFY(makeFile(source + name, "123"));
        SlowFs share(source.toStdString(), {.delayMs = 0, .hold = {"stuck"}});
        QVERIFY2(share.ok(), share.error().c_str());
        listing::ListingOptions options;
        options.folderTotals = listing::FolderTotals::Apparent;
        listing::ListingJob job(listing::ListingRequest{share.mountPoint(), options});
        QVERIFY(share.waitUntilHeld(1));
        // top, its two files and stuck's own line (the lines show a folder
        // before its read) are walked, and wait for stuck's read.
        QTRY_COMPARE(job.progress().files, 2u);
        QCOMPARE(job.progress().folders, 2u);
        std::string text;
        listing::Batch batch;
        while (job.takeBatch(batch))
            text += batch.text;
        QCOMPARE(text, share.mountPoint() + "\n");
        share.release();
        QVERIFY(drainJob(job, text, std::chrono::seconds(60)));
        QCOMPARE(job.progress().files, 3u);
        QVERIFY2(text.find("\ttop\t") != std::string::npos && text.find("\t\tone\t3\n") != std::string::npos,
                 text.c_str());
#endif
    }

    void stopHandsOnWhatIsHeld_data()
    {
        QTest::addColumn<bool>("totals"); // else include patterns "one*"
        QTest::addColumn<QStringList>("names"); // what the file says, in order
        // The formats write a folder once it has been read: stuck, whose read
        // hangs, is not walked.
        QTest::newRow("folder totals") << true << QStringList{"top", "one", "two"};
        QTest::newRow("include patterns") << false << QStringList{"top", "one"};
    }

    // A stop while lines are held (a read below them hangs) ends without
    // waiting for the read, and the file (JSON, as an export or the command
    // line writes it) holds what was held: valid, saying it was stopped, the
    // open folders' totals and the root's marked as lower bounds.
    void stopHandsOnWhatIsHeld()
    {
#ifndef RAMULET_HAVE_SLOWFS
        QSKIP("built without tools/slowfs");
#else
        QFETCH(bool, totals);
        QFETCH(QStringList, names);
        if (const std::string why = SlowFs::unavailableReason(); !why.empty())
            QSKIP(why.c_str());
        TempTree tmp;
        const QString source = QString::fromStdString(tmp.path + "/source");
        QVERIFY(makeDir(source + "/top/stuck"));
        for (const char* name : {"/top/one", "/top/two", "/top/stuck/late"})
            QVERIFY(makeFile(source + name, "123"));
        SlowFs share(source.toStdString(), {.delayMs = 0, .hold = {"stuck"}});
        QVERIFY2(share.ok(), share.error().c_str());
        listing::ListingOptions options;
        if (totals)
            options.folderTotals = listing::FolderTotals::Apparent;
        else
            options.includes = {"one*"};
        listing::ListingJob job(listing::ListingRequest{share.mountPoint(), options, listing::ListingFormat::Json});
        QVERIFY(share.waitUntilHeld(1));
        QTRY_COMPARE(qsizetype(job.progress().files + job.progress().folders), names.size());
        job.cancel();
        std::string text;
        QVERIFY(drainJob(job, text, std::chrono::seconds(10)));
        QCOMPARE(job.outcome(), listing::ListingOutcome::Cancelled);
        share.release();

        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(root.value("complete").toBool(true), false);
        QCOMPARE(root.value("stopped").toBool(), true);
        QStringList listed;
        QList<QJsonObject> folders;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& folder) {
            for (const QJsonValue& v : folder.value("children").toArray()) {
                const QJsonObject o = v.toObject();
                listed << o.value("name").toString();
                if (o.value("kind").toString() == "folder") {
                    folders << o;
                    walk(o);
                }
            }
        };
        walk(root);
        QCOMPARE(listed, names);
        if (totals) {
            QCOMPARE(root.value("total_complete").toBool(true), false);
            for (const QJsonObject& folder : folders) {
                QVERIFY(folder.contains("total_size"));
                QCOMPARE(folder.value("total_complete").toBool(true), false);
            }
        }
#endif
    }

    // A file with several links counts in the first folder that reaches it.
    void hardLinkCountsOnce()
    {
        Recorder next;
        SubtreeHold hold(totals(), next);
        hold.entry(entry("a", 1, Folder, 0));
        hold.entry(entry("x", 2, File, 7, 42));
        hold.entry(entry("y", 2, File, 7, 42));
        hold.entry(entry("b", 1, Folder, 0));
        hold.entry(entry("z", 2, File, 7, 42));
        hold.entry(entry("w", 2, File, 7, 43));
        hold.finish(true, 0);
        QCOMPARE(next.out, Lines({"a=7", "x", "y", "b=7", "z", "w"}));
        QCOMPARE(listing::decimalText(hold.rootTotal()), std::string("14"));
    }
};

QTEST_GUILESS_MAIN(SubtreeHoldTest)
#include "tst_subtreehold.moc"
