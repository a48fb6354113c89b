// What a line shows besides the name: folder marks, tree lines, size and
// date columns, a folder's counts and the closing summary, through the
// listing job as every door runs it, against the expected bytes. Times are
// shown in UTC here (TZ is set before anything reads it).

#include "CollectingSink.h"
#include "ColumnText.h"
#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using listing::ListingOptions;
using listing::SizeColumn;

// 2024-01-02 03:04:05 UTC, on every entry of the fixture.
constexpr std::time_t kStamp = 1704164645;
// kStamp cut to the minute: its 5 seconds are not shown. Since stamp() gives the files and folders
// below the root this same time, one text serves all rows of a table that have a known date.
const std::string kDate = "2024-01-02 03:04";

// ftruncate sets the length without writing data, so a file of millions of bytes is made at once;
// its content reads as zeros. A file already there is emptied first. False means that one of the
// system calls failed.
bool makeSizedFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && ::ftruncate(fd, size) == 0 && ::close(fd) == 0;
}

// Sets the time on the path itself: with AT_SYMLINK_NOFOLLOW a link would be stamped, not its
// target. Writing to a file or adding to a folder moves its time on again, so this has to come
// after such changes.
bool stamp(const std::string& path)
{
    // utimensat takes the access time first and the modification time second; both get kStamp with
    // no nanoseconds.
    const timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// root: a.txt (5 B), b (2,000 B), gone (a link to nothing), docs/ (r.md
// empty, sub/ (x, 3,300,000 B)), empty/, zz/ (y.bin, 1,536 B). Listed by
// name, so that the order is fixed.
bool makeFixture(const std::string& root)
{
    // Name and size are both text so that one plain array holds them; std::atoll turns the size
    // into a number below.
    const char* files[][2] = {{"a.txt", "5"}, {"b", "2000"}, {"docs/r.md", "0"},
                              {"docs/sub/x", "3300000"}, {"zz/y.bin", "1536"}};
    // docs is not made on its own, so makeDir has to create missing parents. The folders must be
    // there before the files that go into them.
    if (!makeDir(root + "/docs/sub") || !makeDir(root + "/empty") || !makeDir(root + "/zz"))
        return false;
    for (const auto& [name, size] : files) {
        if (!makeSizedFile(root + '/' + name, std::atoll(size)) || !stamp(root + '/' + name))
            return false;
    }
    // The folders are stamped last, because each entry created in a folder sets that folder's
    // modification time to now. The link gets no stamp: its rows expect "?" in the date column.
    // The root gets none either, as its line is cut off before comparing.
    return makeLink("nowhere", root + "/gone") && stamp(root + "/docs/sub") && stamp(root + "/docs")
        && stamp(root + "/empty") && stamp(root + "/zz");
}

// Runs one listing to its end and returns its text without the root line. The outcome goes back
// through the reference, so that the caller can tell a finished listing from one that ran out of
// time.
std::string runJob(const std::string& root, ListingOptions options, listing::ListingOutcome& outcome)
{
    listing::ListingJob job(listing::ListingRequest{root, std::move(options)});
    std::string text;
    drainJob(job, text, 60s); // a job still running shows in outcome
    outcome = job.outcome();
    // Below the root line, which comes first (otherwise the text is left
    // whole, and differs from any listing compared with it).
    if (text.starts_with(root + "\n"))
        text.erase(0, root.size() + 1);
    return text;
}

// The base for most rows: names in a fixed order and with their extensions, all else at its
// default. Tests that depend on the file system's order or on stripped extensions must not start
// from here.
ListingOptions byName()
{
    ListingOptions o;
    o.order = listing::NameOrder::Natural;
    o.stripExtensions = false;
    return o;
}

} // namespace

// QTest's tables hold values by their meta type, so ListingOptions needs this before addColumn and
// QFETCH use it. The macro specialises a Qt template and therefore stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(listing::ListingOptions)

