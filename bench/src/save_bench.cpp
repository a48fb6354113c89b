// Times saveListing on a million-line listing against cp of a file of the
// same size, in the same folder, interleaved run by run.
//
// usage: save_bench <work folder> [lines] [runs]

#include "ListingSaver.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A listing shaped like a real one: a root line, then names of about 40
// bytes at depths one to six, one in eight of them Japanese.
void fillListing(QsciScintilla& editor, int lines)
{
    static const char root[] = "/home/user/project\n";
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, sizeof root - 1, root);
    QByteArray batch;
    for (int i = 1; i < lines; ++i) {
        batch.append(QByteArray(1 + (i * 7 % 11) % 6, '\t'));
        if (i % 8 == 0)
            batch.append("資料_報告書_" + QByteArray::number(i) + ".txt");
        else
            batch.append("some_file_name_" + QByteArray::number(i).rightJustified(8, '0') + "_version2.txt");
        batch.append('\n');
        if (batch.size() > (1 << 20) || i + 1 == lines) {
            editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, batch.size(), batch.constData());
            batch.clear();
        }
    }
}

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Makes VmHWM start again from the current resident size.
bool resetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

double runCp(const QString& from, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("cp", "cp", QFile::encodeName(from).constData(), QFile::encodeName(to).constData(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    return ms;
}

// The copy forced to disk as well, the way the save leaves its file.
double runCpAndFlush(const QString& from, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    runCp(from, to);
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY);
    if (fd < 0 || ::fdatasync(fd) != 0) {
        std::fprintf(stderr, "flushing the copy failed\n");
        std::exit(1);
    }
    ::close(fd);
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: save_bench <work folder> [lines] [runs]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;

    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setEolMode(QsciScintilla::EolUnix);
    fillListing(editor, lines);
    const long textBytes = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);

    const QString saved = folder + QStringLiteral("/saved.txt");
    const QString reference = folder + QStringLiteral("/reference.bin");
    const QString copied = folder + QStringLiteral("/copied.bin");

    // Warm-up, which also gives cp its source of the same size.
    if (saveListing(editor, saved).status != savefile::SaveStatus::Saved) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }
    const qint64 fileBytes = QFileInfo(saved).size();
    if (!QFile::rename(saved, reference))
        return 1;
    runCp(reference, copied);
    QFile::remove(copied);

    std::vector<double> saveMs, cpMs, cpFlushMs;
    long peakExtraKiB = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(saved);
        malloc_trim(0);
        const long residentBefore = statusKiB("VmRSS");
        const bool peakReset = resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        const savefile::SaveResult result = saveListing(editor, saved);
        saveMs.push_back(timer.nsecsElapsed() / 1e6);
        if (result.status != savefile::SaveStatus::Saved) {
            std::fprintf(stderr, "save failed: %s\n", result.message.c_str());
            return 1;
        }
        if (peakReset)
            peakExtraKiB = std::max(peakExtraKiB, statusKiB("VmHWM") - residentBefore);

        QFile::remove(copied);
        cpMs.push_back(runCp(reference, copied));
        QFile::remove(copied);
        cpFlushMs.push_back(runCpAndFlush(reference, copied));
    }
    // The same save over a file with a second name, which is rewritten in
    // place (spooled, checked to fit, then truncated and written).
    std::vector<double> inPlaceMs;
    const QString secondName = folder + QStringLiteral("/second-name.txt");
    QFile::remove(saved);
    if (!QFile::copy(reference, saved) || ::link(QFile::encodeName(saved).constData(),
                                                 QFile::encodeName(secondName).constData()) != 0) {
        std::fprintf(stderr, "cannot prepare the in-place save\n");
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const savefile::SaveResult result = saveListing(editor, saved);
        inPlaceMs.push_back(timer.nsecsElapsed() / 1e6);
        if (result.status != savefile::SaveStatus::Saved) {
            std::fprintf(stderr, "in-place save failed: %s\n", result.message.c_str());
            return 1;
        }
    }
    QFile::remove(secondName);
    QFile::remove(saved);
    QFile::remove(copied);
    QFile::remove(reference);

    const double save = median(saveMs);
    const double cp = median(cpMs);
    const double cpFlush = median(cpFlushMs);
    std::printf("lines: %d\n", lines);
    std::printf("text in editor: %.1f MB UTF-8\n", textBytes / 1e6);
    std::printf("file written: %.1f MB UTF-16LE\n", fileBytes / 1e6);
    std::printf("runs: %d (after one warm-up)\n", runs);
    std::printf("save median: %.1f ms\n", save);
    std::printf("cp median: %.1f ms\n", cp);
    // The save flushes its file to disk before the rename; plain cp leaves
    // its copy in the page cache.
    std::printf("cp + fdatasync median: %.1f ms\n", cpFlush);
    std::printf("save/(cp + fdatasync) ratio: %.2f\n", save / cpFlush);
    std::printf("in-place save median (file with two names): %.1f ms\n", median(inPlaceMs));
    std::printf("save peak extra memory: %.2f MB\n", peakExtraKiB / 1024.0);
    std::printf("save/cp ratio: %.2f\n", save / cp);
    return 0;
}
