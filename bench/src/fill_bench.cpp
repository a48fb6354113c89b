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

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The main window with its folder chooser answered at once with the tree.
class BenchForm : public TForm1 {
public:
    explicit BenchForm(QString root) : root_(std::move(root)) {}

protected:
    bool chooseFolder(QString& path) override
    {
        path = root_;
        return true;
    }

private:
    const QString root_;
};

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

    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        fill.maxStallMs = std::max(fill.maxStallMs, double(sinceTick.nsecsElapsed()) * 1e-6);
        sinceTick.restart();
    });

    // The click's own work (emptying the box, the root line, starting the
    // walk) counts towards both the time and the first stall.
    QElapsedTimer clock;
    sinceTick.start();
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

int fillChild(int argc, char** argv)
{
    // As the program starts (Ramulet.cpp); RAMULET_BENCH_UNTUNED=1 leaves the
    // allocator as it is, to measure what the tuning earns.
    const char* untuned = std::getenv("RAMULET_BENCH_UNTUNED");
    if (!untuned || std::strcmp(untuned, "1") != 0)
        tuneHeapForListings();
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    BenchForm form(QString::fromLocal8Bit(argv[2]));
    Form1 = &form;
    form.show();
    // Shown and laid out before the click, as a user would find it.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--fill") == 0)
        return fillChild(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [RUNS]\n", argv[0]);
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
