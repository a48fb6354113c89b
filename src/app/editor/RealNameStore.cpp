#include "RealNameStore.h"

#include <algorithm>
#include <cstring>

void RealNameStore::clear()
{
    blocks_.clear();
    suffixes_.clear();
    suffixIds_.clear();
    for (Recent& r : recent_)
        r = {};
    pool_.clear();
    pool_.shrink_to_fit();
    edited_.clear();
}

std::size_t RealNameStore::records() const
{
    std::size_t n = 0;
    for (const Block& b : blocks_)
        n += b.records.size();
    return n;
}

bool RealNameStore::pool(std::string_view bytes, bool whole, std::uint32_t& ref)
{
    // Past the offsets a reference can hold the line keeps no name: it is
    // then taken for an edited one (more than a gigabyte of such names).
    if (pool_.size() + 4 + bytes.size() > kOffsetMask)
        return false;
    ref = kPooled | (whole ? kWhole : 0) | std::uint32_t(pool_.size());
    const auto size = std::uint32_t(bytes.size());
    char prefix[4];
    std::memcpy(prefix, &size, 4);
    pool_.append(prefix, 4);
    pool_.append(bytes);
    return true;
}

std::uint32_t RealNameStore::suffixRef(std::string_view bytes)
{
    std::uint64_t key = 0;
    std::memcpy(&key, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
    Recent& slot = recent_[(key * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.size == bytes.size() && slot.key == key
        && (bytes.size() <= 8 || suffixes_[slot.id] == bytes))
        return slot.id;
    auto it = suffixIds_.find(std::string(bytes));
    if (it == suffixIds_.end()) {
        if (suffixes_.size() >= kMaxSuffixes)
            return kPooled; // caller pools it
        it = suffixIds_.emplace(std::string(bytes), std::uint32_t(suffixes_.size())).first;
        suffixes_.emplace_back(bytes);
    }
    slot = {key, std::uint32_t(bytes.size()), it->second};
    return it->second;
}

void RealNameStore::add(long line, std::string_view bytes, bool whole)
{
    if (line < 0 || (!blocks_.empty() && line <= blocks_.back().lastLine()))
        return;
    std::uint32_t ref = 0;
    if (!whole)
        ref = suffixRef(bytes);
    if ((whole || ref == kPooled) && !pool(bytes, whole, ref)) {
        markEdited(line, line);
        return;
    }
    if (blocks_.empty() || blocks_.back().records.size() >= kBlockRecords
        || line - blocks_.back().base > long(UINT32_MAX)) {
        blocks_.push_back(Block{line, {}});
        blocks_.back().records.reserve(kBlockRecords);
    }
    Block& b = blocks_.back();
    b.records.push_back(Record{std::uint32_t(line - b.base), ref});
}

const RealNameStore::Record* RealNameStore::find(long line) const
{
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                  [](long l, const Block& b) { return l < b.base; });
    if (block == blocks_.begin())
        return nullptr;
    --block;
    const long offset = line - block->base;
    if (offset > long(UINT32_MAX))
        return nullptr;
    const auto at = std::lower_bound(block->records.begin(), block->records.end(), std::uint32_t(offset),
                                     [](const Record& r, std::uint32_t l) { return r.line < l; });
    if (at == block->records.end() || at->line != std::uint32_t(offset))
        return nullptr;
    return &*at;
}

bool RealNameStore::isEdited(long line) const
{
    const auto it = std::upper_bound(edited_.begin(), edited_.end(), line,
                                     [](long l, const std::pair<long, long>& r) { return l < r.first; });
    return it != edited_.begin() && std::prev(it)->second >= line;
}

RealNameStore::Origin RealNameStore::realName(long line, std::string_view shown, std::string& out) const
{
    if (isEdited(line))
        return Origin::Edited;
    out.assign(shown);
    const Record* r = find(line);
    if (!r)
        return Origin::Listed;
    if (!(r->ref & kPooled)) {
        out += suffixes_[r->ref];
        return Origin::Listed;
    }
    const std::size_t offset = r->ref & kOffsetMask;
    std::uint32_t size = 0;
    std::memcpy(&size, pool_.data() + offset, 4);
    const std::string_view bytes(pool_.data() + offset + 4, size);
    if (r->ref & kWhole)
        out.assign(bytes);
    else
        out += bytes;
    return Origin::Listed;
}

void RealNameStore::insertLines(long at, long n)
{
    if (n <= 0)
        return;
    // Records: the block holding line at (or the first after it) moves its
    // later records; every block after it moves its base.
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                  [](long l, const Block& b) { return l < b.base; });
    if (block != blocks_.begin() && std::prev(block)->lastLine() >= at) {
        Block& b = *std::prev(block);
        for (Record& r : b.records) {
            if (b.base + long(r.line) >= at)
                r.line += std::uint32_t(n);
        }
    }
    for (; block != blocks_.end(); ++block)
        block->base += n;

    std::vector<std::pair<long, long>> moved;
    moved.reserve(edited_.size() + 1);
    for (const auto& [first, last] : edited_) {
        if (last < at) {
            moved.emplace_back(first, last);
        } else if (first >= at) {
            moved.emplace_back(first + n, last + n);
        } else {
            moved.emplace_back(first, at - 1);
            moved.emplace_back(at + n, last + n);
        }
    }
    edited_.swap(moved);
}

void RealNameStore::removeLines(long first, long last)
{
    if (last < first)
        return;
    const long n = last - first + 1;
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), first,
                                  [](long l, const Block& b) { return l < b.base; });
    if (block != blocks_.begin() && std::prev(block)->lastLine() >= first)
        --block;
    std::vector<long> lines;
    while (block != blocks_.end()) {
        if (block->base > last) {
            // Wholly after: the rest only move.
            for (; block != blocks_.end(); ++block)
                block->base -= n;
            break;
        }
        // Overlapping: drop the removed records, move the later ones, and
        // take the first one left as the base.
        std::vector<Record> kept;
        lines.clear();
        for (const Record& r : block->records) {
            const long line = block->base + long(r.line);
            if (line < first) {
                lines.push_back(line);
                kept.push_back(r);
            } else if (line > last) {
                lines.push_back(line - n);
                kept.push_back(r);
            }
        }
        if (kept.empty()) {
            block = blocks_.erase(block);
            continue;
        }
        block->base = lines.front();
        for (std::size_t i = 0; i < kept.size(); ++i)
            kept[i].line = std::uint32_t(lines[i] - block->base);
        block->records.swap(kept);
        ++block;
    }

    std::vector<std::pair<long, long>> moved;
    moved.reserve(edited_.size());
    for (const auto& [from, to] : edited_) {
        if (to < first) {
            moved.emplace_back(from, to);
            continue;
        }
        const long lo = from < first ? from : first;
        const long hi = to > last ? to - n : first - 1;
        if (lo > hi)
            continue;
        if (!moved.empty() && moved.back().second + 1 >= lo)
            moved.back().second = std::max(moved.back().second, hi);
        else
            moved.emplace_back(lo, hi);
    }
    edited_.swap(moved);
}

void RealNameStore::markEdited(long first, long last)
{
    if (last < first)
        return;
    // The ranges that touch [first, last] (adjacent ones included) merge
    // into one.
    auto from = std::lower_bound(edited_.begin(), edited_.end(), first - 1,
                                 [](const std::pair<long, long>& r, long l) { return r.second < l; });
    auto to = from;
    while (to != edited_.end() && to->first <= last + 1) {
        first = std::min(first, to->first);
        last = std::max(last, to->second);
        ++to;
    }
    from = edited_.erase(from, to);
    edited_.insert(from, {first, last});
}
