/*
 * Keeps folders as numbered records whose names lie end to end in one string, so a record needs
 * just an offset, a size and its parent's number.
 */
#include "ListedFolders.h"

#include "DisplayName.h"

namespace listing {

std::uint32_t ListedFolders::addRoot(const FolderId& id, std::string_view root)
{
    return add(id, kNone, root);
}

std::uint32_t ListedFolders::add(const FolderId& id, std::uint32_t parent, std::string_view name)
{
    const auto record = static_cast<std::uint32_t>(records_.size());
    records_.push_back({parent, static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size())});
    names_.append(name);
    byId_.emplace(id, record); // the first stays
    return record;
}

std::uint32_t ListedFolders::find(const FolderId& id) const
{
    const auto it = byId_.find(id);
    return it == byId_.end() ? kNone : it->second;
}

void ListedFolders::appendPath(std::string& out, std::uint32_t record) const
{
    std::vector<std::string_view> names;
    // Climbs from the folder to the root, whose parent is kNone, so the names come deepest first.
    // Record must not be kNone: names would be empty at back().
    for (std::uint32_t at = record; at != kNone; at = records_[at].parent)
        names.push_back(std::string_view(names_).substr(records_[at].offset, records_[at].size));
    std::string raw(names.back());
    for (auto it = names.rbegin() + 1; it != names.rend(); ++it) {
        // Where the separator is "/", root "/" and "usr" give "/usr", not "//usr".
        if (raw.empty() || raw.back() != kPathSeparator)
            raw += kPathSeparator;
        raw.append(*it);
    }
    appendDisplayName(out, raw);
}

} // namespace listing
