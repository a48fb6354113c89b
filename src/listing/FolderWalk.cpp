// The walk keeps its own stack instead of recursing, so a tree of any depth
// fits in a thread's stack. Each folder is read exactly once: its file lines
// are written while its entries come in, and the names of its sub-folders are
// kept in a shared name arena (a stack of its own, one region per folder on
// the current path) until their turn comes.
//
// Folders are opened relative to their parent's descriptor, never by a full
// path, so depth is not limited by PATH_MAX. Descriptors are held for the
// first kHeldLevels levels of the current path only; a deeper folder that has
// to be visited again (for its next sub-folder) is re-opened by a relative
// path from the deepest held one, split into pieces shorter than PATH_MAX.
// This keeps the number of open descriptors bounded whatever the depth.

#include "FolderWalk.h"
#include "DisplayName.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listing {

namespace {

constexpr size_t kHeldLevels = 64;
constexpr size_t kDirBufferSize = 64 * 1024;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<uint64_t>()(uint64_t(id.ino) * 0x9E3779B97F4A7C15ULL ^ uint64_t(id.dev));
    }
};

// One folder on the current path.
struct Frame {
    int fd;            // -1 while not held
    FolderId id;
    size_t nameOffset; // this folder's own name: a record in its parent's region
    size_t begin;      // its sub-folder records: [begin, end) of the arena
    size_t end;
    size_t next;       // the next sub-folder record to visit
};

// Arena records: a 2-byte length, the name's bytes, a terminating NUL (so
// the name can go straight to openat).
inline size_t recordLength(const std::string& arena, size_t at)
{
    uint16_t len;
    std::memcpy(&len, arena.data() + at, sizeof len);
    return len;
}

inline const char* recordName(const std::string& arena, size_t at)
{
    return arena.data() + at + sizeof(uint16_t);
}

// The name a file is shown with when extensions are left out: the last "."
// and what follows go, but leading dots belong to the name (".profile" is a
// name, not an extension), so the result is never empty.
inline std::string_view withoutExtension(std::string_view name) noexcept
{
    size_t first = 0;
    while (first < name.size() && name[first] == '.')
        ++first;
    if (first == name.size())
        return name;
    const void* dot = memrchr(name.data() + first, '.', name.size() - first);
    if (!dot)
        return name;
    return name.substr(0, size_t(static_cast<const char*>(dot) - name.data()));
}

class Walker {
public:
    Walker(const WalkSettings& settings, LineSink& sink, bool withFiles)
        : m_settings(settings)
        , m_sink(sink)
        , m_withFiles(withFiles)
        , m_buffer(new char[kDirBufferSize])
    {
    }

    ~Walker()
    {
        for (const Frame& f : m_stack) {
            if (f.fd >= 0)
                ::close(f.fd);
        }
    }

    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    void run(const std::string& root)
    {
        const int fd = ::open(root.c_str(), kOpenFlags);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return;
        }
        push(fd, FolderId{st.st_dev, st.st_ino}, 0);
        if (!readTop())
            return;

        while (!m_stack.empty()) {
            const size_t top = m_stack.size() - 1;
            Frame& frame = m_stack[top];
            if (frame.next == frame.end) {
                pop();
                continue;
            }
            const size_t record = frame.next;
            const size_t len = recordLength(m_arena, record);
            frame.next += sizeof(uint16_t) + len + 1;

            if (!writeLine(m_stack.size(), std::string_view(recordName(m_arena, record), len), EntryKind::Folder))
                return;

            const int parentFd = heldDescriptor(top);
            if (parentFd < 0)
                continue;
            const int fd = ::openat(parentFd, recordName(m_arena, record), kOpenFlags);
            if (fd < 0)
                continue; // gone, not allowed, a dangling or looping link...
            if (::fstat(fd, &st) != 0) {
                ::close(fd);
                continue;
            }
            const FolderId id{st.st_dev, st.st_ino};
            if (m_onPath.count(id)) {
                // A link back to this folder or one above it: listing it would
                // never end.
                ::close(fd);
                continue;
            }
            if (top >= kHeldLevels) {
                ::close(m_stack[top].fd);
                m_stack[top].fd = -1;
            }
            push(fd, id, record);
            if (!readTop())
                return;
        }
    }

