#pragma once
// What a comparison writes (ListingCompare.h), one writer per format: the
// changes in the order of the tree, then the totals. The writer appends
// UTF-8 to the text it was given; its owner writes that out as it grows.
//
// Text: "+ path" added, "- path" removed, "~ path" changed (a tab, the size
// before → after, a tab, the date before → after); a folder added or
// removed whole is one line with what it holds below it; then the closing
// line "追加 A、削除 D、変更 C". CSV, JSON and Markdown give each change a
// "change" field (added, removed, changed). HTML is the listing's page of
// the tree of changes (the folders above them, unchanged, to open and
// close), each change's name after its sign and coloured by it, its
// search, and the totals at the top.

#include "ListingCompare.h"

#include <memory>
#include <string>
#include <string_view>

namespace listing {

enum class ChangeFormat : std::uint8_t { Text, Markdown, Csv, Json, Html };

class ChangeWriter {
public:
    virtual ~ChangeWriter() = default;
    // The roots as their listings show them (native bytes).
    virtual void begin(std::string_view oldRoot, std::string_view newRoot, std::string& out) = 0;
    virtual void change(const Change& change, std::string& out) = 0;
    virtual void end(const CompareTotals& totals, std::string& out) = 0;
};

// The size form of the changed files' sizes (Short where asked for,
// otherwise bytes).
std::unique_ptr<ChangeWriter> makeChangeWriter(ChangeFormat format, SizeColumn sizeForm);

// "追加 A、削除 D、変更 C", grouped by thousands as the summary line is.
std::string changeTotalsLine(const CompareTotals& totals);

} // namespace listing
