// The save core on real files: what the user chose stays what it was. Links
// keep their count and every name sees the new text, a symbolic link stays a
// link, root keeps the owner and group, a writable file in a folder the user
// cannot write to is saved in place, FIFOs, sockets and devices are refused
// without waiting, and a full file system fails before the old text goes.

#include "FixtureTree.h"
#include "SavedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using savefile::SaveResult;
using savefile::SaveStatus;

namespace {

// The text in pieces of a few bytes, so that the core sees many of them.
class PiecesSource : public savefile::TextSource {
public:
    explicit PiecesSource(std::string text, std::size_t piece = 7)
        : text_(std::move(text)), piece_(piece) {}
    std::string_view next() override
    {
        const std::string_view rest = std::string_view(text_).substr(std::min(at_, text_.size()));
        const std::string_view piece = rest.substr(0, piece_);
        at_ += piece.size();
        return piece;
    }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

SaveResult save(const std::string& path, const std::string& text)
{
    PiecesSource source(text);
    return savefile::saveText(path, source);
}

// The saved form of an ASCII text with LF line ends.
QByteArray savedForm(const std::string& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const char c : text) {
        if (c == '\n')
            bytes.append("\r\0", 2);
        bytes.append(c);
        bytes.append('\0');
    }
    return bytes;
}


QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString& path, bool follow = true)
{
    struct stat st = {};
    const QByteArray p = QFile::encodeName(path);
    if ((follow ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

QString creationMessage(const QString& path, const char* reason)
{
    return QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(path, QString::fromUtf8(reason));
}

struct ChildSave {
    bool finished = false; // false: still running after the deadline, killed
    SaveStatus status = SaveStatus::Failed;
    QString message;
};

// Saves text to path in a child process, as the given user when uid is not
// -1, and gives up on it after a few seconds: a save that waits on a FIFO
// shows as a child that never finishes, not as a hung test.
ChildSave saveInChild(const std::string& path, const std::string& text, uid_t uid = uid_t(-1),
                      gid_t gid = gid_t(-1), rlim_t fileSizeLimit = RLIM_INFINITY)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (uid != uid_t(-1)
            && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        const rlimit limit = {fileSizeLimit, fileSizeLimit};
        if (fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(5);
        const SaveResult result = save(path, text);
        const std::string report = char('0' + int(result.status)) + result.message;
        if (::write(fds[1], report.data(), report.size()) != ssize_t(report.size()))
            ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildSave outcome;
    QByteArray report;
    pollfd readable = {fds[0], POLLIN, 0};
    for (;;) {
        if (::poll(&readable, 1, 10000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            outcome.finished = true;
            break;
        }
        report.append(buffer, got);
    }
    ::close(fds[0]);
    if (!outcome.finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (outcome.finished && (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.isEmpty()))
        return {true, SaveStatus::Failed, QStringLiteral("<child failed: %1>").arg(status)};
    if (!report.isEmpty()) {
        outcome.status = SaveStatus(report.at(0) - '0');
        outcome.message = QString::fromUtf8(report.mid(1));
    }
    return outcome;
}

struct Nobody {
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

Nobody nobody()
{
    const passwd* pw = ::getpwnam("nobody");
    if (!pw)
        return {};
    return {pw->pw_uid, pw->pw_gid, true};
}

// A temporary folder others may enter (QTemporaryDir makes it 0700).
bool openToOthers(const QTemporaryDir& dir)
{
    return ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0;
}

// Whether others can pass through every folder above path.
bool othersCanReach(const QString& path)
{
    for (QDir folder(QFileInfo(path).absolutePath());; ) {
        if (!(statOf(folder.path()).st_mode & S_IXOTH))
            return false;
        if (folder.isRoot() || !folder.cdUp())
            return true;
    }
}

// A POSIX ACL as the system.posix_acl_access attribute holds it: owner rw,
// the user "nobody" rw, group r, mask rw, others r.
QByteArray accessAcl()
{
    QByteArray acl;
    const auto add32 = [&acl](quint32 v) {
        for (int i = 0; i < 4; ++i)
            acl.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(char(tag & 0xFF)).append(char(tag >> 8)).append(char(perm & 0xFF)).append(char(perm >> 8));
        add32(id);
    };
    add32(2); // the format's version
    entry(0x01, 6, 0xFFFFFFFF); // owner
    entry(0x02, 6, 65534);      // nobody
    entry(0x04, 4, 0xFFFFFFFF); // group
    entry(0x10, 6, 0xFFFFFFFF); // mask
    entry(0x20, 4, 0xFFFFFFFF); // others
    return acl;
}

QByteArray attributeOf(const QString& path, const char* name)
{
    char value[1024];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, int(size));
}

} // namespace

class TestSavedFile : public QObject {
    Q_OBJECT

private slots:
    void atomicWhereOnlyTheContentChanges();
    void hardLinksKeepTheirCount_data();
    void hardLinksKeepTheirCount();
    void symlinkStaysALink_data();
    void symlinkStaysALink();
    void rootKeepsOwnerAndGroup();
    void unprivileged_data();
    void unprivileged();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void nearlyFullFileSystem();
    void fileSizeLimitInPlace();
    void longestNames_data();
    void longestNames();
    void piecesDoNotMatter();
    void attributesGoOver_data();
    void attributesGoOver();
    void attributesThatCannotGoOverKeepTheFile();
};

// A regular file with one link in a writable folder is replaced by a new
// file (a new inode) with the old mode; no temporary file is left.
void TestSavedFile::atomicWhereOnlyTheContentChanges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    QVERIFY(makeFile(path, "old"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const struct stat before = statOf(path);

    const SaveResult result = save(nativeBytes(path), "/srv\n\ta\n");

    QCOMPARE(result.status, SaveStatus::Saved);
    QCOMPARE(QString::fromStdString(result.message), QString());
    QCOMPARE(readFile(path), savedForm("/srv\n\ta\n"));
    const struct stat after = statOf(path);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0604));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("listing.txt")});
}

void TestSavedFile::hardLinksKeepTheirCount_data()
{
    QTest::addColumn<int>("links");
    QTest::newRow("two names") << 2;
    QTest::newRow("three names") << 3;
}

// Several links: rewritten in place, so every name sees the new text and
// the count stays.
void TestSavedFile::hardLinksKeepTheirCount()
{
    QFETCH(int, links);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("name0"));
    QVERIFY(makeFile(first, QByteArray(10000, 'o')));
    QStringList names{first};
    for (int i = 1; i < links; ++i) {
        names << dir.filePath(QStringLiteral("name%1").arg(i));
        QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(names.last()).constData()), 0);
    }
    const struct stat before = statOf(first);

    QCOMPARE(save(nativeBytes(names.last()), "new\n").status, SaveStatus::Saved);

    for (const QString& name : std::as_const(names)) {
        QCOMPARE(readFile(name), savedForm("new\n"));
        const struct stat st = statOf(name);
        QCOMPARE(st.st_ino, before.st_ino);
        QCOMPARE(st.st_nlink, nlink_t(links));
    }
    QCOMPARE(entries(dir.path()).size(), links);
}