private:
    void push(int fd, FolderId id, size_t nameOffset)
    {
        m_stack.push_back(Frame{fd, id, nameOffset, m_arena.size(), m_arena.size(), m_arena.size()});
        m_onPath.insert(id);
    }

    void pop()
    {
        const Frame& frame = m_stack.back();
        if (frame.fd >= 0)
            ::close(frame.fd);
        m_onPath.erase(frame.id);
        m_arena.resize(frame.begin);
        m_stack.pop_back();
    }

    bool stopRequested() const noexcept
    {
        return m_settings.stop && m_settings.stop->load(std::memory_order_relaxed);
    }

    std::string_view indent(size_t level)
    {
        const size_t want = m_settings.indentUnit.size() * level;
        while (m_indent.size() < want)
            m_indent += m_settings.indentUnit;
        return std::string_view(m_indent.data(), want);
    }

    bool writeLine(size_t level, std::string_view rawName, EntryKind kind)
    {
        if (stopRequested())
            return false;
        m_sink.line(indent(level), displayName(rawName, m_scratch), kind);
        return true;
    }

    bool writeFileLine(size_t level, std::string_view rawName)
    {
        if (stopRequested())
            return false;
        if (m_settings.stripExtensions && m_settings.stripExtensions->load(std::memory_order_relaxed))
            rawName = withoutExtension(rawName);
        m_sink.line(indent(level), displayName(rawName, m_scratch), EntryKind::File);
        return true;
    }

    // Reads the top folder whole: writes its file lines (in files-and-folders
    // mode) and keeps its sub-folders' names. False once a stop is requested.
    bool readTop()
    {
        Frame& frame = m_stack.back();
        const int fd = frame.fd;
        const size_t level = m_stack.size();
        for (;;) {
            if (stopRequested())
                return false;
            const ssize_t got = ::getdents64(fd, m_buffer.get(), kDirBufferSize);
            if (got <= 0)
                break; // the end, or a read error: keep what was read
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(m_buffer.get() + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                const size_t len = std::strlen(name);

                bool folder;
                switch (entry->d_type) {
                case DT_DIR:
                    folder = true;
                    break;
                case DT_LNK:
                case DT_UNKNOWN: {
                    // Links are followed; whatever cannot be followed (gone,
                    // looping, not allowed) is not a folder.
                    struct stat st;
                    folder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
                    break;
                }
                default:
                    folder = false;
                    break;
                }

                if (folder) {
                    const uint16_t len16 = uint16_t(len);
                    m_arena.append(reinterpret_cast<const char*>(&len16), sizeof len16);
                    m_arena.append(name, len + 1);
                } else if (m_withFiles) {
                    if (!writeFileLine(level, std::string_view(name, len)))
                        return false;
                }
            }
        }
        Frame& done = m_stack.back();
        done.end = m_arena.size();
        return true;
    }

    // The descriptor of the folder at stack index i, re-opening it when it is
    // not held. -1 when it cannot be reached again.
    int heldDescriptor(size_t i)
    {
        Frame& frame = m_stack[i];
        if (frame.fd >= 0)
            return frame.fd;

        // Every folder above kHeldLevels is held, so start from the deepest
        // of those and walk the names below it, at most PATH_MAX at a time.
        const size_t base = kHeldLevels - 1;
        int fd = m_stack[base].fd;
        bool owned = false;
        m_path.clear();
        auto step = [&]() {
            const int next = ::openat(fd, m_path.c_str(), kOpenFlags);
            if (owned)
                ::close(fd);
            fd = next;
            owned = true;
            m_path.clear();
            return fd >= 0;
        };
        for (size_t j = base + 1; j <= i; ++j) {
            const size_t record = m_stack[j].nameOffset;
            const size_t len = recordLength(m_arena, record);
            if (!m_path.empty() && m_path.size() + 1 + len >= PATH_MAX) {
                if (!step())
                    return -1;
            }
            if (!m_path.empty())
                m_path += '/';
            m_path.append(recordName(m_arena, record), len);
        }
        if (!step())
            return -1;

        // Something renamed along the way may lead elsewhere now.
        struct stat st;
        if (::fstat(fd, &st) != 0 || !(FolderId{st.st_dev, st.st_ino} == frame.id)) {
            ::close(fd);
            return -1;
        }
        frame.fd = fd;
        return fd;
    }

    const WalkSettings& m_settings;
    LineSink& m_sink;
    const bool m_withFiles;
    std::unique_ptr<char[]> m_buffer;
    std::vector<Frame> m_stack;
    std::string m_arena;
    std::unordered_set<FolderId, FolderIdHash> m_onPath;
    std::string m_indent;
    std::string m_scratch;
    std::string m_path;
};

} // namespace

void ListFilesAndFolders(const std::string& root, const WalkSettings& settings, LineSink& sink)
{
    Walker(settings, sink, true).run(root);
}

void ListFoldersOnly(const std::string& root, const WalkSettings& settings, LineSink& sink)
{
    Walker(settings, sink, false).run(root);
}

} // namespace listing
