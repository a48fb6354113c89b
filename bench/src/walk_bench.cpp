// Times the folder walk with every line of a tree made as the lines writer
// makes it, into a sink that only looks at the bytes, against `find ROOT > /dev/null` on the same tree, and
// reports the medians and the walk's peak memory.
//
// Usage: walk_bench ROOT [RUNS] [--walk-only] [--readers N] [--from-start] [--cold RUNS]
//                   [--gitignore-tree TREE]
// --walk-only runs the walk RUNS times and nothing else (for profilers).
// --readers sets the walk's reader threads (default: the listing job's);
// --from-start starts them with the walk instead of at the first read that
// waits, to measure what reader threads cost or bring on a hot tree.
// After the hot runs, the walk with its size and date columns against
// `find ROOT -printf '%s %t\n'` ("size+date walk/find -printf ratio: R"),
// and the walk sorted by size against the default walk ("--sort=size
// walk/default walk ratio: R").
// --cold also times both with the page, dentry and inode caches dropped
// before each run (root only), and ends with "cold walk/find ratio: R".
// --gitignore-tree times, on TREE (the tree with a few .gitignore files,
// bench/make-tree --gitignore), the walk with ignore files honoured against
// the default walk of the same tree ("gitignore walk/walk ratio: R").

#include "BenchSupport.h"
#include "FolderWalk.h"
#include "ListingJob.h"
#include "SubtreeHold.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

using bench::median;
using bench::now;
using bench::NullSink;

struct WalkResult {
    double seconds;
    NullSink sink;
};

unsigned readers = listing::ListingJob::Tuning{}.readers;
bool readersFromStart = false;
listing::WalkStats lastStats;

WalkResult runWalk(const std::string& root, bool withFiles, bool columns = false,
                   listing::NameOrder order = listing::NameOrder::Enumeration)
{
    // A tab per level, extensions left out: the default listing.
    listing::ListingOptions options;
    options.foldersOnly = !withFiles;
    // An order by size reads each entry's size as the columns do, and
    // sorts each folder on its own.
    options.order = order;
    if (columns) {
        // What the size and date columns cost: a stat per entry on the
        // readers, and the two cells per line.
        options.size = listing::SizeColumn::Bytes;
        options.date = true;
    }
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = readersFromStart;
    static std::atomic<bool> strip{true};
    runtime.stripExtensions = &strip;
    WalkResult r{0, NullSink(options)};
    const double t0 = now();
    lastStats = listing::walkFolder(root, options, runtime, r.sink).stats;
    r.seconds = now() - t0;
    return r;
}

// The default walk of root, or with its ignore files honoured.
double runIgnoreWalk(const std::string& root, bool gitignore, unsigned long long& lines)
{
    listing::ListingOptions options;
    options.gitignore = gitignore;
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = readersFromStart;
    static std::atomic<bool> strip{true};
    runtime.stripExtensions = &strip;
    NullSink sink(options);
    const double t0 = now();
    listing::walkFolder(root, options, runtime, sink);
    const double seconds = now() - t0;
    lines = sink.lines;
    return seconds;
}

// Folder totals (--du) as the job walks for them: every entry stat'ed on
// reader threads from the start, each folder's entries held by the holding
// stage until its subtree is done. Reports what the stage held at most.
double runTotals(const std::string& root, std::size_t& heldEntries, std::size_t& heldBytes)
{
    listing::ListingOptions options;
    options.size = listing::SizeColumn::Bytes;
    options.folderTotals = listing::FolderTotals::Apparent;
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = true;
    NullSink sink(options);
    listing::SubtreeHold::Settings settings;
    settings.totals = true;
    listing::SubtreeHold hold(settings, sink);
    const double t0 = now();
    const listing::WalkResult result = listing::walkFolder(root, options, runtime, hold);
    hold.finish(true, result.rootSize);
    const double t = now() - t0;
    heldEntries = hold.peakHeldEntries();
    heldBytes = hold.peakHeldBytes();
    lastStats = result.stats;
    return t;
}

