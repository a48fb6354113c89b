// Times a listing of a large tree on the real main window, from the click
// on "フォルダー選択" to the moment its last line is in the text box, against
// `find ROOT > /dev/null` on the same tree, while a 10 ms timer on the UI
// thread notes the longest gap between its ticks; then times one resize of
// the window holding the full listing, the find bar's count of every hit of
// a word in it (counted in slices while the window runs, against a plain
// byte search of the same text), and the caret line's path for lines all
// over the listing.
//
// Usage: fill_bench ROOT [RUNS]
//        fill_bench --lines N [RUNS]
// With --lines the window lists N lines of a synthetic tree
// (listing::ListSyntheticTree, through the real job and feed) instead of a
// tree on disk, and the driver prints the memory above the empty window,
// the answers to scrolling, Ctrl+End, typing and Esc at the end of the
// listing, the save against `cp` + fdatasync of the saved file, and the time
// from closing the window to the end of its process; with N over 1,000,000
// it also fills 1,000,000 lines in the same runs for the ratio of the two.
// Every fill runs in a fresh process (this program with --fill), started as
// the program starts (its application object and "Sky" style), as the first
// listing of its window: nothing warmed by an earlier fill helps a later one.

#include "HeapTuning.h"
#include "LinePaths.h"
#include "ListingFeed.h"
#include "ListingFind.h"
#include "ListingMemo.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "Unit1.h"
#include "WindowOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The window's feed as the window makes it, listing `lines` lines of the
// synthetic tree when not 0.
ListingFeed::Tuning feedTuning(std::uint64_t lines)
{
    ListingFeed::Tuning tuning;
    tuning.job.syntheticLines = lines;
    return tuning;
}

// The main window with its folder chooser answered at once with the tree,
// and its save dialog with savePath.
class BenchForm : public TForm1 {
public:
    explicit BenchForm(QString root, std::uint64_t syntheticLines = 0)
        : TForm1(feedTuning(syntheticLines), nullptr), root_(std::move(root))
    {
    }
    QString savePath;

protected:
    bool chooseFolder(QString& path) override
    {
        path = root_;
        return true;
    }
    bool chooseSaveFile(QString& path) override
    {
        path = savePath;
        return !savePath.isEmpty();
    }

private:
    const QString root_;
};

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return 0;
}

double monotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double seconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string list(const std::vector<double>& v, int decimals)
{
    std::string out;
    char buf[32];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

// Runs argv with stdout going to out (a path); returns the seconds taken.
double run(std::vector<std::string> args, const char* out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = seconds(clock);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return t;
}

struct Fill {
    double ms = 0;
    double maxStallMs = 0;
    double resizeMs = 0;
    double peakMb = 0;
    long lines = 0;
    // The find bar's count: from the query to the last hit counted, the
    // longest slice, the hits, and a byte search of the same text.
    double findMs = 0;
    double findSliceMs = 0;
    long hits = 0;
    double byteSearchMs = 0;
    // The caret line's path: the slowest line, with the levels read during
    // the fill, and the first look of a box that has read none.
    double whereMs = 0;
    double whereColdMs = 0;
};

// The word looked for: in about a tenth of the benchmark tree's names.
constexpr const char* kFindWord = "Report";

// Counts kFindWord (case folded) as the find bar does, in slices while the
// window runs, and the same word's bytes with a plain search of a copy.
void findOnce(TForm1& form, Fill& fill)
{
    ListingFind* find = form.finder();
    QElapsedTimer clock;
    clock.start();
    find->setQuery(QString::fromLatin1(kFindWord), false);
    while (!find->isComplete())
        QApplication::processEvents(QEventLoop::AllEvents);
    fill.findMs = seconds(clock) * 1000;
    fill.findSliceMs = find->longestSliceMs();
    fill.hits = static_cast<long>(find->hits().size());

    const long length = form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* p = reinterpret_cast<const char*>(
        form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, length));
    const std::string copy(p, static_cast<std::size_t>(length));
    const std::string word = "report";
    clock.restart();
    long found = 0;
    for (std::size_t at = copy.find(word); at != std::string::npos; at = copy.find(word, at + word.size()))
        ++found;
    fill.byteSearchMs = seconds(clock) * 1000;
    // The tree's names are lower case: both count the same.
    if (found != fill.hits)
        std::fprintf(stderr, "note: the byte search found %ld, the find bar %ld\n", found, fill.hits);
}

