#pragma once
// Names in the order a file manager shows them: case ignored, runs of digits
// compared by value ("file2" before "file10"), Japanese kana and kanji in the
// Japanese collation. Names that still compare equal (differing only in case,
// in leading zeros, or in bytes that are not valid UTF-8) are ordered by
// their bytes, so the order is total and the same on every run.
//
// Names are raw bytes as the file system holds them: valid UTF-8 is collated
// as text, each invalid sequence as U+FFFD.
//
// Copyable and movable (a copy gets a collator of its own). Not thread-safe:
// an instance keeps scratch buffers, so use it from one thread at a time;
// separate instances may run on separate threads.

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UCollator;

namespace listing {

class NaturalOrder {
public:
    // Throws std::runtime_error when no collator can be opened (ICU data
    // missing).
    NaturalOrder();
    ~NaturalOrder();
    NaturalOrder(const NaturalOrder& other);
    NaturalOrder& operator=(const NaturalOrder& other);
    NaturalOrder(NaturalOrder&& other) noexcept;
    NaturalOrder& operator=(NaturalOrder&& other) noexcept;

    bool less(std::string_view a, std::string_view b) const;
    // Sorts names into the order of less(). Each name's sort key is built
    // once, so a big folder costs one key per name plus byte comparisons.
    void sort(std::vector<std::string_view>& names) const
    {
        std::vector<std::string_view> sorted;
        sorted.reserve(names.size());
        for (const std::uint32_t position : sortedPositions(names))
            sorted.push_back(names[position]);
        names = std::move(sorted);
    }
    // The same order as positions: names[result[0]] comes first, so that
    // what goes with each name (its reference, its size and date) follows
    // it by position.
    std::vector<std::uint32_t> sortedPositions(const std::vector<std::string_view>& names) const
    {
        std::vector<std::uint32_t> positions(names.size());
        std::iota(positions.begin(), positions.end(), std::uint32_t(0));
        if (names.size() > 1)
            sortPositions(names, positions);
        return positions;
    }

private:
    // Puts positions (0, 1, 2, ... on entry) into the order of less() of
    // the names they stand for.
    void sortPositions(const std::vector<std::string_view>& names, std::vector<std::uint32_t>& positions) const;

    struct CollatorClose {
        void operator()(UCollator* collator) const noexcept;
    };
    // Appends name's sort key (without its terminating zero) to out.
    void appendKey(std::string_view name, std::string& out) const;

    std::unique_ptr<UCollator, CollatorClose> collator_;
    // Scratch, reused between calls.
    mutable std::u16string text_;
    mutable std::string keyA_;
    mutable std::string keyB_;
    mutable std::string keys_;
};

} // namespace listing
