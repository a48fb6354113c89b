// The order of a folder's entries (by name, size or date, turned round,
// folders first), the file limit's line in place of a crowded folder's
// contents, and the date column's forms: option sets over one fixture tree
// against the expected lines, through the listing job as every door runs
// it and through the walk with one reader and with many reading ahead.
// Times are shown in UTC here (TZ is set before anything reads it).

#include "CollectingSink.h"
#include "ColumnText.h"
#include "FixtureTree.h"
#include "JobDrain.h"
#include "ListingJob.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using listing::ListingFormat;
using listing::ListingOptions;
using listing::NameOrder;
using listing::TimeStyle;

// 2024-01-02 03:04:05 UTC, and seconds after it.
constexpr std::time_t kStamp = 1704164645;

// Makes a file or folder and gives it its time. The size is ignored for a folder. Called on a
// folder that is already there, it just sets the time, provided that makeDir accepts an existing
// one.
bool makeEntry(const std::string& path, off_t size, std::time_t at, bool folder = false)
{
    if (folder) {
        if (!makeDir(path))
            return false;
    } else {
        // A file left from before is emptied, then ftruncate sets its length without writing any
        // data.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, size) != 0 || ::close(fd) != 0)
            return false;
    }
    // Access and modification time are the same. This comes last because creating or resizing the
    // file would set its time to now.
    const timespec times[2] = {{at, 0}, {at, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// root: a.bin (500 B, +20 s), b.txt (10 B, +30 s), c.txt and d.txt (100 B,
// +10 s: a tie both ways), big/ (f1 … f7, empty, +0 s; the folder +5 s),
// sub/ (x, 7 B; the folder +40 s). The root holds 6 entries, big 7. Of
// the folders' own sizes big's is never below sub's (the same on disks
// that give every folder a block, larger where the size grows with the
// entries), so big comes first by size either way.
bool makeFixture(const std::string& root)
{
    if (!makeDir(root + "/big") || !makeDir(root + "/sub"))
        return false;
    // Seven empty files with equal times: by size and by date they are all ties, so their order
    // rests on the names alone.
    for (int i = 1; i <= 7; ++i)
        if (!makeEntry(root + "/big/f" + std::to_string(i), 0, kStamp))
            return false;
    // The order matters: && runs from left to right, and adding x to sub changes that folder's
    // time. big and sub are therefore stamped at the end, after all they hold is in place.
    return makeEntry(root + "/a.bin", 500, kStamp + 20) && makeEntry(root + "/b.txt", 10, kStamp + 30)
        && makeEntry(root + "/c.txt", 100, kStamp + 10) && makeEntry(root + "/d.txt", 100, kStamp + 10)
        && makeEntry(root + "/sub/x", 7, kStamp) && makeEntry(root + "/big", 0, kStamp + 5, true)
        && makeEntry(root + "/sub", 0, kStamp + 40, true);
}

// Extensions stay on, so that the expected lines show the full names; what is not set here keeps
// its default.
ListingOptions with(NameOrder order, bool reverse = false, bool foldersFirst = false)
{
    ListingOptions o;
    o.order = order;
    o.reverse = reverse;
    o.foldersFirst = foldersFirst;
    o.stripExtensions = false;
    return o;
}

// The job's whole output below the root line (for the lines), with one
// reader, the walk's own thread.
std::string runJob(const std::string& root, const ListingOptions& options,
                   ListingFormat format = ListingFormat::Lines)
{
    listing::ListingJob::Tuning tuning;
    tuning.readers = 1;
    listing::ListingJob job(listing::ListingRequest{root, options, format}, tuning);
    std::string text;
    // A text that no row expects: a listing that ran out of time fails the comparison even if what
    // it gave so far looks right.
    if (!drainJob(job, text, 60s))
        return "(still running)";
    // The other formats are returned whole. If the first line is not the root, nothing is cut, and
    // the comparison with the expected lines fails.
    if (format == ListingFormat::Lines && text.starts_with(root + "\n"))
        text.erase(0, root.size() + 1);
    return text;
}

// Each line gets a newline, the last one too; an empty list gives no bytes at all, not a lone
// newline.
QByteArray joined(const QStringList& lines)
{
    return lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8();
}

// Written with one tab, as if big were the root; indented() moves them one level down, under the
// line of big.
const QStringList kBigFiles = {"\tf1", "\tf2", "\tf3", "\tf4", "\tf5", "\tf6", "\tf7"};

QStringList indented(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        out << '\t' + line;
    return out;
}

// Works on its own copy, so kBigFiles can be passed without being changed.
QStringList reversed(QStringList lines)
{
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace

// Needed for the ListingOptions column of the tables; it stands outside the unnamed namespace
// because it specialises a Qt template.
Q_DECLARE_METATYPE(listing::ListingOptions)

class TestOrderAndLimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void reverseOfTheEnumeration();
    void formats_data();
    void formats();
    void timeStyles_data();
    void timeStyles();
};

void TestOrderAndLimits::initTestCase()
{
    // tzset makes the C library take up the new TZ; the expected dates below are written for UTC.
    qputenv("TZ", "UTC");
    tzset();
}

void TestOrderAndLimits::lines_data()
{
    QTest::addColumn<ListingOptions>("options");
    QTest::addColumn<QByteArray>("expected");

    // Each folder's line is kept together with its contents, because the contents move with the
    // folder when the order changes.
    const QStringList big = QStringList{"\tbig"} + indented(kBigFiles);
    const QStringList sub = {"\tsub", "\t\tx"};
    QTest::newRow("by name") << with(NameOrder::Natural)
                             << joined(QStringList{"\ta.bin", "\tb.txt", "\tc.txt", "\td.txt"} + big + sub);
    // 500, then the tie of 100 with c before d, then 10. Files and folders are ordered apart, so
    // big and sub stay behind b.txt although their own sizes may be larger.
    QTest::newRow("by size: biggest first, ties by name")
        << with(NameOrder::Size) << joined(QStringList{"\ta.bin", "\tc.txt", "\td.txt", "\tb.txt"} + big + sub);
    // The whole order is turned, ties included: d.txt now comes before c.txt, and f7 to f1 run
    // backwards though all are empty. The files still stand before the folders.
    QTest::newRow("by size, reversed: ties too")
        << with(NameOrder::Size, true)
        << joined(QStringList{"\tb.txt", "\td.txt", "\tc.txt", "\ta.bin"} + sub + QStringList{"\tbig"}
                  + indented(reversed(kBigFiles)));
    // b.txt is at +30 s, a.bin at +20 and the tie at +10. sub (+40) comes before big (+5) by the
    // folders' own times; the files inside both are all at +0.
    QTest::newRow("by date: newest first, a folder by its own time")
        << with(NameOrder::Date) << joined(QStringList{"\tb.txt", "\ta.bin", "\tc.txt", "\td.txt"} + sub + big);
    QTest::newRow("by name, reversed")
        << with(NameOrder::Natural, true)
        << joined(QStringList{"\td.txt", "\tc.txt", "\tb.txt", "\ta.bin"} + sub + QStringList{"\tbig"}
                  + indented(reversed(kBigFiles)));
    QTest::newRow("folders first")
        << with(NameOrder::Natural, false, true)
        << joined(big + sub + QStringList{"\ta.bin", "\tb.txt", "\tc.txt", "\td.txt"});
    // reverse turns the order within the folders and within the files but leaves the folders in
    // front: big (+5) and sub (+40), then d, c (+10), a (+20) and b (+30).
    QTest::newRow("folders first by date, reversed")
        << with(NameOrder::Date, true, true)
        << joined(QStringList{"\tbig"} + indented(reversed(kBigFiles)) + sub
                  + QStringList{"\td.txt", "\tc.txt", "\ta.bin", "\tb.txt"});
    // The corner must go to the entry written last. Files follow sub here, so sub gets "├── " and
    // its contents keep the vertical line.
    ListingOptions tree = with(NameOrder::Natural, false, true);
    tree.treeLines = true;
    QTest::newRow("folders first, tree lines: the last file is the corner")
        << tree
        << joined({"├── big", "│   ├── f1", "│   ├── f2", "│   ├── f3", "│   ├── f4", "│   ├── f5", "│   ├── f6",
                   "│   └── f7", "├── sub", "│   └── x", "├── a.bin", "├── b.txt", "├── c.txt", "└── d.txt"});
    // The files that would follow are not listed, so the corner moves back to sub.
    ListingOptions foldersOnly = with(NameOrder::Size, false, true);
    foldersOnly.foldersOnly = true;
    foldersOnly.treeLines = true;
    QTest::newRow("folders first, folders only: the last folder is the corner")
        << foldersOnly << joined({"├── big", "└── sub"});
    // Folders are sorted by their own size but their size cell stays empty, which leaves just the
    // tab after the name.
    ListingOptions sized = with(NameOrder::Size);
    sized.size = listing::SizeColumn::Bytes;
    sized.maxDepth = 1;
    QTest::newRow("by size with its column, depth 1")
        << sized << joined({"\ta.bin\t500", "\tc.txt\t100", "\td.txt\t100", "\tb.txt\t10", "\tbig\t", "\tsub\t"});

    // The limit is compared for each folder by itself: the root's 6 entries are not more than 6,
    // big's 7 are. The line takes the place of the contents, at the depth they would have had.
    ListingOptions limit = with(NameOrder::Natural);
    limit.fileLimit = 6;
    QTest::newRow("file limit 6: big's 7 entries give way to one line")
        << limit
        << joined({"\ta.bin", "\tb.txt", "\tc.txt", "\td.txt", "\tbig", QStringLiteral("\t\t…（7 件、省略）"), "\tsub",
                   "\t\tx"});
    limit.fileLimit = 7;
    QTest::newRow("file limit 7: as many as it holds is not more")
        << limit << joined(QStringList{"\ta.bin", "\tb.txt", "\tc.txt", "\td.txt"} + big + sub);
    // The root's 6 entries exceed 5, so one line stands for the whole listing, and big and sub are
    // not even named.
    limit.fileLimit = 5;
    QTest::newRow("file limit 5: the root too")
        << limit << joined({QStringLiteral("\t…（6 件、省略）")});
    // big still counts its 7 files behind its name, but the summary has only the 5 that were
    // listed: a.bin, b.txt, c.txt, d.txt and x. The omission line closes its folder and so takes
    // the corner.
    ListingOptions counted = with(NameOrder::Natural, false, true);
    counted.fileLimit = 6;
    counted.treeLines = true;
    counted.counts = true;
    counted.summary = true;
    QTest::newRow("file limit with tree lines, counts and summary: the omitted are not counted")
        << counted
        << joined({QStringLiteral("├── big (ファイル 7、フォルダー 0)"), QStringLiteral("│   └── …（7 件、省略）"),
                   QStringLiteral("├── sub (ファイル 1、フォルダー 0)"), "│   └── x", "├── a.bin", "├── b.txt",
                   "├── c.txt", "└── d.txt", QStringLiteral("フォルダー 2、ファイル 5")});
    // Excluded entries do not count towards the limit: without the three .txt files the root holds
    // 3, which is within 5. big would be over it, but at depth 1 it is not read and gets no line.
    ListingOptions excluded = limit;
    excluded.fileLimit = 5;
    excluded.excludes = {"*.txt"};
    excluded.maxDepth = 1;
    QTest::newRow("file limit after exclusions; none past the depth limit")
        << excluded << joined({"\ta.bin", "\tbig", "\tsub"});

    // kStamp ends in second 5, so the offsets can be read from the text: b.txt at +30 shows 35,
    // and sub at +40 shows 45.
    ListingOptions dated = with(NameOrder::Date);
    dated.date = true;
    dated.timeStyle = TimeStyle::Second;
    dated.maxDepth = 1;
    QTest::newRow("date to the second")
        << dated
        << joined({"\tb.txt\t2024-01-02 03:04:35", "\ta.bin\t2024-01-02 03:04:25", "\tc.txt\t2024-01-02 03:04:15",
                   "\td.txt\t2024-01-02 03:04:15", "\tsub\t2024-01-02 03:04:45", "\tbig\t2024-01-02 03:04:10"});
    // Oldest first also turns the tie round, d.txt before c.txt. UTC is written as +00:00, not as
    // Z.
    dated.timeStyle = TimeStyle::Iso;
    dated.reverse = true;
    QTest::newRow("date in ISO 8601, oldest first")
        << dated
        << joined({"\td.txt\t2024-01-02T03:04:15+00:00", "\tc.txt\t2024-01-02T03:04:15+00:00",
                   "\ta.bin\t2024-01-02T03:04:25+00:00", "\tb.txt\t2024-01-02T03:04:35+00:00",
                   "\tbig\t2024-01-02T03:04:10+00:00", "\tsub\t2024-01-02T03:04:45+00:00"});
}

// The same rows check the job first and then the walk alone, so a difference shows whether the
// number of readers changes the order.
void TestOrderAndLimits::lines()
{
    QFETCH(ListingOptions, options);
    QFETCH(QByteArray, expected);
    TempTree tmp;
    QVERIFY(makeFixture(tmp.path));
    QCOMPARE(QString::fromStdString(runJob(tmp.path, options)), QString::fromUtf8(expected));

    // The walk with one reader, and with many reading ahead from the start
    // (a share's way), the sizes and dates looked up on their threads.
    for (const unsigned readers : {1u, 8u}) {
        listing::WalkRuntime runtime;
        runtime.readers = readers;
        runtime.readAheadFromStart = readers > 1;
        CollectingSink sink;
        const listing::WalkStats stats = walkInto(tmp.path, options, runtime, sink).stats;
        // stats.readers has to be 0 for one reader, as the walk then reads on its own thread, and
        // above 0 for eight; otherwise both rounds would test the same path.
        QCOMPARE(stats.readers > 0, readers > 1);
        // The walk hands on entries only: the summary is the job's end.
        const QByteArray body =
            options.summary ? expected.left(expected.lastIndexOf('\n', expected.size() - 2) + 1) : expected;
        // For a summary, body is the expected text without its last line. The search from size - 2
        // passes over the closing newline: in "a\nS\n" (4 bytes) it starts at 2, finds 1 and keeps
        // the first 2 bytes, "a\n".
        QCOMPARE(QString::fromStdString(sink.text), QString::fromUtf8(body));
    }
}

// Turned round, the file system's own order reads backwards, folder by
// folder.
void TestOrderAndLimits::reverseOfTheEnumeration()
{
    // The file system's order is not known beforehand, so the forward run serves as the measure
    // for the backward one.
    TempTree tmp;
    QVERIFY(makeFixture(tmp.path));
    ListingOptions forward = with(NameOrder::Enumeration);
    forward.foldersOnly = false;
    forward.maxDepth = 1;
    ListingOptions backward = forward;
    backward.reverse = true;
    // Skipping empty parts drops the piece after the final newline, which would otherwise shift
    // the positions once reversed.
    const QStringList there = QString::fromStdString(runJob(tmp.path, forward)).split('\n', Qt::SkipEmptyParts);
    const QStringList back = QString::fromStdString(runJob(tmp.path, backward)).split('\n', Qt::SkipEmptyParts);
    // Files first either way: the four files, then the two folders.
    QCOMPARE(back.mid(0, 4), reversed(there.mid(0, 4)));
    // Without a length, mid(4) takes all the rest, so a line too many in one of the runs fails
    // here as well.
    QCOMPARE(back.mid(4), reversed(there.mid(4)));
}

// Whole outputs are not compared here: each row names pieces that must be in the text and pieces
// that must not.
void TestOrderAndLimits::formats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<ListingOptions>("options");
    QTest::addColumn<QStringList>("holds"); // texts the output holds
    QTest::addColumn<QStringList>("lacks"); // and does not

    ListingOptions limit = with(NameOrder::Natural);
    limit.fileLimit = 6;
    // big carries the number 7 where its children would be, and the totals leave those 7 out: 5
    // files remain.
    QTest::newRow("JSON: omitted instead of children")
        << int(ListingFormat::Json) << limit
        << QStringList{"{\"name\":\"big\",\"kind\":\"folder\",\"omitted\":7},{\"name\":\"sub\"",
                       "\"total_folders\":2,\"total_files\":5"}
        << QStringList{"f1"};
    // Each row gets the tenth column once the limit is set: big's ends in 7, and the others leave
    // it empty, as /sub/x shows.
    QTest::newRow("CSV: a last column omitted")
        << int(ListingFormat::Csv) << limit
        << QStringList{"path,name,shown_name,name_bytes,kind,depth,size,modified,skipped,omitted\r\n",
                       "/big,big,,,folder,1,,,,7\r\n", "/sub/x,x,,,file,2,,,,\r\n"}
        << QStringList{"f1"};
    QTest::newRow("CSV: no omitted column without the limit")
        << int(ListingFormat::Csv) << with(NameOrder::Natural)
        << QStringList{"path,name,shown_name,name_bytes,kind,depth,size,modified,skipped\r\n",
                       "/big/f1,f1,,,file,2,,,\r\n"}
        << QStringList{"omitted"};
    QTest::newRow("Markdown: the line as an item")
        << int(ListingFormat::Markdown) << limit
        << QStringList{"- **big/**\n  - …（7 件、省略）\n- **sub/**\n"} << QStringList{"f1"};
    QTest::newRow("HTML: the line beside the folder's row")
        << int(ListingFormat::Html) << limit << QStringList{"\"o\":[[5,\"…（7 件、省略）\"]]"} << QStringList{"f1"};
    // Sorting by size without a size column: the CSV row leaves its size cell empty, while the
    // JSON row below expects 500.
    ListingOptions iso = with(NameOrder::Size);
    iso.date = true;
    iso.timeStyle = TimeStyle::Iso;
    QTest::newRow("CSV: ISO dates")
        << int(ListingFormat::Csv) << iso << QStringList{"/a.bin,a.bin,,,file,1,,2024-01-02T03:04:25+00:00,\r\n"}
        << QStringList{"03:04,"};
    // kStamp + 20 is a.bin's time. No text starting with "2024-" may appear, although the options
    // ask for ISO dates.
    QTest::newRow("JSON: seconds since 1970 whatever the style")
        << int(ListingFormat::Json) << iso
        // (In size order the size it went by is recorded too, for a read-back.)
        << QStringList{"{\"name\":\"a.bin\",\"kind\":\"file\",\"size\":500,\"modified\":" + QString::number(kStamp + 20) + "}"}
        << QStringList{"2024-"};
    QTest::newRow("HTML: seconds and offsets")
        << int(ListingFormat::Html) << iso << QStringList{",\"time\":\"iso\"", ",\"z\":[0,0,"} << QStringList{};
}

void TestOrderAndLimits::formats()
{
    QFETCH(int, format);
    QFETCH(ListingOptions, options);
    QFETCH(QStringList, holds);
    QFETCH(QStringList, lacks);
    TempTree tmp;
    QVERIFY(makeFixture(tmp.path));
    const QString text = QString::fromStdString(runJob(tmp.path, options, ListingFormat(format)));
    // The failure message holds at most 3000 characters of the output, enough to see its start
    // without flooding the log.
    for (const QString& part : holds)
        QVERIFY2(text.contains(part), qPrintable(part + "\n in \n" + text.left(3000)));
    for (const QString& part : lacks)
        QVERIFY2(!text.contains(part), qPrintable(part));
}

void TestOrderAndLimits::timeStyles_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");
    const qint64 at = kStamp;
    QTest::newRow("minute, as always") << QByteArray("UTC") << at << int(TimeStyle::Minute) << "2024-01-02 03:04";
    QTest::newRow("second") << QByteArray("UTC") << at << int(TimeStyle::Second) << "2024-01-02 03:04:05";
    // Second 5 plus 54 is 59, the last second of the same minute, so the minute must not move on.
    QTest::newRow("second at a minute's end")
        << QByteArray("UTC") << at + 54 << int(TimeStyle::Second) << "2024-01-02 03:04:59";
    QTest::newRow("iso in UTC") << QByteArray("UTC") << at << int(TimeStyle::Iso) << "2024-01-02T03:04:05+00:00";
    QTest::newRow("iso nine hours east")
        << QByteArray("JST-9") << at << int(TimeStyle::Iso) << "2024-01-02T12:04:05+09:00";
    // Five hours before 03:04 falls on January 1, so the day changes together with the hour, and
    // the offset carries a minus.
    QTest::newRow("iso west, the day before")
        << QByteArray("XST5") << at << int(TimeStyle::Iso) << "2024-01-01T22:04:05-05:00";
    // The time is 1969-01-01 00:00:00 UTC; 44 minutes 30 seconds earlier is 23:15:30 on the last
    // day of 1968. The offset is written with its seconds, since hours and minutes alone would not
    // lead back to the same time.
    QTest::newRow("iso, an offset of minutes and seconds (Monrovia 1969)")
        << QByteArray("Africa/Monrovia") << qint64(-31536000) << int(TimeStyle::Iso) << "1968-12-31T23:15:30-00:44:30";
    QTest::newRow("iso, a zone of half hours")
        << QByteArray("Asia/Kolkata") << at << int(TimeStyle::Iso) << "2024-01-02T08:34:05+05:30";
    // Times that cannot be shown give a bare "?", with no seconds or offset, whatever the style.
    QTest::newRow("unknown") << QByteArray("UTC") << qint64(INT64_MIN) << int(TimeStyle::Iso) << "?";
    QTest::newRow("out of range") << QByteArray("UTC") << qint64(INT64_MAX) << int(TimeStyle::Second) << "?";
}

void TestOrderAndLimits::timeStyles()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(int, style);
    QFETCH(QString, expected);
    qputenv("TZ", zone);
    tzset();
    // Made after the zone is set and used for both calls below, so that the second can draw on
    // what the first left behind.
    listing::DateText date{TimeStyle(style)};
    std::string text;
    date.append(text, seconds);
    // Twice: the second comes from the kept minute.
    std::string again;
    date.append(again, seconds);
    // Set back before the comparisons, as a failing QCOMPARE returns at once and the next row or
    // test would start in this zone.
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(QString::fromStdString(text), expected);
    // A text built from the kept minute must still carry the right seconds and offset, not just
    // the date and the minute.
    QCOMPARE(QString::fromStdString(again), expected);
}

QTEST_GUILESS_MAIN(TestOrderAndLimits)
#include "tst_orderandlimits.moc"
