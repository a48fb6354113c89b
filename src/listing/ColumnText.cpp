#include "ColumnText.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace listing {

void appendNumber(std::string& out, std::uint64_t n)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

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

void appendTotal(std::string& out, ByteTotal total, bool complete, SizeColumn form)
{
    if (!complete)
        out += kLowerBoundMark;
    appendSize(out, total, form);
}

void appendSize(std::string& out, ByteTotal size, SizeColumn form)
{
    if (size.fitsIn64()) {
        appendSize(out, size.low, form);
        return;
    }
    if (form == SizeColumn::None)
        return;
    if (form == SizeColumn::Bytes) {
        out += decimalText(size);
        return;
    }
    // 2^64 and more: 16 EB or more, whole EB (2^60), no decimal.
    appendNumber(out, size.shiftedRight(60));
    out += " EB";
}

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar
// (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

void DateText::look(std::int64_t seconds)
{
    if (seconds >= from_ && seconds < to_)
        return;
    length_ = 0;
    // Until a time is read, the span holds this second alone (none for the
    // last one, which has no successor to end the span).
    from_ = seconds;
    to_ = seconds == INT64_MAX ? seconds : seconds + 1;
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(t) != seconds)
        return;
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &t) == 0;
#else
    const bool ok = localtime_r(&t, &local) != nullptr;
#endif
    const int year = local.tm_year + 1900;
    if (!ok || year < 0 || year > 9999)
        return;
    const int n = std::snprintf(text_, sizeof text_, "%04d-%02d-%02d %02d:%02d", year, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min);
    if (n <= 0 || std::size_t(n) >= sizeof text_)
        return;
    length_ = std::size_t(n);
    // The local clock's seconds, and the offset that makes them from UTC's.
    // A zone changes its offset at a minute of its local clock, so the
    // minute read here lasts 60 seconds from its start at this offset.
    minute_ = daysFromCivil(year, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) * 1440
        + local.tm_hour * 60 + local.tm_min;
    const std::int64_t wall = minute_ * 60 + local.tm_sec;
    const std::int64_t offset = wall - seconds;
    offset_ = offset;
    if (style_ == TimeStyle::Iso)
        text_[10] = 'T';
    from_ = minute_ * 60 - offset;
    to_ = from_ + 60;
}

void DateText::append(std::string& out, std::int64_t seconds)
{
    if (seconds == INT64_MIN) {
        out += kUnknownCell;
        return;
    }
    look(seconds);
    if (length_ == 0) {
        out += kUnknownCell;
        return;
    }
    out.append(text_, length_);
    if (style_ == TimeStyle::Minute)
        return;
    const auto two = [&out](std::int64_t n) {
        out += char('0' + n / 10);
        out += char('0' + n % 10);
    };
    out += ':';
    two(seconds - from_);
    if (style_ != TimeStyle::Iso)
        return;
    std::int64_t offset = offset_;
    out += offset < 0 ? '-' : '+';
    if (offset < 0)
        offset = -offset;
    two(offset / 3600 % 100);
    out += ':';
    two(offset / 60 % 60);
    if (offset % 60 != 0) {
        out += ':';
        two(offset % 60);
    }
}

bool DateText::localSecond(std::int64_t seconds, std::int64_t& second, std::int64_t& offset)
{
    if (seconds == INT64_MIN)
        return false;
    look(seconds);
    second = minute_ * 60 + (seconds - from_);
    offset = offset_;
    return length_ != 0;
}

bool DateText::localMinute(std::int64_t seconds, std::int64_t& minute)
{
    if (seconds == INT64_MIN)
        return false;
    look(seconds);
    minute = minute_;
    return length_ != 0;
}

} // namespace listing
