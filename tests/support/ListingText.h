#pragma once
// The engine's own listing of a tree, collected synchronously in the form the
// text box holds it, to compare the window's and the feed's results against.

#include "CollectingSink.h"
#include "EditorBytes.h"
#include "FolderWalk.h"

#include <QString>

#include <string>
#include <vector>

inline std::string engineBody(const QString& root, const std::string& unit, bool foldersOnly, bool strip)
{
    CollectingSink sink;
    listing::ListingOptions options = unitOptions(unit, strip);
    options.foldersOnly = foldersOnly;
    walkInto(nativeBytes(root), options, {}, sink);
    return sink.text;
}

// The root line as the feed writes it (test roots are plain ASCII paths).
inline std::string rootLine(const QString& root)
{
    return nativeBytes(root) + '\n';
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
