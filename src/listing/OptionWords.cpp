/*
 * Converts option values to words and back through one constant table per option, so both
 * directions read the same rows and cannot drift apart. Each public function only picks its table
 * and passes it to one of two linear searches. Within a table values and words are distinct, so a
 * listed value survives the trip to its word and back.
 */
#include "OptionWords.h"

#include <utility>

namespace listing {

namespace {

template <typename Value, std::size_t N>
std::string_view wordOf(const std::pair<Value, std::string_view> (&words)[N], Value value) noexcept
{
    for (const auto& [v, word] : words) {
        if (v == value)
            return word;
    }
    // Reached only by a value without a row; the first row then stands in, so a link mode missing
    // from its table would come out as "follow" and read back as Follow.
    return words[0].second;
}

template <typename Value, std::size_t N>
std::optional<Value> valueOf(const std::pair<Value, std::string_view> (&words)[N], std::string_view word) noexcept
{
    for (const auto& [v, w] : words) {
        // The match is exact, case included: "size" gives NameOrder::Size, while "Size" or an
        // empty word matches no row.
        if (w == word)
            return v;
    }
    return std::nullopt;
}

// Row order matters only for the first row, which wordOf falls back to.
constexpr std::pair<NameOrder, std::string_view> kOrders[] = {
    {NameOrder::Enumeration, "none"}, {NameOrder::Natural, "name"}, {NameOrder::Size, "size"}, {NameOrder::Date, "date"}};
constexpr std::pair<LinkMode, std::string_view> kLinkModes[] = {
    {LinkMode::Follow, "follow"}, {LinkMode::Once, "once"}, {LinkMode::Show, "show"}};
constexpr std::pair<TimeStyle, std::string_view> kTimeStyles[] = {
    {TimeStyle::Minute, "minute"}, {TimeStyle::Second, "second"}, {TimeStyle::Iso, "iso"}};
constexpr std::pair<SizeColumn, std::string_view> kSizeColumns[] = {
    {SizeColumn::None, "none"}, {SizeColumn::Bytes, "bytes"}, {SizeColumn::Short, "short"}};
// "none" also occurs in kOrders and kSizeColumns, so a word has meaning only together with its
// option's table.
constexpr std::pair<FolderTotals, std::string_view> kFolderTotals[] = {
    {FolderTotals::None, "none"}, {FolderTotals::Apparent, "apparent"}, {FolderTotals::Disk, "disk"}};

} // namespace

std::string_view orderWord(NameOrder order) noexcept { return wordOf(kOrders, order); }
std::optional<NameOrder> orderOfWord(std::string_view word) noexcept { return valueOf(kOrders, word); }

std::string_view linkModeWord(LinkMode mode) noexcept { return wordOf(kLinkModes, mode); }
std::optional<LinkMode> linkModeOfWord(std::string_view word) noexcept { return valueOf(kLinkModes, word); }

std::string_view timeStyleWord(TimeStyle style) noexcept { return wordOf(kTimeStyles, style); }
std::optional<TimeStyle> timeStyleOfWord(std::string_view word) noexcept { return valueOf(kTimeStyles, word); }

std::string_view sizeColumnWord(SizeColumn size) noexcept { return wordOf(kSizeColumns, size); }
std::optional<SizeColumn> sizeColumnOfWord(std::string_view word) noexcept { return valueOf(kSizeColumns, word); }

std::string_view folderTotalsWord(FolderTotals totals) noexcept { return wordOf(kFolderTotals, totals); }
std::optional<FolderTotals> folderTotalsOfWord(std::string_view word) noexcept
{
    return valueOf(kFolderTotals, word);
}

} // namespace listing
