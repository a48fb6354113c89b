#pragma once
// For tests that make thread creation fail for real by capping RLIMIT_AS
// just above what the process already has mapped.

#include <fstream>

#include <unistd.h>

inline long mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}