void TestSavedFile::symlinkStaysALink_data()
{
    QTest::addColumn<QString>("linkTarget"); // as written in the link
    QTest::addColumn<bool>("chained");       // a link to a link to the file
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("absolute") << QStringLiteral("<dir>/real/file.txt") << false << true;
    QTest::newRow("relative") << QStringLiteral("../real/file.txt") << false << true;
    QTest::newRow("chain") << QStringLiteral("../real/file.txt") << true << true;
    QTest::newRow("dangling: the target is made") << QStringLiteral("../real/file.txt") << false << false;
}

void TestSavedFile::symlinkStaysALink()
{
    QFETCH(QString, linkTarget);
    QFETCH(bool, chained);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("links")));
    const QString real = dir.filePath(QStringLiteral("real/file.txt"));
    if (targetExists)
        QVERIFY(makeFile(real, "old"));
    linkTarget.replace(QStringLiteral("<dir>"), dir.path());
    QString link = dir.filePath(QStringLiteral("links/link.txt"));
    QCOMPARE(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(link).constData()), 0);
    if (chained) {
        const QString outer = dir.filePath(QStringLiteral("links/outer.txt"));
        QCOMPARE(::symlink("link.txt", QFile::encodeName(outer).constData()), 0);
        link = outer;
    }

    QCOMPARE(save(nativeBytes(link), "text\n").status, SaveStatus::Saved);

    QVERIFY(S_ISLNK(statOf(link, false).st_mode));
    QVERIFY(S_ISLNK(statOf(dir.filePath(QStringLiteral("links/link.txt")), false).st_mode));
    QCOMPARE(readFile(real), savedForm("text\n"));
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("file.txt")});
}

