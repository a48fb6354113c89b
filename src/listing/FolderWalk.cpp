// The walk's writer. Folders are read by a ReadAheadPool (ahead of the
// writer on reader threads, or by this thread at each folder's turn); the
// writer goes through them in the listing's order with a stack of its own
// instead of recursion, so a tree of any depth fits in a thread's stack, and
// writes the lines: per folder its files, then each sub-folder's line
// followed at once by everything below it.
//
// What is read and what is written are kept apart: the stop flag and
// "拡張子を除く" are read here, for every line, never by a reader.

#include "FolderWalk.h"

#include "ColumnText.h"
#include "DisplayName.h"
#include "ReadAheadPool.h"

#include <cstring>
#include <memory>
#include <vector>

namespace listing {

namespace {

// The name a file is shown with when extensions are left out: the last "."
// and what follows go, but leading dots belong to the name (".profile" is a
// name, not an extension), so the result is never empty.
inline std::string_view withoutExtension(std::string_view name) noexcept
{
    std::size_t first = 0;
    while (first < name.size() && name[first] == '.')
        ++first;
    if (first == name.size())
        return name;
#ifdef __GLIBC__
    const void* dot = memrchr(name.data() + first, '.', name.size() - first);
    if (!dot)
        return name;
    return name.substr(0, std::size_t(static_cast<const char*>(dot) - name.data()));
#else
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot < first ? name : name.substr(0, dot);
#endif
}

// The indent of tree lines, as tree(1) draws it: per ancestor level a bar
// while that ancestor has siblings below it, blanks once it was the last;
// then the entry's own branch, a corner for the last of its folder.
class TreeIndent {
public:
    // Entering a folder: its entries' lines carry its piece.
    void enter(bool last) { pieces_.push_back(append(last ? kBlank : kBar)); }
    void leave()
    {
        prefix_.resize(prefix_.size() - pieces_.back());
        pieces_.pop_back();
    }
    std::string_view line(bool last)
    {
        const std::size_t size = prefix_.size();
        prefix_ += last ? kCorner : kBranch;
        line_.assign(prefix_);
        prefix_.resize(size);
        return line_;
    }

private:
    static constexpr std::string_view kBranch = "├── ";
    static constexpr std::string_view kCorner = "└── ";
    static constexpr std::string_view kBar = "│   ";
    static constexpr std::string_view kBlank = "    ";

    std::size_t append(std::string_view piece)
    {
        prefix_ += piece;
        return piece.size();
    }

    std::string prefix_;
    std::vector<std::size_t> pieces_;
    std::string line_;
};

class Writer {
public:
    Writer(const WalkSettings& settings, LineSink& sink, bool withFiles)
        : settings_(settings), sink_(sink), withFiles_(withFiles),
          withStats_(settings.size != SizeColumn::None || settings.date),
          decorated_(withStats_ || settings.markFolders || settings.counts),
          lineAfterRead_(settings.counts || settings.entries)
    {
    }

