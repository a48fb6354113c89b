#include "SyntheticTree.h"

#include "DisplayName.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

namespace {

// splitmix64: quick, and the same numbers on every system.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // In [low, high].
    unsigned between(unsigned low, unsigned high) { return low + unsigned(next() % (high - low + 1)); }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 14> kWords{"report", "data",  "image",  "notes", "backup",
                                                  "src",    "test",  "module", "draft", "final",
                                                  "archive", "log",  "config", "photo"};
constexpr std::array<std::string_view, 12> kExtensions{".txt", ".c",  ".h", ".png", ".jpg", ".tar.gz",
                                                       ".md",  ".json", "",  ".o",   ".log", ".bak"};
// The deepest level that holds folders: the benchmark tree's 50,000 folders
// reach level 7, their files level 8.
constexpr unsigned kFolderDepth = 7;

// The i-th name of a folder's files or sub-folders, as bench/make-tree
// makes them: 4 % Japanese, 2 % hidden, 4 % with a space, the rest a word,
// a number and a hex tag. Appends to out; returns where the extension
// starts (out.size() when there is none).
std::size_t makeName(Random& random, unsigned i, bool file, std::string& out)
{
    const double r = random.unit();
    const std::string_view word = kWords[random.next() % kWords.size()];
    char buf[64];
    int n;
    if (r < 0.04)
        n = std::snprintf(buf, sizeof buf, "\xE8\xB3\x87\xE6\x96\x99%u_%.*s", i, int(word.size()), word.data());
    else if (r < 0.06)
        n = std::snprintf(buf, sizeof buf, ".%.*s%u", int(word.size()), word.data(), i);
    else if (r < 0.10)
        n = std::snprintf(buf, sizeof buf, "%.*s %u copy", int(word.size()), word.data(), i);
    else
        n = std::snprintf(buf, sizeof buf, "%.*s_%05u_%x", int(word.size()), word.data(), i,
                          unsigned(random.next() & 0xFFFFF));
    out.append(buf, std::size_t(n));
    const std::size_t stem = out.size();
    if (file)
        out.append(kExtensions[random.next() % kExtensions.size()]);
    else if (r <= 0.1)
        out.append(".d");
    return stem;
}

// The last "." and what follows, as the walk strips it: leading dots belong
// to the name.
std::string_view withoutExtension(std::string_view name)
{
    std::size_t first = 0;
    while (first < name.size() && name[first] == '.')
        ++first;
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot < first || first == name.size() ? name : name.substr(0, dot);
}

struct Folder {
    unsigned subfolders; // still to write; the root's never run out
    unsigned written = 0;
};

} // namespace

void ListSyntheticTree(std::uint64_t lines, const ListingOptions& options, const WalkRuntime& runtime,
                       LineSink& sink)
{
    Random random(20240601);
    std::string name, scratch;
    std::vector<Folder> stack;
    std::uint64_t left = lines;
    const auto stopped = [&] { return runtime.stop && runtime.stop->load(std::memory_order_relaxed); };
    // As the walk hands entries on (FolderWalk's emit); whether an entry is
    // the last of its folder is not known here.
    WalkEntry entry;
    const auto emit = [&](std::size_t level, std::string_view stem, EntryKind kind) {
        entry.depth = level;
        entry.rawName = name;
        entry.shownName = displayName(stem, scratch);
        entry.madeSafe = entry.shownName.data() != stem.data() && entry.shownName != stem;
        entry.kind = kind;
        sink.entry(entry);
    };
    // A folder's files: about 19 on average, unevenly spread (the benchmark
    // tree's 950,000 files over 50,000 folders, weighted by a squared
    // uniform number).
    const auto writeFiles = [&](std::size_t level) {
        const double r = random.unit();
        const unsigned count = unsigned(57.0 * r * r);
        for (unsigned i = 0; i < count && left; ++i, --left) {
            if (stopped())
                return false;
            name.clear();
            makeName(random, i, true, name);
            std::string_view stem = name;
            const bool strip = runtime.stripExtensions ? runtime.stripExtensions->load(std::memory_order_relaxed)
                                                       : options.stripExtensions;
            if (strip)
                stem = withoutExtension(stem);
            emit(level, stem, EntryKind::File);
        }
        return true;
    };

    if (!writeFiles(1))
        return;
    stack.push_back(Folder{~0u});
    while (left && !stack.empty()) {
        Folder& top = stack.back();
        if (top.written == top.subfolders) {
            stack.pop_back();
            continue;
        }
        if (stopped())
            return;
        const unsigned i = top.written++;
        const std::size_t level = stack.size();
        name.clear();
        makeName(random, i, false, name);
        emit(level, name, EntryKind::Folder);
        --left;
        if (!writeFiles(level + 1))
            return;
        // Two to seven sub-folders, as the benchmark tree's folders have,
        // down to its deepest level of folders.
        stack.push_back(Folder{level < kFolderDepth ? random.between(2, 7) : 0u});
    }
}

} // namespace listing
