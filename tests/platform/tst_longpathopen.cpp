// Opening a path longer than PATH_MAX a piece at a time: the file reached is
// the one the kernel would reach by the whole path, links followed and ".."
// taken where the path has led, and a path that leads nowhere fails with the
// kernel's own reason.

#include "FixtureTree.h"
#include "LongPathOpen.h"

#include <QTest>

#include <climits>

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(int fd)
{
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return Identity{st.st_dev, st.st_ino};
}

} // namespace

class TestLongPathOpen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reachesWhatTheWholePathNames_data();
    void reachesWhatTheWholePathNames();
    void failsWithTheKernelsReason_data();
    void failsWithTheKernelsReason();

private:
    TempTree tmp_;
    std::string deep_; // a folder past PATH_MAX holding leaf.txt
    std::string top_;  // the chain's first folder's name
    Identity leaf_;
};

void TestLongPathOpen::initTestCase()
{
    deep_ = makeLongPath(tmp_.path, 6000, "leaf.txt");
    QVERIFY(!deep_.empty());
    QVERIFY(deep_.size() > PATH_MAX);
    top_ = deep_.substr(tmp_.path.size() + 1, deep_.find('/', tmp_.path.size() + 1) - tmp_.path.size() - 1);
    QVERIFY(makeLink(top_, tmp_.path + "/link"));
    QVERIFY(makeFile(tmp_.path + "/file"));
    // The leaf reached one name at a time, as no whole path can.
    int fd = ::open(tmp_.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t at = tmp_.path.size() + 1; fd >= 0 && at < deep_.size();) {
        const std::size_t end = std::min(deep_.find('/', at), deep_.size());
        const int next = ::openat(fd, deep_.substr(at, end - at).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        at = end + 1;
    }
    const int leaf = ::openat(fd, "leaf.txt", O_RDONLY | O_CLOEXEC);
    leaf_ = identityOf(leaf);
    ::close(leaf);
    ::close(fd);
    QVERIFY(leaf_.inode != 0);
}

void TestLongPathOpen::reachesWhatTheWholePathNames_data()
{
    QTest::addColumn<bool>("fromTheTemporaryFolder"); // relative to it, else absolute
    QTest::addColumn<QString>("path");                // "@": the deep folder below the temporary one
    QTest::newRow("absolute") << false << "@/leaf.txt";
    QTest::newRow("relative to a descriptor") << true << "@/leaf.txt";
    QTest::newRow("doubled slashes") << false << "@//leaf.txt";
    QTest::newRow("dot-dot where the path has led") << false << "@/../" + QString(200, 'd') + "/leaf.txt";
    QTest::newRow("through a link") << false << "link@/leaf.txt";
}

void TestLongPathOpen::reachesWhatTheWholePathNames()
{
    QFETCH(bool, fromTheTemporaryFolder);
    QFETCH(QString, path);
    std::string below = deep_.substr(tmp_.path.size() + 1);
    std::string text = path.toStdString();
    if (path.startsWith("link@"))
        text.replace(0, 5, "link" + below.substr(top_.size()));
    else
        text.replace(0, 1, fromTheTemporaryFolder ? below : deep_);
    QVERIFY(text.size() > PATH_MAX);
    const int at = fromTheTemporaryFolder ? ::open(tmp_.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    if (path.startsWith("link@"))
        text = tmp_.path + "/" + text;
    const int fd = platform::openLongPath(at, text.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = errno;
    if (at >= 0)
        ::close(at);
    QVERIFY2(fd >= 0, std::strerror(error));
    QVERIFY(identityOf(fd) == leaf_);
    ::close(fd);
}

void TestLongPathOpen::failsWithTheKernelsReason_data()
{
    QTest::addColumn<QString>("tail"); // after the deep folder
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("error");
    QTest::newRow("missing at the end") << "/missing" << int(O_RDONLY | O_DIRECTORY) << ENOENT;
    QTest::newRow("missing on the way") << "/missing/leaf.txt" << int(O_RDONLY) << ENOENT;
    QTest::newRow("a file on the way") << "/leaf.txt/x" << int(O_RDONLY) << ENOTDIR;
    QTest::newRow("a file as a folder") << "/leaf.txt" << int(O_RDONLY | O_DIRECTORY) << ENOTDIR;
    QTest::newRow("a name past NAME_MAX") << "/" + QString(300, 'n') << int(O_RDONLY) << ENAMETOOLONG;
}

void TestLongPathOpen::failsWithTheKernelsReason()
{
    QFETCH(QString, tail);
    QFETCH(int, flags);
    QFETCH(int, error);
    const std::string path = deep_ + tail.toStdString();
    errno = 0;
    const int fd = platform::openLongPath(AT_FDCWD, path.c_str(), flags | O_CLOEXEC);
    const int got = errno;
    if (fd >= 0)
        ::close(fd);
    QCOMPARE(fd, -1);
    QCOMPARE(got, error);
}

QTEST_GUILESS_MAIN(TestLongPathOpen)
#include "tst_longpathopen.moc"