    void run(const std::string& root)
    {
        PoolSettings poolSettings;
        poolSettings.root = root;
        poolSettings.rootOpenPath = settings_.rootOpenPath.empty() ? root : settings_.rootOpenPath;
        poolSettings.withFiles = withFiles_;
        poolSettings.withStats = withStats_;
        poolSettings.readers = settings_.readers;
        poolSettings.readersFromStart = settings_.readAheadFromStart;
        poolSettings.order = settings_.order;
        poolSettings.excludes = settings_.excludes;
        poolSettings.maxDepth = settings_.maxDepth;
        poolSettings.budgetBytes = settings_.readAheadBytes;
        poolSettings.budgetFolders = settings_.readAheadFolders;
        poolSettings.heldDescriptors = settings_.heldDescriptors;
        ReadAheadPool pool(std::move(poolSettings), settings_.stop);
        struct StatsOnExit {
            const ReadAheadPool& pool;
            WalkStats* out;
            ByteTotal* fileBytesOut;
            const ByteTotal& fileBytes;
            ~StatsOnExit()
            {
                if (out)
                    *out = pool.stats();
                if (fileBytesOut)
                    *fileBytesOut = fileBytes;
            }
        } statsOnExit{pool, settings_.stats, settings_.fileBytes, fileBytes_};

        if (stopRequested())
            return;
        // Before a read that may take long, the lines so far are parked.
        const ReadAheadPool::BeforeWait parkLines = [this] { sink_.idle(); };
        std::vector<std::shared_ptr<FolderNode>> stack;
        {
            std::shared_ptr<FolderNode> top = pool.takeRoot(parkLines);
            if (!top)
                return;
            if (!top->entered || top->entries.readError) {
                reportSkipped(*top);
                if (!top->entered)
                    return;
            }
            if (!writeFiles(*top, 1))
                return;
            stack.push_back(std::move(top));
        }

        while (!stack.empty()) {
            FolderNode& top = *stack.back();
            const FolderEntries& entries = top.entries;
            if (top.written == entries.folders.size()) {
                pool.leave(top);
                stack.pop_back();
                if (settings_.treeLines && !stack.empty())
                    tree_.leave();
                continue;
            }
            const std::uint32_t i = top.written++;
            const std::size_t level = stack.size();
            const Entry entry{entries.name(entries.folders[i]), EntryKind::Folder,
                              i + 1 == entries.folders.size(),
                              entries.folderStats.empty() ? nullptr : &entries.folderStats[i]};
            if (i >= top.readable) {
                // On the depth limit: listed, not entered, so no counts.
                if (!writeLine(level, entry))
                    return;
                continue;
            }
            // Counts come from the folder's own read, so with them its line
            // waits for that read; without, the line goes out first and
            // shows while a slow read is under way.
            if (!lineAfterRead_ && !writeLine(level, entry))
                return;
            std::shared_ptr<FolderNode> child = pool.takeChild(top, parkLines);
            if (!child)
                return;
            const bool whole = child->entered && !child->entries.readError;
            if (lineAfterRead_
                && !writeLine(level, entry, whole ? &child->entries : nullptr, child->entered))
                return;
            if (!whole) {
                reportSkipped(*child);
                if (!child->entered)
                    continue;
            }
            if (settings_.treeLines)
                tree_.enter(entry.last);
            if (!writeFiles(*child, level + 1))
                return;
            stack.push_back(std::move(child));
        }
    }

private:
    struct Entry {
        std::string_view rawName; // the file system's bytes
        EntryKind kind;
        bool last; // of its folder: files first, then sub-folders
        const EntryStat* stat;
        // What the line shows before it is made safe: rawName, or rawName
        // without its extension.
        std::string_view lineName = rawName;
    };

    bool stopRequested() const noexcept
    {
        return settings_.stop && settings_.stop->load(std::memory_order_relaxed);
    }

    std::string_view indent(std::size_t level, bool last)
    {
        if (settings_.treeLines)
            return tree_.line(last);
        const std::size_t want = settings_.indentUnit.size() * level;
        while (indent_.size() < want)
            indent_ += settings_.indentUnit;
        return std::string_view(indent_.data(), want);
    }

    // counted: the folder's entries when it was read to its end and its line
    // waited for that; entered: its entries follow.
    bool writeLine(std::size_t level, const Entry& entry, const FolderEntries* counted = nullptr,
                   bool entered = false)
    {
        if (stopRequested())
            return false;
        const std::string_view shown = displayName(entry.lineName, scratch_);
        if (settings_.entries) {
            writeEntry(level, entry, shown, counted, entered);
            return true;
        }
        if (settings_.realNames)
            reportRealName(entry, shown);
        if (!decorated_) {
            sink_.line(indent(level, entry.last), shown, entry.kind);
            return true;
        }
        const bool folder = entry.kind == EntryKind::Folder;
        text_.assign(shown);
        if (folder && settings_.markFolders)
            text_ += kPathSeparator;
        if (counted && settings_.counts)
            appendFolderCounts(text_, counted->fileCount, counted->folders.size());
        if (settings_.size != SizeColumn::None) {
            text_ += '\t';
            // A folder's own size says nothing of what it holds.
            if (!folder) {
                if (!entry.stat || entry.stat->size < 0) {
                    text_ += kUnknownCell;
                } else {
                    appendSize(text_, std::uint64_t(entry.stat->size), settings_.size);
                }
            }
        }
        if (settings_.date) {
            text_ += '\t';
            date_.append(text_, entry.stat ? entry.stat->modified : EntryStat::kUnknown);
        }
        if (!folder && entry.stat && entry.stat->size > 0)
            fileBytes_.add(std::uint64_t(entry.stat->size));
        sink_.line(indent(level, entry.last), text_, entry.kind);
        return true;
    }