class TestListingLines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this one before the tests. A slot ending in _data fills the table of the slot
    // named like it, which then runs once for each row.
    void initTestCase();
    void oracle_data();
    void oracle();
    void defaultsUnchanged();
    void walkReturnsTheByteTotal_data();
    void walkReturnsTheByteTotal();
    void summaryNotAfterCancel();
    void summaryFigures_data();
    void summaryFigures();
    void shortSize_data();
    void shortSize();
    void dateText_data();
    void dateText();
    void dateTextInEveryZone_data();
    void dateTextInEveryZone();
    void totalBeyond64Bits_data();
    void totalBeyond64Bits();
};

// localtime_r is not bound to read TZ by itself, so tzset has to follow the change. Tests that
// switch the zone set UTC again before they compare, since the later ones count on it.
void TestListingLines::initTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
}

// Each row pairs an option set with the whole text expected below the root line. oracle() uses
// that text for the job and again for a walk with reader threads. In all rows a folder's files,
// the dead link among them, come before its subfolders.
void TestListingLines::oracle_data()
{
    QTest::addColumn<ListingOptions>("options");
    QTest::addColumn<QByteArray>("expected");
    const std::string d = kDate;

    // The only row here with nothing but extension stripping: a.txt becomes "a" and r.md becomes
    // "r", while b, gone and the folders have nothing to lose.
    ListingOptions o = byName();
    o.stripExtensions = true;
    QTest::newRow("new options off") << o
        << QByteArray("\ta\n\tb\n\tgone\n\tdocs\n\t\tr\n\t\tsub\n\t\t\tx\n\tempty\n\tzz\n\t\ty\n");

    o = byName();
    o.markFolders = true;
    QTest::newRow("folder marks")
        << o << QByteArray("\ta.txt\n\tb\n\tgone\n\tdocs/\n\t\tr.md\n\t\tsub/\n\t\t\tx\n\tempty/\n\tzz/\n\t\ty.bin\n");

    // An ancestor adds "│   " while siblings follow it and four blanks once it was the last. For
    // x, docs has siblings to come and sub has none, which gives "│   ", four blanks and then "└──
    // ".
    o = byName();
    o.treeLines = true;
    QTest::newRow("tree lines") << o
        << QByteArray("├── a.txt\n├── b\n├── gone\n├── docs\n│   ├── r.md\n│   └── sub\n│       └── x\n"
                      "├── empty\n└── zz\n    └── y.bin\n");

    // Goes on from the row before, so treeLines is still set and takes the place of the one-space
    // indent. With zz excluded, empty becomes the root's last entry and gets the corner; with r.md
    // gone, sub is all that docs holds.
    o.indent = listing::IndentStyle::Spaces;
    o.spaces = 1;
    o.excludes = {"zz", "r.*"};
    QTest::newRow("tree lines after exclusions, over spaces") << o
        << QByteArray("├── a.txt\n├── b\n├── gone\n├── docs\n│   └── sub\n│       └── x\n└── empty\n");

    // Corners go by what is listed: r.md and the root's files take no part in choosing the last
    // sibling.
    o = byName();
    o.treeLines = true;
    o.foldersOnly = true;
    QTest::newRow("tree lines, folders only")
        << o << QByteArray("├── docs\n│   └── sub\n├── empty\n└── zz\n");

    // counts is on, yet no folder shows any: at depth 1 the folders are not read, so there is
    // nothing to count.
    o = byName();
    o.treeLines = true;
    o.maxDepth = 1;
    o.counts = true;
    QTest::newRow("depth limit: listed, not entered, no counts")
        << o << QByteArray("├── a.txt\n├── b\n├── gone\n├── docs\n├── empty\n└── zz\n");

    // A folder's size cell is empty but keeps its tab, so that dates stay in the same column:
    // "docs", tab, tab, date. The dead link shows "?" in both columns.
    o = byName();
    o.size = SizeColumn::Bytes;
    o.date = true;
    QTest::newRow("size and date") << o
        << QByteArray::fromStdString("\ta.txt\t5\t" + d + "\n\tb\t2000\t" + d + "\n\tgone\t?\t?\n\tdocs\t\t" + d
                                     + "\n\t\tr.md\t0\t" + d + "\n\t\tsub\t\t" + d + "\n\t\t\tx\t3300000\t" + d
                                     + "\n\tempty\t\t" + d + "\n\tzz\t\t" + d + "\n\t\ty.bin\t1536\t" + d + "\n");

    // Short sizes are cut after one decimal: 2000 / 1024 is 1.95 and shows as 1.9 KB, 3300000 /
    // 1048576 is 3.147 and shows as 3.1 MB. Folders still end in the tab of their empty cell.
    o = byName();
    o.size = SizeColumn::Short;
    o.stripExtensions = true;
    QTest::newRow("short size, extensions left out")
        << o << QByteArray("\ta\t5 B\n\tb\t1.9 KB\n\tgone\t?\n\tdocs\t\n\t\tr\t0 B\n\t\tsub\t\n\t\t\tx\t3.1 MB\n"
                           "\tempty\t\n\tzz\t\n\t\ty\t1.5 KB\n");

    // Without a size column the date follows the name after a single tab; no empty cell is kept
    // for the size.
    o = byName();
    o.date = true;
    o.foldersOnly = true;
    QTest::newRow("date, folders only") << o
        << QByteArray::fromStdString("\tdocs\t" + d + "\n\t\tsub\t" + d + "\n\tempty\t" + d + "\n\tzz\t" + d + "\n");

    // Counts cover a folder's direct entries that pass the exclusions. docs loses r.md and so has
    // 0 files; x is counted in sub, not in docs.
    o = byName();
    o.counts = true;
    o.excludes = {"*.md"};
    QTest::newRow("counts after exclusions")
        << o << QByteArray("\ta.txt\n\tb\n\tgone\n\tdocs (ファイル 0、フォルダー 1)\n\t\tsub (ファイル 1、フォルダー 0)\n"
                           "\t\t\tx\n\tempty (ファイル 0、フォルダー 0)\n\tzz (ファイル 1、フォルダー 0)\n\t\ty.bin\n");

    // foldersOnly hides the files but not their number: docs still reports r.md as 1 file. The
    // mark belongs to the name and therefore stands before the counts.
    o = byName();
    o.counts = true;
    o.foldersOnly = true;
    o.markFolders = true;
    QTest::newRow("counts hold files in folders only, after the mark")
        << o << QByteArray("\tdocs/ (ファイル 1、フォルダー 1)\n\t\tsub/ (ファイル 1、フォルダー 0)\n"
                           "\tempty/ (ファイル 0、フォルダー 0)\n\tzz/ (ファイル 1、フォルダー 0)\n");

    // The summary counts what was listed: docs, empty and zz, then a.txt, b and the link, which
    // goes in as a file. No size was asked for, so the total is left off.
    o = byName();
    o.summary = true;
    o.maxDepth = 1;
    QTest::newRow("summary without sizes")
        << o << QByteArray("\ta.txt\n\tb\n\tgone\n\tdocs\n\tempty\n\tzz\nフォルダー 3、ファイル 3\n");

    // All depths are walked here, so there are 4 folders (docs, sub, empty, zz) and 6 files
    // (a.txt, b, gone, r.md, x, y.bin).
    o = byName();
    o.summary = true;
    o.size = SizeColumn::Bytes;
    o.foldersOnly = true;
    // The files are counted as a folder's counts count them; their sizes
    // are not read, so no total stands for them.
    QTest::newRow("summary with bytes, folders only")
        << o << QByteArray("\tdocs\t\n\t\tsub\t\n\tempty\t\n\tzz\t\nフォルダー 4、ファイル 6\n");

    // 5 + 2000 makes 2,005: the link's unknown size adds nothing, and files below the depth limit
    // are not in the sum. Only the summary groups digits; the column writes 2000 plainly.
    o = byName();
    o.summary = true;
    o.size = SizeColumn::Bytes;
    o.maxDepth = 1;
    QTest::newRow("summary total in bytes, grouped by thousands")
        << o << QByteArray("\ta.txt\t5\n\tb\t2000\n\tgone\t?\n\tdocs\t\n\tempty\t\n\tzz\t\n"
                           "フォルダー 3、ファイル 3、合計 2,005\n");

    // Fixes the order of the parts on one line: tree lines, name, mark, counts, size, date. The
    // total is 5 + 2000 + 0 + 3300000 + 1536 = 3,303,541 bytes, or 3.15 MB, cut to 3.1.
    o = byName();
    o.markFolders = true;
    o.treeLines = true;
    o.size = SizeColumn::Short;
    o.date = true;
    o.counts = true;
    o.summary = true;
    QTest::newRow("everything") << o
        << QByteArray::fromStdString(
               "├── a.txt\t5 B\t" + d + "\n├── b\t1.9 KB\t" + d + "\n├── gone\t?\t?\n├── docs/ (ファイル 1、フォルダー 1)\t\t" + d
               + "\n│   ├── r.md\t0 B\t" + d + "\n│   └── sub/ (ファイル 1、フォルダー 0)\t\t" + d + "\n│       └── x\t3.1 MB\t"
               + d + "\n├── empty/ (ファイル 0、フォルダー 0)\t\t" + d + "\n└── zz/ (ファイル 1、フォルダー 0)\t\t" + d
               + "\n    └── y.bin\t1.5 KB\t" + d + "\nフォルダー 4、ファイル 6、合計 3.1 MB\n");
}

