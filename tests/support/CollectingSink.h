#pragma once
// What a walk writes, kept in the shapes the tests compare: the text as the
// text box would hold it, each line with its indent and name apart, and the
// folders listed but not entered. Plain C++ (the Windows drivers use it too).

#include "FolderWalk.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CollectingSink : listing::LineSink {
    enum class Text {
        // indent + name + "\n" per line, as the box holds the listing.
        Plain,
        // The same, but file lines end in "|" and each skipped folder stands
        // where the walk reported it, as "! PATH REASON ERRNO": a comparison
        // of two texts then sees the kinds and the order of reports too.
        Marked,
    };

    struct Skip {
        std::string path;
        listing::SkipReason reason;
        int error;
    };

    explicit CollectingSink(Text form = Text::Plain) : form(form) {}

    Text form;
    std::string text;
    std::vector<std::string> lines; // indent + name
    std::vector<std::string> indents;
    std::vector<std::string> names;
    std::vector<Skip> skips;
    // Called after a line is kept, with its index in `lines`.
    std::function<void(std::size_t)> onLine;

    void line(std::string_view indent, std::string_view name, listing::EntryKind kind) override
    {
        text.append(indent);
        text.append(name);
        if (form == Text::Marked && kind != listing::EntryKind::Folder)
            text.push_back('|');
        text.push_back('\n');
        lines.push_back(std::string(indent).append(name));
        indents.emplace_back(indent);
        names.emplace_back(name);
        if (onLine)
            onLine(lines.size() - 1);
    }

    void skipped(const listing::SkippedFolder& folder) override
    {
        skips.push_back({std::string(folder.path), folder.reason, folder.error});
        if (form == Text::Marked)
            text += "! " + std::string(folder.path) + " " + std::to_string(int(folder.reason)) + " " +
                std::to_string(folder.error) + "\n";
    }

    // The index of the first line with this name, -1 if there is none.
    int indexOf(std::string_view name) const
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return int(i);
        }
        return -1;
    }
};
