// Times the command line, `ramulet-print ROOT > /dev/null`, against
// `find ROOT > /dev/null` on the same tree, both as child processes, and
// reports the medians, the command line's peak memory and their ratio.
//
// Usage: cli_bench RAMULET_PRINT ROOT [RUNS]

#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Each measurement spawns one child, discards its output and waits for it to end. After one
// untimed run of each command, main alternates the two, so slow drift in the machine's load falls
// on both. Times gather in two parallel vectors, printed in run order and then reduced to medians,
// while memory keeps only the largest value seen. A child that fails ends the whole program before
// any figures are printed.
extern char** environ;

namespace {

using bench::median;
using bench::now;

struct Run {
    double seconds;
    long maxRssKb;
};

// Runs program with args, standard output to /dev/null.
Run runToNull(const std::string& program, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pointers borrow the strings' own buffers, which outlive the spawn; the array must end in
    // a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Started before the spawn, so process creation and program loading count towards the time.
    const double t0 = now();
    pid_t pid;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(program.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports this child's usage alone; getrusage(RUSAGE_CHILDREN) would give the largest of
    // all children waited for, find included.
    wait4(pid, &status, 0, &usage);
    const double t = now() - t0;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", program.c_str());
        std::exit(1);
    }
    return {t, usage.ru_maxrss};
}

// Takes seconds and gives milliseconds as text: 0.01234 becomes "12.3".
std::string ms(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s * 1000);
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RAMULET_PRINT ROOT [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string cli = argv[1];
    const std::string root = argv[2];
    // Text that atoi reads as 0, or a negative count, becomes 1, so the medians have at least one
    // sample.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    // Warm the cache (dentries and inodes) for both.
    runToNull(cli, {root});
    runToNull("find", {root});

    std::vector<double> cliTimes, findTimes;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const Run c = runToNull(cli, {root});
        cliTimes.push_back(c.seconds);
        peakKb = std::max(peakKb, c.maxRssKb);
        findTimes.push_back(runToNull("find", {root}).seconds);
    }
    std::string cliList, findList;
    for (int i = 0; i < runs; ++i) {
        cliList += (i ? " " : "") + ms(cliTimes[size_t(i)]);
        findList += (i ? " " : "") + ms(findTimes[size_t(i)]);
    }
    const double cliMedian = median(cliTimes);
    const double findMedian = median(findTimes);
    std::printf("cli runs (ms): %s\n", cliList.c_str());
    std::printf("find runs (ms): %s\n", findList.c_str());
    std::printf("cli median: %s ms (ramulet-print ROOT > /dev/null)\n", ms(cliMedian).c_str());
    std::printf("find median: %s ms\n", ms(findMedian).c_str());
    std::printf("cli peak memory (max RSS): %.1f MB\n", double(peakKb) / 1024.0);
    std::printf("cli/find ratio: %.2f\n", cliMedian / findMedian);
    return 0;
}