// The size column travels as an int and is turned back into the enum in the test.
void TestListingLines::summaryFigures_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no size") << int(SizeColumn::None) << false << "フォルダー 1,234、ファイル 1,234,567";
    QTest::newRow("bytes") << int(SizeColumn::Bytes) << false
                           << "フォルダー 1,234、ファイル 1,234,567、合計 9,876,543,210";
    // 9876543210 / 2^30 is 9.198, cut to 9.1 and not rounded to 9.2.
    QTest::newRow("short") << int(SizeColumn::Short) << false << "フォルダー 1,234、ファイル 1,234,567、合計 9.1 GB";
    // Bytes are asked for and the sum is there, yet no total may appear: with folders only, the
    // sizes do not belong to anything listed.
    QTest::newRow("folders only") << int(SizeColumn::Bytes) << true << "フォルダー 1,234、ファイル 1,234,567";
}

// The summary's figures are grouped by thousands, as the status line's are.
void TestListingLines::summaryFigures()
{
    QFETCH(int, size);
    QFETCH(bool, foldersOnly);
    QFETCH(QString, expected);
    // Filled by hand, with no walk behind it, so the figures can be far larger than a fixture
    // could give.
    listing::WalkEnd end;
    end.folders = 1234;
    if (foldersOnly)
        end.unlistedFiles = 1234567;
    else
        end.files = 1234567;
    // Added for all rows alike: where the expected text has no total, the options left it out, not
    // a sum of zero.
    end.fileBytes.add(9876543210ULL);
    ListingOptions options;
    options.size = SizeColumn(size);
    options.foldersOnly = foldersOnly;
    QCOMPARE(QString::fromStdString(listing::summaryLine(end, options)), expected);
}

