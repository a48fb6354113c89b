#pragma once
// What a listing job hands its taker at a time: a piece of the output, the
// folders reported in it, and the real names of its lines. Writers append
// to the batch being filled.

#include "ListingKinds.h"
#include "RealNames.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace listing {

// A folder listed but not entered (or not read to its end), kept beyond
// the walk's call (SkippedFolder, FolderWalk.h).
struct SkippedRecord {
    std::string path; // UTF-8 as far as the name allows, one line
    SkipReason reason;
    int error = 0;
};

// A piece of the output (UTF-8: the lines, "indent + name + '\n'" each, or
// another format's text), then the folders reported after the last of its
// entries, in walk order: a batch ends at each report, so a consumer that
// shows reports beside the lines (the command line's standard error) keeps
// them in place. The reports travel here only.
struct Batch {
    std::string text;
    std::vector<SkippedRecord> skipped;
    // Lines in text (with ListingFormat::Lines; the lines writer counts
    // them).
    std::uint32_t lines = 0;
    // Only for the lines whose entry's name differs from the shown one.
    RealNames realNames;

    bool empty() const { return text.empty() && skipped.empty(); }
    // Never 0 for a batch that holds something.
    std::size_t bytes() const { return text.size() + skipped.size(); }
    void clear()
    {
        text.clear();
        skipped.clear();
        lines = 0;
        realNames.clear();
    }
};

} // namespace listing
