#pragma once
// The small kinds every part of a listing names: what an entry is, why a
// folder was not entered, how a size column and the name order go. Kept
// apart from the walk, so that options, columns, reports and writers can
// name them without the walk's API.

#include <cstdint>

namespace listing {

enum class EntryKind : std::uint8_t { File, Folder };

// Why a folder that was listed was not entered.
enum class SkipReason : std::uint8_t {
    AccessDenied, // EACCES, EPERM
    NotFound,     // vanished since its parent was read, or a link whose target is gone
    NotAFolder,   // no longer a folder
    Loop,         // one of its own ancestors (device and inode), or a link loop
    Unreachable,  // a deep folder that cannot be reached again (moved meanwhile)
    Failed,       // any other error; SkippedFolder::error says which
    // Opened, but reading its entries failed partway (a share that went
    // away, an I/O error): what was read before is listed, the rest is
    // missing. SkippedFolder::error says why.
    Incomplete,
    // Reached through a link and on a pseudo file system (proc, sysfs and
    // their kin), whose links make webs far larger than any tree.
    PseudoFileSystem,
    // On another file system than the root's, with ListingOptions::oneFileSystem.
    OtherFileSystem,
};

// How a size column shows sizes, if there is one.
enum class SizeColumn : std::uint8_t {
    None,
    Bytes, // whole bytes, digits only, so that a spreadsheet takes them as numbers
    Short, // 1024-based, at most four significant characters: "999 B", "1.2 KB", "34 MB"
};

// What a folder's size cell adds up (ListingOptions::folderTotals), if
// anything: everything listed below it and its own size, as du counts.
enum class FolderTotals : std::uint8_t {
    None,
    Apparent, // the sizes the files say they have (du --apparent-size)
    Disk,     // the space allocated for them (du; st_blocks x 512)
};

enum class NameOrder : std::uint8_t {
    Enumeration, // as the file system returns them (the default; costs nothing)
    Natural,     // case-insensitive, digits by value, as a file manager shows names
};

} // namespace listing