// Compares the job's text in full, then runs the walk directly with several readers and holds its
// output against the same bytes.
void TestListingLines::oracle()
{
    QFETCH(ListingOptions, options);
    QFETCH(QByteArray, expected);
    TempTree tmp;
    QVERIFY(makeFixture(tmp.path));
    listing::ListingOutcome outcome;
    const std::string text = runJob(tmp.path, options, outcome);
    // Checked before the text, so that a listing that was still running fails by its outcome and
    // not by a long difference of lines.
    QCOMPARE(int(outcome), int(listing::ListingOutcome::Completed));
    QCOMPARE(QString::fromStdString(text), QString::fromUtf8(expected));

    // Reader threads from the start (a share's way) look the entries up
    // on their own threads: the same lines.
    listing::WalkRuntime runtime;
    runtime.readers = 4;
    runtime.readAheadFromStart = true;
    CollectingSink sink;
    const listing::WalkStats stats = walkInto(tmp.path, options, runtime, sink).stats;
    // Without this the second run could pass on a single thread and show nothing about the
    // readers.
    QVERIFY(stats.readers > 0);
    // The sink gets no summary, so its text has to be only the beginning of the expected bytes.
    // The next check says how much may be missing; alone, this one would accept an empty text.
    QVERIFY(expected.startsWith(QByteArray::fromStdString(sink.text)));
    // One line less with a summary, none otherwise. For the row "summary without sizes", 7
    // newlines against 6 entries leave 1.
    QCOMPARE(expected.count('\n') - sink.lines.size(), qsizetype(options.summary ? 1 : 0));
}

