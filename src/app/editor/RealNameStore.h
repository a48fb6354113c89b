#pragma once
// Beside the text of a listing, per line number: the real name of the lines
// whose entry is named otherwise on disk than the line shows it (an
// extension left out, a name made safe for one line), and which lines have
// been edited since the listing wrote them, and which lines the listing
// wrote at all (a line the user typed or pasted is none of them). Plain
// C++; ListedNames keeps it in step with the text box.
//
// Only lines that differ cost anything. A line that leaves out a numbered
// extension costs 4 bytes, kept as the walk's thread built them
// (listing::RealNames): one block per batch with the batch's first line as
// its base, so that taking a batch costs the window's thread no work per
// line, and lines inserted or removed near the top of ten million lines move
// a few thousand bases, not every record. Each distinct extension is kept
// once. The other names (rare) keep their lines and bytes. Edited lines and
// the lines the listing wrote are kept as ranges (LineRanges): each append
// of the listing grows the last range, each line the user adds splits one.

#include "LineRanges.h"
#include "RealNames.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RealNameStore {
public:
    enum class Origin : std::uint8_t {
        Listed, // as the listing wrote it
        Edited, // changed since (a line the listing wrote)
        Typed,  // not written by the listing: typed, pasted or inserted
    };

    void clear();

    // A batch's lines appended from firstLine on, with their real names
    // where they differ (records from 0 for firstLine). A batch whose lines
    // do not come after those kept is ignored (but for its suffixes).
    void add(long firstLine, listing::RealNames&& names);
    // Lines first..last are the listing's own: appended by it.
    void addWritten(long first, long last) { written_.add(first, last); }
    // Lines first..last, written by the listing (or a comparison), name no
    // entry: they have no path, and root nothing.
    void addNotEntries(long first, long last) { notEntries_.add(first, last); }
    // Lines first..last hold, as their real name, their entry's whole path
    // (a comparison's lines, whose text is relative to the compared folder).
    void addWholePaths(long first, long last) { wholePaths_.add(first, last); }

    // What the text's changes do to the lines (numbers as they are before
    // the change): n lines come in before line at; lines first..last go.
    void insertLines(long at, long n);
    void removeLines(long first, long last);
    void markEdited(long first, long last);

    // What lines first..last are besides their text and names: which the
    // listing wrote, which name no entry, which hold a whole path; the
    // ranges counted from first. A removal keeps it with its undo step
    // (RemovalHistory), so that an undo puts back what the lines were.
    struct LineMarks {
        long first = 0;
        long last = -1;
        std::vector<std::pair<long, long>> written;
        std::vector<std::pair<long, long>> notEntries;
        std::vector<std::pair<long, long>> wholePaths;
    };
    LineMarks marksOf(long first, long last) const;
    // Lines marks.first..marks.last (numbers as now) are again as marks
    // says.
    void restoreMarks(const LineMarks& marks);

    // The real name of line's entry, given the name the line shows: shown
    // itself, shown with the left-out suffix, or the whole name kept.
    // Origin::Edited and Origin::Typed leave out untouched.
    Origin realName(long line, std::string_view shown, std::string& out) const;

    bool isEdited(long line) const { return edited_.contains(line); }
    bool isTyped(long line) const { return !written_.contains(line); }
    bool isNotEntry(long line) const { return notEntries_.contains(line); }
    bool holdsWholePath(long line) const { return wholePaths_.contains(line); }

private:
    // One batch's suffixed lines (or part of them, once lines are inserted
    // among them), their lines from base.
    struct Block {
        long base;
        std::vector<listing::SuffixRecord> records;
        long lastLine() const { return base + long(records.back().line); }
    };
    struct Pooled {
        long line;
        std::uint32_t offset; // in pool_
        std::uint32_t size;
        bool whole;
    };

    long lastLine() const;

    std::vector<Block> blocks_;
    std::vector<Pooled> pooled_; // ascending lines
    std::string pool_;
    // By the numbers the listing gave them.
    std::vector<std::string> suffixes_;
    LineRanges edited_;
    LineRanges written_;
    LineRanges notEntries_;
    LineRanges wholePaths_;
};
