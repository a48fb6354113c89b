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

// What the walk does with a link to a folder (ListingOptions::links).
enum class LinkMode : std::uint8_t {
    Follow, // entered as the folder it leads to (the default; only loops are caught)
    Once,   // each folder (device and inode) entered once, in the listing's order
    Show,   // listed with its target ("名前 -> 行き先"), never entered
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
    // By the entry's own size or last-modified time (a folder's own stat,
    // not what it holds), biggest and newest first, ties in the natural
    // name order. They need each entry's stat, read where the folder is read.
    Size,
    Date,
};

// How a date column writes a time, always in local time.
enum class TimeStyle : std::uint8_t {
    Minute, // "YYYY-MM-DD HH:MM" (the default)
    Second, // "YYYY-MM-DD HH:MM:SS"
    Iso,    // ISO 8601 with the local offset: "YYYY-MM-DDTHH:MM:SS+09:00"
};

} // namespace listing