// The listing as it always was: the options' defaults, the file system's
// order (one entry per kind per folder keeps it fixed), extensions left
// out, a tab per level, nothing after the names.
void TestListingLines::walkReturnsTheByteTotal_data()
{
    QTest::addColumn<ListingOptions>("options");
    QTest::addColumn<quint64>("total");
    ListingOptions sizes;
    sizes.size = listing::SizeColumn::Bytes;
    // The sum is 3,303,541; the empty r.md and the dead link add nothing to it.
    QTest::newRow("size column: every file listed") << sizes << quint64(5 + 2000 + 3300000 + 1536);
    ListingOptions dates;
    // No size column is set here, but the lookup that gives the date gives the size too, so the
    // walk's sum is the same.
    dates.date = true;
    QTest::newRow("date column: looked up all the same") << dates << quint64(5 + 2000 + 3300000 + 1536);
    ListingOptions shallow = sizes;
    shallow.maxDepth = 1;
    QTest::newRow("depth limit: the files listed only") << shallow << quint64(5 + 2000);
    ListingOptions folders = sizes;
    folders.foldersOnly = true;
    QTest::newRow("folders only: no file") << folders << quint64(0);
    // The files are still listed, but with default options neither size nor date is looked up, so
    // the sum stays 0.
    QTest::newRow("no column: nothing looked up") << ListingOptions{} << quint64(0);
}

// The walk hands its sum of the listed files' sizes back as its result.
void TestListingLines::walkReturnsTheByteTotal()
{
    QFETCH(ListingOptions, options);
    QFETCH(quint64, total);
    TempTree tmp;
    QVERIFY(makeFixture(tmp.path));
    CollectingSink sink;
    const listing::WalkResult result = walkInto(tmp.path, options, {}, sink);
    // The sum is kept in two 64-bit halves; the fixture's few megabytes must leave the upper one
    // at 0.
    QCOMPARE(result.fileBytes.high, std::uint64_t(0));
    QCOMPARE(result.fileBytes.low, std::uint64_t(total));
}

// Each folder holds at most one file and one subfolder, and files come first, so the file system's
// order cannot change the result. Only the last extension goes (g.tar.gz becomes g.tar), and the
// folder d.x keeps its whole name.
void TestListingLines::defaultsUnchanged()
{
    TempTree tmp;
    QVERIFY(makeDir(tmp.path + "/d.x/e"));
    QVERIFY(makeFile(tmp.path + "/f.txt"));
    QVERIFY(makeFile(tmp.path + "/d.x/g.tar.gz"));
    QVERIFY(makeFile(tmp.path + "/d.x/e/README"));
    const ListingOptions defaults;
    QCOMPARE(defaults, ListingOptions{});
    QVERIFY(!defaults.markFolders && !defaults.treeLines && defaults.size == SizeColumn::None
            && !defaults.date && !defaults.counts && !defaults.summary);
    listing::ListingOutcome outcome;
    QCOMPARE(QByteArray::fromStdString(runJob(tmp.path, defaults, outcome)),
             QByteArray("\tf\n\td.x\n\t\tg.tar\n\t\te\n\t\t\tREADME\n"));
}

