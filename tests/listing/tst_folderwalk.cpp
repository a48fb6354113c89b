#include "CollectingSink.h"
#include "DisplayName.h"
#include "FolderWalk.h"
#include "FixtureTree.h"
#include "Unprivileged.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Lines = std::vector<std::string>;

namespace {

// ---------------------------------------------------------------- fixtures

// Every entry of a folder in the order the file system gives them.
std::vector<std::string> enumerationOrder(int fd)
{
    std::vector<std::string> names;
    // The stream works on a duplicate, so closedir leaves the caller's descriptor open for the
    // fstatat and openat calls that follow. A duplicate shares its read position with the
    // original, hence the rewind before reading.
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir)
        return names;
    ::rewinddir(dir);
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

std::string repeat(const std::string& unit, int times)
{
    // Level 0 or an empty unit gives an empty string.
    std::string s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

std::string shown(const std::string& raw)
{
    // Uses the library's own conversion, so a comparison made through this helper checks which
    // lines appear and where, not how odd characters are shown. oddNames covers that with text
    // written out by hand.
    std::string out;
    listing::appendDisplayName(out, raw);
    return out;
}

// The listing as the walk must write it, worked out the slow, obvious way
// (recursion, two passes per folder, one descriptor per level). Only for
// trees without link cycles.
void expectedListing(int fd, int level, const std::string& unit, bool withFiles, Lines& out)
{
    // Folders are held back until the files of this level are written. That gives the order the
    // walk must keep: files first, then each folder's line with its whole subtree straight after
    // it.
    std::vector<std::string> folders;
    for (const std::string& name : enumerationOrder(fd)) {
        // With flags 0 the call follows links, so a link to a folder counts as a folder. A
        // dangling link makes the call fail and lands among the files.
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
            folders.push_back(name);
        else if (withFiles)
            out.push_back(repeat(unit, level) + shown(name));
    }
    for (const std::string& name : folders) {
        // The line is written before the folder is opened, so a folder that cannot be opened still
        // has its line and merely lacks contents.
        out.push_back(repeat(unit, level) + shown(name));
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sub >= 0) {
            expectedListing(sub, level + 1, unit, withFiles, out);
            ::close(sub);
        }
    }
}

Lines expectedListing(const std::string& root, const std::string& unit, bool withFiles)
{
    Lines out;
    // The root gets no line of its own; its entries start at level 1, one unit in. A root that
    // cannot be opened gives an empty listing.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        expectedListing(fd, 1, unit, withFiles, out);
        ::close(fd);
    }
    return out;
}

// ---------------------------------------------------------------- sinks

using Recorder = CollectingSink;

Lines walk(const std::string& root, bool withFiles, const std::string& unit = "\t",
           const std::atomic<bool>* strip = nullptr, Recorder* use = nullptr)
{
    Recorder local;
    Recorder& rec = use ? *use : local;
    listing::ListingOptions options = unitOptions(unit);
    options.foldersOnly = !withFiles;
    listing::WalkRuntime runtime;
    runtime.stripExtensions = strip;
    walkInto(root, options, runtime, rec);
    return rec.lines;
}

// The walk with `readers` threads reading folders (1: the walk's own thread
// only; more: read ahead from the start, as a share would make them), and a
// read-ahead budget of `readAheadFolders` folders (0: readers, but each
// folder read at the writer's pace).
void walkInto(const std::string& root, bool withFiles, unsigned readers, Recorder& rec,
              const std::atomic<bool>* stop = nullptr, std::size_t readAheadFolders = 4096)
{
    listing::ListingOptions options = unitOptions("\t");
    options.foldersOnly = !withFiles;
    listing::WalkRuntime runtime;
    runtime.stop = stop;
    runtime.readers = readers;
    runtime.readAheadFromStart = readers > 1;
    runtime.readAheadFolders = readAheadFolders;
    walkInto(root, options, runtime, rec);
}

// A report as the marked text shows it, after its folder's line.
std::string report(const std::string& path, listing::SkipReason reason)
{
    return "! " + path + " " + std::to_string(int(reason)) + " ";
}

std::string joinLines(const Lines& lines)
{
    // The bar marks where each line ends, which makes trailing blanks visible in a failure
    // message.
    std::string s;
    for (const std::string& l : lines)
        s += l + "|\n";
    return s;
}

