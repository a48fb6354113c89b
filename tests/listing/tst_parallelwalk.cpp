// The walk with reader threads ahead of the writer gives exactly what the
// walk with one reader (its own thread) gives: the same lines, the same
// skipped folders, in the same order; within its descriptor and memory
// budgets; with the reason for every folder listed but not entered.

#include "CollectingSink.h"
#include "DisplayName.h"
#include "FixtureTree.h"
#include "FolderWalk.h"
#include "ReadAheadPool.h"
#include "Unprivileged.h"
#ifdef RAMULET_HAVE_SLOWFS
#include "FailingRead.h"
#include "SlowFs.h"
#endif

#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lines and skipped folders as one text, so that their order counts too.
struct TextSink : CollectingSink {
    TextSink() : CollectingSink(Text::Marked) {}
};

struct Options {
    bool withFiles = true;
    unsigned readers = 1;
    listing::NameOrder order = listing::NameOrder::Enumeration;
    std::vector<std::string> excludes;
    unsigned maxDepth = 0;
    std::size_t budgetBytes = 32u << 20;
    std::size_t budgetFolders = 4096;
    unsigned heldDescriptors = listing::kHeldFolderDescriptors;
    // The trees here are local and read from memory, where a walk would read
    // on its own thread throughout: the readers run from the start unless a
    // test asks otherwise.
    bool readersFromStart = true;
};

std::string walkText(const std::string& root, const Options& o, listing::WalkStats* stats = nullptr,
                     TextSink* use = nullptr)
{
    TextSink local;
    TextSink& sink = use ? *use : local;
    listing::ListingOptions options = unitOptions("\t");
    options.foldersOnly = !o.withFiles;
    options.order = o.order;
    options.excludes = o.excludes;
    options.maxDepth = o.maxDepth;
    listing::WalkRuntime runtime;
    runtime.readers = o.readers;
    runtime.readAheadFromStart = o.readersFromStart;
    runtime.readAheadBytes = o.budgetBytes;
    runtime.readAheadFolders = o.budgetFolders;
    runtime.heldDescriptors = o.heldDescriptors;
    const listing::WalkResult result = walkInto(root, options, runtime, sink);
    if (stats)
        *stats = result.stats;
    return sink.text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

void compareTexts(const std::string& actual, const std::string& expected)
{
    if (actual != expected) {
        const auto a = lines(actual), e = lines(expected);
        std::size_t i = 0;
        while (i < a.size() && i < e.size() && a[i] == e[i])
            ++i;
        qWarning("first difference at line %zu: actual '%s', expected '%s'", i,
                 i < a.size() ? a[i].c_str() : "<end>", i < e.size() ? e[i].c_str() : "<end>");
    }
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(actual == expected);
}

// The mixed tree of the walk's own tests, a deep chain and a wide level.
void buildFixtures(const std::string& root)
{
    buildMixedTree(root);
    std::string chain = root + "/chain";
    QVERIFY(makeDir(chain));
    for (int i = 0; i < 40; ++i) {
        QVERIFY(makeDir(chain + "/side"));
        QVERIFY(makeFile(chain + "/side/s"));
        chain += "/c" + std::to_string(i);
        QVERIFY(makeDir(chain));
    }
    QVERIFY(makeDir(root + "/wide"));
    for (int i = 0; i < 150; ++i) {
        QVERIFY(makeDir(root + "/wide/w" + std::to_string(i)));
        QVERIFY(makeFile(root + "/wide/w" + std::to_string(i) + "/x"));
    }
    QVERIFY(makeDir(root + "/odd\nname"));
    QVERIFY(makeFile(root + "/odd\nname/bad\xff"));
    QVERIFY(makeLink(".", root + "/dir0/self"));
    QVERIFY(makeLink("../..", root + "/dir1/sub/to-root"));
    QVERIFY(makeLink("../dir2", root + "/dir3/to-dir2"));
    QVERIFY(makeLink("missing", root + "/dangling"));
}

// A seeded random tree: folders of random width and depth, links to folders
// (ancestors among them, so loops), to files and to nothing, folders closed
// to others and folders readable but not searchable.
void buildRandomTree(const std::string& root, unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<std::string> folders{root};
    std::vector<std::string> closed;
    for (std::size_t at = 0; at < folders.size() && folders.size() < 400; ++at) {
        const std::string here = folders[at];
        const int files = pick(7);
        for (int i = 0; i < files; ++i)
            QVERIFY(makeFile(here + "/f" + std::to_string(pick(1000)) + (pick(3) ? ".txt" : "")));
        const int subs = at < 3 ? 4 : pick(4);
        for (int i = 0; i < subs; ++i) {
            const std::string sub = here + "/d" + std::to_string(i) + "-" + std::to_string(pick(100));
            QVERIFY(makeDir(sub));
            folders.push_back(sub);
        }
    }
    for (int i = 0; i < 30; ++i) {
        const std::string& from = folders[std::size_t(pick(int(folders.size())))];
        const std::string& to = folders[std::size_t(pick(int(folders.size())))];
        const std::string name = from + "/link" + std::to_string(i);
        switch (pick(3)) {
        case 0:
            ::symlink(to.c_str(), name.c_str());
            break;
        case 1:
            ::symlink((to + "/nothing-here").c_str(), name.c_str());
            break;
        default:
            ::symlink(root.c_str(), name.c_str()); // back to the root: a loop
            break;
        }
    }
    for (int i = 0; i < 12; ++i) {
        const std::string& f = folders[1 + std::size_t(pick(int(folders.size()) - 1))];
        ::chmod(f.c_str(), i % 3 == 0 ? 0444 : 0);
    }
}

void openUp(const std::string& path)
{
    // Closed folders are opened again so the temporary tree can go.
    removeTree(path);
}

} // namespace