// A cancelled listing ends without totals, which would pass a part off as
// the whole.
void TestListingLines::summaryNotAfterCancel()
{
    TempTree tmp;
    // Twenty folders of ten files each. The same folder is asked for ten times, so makeDir has to
    // succeed on one that exists.
    for (int i = 0; i < 200; ++i) {
        const std::string folder = tmp.path + "/d" + std::to_string(i % 20);
        QVERIFY(makeDir(folder));
        QVERIFY(makeFile(folder + "/f" + std::to_string(i)));
    }
    ListingOptions o;
    o.summary = true;
    // The outcome expected below needs the walk to be unfinished when cancel() comes. Tiny batches
    // against 220 entries leave it far from its end.
    listing::ListingJob::Tuning tuning;
    tuning.maxBatches = 1;
    tuning.batchBytes = 16;
    listing::ListingJob job(listing::ListingRequest{tmp.path, o}, tuning);
    std::string text;
    std::string batch;
    // takeBatch gives false while no batch is ready. The first one taken proves that the listing
    // had begun before it was cancelled.
    while (!job.takeBatch(batch))
        std::this_thread::sleep_for(1ms);
    text += batch;
    job.cancel();
    // A cancelled job must still come to its end; batches that were already waiting may be added
    // to the text here.
    QVERIFY(drainJob(job, text, 60s));
    QCOMPARE(int(job.outcome()), int(listing::ListingOutcome::Cancelled));
    // No counts are asked for and the names are plain ASCII, so this word could come from the
    // summary alone.
    QVERIFY(text.find("フォルダー ") == std::string::npos);
}

// The unit changes at powers of 1024, and digits are cut, not rounded. One decimal is shown below
// ten, none from ten on: 10239 / 1024 is 9.999 and gives 9.9, while 10240 gives 10.
void TestListingLines::shortSize_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << "0 B";
    QTest::newRow("999") << quint64(999) << "999 B";
    QTest::newRow("just under a KB") << quint64(1023) << "1023 B";
    QTest::newRow("one KB") << quint64(1024) << "1.0 KB";
    QTest::newRow("cut, not rounded: 1.0996 KB") << quint64(1126) << "1.0 KB";
    QTest::newRow("1.2 KB") << quint64(1229) << "1.2 KB";
    QTest::newRow("9.999 KB") << quint64(10239) << "9.9 KB";
    QTest::newRow("ten KB: no decimal") << quint64(10240) << "10 KB";
    // 1048575 / 1024 is 1023.999: cutting keeps it at 1023 KB, where rounding would show 1024 KB.
    QTest::newRow("just under a MB") << quint64(1048575) << "1023 KB";
    QTest::newRow("one MB") << quint64(1048576) << "1.0 MB";
    QTest::newRow("34 MB") << quint64(34) * 1048576 + 1000 << "34 MB";
    // The parentheses keep the shift apart from the << that fills the row.
    QTest::newRow("one EB") << (quint64(1) << 60) << "1.0 EB";
    // 2^64 - 1 is just short of 16 times 2^60, so the cut gives 15.
    QTest::newRow("largest") << ~quint64(0) << "15 EB";
}

void TestListingLines::shortSize()
{
    QFETCH(quint64, size);
    QFETCH(QString, text);
    // The leading x shows that appendSize adds to the text it is given and does not replace it.
    std::string out = "x";
    listing::appendSize(out, size, SizeColumn::Short);
    QCOMPARE(QString::fromStdString(out), "x" + text);
    out.clear();
    listing::appendSize(out, size, SizeColumn::Bytes);
    QCOMPARE(QString::fromStdString(out), QString::number(size));
}

void TestListingLines::dateText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << QByteArray("UTC") << qint64(0) << "1970-01-01 00:00";
    QTest::newRow("end of the minute") << QByteArray("UTC") << qint64(59) << "1970-01-01 00:00";
    QTest::newRow("next minute") << QByteArray("UTC") << qint64(60) << "1970-01-01 00:01";
    // Times before 1970 must be rounded down to their minute; cutting towards zero would put -1
    // into 1970-01-01 00:00.
    QTest::newRow("before the epoch") << QByteArray("UTC") << qint64(-1) << "1969-12-31 23:59";
    // In a POSIX TZ text the sign counts westwards: JST-9 is nine hours ahead of UTC (03:04
    // becomes 12:04), and XST5 is five hours behind (22:04 the day before).
    QTest::newRow("local: nine hours east") << QByteArray("JST-9") << qint64(kStamp) << "2024-01-02 12:04";
    QTest::newRow("local: past midnight west") << QByteArray("XST5") << qint64(kStamp) << "2024-01-01 22:04";
    // INT64_MIN stands for a time that is not known; INT64_MAX is a time too far off for a
    // four-digit year. Both show as "?".
    QTest::newRow("unknown") << QByteArray("UTC") << qint64(INT64_MIN) << "?";
    QTest::newRow("out of range") << QByteArray("UTC") << qint64(INT64_MAX) << "?";
}