// The expected side is variadic because the preprocessor splits a braced list such as Lines{"a",
// "b"} at its commas. Each side is evaluated once, so passing a call to walk runs it a single
// time. A failed check returns from the enclosing function, which therefore has to return void;
// inside a lambda only the lambda is left.
#define COMPARE_LINES(actual, ...)                                                  \
    do {                                                                                 \
        const Lines a_ = (actual), e_ = (__VA_ARGS__);                                      \
        if (a_ != e_)                                                                    \
            qWarning("actual:\n%s\nexpected:\n%s", joinLines(a_).c_str(), joinLines(e_).c_str()); \
        QCOMPARE(a_.size(), e_.size());                                                  \
        QVERIFY(a_ == e_);                                                               \
    } while (0)

} // namespace

class TestFolderWalk : public QObject {
    Q_OBJECT
private slots:
    void orderAndIndent_data();
    void orderAndIndent();
    void exampleListing();
    void emptyOrMissingRoot_data();
    void emptyOrMissingRoot();
    void stripExtensions_data();
    void stripExtensions();
    void stripToggledDuringWalk();
    void linksAndSpecialFiles();
    void linkCycles_data();
    void linkCycles();
    void folderThatVanishes_data();
    void folderThatVanishes();
    void folderWithoutPermission_data();
    void folderWithoutPermission();
    void descriptorsRunOut();
    void oddNames();
    void deepChainBeyondPathMax();
    void stopRequest_data();
    void stopRequest();
};

void TestFolderWalk::orderAndIndent_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<bool>("withFiles");
    QTest::newRow("tab, files and folders") << QByteArray("\t") << true;
    QTest::newRow("four spaces, files and folders") << QByteArray("    ") << true;
    // With an empty unit all levels look alike, so this row rests on the order of the lines alone.
    QTest::newRow("empty unit, files and folders") << QByteArray("") << true;
    QTest::newRow("tab, folders only") << QByteArray("\t") << false;
    QTest::newRow("two spaces, folders only") << QByteArray("  ") << false;
    QTest::newRow("empty unit, folders only") << QByteArray("") << false;
}

void TestFolderWalk::orderAndIndent()
{
    QFETCH(QByteArray, unit);
    QFETCH(bool, withFiles);
    TempTree tmp;
    const std::string root = tmp.path;
    buildMixedTree(root);

    const Lines expected = expectedListing(root, unit.toStdString(), withFiles);
    // Guards the reference itself: 18 + 66 = 84 lines with files and 3 + 18 = 21 without. If the
    // tree were not built, an empty expectation would otherwise match an empty walk.
    QCOMPARE(expected.size(), size_t(withFiles ? 18 + 6 * 11 : 3 + 6 * 3));
    COMPARE_LINES(walk(root, withFiles, unit.toStdString()), expected);
}

// One tab per level, files before folders, extensions dropped from file
// names only.
void TestFolderWalk::exampleListing()
{
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/a.txt"));
    QVERIFY(makeFile(root + "/b.tar.gz"));
    QVERIFY(makeDir(root + "/sub"));
    QVERIFY(makeFile(root + "/sub/c.txt"));
    const std::atomic<bool> strip{true};

    Lines lines = walk(root, true, "\t", &strip);
    QCOMPARE(lines.size(), size_t(4));
    // Only the two files may come in either order. The folder and its content have fixed places
    // after them, so they stay unsorted and their position is tested.
    std::sort(lines.begin(), lines.begin() + 2);
    COMPARE_LINES(lines, (Lines{"\ta", "\tb.tar", "\tsub", "\t\tc"}));
    COMPARE_LINES(walk(root, false, "\t", &strip), Lines{"\tsub"});
}

void TestFolderWalk::emptyOrMissingRoot_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::newRow("one reader") << 1u;
    QTest::newRow("four readers") << 4u;
}

// An empty root gives no line; a root that is missing or no folder gives no
// line either, only its report, with the system's reason.
void TestFolderWalk::emptyOrMissingRoot()
{
    QFETCH(unsigned, readers);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/plain"));
    QVERIFY(makeDir(root + "/empty"));
    for (const bool withFiles : {true, false}) {
        Recorder empty(Recorder::Text::Marked);
        walkInto(root + "/empty", withFiles, readers, empty);
        QCOMPARE(empty.text, std::string());
        Recorder missing(Recorder::Text::Marked);
        walkInto(root + "/missing", withFiles, readers, missing);
        QVERIFY(missing.lines.empty());
        QCOMPARE(missing.text, report(root + "/missing", listing::SkipReason::NotFound) + std::to_string(ENOENT) + "\n");
        Recorder plain(Recorder::Text::Marked);
        walkInto(root + "/plain", withFiles, readers, plain);
        QVERIFY(plain.lines.empty());
        QCOMPARE(plain.text, report(root + "/plain", listing::SkipReason::NotAFolder) + std::to_string(ENOTDIR) + "\n");
    }
}