// The path of 2,000 lines spread over the listing (the slowest, each the
// best of three), and of its last line in a box that has read no levels yet.
void whereOnce(TForm1& form, Fill& fill)
{
    LinePaths* paths = form.linePaths();
    const long lines = form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    long named = 0;
    for (long i = 0; i < 2000; ++i) {
        const long line = std::min(lines * i / 2000 + (i % 7), lines - 1);
        // The best of three, so that a moment the machine gave to another
        // process does not count as the walk's.
        double best = 1e9;
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer clock;
            clock.start();
            named += !paths->pathOf(line).isEmpty();
            best = std::min(best, seconds(clock) * 1000);
        }
        fill.whereMs = std::max(fill.whereMs, best);
    }
    if (named == 0)
        std::fprintf(stderr, "note: no line had a path\n");
    LinePaths cold(form.Memo1);
    QElapsedTimer clock;
    clock.start();
    cold.pathOf(lines - 2);
    fill.whereColdMs = seconds(clock) * 1000;
}

// One listing through the window at its defaults (tab indent, extensions
// stripped, files and folders), timed from the click on "フォルダー選択"
// to the feed's word that its last line is in the box.
void fillOnce(TForm1& form, Fill& fill)
{
    auto* feed = form.findChild<ListingFeed*>();
    if (!feed) {
        std::fprintf(stderr, "the window has no listing feed\n");
        std::exit(1);
    }
    QEventLoop loop;
    QObject::connect(feed, &ListingFeed::finished, &loop, &QEventLoop::quit);
    QObject::connect(feed, &ListingFeed::cancelled, &loop, &QEventLoop::quit);

    // FILL_STOP=N (with --du): Esc as soon as N entries have been walked
    // that are not in the box yet (held, or on their way), to see what the
    // stop's hand-on of a large hold costs the window.
    const char* stopAt = std::getenv("FILL_STOP");
    const std::uint64_t stopHeld = stopAt ? std::strtoull(stopAt, nullptr, 10) : 0;
    bool stopped = false;
    QElapsedTimer sinceEsc;
    double stallAfterEsc = 0;
    std::uint64_t shownAtEsc = 0, waitingAtEsc = 0;

    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QElapsedTimer sinceClick;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) * 1e-6;
        if (gap > 30 && std::getenv("FILL_STALLS"))
            std::fprintf(stderr, "stall %.1f ms at %.0f ms\n", gap, double(sinceClick.elapsed()));
        fill.maxStallMs = std::max(fill.maxStallMs, gap);
        if (stopped)
            stallAfterEsc = std::max(stallAfterEsc, gap);
        sinceTick.restart();
        if (stopHeld && !stopped) {
            const listing::ListingProgress p = feed->progress();
            const std::uint64_t walked = p.folders + p.files;
            if (walked > feed->linesShown() && walked - feed->linesShown() >= stopHeld) {
                waitingAtEsc = walked - feed->linesShown();
                shownAtEsc = feed->linesShown();
                stopped = true;
                sinceEsc.start();
                QTest::keyClick(form.Memo1, Qt::Key_Escape);
                // The key's own handling counts as a stall of its own.
                stallAfterEsc = std::max(stallAfterEsc, double(sinceTick.nsecsElapsed()) * 1e-6);
                sinceTick.restart();
            }
        }
    });

    // The click's own work (emptying the box, the root line, starting the
    // walk) counts towards both the time and the first stall.
    QElapsedTimer clock;
    sinceTick.start();
    sinceClick.start();
    probe.start();
    clock.start();
    form.Button1->click();
    if (!feed->isRunning()) {
        std::fprintf(stderr, "the click started no listing\n");
        std::exit(1);
    }
    loop.exec();
    fill.ms = seconds(clock) * 1000;
    probe.stop();
    if (stopped)
        std::fprintf(stderr,
                     "stop: Esc with %" PRIu64 " entries walked and not in the box; %s %.0f ms later, %" PRIu64
                     " lines after Esc, longest stall from Esc %.1f ms\n",
                     waitingAtEsc, feed->state() == ListingFeed::State::Cancelled ? "中止" : "not stopped",
                     double(sinceEsc.elapsed()), feed->linesShown() - shownAtEsc, stallAfterEsc);
    fill.lines = form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1;
}