class TestParallelWalk : public QObject {
    Q_OBJECT
private slots:
    void sameAsOneReader_data();
    void sameAsOneReader();
    void randomTreeSameAsOneReader_data();
    void randomTreeSameAsOneReader();
    void skippedReasons_data();
    void skippedReasons();
    void unreachableAgain();
    void descriptorBound();
    void memoryBound();
    void sinkThrows_data();
    void sinkThrows();
    void nameOrder_data();
    void nameOrder();
    void exclusions_data();
    void exclusions();
    void depthLimit_data();
    void depthLimit();
    void readersOnlyOnceReadsWait_data();
    void readersOnlyOnceReadsWait();
    void readFailsPartway_data();
    void readFailsPartway();
};

void TestParallelWalk::sameAsOneReader_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<unsigned>("readers");
    QTest::addColumn<int>("order");
    QTest::addColumn<unsigned>("held");
    for (const unsigned readers : {2u, 4u, 32u}) {
        for (const bool withFiles : {true, false}) {
            for (const int order : {0, 1}) {
                QTest::addRow("%s, %u readers, %s", withFiles ? "files and folders" : "folders only",
                              readers, order ? "name order" : "enumeration order")
                    << withFiles << readers << order << listing::kHeldFolderDescriptors;
            }
        }
    }
    // Few descriptors kept: folders let go and reached again level by level,
    // while readers keep reopened ones and let shallower ones go.
    for (const unsigned held : {0u, 3u}) {
        for (const int order : {0, 1}) {
            QTest::addRow("files and folders, 4 readers, %s, %u descriptors kept",
                          order ? "name order" : "enumeration order", held)
                << true << 4u << order << held;
        }
    }
}