// The rows pin down one rule: the last dot and what follows it are cut, but only if something
// other than dots stands before it. So "a..b" becomes "a." and ".a." becomes ".a", while "..x" and
// "..." stay whole.
void TestFolderWalk::stripExtensions_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("stripped");
    QTest::newRow("single extension") << QByteArray("a.txt") << QByteArray("a");
    QTest::newRow("last extension only") << QByteArray("archive.tar.gz") << QByteArray("archive.tar");
    QTest::newRow("trailing dot") << QByteArray("notes.") << QByteArray("notes");
    QTest::newRow("no dot") << QByteArray("README") << QByteArray("README");
    QTest::newRow("leading dot only") << QByteArray(".profile") << QByteArray(".profile");
    QTest::newRow("leading dot and extension") << QByteArray(".bashrc.bak") << QByteArray(".bashrc");
    QTest::newRow("two leading dots") << QByteArray("..x") << QByteArray("..x");
    QTest::newRow("dots only") << QByteArray("...") << QByteArray("...");
    QTest::newRow("leading and trailing dot") << QByteArray(".a.") << QByteArray(".a");
    QTest::newRow("double dot inside") << QByteArray("a..b") << QByteArray("a.");
    QTest::newRow("Japanese") << QByteArray("資料.テキスト") << QByteArray("資料");
    // The stripped column holds the text as shown, with the line break turned into its visible
    // symbol. The literal is in two pieces because the "b" of "break" would otherwise be read as
    // another hex digit of \x8a.
    QTest::newRow("newline before extension") << QByteArray("line\nbreak.txt") << QByteArray("line\xe2\x90\x8a" "break");
}

// Names of files lose their extension while the option is on; folder names
// never change.
void TestFolderWalk::stripExtensions()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, stripped);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/" + name.toStdString()));
    QVERIFY(makeDir(root + "/v1.2"));
    // The same name is used for a file and for a folder, so a single walk shows that only the
    // file's name is cut. With one file and one folder at the root, the order is fixed and nothing
    // needs sorting.
    QVERIFY(makeDir(root + "/v1.2/" + name.toStdString()));

    std::atomic<bool> strip{true};
    COMPARE_LINES(walk(root, true, "\t", &strip),
                  (Lines{"\t" + stripped.toStdString(), "\tv1.2", "\t\t" + shown(name.toStdString())}));
    // The same flag, now off, brings back the full file name; the folder lines are equal in both
    // runs.
    strip = false;
    COMPARE_LINES(walk(root, true, "\t", &strip),
                  (Lines{"\t" + shown(name.toStdString()), "\tv1.2", "\t\t" + shown(name.toStdString())}));
}

