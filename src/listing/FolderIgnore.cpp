#include "FolderIgnore.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace listing {

namespace {

constexpr std::string_view kGitignore = ".gitignore";
constexpr std::string_view kIgnore = ".ignore";
constexpr std::string_view kGit = ".git";

IgnoreList readList(FolderRef folder, const char* name)
{
    // A file that cannot be read adds no rules (nothing more is left out).
    std::string text;
    if (!FolderReader::readSmallFile(folder, name, text))
        return {};
    return parseIgnoreFile(text);
}

// .git/info/exclude of a repository's top; nothing when `.git` is a file
// (a linked work tree or a submodule keeps it elsewhere).
IgnoreList readInfoExclude(FolderRef top)
{
    int error = 0;
    const UniqueFd git = FolderReader::openChild(top, ".git", error);
    if (!git)
        return {};
    const UniqueFd info = FolderReader::openChild(git.get(), "info", error);
    if (!info)
        return {};
    return readList(info.get(), "exclude");
}

struct Found {
    bool ignoreFile = false;
    bool gitignore = false;
    bool git = false;
    bool any() const { return ignoreFile || gitignore || git; }
};

std::shared_ptr<const IgnoreLevel> levelFor(FolderRef folder, const Found& found,
                                            std::shared_ptr<const IgnoreLevel> parent, std::size_t pathLength)
{
    auto level = std::make_shared<IgnoreLevel>();
    level->parent = std::move(parent);
    level->pathLength = pathLength;
    if (found.ignoreFile)
        level->ignoreFile = readList(folder, ".ignore");
    if (found.gitignore)
        level->gitignore = readList(folder, ".gitignore");
    level->repositoryTop = found.git;
    if (found.git)
        level->infoExclude = readInfoExclude(folder);
    return level;
}

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

bool isAbsolute(const std::string& path)
{
#ifdef _WIN32
    return (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        || (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]));
#else
    return !path.empty() && path[0] == '/';
#endif
}

// path's folder ("" when path is a top: "/", a drive's root) and path's last
// name, into name.
std::string parentOf(std::string path, std::string& name)
{
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    const std::size_t last = path.find_last_of(
#ifdef _WIN32
        "\\/"
#else
        "/"
#endif
    );
    if (last == std::string::npos || last + 1 == path.size())
        return {};
    name = path.substr(last + 1);
    std::string parent = path.substr(0, last);
#ifdef _WIN32
    if (parent.size() == 2 && parent[1] == ':')
        parent += '\\';
    else if (parent.size() <= 2)
        return {}; // "\\server": no folder of its own
#else
    if (parent.empty())
        parent = "/";
#endif
    return parent;
}

// The rules of the repository the root lies in, when its top is above the
// root: git's search for the repository, up from the root to the first
// folder that holds `.git`, not past another file system. Sets rootPath to
// the root's path from that top. Null when there is none.
std::shared_ptr<const IgnoreLevel> rulesAboveRoot(const std::string& rootOpenPath, std::uint64_t rootDevice,
                                                  std::string& rootPath)
{
    if (!isAbsolute(rootOpenPath))
        return nullptr;
    constexpr std::size_t kMostLevels = 4096;
    std::vector<std::string> names; // from the root up
    std::vector<std::string> folders; // the root's ancestors, nearest first
    std::string path = rootOpenPath;
    for (;;) {
        std::string name;
        std::string parent = parentOf(path, name);
        if (parent.empty() || name == "." || name == ".." || names.size() >= kMostLevels)
            return nullptr;
        int error = 0;
        const UniqueFd folder = FolderReader::openPath(parent, error);
        FolderId id;
        if (!folder || !FolderReader::identify(folder.get(), id, error) || id.device != rootDevice)
            return nullptr;
        names.push_back(std::move(name));
        folders.push_back(parent);
        const UniqueFd git = FolderReader::openChild(folder.get(), ".git", error);
        if (git || error == ENOTDIR)
            break;
        path = std::move(parent);
    }
    // From the top down to the root's parent, each folder's .gitignore.
    std::shared_ptr<const IgnoreLevel> rules;
    std::string below; // the path from the top so far
    for (std::size_t i = folders.size(); i-- > 0;) {
        int error = 0;
        const UniqueFd folder = FolderReader::openPath(folders[i], error);
        if (!folder)
            return nullptr;
        Found found;
        found.gitignore = true;
        found.git = i + 1 == folders.size();
        rules = levelFor(folder.get(), found, std::move(rules), below.size());
        if (!below.empty())
            below += '/';
        below += names[i];
    }
    rootPath = std::move(below);
    return rules;
}

// Drops from list (and its stats) the entries keep says no to; returns how
// many went.
template <class Keep>
std::size_t dropLeftOut(const FolderEntries& entries, std::vector<NameRef>& list, std::vector<EntryStat>& stats,
                        Keep keep)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!keep(entries.name(list[i]), list[i]))
            continue;
        list[kept] = list[i];
        if (!stats.empty())
            stats[kept] = stats[i];
        ++kept;
    }
    const std::size_t dropped = list.size() - kept;
    list.resize(kept);
    if (!stats.empty())
        stats.resize(kept);
    return dropped;
}

} // namespace

void applyIgnoreFiles(FolderNode& node, FolderRef fd, bool keepFiles, bool ignoreCase,
                      const std::string& rootOpenPath)
{
    std::shared_ptr<const IgnoreLevel> rules;
    if (node.parent) {
        rules = node.parent->ignore;
        node.ignorePath.reserve(node.parent->ignorePath.size() + 1 + node.name.size());
        node.ignorePath = node.parent->ignorePath;
        if (!node.ignorePath.empty())
            node.ignorePath += '/';
        node.ignorePath += node.name;
    } else {
        rules = rulesAboveRoot(rootOpenPath, node.id.device, node.ignorePath);
    }

    FolderEntries& entries = node.entries;
    Found found;
    for (const NameRef ref : entries.files) {
        const std::string_view name = entries.name(ref);
        if (name.size() < 4 || name[0] != '.')
            continue;
        found.gitignore = found.gitignore || name == kGitignore;
        found.ignoreFile = found.ignoreFile || name == kIgnore;
        found.git = found.git || name == kGit;
    }
    for (const NameRef ref : entries.folders)
        found.git = found.git || entries.name(ref) == kGit;
    node.ignore = found.any() ? levelFor(fd, found, std::move(rules), node.ignorePath.size()) : std::move(rules);

    const IgnoreLevel* level = node.ignore.get();
    std::string scratch;
    const auto keep = [&](std::string_view name, bool folder) {
        if (name == kGit)
            return false;
        if (const std::uint8_t bit = entries.hiddenIgnoreFiles ? ignoreFileBit(name) : 0;
            bit & entries.hiddenIgnoreFiles)
            return false;
        return !level || !isIgnored(*level, node.ignorePath, name, folder, ignoreCase, scratch);
    };
    const std::size_t droppedFiles = dropLeftOut(entries, entries.files, entries.fileStats,
                                                 [&](std::string_view name, NameRef) { return keep(name, false); });
    entries.fileCount -= std::uint32_t(droppedFiles);
    // A link to a folder is a link for git, not a folder: "name/" does not
    // take it.
    dropLeftOut(entries, entries.folders, entries.folderStats,
                [&](std::string_view name, NameRef ref) { return keep(name, !ref.link()); });
    if (!keepFiles) {
        entries.files.clear();
        entries.fileStats.clear();
    }
}

} // namespace listing