void TestListingLines::dateText()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    qputenv("TZ", zone);
    tzset();
    listing::DateText date;
    std::string out;
    date.append(out, seconds);
    // UTC comes back before the comparison, because QCOMPARE leaves the function when it fails and
    // would leave the row's zone set for the tests after it.
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(QString::fromStdString(out), text);
}

// The column against localtime's own minute, for times given in a row to one
// DateText, so that each time after the first may come from its cache: zones
// whose offset is not whole minutes (Monrovia until 1972: -0:44:30, Kolkata
// before 1942: +5:53:20), a DST change, and the far past and future.
void TestListingLines::dateTextInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QList<qint64>>("times");
    // 1969-05-30 12:00:00 UTC and the seconds around it.
    const qint64 t69 = -18619200;
    // At -0:44:30 the local time of t69 is 11:15:30, so local minutes change at t69 - 30, + 30 and
    // + 90, not at whole UTC minutes. The values lie on both sides of these edges: + 29 is still
    // 11:15, + 30 is 11:16.
    const QList<qint64> aroundT69 = {t69, t69 + 20, t69 + 29, t69 + 30, t69 + 31, t69 + 59, t69 + 60,
                                     t69 + 89, t69 + 90, t69 - 1, t69 - 30, t69 - 31};
    QTest::newRow("Monrovia 1969 (-0:44:30)") << QByteArray("Africa/Monrovia") << aroundT69;
    // 1972-01-07 00:44:30 UTC: Monrovia moved to UTC.
    const qint64 t72 = 63593070;
    // Up to t72 - 1 the clock shows 23:59 on January 6; at t72 it jumps to 00:44 on January 7. A
    // minute kept from before the change must not be used after it.
    QTest::newRow("Monrovia's change to UTC")
        << QByteArray("Africa/Monrovia") << QList<qint64>{t72 - 31, t72 - 30, t72 - 1, t72, t72 + 29, t72 + 30, t72 + 59};
    // 1900-06-01 UTC: Kolkata on local mean time of Madras (+5:21:10).
    QTest::newRow("Kolkata 1900")
        << QByteArray("Asia/Kolkata") << QList<qint64>{-2195769600, -2195769600 + 49, -2195769600 + 50, -2195769600 + 51};
    // 2024-03-31 01:00:00 UTC: Berlin from +1 to +2.
    const qint64 dst = 1711846800;
    // One second before the change it is 01:59 local, at the change 03:00: neighbouring seconds
    // whose texts lie more than an hour apart.
    QTest::newRow("Berlin's spring change")
        << QByteArray("Europe/Berlin") << QList<qint64>{dst - 61, dst - 60, dst - 1, dst, dst + 1, dst + 59, dst + 60};
    // kStamp is at second 5, so + 55 is the first second of the next minute. -1 and -60 share
    // 23:59, and -61 is already 23:58.
    QTest::newRow("UTC") << QByteArray("UTC") << QList<qint64>{0, 59, 60, -1, -60, -61, kStamp, kStamp + 55};
    // The times jump back from 2024 to 1969, so the kept minute has to give way to earlier times
    // as well as to later ones.
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << QList<qint64>{kStamp, kStamp + 54, kStamp + 55, t69, t69 + 59};
    QTest::newRow("Kolkata (+5:30)") << QByteArray("Asia/Kolkata") << QList<qint64>{kStamp, kStamp + 54, kStamp + 55};
    // Year 1 and year 9999 of the text's range, and beyond both.
    QTest::newRow("far past and future")
        << QByteArray("Africa/Monrovia")
        << QList<qint64>{-62135596800, -62135596800 + 59, 253402300799, 253402300740, 253402300800 + 86400,
                         -62167219200 - 86400, qint64(1) << 40, -(qint64(1) << 40), INT64_MAX, INT64_MIN + 1};
}

