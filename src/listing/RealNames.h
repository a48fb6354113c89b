#pragma once
// The real names of a batch's lines (ListingRequest::realNames): for the
// lines whose entry is named otherwise on disk than the line shows it, a
// record built on the walk's thread in the form the window keeps, so that
// the window's thread takes a batch's records whole instead of line by line.
//
// Nearly all of them are files whose extension the line leaves out, and
// extensions repeat: each distinct one gets a number the first time a batch
// carries it, and such a line costs 4 bytes (its line in the batch, the
// suffix's number). The rest (a name the line shows made safe, an extension
// past the numbers) keep their bytes in the batch's pool.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace listing {

// A line that leaves out suffix number `suffix` at its end.
struct SuffixRecord {
    std::uint16_t line; // in the batch, from 0 (the window keeps it from a base)
    std::uint16_t suffix;
};

// A line whose bytes are kept: size bytes of the pool from offset, the whole
// name or what the line leaves out at its end.
struct PooledRecord {
    std::uint32_t line;
    std::uint32_t offset;
    std::uint32_t size;
    bool whole;
};

struct RealNames {
    // Lines in a batch at most, so that a record's line fits.
    static constexpr std::uint32_t kMaxLines = 0xFFFF;

    std::vector<SuffixRecord> suffixed; // ascending lines
    std::vector<PooledRecord> pooled;   // ascending lines
    std::string pool;
    // The suffixes numbered in this batch, in number order, following those
    // of the listing's earlier batches.
    std::vector<std::string> newSuffixes;
    // Lines that name no entry (a crowded folder's "…（N 件、省略）", the
    // summary), ascending: they have no path.
    std::vector<std::uint32_t> notEntries;

    bool empty() const { return suffixed.empty() && pooled.empty() && newSuffixes.empty() && notEntries.empty(); }
    void clear()
    {
        suffixed.clear();
        pooled.clear();
        pool.clear();
        newSuffixes.clear();
        notEntries.clear();
    }

    void addPooled(std::uint32_t line, std::string_view bytes, bool whole)
    {
        pooled.push_back({line, static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(bytes.size()),
                          whole});
        pool.append(bytes);
    }
};

// The walk's side of the suffix numbers.
class SuffixNumbers {
public:
    static constexpr std::uint32_t kNone = 0xFFFF;

    // The number of bytes as a suffix, numbering it (into names.newSuffixes)
    // the first time; kNone once all numbers are taken.
    std::uint32_t number(std::string_view bytes, RealNames& names)
    {
        // Byte by byte: a copy of a variable length into the key stalls the
        // load that follows it, which cost more than the rest together.
        std::uint64_t key = 0;
        const std::size_t first = bytes.size() < 8 ? bytes.size() : 8;
        for (std::size_t i = 0; i < first; ++i)
            key |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        Recent& slot = recent_[((key ^ bytes.size()) * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
        if (slot.size == bytes.size() && slot.key == key && (bytes.size() <= 8 || slot.text == bytes))
            return slot.number;
        auto it = numbers_.find(bytes);
        if (it == numbers_.end()) {
            if (numbers_.size() >= kNone)
                return kNone;
            it = numbers_.emplace(std::string(bytes), static_cast<std::uint32_t>(numbers_.size())).first;
            names.newSuffixes.emplace_back(bytes);
        }
        slot = {key, static_cast<std::uint32_t>(bytes.size()), it->second, it->first};
        return it->second;
    }

private:
    // The suffixes asked for last, by their first bytes and size: extensions repeat
    // from line to line, so the table is rarely hashed.
    struct Recent {
        std::uint64_t key = 0;
        std::uint32_t size = 0;
        std::uint32_t number = 0;
        std::string_view text; // the table's key (node-based: it stays put)
    };
    static constexpr unsigned kRecentBits = 8;
    Recent recent_[1u << kRecentBits];
    // Looked up by view, without making a string.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
};

} // namespace listing
