#pragma once
// The words a saved listing's "options" record uses for the options that
// take one of several values (the command line's words: --sort=size,
// --links=once, --time-style=iso, --size=short), and the values read back
// from them: nullopt for a word this version does not know.

#include "ListingKinds.h"

#include <optional>
#include <string_view>

namespace listing {

std::string_view orderWord(NameOrder order) noexcept;
std::optional<NameOrder> orderOfWord(std::string_view word) noexcept;

std::string_view linkModeWord(LinkMode mode) noexcept;
std::optional<LinkMode> linkModeOfWord(std::string_view word) noexcept;

std::string_view timeStyleWord(TimeStyle style) noexcept;
std::optional<TimeStyle> timeStyleOfWord(std::string_view word) noexcept;

std::string_view sizeColumnWord(SizeColumn size) noexcept;
std::optional<SizeColumn> sizeColumnOfWord(std::string_view word) noexcept;

// --du, --du=disk: "apparent", "disk"; "none" without totals.
std::string_view folderTotalsWord(FolderTotals totals) noexcept;
std::optional<FolderTotals> folderTotalsOfWord(std::string_view word) noexcept;

} // namespace listing