    // Only where the line's name is not the entry's: the extension left
    // out, or the whole name where the line made it safe.
    void reportRealName(const Entry& entry, std::string_view shown)
    {
        if (shown.data() != entry.lineName.data() && shown != entry.lineName)
            sink_.realName(entry.rawName, LineSink::RealNamePart::Whole);
        else if (entry.lineName.size() < entry.rawName.size())
            sink_.realName(entry.rawName.substr(entry.lineName.size()), LineSink::RealNamePart::Suffix);
    }

    void writeEntry(std::size_t level, const Entry& entry, std::string_view shown,
                    const FolderEntries* counted, bool entered)
    {
        WalkEntry out;
        out.depth = level;
        out.rawName = entry.rawName;
        out.shownName = shown;
        out.kind = entry.kind;
        out.last = entry.last;
        if (entry.stat) {
            out.size = entry.stat->size < 0 ? WalkEntry::kUnknown : entry.stat->size;
            out.modified = entry.stat->modified;
        }
        out.entered = entered;
        if (counted) {
            out.counted = true;
            out.files = counted->fileCount;
            out.folders = counted->folders.size();
        }
        if (entry.kind == EntryKind::File && entry.stat && entry.stat->size > 0)
            fileBytes_.add(std::uint64_t(entry.stat->size));
        sink_.entry(out);
    }

    bool writeFiles(const FolderNode& folder, std::size_t level)
    {
        if (!withFiles_)
            return true;
        const FolderEntries& entries = folder.entries;
        const std::size_t count = entries.files.size();
        const bool folders = !entries.folders.empty();
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view name = entries.name(entries.files[k]);
            const bool strip = settings_.stripExtensions && settings_.stripExtensions->load(std::memory_order_relaxed);
            const Entry entry{name, EntryKind::File, !folders && k + 1 == count,
                              entries.fileStats.empty() ? nullptr : &entries.fileStats[k],
                              strip ? withoutExtension(name) : name};
            if (!writeLine(level, entry))
                return false;
        }
        return true;
    }

    // The folder's path as the listing shows it, built only when a folder
    // is skipped: the root as given, then the names below it.
    void reportSkipped(const FolderNode& folder)
    {
        std::vector<std::string_view> names;
        for (const FolderNode* at = &folder; at; at = at->parent.get())
            names.push_back(at->name);
        std::string raw(names.back());
        for (auto it = names.rbegin() + 1; it != names.rend(); ++it) {
            if (raw.empty() || raw.back() != kPathSeparator)
                raw += kPathSeparator;
            raw.append(*it);
        }
        path_.clear();
        appendDisplayName(path_, raw);
        sink_.skipped(SkippedFolder{path_, folder.reason, folder.error});
    }

    const WalkSettings& settings_;
    LineSink& sink_;
    const bool withFiles_;
    const bool withStats_;
    // Anything besides the name: the line is put together in text_.
    const bool decorated_;
    // A folder's line waits for its read: it shows what the read found.
    const bool lineAfterRead_;
    std::string indent_;
    TreeIndent tree_;
    std::string scratch_;
    std::string text_;
    DateText date_;
    ByteTotal fileBytes_;
    std::string path_;
};

} // namespace

void ListFilesAndFolders(const std::string& root, const WalkSettings& settings, LineSink& sink)
{
    Writer(settings, sink, true).run(root);
}

void ListFoldersOnly(const std::string& root, const WalkSettings& settings, LineSink& sink)
{
    Writer(settings, sink, false).run(root);
}

} // namespace listing
