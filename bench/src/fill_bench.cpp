// Times a listing of a large tree from its start to its last line in the
// editor, against `find ROOT > /dev/null` on the same tree, while a 10 ms
// timer on the UI thread notes the longest gap between its ticks; then
// times one resize of the window holding the full listing.
//
// Usage: fill_bench ROOT [RUNS]
// Every fill runs in a fresh process (this program with --fill), as the
// first listing after the program starts: nothing warmed by an earlier
// fill helps a later one. The window under test comes from makeTarget();
// the measuring code only sees the top-level widget and the editor.

#include "EditorAppend.h"
#include "ListingFeed.h"
#include "ListingJob.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Target {
    std::unique_ptr<QWidget> window; // owns the editor
    QsciScintilla* editor = nullptr;
};

// QScintilla's own accessible interface works out the caret's character
// offset from the start of the document after every change, which the
// listing box avoids by giving itself a plain interface while no assistive
// technology listens; so does the stand-in.
QAccessibleInterface* plainInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String("QsciScintilla") || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// A top-level window of the main window's size holding an editor set up as
// the listing box is.
Target makeTarget()
{
    QAccessible::installFactory(plainInterface);
    Target t;
    t.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(t.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* e = new QsciScintilla(t.window.get());
    e->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    e->setUtf8(true);
    e->setEolMode(QsciScintilla::EolUnix);
    e->setWrapMode(QsciScintilla::WrapNone);
    e->SendScintilla(QsciScintillaBase::SCI_SETMARGINS, 0UL);
    e->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    e->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(e);
    t.editor = e;
    t.window->resize(737, 533);
    t.window->show();
    return t;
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

std::string list(const std::vector<double>& v, const char* format)
{
    std::string out;
    char buf[32];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, format, x);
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
};

// One listing as the listing command runs it (empty box, root line, walk
// with tab indent and extensions stripped, the window's defaults), timed
// from the start to the moment its last line is in the editor.
void fillOnce(QWidget* window, QsciScintilla* editor, const QString& root, Fill& fill)
{
    Q_UNUSED(window);
    ListingFeed feed(editor);
    feed.setStripExtensions(true);
    QEventLoop loop;
    QObject::connect(&feed, &ListingFeed::finished, &loop, &QEventLoop::quit);

    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        fill.maxStallMs = std::max(fill.maxStallMs, double(sinceTick.nsecsElapsed()) * 1e-6);
        sinceTick.restart();
    });

    QElapsedTimer clock;
    clock.start();
    clearForListing(editor);
    feed.appendRootLine(root);
    feed.start(root, makeIndentUnit(true, 4), false);
    sinceTick.start();
    probe.start();
    loop.exec();
    fill.ms = seconds(clock) * 1000;
    probe.stop();
    fill.lines = editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1;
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
    QApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[2]);
    Target target = makeTarget();
    QApplication::processEvents();
    Fill fill;
    fillOnce(target.window.get(), target.editor, root, fill);
    fill.resizeMs = resizeOnce(target.window.get());
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    fill.peakMb = double(self.ru_maxrss) / 1024.0;
    std::printf("%.1f %.1f %.1f %.1f %ld %dx%d %s\n", fill.ms, fill.maxStallMs, fill.resizeMs,
                fill.peakMb, fill.lines, target.window->width(), target.window->height(),
                qPrintable(QApplication::platformName()));
    return 0;
}

Fill readFill(const char* path, std::string& extra)
{
    Fill f;
    FILE* in = std::fopen(path, "r");
    char window[64] = {}, platform[64] = {};
    if (!in || std::fscanf(in, "%lf %lf %lf %lf %ld %63s %63s", &f.ms, &f.maxStallMs, &f.resizeMs,
                           &f.peakMb, &f.lines, window, platform) != 7) {
        std::fprintf(stderr, "no figures from the fill\n");
        std::exit(1);
    }
    std::fclose(in);
    extra = std::string("window after resize ") + window + ", platform " + platform;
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
    }
    unlink(tmpl);

    const double fillMedian = median(fills);
    const double findMedian = median(finds);
    std::printf("fill runs (ms): %s\n", list(fills, "%.0f").c_str());
    std::printf("find runs (ms): %s\n", list(finds, "%.0f").c_str());
    std::printf("max stall runs (ms): %s\n", list(stalls, "%.1f").c_str());
    std::printf("resize runs (ms): %s\n", list(resizes, "%.1f").c_str());
    std::printf("peak runs (MB): %s\n", list(peaks, "%.0f").c_str());
    std::printf("fill median: %.0f ms, find median: %.0f ms\n", fillMedian, findMedian);
    // The window's figures are the worst run's; speed is compared by medians.
    std::printf("resize ms: %.1f\n", *std::max_element(resizes.begin(), resizes.end()));
    std::printf("max stall ms: %.1f\n", *std::max_element(stalls.begin(), stalls.end()));
    std::printf("peak MB: %.0f\n", *std::max_element(peaks.begin(), peaks.end()));
    std::printf("fill/find ratio: %.2f\n", fillMedian / findMedian);
    return 0;
}
