#pragma once
// A saved JSON listing (JsonWriter.cpp) read back one folder at a time: the
// root's fields first, then a folder's own entries whenever asked, the
// folders below them passed over and come back to later (JsonPull.h), so
// that memory holds the folders on the way down and never the tree. Fields
// the reader does not know are passed over: later listings may say more.

#include "FolderWalk.h"
#include "JsonPull.h"
#include "ListingOptions.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace listing {

struct SavedEntry {
    // The entry's own name, as on disk ("name_bytes" where the name is not
    // UTF-8); the root's: the root as its listing shows it.
    std::string name;
    EntryKind kind = EntryKind::File;
    std::int64_t size = WalkEntry::kUnknown;
    std::int64_t modified = WalkEntry::kUnknown;
    // "files" and "folders" were recorded (with the counts).
    bool counted = false;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    // A folder with "children": where they start.
    bool entered = false;
    JsonPosition children;
    // Not read, or not to its end ("skipped").
    bool skipped = false;
    SkipReason reason = SkipReason::Failed;
    int error = 0;
    // A link: its target ("link_target", or "link_target_bytes" where it is
    // not UTF-8).
    std::string linkTarget;
    // LinkMode::Once: a folder listed before, the path of its first line
    // ("already_listed").
    std::string firstPath;
    // More entries than the file limit: how many ("omitted"), none listed.
    bool omitted = false;
    std::uint64_t omittedEntries = 0;

    // The reader's own, while the object is read.
    JsonPosition at;
    bool hasName = false;
    bool hasKind = false;
    bool hasNameBytes = false;
    bool hasLinkTargetBytes = false;
};

// What the root says besides its entries.
struct SavedRoot {
    SavedEntry folder;
    // The listing recorded the options it was made with ("options"); the
    // defaults otherwise.
    bool hasOptions = false;
    ListingOptions options;
    bool complete = false;
    bool stopped = false;
    bool failed = false;
    std::string failure; // the reason of a failed listing
    // With folders only: the files the entered folders hold, not listed.
    std::uint64_t unlistedFiles = 0;
    // When the listing was made ("listed_at", ISO 8601); empty in a
    // listing that does not say.
    std::string listedAt;
};

class SavedListing {
public:
    // Opens the file and reads the root's fields (passing once over the
    // whole document). Throws ListingReadError for what is not a listing,
    // std::system_error where the file cannot be read.
    explicit SavedListing(const std::string& path);
    // The same from an open stream, which it takes over (a temporary file).
    explicit SavedListing(std::FILE* stream);
    ~SavedListing();

    const SavedRoot& root() const { return root_; }

    // The entries directly inside a folder entered (the root's folder or an
    // entry readFolder gave), in the file's order.
    void readFolder(const SavedEntry& folder, std::vector<SavedEntry>& out);

    // Reads every entry once and checks it, so that the reads after it find
    // nothing wrong: a door that must not write half an output checks first.
    void check();

private:
    void readRoot();

    std::unique_ptr<ByteFile> file_;
    JsonPull pull_;
    SavedRoot root_;
};

// What --from can reproduce with options (the command line's) from this
// listing: the link mode and the file limit are the listing's (what it
// entered and what it left out is fixed in it), so a different one given
// is refused; an order by size or date needs the sizes or dates recorded.
// Empty when it can, options then taking the listing's link mode and file
// limit; otherwise why not (UTF-8).
std::string fitToSavedListing(const SavedRoot& root, ListingOptions& options);

// A saved listing's entries handed to a sink as the walk hands a tree's:
// the same order (in each folder files, then sub-folders, or the other way
// round with folders first; the name, size or date order when options ask
// for it, the file's order otherwise; reversed), the names as
// options show them (extensions), and the counts and columns the listing
// holds, links with their targets, folders listed before with their first
// paths, crowded folders with their counts in place of their contents. The
// listing's reports come at their places; the disk it describes is not
// touched.
WalkResult replaySavedListing(SavedListing& listing, const ListingOptions& options, const WalkRuntime& runtime,
                              LineSink& sink);

} // namespace listing
