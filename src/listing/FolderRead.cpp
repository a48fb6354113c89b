#include "FolderRead.h"

#include "FolderIgnore.h"
#include "NaturalOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace listing {

namespace {

// Puts list (and its stats, one per entry when there are any) into the
// listing's order, by the entries' positions in it: by name (names null:
// as enumerated), or by size or date, biggest or newest first (an unknown
// value, the lowest, last), entries of the same value in name order;
// turned round as a whole for reverse.
void putInOrder(const FolderEntries& entries, std::vector<NameRef>& list, std::vector<EntryStat>& stats,
                const PoolSettings& settings, const NaturalOrder* names)
{
    if (list.size() < 2)
        return;
    std::vector<std::uint32_t> positions(list.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t(0));
    // The positions from..to (a run of them) in name order.
    std::vector<std::string_view> texts;
    const auto byName = [&](std::size_t from, std::size_t to) {
        texts.clear();
        for (std::size_t k = from; k < to; ++k)
            texts.push_back(entries.name(list[positions[k]]));
        const std::vector<std::uint32_t> order = names->sortedPositions(texts);
        std::vector<std::uint32_t> run(positions.begin() + std::ptrdiff_t(from), positions.begin() + std::ptrdiff_t(to));
        for (std::size_t k = 0; k < order.size(); ++k)
            positions[from + k] = run[order[k]];
    };
    const bool bySize = settings.order == NameOrder::Size;
    if ((bySize || settings.order == NameOrder::Date) && stats.size() == list.size()) {
        const auto value = [&](std::uint32_t p) { return bySize ? stats[p].size : stats[p].modified; };
        std::sort(positions.begin(), positions.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return value(a) > value(b); });
        // Only the ties need names: a collation key per tied entry, not per
        // entry of the folder.
        if (names) {
            for (std::size_t from = 0; from < positions.size();) {
                std::size_t to = from + 1;
                while (to < positions.size() && value(positions[to]) == value(positions[from]))
                    ++to;
                if (to - from > 1)
                    byName(from, to);
                from = to;
            }
        }
    } else if (names) {
        // The whole list by name: its positions are the order's own.
        texts.reserve(list.size());
        for (const NameRef ref : list)
            texts.push_back(entries.name(ref));
        positions = names->sortedPositions(texts);
    }
    if (settings.reverse)
        std::reverse(positions.begin(), positions.end());
    std::vector<NameRef> sorted;
    sorted.reserve(list.size());
    for (const std::uint32_t position : positions)
        sorted.push_back(list[position]);
    list.swap(sorted);
    if (stats.empty())
        return;
    std::vector<EntryStat> sortedStats;
    sortedStats.reserve(stats.size());
    for (const std::uint32_t position : positions)
        sortedStats.push_back(stats[position]);
    stats.swap(sortedStats);
}

// A folder holding more entries than the limit: its lists go (it is listed
// with one line in their place), what it held stays as counts.
void dropCrowded(FolderNode& node, unsigned limit)
{
    FolderEntries& entries = node.entries;
    const std::uint64_t held = std::uint64_t(entries.fileCount) + entries.folders.size();
    if (limit == 0 || held <= limit)
        return;
    node.crowded = true;
    node.crowdedFolders = std::uint32_t(entries.folders.size());
    const std::uint32_t files = entries.fileCount;
    const int readError = entries.readError;
    entries = FolderEntries();
    entries.fileCount = files;
    entries.readError = readError;
}

} // namespace

UniqueFd readFolder(ReadAheadPool::Shared& pool, FolderNode& node, FolderReader& reader,
                    const NaturalOrder* order)
{
    try {
        int error = 0;
        UniqueFd fd;
        std::shared_ptr<UniqueFd> parentFd = std::move(node.parentFd);
        if (node.parent && node.throughLink && !pool.settings.enterLinks) {
            // LinkMode::Show: a link is listed with its target, never
            // opened; the writer does not look at this read.
            return {};
        }
        if (!node.parent) {
            fd = FolderReader::openPath(pool.settings.rootOpenPath, error);
        } else {
            if (!parentFd || !*parentFd)
                parentFd = pool.held.reopen(*node.parent, pool.settings.rootOpenPath, pool.mutex);
            if (!parentFd) {
                node.reason = SkipReason::Unreachable;
                return {};
            }
            fd = FolderReader::openChild(parentFd->get(), node.name.data(), error);
        }
        parentFd.reset();
        const bool identified = fd && pool.settings.withTotals
            ? FolderReader::identify(fd.get(), node.id, error, node.own, pool.settings.statForm)
            : fd && FolderReader::identify(fd.get(), node.id, error);
        if (!identified) {
            node.reason = skipReasonFor(error);
            node.error = error;
            return {};
        }
        // The file system is asked about only where it may have changed:
        // the root, and a folder on another device than its parent's.
        if (!node.parent || node.id.device != node.parent->id.device)
            node.pseudo = FolderReader::onPseudoFileSystem(fd.get());
        else
            node.pseudo = node.parent->pseudo;
        if (node.parent && node.pseudo && node.throughLink) {
            node.reason = SkipReason::PseudoFileSystem;
            return {};
        }
        if (node.parent && pool.settings.oneFileSystem && node.id.device != pool.rootDevice) {
            node.reason = SkipReason::OtherFileSystem;
            return {};
        }
        if (!node.parent)
            pool.rootDevice = node.id.device;
        if (node.parent) {
            std::lock_guard lock(pool.mutex);
            if (pool.entered.loops(node)) {
                // A link back to a folder above it: listing it would never
                // end.
                node.reason = SkipReason::Loop;
                return {};
            }
        }
        const ExcludePatterns* excludes = pool.excludes.empty() ? nullptr : &pool.excludes;
        // Ignore files are found among the file names, and which files they
        // leave out is known only with the names.
        const bool ignoreFiles = pool.settings.gitignore;
        const HiddenEntries hidden = !pool.settings.noHidden ? HiddenEntries::Listed
            : ignoreFiles                                    ? HiddenEntries::LeftOutButIgnoreFiles
                                                             : HiddenEntries::LeftOut;
        if (!reader.read(fd.get(), pool.settings.withFiles || ignoreFiles, pool.settings.withStats, excludes,
                         pool.closed, node.entries, !node.pseudo, hidden,
                         pool.settings.statForm))
            return {};
        // Closed meanwhile (a stop): nobody takes this read; its descriptor
        // goes now, not after its ignore files and its sort.
        if (pool.closed.load(std::memory_order_relaxed))
            return {};
        if (ignoreFiles)
            applyIgnoreFiles(node, fd.get(), pool.settings.withFiles, pool.settings.ignoreCase,
                             pool.settings.rootOpenPath);
        dropCrowded(node, pool.settings.fileLimit);
        if (order || pool.settings.reverse) {
            putInOrder(node.entries, node.entries.files, node.entries.fileStats, pool.settings, order);
            putInOrder(node.entries, node.entries.folders, node.entries.folderStats, pool.settings, order);
        }
        node.entered = true;
        if (node.entries.readError) {
            node.reason = SkipReason::Incomplete;
            node.error = node.entries.readError;
        }
        return fd;
    } catch (...) {
        node.entered = false;
        node.failure = std::current_exception();
        return {};
    }
}

} // namespace listing