void TestParallelWalk::sameAsOneReader()
{
    QFETCH(bool, withFiles);
    QFETCH(unsigned, readers);
    QFETCH(int, order);
    QFETCH(unsigned, held);
    TempTree tmp;
    buildFixtures(tmp.path);
    Options one;
    one.withFiles = withFiles;
    one.order = order ? listing::NameOrder::Natural : listing::NameOrder::Enumeration;
    Options many = one;
    many.readers = readers;
    many.heldDescriptors = held;
    const std::string expected = walkText(tmp.path, one);
    QVERIFY(lines(expected).size() > (withFiles ? 400u : 200u));
    for (int run = 0; run < 3; ++run) {
        listing::WalkStats stats;
        compareTexts(walkText(tmp.path, many, &stats), expected);
        QVERIFY(stats.readers >= 1);
        QVERIFY(stats.readers <= readers);
    }
}

void TestParallelWalk::randomTreeSameAsOneReader_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("withFiles");
    for (const unsigned seed : {1u, 7u, 2024u}) {
        QTest::addRow("seed %u, files and folders", seed) << seed << true;
        QTest::addRow("seed %u, folders only", seed) << seed << false;
    }
}

void TestParallelWalk::randomTreeSameAsOneReader()
{
    QFETCH(unsigned, seed);
    QFETCH(bool, withFiles);
    TempTree tmp;
    QVERIFY(::chmod(tmp.path.c_str(), 0755) == 0);
    const std::string root = tmp.path + "/r";
    QVERIFY(makeDir(root));
    buildRandomTree(root, seed);

    std::string text;
    const ChildRun run = runUnprivileged(root, [&] {
        Options one;
        one.withFiles = withFiles;
        const std::string expected = walkText(root, one);
        std::string report = expected;
        for (const unsigned readers : {2u, 5u, 32u}) {
            Options many = one;
            many.readers = readers;
            for (int i = 0; i < 3; ++i) {
                if (walkText(root, many) != expected)
                    report += "\nDIFFERENT with " + std::to_string(readers) + " readers";
            }
        }
        return report;
    }, text);
    openUp(root);
    if (run == ChildRun::Unreachable)
        QSKIP("the temporary folder cannot be reached without privileges");
    QVERIFY(run == ChildRun::Done);
    const std::size_t different = text.find("DIFFERENT");
    QVERIFY2(different == std::string::npos, text.substr(std::min(different, text.size())).c_str());
    // The tree really has loops and closed folders.
    QVERIFY(text.find(" " + std::to_string(int(listing::SkipReason::Loop)) + " 0\n") != std::string::npos);
    QVERIFY(text.find(" " + std::to_string(int(listing::SkipReason::AccessDenied)) + " ") != std::string::npos);
}

void TestParallelWalk::skippedReasons_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::newRow("one reader") << 1u;
    QTest::newRow("four readers") << 4u;
}

// Every folder listed but not entered comes right after its own line, with
// its path (the root as given, then the names) and why.
void TestParallelWalk::skippedReasons()
{
    QFETCH(unsigned, readers);
    TempTree tmp;
    const std::string root = tmp.path + "/top/";
    QVERIFY(makeDir(tmp.path + "/top"));
    QVERIFY(makeDir(root + "a"));
    QVERIFY(makeLink("..", root + "a/up"));
    QVERIFY(makeLink("loop-b", root + "a/loop-a"));
    QVERIFY(makeLink("loop-a", root + "a/loop-b"));
    QVERIFY(makeDir(root + "a/new\nline"));
    QVERIFY(makeLink("..", root + "a/new\nline/back"));
    Options o;
    o.readers = readers;
    const std::string text = walkText(root, o);
    const std::string loop = std::to_string(int(listing::SkipReason::Loop));
    QVERIFY2(text.find("\t\tup\n! " + root + "a/up " + loop + " 0\n") != std::string::npos, text.c_str());
    QVERIFY2(text.find("\t\t\tback\n! " + root + "a/new\u240Aline/back " + loop + " 0\n") != std::string::npos,
             text.c_str());
    // Links that go round in circles are not folders at all.
    QVERIFY(text.find("\t\tloop-a|\n") != std::string::npos);
}