// One resize of the window holding the listing, until it has been laid out
// and painted.
double resizeOnce(QWidget* window)
{
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    window->resize(window->width() + 163, window->height() + 117);
    QApplication::sendPostedEvents();
    window->repaint();
    QApplication::processEvents();
    return seconds(clock) * 1000;
}

// As the program starts (Ramulet.cpp), before its application object;
// RAMULET_BENCH_UNTUNED=1 leaves the allocator as it is, to measure what the
// tuning earns.
void tuneHeapUnlessAsked()
{
    const char* untuned = std::getenv("RAMULET_BENCH_UNTUNED");
    if (!untuned || std::strcmp(untuned, "1") != 0)
        tuneHeapForListings();
}

// Shows the window and lets it be laid out before the click, as a user
// would find it.
void showAndSettle(BenchForm& form)
{
    Form1 = &form;
    form.show();
    form.activateWindow();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int fillChild(int argc, char** argv)
{
    tuneHeapUnlessAsked();
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    BenchForm form(QString::fromLocal8Bit(argv[2]));
    // bench/fill --du: the listing with folder totals (lines held until
    // their subtree is done, then handed on in bursts).
    if (const char* du = std::getenv("FILL_DU"); du && *du)
        form.options().setFolderTotals(std::strcmp(du, "disk") == 0 ? listing::FolderTotals::Disk
                                                                    : listing::FolderTotals::Apparent);
    showAndSettle(form);
    const QSize shown = form.size();
    Fill fill;
    fillOnce(form, fill);
    fill.resizeMs = resizeOnce(&form);
    findOnce(form, fill);
    whereOnce(form, fill);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    fill.peakMb = double(self.ru_maxrss) / 1024.0;
    std::printf("%.1f %.1f %.1f %.1f %ld %.1f %.1f %ld %.1f %.2f %.1f %dx%d->%dx%d %s\n", fill.ms, fill.maxStallMs,
                fill.resizeMs, fill.peakMb, fill.lines, fill.findMs, fill.findSliceMs, fill.hits, fill.byteSearchMs,
                fill.whereMs, fill.whereColdMs, shown.width(), shown.height(), form.width(), form.height(),
                qPrintable(QApplication::platformName()));
    Form1 = nullptr;
    return 0;
}

// The figures of one synthetic fill (fill_bench --lines).
struct LinesFill {
    double ms = 0;
    double maxStallMs = 0;
    double emptyMb = 0; // the shown window's memory before the click
    double peakMb = 0;  // the process's peak when the last line is in
    double afterMb = 0; // its memory then
    long lines = 0;
    long long textBytes = 0;
    // Posted input at the end of the listing, until handled and painted.
    double scrollMs = 0;
    double homeMs = 0;
    double endMs = 0;
    double typeMs = 0;
    double escMs = 0;
    // The window's save, and cp + fdatasync of the file it wrote.
    double saveMs = 0;
    double copyMs = 0;
    long long savedBytes = 0;
    double finalPeakMb = 0;
    // When the window was told to close (CLOCK_MONOTONIC).
    double closeAt = 0;
};

// Delivers one piece of input as the window system would (key presses go
// through the shortcuts first) and lets the window handle and paint it.
template <class Input>
double answer(Input&& input)
{
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    input();
    // The input's own handling, then the repaint it asked for.
    QApplication::processEvents();
    QApplication::processEvents();
    return seconds(clock) * 1000;
}

// cp SOURCE TARGET, then TARGET's data flushed to disk; seconds.
double copyAndSync(const std::string& source, const std::string& target)
{
    QElapsedTimer clock;
    clock.start();
    run({"cp", source, target}, "/dev/null");
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || fdatasync(fd) != 0) {
        std::perror(target.c_str());
        std::exit(1);
    }
    close(fd);
    return seconds(clock);
}

