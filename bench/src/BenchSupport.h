#pragma once
// Pieces every benchmark driver needs: a monotonic clock, the median of a
// few runs, and a sink that looks at every line's bytes (so the walk's work
// cannot be optimised away) and keeps nothing.

#include "FolderWalk.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <string_view>
#include <vector>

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

struct NullSink : listing::LineSink {
    unsigned long long bytes = 0;
    unsigned long long lines = 0;
    unsigned char mix = 0;
    void line(std::string_view indent, std::string_view name, listing::EntryKind) override
    {
        bytes += indent.size() + name.size();
        ++lines;
        if (!name.empty())
            mix ^= static_cast<unsigned char>(name.front()) ^ static_cast<unsigned char>(name.back());
    }
};

} // namespace bench
