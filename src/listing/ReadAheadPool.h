#pragma once
// Reader threads that read folders ahead of the walk's writer, nearest-next
// first in the listing's own order, within a memory and descriptor budget.
//
// The writer (FolderWalk) asks for the root and then, folder by folder, for
// the next sub-folder of the folder it is in; it gets the folder read, or
// waits for it. A folder no reader has taken yet when the writer needs it
// goes to the front of the queue. With one reader the writer's own thread
// reads each folder at its turn: the same queue and the same reading code,
// no thread besides it.
//
// Readers hung in reads never keep the writer from a folder it could have:
// a reader takes up the nearest folder as soon as it is free, so every
// folder taken up before the one the writer needs either comes earlier in
// the listing (the writer has to wait for it anyway) or was taken up while
// the needed one was not known yet, and whoever read its parent was free
// right after to take it.
//
// Folders are opened relative to their parent's descriptor, so that a
// folder costs the same at any depth. A folder keeps its descriptor while
// sub-folders of it remain to be opened, up to PoolSettings::heldDescriptors
// in all (and a share of the process's descriptor limit); past that the
// deepest are kept, since the listing's order needs the deepest next, and
// a shallower one is let go. A folder whose descriptor was let go is reached
// again one level at a time from its nearest ancestor that kept one (or
// from the root's path), each level checked by identity, and the levels
// that still have sub-folders to open keep what was reopened. In a chain of
// single folders no ancestor has anything left to open: a walk of any depth
// holds two descriptors. Each reader holds at most three more while it
// reads (its folder, the parent's, one step of a reopen).
//
// Closing (the writer is done, stopped, or failed) waits for nothing: the
// queue is emptied, every held descriptor closed, and a reader still inside
// a slow read finds the pool closed when it comes back, drops its result and
// ends. Readers own a share of the pool's state and touch nothing else.
//
// The pool's parts, each in a file of its own: the order of reading
// (ReadQueue), the bounds of what is read ahead (ReadAheadBudget), the
// folders' descriptors and reopening (HeldDescriptors), link loops
// (EnteredFolders), reading one folder with its order by name (FolderRead);
// the state they make up, under one lock (ReadAheadShared). This file's
// .cpp runs the reader threads and hands folders to the writer.

#include "FolderNode.h"
#include "FolderReader.h"
#include "FolderWalk.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace listing {

class NaturalOrder;

struct PoolSettings {
    std::string root; // as the listing shows it
    std::string rootOpenPath; // what the root is opened by (WalkRuntime::rootOpenPath)
    bool withFiles = true;
    // Each entry's size and time too (see FolderReader::read).
    bool withStats = false;
    unsigned readers = 1;
    bool readersFromStart = false;
    NameOrder order = NameOrder::Enumeration;
    std::vector<std::string> excludes;
    unsigned maxDepth = 0;
    std::size_t budgetBytes = 32u << 20;
    std::size_t budgetFolders = 4096;
    unsigned heldDescriptors = kHeldFolderDescriptors;
    // A folder on another file system than the root's is listed, not
    // entered (ListingOptions::oneFileSystem).
    bool oneFileSystem = false;
    // A link to a folder is opened and read (LinkMode::Follow, Once);
    // otherwise it is never opened (LinkMode::Show).
    bool enterLinks = true;
    // ListingOptions::ignoreCase, noHidden, gitignore.
    bool ignoreCase = false;
    bool noHidden = false;
    bool gitignore = false;
    // The order turned round (ListingOptions::reverse), and the entries a
    // folder may hold before its contents are left out (fileLimit; 0 none).
    bool reverse = false;
    unsigned fileLimit = 0;
    // Reader threads started with the walk when readersFromStart (at least
    // kInitialReaders, at most readers).
    unsigned firstReaders = 2;
    // How stats are filled, and each folder's own stat taken, for folder
    // totals (ListingOptions::folderTotals).
    bool withTotals = false;
    StatForm statForm;
};

class ReadAheadPool {
public:
    // Reader threads alive at once in the whole process, counting those left
    // behind in hung reads by walks that have ended. Past it a walk starts
    // with fewer readers, down to none (its own thread reads).
    static constexpr unsigned kMaxReaderThreads = 128;
    // Changes that cap for the whole process (tests reach it without
    // hanging 128 threads); returns the one before.
    static unsigned setMaxReaderThreads(unsigned cap);
    // A walk starts with no reader thread: its own thread reads each folder
    // at its turn while reads come from memory. At the first read that had
    // to wait (ReadWaitProbe) it starts this many readers, then adds one each
    // time the writer has had to wait for a read for over a millisecond, up
    // to PoolSettings::readers.
    static constexpr unsigned kInitialReaders = 2;

    ReadAheadPool(PoolSettings settings, const std::atomic<bool>* stop);
    ~ReadAheadPool();
    ReadAheadPool(const ReadAheadPool&) = delete;
    ReadAheadPool& operator=(const ReadAheadPool&) = delete;

    // Called on the writer's thread right before it reads a folder itself
    // or when it has waited a while for a reader: a read may take long (a
    // slow or hung share), so a writer that holds lines back hands them on.
    using BeforeWait = std::function<void()>;

    // The root, read. Null once a stop is requested.
    std::shared_ptr<FolderNode> takeRoot(const BeforeWait& beforeWait);
    // The next sub-folder of parent (the deepest folder the writer is in),
    // read. Null once a stop is requested. Rethrows a reader's exception.
    std::shared_ptr<FolderNode> takeChild(FolderNode& parent, const BeforeWait& beforeWait);
    // The writer has written everything below node.
    void leave(FolderNode& node);
    // The writer lists node, handed over to it, without anything below it
    // (LinkMode::Once, a folder listed before): what was taken up or read
    // below it is dropped, and nothing more is.
    void prune(FolderNode& node);

    WalkStats stats() const;
    // Reader threads alive in the process (see kMaxReaderThreads).
    static unsigned liveReaderThreads();

    // The state readers share with the pool (ReadAheadShared.h).
    struct Shared;

private:
    std::shared_ptr<FolderNode> waitFor(std::shared_ptr<FolderNode> node, const BeforeWait& beforeWait,
                                        bool here);
    void startReaders();
    bool addReader();

    std::shared_ptr<Shared> shared_;
    const std::atomic<bool>* stop_;
    // For reading in place when no reader thread could be had.
    std::unique_ptr<FolderReader> reader_;
    std::unique_ptr<NaturalOrder> order_;
    // Whether this thread's reads wait (kept from read to read).
    ReadWaitProbe probe_;
};

} // namespace listing