int linesChild(int argc, char** argv)
{
    // fill_bench --lines-child N ROOT SAVE_FOLDER
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    tuneHeapUnlessAsked();
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    BenchForm form(QString::fromLocal8Bit(argv[3]), count);
    showAndSettle(form);
    LinesFill fill;
    fill.emptyMb = statusMb("VmRSS");

    Fill timing;
    fillOnce(form, timing);
    fill.ms = timing.ms;
    fill.maxStallMs = timing.maxStallMs;
    // Less the root line and the empty line after the last line break.
    fill.lines = timing.lines - 1;
    fill.peakMb = statusMb("VmHWM");
    fill.afterMb = statusMb("VmRSS");
    if (std::getenv("FILL_HEAP")) {
        // Where the memory is: the heap's extent, what of it is free, and
        // the document's room (text plus gap).
        const struct mallinfo2 heap = mallinfo2();
        const long length = form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const auto* begin = reinterpret_cast<const char*>(
            form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, length));
        const auto* end = reinterpret_cast<const char*>(
            form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(length), 0L));
        std::fprintf(stderr, "heap: arena %.1f MB, in use %.1f MB, free %.1f MB, mapped %.1f MB; document %.1f MB of room for %.1f MB\n",
                     heap.arena / 1048576.0, heap.uordblks / 1048576.0, heap.fordblks / 1048576.0, heap.hblkhd / 1048576.0,
                     (end - begin) / 1048576.0, length / 1048576.0);
    }
    QsciScintilla* memo = form.Memo1;
    fill.textBytes = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);

    memo->setFocus();
    QWidget* viewport = memo->viewport();
    const long firstBefore = memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    fill.scrollMs = answer([&] {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    });
    if (memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) == firstBefore)
        std::fprintf(stderr, "note: the wheel did not scroll\n");
    fill.homeMs = answer([&] { QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier); });
    fill.endMs = answer([&] { QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier); });
    if (memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) != fill.textBytes)
        std::fprintf(stderr, "note: Ctrl+End did not reach the end\n");
    fill.typeMs = answer([&] { QTest::keyClick(memo, Qt::Key_X); });
    if (memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != fill.textBytes + 1)
        std::fprintf(stderr, "note: the typed character is not in the text\n");
    fill.escMs = answer([&] { QTest::keyClick(memo, Qt::Key_Escape); });

    // The window's own save (保存), then cp of what it wrote, flushed.
    const std::string folder = argv[4];
    const std::string saved = folder + "/fill-saved.txt";
    const std::string copied = folder + "/fill-copied.txt";
    form.savePath = QString::fromLocal8Bit(saved.c_str());
    QElapsedTimer clock;
    clock.start();
    form.Button3->click();
    fill.saveMs = seconds(clock) * 1000;
    if (memo->isModified())
        std::fprintf(stderr, "note: the save did not happen\n");
    struct stat info{};
    if (stat(saved.c_str(), &info) == 0)
        fill.savedBytes = info.st_size;
    fill.copyMs = copyAndSync(saved, copied) * 1000;
    unlink(copied.c_str());
    unlink(saved.c_str());
    fill.finalPeakMb = statusMb("VmHWM");

    fill.closeAt = monotonicSeconds();
    std::printf("%.1f %.1f %.1f %.1f %.1f %ld %lld %.2f %.2f %.2f %.2f %.2f %.1f %.1f %lld %.1f %.6f\n", fill.ms,
                fill.maxStallMs, fill.emptyMb, fill.peakMb, fill.afterMb, fill.lines, fill.textBytes, fill.scrollMs,
                fill.homeMs, fill.endMs, fill.typeMs, fill.escMs, fill.saveMs, fill.copyMs, fill.savedBytes,
                fill.finalPeakMb, fill.closeAt);
    std::fflush(stdout);
    // Closing as the user does: the window asks about unsaved text (none
    // now) and goes, and the process ends as the program's does.
    form.close();
    QApplication::processEvents();
    Form1 = nullptr;
    return 0;
}

