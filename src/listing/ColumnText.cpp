/*
 * Appends sizes, dates and folder counts to a line the caller is building, without clearing what
 * it already holds. Sizes and counts are worked out in integers alone. Dates go through a
 * one-minute cache in DateText, so the local time lookup runs only when the minute differs from
 * the previous call's.
 */
#include "ColumnText.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace listing {

namespace {

void appendNumber(std::string& out, std::uint64_t n)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

} // namespace

void appendSize(std::string& out, std::uint64_t size, SizeColumn form)
{
    if (form == SizeColumn::None)
        return;
    if (form == SizeColumn::Bytes || size < 1024) {
        appendNumber(out, size);
        if (form == SizeColumn::Short)
            out += " B";
        return;
    }
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    unsigned shift = 10;
    unsigned unit = 0;
    // Stops at the last unit, so the shift never passes 60. For 1048575, size >> 20 is 0 and the
    // unit stays KB, giving "1023 KB".
    while (unit + 1 < std::size(kUnits) && (size >> (shift + 10)) != 0) {
        shift += 10;
        ++unit;
    }
    const std::uint64_t whole = size >> shift;
    appendNumber(out, whole);
    if (whole < 10) {
        // The remainder is below 2^shift <= 2^60, so ten times it fits.
        const std::uint64_t rest = size - (whole << shift);
        out += '.';
        // For 1536, whole is 1 and rest 512; 5120 >> 10 is 5, giving "1.5 KB".
        out += char('0' + ((rest * 10) >> shift));
    }
    out += ' ';
    out += kUnits[unit];
}

void DateText::append(std::string& out, std::int64_t seconds)
{
    // Tested first because negating this value below would overflow; it is also the cache's
    // starting mark.
    if (seconds == INT64_MIN) {
        out += kUnknownCell;
        return;
    }
    // Every time zone offset is whole minutes, so one minute of UTC is one
    // minute of local time.
    const std::int64_t minute = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    // The minute is rounded down, so -60 to -1 all give -1 and stay apart from 0 to 59.
    if (minute != minute_) {
        minute_ = minute;
        // Zero also records a failed conversion, so repeats of that minute show the unknown mark
        // without another lookup.
        length_ = 0;
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
#ifdef _WIN32
        const bool ok = localtime_s(&local, &t) == 0;
#else
        const bool ok = localtime_r(&t, &local) != nullptr;
#endif
        if (ok && local.tm_year + 1900 >= 0 && local.tm_year + 1900 <= 9999) {
            const int n = std::snprintf(text_, sizeof text_, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                                        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
            if (n > 0 && std::size_t(n) < sizeof text_)
                length_ = std::size_t(n);
        }
    }
    if (length_ == 0)
        out += kUnknownCell;
    else
        out.append(text_, length_);
}

void appendFolderCounts(std::string& out, std::uint64_t files, std::uint64_t folders)
{
    out += " (ファイル ";
    appendNumber(out, files);
    out += "、フォルダー ";
    appendNumber(out, folders);
    out += ')';
}

} // namespace listing
