// One timed pass for bench/share, in a fresh process each time, so that its
// peak memory is that pass's alone:
//
//   share_bench engine ROOT   the listing engine writing every line of ROOT
//                             (files and folders, tab indent, extensions
//                             stripped) to a sink that only looks at the
//                             bytes; prints "MS LINES PEAK_MB"
//   share_bench find ROOT     `find ROOT > /dev/null`; prints "MS"

#include "BenchSupport.h"
#include "FolderWalk.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>


namespace {

using bench::median;
using bench::now;
using bench::NullSink;

int engine(const std::string& root)
{
    const listing::ListingOptions options; // a tab per level, extensions left out
    listing::WalkRuntime runtime;
    // As a listing reads: with its reader threads.
    runtime.readers = listing::kListingReaders;
    NullSink sink(options);
    const double t0 = now();
    listing::walkFolder(root, options, runtime, sink);
    const double t = now() - t0;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("%.1f %llu %.1f\n", t * 1000, sink.lines, double(self.ru_maxrss) / 1024.0);
    std::fprintf(stderr, "(checksum %u)\n", unsigned(sink.mix));
    return 0;
}

int find(const std::string& root)
{
    const double t = bench::timeFind(root);
    if (t < 0)
        return 1;
    std::printf("%.1f\n", t * 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "engine") == 0)
        return engine(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "find") == 0)
        return find(argv[2]);
    std::fprintf(stderr, "usage: %s engine|find ROOT\n", argv[0]);
    return 2;
}