Fill readFill(const char* path, std::string& extra)
{
    Fill f;
    FILE* in = std::fopen(path, "r");
    char window[64] = {}, platform[64] = {};
    if (!in || std::fscanf(in, "%lf %lf %lf %lf %ld %lf %lf %ld %lf %lf %lf %63s %63s", &f.ms, &f.maxStallMs,
                           &f.resizeMs, &f.peakMb, &f.lines, &f.findMs, &f.findSliceMs, &f.hits, &f.byteSearchMs,
                           &f.whereMs, &f.whereColdMs, window, platform) != 13) {
        std::fprintf(stderr, "no figures from the fill\n");
        std::exit(1);
    }
    std::fclose(in);
    extra = std::string("window ") + window + ", platform " + platform;
    return f;
}

LinesFill readLinesFill(const char* path)
{
    LinesFill f;
    FILE* in = std::fopen(path, "r");
    if (!in
        || std::fscanf(in, "%lf %lf %lf %lf %lf %ld %lld %lf %lf %lf %lf %lf %lf %lf %lld %lf %lf", &f.ms,
                       &f.maxStallMs, &f.emptyMb, &f.peakMb, &f.afterMb, &f.lines, &f.textBytes, &f.scrollMs,
                       &f.homeMs, &f.endMs, &f.typeMs, &f.escMs, &f.saveMs, &f.copyMs, &f.savedBytes,
                       &f.finalPeakMb, &f.closeAt)
            != 17) {
        std::fprintf(stderr, "no figures from the fill\n");
        std::exit(1);
    }
    std::fclose(in);
    return f;
}

// One synthetic fill in a fresh process; closeMs gets the time from the
// window's close to the end of its process.
LinesFill linesRun(std::uint64_t count, const std::string& folder, const char* out, double& closeMs)
{
    const std::string self = "/proc/self/exe";
    run({self, "--lines-child", std::to_string(count), folder, folder}, out);
    const double ended = monotonicSeconds();
    const LinesFill f = readLinesFill(out);
    closeMs = (ended - f.closeAt) * 1000;
    return f;
}