void TestSavedFile::rootKeepsOwnerAndGroup()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another owner");
    const Nobody user = nobody();
    if (!user.found)
        QSKIP("no user \"nobody\" here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("theirs.txt"));
    QVERIFY(makeFile(path, "old"));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), user.uid, user.gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const struct stat before = statOf(path);

    QCOMPARE(save(nativeBytes(path), "root wrote this\n").status, SaveStatus::Saved);

    const struct stat after = statOf(path);
    QCOMPARE(readFile(path), savedForm("root wrote this\n"));
    QVERIFY2(after.st_ino != before.st_ino, "expected an atomic replace");
    QCOMPARE(after.st_uid, user.uid);
    QCOMPARE(after.st_gid, user.gid);
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
}

void TestSavedFile::unprivileged_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<mode_t>("fileMode");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("sameInode");
    // The shared folder with one file open to everyone.
    QTest::newRow("writable file, read-only folder") << false << mode_t(0666) << true << true;
    QTest::newRow("own file, read-only folder") << false << mode_t(0644) << true << true;
    QTest::newRow("own file, own folder") << true << mode_t(0644) << true << false;
    // The user's own write protection is respected, as the system would.
    QTest::newRow("read-only file, own folder") << true << mode_t(0444) << false << true;
    QTest::newRow("read-only file, read-only folder") << false << mode_t(0444) << false << true;
}

// As an unprivileged user (the test, as root, becomes "nobody" in a child).
void TestSavedFile::unprivileged()
{
    QFETCH(bool, folderWritable);
    QFETCH(mode_t, fileMode);
    QFETCH(bool, saved);
    QFETCH(bool, sameInode);
    if (::geteuid() != 0)
        QSKIP("needs root to become another, unprivileged user");
    const Nobody user = nobody();
    if (!user.found)
        QSKIP("no user \"nobody\" here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(openToOthers(dir));
    if (!othersCanReach(dir.path()))
        QSKIP("the temporary folder lies in a folder closed to others (set TMPDIR)");
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString path = folder + QStringLiteral("/f.txt");
    QVERIFY(makeFile(path, "old text"));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), user.uid, user.gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), fileMode), 0);
    if (folderWritable)
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), user.uid, user.gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const struct stat before = statOf(path);

    const ChildSave result = saveInChild(nativeBytes(path), "/shared\n\tf.txt\n", user.uid, user.gid);

    QVERIFY(result.finished);
    if (saved) {
        QCOMPARE(result.message, QString());
        QCOMPARE(result.status, SaveStatus::Saved);
        QCOMPARE(readFile(path), savedForm("/shared\n\tf.txt\n"));
    } else {
        QCOMPARE(result.status, SaveStatus::Failed);
        QCOMPARE(result.message, creationMessage(path, "アクセスが拒否されました"));
        QCOMPARE(readFile(path), QByteArray("old text"));
    }
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino == before.st_ino, sameInode);
    QCOMPARE(after.st_uid, user.uid);
    QCOMPARE(after.st_gid, user.gid);
    QCOMPARE(after.st_mode & 07777, fileMode);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("f.txt")});
}

void TestSavedFile::specialFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("FIFO without a reader") << "fifo" << false;
    QTest::newRow("FIFO through a link") << "fifo" << true;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("character device") << "chr" << false;
    QTest::newRow("block device") << "blk" << false;
}

