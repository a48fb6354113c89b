/*
 * Edits and queries a sorted list of line ranges. Lookups are binary searches, so they rely on
 * each change leaving the ranges in order and apart. Inserting, removing and dropping lines
 * rebuild the list front to back in a second vector, then swap it in.
 */
#include "LineRanges.h"

#include <algorithm>
#include <iterator>

void LineRanges::add(long first, long last)
{
    if (last < first)
        return;
    // The ranges that touch [first, last] (adjacent ones included) merge
    // into one.
    auto from = std::lower_bound(ranges_.begin(), ranges_.end(), first - 1,
                                 [](const std::pair<long, long>& r, long l) { return r.second < l; });
    auto to = from;
    // With 1..3 and 7..9 held, adding 4..6 takes in both neighbours and gives 1..9.
    while (to != ranges_.end() && to->first <= last + 1) {
        first = std::min(first, to->first);
        last = std::max(last, to->second);
        ++to;
    }
    from = ranges_.erase(from, to);
    ranges_.insert(from, {first, last});
}

bool LineRanges::contains(long line) const
{
    // Finds the first range that starts after line; only the one before it can hold line.
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), line,
                                     [](long l, const std::pair<long, long>& r) { return l < r.first; });
    return it != ranges_.begin() && std::prev(it)->second >= line;
}

void LineRanges::insertLines(long at, long n)
{
    if (n <= 0)
        return;
    std::vector<std::pair<long, long>> moved;
    moved.reserve(ranges_.size() + 1);
    for (const auto& [first, last] : ranges_) {
        if (last < at) {
            moved.emplace_back(first, last);
        } else if (first >= at) {
            moved.emplace_back(first + n, last + n);
        } else {
            // With at 5 and n 2, 3..8 becomes 3..4 and 7..10.
            moved.emplace_back(first, at - 1);
            moved.emplace_back(at + n, last + n);
        }
    }
    ranges_.swap(moved);
}

void LineRanges::removeLines(long first, long last)
{
    if (last < first)
        return;
    const long n = last - first + 1;
    std::vector<std::pair<long, long>> moved;
    moved.reserve(ranges_.size());
    for (const auto& [from, to] : ranges_) {
        if (to < first) {
            moved.emplace_back(from, to);
            continue;
        }
        // What is left of the range, in the numbers after the removal. Removing 5..7 turns 3..10
        // into 3..7 and 6..9 into 5..6; a range wholly inside ends up with lo above hi and goes.
        const long lo = from < first ? from : (from > last ? from - n : first);
        const long hi = to > last ? to - n : first - 1;
        if (lo > hi)
            continue;
        // Removing the gap can make two ranges meet: 1..4 and 8..9 without 5..7 become 1..6.
        if (!moved.empty() && moved.back().second + 1 >= lo)
            moved.back().second = std::max(moved.back().second, hi);
        else
            moved.emplace_back(lo, hi);
    }
    ranges_.swap(moved);
}

void LineRanges::drop(long first, long last)
{
    if (last < first)
        return;
    std::vector<std::pair<long, long>> kept;
    // One range at most can reach past both ends and leave two pieces, hence the extra place.
    kept.reserve(ranges_.size() + 1);
    for (const auto& [from, to] : ranges_) {
        if (to < first || from > last) {
            kept.emplace_back(from, to);
            continue;
        }
        if (from < first)
            kept.emplace_back(from, first - 1);
        if (to > last)
            kept.emplace_back(last + 1, to);
    }
    ranges_.swap(kept);
}

std::vector<std::pair<long, long>> LineRanges::slice(long first, long last) const
{
    std::vector<std::pair<long, long>> out;
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                               [](const std::pair<long, long>& r, long l) { return r.second < l; });
    // Ranges are clipped to the window first: 8..12 seen from 10..20 gives 0..2.
    for (; it != ranges_.end() && it->first <= last; ++it)
        out.emplace_back(std::max(it->first, first) - first, std::min(it->second, last) - first);
    return out;
}