double runFind(const std::string& root)
{
    const double t = bench::timeFind(root);
    if (t < 0)
        std::exit(1);
    return t;
}

std::string ms(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s * 1000);
    return buf;
}

// Drops the page, dentry and inode caches; false where that is not allowed.
bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bool walkOnly = false;
    int coldRuns = 0;
    std::string gitignoreTree;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--walk-only")
            walkOnly = true;
        else if (a == "--readers" && i + 1 < argc)
            readers = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (a == "--from-start")
            readersFromStart = true;
        else if (a == "--cold" && i + 1 < argc)
            coldRuns = std::max(0, std::atoi(argv[++i]));
        else if (a == "--gitignore-tree" && i + 1 < argc)
            gitignoreTree = argv[++i];
    }
    if (walkOnly) {
        for (int i = 0; i < runs; ++i) {
            const WalkResult w = runWalk(root, true);
            std::printf("walk: %s ms, %llu lines, %u readers\n", ms(w.seconds).c_str(), w.sink.lines,
                        lastStats.readers);
        }
        return 0;
    }

    // Warm the cache (dentries and inodes) for both.
    const WalkResult warm = runWalk(root, true);
    runFind(root);
    std::printf("tree: %s, %llu lines below the root (%llu bytes)\n", root.c_str(), warm.sink.lines,
                warm.sink.bytes);

    std::vector<double> walkTimes, findTimes, foldersTimes;
    unsigned char mix = 0;
    for (int i = 0; i < runs; ++i) {
        const WalkResult w = runWalk(root, true);
        if (w.sink.lines != warm.sink.lines)
            std::fprintf(stderr, "note: line count changed between runs (%llu)\n", w.sink.lines);
        mix ^= w.sink.mix;
        walkTimes.push_back(w.seconds);
        findTimes.push_back(runFind(root));
        foldersTimes.push_back(runWalk(root, false).seconds);
    }

    std::string walkList, findList;
    for (int i = 0; i < runs; ++i) {
        walkList += (i ? " " : "") + ms(walkTimes[size_t(i)]);
        findList += (i ? " " : "") + ms(findTimes[size_t(i)]);
    }
    // An upper bound for the walk: the driver holds nothing else worth
    // mentioning, and find runs in child processes, which this leaves out.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);

    const double walkMedian = median(walkTimes);
    const double findMedian = median(findTimes);
    std::printf("walk runs (ms): %s\n", walkList.c_str());
    std::printf("find runs (ms): %s\n", findList.c_str());
    std::printf("walk median: %s ms (files and folders)\n", ms(walkMedian).c_str());
    std::printf("folders-only walk median: %s ms\n", ms(median(foldersTimes)).c_str());
    std::printf("find median: %s ms\n", ms(findMedian).c_str());
    std::printf("walk peak memory (max RSS of the driver): %.1f MB\n", double(self.ru_maxrss) / 1024.0);
    std::printf("(checksum %u)\n", unsigned(mix));
    std::printf("readers: up to %u (%u used in the last run); read-ahead peak %.1f MB, %zu folders; "
                "descriptors kept by folders at most %zu\n",
                readers, lastStats.readers, double(lastStats.peakReadAheadBytes) / 1048576.0,
                lastStats.peakReadAheadFolders, lastStats.peakHeldDescriptors);
    std::printf("walk/find ratio: %.2f\n", walkMedian / findMedian);

    // The size and date columns against find printing the same two fields
    // (it stats every entry for them too), hot, in the same run.
    std::vector<double> columnTimes, printfTimes;
    for (int i = 0; i < runs; ++i) {
        columnTimes.push_back(runWalk(root, true, true).seconds);
        const double t = bench::timeFind(root, {"-printf", "%s %t\n"});
        if (t < 0)
            return 1;
        printfTimes.push_back(t);
    }
    const double columnMedian = median(columnTimes);
    const double printfMedian = median(printfTimes);
    std::printf("size+date walk median: %s ms (%.2f of the walk without them; %u readers used)\n",
                ms(columnMedian).c_str(), columnMedian / walkMedian, lastStats.readers);
    std::printf("find -printf '%%s %%t' median: %s ms\n", ms(printfMedian).c_str());
    std::printf("size+date walk/find -printf ratio: %.2f\n", columnMedian / printfMedian);

    if (!gitignoreTree.empty()) {
        // Ignore files against the default walk of the same tree, hot,
        // alternating.
        unsigned long long plainLines = 0;
        unsigned long long ignoreLines = 0;
        runIgnoreWalk(gitignoreTree, false, plainLines);
        runIgnoreWalk(gitignoreTree, true, ignoreLines);
        std::vector<double> plainTimes, ignoreTimes;
        for (int i = 0; i < runs; ++i) {
            plainTimes.push_back(runIgnoreWalk(gitignoreTree, false, plainLines));
            ignoreTimes.push_back(runIgnoreWalk(gitignoreTree, true, ignoreLines));
        }
        std::printf("gitignore tree: %s, %llu lines, %llu with its .gitignore files honoured\n",
                    gitignoreTree.c_str(), plainLines, ignoreLines);
        std::printf("default walk median there: %s ms; --gitignore walk median: %s ms\n",
                    ms(median(plainTimes)).c_str(), ms(median(ignoreTimes)).c_str());
        std::printf("gitignore walk/walk ratio: %.2f\n", median(ignoreTimes) / median(plainTimes));
    }
    // Sorted by size (biggest first, ties by name: a stat and a sort per
    // folder) against the default walk, hot, in the same run.
    std::vector<double> bySizeTimes;
    for (int i = 0; i < runs; ++i)
        bySizeTimes.push_back(runWalk(root, true, false, listing::NameOrder::Size).seconds);
    const double bySizeMedian = median(bySizeTimes);
    std::printf("--sort=size walk median: %s ms (%u readers used)\n", ms(bySizeMedian).c_str(),
                lastStats.readers);
    std::printf("--sort=size walk/default walk ratio: %.2f\n", bySizeMedian / walkMedian);
    // Folder totals: what the holding stage keeps back at most (bench/walk
    // times ramulet-print --du against du itself).
    std::vector<double> totalsTimes;
    std::size_t heldEntries = 0, heldBytes = 0;
    for (int i = 0; i < runs; ++i)
        totalsTimes.push_back(runTotals(root, heldEntries, heldBytes));
    std::printf("--du walk median: %s ms (%u readers used); held back at most %zu entries, %.1f MB\n",
                ms(median(totalsTimes)).c_str(), lastStats.readers, heldEntries, double(heldBytes) / 1048576.0);
    if (coldRuns == 0)
        return 0;

    if (!dropCaches()) {
        std::printf("cold runs skipped: the caches cannot be dropped here (needs root and a writable "
                    "/proc/sys/vm/drop_caches)\n");
        return 0;
    }
    std::vector<double> coldWalk, coldFind;
    for (int i = 0; i < coldRuns; ++i) {
        dropCaches();
        coldWalk.push_back(runWalk(root, true).seconds);
        const unsigned used = lastStats.readers;
        dropCaches();
        coldFind.push_back(runFind(root));
        std::printf("cold run %d: walk %s ms (%u readers), find %s ms\n", i + 1, ms(coldWalk.back()).c_str(),
                    used, ms(coldFind.back()).c_str());
    }
    std::printf("cold walk median: %s ms\n", ms(median(coldWalk)).c_str());
    std::printf("cold find median: %s ms\n", ms(median(coldFind)).c_str());
    std::printf("cold walk/find ratio: %.2f\n", median(coldWalk) / median(coldFind));
    return 0;
}