// Never replaced by a regular file, never opened in a way that waits: the
// creation error saying it is no ordinary file.
void TestSavedFile::specialFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("special"));
    const QByteArray p = QFile::encodeName(path);
    mode_t type = 0;
    dev_t device = 0;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(p.constData(), 0666), 0);
        type = S_IFIFO;
    } else if (kind == QLatin1String("socket")) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (size_t(p.size()) >= sizeof address.sun_path)
            QSKIP("the temporary folder's path is too long for a socket");
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(s);
        type = S_IFSOCK;
    } else {
        // The same numbers as /dev/null and /dev/loop0, made here.
        type = kind == QLatin1String("chr") ? S_IFCHR : S_IFBLK;
        device = kind == QLatin1String("chr") ? makedev(1, 3) : makedev(7, 0);
        if (::mknod(p.constData(), type | 0666, device) != 0)
            QSKIP("device nodes cannot be made here (needs root)");
    }
    QString chosen = path;
    if (throughLink) {
        chosen = dir.filePath(QStringLiteral("link"));
        QCOMPARE(::symlink("special", QFile::encodeName(chosen).constData()), 0);
    }

    const ChildSave result = saveInChild(nativeBytes(chosen), "text\n");

    QVERIFY2(result.finished, "the save waited");
    QCOMPARE(result.status, SaveStatus::Failed);
    QCOMPARE(result.message, creationMessage(chosen, "通常のファイルではありません"));
    const struct stat after = statOf(path, false);
    QCOMPARE(after.st_mode & S_IFMT, type);
    if (device != 0)
        QCOMPARE(after.st_rdev, device);
    QCOMPARE(entries(dir.path()).size(), throughLink ? 2 : 1);
}

// A small file system of its own, nearly full: an in-place save (the file
// has two names) that does not fit fails before anything of the old text is
// lost; one that fits is written, though no second copy would fit.
void TestSavedFile::nearlyFullFileSystem()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const QByteArray m = QFile::encodeName(mountPoint);
    if (::mount("ramulet-test", m.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
        QSKIP(qPrintable(QStringLiteral("tmpfs cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{m};

    const QString path = mountPoint + QStringLiteral("/listing.txt");
    const QString other = mountPoint + QStringLiteral("/other-name.txt");
    QByteArray old;
    while (old.size() < 300 * 1024)
        old += "old line " + QByteArray::number(old.size()) + "\r\n";
    QVERIFY(makeFile(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // Fill what is left but about 100 KiB.
    QByteArray filler(1024 * 1024 - 300 * 1024 - 100 * 1024 - 8 * 4096, 'f');
    QVERIFY(makeFile(mountPoint + QStringLiteral("/filler"), filler));

    // About 600 KiB saved: more than the old file and the free space.
    std::string big;
    while (big.size() < 300 * 1024)
        big += "\tsome_name.txt\n";
    const SaveResult tooBig = save(nativeBytes(path), big);
    QCOMPARE(tooBig.status, SaveStatus::Failed);
    QCOMPARE(QString::fromStdString(tooBig.message),
             path + QStringLiteral(" に書き込めません: ディスクの空き領域が足りません"));
    QVERIFY(readFile(path) == old);
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));

    // About 360 KiB: more than the free space, less than old file and free
    // space together.
    std::string fits;
    while (fits.size() < 180 * 1024)
        fits += "\tsome_name.txt\n";
    const SaveResult saved = save(nativeBytes(path), fits);
    QCOMPARE(QString::fromStdString(saved.message), QString());
    QCOMPARE(saved.status, SaveStatus::Saved);
    QVERIFY(readFile(other) == savedForm(fits));
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
}

void TestSavedFile::longestNames_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("existing");
    // The temporary file's name is short, so every name the folder takes
    // can be saved to, new or old.
    for (const int bytes : {249, 254, 255})
        for (const bool existing : {false, true})
            QTest::addRow("%d bytes, %s", bytes, existing ? "existing" : "new") << bytes << existing;
}

void TestSavedFile::longestNames()
{
    QFETCH(int, bytes);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString(bytes, u'n'));
    if (existing)
        QVERIFY(makeFile(path, "old"));

    const SaveResult result = save(nativeBytes(path), "x\n");

    QCOMPARE(QString::fromStdString(result.message), QString());
    QCOMPARE(readFile(path), savedForm("x\n"));
    QCOMPARE(entries(dir.path()).size(), 1);
}

// A process limit on file size below the new text: an in-place save fails
// before truncating, and the process is not ended by SIGXFSZ.
void TestSavedFile::fileSizeLimitInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    const QByteArray old(50000, 'o');
    QVERIFY(makeFile(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".2")).constData()), 0);
    std::string text;
    while (text.size() < 60000)
        text += "\tname.txt\n";

    const ChildSave result = saveInChild(nativeBytes(path), text, uid_t(-1), gid_t(-1), 100000);

    QVERIFY(result.finished);
    QCOMPARE(result.message, path + QStringLiteral(" に書き込めません: ファイルが大きすぎます"));
    QCOMPARE(result.status, SaveStatus::Failed);
    QVERIFY(readFile(path) == old);
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
}