// A folder whose descriptor was not kept is reached again by names, one
// level at a time, from the nearest folder that kept one (here none is kept:
// from the root); when something above it was renamed meanwhile, its next
// sub-folder is reported as unreachable.
void TestParallelWalk::unreachableAgain()
{
    TempTree tmp;
    const std::string root = tmp.path + "/r";
    QVERIFY(makeDir(root));
    std::string path = root;
    const int levels = int(listing::kHeldFolderDescriptors) + 6;
    for (int i = 0; i < levels; ++i) {
        path += "/l" + std::to_string(i);
        QVERIFY(makeDir(path));
    }
    QVERIFY(makeDir(path + "/a"));
    QVERIFY(makeFile(path + "/a/in-a"));
    QVERIFY(makeDir(path + "/b"));
    QVERIFY(makeFile(path + "/b/in-b"));
    // Renamed once "b" is written, before it is opened.
    std::string renamed = root;
    for (int i = 0; i < levels - 3; ++i)
        renamed += "/l" + std::to_string(i);
    TextSink sink;
    sink.onLine = [&](std::size_t) {
        if (sink.text.ends_with("\tb\n"))
            QVERIFY(::rename((renamed + "/l" + std::to_string(levels - 3)).c_str(),
                             (renamed + "/moved").c_str()) == 0);
    };
    Options o;
    o.order = listing::NameOrder::Natural;
    o.heldDescriptors = 0;
    const std::string text = walkText(root, o, nullptr, &sink);
    const std::string indent(std::size_t(levels + 1), '\t');
    std::string shownPath = root;
    for (int i = 0; i < levels; ++i)
        shownPath += "/l" + std::to_string(i);
    QVERIFY2(text.ends_with(indent + "a\n" + indent + "\tin-a|\n" + indent + "b\n! " + shownPath + "/b " +
                            std::to_string(int(listing::SkipReason::Unreachable)) + " 0\n"),
             text.c_str());
}

