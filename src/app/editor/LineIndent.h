#pragma once
// How deep a line of a listing stands: the levels of its indent and where
// its own text starts. Plain C++, on the line's UTF-8 bytes.
//
// A level is one indent unit of the listing (a tab, or the listing's run of
// spaces), or one four-character unit of a tree drawn with box-drawing
// lines: "├── ", "└── ", "│   ", and "    " before a branch. Tree units are
// recognised whatever the listing's own unit, since they cannot be taken
// for anything a name starts with: a tree indent always ends in a branch.

#include <cstddef>
#include <string_view>

struct LineIndent {
    unsigned level = 0;
    std::size_t textStart = 0; // bytes
};

// unit is the listing's indent ("\t", spaces, or empty for none).
LineIndent lineIndent(std::string_view line, std::string_view unit);

// The entry's name in the text after the indent: without the size and date
// columns (each after a tab; a shown name holds no tab) and without a
// folder's counts (" (ファイル 3、フォルダー 2)").
std::string_view entryName(std::string_view text);
