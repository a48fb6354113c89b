#pragma once
// Before/after fixture trees and the changes a comparison of them writes,
// for the command line's tests and the window's.

#include "FixtureTree.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comparepairs {

// Every fixture file gets this time, so that dates print the same.
inline constexpr time_t kTime = 1700000000; // 2023-11-14 22:13 UTC

inline bool setTime(const std::string& path, time_t when = kTime)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

inline bool file(const std::string& path, QByteArrayView content = "abc", time_t when = kTime)
{
    return makeFile(path, content) && setTime(path, when);
}

// A tree the unprivileged user reads, beside files it writes (the temporary
// folder is 0700).
struct OpenTree {
    TempTree temp;
    std::string root = temp.path + "/tree";
    OpenTree() { ::chmod(temp.path.c_str(), 0777); }
    std::string at(const char* name) const { return root + "/" + name; }
    std::string beside(const char* name) const { return temp.path + "/" + name; }
};

// One before/after pair: what the tree holds, then what is done to it.
struct Pair {
    std::function<bool(const OpenTree&)> before;
    std::function<bool(const OpenTree&)> after;
};

inline std::vector<Pair>& pairs()
{
    static std::vector<Pair> all = {
        // 0: a file added
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("a.txt")); },
         [](const OpenTree& t) { return file(t.at("b.txt")); }},
        // 1: a file removed
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("a.txt")) && file(t.at("b.txt")); },
         [](const OpenTree& t) { return ::unlink(t.at("a.txt").c_str()) == 0; }},
        // 2: a size changed (same time)
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("a.txt")); },
         [](const OpenTree& t) { return file(t.at("a.txt"), "abcde"); }},
        // 3: a time changed (same size)
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("a.txt")); },
         [](const OpenTree& t) { return setTime(t.at("a.txt"), kTime + 3600); }},
        // 4: a file that became a folder
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("x")); },
         [](const OpenTree& t) {
             return ::unlink(t.at("x").c_str()) == 0 && makeDir(t.at("x")) && file(t.at("x/in.txt"));
         }},
        // 5: a whole folder added
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("a.txt")); },
         [](const OpenTree& t) {
             return makeDir(t.at("new/deep")) && file(t.at("new/one")) && file(t.at("new/deep/two"));
         }},
        // 6: names that differ only by case
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("readme")); },
         [](const OpenTree& t) { return ::rename(t.at("readme").c_str(), t.at("README").c_str()) == 0; }},
        // 7: names that differ only by Unicode normalisation (NFC, then NFD)
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("caf\xC3\xA9")); },
         [](const OpenTree& t) { return ::rename(t.at("caf\xC3\xA9").c_str(), t.at("cafe\xCC\x81").c_str()) == 0; }},
        // 8: a name that is not UTF-8, removed
        {[](const OpenTree& t) { return makeDir(t.root) && file(t.at("bad\xFF.txt")) && file(t.at("ok.txt")); },
         [](const OpenTree& t) { return ::unlink(t.at("bad\xFF.txt").c_str()) == 0; }},
        // 9: a folder that cannot be read any more
        {[](const OpenTree& t) { return makeDir(t.at("locked")) && file(t.at("locked/in.txt")); },
         [](const OpenTree& t) { return ::chmod(t.at("locked").c_str(), 0) == 0; }},
        // 10: nothing changed, deeper down
        {[](const OpenTree& t) { return makeDir(t.at("a/b")) && file(t.at("a/b/c.txt")) && file(t.at("z")); },
         [](const OpenTree&) { return true; }},
        // 11: a link to a file led elsewhere (the same size and time)
        {[](const OpenTree& t) {
             return makeDir(t.root) && file(t.at("a.txt")) && file(t.at("b.txt")) && makeLink("a.txt", t.at("l"));
         },
         [](const OpenTree& t) { return ::unlink(t.at("l").c_str()) == 0 && makeLink("b.txt", t.at("l")); }},
        // 12: a link to a folder led to another one holding the same
        {[](const OpenTree& t) {
             return makeDir(t.at("x")) && makeDir(t.at("y")) && file(t.at("x/in")) && file(t.at("y/in"))
                 && makeLink("x", t.at("d"));
         },
         [](const OpenTree& t) { return ::unlink(t.at("d").c_str()) == 0 && makeLink("y", t.at("d")); }},
    };
    return all;
}

// The table: which pair, the text written (TZ=UTC), what standard error
// ends with, the exit status.
inline void addChangeRows()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("status");
    const QByteArray d = "2023-11-14 22:13";
    QTest::newRow("added") << 0 << QByteArray("+ b.txt\n追加 1、削除 0、変更 0\n") << QByteArray() << 1;
    QTest::newRow("removed") << 1 << QByteArray("- a.txt\n追加 0、削除 1、変更 0\n") << QByteArray() << 1;
    QTest::newRow("size") << 2 << "~ a.txt\t3 → 5\t" + d + " → " + d + "\n追加 0、削除 0、変更 1\n" << QByteArray()
                          << 1;
    QTest::newRow("time") << 3 << "~ a.txt\t3 → 3\t" + d + " → 2023-11-14 23:13\n追加 0、削除 0、変更 1\n"
                          << QByteArray() << 1;
    QTest::newRow("file to folder") << 4
                                    << QByteArray("- x\n+ x/ (ファイル 1、フォルダー 0)\n追加 2、削除 1、変更 0\n")
                                    << QByteArray() << 1;
    QTest::newRow("whole folder") << 5 << QByteArray("+ new/ (ファイル 2、フォルダー 1)\n追加 4、削除 0、変更 0\n")
                                  << QByteArray() << 1;
    QTest::newRow("case") << 6 << QByteArray("+ README\n- readme\n追加 1、削除 1、変更 0\n") << QByteArray() << 1;
    QTest::newRow("normalisation") << 7 << QByteArray("+ cafe\xCC\x81\n- caf\xC3\xA9\n追加 1、削除 1、変更 0\n")
                                   << QByteArray() << 1;
    QTest::newRow("not UTF-8") << 8 << QByteArray("- bad\xEF\xBF\xBD.txt\n追加 0、削除 0、変更 0\n").replace("削除 0", "削除 1")
                               << QByteArray() << 1;
    QTest::newRow("unreadable on one side")
        << 9 << QByteArray("追加 0、削除 0、変更 0\n")
        << QByteArray("/tree/locked: 中を比べられません（新しい一覧: アクセスが拒否されました）\n") << 2;
    QTest::newRow("nothing") << 10 << QByteArray("追加 0、削除 0、変更 0\n") << QByteArray() << 0;
    // A link's target is part of what it is: led elsewhere, it changed.
    QTest::newRow("file link's target") << 11
                                        << "~ l\t3 → 3\t" + d + " → " + d + "\t-> a.txt → b.txt\n追加 0、削除 0、変更 1\n"
                                        << QByteArray() << 1;
    QTest::newRow("folder link's target") << 12 << QByteArray("~ d/\t-> x → y\n追加 0、削除 0、変更 1\n")
                                          << QByteArray() << 1;
}

} // namespace comparepairs