// Descriptors: at most kHeldFolderDescriptors kept by folders plus three per
// reader, however wide or deep the tree; all closed when the walk returns.
void TestParallelWalk::descriptorBound()
{
    TempTree tmp;
    const std::string root = tmp.path + "/t";
    QVERIFY(makeDir(root));
    // Deep (every level with a second sub-folder, so folders stay open for
    // their next one) and wide (many folders open for read-ahead at once).
    // Deeper than PATH_MAX too, so that folders not held are reached again
    // in pieces.
    {
        std::string name(100, 'd');
        int fd = ::open((root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(::mkdirat(fd, "deep", 0755) == 0);
        int next = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        for (int i = 0; i < 150; ++i) {
            QVERIFY(::mkdirat(fd, "other", 0755) == 0);
            QVERIFY(::mkdirat(fd, name.c_str(), 0755) == 0);
            next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
        }
        ::close(fd);
    }
    for (int i = 0; i < 100; ++i) {
        const std::string w = root + "/w" + std::to_string(i);
        QVERIFY(makeDir(w));
        QVERIFY(makeDir(w + "/a"));
        QVERIFY(makeDir(w + "/b"));
    }
    constexpr unsigned kReaders = 8;
    const int before = openDescriptors();
    int most = 0;
    TextSink sink;
    sink.onLine = [&](std::size_t) { most = std::max(most, openDescriptors()); };
    Options o;
    o.readers = kReaders;
    listing::WalkStats stats;
    const std::string got = walkText(root, o, &stats, &sink);
    Options one;
    compareTexts(got, walkText(root, one));
    QVERIFY(stats.peakHeldDescriptors <= listing::kHeldFolderDescriptors);
    QVERIFY2(most - before <= int(listing::kHeldFolderDescriptors + 3 * kReaders),
             qPrintable(QString::number(most - before)));
    // Readers may still be closing theirs for a moment after the walk.
    QTRY_COMPARE(openDescriptors(), before);
}

// The read-ahead stops taking up folders once its budget is used; it goes
// over by at most what the readers had already taken up.
void TestParallelWalk::memoryBound()
{
    TempTree tmp;
    const std::string root = tmp.path;
    for (int i = 0; i < 60; ++i) {
        const std::string d = root + "/d" + std::to_string(i);
        QVERIFY(makeDir(d));
        for (int j = 0; j < 40; ++j)
            QVERIFY(makeFile(d + "/a-rather-long-file-name-to-take-up-room-" + std::to_string(j)));
        QVERIFY(makeDir(d + "/s"));
    }
    constexpr unsigned kReaders = 4;
    struct Slow : TextSink {
        void entry(const listing::WalkEntry& entry) override
        {
            TextSink::entry(entry);
            if (lines.size() % 50 == 0)
                ::usleep(1000); // let the readers run ahead
        }
    };
    for (const auto& [bytes, folders] : {std::pair<std::size_t, std::size_t>{8 * 1024, 4096},
                                         std::pair<std::size_t, std::size_t>{1u << 20, 5}}) {
        Options o;
        o.readers = kReaders;
        o.budgetBytes = bytes;
        o.budgetFolders = folders;
        listing::WalkStats stats;
        Slow sink;
        const std::string got = walkText(root, o, &stats, &sink);
        compareTexts(got, walkText(root, Options{}));
        // One folder here holds under 4 KiB.
        QVERIFY2(stats.peakReadAheadBytes <= bytes + (kReaders + 1) * 4096,
                 qPrintable(QString::number(stats.peakReadAheadBytes)));
        QVERIFY2(stats.peakReadAheadFolders <= folders + kReaders + 1,
                 qPrintable(QString::number(stats.peakReadAheadFolders)));
    }
}

void TestParallelWalk::sinkThrows_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::newRow("one reader") << 1u;
    QTest::newRow("eight readers") << 8u;
}

// An exception out of the sink ends the walk there and reaches the caller;
// the readers stop and every descriptor is closed.
void TestParallelWalk::sinkThrows()
{
    QFETCH(unsigned, readers);
    TempTree tmp;
    buildFixtures(tmp.path);
    struct Throwing : TextSink {
        void entry(const listing::WalkEntry& entry) override
        {
            TextSink::entry(entry);
            if (lines.size() == 30)
                throw std::runtime_error("no room for more lines");
        }
    } sink;
    const int before = openDescriptors();
    const unsigned threadsBefore = listing::ReadAheadPool::liveReaderThreads();
    Options o;
    o.readers = readers;
    bool caught = false;
    try {
        walkText(tmp.path, o, nullptr, &sink);
    } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "no room for more lines";
    }
    QVERIFY(caught);
    QCOMPARE(sink.lines.size(), std::size_t(30));
    QVERIFY(walkText(tmp.path, Options{}).starts_with(sink.text));
    QTRY_COMPARE(openDescriptors(), before);
    QTRY_VERIFY(listing::ReadAheadPool::liveReaderThreads() <= threadsBefore);
}

void TestParallelWalk::nameOrder_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::addColumn<bool>("withFiles");
    for (const unsigned readers : {1u, 3u}) {
        QTest::addRow("%u readers, files and folders", readers) << readers << true;
        QTest::addRow("%u readers, folders only", readers) << readers << false;
    }
}

// Per folder: files in name order (digits by value, case ignored), then
// sub-folders in name order, each followed by what is below it.
void TestParallelWalk::nameOrder()
{
    QFETCH(unsigned, readers);
    QFETCH(bool, withFiles);
    TempTree tmp;
    const std::string root = tmp.path;
    for (const char* f : {"file10", "File2", "file1", "b", "A", "z9.txt", "z10.txt"})
        QVERIFY(makeFile(root + "/" + f));
    for (const char* d : {"Dir10", "dir9", "beta", "Alpha"})
        QVERIFY(makeDir(root + "/" + d));
    for (const char* f : {"x20", "x3", "X1"})
        QVERIFY(makeFile(root + "/dir9/" + f));
    QVERIFY(makeDir(root + "/dir9/sub2"));
    QVERIFY(makeDir(root + "/dir9/sub10"));
    Options o;
    o.readers = readers;
    o.withFiles = withFiles;
    o.order = listing::NameOrder::Natural;
    const std::string files = withFiles ? "\tA|\n\tb|\n\tfile1|\n\tFile2|\n\tfile10|\n\tz9.txt|\n\tz10.txt|\n" : "";
    const std::string inDir9 = withFiles ? "\t\tX1|\n\t\tx3|\n\t\tx20|\n" : "";
    QCOMPARE(walkText(root, o), files + "\tAlpha\n\tbeta\n\tdir9\n" + inDir9 +
                                    "\t\tsub2\n\t\tsub10\n\tDir10\n");
}

