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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using bench::median;
using bench::now;
using bench::NullSink;

int engine(const std::string& root)
{
    listing::WalkSettings settings;
    settings.indentUnit = "\t";
    static std::atomic<bool> strip{true};
    settings.stripExtensions = &strip;
    // As a listing reads: with its reader threads.
    settings.readers = listing::kListingReaders;
    NullSink sink;
    const double t0 = now();
    listing::ListFilesAndFolders(root, settings, sink);
    const double t = now() - t0;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("%.1f %llu %.1f\n", t * 1000, sink.lines, double(self.ru_maxrss) / 1024.0);
    std::fprintf(stderr, "(checksum %u)\n", unsigned(sink.mix));
    return 0;
}

int find(const std::string& root)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("find"), const_cast<char*>(root.c_str()), nullptr};
    const double t0 = now();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
        std::perror("find");
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now() - t0;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed\n");
        return 1;
    }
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
