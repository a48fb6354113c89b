#pragma once
// The folders a walk with LinkMode::Once has entered, by identity (device
// and inode), on the writer's side: a folder met again later in the
// listing's order (through a link, a bind mount, anything) is listed as
// one line that names its first line's path, and not entered. Kept in the
// writer's order, never the readers', so that the listing is the same with
// any number of readers.
//
// A folder's record is its name and its parent's record, not its whole
// path: the path is put together only for a folder met again.

#include "FolderReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace listing {

class ListedFolders {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // The root, under its path as the listing shows it; returns its record.
    std::uint32_t addRoot(const FolderId& id, std::string_view root);
    // A folder entered, named name inside the folder of record parent.
    std::uint32_t add(const FolderId& id, std::uint32_t parent, std::string_view name);
    // The record of the folder listed first as id, or kNone.
    std::uint32_t find(const FolderId& id) const;
    // A record's path as the listing shows paths (SkippedFolder::path):
    // made safe for one line, the native separator between the names.
    void appendPath(std::string& out, std::uint32_t record) const;

private:
    struct Record {
        std::uint32_t parent;
        std::uint32_t offset;
        std::uint32_t size;
    };
    struct IdHash {
        std::size_t operator()(const FolderId& id) const noexcept
        {
            return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
        }
    };
    std::vector<Record> records_;
    std::string names_;
    std::unordered_map<FolderId, std::uint32_t, IdHash> byId_;
};

} // namespace listing