void TestParallelWalk::exclusions_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("expected");
    for (const unsigned readers : {1u, 3u}) {
        const QString r = QString::number(readers);
        QTest::newRow(qPrintable(r + " readers, folder not entered"))
            << readers << true << QStringList{"node_modules"}
            << QStringList{"\tThumbs.db|", "\t.git", "\t\tconfig|", "\tsrc", "\t\tmain.c|", "\t\ttmp.tmp|"};
        QTest::newRow(qPrintable(r + " readers, file patterns"))
            << readers << true << QStringList{"*.tmp", "Thumbs.db"}
            << QStringList{"\t.git", "\t\tconfig|", "\tnode_modules", "\t\tpkg", "\t\t\tindex.js|", "\tsrc",
                           "\t\tmain.c|"};
        QTest::newRow(qPrintable(r + " readers, dot names"))
            << readers << true << QStringList{".*"}
            << QStringList{"\tThumbs.db|", "\tnode_modules", "\t\tpkg", "\t\t\tindex.js|", "\tsrc", "\t\tmain.c|",
                           "\t\ttmp.tmp|"};
        QTest::newRow(qPrintable(r + " readers, names only, never paths"))
            << readers << false << QStringList{"src/*", "pkg"}
            << QStringList{"\t.git", "\tnode_modules", "\tsrc"};
    }
}

void TestParallelWalk::exclusions()
{
    QFETCH(unsigned, readers);
    QFETCH(bool, withFiles);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, expected);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/Thumbs.db"));
    QVERIFY(makeDir(root + "/.git"));
    QVERIFY(makeFile(root + "/.git/config"));
    QVERIFY(makeDir(root + "/node_modules"));
    QVERIFY(makeDir(root + "/node_modules/pkg"));
    QVERIFY(makeFile(root + "/node_modules/pkg/index.js"));
    QVERIFY(makeDir(root + "/src"));
    QVERIFY(makeFile(root + "/src/main.c"));
    QVERIFY(makeFile(root + "/src/tmp.tmp"));
    Options o;
    o.readers = readers;
    o.withFiles = withFiles;
    o.order = listing::NameOrder::Natural; // a fixed order to compare against
    for (const QString& p : patterns)
        o.excludes.push_back(p.toStdString());
    std::string want;
    for (const QString& l : expected)
        want += l.toStdString() + "\n";
    QCOMPARE(walkText(root, o), want);
}

void TestParallelWalk::depthLimit_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<unsigned>("depth");
    QTest::addColumn<QString>("expected");
    const QString all = "\tf1|\n\ta\n\t\tf2|\n\t\tb\n\t\t\tf3|\n\t\t\tc\n\t\t\t\tf4|\n";
    for (const unsigned readers : {1u, 3u}) {
        const QString r = QString::number(readers);
        QTest::newRow(qPrintable(r + " readers, no limit")) << readers << true << 0u << all;
        QTest::newRow(qPrintable(r + " readers, 1")) << readers << true << 1u << QString("\tf1|\n\ta\n");
        QTest::newRow(qPrintable(r + " readers, 2")) << readers << true << 2u
                                                      << QString("\tf1|\n\ta\n\t\tf2|\n\t\tb\n");
        QTest::newRow(qPrintable(r + " readers, 4")) << readers << true << 4u << all;
        QTest::newRow(qPrintable(r + " readers, 9")) << readers << true << 9u << all;
        QTest::newRow(qPrintable(r + " readers, folders only, 2")) << readers << false << 2u
                                                                    << QString("\ta\n\t\tb\n");
    }
}