void TestListingLines::dateTextInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QList<qint64>, times);
    qputenv("TZ", zone);
    tzset();
    // One object for the whole row, made after the zone is set: a new one for each time would have
    // no earlier minute to reuse.
    listing::DateText date;
    QStringList got, want;
    for (const qint64 seconds : times) {
        std::string out;
        date.append(out, seconds);
        got << QString::fromStdString(out);
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        // The "?" stays when localtime_r fails or the year does not fit four digits, which is the
        // text expected of the column too. Otherwise snprintf writes the year and returns 4, so
        // strftime goes on right behind it.
        char text[64] = "?";
        // %Y would not pad years below 1000 to four digits, as the column does.
        if (localtime_r(&t, &local) && local.tm_year + 1900 >= 0 && local.tm_year + 1900 <= 9999)
            std::strftime(text + std::snprintf(text, 8, "%04d", local.tm_year + 1900), 32, "-%m-%d %H:%M", &local);
        want << QString::fromLatin1(text);
    }
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(got, want);
}

// Three sparse files of the largest size a file can have (2^63 - 1 bytes)
// hold more than 64 bits count: the summary and the JSON's total say the
// whole sum. Needs a file system that takes such a size (tmpfs does; ext4
// stops at 16 TiB).
void TestListingLines::totalBeyond64Bits_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    // One number in two forms: the JSON writes plain digits, the summaries group them. Divided by
    // 2^60 it is just under 24, hence 23 EB in the short form.
    const QString sum = QStringLiteral("27670116110564327421"); // 3 x (2^63 - 1)
    const QString groupedSum = QStringLiteral("27,670,116,110,564,327,421"); // as the summary writes it
    QTest::newRow("summary in bytes") << int(listing::ListingFormat::Lines) << int(SizeColumn::Bytes)
                                      << QStringLiteral("フォルダー 0、ファイル 3、合計 ") + groupedSum;
    QTest::newRow("summary, short") << int(listing::ListingFormat::Lines) << int(SizeColumn::Short)
                                    << QStringLiteral("フォルダー 0、ファイル 3、合計 23 EB");
    QTest::newRow("JSON total") << int(listing::ListingFormat::Json) << int(SizeColumn::Bytes)
                                << QStringLiteral("\"total_size\":") + sum + '}';
    QTest::newRow("Markdown summary") << int(listing::ListingFormat::Markdown) << int(SizeColumn::Bytes)
                                      << QStringLiteral("フォルダー 0、ファイル 3、合計 ") + groupedSum;
}

void TestListingLines::totalBeyond64Bits()
{
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(QString, expected);
    // /dev/shm is normally a tmpfs on Linux. The files are sparse and take up next to no memory
    // there.
    QTemporaryDir dir(QStringLiteral("/dev/shm/ramulet-total-XXXXXX"));
    if (!dir.isValid())
        QSKIP("no /dev/shm here");
    const std::string root = dir.path().toStdString();
    for (const char* name : {"/a", "/b", "/c"}) {
        if (!makeSizedFile(root + name, INT64_MAX))
            QSKIP("this file system does not take a file of 2^63 - 1 bytes");
    }
    ListingOptions o = byName();
    o.size = SizeColumn(size);
    o.summary = true;
    listing::ListingJob job(listing::ListingRequest{root, o, listing::ListingFormat(format)});
    std::string text;
    drainJob(job, text);
    // Only a part is looked for, since the text also holds the root and the three files; the whole
    // text is printed on failure.
    QVERIFY2(QString::fromStdString(text).contains(expected), text.c_str());
}

// Runs without a GUI application, so no display is needed. The moc file has to be included because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestListingLines)
#include "tst_listinglines.moc"
