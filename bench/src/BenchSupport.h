#pragma once
// Pieces every benchmark driver needs: a monotonic clock, the median of a
// few runs, and a sink that looks at every line's bytes (so the walk's work
// cannot be optimised away) and keeps nothing.

#include "FolderWalk.h"
#include "LinesWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

inline double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `find ROOT > /dev/null`, the reference every walk is measured
// against; a negative result means find did not run or failed.
// find ROOT [ARGS...] > /dev/null, timed; negative when it failed.
inline double timeFind(const std::string& root, std::vector<const char*> args = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>("find"), const_cast<char*>(root.c_str())};
    for (const char* arg : args)
        argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    const double t0 = now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::perror("find");
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed\n");
        return -1;
    }
    return t;
}

// Makes each entry's line as the job's lines writer does, and only looks at
// the bytes.
struct NullSink : listing::LineSink {
    explicit NullSink(const listing::ListingOptions& options = {}) : writer(options, false) {}
    listing::LinesWriter writer;
    unsigned long long bytes = 0;
    unsigned long long lines = 0;
    unsigned char mix = 0;
    void entry(const listing::WalkEntry& entry) override
    {
        const listing::LinesWriter::Line line = writer.line(entry);
        bytes += line.indent.size() + line.text.size();
        ++lines;
        if (!line.text.empty())
            mix ^= static_cast<unsigned char>(line.text.front()) ^ static_cast<unsigned char>(line.text.back());
    }
};

} // namespace bench