// N levels below the root are listed; folders on level N are listed but not
// entered, and not reported as skipped.
void TestParallelWalk::depthLimit()
{
    QFETCH(unsigned, readers);
    QFETCH(bool, withFiles);
    QFETCH(unsigned, depth);
    QFETCH(QString, expected);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/f1"));
    QVERIFY(makeDir(root + "/a"));
    QVERIFY(makeFile(root + "/a/f2"));
    QVERIFY(makeDir(root + "/a/b"));
    QVERIFY(makeFile(root + "/a/b/f3"));
    QVERIFY(makeDir(root + "/a/b/c"));
    QVERIFY(makeFile(root + "/a/b/c/f4"));
    Options o;
    o.readers = readers;
    o.withFiles = withFiles;
    o.maxDepth = depth;
    QCOMPARE(QString::fromStdString(walkText(root, o)), expected);
}

void TestParallelWalk::readersOnlyOnceReadsWait_data()
{
    QTest::addColumn<bool>("overShare");
    QTest::newRow("local tree, read from memory") << false;
    QTest::newRow("share, every read waits") << true;
}

// A walk allowed many readers reads on its own thread while reads come from
// memory, and hands reading to reader threads once reads wait; the lines
// are the same either way.
void TestParallelWalk::readersOnlyOnceReadsWait()
{
    QFETCH(bool, overShare);
    TempTree tmp;
    const std::string source = tmp.path + "/source";
    QVERIFY(makeDir(source));
    buildMixedTree(source);
    Options one;
    const std::string expected = walkText(source, one);
    // Read once more, so that every folder is in memory.
    QCOMPARE(walkText(source, one), expected);

    Options many;
    many.readers = 32;
    many.readersFromStart = false;
    listing::WalkStats stats;
    if (!overShare) {
        QCOMPARE(walkText(source, many, &stats), expected);
        QCOMPARE(stats.readers, 0u);
        return;
    }
#ifdef RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    SlowFs share(source, {.delayMs = 0});
    QVERIFY2(share.ok(), share.error().c_str());
    QCOMPARE(walkText(share.mountPoint(), many, &stats), expected);
    QVERIFY(stats.readers >= 1);
#else
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
#endif
}

void TestParallelWalk::readFailsPartway_data()
{
#ifdef RAMULET_HAVE_SLOWFS
    failing_read::addRows();
#endif
}

// A folder whose read fails partway is listed with what was read, and
// reported as incomplete with the system's reason, right after its line;
// the walk goes on with its siblings.
void TestParallelWalk::readFailsPartway()
{
#ifdef RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    const failing_read::Share share;
    QVERIFY2(share.ok(), share.error().c_str());

    // Read by the walk's own thread, then by reader threads.
    for (const unsigned readers : {1u, 32u}) {
        Options o;
        o.readers = readers;
        const std::string text = walkText(share.root(), o);
        const std::string report = "\tbroken\n! " + share.root() + "/broken " +
            std::to_string(int(listing::SkipReason::Incomplete)) + " " + std::to_string(share.errorNumber()) + "\n";
        QVERIFY2(text.find(report) != std::string::npos, text.substr(0, 2000).c_str());
        QVERIFY2(failing_read::brokenFilesAsExpected(text, share.afterSome()),
                 std::to_string(failing_read::brokenFilesIn(text)).c_str());
        QVERIFY(text.find("\tgood\n\t\tfile|\n") != std::string::npos);
        QVERIFY(text.starts_with("\tlast|\n"));
        // Nothing else is reported.
        QCOMPARE(std::count(text.begin(), text.end(), '!'), 1);
    }
#else
    QSKIP("the slow share stand-in (tests/support/SlowFs.h) is not in this tree");
#endif
}

QTEST_GUILESS_MAIN(TestParallelWalk)
#include "tst_parallelwalk.moc"
