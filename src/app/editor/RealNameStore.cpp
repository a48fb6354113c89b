/*
 * Keeps what a listing's lines need beyond their text, in stores keyed by line number: suffix
 * records in blocks_, other names in pooled_ with their bytes in pool_, and four sets of line
 * ranges. add() appends a batch, and realName() rebuilds a line's name by binary search. That
 * search rests on blocks_ and pooled_ ascending by line and on no block being empty, which add()
 * sets up and insertLines() and removeLines() preserve. Both of these must run once for every
 * change of the line count, with the numbers from before it, or every later name lands on the
 * wrong line.
 */
#include "RealNameStore.h"

#include <algorithm>
#include <cstdint>

// The suffixes go too, since records refer to them by index: the next listing must bring its own
// from number 0.
void RealNameStore::clear()
{
    blocks_.clear();
    pooled_.clear();
    pool_.clear();
    // clear() alone keeps the string's capacity, which after a large listing may be big.
    pool_.shrink_to_fit();
    suffixes_.clear();
    edited_.clear();
    written_.clear();
    notEntries_.clear();
    wholePaths_.clear();
}

// The last line with a record of its own, or -1 without any. Both vectors ascend, so their last
// elements are enough.
long RealNameStore::lastLine() const
{
    long last = -1;
    if (!blocks_.empty())
        last = blocks_.back().lastLine();
    if (!pooled_.empty())
        last = std::max(last, pooled_.back().line);
    return last;
}

void RealNameStore::add(long firstLine, listing::RealNames&& names)
{
    // Taken even when the batch is ignored below: later batches refer to suffixes by index, and a
    // gap would shift every number after it.
    for (std::string& suffix : names.newSuffixes)
        suffixes_.push_back(std::move(suffix));
    // Keeps both vectors ascending, as the binary searches need.
    if (firstLine < 0 || firstLine <= lastLine())
        return;
    for (const std::uint32_t line : names.notEntries)
        notEntries_.add(firstLine + long(line), firstLine + long(line));
    if (!names.suffixed.empty())
        blocks_.push_back(Block{firstLine, std::move(names.suffixed)});
    if (names.pooled.empty())
        return;
    // Read before the batch's bytes are appended: with 500 bytes in pool_, a record at offset 20
    // of the batch gets offset 520.
    const auto base = std::uint32_t(pool_.size());
    for (const listing::PooledRecord& r : names.pooled)
        pooled_.push_back(Pooled{firstLine + long(r.line), base + r.offset, r.size, r.whole});
    pool_ += names.pool;
}

RealNameStore::Origin RealNameStore::realName(long line, std::string_view shown, std::string& out) const
{
    // Asked before the edited check, so that a line that is both counts as Typed.
    if (isTyped(line))
        return Origin::Typed;
    if (isEdited(line))
        return Origin::Edited;
    out.assign(shown);
    // The last block whose base is not after line is the only one that can hold it.
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                  [](long l, const Block& b) { return l < b.base; });
    if (block != blocks_.begin()) {
        --block;
        const long offset = line - block->base;
        // Checked before the cast to 16 bits below, where a larger offset could wrap round onto
        // another line's record.
        if (offset <= long(listing::RealNames::kMaxLines)) {
            const auto at = std::lower_bound(block->records.begin(), block->records.end(), std::uint16_t(offset),
                                             [](const listing::SuffixRecord& r, std::uint16_t l) { return r.line < l; });
            if (at != block->records.end() && at->line == offset) {
                if (at->suffix < suffixes_.size())
                    out += suffixes_[at->suffix];
                return Origin::Listed;
            }
        }
    }
    // Reached only by lines without a suffix record; with no record here either, the shown name is
    // the real one.
    const auto pooled = std::lower_bound(pooled_.begin(), pooled_.end(), line,
                                         [](const Pooled& p, long l) { return p.line < l; });
    if (pooled != pooled_.end() && pooled->line == line) {
        const std::string_view bytes(pool_.data() + pooled->offset, pooled->size);
        if (pooled->whole)
            out.assign(bytes);
        else
            out += bytes;
    }
    return Origin::Listed;
}

