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

class Writer {
public:
    Writer(const WalkSettings& settings, LineSink& sink, bool withFiles)
        : settings_(settings), sink_(sink), withFiles_(withFiles)
    {
    }

    void run(const std::string& root)
    {
        PoolSettings poolSettings;
        poolSettings.root = root;
        poolSettings.withFiles = withFiles_;
        poolSettings.readers = settings_.readers;
        poolSettings.readersFromStart = settings_.readAheadFromStart;
        poolSettings.order = settings_.order;
        poolSettings.excludes = settings_.excludes;
        poolSettings.maxDepth = settings_.maxDepth;
        poolSettings.budgetBytes = settings_.readAheadBytes;
        poolSettings.budgetFolders = settings_.readAheadFolders;
        ReadAheadPool pool(std::move(poolSettings), settings_.stop);
        struct StatsOnExit {
            const ReadAheadPool& pool;
            WalkStats* out;
            ~StatsOnExit()
            {
                if (out)
                    *out = pool.stats();
            }
        } statsOnExit{pool, settings_.stats};

        if (stopRequested())
            return;
        std::vector<std::shared_ptr<FolderNode>> stack;
        {
            std::shared_ptr<FolderNode> top = pool.takeRoot(sink_);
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
            if (top.written == top.entries.folders.size()) {
                pool.leave(top);
                stack.pop_back();
                continue;
            }
            const std::uint32_t i = top.written++;
            const std::size_t level = stack.size();
            if (!writeLine(level, top.entries.name(top.entries.folders[i]), EntryKind::Folder))
                return;
            if (i >= top.readable)
                continue; // on the depth limit: listed, not entered
            std::shared_ptr<FolderNode> child = pool.takeChild(top, sink_);
            if (!child)
                return;
            if (!child->entered || child->entries.readError) {
                reportSkipped(*child);
                if (!child->entered)
                    continue;
            }
            if (!writeFiles(*child, level + 1))
                return;
            stack.push_back(std::move(child));
        }
    }

private:
    bool stopRequested() const noexcept
    {
        return settings_.stop && settings_.stop->load(std::memory_order_relaxed);
    }

    std::string_view indent(std::size_t level)
    {
        const std::size_t want = settings_.indentUnit.size() * level;
        while (indent_.size() < want)
            indent_ += settings_.indentUnit;
        return std::string_view(indent_.data(), want);
    }

    bool writeLine(std::size_t level, std::string_view rawName, EntryKind kind)
    {
        if (stopRequested())
            return false;
        sink_.line(indent(level), displayName(rawName, scratch_), kind);
        return true;
    }

    bool writeFiles(const FolderNode& folder, std::size_t level)
    {
        if (!withFiles_)
            return true;
        const FolderEntries& entries = folder.entries;
        for (const NameRef ref : entries.files) {
            if (stopRequested())
                return false;
            std::string_view name = entries.name(ref);
            if (settings_.stripExtensions && settings_.stripExtensions->load(std::memory_order_relaxed))
                name = withoutExtension(name);
            sink_.line(indent(level), displayName(name, scratch_), EntryKind::File);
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
    std::string indent_;
    std::string scratch_;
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
