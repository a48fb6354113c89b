#pragma once
// What a walk hands on, made into lines by the lines writer as the job makes
// them, kept in the shapes the tests compare: the text as the text box would
// hold it below the root line, each line with its indent and the rest apart,
// and the folders listed but not entered. Plain C++ (the Windows drivers use
// it too).

#include "FolderWalk.h"
#include "LinesWriter.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Options that list with this indent unit ("\t", a run of spaces, or
// empty), names whole unless strip.
inline listing::ListingOptions unitOptions(std::string_view unit, bool strip = false)
{
    listing::ListingOptions options;
    if (unit == "\t") {
        options.indent = listing::IndentStyle::Tab;
    } else {
        options.indent = listing::IndentStyle::Spaces;
        options.spaces = int(unit.size()) - 1;
    }
    options.stripExtensions = strip;
    return options;
}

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

    // The lines as the writer of these options makes them (by default a
    // tab per level and nothing besides the names).
    void setOptions(const listing::ListingOptions& options) { writer.emplace(options, false); }

    Text form;
    std::optional<listing::LinesWriter> writer;
    std::string text;
    std::vector<std::string> lines; // indent + name
    std::vector<std::string> indents;
    std::vector<std::string> names;
    std::vector<Skip> skips;
    // Called after a line is kept, with its index in `lines`.
    std::function<void(std::size_t)> onLine;

    void entry(const listing::WalkEntry& entry) override
    {
        if (!writer)
            setOptions(unitOptions("\t"));
        const listing::LinesWriter::Line line = writer->line(entry);
        const std::string_view indent = line.indent;
        const std::string_view name = line.text;
        const listing::EntryKind kind = entry.kind;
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

    // The file limit's line, as the writer makes it, kept as a line.
    void omitted(std::size_t depth, std::uint64_t entries) override
    {
        if (!writer)
            setOptions(unitOptions("\t"));
        listing::Batch batch;
        writer->omitted(depth, entries, batch);
        std::string line = batch.text.substr(0, batch.text.size() - 1);
        text += batch.text;
        lines.push_back(line);
        indents.emplace_back();
        names.push_back(std::move(line));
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

// Walks root into sink, its lines as the options make them.
inline listing::WalkResult walkInto(const std::string& root, const listing::ListingOptions& options,
                                    const listing::WalkRuntime& runtime, CollectingSink& sink)
{
    sink.setOptions(options);
    return listing::walkFolder(root, options, runtime, sink);
}
