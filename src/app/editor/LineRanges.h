#pragma once
// A set of line numbers kept as ranges, following the text's lines as they
// are inserted and removed: what costs nothing per line, however many
// millions of lines a range holds (the lines a listing wrote, the lines
// edited since). Plain C++.

#include <utility>
#include <vector>

class LineRanges {
public:
    void clear() { ranges_.clear(); }

    // Lines first..last join the set.
    void add(long first, long last);
    bool contains(long line) const;

    // n lines come in before line at (numbers as before): the lines from at
    // on move down; a range across at splits around the new lines, which
    // are not in the set.
    void insertLines(long at, long n);
    // Lines first..last go; those after move up.
    void removeLines(long first, long last);

    // Lines first..last leave the set; no line moves.
    void drop(long first, long last);
    // The set's ranges within lines first..last, counted from first.
    std::vector<std::pair<long, long>> slice(long first, long last) const;

private:
    // Sorted, disjoint, not adjacent.
    std::vector<std::pair<long, long>> ranges_;
};