double maxOf(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

int linesMain(std::uint64_t count, int runs)
{
    constexpr std::uint64_t kReference = 1000000;
    // The root the window is given (it must be a folder; nothing in it is
    // read) and where the save is written and copied, then removed.
    const char* base = std::getenv("RAMULET_BENCH_DIR");
    const std::string folder = std::string(base && *base ? base : "/tmp/ramulet-bench") + "/fill-lines";
    mkdir(std::string(base && *base ? base : "/tmp/ramulet-bench").c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    char tmpl[] = "/tmp/fill_bench.XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(fd);

    const bool reference = count > kReference;
    std::vector<double> fills, refFills, stalls, peaks, refPeaks, empties, afters, perLine, refPerLine, scrolls,
        homes, ends, types, escs, saves, copies, closes, finalPeaks;
    LinesFill last, lastRef;
    for (int i = 0; i < runs; ++i) {
        double closeMs = 0;
        if (reference) {
            lastRef = linesRun(kReference, folder, tmpl, closeMs);
            refFills.push_back(lastRef.ms);
            refPeaks.push_back(lastRef.peakMb);
            refPerLine.push_back((lastRef.peakMb - lastRef.emptyMb) * 1048576.0 / double(lastRef.lines));
            stalls.push_back(lastRef.maxStallMs);
        }
        last = linesRun(count, folder, tmpl, closeMs);
        if (last.lines != long(count))
            std::fprintf(stderr, "note: %ld lines below the root\n", last.lines);
        fills.push_back(last.ms);
        stalls.push_back(last.maxStallMs);
        peaks.push_back(last.peakMb);
        empties.push_back(last.emptyMb);
        afters.push_back(last.afterMb);
        perLine.push_back((last.peakMb - last.emptyMb) * 1048576.0 / double(last.lines));
        scrolls.push_back(last.scrollMs);
        homes.push_back(last.homeMs);
        ends.push_back(last.endMs);
        types.push_back(last.typeMs);
        escs.push_back(last.escMs);
        saves.push_back(last.saveMs);
        copies.push_back(last.copyMs);
        closes.push_back(closeMs);
        finalPeaks.push_back(last.finalPeakMb);
    }
    unlink(tmpl);
    rmdir(folder.c_str());

    const double lines = double(last.lines);
    const double textMb = double(last.textBytes) / 1048576.0;
    // The memory the listing may take above the empty window.
    const double targetMb = (1.3 * double(last.textBytes) + 8 * lines) / 1048576.0;
    const double aboveMb = median(peaks) - median(empties);
    std::printf("synthetic: %" PRIu64 " lines (%.1f bytes a line with its line break), text %.1f MB, "
                "saved file %.1f MB\n",
                count, double(last.textBytes) / std::max(lines, 1.0), textMb,
                double(last.savedBytes) / 1048576.0);
    std::printf("fill runs (ms): %s\n", list(fills, 0).c_str());
    if (reference)
        std::printf("1M fill runs (ms): %s; peak (MB): %s; bytes a line above the empty window: %s\n",
                    list(refFills, 0).c_str(), list(refPeaks, 0).c_str(), list(refPerLine, 1).c_str());
    std::printf("max stall runs (ms): %s\n", list(stalls, 1).c_str());
    std::printf("empty window runs (MB): %s; peak (MB): %s; after the fill (MB): %s; at the end (MB): %s\n",
                list(empties, 1).c_str(), list(peaks, 0).c_str(), list(afters, 0).c_str(),
                list(finalPeaks, 0).c_str());
    std::printf("answers at the end (ms): scroll %s; Ctrl+Home %s; Ctrl+End %s; typing %s; Esc %s\n",
                list(scrolls, 1).c_str(), list(homes, 1).c_str(), list(ends, 1).c_str(), list(types, 1).c_str(),
                list(escs, 1).c_str());
    std::printf("save runs (ms): %s; cp + fdatasync (ms): %s\n", list(saves, 0).c_str(), list(copies, 0).c_str());
    std::printf("close runs (ms): %s\n", list(closes, 0).c_str());
    std::printf("fill ms: %.0f\n", median(fills));
    std::printf("max stall ms: %.1f\n", maxOf(stalls));
    std::printf("empty window MB: %.1f\n", median(empties));
    std::printf("peak MB: %.0f\n", maxOf(peaks));
    std::printf("text MB: %.1f\n", textMb);
    std::printf("bytes per line above the empty window: %.1f\n", median(perLine));
    std::printf("memory target MB (1.3 x text + 8 B/line): %.1f\n", targetMb);
    std::printf("above the empty window / target ratio: %.2f\n", aboveMb / targetMb);
    std::printf("answer max ms: %.1f\n",
                std::max({maxOf(scrolls), maxOf(homes), maxOf(ends), maxOf(types), maxOf(escs)}));
    std::printf("close ms: %.0f\n", maxOf(closes));
    std::printf("save/(cp + fdatasync) ratio: %.2f\n", median(saves) / std::max(median(copies), 0.01));
    if (reference)
        std::printf("fill/1M ratio: %.2f\n", median(fills) / median(refFills));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--fill") == 0)
        return fillChild(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "--lines-child") == 0)
        return linesChild(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--lines") == 0) {
        const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
        if (count == 0) {
            std::fprintf(stderr, "--lines takes a count above 0\n");
            return 2;
        }
        return linesMain(count, argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [RUNS] | --lines N [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string self = "/proc/self/exe";
    char tmpl[] = "/tmp/fill_bench.XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(fd);

    // Warm the file system caches for both.
    run({"find", root}, "/dev/null");
    run({self, "--fill", root}, tmpl);
    std::string about;
    const Fill warm = readFill(tmpl, about);
    std::printf("tree: %s, %ld lines with the root line; %s\n", root.c_str(), warm.lines, about.c_str());

    std::vector<double> fills, finds, stalls, resizes, peaks;
    std::vector<double> findAlls, findSlices, byteSearches, wheres, wheresCold;
    long hits = 0;
    for (int i = 0; i < runs; ++i) {
        finds.push_back(run({"find", root}, "/dev/null") * 1000);
        run({self, "--fill", root}, tmpl);
        const Fill f = readFill(tmpl, about);
        if (f.lines != warm.lines)
            std::fprintf(stderr, "note: %ld lines this time\n", f.lines);
        fills.push_back(f.ms);
        stalls.push_back(f.maxStallMs);
        resizes.push_back(f.resizeMs);
        peaks.push_back(f.peakMb);
        findAlls.push_back(f.findMs);
        findSlices.push_back(f.findSliceMs);
        byteSearches.push_back(f.byteSearchMs);
        wheres.push_back(f.whereMs);
        wheresCold.push_back(f.whereColdMs);
        hits = f.hits;
    }
    unlink(tmpl);

    const double fillMedian = median(fills);
    const double findMedian = median(finds);
    std::printf("fill runs (ms): %s\n", list(fills, 0).c_str());
    std::printf("find runs (ms): %s\n", list(finds, 0).c_str());
    std::printf("max stall runs (ms): %s\n", list(stalls, 1).c_str());
    std::printf("resize runs (ms): %s\n", list(resizes, 1).c_str());
    std::printf("peak runs (MB): %s\n", list(peaks, 0).c_str());
    std::printf("fill median: %.0f ms, find median: %.0f ms\n", fillMedian, findMedian);
    std::printf("find-all runs (ms): %s (%ld hits of \"%s\", case folded)\n", list(findAlls, 1).c_str(), hits,
                kFindWord);
    std::printf("find-all slice runs (ms): %s\n", list(findSlices, 1).c_str());
    std::printf("byte search runs (ms): %s\n", list(byteSearches, 2).c_str());
    std::printf("where runs (ms): %s; cold: %s\n", list(wheres, 2).c_str(), list(wheresCold, 1).c_str());
    // The window's figures are the worst run's; speed is compared by medians.
    std::printf("resize ms: %.1f\n", *std::max_element(resizes.begin(), resizes.end()));
    std::printf("max stall ms: %.1f\n", *std::max_element(stalls.begin(), stalls.end()));
    std::printf("peak MB: %.0f\n", *std::max_element(peaks.begin(), peaks.end()));
    std::printf("find-all ms: %.1f\n", median(findAlls));
    std::printf("find-all max slice ms: %.1f\n", *std::max_element(findSlices.begin(), findSlices.end()));
    std::printf("where max ms: %.2f\n", *std::max_element(wheres.begin(), wheres.end()));
    std::printf("find-all/byte-search ratio: %.2f\n", median(findAlls) / std::max(median(byteSearches), 0.01));
    std::printf("fill/find ratio: %.2f\n", fillMedian / findMedian);
    return 0;
}
