#pragma once
// Beside the text of a listing, per line number: the real name of the lines
// whose entry is named otherwise on disk than the line shows it (an
// extension left out, a name made safe for one line), and which lines have
// been edited since the listing wrote them. Plain C++; ListedNames keeps it
// in step with the text box.
//
// Only lines that differ cost anything: 8 bytes each, in blocks whose line
// numbers are kept from a base, so that lines inserted or removed near the
// top of ten million lines move a few thousand bases, not every record.
// Extensions repeat, so each distinct one is kept once; whole names (rare)
// go into one pool of bytes. Edited lines are kept as ranges.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class RealNameStore {
public:
    enum class Origin : std::uint8_t {
        Listed, // as the listing wrote it
        Edited, // changed, or inserted, since
    };

    void clear();

    // The listing wrote line with a name that differs from the shown one:
    // bytes end it (suffix) or are all of it. Lines come in ascending order;
    // one not after the last one recorded is ignored.
    void addSuffix(long line, std::string_view bytes) { add(line, bytes, false); }
    void addWhole(long line, std::string_view bytes) { add(line, bytes, true); }

    // What the text's changes do to the lines (numbers as they are before
    // the change): n lines come in before line at; lines first..last go.
    void insertLines(long at, long n);
    void removeLines(long first, long last);
    void markEdited(long first, long last);

    // The real name of line's entry, given the name the line shows: shown
    // itself, shown with the left-out suffix, or the whole name kept.
    // Origin::Edited leaves out untouched.
    Origin realName(long line, std::string_view shown, std::string& out) const;

    bool isEdited(long line) const;
    // Lines with a name kept (for tests).
    std::size_t records() const;

private:
    // ref: with kPooled, offset of a length-prefixed name in pool_ (kWhole
    // says whether it is the whole name); otherwise a suffix's number.
    static constexpr std::uint32_t kPooled = 0x8000'0000u;
    static constexpr std::uint32_t kWhole = 0x4000'0000u;
    static constexpr std::uint32_t kOffsetMask = 0x3FFF'FFFFu;
    static constexpr std::size_t kBlockRecords = 4096;
    static constexpr std::size_t kMaxSuffixes = 65536;

    struct Record {
        std::uint32_t line; // from the block's base
        std::uint32_t ref;
    };
    struct Block {
        long base;
        std::vector<Record> records;
        long lastLine() const { return base + long(records.back().line); }
    };

    void add(long line, std::string_view bytes, bool whole);
    std::uint32_t suffixRef(std::string_view bytes);
    bool pool(std::string_view bytes, bool whole, std::uint32_t& ref);
    const Record* find(long line) const;

    std::vector<Block> blocks_;
    std::vector<std::string> suffixes_;
    std::unordered_map<std::string, std::uint32_t> suffixIds_;
    // The last suffixes looked up, by their first bytes: extensions repeat
    // from line to line, and most lines differ by one.
    struct Recent {
        std::uint64_t key = 0;
        std::uint32_t size = 0;
        std::uint32_t id = 0;
    };
    Recent recent_[64];
    std::string pool_;
    // Sorted, disjoint, not adjacent.
    std::vector<std::pair<long, long>> edited_;
};