// The same bytes whatever the pieces the text comes in, in both ways of
// saving.
void TestSavedFile::piecesDoNotMatter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::string text;
    for (int i = 0; text.size() < 1500 * 1024; ++i)
        text += "\t\xE6\x97\xA5\xF0\x9F\x98\x80_" + std::to_string(i) + "\r\n\t\tx\r";
    QByteArray expected;
    for (const std::size_t piece : {std::size_t(1) << 30, std::size_t(1), std::size_t(3), std::size_t(4096)}) {
        for (const bool linked : {false, true}) {
            const QString path = dir.filePath(QStringLiteral("out%1%2").arg(piece).arg(linked));
            QVERIFY(makeFile(path, "old"));
            if (linked)
                QCOMPARE(::link(QFile::encodeName(path).constData(),
                                QFile::encodeName(path + QStringLiteral(".2")).constData()), 0);
            PiecesSource source(text, piece);
            QCOMPARE(savefile::saveText(nativeBytes(path), source).status, SaveStatus::Saved);
            const QByteArray bytes = readFile(path);
            if (expected.isEmpty())
                expected = bytes;
            QVERIFY(bytes == expected);
        }
    }
    QString decoded = QString::fromUtf8(text.c_str());
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    decoded.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QCOMPARE(expected.size(), 2 + 2 * decoded.size());
}

void TestSavedFile::attributesGoOver_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a user attribute") << QByteArray("user.ramulet.note") << QByteArray("kept");
    QTest::newRow("a POSIX ACL") << QByteArray("system.posix_acl_access") << accessAcl();
}

// An atomic replace carries the old file's extended attributes and ACLs.
void TestSavedFile::attributesGoOver()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tagged.txt"));
    QVERIFY(makeFile(path, "old"));
    if (::setxattr(QFile::encodeName(path).constData(), name.constData(), value.constData(), value.size(), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("%1 cannot be set here: %2")
                             .arg(QString::fromLatin1(name), QString::fromLocal8Bit(std::strerror(errno)))));
    const struct stat before = statOf(path);

    QCOMPARE(save(nativeBytes(path), "text\n").status, SaveStatus::Saved);

    QCOMPARE(readFile(path), savedForm("text\n"));
    QVERIFY2(statOf(path).st_ino != before.st_ino, "expected an atomic replace");
    QCOMPARE(attributeOf(path, name.constData()), value);
    QCOMPARE(statOf(path).st_mode & 07777, before.st_mode & 07777);
}

// An attribute the saving user may not set on a new file (a security.*
// one, which only root sets) keeps the old file: it is written in place.
void TestSavedFile::attributesThatCannotGoOverKeepTheFile()
{
    if (::geteuid() != 0)
        QSKIP("needs root to set a security attribute and become another user");
    const Nobody user = nobody();
    if (!user.found)
        QSKIP("no user \"nobody\" here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(openToOthers(dir));
    if (!othersCanReach(dir.path()))
        QSKIP("the temporary folder lies in a folder closed to others (set TMPDIR)");
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("theirs")));
    const QString path = folder + QStringLiteral("/f.txt");
    QVERIFY(makeFile(path, "old text"));
    for (const QString& owned : {folder, path})
        QCOMPARE(::chown(QFile::encodeName(owned).constData(), user.uid, user.gid), 0);
    if (::setxattr(QFile::encodeName(path).constData(), "security.ramulet", "x", 1, 0) != 0)
        QSKIP(qPrintable(QStringLiteral("security attributes cannot be set here: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    const struct stat before = statOf(path);

    const ChildSave result = saveInChild(nativeBytes(path), "text\n", user.uid, user.gid);

    QVERIFY(result.finished);
    QCOMPARE(result.message, QString());
    QCOMPARE(result.status, SaveStatus::Saved);
    QCOMPARE(readFile(path), savedForm("text\n"));
    QCOMPARE(statOf(path).st_ino, before.st_ino);
    QCOMPARE(attributeOf(path, "security.ramulet"), QByteArray("x"));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("f.txt")});
}

QTEST_GUILESS_MAIN(TestSavedFile)
#include "tst_savedfile.moc"
