#pragma once
// A share whose folder read fails partway: "broken" opens, but reading its
// entries fails, either at once or after the first 64 of them, with the
// row's error. Its sibling "good" reads normally. Every door that lists a
// folder checks the same rows: the entries read before the failure are
// listed, the folder is reported as incomplete with the system's reason,
// and nothing of it passes for complete.

#include "FixtureTree.h"
#include "SlowFs.h"

#include <QTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

namespace failing_read {

// More than the 64 entries slowfs lets through before the failure.
inline constexpr int kBrokenFiles = 300;

inline std::string brokenFileName(int i)
{
    char name[48];
    std::snprintf(name, sizeof name, "%040d", i);
    return name;
}

inline void addRows()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("afterSome");
    QTest::newRow("EIO before the first entry") << QStringLiteral("EIO") << EIO << false;
    QTest::newRow("EIO after some entries") << QStringLiteral("EIO") << EIO << true;
    QTest::newRow("ENOTCONN before the first entry") << QStringLiteral("ENOTCONN") << ENOTCONN << false;
    QTest::newRow("ENOTCONN after some entries") << QStringLiteral("ENOTCONN") << ENOTCONN << true;
}

// source/good/file, source/broken/<kBrokenFiles files>, source/last
inline void buildTree(const std::string& source)
{
    QVERIFY(makeDir(source + "/good"));
    QVERIFY(makeFile(source + "/good/file"));
    QVERIFY(makeDir(source + "/broken"));
    for (int i = 0; i < kBrokenFiles; ++i)
        QVERIFY(makeFile(source + "/broken/" + brokenFileName(i)));
    QVERIFY(makeFile(source + "/last"));
}

inline SlowFsOptions options(const QString& error, bool afterSome)
{
    SlowFsOptions o;
    o.delayMs = 0;
    (afterSome ? o.failReadAfter : o.failRead).push_back({"broken", error.toStdString()});
    return o;
}

// The tree in a temporary folder, mirrored by slowfs with the failure of
// the current row of addRows().
class Share {
public:
    Share()
    {
        QFETCH(QString, error);
        QFETCH(int, errorNumber);
        QFETCH(bool, afterSome);
        errorNumber_ = errorNumber;
        afterSome_ = afterSome;
        const std::string source = tmp_.path + "/source";
        QVERIFY(makeDir(source));
        buildTree(source);
        slowfs_ = std::make_unique<SlowFs>(source, options(error, afterSome));
    }

    bool ok() const { return slowfs_ && slowfs_->ok(); }
    std::string error() const { return slowfs_ ? slowfs_->error() : "the fixture tree was not made"; }
    // The mirror's root, to be listed.
    const std::string& root() const { return slowfs_->mountPoint(); }
    // The row's errno value, and whether some entries come before it.
    int errorNumber() const { return errorNumber_; }
    bool afterSome() const { return afterSome_; }

private:
    TempTree tmp_;
    std::unique_ptr<SlowFs> slowfs_;
    int errorNumber_ = 0;
    bool afterSome_ = false;
};

// The system's reason for the row's error, as every door words it.
inline QString reasonText(int errorNumber)
{
    return errorNumber == EIO ? QStringLiteral("入出力エラーが発生しました") : QStringLiteral("接続されていません");
}

// How many of broken's files a listing shows.
inline int brokenFilesIn(const std::string& text)
{
    int n = 0;
    for (int i = 0; i < kBrokenFiles; ++i)
        n += text.find(brokenFileName(i)) != std::string::npos;
    return n;
}

// The entries read before the failure are there: none when it failed at
// once, some but not all when it failed after the first ones.
inline bool brokenFilesAsExpected(const std::string& text, bool afterSome)
{
    const int n = brokenFilesIn(text);
    return afterSome ? n > 0 && n < kBrokenFiles : n == 0;
}

} // namespace failing_read
