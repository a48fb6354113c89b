#pragma once
// The entries and reports SubtreeHold holds, in the walk's order, copied
// into a compact arena: records one after another in blocks of 1 MiB, each
// a small header and its names (the shown name only where it is not the
// start of the raw one), no allocation per entry and no padding. Taken
// from the front as they are handed on; a block goes as soon as its last
// record has (one is kept for reuse).

#include "ByteTotal.h"
#include "FolderWalk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

namespace listing {

class HeldEntries {
public:
    // What a record still waits for before it can be handed on.
    enum Wait : std::uint8_t {
        kWaitTotal = 1, // a folder's total: its subtree's end
        kWaitMatch = 2, // include patterns: a listed file below the folder
        kWaitLast = 4,  // include patterns: whether a later sibling is listed
        kDropped = 8,   // left out (a folder with nothing listed below it)
    };

    // A record's place in the arena; stays put until it is taken.
    // kOmitted: a file limit's line in place of a crowded folder's contents.
    enum Kind : std::uint8_t { kFile, kFolder, kReport, kOmitted };

    class Record {
    public:
        // No record: a null place.
        Record() = default;
        explicit Record(char* at) : at_(at) {}
        explicit operator bool() const { return at_ != nullptr; }
        bool isReport() const { return head().kind == kReport; }
        bool isOmitted() const { return head().kind == kOmitted; }
        // An entry's record, neither a report nor a file limit's line.
        bool isEntry() const { return head().kind == kFile || head().kind == kFolder; }
        bool isFolder() const { return head().kind == kFolder; }
        std::uint8_t waits() const { return head().waits; }
        void setWaits(std::uint8_t waits) const;
        void setLast(bool last) const;
        // Folders: the total and whether it is whole.
        void setTotal(const ByteTotal& total, bool complete) const;
        std::size_t bytes() const { return head().length; }
        // The entry as it came (views into the record), total included.
        void read(WalkEntry& out) const;
        // A report's folder (a view into the record).
        SkippedFolder report() const;
        // A file limit's line: its depth and the entries it stands for.
        std::size_t omittedDepth() const { return head().depth; }
        std::uint64_t omittedEntries() const { return std::uint64_t(head().size); }

    private:
        friend class HeldEntries;
        // Copied in and out with memcpy: records follow one another without
        // padding, so a header is not aligned.
        struct Head {
            std::int64_t size; // a report's error
            std::uint32_t depth;
            std::uint32_t length; // the whole record's bytes
            std::uint16_t rawLength;
            std::uint16_t shownLength;
            std::uint8_t kind;
            std::uint8_t flags;
            std::uint8_t waits;
            std::uint8_t reason; // a report's
        };
        Head head() const;
        template <class T>
        void patch(T Head::*field, T value) const;
        char* at_ = nullptr;
    };

    HeldEntries() = default;
    HeldEntries(const HeldEntries&) = delete;
    HeldEntries& operator=(const HeldEntries&) = delete;

    Record add(const WalkEntry& entry);
    Record add(const SkippedFolder& folder);
    Record addOmitted(std::size_t depth, std::uint64_t entries);
    bool empty() const { return count_ == 0; }
    Record front() const { return Record(blocks_.front().data.get() + front_); }
    void popFront();
    std::size_t bytes() const { return bytes_; }
    std::size_t peakBytes() const { return peak_; }

private:
    char* room(std::size_t size);

    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    std::deque<Block> blocks_;
    Block spare_;
    std::size_t front_ = 0; // in the first block
    std::size_t count_ = 0;
    std::size_t bytes_ = 0; // of the blocks held
    std::size_t peak_ = 0;
};

} // namespace listing
