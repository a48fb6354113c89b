#pragma once
// The texts of a listing's size and date columns:
// short, fixed in form, the same in every locale, so that a pasted listing
// falls into a spreadsheet's columns and a script can read it back.

#include "ByteTotal.h"
#include "ListingKinds.h"

#include <cstdint>
#include <string>

namespace listing {

// The decimal digits of n, no separators.
void appendNumber(std::string& out, std::uint64_t n);

// What a column shows for a value that could not be read.
inline constexpr char kUnknownCell[] = "?";

// Appends size in the column's form (nothing for SizeColumn::None):
//  - Bytes: the digits, no separators;
//  - Short: below 1024 "N B"; otherwise the largest unit (KB, MB, GB, TB,
//    PB, EB; 1024-based) that keeps the figure at 1 or more, with one
//    decimal below 10 ("1.2 KB", "9.9 MB") and none from 10 ("34 MB",
//    "1023 KB"). Figures are cut, never rounded up, so one never reaches
//    1024 of its unit and a size just under a unit never shows as it.
void appendSize(std::string& out, std::uint64_t size, SizeColumn form);
// The same for a sum of sizes, which may pass 64 bits (from 16 EB: "N EB").
void appendSize(std::string& out, ByteTotal size, SizeColumn form);

// Before a folder total that is a lower bound (some of the folder could
// not be read): "≥ 1.2 GB".
inline constexpr char kLowerBoundMark[] = "\u2265 ";
// A folder's total in the column's form, with the mark where it is a lower
// bound.
void appendTotal(std::string& out, ByteTotal total, bool complete, SizeColumn form);

// Local time as "YYYY-MM-DD HH:MM" for seconds since 1970-01-01 UTC, "?"
// when the time is unknown or out of the system's range (or of years 0 to
// 9999). Keeps the last local minute it turned into text, as the span of
// UTC seconds it covers: entries of one folder often share it, and a time
// zone lookup per line is the column's largest cost. The span is taken from
// the local clock, not from UTC minutes, because an offset need not be
// whole minutes (Monrovia until 1972: -0:44:30).
//
// The style adds to the minute: TimeStyle::Second ":SS", TimeStyle::Iso
// ISO 8601's "T" between day and time, ":SS" and the local offset
// ("+09:00", "Z" never: the offset says the zone's own; "+00:44:30" where it
// is not whole minutes).
class DateText {
public:
    explicit DateText(TimeStyle style = TimeStyle::Minute) : style_(style) {}
    void append(std::string& out, std::int64_t seconds);
    // The minute the text shows, counted as minutes since 1970-01-01 00:00
    // of the local clock (the text's fields read as if they were UTC), so
    // that another program can show the same text from it without a time
    // zone. False where the text is "?".
    bool localMinute(std::int64_t seconds, std::int64_t& minute);
    // The same to the second, and the local clock's offset from UTC in
    // seconds.
    bool localSecond(std::int64_t seconds, std::int64_t& second, std::int64_t& offset);

private:
    void look(std::int64_t seconds);

    // [from_, to_): the UTC seconds of the cached minute; empty at first.
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    std::int64_t minute_ = 0;
    std::int64_t offset_ = 0; // local clock minus UTC, seconds
    TimeStyle style_;
    char text_[24] = {};
    std::size_t length_ = 0;
};

} // namespace listing