// The option is read for every file line: a change takes effect from the
// next file line on, also across folders.
void TestFolderWalk::stripToggledDuringWalk()
{
    TempTree tmp;
    const std::string root = tmp.path;
    for (int i = 0; i < 20; ++i)
        QVERIFY(makeFile(root + "/file" + std::to_string(i) + ".txt"));
    QVERIFY(makeDir(root + "/sub"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(makeFile(root + "/sub/s" + std::to_string(i) + ".txt"));

    std::atomic<bool> strip{false};
    Recorder rec;
    rec.onLine = [&](size_t i) {
        if (i == 4)
            strip = true;
        if (i == 11)
            strip = false;
        if (i == 20) // the sub-folder's line
            strip = true;
    };
    walk(root, true, "\t", &strip, &rec);
    // 20 files, the line of sub and its 5 files.
    QCOMPARE(rec.lines.size(), size_t(26));
    for (size_t i = 0; i < 20; ++i) {
        const bool expectStripped = i >= 5 && i < 12;
        QCOMPARE(rec.names[i].ends_with(".txt"), !expectStripped);
    }
    QCOMPARE(rec.names[20], std::string("sub"));
    for (size_t i = 21; i < 26; ++i)
        QVERIFY2(!rec.names[i].ends_with(".txt"), rec.names[i].c_str());
}

// Files are whatever is not a folder once links are followed; links to
// folders are folders and are descended.
void TestFolderWalk::linksAndSpecialFiles()
{
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeFile(root + "/regular"));
    QVERIFY(makeDir(root + "/dir"));
    QVERIFY(makeFile(root + "/dir/inner"));
    QVERIFY(makeLink("regular", root + "/link-to-file"));
    QVERIFY(makeLink("dir", root + "/link-to-dir"));
    QVERIFY(makeLink("missing", root + "/dangling"));
    // The trailing slash makes the target look like a folder, but it leads nowhere, so the link
    // still counts as a file. The next link points to itself and cannot be resolved either.
    QVERIFY(makeLink("gone/", root + "/dangling-to-folder"));
    QVERIFY(makeLink("self-loop", root + "/self-loop"));
    // A plain read-only open of a fifo waits for a writer, so a walk that opened its files to
    // learn their kind would hang here.
    QVERIFY(::mkfifo((root + "/fifo").c_str(), 0644) == 0);
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = root + "/socket";
        // The address has a fixed buffer; the strict comparison leaves room for the terminating
        // zero copied below. Binding creates the entry in the folder, and it stays there after the
        // socket is closed.
        QVERIFY(path.size() < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        QVERIFY(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        ::close(s);
    }
    // Creating a device node needs privileges, so this entry, and the count and name that go with
    // it below, exist only when the test runs as root.
    if (::geteuid() == 0)
        QVERIFY(::mknod((root + "/device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0);

    Recorder rec;
    walk(root, true, "\t", nullptr, &rec);
    COMPARE_LINES(rec.lines, expectedListing(root, "\t", true));

    std::vector<std::string> files(rec.names.begin(), rec.names.end());
    const size_t fileCount = ::geteuid() == 0 ? 8 : 7;
    // The four lines beyond the files are dir, link-to-dir and one "inner" below each of them.
    QCOMPARE(rec.lines.size(), fileCount + 4);
    // Files come before folders, so cutting the names at fileCount leaves exactly the root's
    // files. Had a folder slipped in among them, the comparison below would fail.
    files.resize(fileCount);
    std::sort(files.begin(), files.end());
    Lines expectedFiles{"dangling", "dangling-to-folder", "fifo", "link-to-file", "regular", "self-loop", "socket"};
    if (::geteuid() == 0)
        expectedFiles.push_back("device");
    std::sort(expectedFiles.begin(), expectedFiles.end());
    QVERIFY(files == expectedFiles);
    // Both names lead to the same folder, and each must list its contents. A walk that entered a
    // folder only once per run would miss one of them.
    for (const char* folder : {"dir", "link-to-dir"}) {
        const int at = rec.indexOf(folder);
        QVERIFY(at >= int(fileCount));
        QCOMPARE(rec.lines.at(size_t(at) + 1), std::string("\t\tinner"));
    }

    Lines folders = walk(root, false);
    std::sort(folders.begin(), folders.end());
    COMPARE_LINES(folders, Lines{"\tdir", "\tlink-to-dir"});
}

void TestFolderWalk::linkCycles_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::newRow("files and folders") << true;
    QTest::newRow("folders only") << false;
}

// Links back to the folder itself or to a folder above it get their line but
// are not entered; other links to folders, even ones that lead back and
// forth between two branches, are entered until they would close a circle.
void TestFolderWalk::linkCycles()
{
    QFETCH(bool, withFiles);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(makeDir(root + "/a"));
    QVERIFY(makeFile(root + "/a/fa"));
    // Four links lead back up from here: a/self to a, and from a/b one to a and two to the root,
    // one relative and one by absolute path. Because they form cycles, expectedListing would not
    // end on this tree, and the lines are checked by hand instead.
    QVERIFY(makeLink(".", root + "/a/self"));
    QVERIFY(makeDir(root + "/a/b"));
    QVERIFY(makeLink("../..", root + "/a/b/to-root"));
    QVERIFY(makeLink("../../a", root + "/a/b/to-a"));
    QVERIFY(makeLink(root, root + "/a/b/absolute-root"));
    QVERIFY(makeDir(root + "/x"));
    QVERIFY(makeLink("../y", root + "/x/to-y"));
    QVERIFY(makeDir(root + "/y"));
    QVERIFY(makeFile(root + "/y/fy"));
    QVERIFY(makeLink("../x", root + "/y/to-x"));

    Recorder rec;
    walk(root, withFiles, "\t", nullptr, &rec);

    // The unit is a single tab, so the length of the indent is the level.
    auto level = [&](size_t i) { return rec.indents[i].size(); };
    // A line whose folder was not entered is followed by nothing deeper.
    auto notEntered = [&](const std::string& name, size_t atLevel) {
        // The count makes sure the link was listed exactly once; without it a missing line would
        // pass unnoticed. A failed check here leaves only the lambda, but Qt still marks the test
        // as failed.
        size_t count = 0;
        for (size_t i = 0; i < rec.lines.size(); ++i) {
            if (rec.names[i] != name || level(i) != atLevel)
                continue;
            ++count;
            QVERIFY2(i + 1 == rec.lines.size() || level(i + 1) <= atLevel, name.c_str());
        }
        QVERIFY2(count == 1, name.c_str());
    };
    notEntered("self", 2);
    notEntered("to-root", 3);
    notEntered("to-a", 3);
    notEntered("absolute-root", 3);

    // x/to-y leads into y (not above x), whose to-x then leads back up the
    // current path; the same from y's side.
    const int toY = rec.indexOf("to-y");
    QVERIFY(toY >= 0);
    QCOMPARE(level(size_t(toY)), size_t(2));
    Lines underToY;
    // Everything deeper than level 2 right after to-y lies below it. The link to-x has to be there
    // as a line with nothing under it, since x is already on the current path.
    for (size_t i = size_t(toY) + 1; i < rec.lines.size() && level(i) > 2; ++i)
        underToY.push_back(rec.lines[i]);
    std::sort(underToY.begin(), underToY.end());
    COMPARE_LINES(underToY, withFiles ? Lines{"\t\t\tfy", "\t\t\tto-x"} : Lines{"\t\t\tto-x"});

    // By hand: 3 folders at the root, 3 entries in a, 3 in a/b, 1 in x with 2 below it, and 2 in y
    // with 1 below, 15 in all. Without fa and the two fy lines, 12 remain.
    QCOMPARE(rec.lines.size(), size_t(withFiles ? 15 : 12));
}

void TestFolderWalk::folderThatVanishes_data()
{
    QTest::addColumn<unsigned>("readers");
    // Folders the read-ahead may hold (0: readers, but each folder read at
    // the writer's pace, as with one reader).
    QTest::addColumn<int>("readAhead");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("how");
    const struct {
        unsigned readers;
        int readAhead;
        const char* name;
    } walks[] = {{1, 0, "one reader"}, {4, 0, "four readers at the writer's pace"}, {4, 4096, "four readers reading ahead"}};
    for (const auto& w : walks) {
        for (const char* how : {"removed", "replaced by a file", "link target removed"}) {
            QTest::addRow("%s, files and folders, %s", w.name, how) << w.readers << w.readAhead << true << QString::fromLatin1(how);
            QTest::addRow("%s, folders only, %s", w.name, how) << w.readers << w.readAhead << false << QString::fromLatin1(how);
        }
    }
}

// A folder that is there when its parent is read but gone (or no folder any
// more) when its turn comes keeps its line, loses its contents, is reported
// with the reason, and the walk carries on with everything else. Readers at
// the writer's pace give exactly that; a folder read ahead before it
// vanished is listed as it was read, and everything else is the same.
void TestFolderWalk::folderThatVanishes()
{
    QFETCH(unsigned, readers);
    QFETCH(int, readAhead);
    QFETCH(bool, withFiles);
    QFETCH(QString, how);
    TempTree tmp;
    const std::string base = tmp.path;
    const std::string root = base + "/root";
    QVERIFY(makeDir(root));
    for (const char* d : {"one", "two", "three"}) {
        QVERIFY(makeDir(root + "/" + d));
        QVERIFY(makeDir(root + "/" + d + "/below"));
        QVERIFY(makeFile(root + "/" + d + "/below/leaf"));
    }
    QVERIFY(makeDir(root + "/doomed"));
    QVERIFY(makeDir(root + "/doomed/child"));
    QVERIFY(makeFile(root + "/doomed/file"));
    QVERIFY(makeDir(base + "/target"));
    QVERIFY(makeFile(base + "/target/t"));
    QVERIFY(makeDir(base + "/target/tsub"));
    QVERIFY(makeLink("../target", root + "/doomed-link"));

    Lines expected = expectedListing(root, "\t", withFiles);
    const bool viaLink = how == QLatin1String("link target removed");
    const std::string victim = viaLink ? "doomed-link" : "doomed";
    // Drop what lies below the victim from the expected lines.
    const auto at = std::find(expected.begin(), expected.end(), "\t" + victim);
    QVERIFY(at != expected.end());
    auto after = at + 1;
    while (after != expected.end() && after->starts_with("\t\t"))
        ++after;
    QVERIFY(after - at > 1);
    expected.erase(at + 1, after);

    Recorder rec(Recorder::Text::Marked);
    rec.onLine = [&](size_t i) {
        if (rec.names[i] != victim || rec.indents[i] != "\t")
            return;
        if (viaLink) {
            removeTree(base + "/target");
        } else {
            removeTree(root + "/doomed");
            if (how == QLatin1String("replaced by a file"))
                QVERIFY(makeFile(root + "/doomed"));
        }
    };
    walkInto(root, withFiles, readers, rec, nullptr, std::size_t(readAhead));
    if (readers > 1 && readAhead > 0) {
        // What was read ahead of the victim's removal may be listed below it.
        Lines lines = rec.lines;
        const auto line = std::find(lines.begin(), lines.end(), "\t" + victim);
        QVERIFY(line != lines.end());
        auto below = line + 1;
        while (below != lines.end() && below->starts_with("\t\t"))
            ++below;
        lines.erase(line + 1, below);
        COMPARE_LINES(lines, expected);
        return;
    }
    COMPARE_LINES(rec.lines, expected);
    const listing::SkipReason reason = how == QLatin1String("replaced by a file") ? listing::SkipReason::NotAFolder
                                                                                 : listing::SkipReason::NotFound;
    QVERIFY2(rec.text.find("\t" + victim + "\n" + report(root + "/" + victim, reason)) != std::string::npos,
             rec.text.c_str());
}

void TestFolderWalk::folderWithoutPermission_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::newRow("one reader") << 1u;
    QTest::newRow("three readers") << 3u;
}

// Permission denied: the folder's line stays, nothing below it, the folder
// is reported with the reason right after its line, and the walk goes on;
// readers ahead of the writer give the very same. Root reads everything, so
// as root the walk runs on a thread that has given up its privileges.
void TestFolderWalk::folderWithoutPermission()
{
    QFETCH(unsigned, readers);
    TempTree tmp;
    const std::string root = tmp.path;
    QVERIFY(::chmod(root.c_str(), 0755) == 0);
    QVERIFY(makeDir(root + "/locked"));
    QVERIFY(makeFile(root + "/locked/secret"));
    QVERIFY(makeDir(root + "/locked/hidden-folder"));
    QVERIFY(makeDir(root + "/open"));
    QVERIFY(makeFile(root + "/open/visible"));
    QVERIFY(makeDir(root + "/unsearchable")); // readable, but its entries cannot be reached
    QVERIFY(makeDir(root + "/unsearchable/inner"));
    QVERIFY(makeFile(root + "/unsearchable/inner/x"));
    QVERIFY(makeFile(root + "/after"));
    QVERIFY(::chmod((root + "/locked").c_str(), 0) == 0);
    QVERIFY(::chmod((root + "/unsearchable").c_str(), 0444) == 0);

    Recorder files(Recorder::Text::Marked), folders(Recorder::Text::Marked), oneReader(Recorder::Text::Marked);
    std::string unused;
    const ChildRun run = runUnprivileged(root, [&] {
        walkInto(root, true, readers, files);
        walkInto(root, false, readers, folders);
        walkInto(root, true, 1, oneReader);
        return std::string();
    }, unused);
    QVERIFY(::chmod((root + "/locked").c_str(), 0755) == 0);
    QVERIFY(::chmod((root + "/unsearchable").c_str(), 0755) == 0);
    if (run == ChildRun::Unreachable)
        QSKIP("the temporary folder cannot be reached without privileges");
    QVERIFY(run == ChildRun::Done);

    Lines withFiles = files.lines;
    std::sort(withFiles.begin(), withFiles.end());
    // The unsearchable folder can be read but not opened for its entries'
    // types; its sub-folder, known only by its entry type, cannot be entered.
    COMPARE_LINES(withFiles, (Lines{"\t\tinner", "\t\tvisible", "\tafter", "\tlocked", "\topen", "\tunsearchable"}));
    Lines foldersOnly = folders.lines;
    std::sort(foldersOnly.begin(), foldersOnly.end());
    COMPARE_LINES(foldersOnly, (Lines{"\t\tinner", "\tlocked", "\topen", "\tunsearchable"}));

    const std::string denied = std::to_string(EACCES) + "\n";
    for (const Recorder* walked : {&files, &folders}) {
        QVERIFY2(walked->text.find("\tlocked\n" + report(root + "/locked", listing::SkipReason::AccessDenied) +
                                   denied) != std::string::npos,
                 walked->text.c_str());
        QVERIFY2(walked->text.find("\t\tinner\n" +
                                   report(root + "/unsearchable/inner", listing::SkipReason::AccessDenied) +
                                   denied) != std::string::npos,
                 walked->text.c_str());
    }
    QCOMPARE(files.text, oneReader.text);
}

// Running out of descriptors is one more way for a folder not to open: its
// line stays, its contents are missing, and the walk goes on once
// descriptors are free again.
void TestFolderWalk::descriptorsRunOut()
{
    TempTree tmp;
    const std::string root = tmp.path;
    std::string path = root + "/chain";
    QVERIFY(makeDir(path));
    for (int i = 1; i <= 24; ++i) {
        QVERIFY(makeFile(path + "/f" + std::to_string(i)));
        path += "/d" + std::to_string(i);
        QVERIFY(makeDir(path));
    }
    QVERIFY(makeDir(root + "/later"));
    QVERIFY(makeFile(root + "/later/visible"));
    const Lines full = expectedListing(root, "\t", true);

    // The walk keeps no descriptor for an ancestor with nothing left to
    // open, so here the process runs out by other hands: once the line of
    // d(free-1) is written, every free descriptor is taken, and given back
    // once that folder is reported.
    constexpr int free = 6;
    // chain is at level 1 and d(i) at level i + 1, so with free = 6 the cut line is six tabs and
    // "d5".
    const std::string cut = repeat("\t", free) + "d" + std::to_string(free - 1);
    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit tight = saved;
    // A low limit keeps the filling below short. Only the soft limit is changed, so the saved
    // value can be set again without privileges.
    tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    // Gives the descriptors back once the folder that found none is reported.
    struct GiveBack : Recorder {
        std::vector<int> fillers;
        void skipped(const listing::SkippedFolder& folder) override
        {
            for (int fd : fillers)
                ::close(fd);
            // Emptied after closing, or the clean-up after the walk would close the same numbers a
            // second time, when they may belong to something else.
            fillers.clear();
            Recorder::skipped(folder);
        }
    } rec;
    bool enough = false;
    rec.onLine = [&](std::size_t index) {
        if (rec.lines[index] != cut)
            return;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            rec.fillers.push_back(fd);
        // EMFILE shows that the loop ended because the process had no descriptor left, not because
        // /dev/null failed to open. If the cut line never came, the flag stays false and the test
        // fails.
        enough = errno == EMFILE;
    };
    walk(root, true, "\t", nullptr, &rec);
    // Takes care of the case where no folder was reported. The limit is restored before the first
    // check too, because a failed check returns at once and would leave it low for the tests that
    // follow.
    for (int fd : rec.fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(enough);

    // The root, chain and d1 .. d(free-2) open; the next folder's line is
    // written, but nothing below it.
    Lines expected;
    for (size_t i = 0; i < full.size(); ++i) {
        expected.push_back(full[i]);
        if (full[i] == cut) {
            // The cut line has six tabs, so what lies below it starts with seven or more and is
            // left out. Everything else, such as later and its file, has to be there.
            while (i + 1 < full.size() && full[i + 1].starts_with(repeat("\t", free + 1)))
                ++i;
        }
    }
    QVERIFY(expected.size() < full.size());
    COMPARE_LINES(rec.lines, expected);
}

// Every name stays on one line, shown as its sanitised text; a folder with an
// odd name is entered like any other.
void TestFolderWalk::oddNames()
{
    TempTree tmp;
    const std::string root = tmp.path;
    // Pairs of raw name and shown text. Control bytes move to U+2400 plus their value, so 0x0A
    // becomes U+240A; DEL becomes U+2421. In these names every byte that is not valid UTF-8
    // becomes one U+FFFD, a line separator becomes U+2424, and the no-break space stays.
    const std::vector<std::pair<std::string, std::string>> files{
        {"new\nline", "new\u240Aline"},
        {"tab\there", "tab\u2409here"},
        {"\x01start", "\u2401start"},
        {"del\x7f", "del\u2421"},
        {"bad\xff\xfe", "bad\uFFFD\uFFFD"},
        {"latin\xe9", "latin\uFFFD"},
        {"nbsp\xc2\xa0x", "nbsp\u00A0x"},
        {"emoji\xf0\x9f\x98\x80", "emoji\U0001F600"},
        {"sep\xe2\x80\xa8x", "sep\u2424x"},
        {"cr\r", "cr\u240D"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& f : files)
        QVERIFY(makeFile(root + "/" + f.first));
    QVERIFY(makeDir(root + "/dir\nname"));
    QVERIFY(makeFile(root + "/dir\nname/in\x1b"));

    const std::atomic<bool> strip{false};
    Recorder rec;
    walk(root, true, "\t", &strip, &rec);
    QCOMPARE(rec.lines.size(), files.size() + 2);
    // The files' lines come first, in an order the file system chooses, so both lists are sorted.
    // The folder and its one file follow at fixed places.
    std::vector<std::string> got(rec.names.begin(), rec.names.begin() + ptrdiff_t(files.size()));
    std::vector<std::string> want;
    for (const auto& f : files)
        want.push_back(f.second);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    QVERIFY(got == want);
    QCOMPARE(rec.lines[files.size()], std::string("\tdir\u240Aname"));
    QCOMPARE(rec.lines[files.size() + 1], std::string("\t\tin\u241B"));
    for (const std::string& l : rec.lines)
        QVERIFY(l.find_first_of("\n\r") == std::string::npos);
}

// A chain whose path is far longer than PATH_MAX and deeper than the walk
// keeps descriptors for; every level also has a second sub-folder, so the
// walk has to come back to deep folders it no longer holds. Everything is
// listed, and the number of open descriptors stays small.
void TestFolderWalk::deepChainBeyondPathMax()
{
    TempTree tmp;
    const std::string root = tmp.path + "/deep";
    QVERIFY(makeDir(root));
    constexpr int kLevels = 130;
    size_t pathBytes = 0;
    {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        for (int i = 0; i < kLevels; ++i) {
            std::string name = "level" + std::to_string(i) + "-";
            // Each name is padded to 100 bytes, so 130 levels with their slashes make 130 x 101 =
            // 13130 bytes, above the 12288 asked for below.
            name.resize(100, 'x');
            pathBytes += name.size() + 1;
            // Everything is created relative to the descriptor of the current level, as a full
            // path would soon be too long for the system to accept. The next level is opened
            // before the current one is closed.
            QVERIFY(::mkdirat(fd, name.c_str(), 0755) == 0);
            QVERIFY(::mkdirat(fd, "leaf", 0755) == 0);
            const int leaf = ::openat(fd, "leaf", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(leaf >= 0);
            ::close(::openat(leaf, "in-leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            ::close(leaf);
            ::close(::openat(fd, "file.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
        }
        ::close(fd);
    }
    QVERIFY(pathBytes > 3 * 4096);

    const int before = openDescriptors();
    for (const bool withFiles : {true, false}) {
        const Lines expected = expectedListing(root, " ", withFiles);
        // Each level adds its long folder, leaf, file.txt and in-leaf.txt: 520 lines with files,
        // 260 for the folders alone.
        QCOMPARE(expected.size(), size_t(withFiles ? kLevels * 4 : kLevels * 2));
        int most = 0;
        Recorder rec;
        // Counted at every line during the walk only; the reference, which holds one descriptor
        // per level, has closed its own by then.
        rec.onLine = [&](size_t) { most = std::max(most, openDescriptors()); };
        walk(root, withFiles, " ", nullptr, &rec);
        COMPARE_LINES(rec.lines, expected);
        // The bound lies well below the 130 levels, so a walk that held every ancestor open would
        // fail.
        QVERIFY2(most - before <= 70, qPrintable(QString::number(most - before)));
        QCOMPARE(openDescriptors(), before);
    }
}

void TestFolderWalk::stopRequest_data()
{
    QTest::addColumn<unsigned>("readers");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<int>("after");
    for (const unsigned readers : {1u, 6u}) {
        for (const int n : {0, 1, 7, 25, 30, 45, 200}) {
            QTest::addRow("%u readers, files and folders, %d", readers, n) << readers << true << n;
            QTest::addRow("%u readers, folders only, %d", readers, n) << readers << false << n;
        }
    }
}

// Once a stop is requested no further line arrives, wherever the walk is;
// the lines and reports before it are those of the walk with one reader,
// and the walk leaves no descriptor open.
void TestFolderWalk::stopRequest()
{
    QFETCH(unsigned, readers);
    QFETCH(bool, withFiles);
    QFETCH(int, after);
    TempTree tmp;
    const std::string root = tmp.path;
    buildMixedTree(root);
    for (int i = 0; i < 6; ++i) {
        const std::string d = root + "/more" + std::to_string(i);
        QVERIFY(makeDir(d));
        for (int j = 0; j < 4; ++j)
            QVERIFY(makeDir(d + "/m" + std::to_string(j)));
    }
    // A wide level, so that readers have folders to read ahead.
    for (int i = 0; i < 200; ++i) {
        QVERIFY(makeDir(root + "/wide/w" + std::to_string(i)));
        QVERIFY(makeFile(root + "/wide/w" + std::to_string(i) + "/x"));
    }
    const Lines full = expectedListing(root, "\t", withFiles);
    QVERIFY(full.size() > size_t(after) + 5);
    Recorder whole(Recorder::Text::Marked);
    walkInto(root, withFiles, 1, whole);

    std::atomic<bool> stop{after == 0};
    Recorder rec(Recorder::Text::Marked);
    rec.onLine = [&](size_t i) {
        if (i + 1 == size_t(after))
            stop = true;
    };
    const int before = openDescriptors();
    walkInto(root, withFiles, readers, rec, &stop);
    COMPARE_LINES(rec.lines, Lines(full.begin(), full.begin() + after));
    QVERIFY(whole.text.starts_with(rec.text));
    // Readers let their folders go as they end, which may be just after
    // the walk returned, and on a busy machine (a CI run of every suite at
    // once) a while after.
    for (int waited = 0; openDescriptors() != before && waited < 30000; waited += 20)
        QTest::qWait(20);
    QVERIFY2(openDescriptors() == before,
             qPrintable(QStringLiteral("%1 open, %2 before:\n").arg(openDescriptors()).arg(before)
                        + QString::fromStdString(openDescriptorNames())));
}

// Runs without a GUI, so no display is needed. The moc file is included because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"