void RealNameStore::insertLines(long at, long n)
{
    if (n <= 0)
        return;
    // The block holding line at splits there: its later records go into a
    // block of their own after the new lines (so that no record's line from
    // its base grows); every block after it moves its base.
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                  [](long l, const Block& b) { return l < b.base; });
    if (block != blocks_.begin() && std::prev(block)->lastLine() >= at) {
        Block& b = *std::prev(block);
        const auto split = std::lower_bound(b.records.begin(), b.records.end(), at - b.base,
                                            [](const listing::SuffixRecord& r, long l) { return long(r.line) < l; });
        Block later{at + n, {}};
        later.records.reserve(std::size_t(b.records.end() - split));
        for (auto it = split; it != b.records.end(); ++it)
            later.records.push_back({std::uint16_t(b.base + long(it->line) - at), it->suffix});
        b.records.erase(split, b.records.end());
        // When every record moves, the new block takes the old one's place, as an empty block
        // would break lastLine().
        if (b.records.empty()) {
            b = std::move(later);
        } else {
            block = blocks_.insert(block, std::move(later));
            // Steps past the new block, whose base already counts the n lines; the loop below
            // would move it twice.
            ++block;
        }
    }
    for (; block != blocks_.end(); ++block)
        block->base += n;

    auto pooled = std::lower_bound(pooled_.begin(), pooled_.end(), at,
                                   [](const Pooled& p, long l) { return p.line < l; });
    for (; pooled != pooled_.end(); ++pooled)
        pooled->line += n;

    edited_.insertLines(at, n);
    written_.insertLines(at, n);
    notEntries_.insertLines(at, n);
    wholePaths_.insertLines(at, n);
}

void RealNameStore::removeLines(long first, long last)
{
    if (last < first)
        return;
    const long n = last - first + 1;
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), first,
                                  [](long l, const Block& b) { return l < b.base; });
    // The block before may begin ahead of first and still reach into the removed lines.
    if (block != blocks_.begin() && std::prev(block)->lastLine() >= first)
        --block;
    while (block != blocks_.end()) {
        if (block->base > last) {
            // Wholly after: the rest only move.
            for (; block != blocks_.end(); ++block)
                block->base -= n;
            break;
        }
        // Overlapping: the removed records go, the later ones move. From a
        // base at or after first, a record's line from the new base (first)
        // is never more than from the old one.
        const long base = std::min(block->base, first);
        std::vector<listing::SuffixRecord> kept;
        kept.reserve(block->records.size());
        for (const listing::SuffixRecord& r : block->records) {
            const long line = block->base + long(r.line);
            if (line < first)
                kept.push_back({std::uint16_t(line - base), r.suffix});
            else if (line > last)
                kept.push_back({std::uint16_t(line - n - base), r.suffix});
        }
        // A block left without records is erased, so that lastLine() can go on reading
        // records.back().
        if (kept.empty()) {
            block = blocks_.erase(block);
            continue;
        }
        block->base = base;
        block->records.swap(kept);
        ++block;
    }

    // Only the records go. Their bytes stay in pool_ until clear(), so the other records' offsets
    // hold.
    const auto from = std::lower_bound(pooled_.begin(), pooled_.end(), first,
                                       [](const Pooled& p, long l) { return p.line < l; });
    auto to = from;
    while (to != pooled_.end() && to->line <= last)
        ++to;
    for (auto it = pooled_.erase(from, to); it != pooled_.end(); ++it)
        it->line -= n;

    edited_.removeLines(first, last);
    written_.removeLines(first, last);
    notEntries_.removeLines(first, last);
    wholePaths_.removeLines(first, last);
}

void RealNameStore::markEdited(long first, long last)
{
    edited_.add(first, last);
}

// Edited ranges are not part of the marks, so restoreMarks() leaves edited_ as it is.
RealNameStore::LineMarks RealNameStore::marksOf(long first, long last) const
{
    return LineMarks{first, last, written_.slice(first, last), notEntries_.slice(first, last),
                     wholePaths_.slice(first, last)};
}

void RealNameStore::restoreMarks(const LineMarks& marks)
{
    const auto restore = [&marks](LineRanges& ranges, const std::vector<std::pair<long, long>>& kept) {
        ranges.drop(marks.first, marks.last);
        for (const auto& [from, to] : kept)
            ranges.add(marks.first + from, marks.first + to);
    };
    restore(written_, marks.written);
    restore(notEntries_, marks.notEntries);
    restore(wholePaths_, marks.wholePaths);
}
