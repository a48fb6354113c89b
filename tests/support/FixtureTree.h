#pragma once
// Small fixture trees on the real file system: folders, files and links, a
// temporary folder removed by descriptors (so trees deeper than PATH_MAX, odd
// names and closed folders go too), and a count of the process's open
// descriptors.

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A path's bytes as the file system takes them.
inline std::string nativeBytes(const QString& path)
{
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Where a fixture goes: bytes as given (names that are not UTF-8 or hold a
// line break included), or a QString in the file system's encoding, so the
// engine's tests and the window's make their trees with the same calls.
class FixturePath {
public:
    FixturePath(std::string bytes) : m_bytes(std::move(bytes)) {}
    FixturePath(const char* bytes) : m_bytes(bytes) {}
    FixturePath(const QString& path) : m_bytes(nativeBytes(path)) {}
    const std::string& bytes() const { return m_bytes; }
    const char* c_str() const { return m_bytes.c_str(); }

private:
    std::string m_bytes;
};

// The folder and any folders missing above it; true also when it is there
// already.
[[nodiscard]] inline bool makeDir(const FixturePath& path)
{
    const std::string& p = path.bytes();
    if (::mkdir(p.c_str(), 0755) == 0)
        return true;
    if (errno == ENOENT) {
        const std::size_t slash = p.find_last_of('/');
        return slash != 0 && slash != std::string::npos && makeDir(p.substr(0, slash)) &&
            ::mkdir(p.c_str(), 0755) == 0;
    }
    struct stat st;
    return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file holding exactly content; an existing one is overwritten.
[[nodiscard]] inline bool makeFile(const FixturePath& path, QByteArrayView content = {})
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* at = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
        left -= n;
    }
    return ::close(fd) == 0 && left == 0;
}

// A file's bytes; "<unreadable>" where it cannot be read, so that a missing
// file never passes for an empty one.
inline QByteArray readFile(const FixturePath& path)
{
    QByteArray bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            bytes = "<unreadable>";
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

[[nodiscard]] inline bool makeLink(const std::string& target, const FixturePath& path)
{
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

// Removes name inside dirfd and everything below it, by descriptors; closed
// folders are opened up on the way.
inline void removeAt(int dirfd, const char* name)
{
    if (::unlinkat(dirfd, name, 0) == 0)
        return;
    ::fchmodat(dirfd, name, 0755, 0);
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.emplace_back(e->d_name);
    }
    for (const std::string& n : names)
        removeAt(::dirfd(dir), n.c_str());
    ::closedir(dir);
    ::unlinkat(dirfd, name, AT_REMOVEDIR);
}

inline void removeTree(const std::string& path)
{
    removeAt(AT_FDCWD, path.c_str());
}

// A temporary folder removed by descriptors, since QTemporaryDir cannot
// remove paths beyond PATH_MAX or names that are not valid UTF-8.
struct TempTree {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    TempTree() { dir.setAutoRemove(false); }
    ~TempTree() { removeTree(path); }
};

// A chain of folders below base whose full path is longer than minBytes
// (past PATH_MAX if asked), made one level at a time with mkdirat, as no
// single path could name its deepest folder, with an empty file leafFile
// in it when given. Returns that folder's path; empty if it could not be
// made.
inline std::string makeLongPath(const std::string& base, std::size_t minBytes, const char* leafFile = nullptr)
{
    const std::string name(200, 'd');
    std::string path = base;
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && path.size() <= minBytes) {
        const int next = ::mkdirat(fd, name.c_str(), 0755) == 0
            ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
        path += '/' + name;
    }
    if (fd < 0)
        return {};
    const int leaf = leafFile ? ::openat(fd, leafFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -2;
    ::close(fd);
    if (leaf == -1)
        return {};
    if (leaf >= 0)
        ::close(leaf);
    return path;
}

inline int openDescriptors()
{
    int n = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.')
            ++n;
    }
    ::closedir(dir);
    return n - 1; // the one reading /proc/self/fd
}

// What each open descriptor names ("3 -> /tmp/x"), for a failure's message.
inline std::string openDescriptorNames()
{
    std::string out;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        out += std::string(e->d_name) + " -> " + (n > 0 ? std::string(target, std::size_t(n)) : "?") + "\n";
    }
    ::closedir(dir);
    return out;
}

// A tree with many entries per folder, so that the file system's order is
// plainly not the alphabetical one, with hidden entries, dotted folder names
// and an empty folder.
inline void buildMixedTree(const std::string& root)
{
    for (int i = 0; i < 12; ++i)
        QVERIFY(makeFile(root + "/file" + std::to_string((i * 7) % 12) + ".txt"));
    QVERIFY(makeFile(root + "/.hidden"));
    QVERIFY(makeDir(root + "/.hdir"));
    QVERIFY(makeFile(root + "/.hdir/inside-hidden"));
    QVERIFY(makeDir(root + "/empty"));
    QVERIFY(makeDir(root + "/v1.2"));
    QVERIFY(makeFile(root + "/v1.2/notes.md"));
    for (int i = 0; i < 6; ++i) {
        const std::string d = root + "/dir" + std::to_string((i * 5) % 6);
        QVERIFY(makeDir(d));
        for (int j = 0; j < 5; ++j)
            QVERIFY(makeFile(d + "/f" + std::to_string(j)));
        QVERIFY(makeDir(d + "/sub"));
        QVERIFY(makeFile(d + "/sub/deep.bin"));
        QVERIFY(makeDir(d + "/sub/subsub"));
        QVERIFY(makeFile(d + "/sub/subsub/deepest"));
        QVERIFY(makeFile(d + "/z-last"));
    }
}
