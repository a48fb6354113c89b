#pragma once
// What the menu's listing options hold: the order of names, the names left
// out and the depth limit. Each listing takes a copy when it starts, so a
// change applies from the next listing on.

#include "FolderWalk.h"

#include <QString>

#include <string>
#include <vector>

namespace listing {
struct ListingOptions;
}

struct ListingPreferences {
    listing::NameOrder order = listing::NameOrder::Enumeration;
    // Glob patterns in the file system's encoding, none empty.
    std::vector<std::string> excludes;
    // 0: no limit.
    unsigned maxDepth = 0;

    void applyTo(listing::ListingOptions& options) const;

    // The patterns as the user edits them: one line, separated by ";".
    QString excludeLine() const;
    // Takes the pieces of line between ";", each trimmed; empty pieces are
    // dropped.
    void setExcludeLine(const QString& line);

    bool operator==(const ListingPreferences&) const = default;
};
