#include "FolderRead.h"

#include "NaturalOrder.h"

#include <vector>

namespace listing {

namespace {

// Puts list (and its stats, one per entry when there are any) into name
// order, by the names' positions in it.
void putInOrder(const FolderEntries& entries, std::vector<NameRef>& list, std::vector<EntryStat>& stats,
                const NaturalOrder& order)
{
    std::vector<std::string_view> names;
    names.reserve(list.size());
    for (const NameRef ref : list)
        names.push_back(entries.name(ref));
    const std::vector<std::uint32_t> positions = order.sortedPositions(names);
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

} // namespace

UniqueFd readFolder(ReadAheadPool::Shared& pool, FolderNode& node, FolderReader& reader,
                    const NaturalOrder* order)
{
    try {
        int error = 0;
        UniqueFd fd;
        std::shared_ptr<UniqueFd> parentFd = std::move(node.parentFd);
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
        if (!reader.read(fd.get(), pool.settings.withFiles, pool.settings.withStats, excludes, pool.closed,
                         node.entries, !node.pseudo, pool.settings.statForm))
            return {};
        if (order) {
            putInOrder(node.entries, node.entries.files, node.entries.fileStats, *order);
            putInOrder(node.entries, node.entries.folders, node.entries.folderStats, *order);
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
