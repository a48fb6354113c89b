#pragma once
// Small fixture trees on the real file system: folders, files and links made
// with QVERIFY checks, a temporary folder removed by descriptors (so trees
// deeper than PATH_MAX, odd names and closed folders go too), and a count of
// the process's open descriptors.

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline void makeDir(const std::string& path)
{
    QVERIFY2(::mkdir(path.c_str(), 0755) == 0, path.c_str());
}

inline void makeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.c_str());
    ::close(fd);
}

inline void makeLink(const std::string& target, const std::string& path)
{
    QVERIFY2(::symlink(target.c_str(), path.c_str()) == 0, path.c_str());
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

// A tree with many entries per folder, so that the file system's order is
// plainly not the alphabetical one, with hidden entries, dotted folder names
// and an empty folder.
inline void buildMixedTree(const std::string& root)
{
    for (int i = 0; i < 12; ++i)
        makeFile(root + "/file" + std::to_string((i * 7) % 12) + ".txt");
    makeFile(root + "/.hidden");
    makeDir(root + "/.hdir");
    makeFile(root + "/.hdir/inside-hidden");
    makeDir(root + "/empty");
    makeDir(root + "/v1.2");
    makeFile(root + "/v1.2/notes.md");
    for (int i = 0; i < 6; ++i) {
        const std::string d = root + "/dir" + std::to_string((i * 5) % 6);
        makeDir(d);
        for (int j = 0; j < 5; ++j)
            makeFile(d + "/f" + std::to_string(j));
        makeDir(d + "/sub");
        makeFile(d + "/sub/deep.bin");
        makeDir(d + "/sub/subsub");
        makeFile(d + "/sub/subsub/deepest");
        makeFile(d + "/z-last");
    }
}
