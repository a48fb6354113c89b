// The command line on its own: the root line, exit statuses, bad arguments,
// a reader that goes away, and -o's file replacement and failures.

#include "FailingRead.h"
#include "HungShare.h"
#include "PrintRun.h"


#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A process started with no display to connect to.
void withoutDisplay(QProcess& process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well as the two display variables: a platform such as offscreen,
    // inherited from whoever runs the tests, would let a Qt program open its window without any
    // display and hide what these tests look for.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Replaces the child's whole environment, which is why the copy starts from the system's.
    // windowNeedsADisplay() reads this environment back and adds its own variables, so there this
    // function has to run first.
    process.setProcessEnvironment(env);
}

// Runs as the unprivileged user "nobody" when this test runs as root, so
// that permissions hold (root reads every folder).
void asUnprivilegedUser(QProcess& process)
{
    // The modifier runs in the forked child before the program starts, so the test process keeps
    // its own user. Run by an ordinary user, it changes nothing and that user's permissions are
    // the ones met.
    process.setChildProcessModifier([] {
        if (::geteuid() == 0) {
            // The group is changed first: once the user is no longer root, setgid() would be
            // refused. If either call fails the child leaves with 99, a status no test expects,
            // rather than running the program as root.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        }
    });
}

// Sets fs.protected_symlinks for the life of the object and puts the old
// value back; ok() is false where it cannot be set (not root, a read-only
// /proc/sys).
class ProtectedSymlinks {
public:
    // Each early return leaves ok_ false, and then the destructor writes nothing. The setting
    // belongs to the whole machine, so the object should live just as long as the one run that
    // needs it.
    explicit ProtectedSymlinks(const char* value)
    {
        QFile file(QString::fromLatin1(kPath));
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The kernel ends the value with a newline; it is trimmed here and write() puts one back,
        // so "0\n" is kept as "0" and restored as "0\n".
        old_ = file.readAll().trimmed();
        // The old value must be known before the new one is written: an empty read counts as
        // failure, since there would be nothing to restore.
        ok_ = !old_.isEmpty() && write(value);
    }
    ~ProtectedSymlinks()
    {
        // A failed write changed nothing, so only a successful one is undone. This also runs when
        // a QSKIP or a failed check returns from the test function while the object is in scope.
        if (ok_)
            write(old_);
    }
    bool ok() const { return ok_; }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
    static bool write(const QByteArray& value)
    {
        QFile file(QString::fromLatin1(kPath));
        // QFile buffers what it is given, so a refusal by the kernel may show only at flush();
        // without that call a write that was turned down would pass for a success. The size to
        // expect counts the newline: "1" makes 2 bytes.
        return file.open(QIODevice::WriteOnly) && file.write(value + '\n') == value.size() + 1 && file.flush();
    }
    QByteArray old_;
    bool ok_ = false;
};

QStringList entriesOf(const QString& folder)
{
    // Hidden brings in names starting with a dot, where a forgotten temporary file would hide, and
    // System brings in links that lead nowhere. Sorting by name lets callers compare the result
    // with a fixed list. A folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether process pid holds open a file in folder with something in it
// (named or not: /proc shows an unnamed one as "folder/#N (deleted)").
bool writesIntoFolder(qint64 pid, const QString& folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // The entries of /proc/PID/fd are links, and those of pipes, sockets and deleted files point
    // at text that is no path. QDir counts such links as System entries, so without that flag an
    // unnamed file would be passed over.
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        // The link's text tells in which folder the file was opened, whereas the stat() below goes
        // through the link to the open file itself and so works when the name is gone.
        const QString file = QFile::symLinkTarget(fds + '/' + fd);
        struct stat status = {};
        // The '/' after the folder keeps a neighbour with a longer name from matching: "/t/out"
        // must not accept "/t/out2/f". A size above 0 shows that data has reached the file, not
        // merely that it was opened.
        if (file.startsWith(folder + '/') && ::stat(QFile::encodeName(fds + '/' + fd).constData(), &status) == 0
            && S_ISREG(status.st_mode) && status.st_size > 0)
            return true;
    }
    // Also the answer when the process has already gone, because its fd folder then lists nothing;
    // callers poll, so a process that ended early shows up as a timeout.
    return false;
}

// Waits (20 s at most) until the process's main thread has ended: it is a
// zombie, or the process has gone.
bool mainThreadEnds(pid_t pid)
{
    // Both %1 are filled by the one arg() call: the main thread's id is the process's id. The
    // thread's own entry is read because the main thread can be a zombie while another thread
    // keeps the process from ending.
    const QString stat = QStringLiteral("/proc/%1/task/%1/stat").arg(pid);
    // 2000 rounds with a sleep of 10 ms each make up the 20 s.
    for (int i = 0; i < 2000; ++i) {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = file.readAll();
        // The second field is the program's name in parentheses, which may itself hold blanks or a
        // ')', so the last ')' is the one to count from. In "1234 (ramulet-print) S 1200 ..." the
        // state letter stands two characters after it.
        const qsizetype after = text.lastIndexOf(')');
        // No ')' at all means an empty read: the thread went away between open() and readAll().
        // That counts as ended, as a file that cannot be opened does.
        if (after < 0 || text.mid(after + 2, 1) == "Z" || text.mid(after + 2, 1) == "X")
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

// Qt Test calls the slots in the order declared, initTestCase() first, and runs a test once for
// each row its _data slot adds. The tests share the folder dir_, so each takes names of its own in
// it, and names such as "missing" and "never" have to stay unused. tree_ is read by many tests and
// should be left as initTestCase() made it. A failed check returns from the test at once, so
// whatever must be undone is undone before the first check or by a destructor.
class PrintCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rootLineIsAbsolute_data();
    void rootLineIsAbsolute();
    void badArguments_data();
    void badArguments();
    void badRoot_data();
    void badRoot();
    void badCatalogueRoot_data();
    void badCatalogueRoot();
    void helpAndVersion_data();
    void helpAndVersion();
    void unreadableRoot_data();
    void unreadableRoot();
    void unreadableFolderGivesOne();
    void loopGivesOne();
    void linksAndFileSystems_data();
    void linksAndFileSystems();
    void linkModes_data();
    void linkModes();
    void linkTargetNotUtf8();
    void readFailsPartwayGivesOne_data();
    void readFailsPartwayGivesOne();
    void closedPipeEndsQuietly();
    void terminatedWhileBlockedOnOutput();
    void signalsTheParentIgnoresStayIgnored_data();
    void signalsTheParentIgnoresStayIgnored();
    void stopFinishesTheDocument_data();
    void stopFinishesTheDocument();
    void linesShowWhileAFolderReadHangs_data();
    void linesShowWhileAFolderReadHangs();
    void windowProgramForwardsWithoutDisplay();
    void windowProgramAnswersWithoutDisplay_data();
    void windowProgramAnswersWithoutDisplay();
    void outputReplacesAtomicallyAndKeepsMode();
    void outputFollowsALink();
    void outputInsideTheTreeIsNotListedHalfWritten();
    void outputFailures_data();
    void outputFailures();
    void outputRefusesALinkTheKernelProtects_data();
    void outputRefusesALinkTheKernelProtects();
    void killedWhileWritingLeavesNothingBeside();
    void outputWriteFailures_data();
    void outputWriteFailures();
    void formatsToFileAndOutput_data();
    void formatsToFileAndOutput();
    void closedStandardErrorStaysOutOfTheFile_data();
    void closedStandardErrorStaysOutOfTheFile();
    void deletedCurrentFolder_data();
    void deletedCurrentFolder();
    void rootLongerThanPathMax();
    void windowNeedsADisplay_data();
    void windowNeedsADisplay();
    void excludeSeparatesPatternsBySemicolon_data();
    void excludeSeparatesPatternsBySemicolon();

private:
    // A folder whose listing is about 1 MB: far more than a pipe holds.
    QString manyFiles();

    // Removes the folder and its content when the test object goes. Tests that mount something
    // inside their tree, or need an exact root listing, take a temporary folder of their own
    // instead.
    QTemporaryDir dir_;
    QString tree_; // holds one file, "f.txt"
};

void PrintCommandTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Readable for the unprivileged runs.
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    // Set here and not in a member initializer, since the _data slots build their rows from dir_
    // and tree_ after this slot has run.
    tree_ = dir_.path() + "/tree";
    QVERIFY(makeDir(tree_ + "/sub"));
    // Left empty on purpose: badCatalogueRoot() uses the same file as its empty listing, so giving
    // it content would change that row's meaning.
    QVERIFY(makeFile(tree_ + "/f.txt"));
    // Serves as a catalogue root and as an output file in later tests. Opening a FIFO with nobody
    // at the other end blocks, so a program that opened it carelessly would hang there rather than
    // report an error.
    QVERIFY(::mkfifo(QFile::encodeName(dir_.path() + "/fifo").constData(), 0644) == 0);
}

// Builds the folder for the first test that asks and hands the same one to later callers. An empty
// string means that it could not be made; callers check for that before they start anything.
QString PrintCommandTest::manyFiles()
{
    const QString root = dir_.path() + "/many";
    if (QFileInfo(root).isDir())
        return root;
    if (!makeDir(root))
        return {};
    // The names are 150 letters and a number up to 5999, so a listing line takes up to 1 + 150 + 4
    // + 1 = 156 bytes and 6000 of them about 0.93 MB, against the 64 KiB a Linux pipe holds by
    // default. terminatedWhileBlockedOnOutput() matches lines by this very form, so the two must
    // change together.
    const QByteArray base = QFile::encodeName(root) + '/' + QByteArray(150, 'n');
    for (int i = 0; i < 6000; ++i) {
        const int fd = ::open((base + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return {};
        ::close(fd);
    }
    return root;
}

// Different spellings of one folder, each with the folder the command starts in; the root line has
// to come out the same, absolute and without ".", ".." or doubled slashes.
void PrintCommandTest::rootLineIsAbsolute_data()
{
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("rootLine");
    const QString d = dir_.path();
    QTest::newRow("absolute") << d << d + "/tree" << d + "/tree";
    QTest::newRow("relative") << d << "tree" << d + "/tree";
    QTest::newRow("dot slash, trailing slash") << d << "./tree/" << d + "/tree";
    QTest::newRow("doubled slashes") << d << d + "//tree" << d + "/tree";
    QTest::newRow("dot") << d + "/tree" << "." << d + "/tree";
    QTest::newRow("dot-dot") << d + "/tree/sub" << ".." << d + "/tree";
    QTest::newRow("through a sub-folder and back") << d << "tree/sub/.." << d + "/tree";
    // "--" is a mark for the test function, which takes a branch of its own for it; the empty root
    // line is not looked at there.
    QTest::newRow("a name starting with a dash, after --") << d << "--" << QString();
}

void PrintCommandTest::rootLineIsAbsolute()
{
    QFETCH(QString, workingDir);
    QFETCH(QString, given);
    QFETCH(QString, rootLine);
    if (given == "--") { // a folder named "-x" is reached after "--"
        QVERIFY(makeDir(dir_.path() + "/-x"));
        // Without "--" the name would be read as the option -x, which linksAndFileSystems() uses.
        // The new folder is empty, so the root line is the whole output.
        const PrintRun run = runPrint({"--", "-x"}, workingDir);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), dir_.path() + "/-x\n");
        return;
    }
    // Without --keep-extensions the file would be listed as "f". The entries below are looked up
    // in the list of lines, so their order does not matter here.
    const PrintRun run = runPrint({"--keep-extensions", given}, workingDir);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    QCOMPARE(lines.first(), rootLine);
    QVERIFY(lines.contains("\tf.txt"));
    QVERIFY(lines.contains("\tsub"));
}

// The message column is the start of what follows "ramulet: ", so a row may stop short of the full
// text, as "--spaces too large" does.
void PrintCommandTest::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << QStringList{} << "フォルダーを指定してください";
    QTest::newRow("two folders") << QStringList{"a", "b"} << "フォルダーは一つだけ指定できます: b";
    QTest::newRow("unknown option") << QStringList{"--bogus", "x"} << "不明なオプションです: --bogus";
    QTest::newRow("unknown short option") << QStringList{"-z", "x"} << "不明なオプションです: -z";
    QTest::newRow("--spaces without value") << QStringList{"x", "--spaces"} << "オプション --spaces には値が必要です";
    QTest::newRow("--spaces not a number") << QStringList{"--spaces", "four", "x"} << "--spaces の値 \"four\"";
    QTest::newRow("--spaces with junk") << QStringList{"--spaces=4x", "x"} << "--spaces の値 \"4x\"";
    // 99999999999 is made of digits alone but is above 2147483647, the largest 32-bit integer, so
    // it has to be refused for its size and not for its form.
    QTest::newRow("--spaces too large") << QStringList{"--spaces=99999999999", "x"} << "--spaces の値";
    QTest::newRow("--max-depth negative") << QStringList{"--max-depth", "-1", "x"} << "--max-depth の値 \"-1\"";
    QTest::newRow("--max-depth empty") << QStringList{"--max-depth=", "x"} << "--max-depth の値 \"\"";
    QTest::newRow("--sort unknown") << QStringList{"--sort=version", "x"} << "--sort の値 \"version\"";
    QTest::newRow("--links unknown") << QStringList{"--links=never", "x"} << "--links の値 \"never\"";
    QTest::newRow("--reverse with a value") << QStringList{"--reverse=yes", "x"} << "オプション --reverse は値をとりません";
    QTest::newRow("--folders-first with a value")
        << QStringList{"--folders-first=1", "x"} << "オプション --folders-first は値をとりません";
    QTest::newRow("--file-limit negative") << QStringList{"--file-limit=-1", "x"} << "--file-limit の値 \"-1\"";
    QTest::newRow("--file-limit not a number") << QStringList{"--file-limit", "many", "x"} << "--file-limit の値 \"many\"";
    QTest::newRow("--time-style unknown") << QStringList{"--time-style=full", "x"} << "--time-style の値 \"full\"";
    QTest::newRow("--sort without value") << QStringList{"x", "--sort"} << "オプション --sort には値が必要です";
    QTest::newRow("--exclude empty") << QStringList{"--exclude=", "x"} << "--exclude のパターンが空です";
    // Splitting " ; " at the semicolon leaves two blank pieces, which come to nothing once
    // trimmed: this is as empty as the row before, though the argument itself is not.
    QTest::newRow("--exclude of separators alone") << QStringList{"--exclude", " ; ", "x"}
                                                   << "--exclude のパターンが空です";
    QTest::newRow("-o without file") << QStringList{"x", "-o"} << "オプション -o には値が必要です";
    QTest::newRow("flag with a value") << QStringList{"--tab=yes", "x"} << "オプション --tab は値をとりません";
    QTest::newRow("--size unknown form") << QStringList{"--size=kb", "x"} << "--size の値 \"kb\"";
    // The form of --size is taken only when joined by "=". Here "a" is therefore the folder and
    // "b" the second one that is refused; had "a" been read as the form, the complaint would be
    // about the value of --size.
    QTest::newRow("--size takes no folder for its form") << QStringList{"--size", "a", "b"}
                                                         << "フォルダーは一つだけ指定できます: b";
    QTest::newRow("--counts with a value") << QStringList{"--counts=1", "x"} << "オプション --counts は値をとりません";
    QTest::newRow("--ignore-case with a value") << QStringList{"--ignore-case=no", "x"}
                                                << "オプション --ignore-case は値をとりません";
    QTest::newRow("--no-hidden with a value") << QStringList{"--no-hidden=1", "x"}
                                              << "オプション --no-hidden は値をとりません";
    QTest::newRow("--gitignore with a value") << QStringList{"--gitignore=.gitignore", "x"}
                                              << "オプション --gitignore は値をとりません";
    QTest::newRow("empty folder name") << QStringList{""} << "フォルダーの名前が空です";
    QTest::newRow("--format unknown") << QStringList{"--format=xml", "x"} << "--format の値 \"xml\"";
    QTest::newRow("--format=saved to standard output") << QStringList{"--format=saved", "x"}
                                                       << "--format=saved はファイルにだけ書けます";
    QTest::newRow("two folders, not a page")
        << QStringList{"--format=json", "a", "b"}
        << "フォルダーは一つだけ指定できます: b（いくつものルートを一つにまとめられるのは --format=html のページだけです）";
    // A label names the root that comes after it, so one given last has nothing to name, even
    // though a root stands before it.
    QTest::newRow("--label with no root after it") << QStringList{"--format=html", "x", "--label=L"}
                                                   << "--label の後にルート（フォルダーか保存した一覧）がありません: L";
    QTest::newRow("--label empty") << QStringList{"--format=html", "--label=", "x"} << "--label の名前が空です";
    QTest::newRow("--label without a value") << QStringList{"--format=html", "x", "--label"}
                                             << "オプション --label には値が必要です";
    QTest::newRow("--label, not a page") << QStringList{"--label=L", "x"}
                                         << "--label は --format=html のページにだけ使えます";
    QTest::newRow("--file-links, not a page") << QStringList{"--format=csv", "--file-links", "x"}
                                              << "--file-links は --format=html のページにだけ使えます";
    QTest::newRow("--file-links with a value") << QStringList{"--format=html", "--file-links=yes", "x"}
                                               << "オプション --file-links は値をとりません";
    QTest::newRow("--label with --compare") << QStringList{"--format=html", "--compare", "--label=L", "a"}
                                            << "--label は --compare と一緒に使えません";
}

void PrintCommandTest::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The folders named in the rows do not exist in this working folder, yet the message expected
    // is the one about the arguments: these are judged before anything is looked up on disk.
    const PrintRun run = runPrint(args, dir_.path());
    QVERIFY(run.finished && !run.crashed);
    // 2 stands for a command that could not begin its work, as in badRoot() and outputFailures().
    // A listing that ran but is not whole ends with 1.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith("ramulet: " + message), qPrintable(err));
    QVERIFY2(err.contains("--help"), qPrintable(err));
}

void PrintCommandTest::badRoot_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("message");
    const QString d = dir_.path();
    QTest::newRow("missing") << d + "/missing" << "ramulet: " + d + "/missing: ファイルまたはフォルダーが見つかりません\n";
    QTest::newRow("a file") << d + "/tree/f.txt" << "ramulet: " + d + "/tree/f.txt: フォルダーではありません\n";
    // The system reports a path that goes through a file differently from a missing one, so this
    // row expects "not a folder" although nothing of that name exists.
    QTest::newRow("below a file") << d + "/tree/f.txt/x" << "ramulet: " + d + "/tree/f.txt/x: フォルダーではありません\n";
}

void PrintCommandTest::badRoot()
{
    QFETCH(QString, given);
    QFETCH(QString, message);
    // Each root is tried with output to the terminal and to a file: with -o a refused root must
    // not leave an empty file behind.
    for (const QStringList& extra : {QStringList{}, QStringList{"-o", dir_.path() + "/never"}}) {
        const PrintRun run = runPrint(extra + QStringList{given});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), message);
        QVERIFY(!QFile::exists(dir_.path() + "/never"));
    }
}

// A catalogue's root that is neither a folder nor a saved listing, or a
// listing that does not read, after a good root: exit 2, the reason (for a
// listing its line and column), and nothing written.
void PrintCommandTest::badCatalogueRoot_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("content"); // written to given first, unless empty
    QTest::addColumn<QString>("message");
    const QString d = dir_.path();
    // The rows below cut or alter this text and expect exact columns in the error, so any change
    // to it shifts the numbers they hold.
    const QByteArray good = R"({"name":"/x","kind":"folder","children":[{"name":"a","kind":"file"}],"complete":true})";
    QTest::newRow("missing") << d + "/missing" << QByteArray()
                             << d + "/missing: ファイルまたはフォルダーが見つかりません";
    QTest::newRow("an empty file") << d + "/tree/f.txt" << QByteArray()
                                   << d + "/tree/f.txt: フォルダーでも、保存した JSON の一覧でもありません";
    QTest::newRow("a text file") << d + "/notes.txt" << QByteArray(" notes {\n")
                                 << d + "/notes.txt: フォルダーでも、保存した JSON の一覧でもありません";
    QTest::newRow("a pipe") << d + "/fifo" << QByteArray() << d + "/fifo: フォルダーではありません";
    // The first 48 bytes end just after the key "name" of the child, so the reader runs out of
    // text at column 49, where the colon would be.
    QTest::newRow("a listing cut off") << d + "/cut.json" << good.left(48)
                                       << d + "/cut.json: 1 行 49 列: JSON が途中で終わっています";
    QTest::newRow("a listing after blank lines, wrong inside")
        << d + "/wrong.json" << "\n\n  " + QByteArray(good).replace("\"file\"", "\"link\"")
        << d + "/wrong.json: 3 行 63 列: \"kind\" は \"file\" か \"folder\" のはずです";
    QTest::newRow("a foreign JSON object") << d + "/other.json" << QByteArray(R"({"version":1})")
                                           << d + "/other.json: 1 行 1 列: Ramulet の JSON 一覧ではありません（\"name\" がありません）";
}

void PrintCommandTest::badCatalogueRoot()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Rows without content use something that is there already, or is meant to be missing; writing
    // an empty file for them would spoil the fixture or, for the pipe, block.
    if (!content.isEmpty())
        QVERIFY(makeFile(given.toStdString(), content));
    const QString target = dir_.path() + "/catalogue.html";
    for (const QStringList& extra : {QStringList{}, QStringList{"-o", target}}) {
        // The good root comes first, and standard output must still stay empty: the later root has
        // to be examined before any of the page is written. The label belongs to the bad root, but
        // the message below names its path.
        const PrintRun run = runPrint(QStringList{"--format=html"} + extra + QStringList{tree_, "--label=Bad", given});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), "ramulet: " + message + "\n");
        QVERIFY(!QFile::exists(target));
    }
}

void PrintCommandTest::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("starts");
    QTest::newRow("--help") << QStringList{"--help"} << "使い方: ramulet --print";
    // Two folders alone would be refused with status 2; with -h among the arguments the help is
    // printed and the status is 0.
    QTest::newRow("-h wins over a bad folder") << QStringList{"-h", "a", "b"} << "使い方: ramulet --print";
    // The version is joined in by the compiler, as neighbouring string literals are, so
    // RAMULET_VERSION has to be defined as a quoted string.
    QTest::newRow("--version") << QStringList{"--version"} << "ramulet " RAMULET_VERSION "\n";
}

void PrintCommandTest::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(QString, starts);
    const PrintRun run = runPrint(args);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY(QString::fromUtf8(run.out).startsWith(starts));
}

void PrintCommandTest::unreadableRoot_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("format"); // which reading of standard output
    QTest::newRow("text") << QStringList{} << "text";
    QTest::newRow("text with --summary") << QStringList{"--summary"} << "text";
    QTest::newRow("json") << QStringList{"--format=json"} << "json";
    QTest::newRow("csv") << QStringList{"--format=csv"} << "csv";
    QTest::newRow("markdown with --summary") << QStringList{"--format=markdown", "--summary"} << "markdown";
    QTest::newRow("html") << QStringList{"--format=html"} << "html";
}

// A root that exists but cannot be read is a failed listing, not an empty
// one: the reason on standard error, status 1 (as find), no summary, each
// format's own account of it, and no -o file.
void PrintCommandTest::unreadableRoot()
{
    QFETCH(QStringList, args);
    QFETCH(QString, format);
    const QString root = dir_.path() + "/locked-root";
    // The folder has something inside, so a listing that reports nothing below the root cannot be
    // mistaken for a correct listing of an empty folder.
    QVERIFY(makeDir(root + "/inside"));
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0) == 0);
    const QString writable = dir_.path() + "/writable";
    QVERIFY(makeDir(writable));
    // Open to everyone, so that the unprivileged run could create its file here. If the file is
    // missing afterwards, that is due to the failed listing and not to the folder's permissions.
    QVERIFY(::chmod(QFile::encodeName(writable).constData(), 0777) == 0);
    const QString never = writable + "/never-" + format;
    const PrintRun run = runProgram(printProgram(), args + QStringList{root}, {}, asUnprivilegedUser);
    const PrintRun toFile = runProgram(printProgram(), args + QStringList{"-o", never, root}, {}, asUnprivilegedUser);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    // The folder's mode is put back before the first check: a failing check returns at once, and
    // an ordinary user could then neither make "inside" again for the next row nor remove the tree
    // at the end.
    const QString reason = QStringLiteral("アクセスが拒否されました");
    const QString message = "ramulet: " + root + ": " + reason + "\n";
    QCOMPARE(QString::fromUtf8(run.err), message);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(toFile.err), message);
    QCOMPARE(toFile.exitCode, 1);
    QVERIFY(!QFile::exists(never));

    const QString out = QString::fromUtf8(run.out);
    // Neither the word for the total nor a count of 0 folders may appear, in the rows with
    // --summary above all: a zero would claim that the folder had been read.
    QVERIFY2(!out.contains(QStringLiteral("合計")) && !out.contains(QStringLiteral("フォルダー 0")), qPrintable(out));
    if (format == "text") {
        QCOMPARE(out, root + '\n');
    } else if (format == "json") {
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(run.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The default of true makes the check fail when "complete" is absent, and not just when it
        // has the wrong value.
        QCOMPARE(top.value("complete").toBool(true), false);
        QCOMPARE(top.value("failure").toString(), reason);
    } else if (format == "csv") {
        // The row has the nine cells of the header: path and name are both the root, then two
        // empty ones, "folder", depth 0, empty size and time, and the reason in "skipped".
        QCOMPARE(out, "path,name,shown_name,name_bytes,kind,depth,size,modified,skipped\r\n" + root + ',' + root
                          + ",,,folder,0,,," + reason + "\r\n");
    } else if (format == "markdown") {
        QVERIFY2(out.endsWith("\n\n`" + reason + "`\n"), qPrintable(out));
    } else {
        QVERIFY2(out.contains("{\"complete\":false,\"failure\":\"" + reason + "\""), qPrintable(out.right(300)));
        QVERIFY(out.endsWith("</html>\n"));
    }
}

void PrintCommandTest::unreadableFolderGivesOne()
{
    const QString root = dir_.path() + "/with-locked";
    QVERIFY(makeDir(root + "/locked/inside"));
    QVERIFY(makeFile(root + "/after.txt"));
    QVERIFY(::chmod(QFile::encodeName(root + "/locked").constData(), 0) == 0);
    const PrintRun run = runProgram(printProgram(), {"--sort=name", root}, {}, asUnprivilegedUser);
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    QCOMPARE(QString::fromUtf8(run.err), "ramulet: " + root + "/locked: アクセスが拒否されました\n");
    // The locked folder keeps its own line while "inside" is not shown. "after.txt" appears as
    // "after" because extensions are dropped unless --keep-extensions is given.
    QCOMPARE(QString::fromUtf8(run.out), root + "\n\tafter\n\tlocked\n");
    QCOMPARE(run.exitCode, 1);
}

void PrintCommandTest::loopGivesOne()
{
    const QString root = dir_.path() + "/with-loop";
    QVERIFY(makeDir(root + "/a"));
    // The target ".." is taken from the folder holding the link, so a/up leads back to the root
    // being walked. Following it would list a/up/a/up and so on without end.
    QVERIFY(::symlink("..", QFile::encodeName(root + "/a/up").constData()) == 0);
    const PrintRun run = runPrint({root});
    QCOMPARE(QString::fromUtf8(run.err), "ramulet: " + root + "/a/up: ループのため開きません\n");
    QCOMPARE(QString::fromUtf8(run.out), root + "\n\ta\n\t\tup\n");
    QCOMPARE(run.exitCode, 1);
}

void PrintCommandTest::linksAndFileSystems_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");  // below the root line
    QTest::addColumn<QString>("err");  // ROOT stands for the root
    QTest::addColumn<int>("status");
    // By default only the link into /proc is refused, and the mounted folder is entered. The row
    // after it adds -x, which changes the treatment of "m" alone.
    QTest::newRow("tmpfs inside, entered") << QStringList{} << "\tlink-to-proc\n\tm\n\t\tinside\n"
                                           << QStringLiteral("ramulet: ROOT/link-to-proc: 仮想ファイルシステムのためリンクから入りません\n") << 1;
    QTest::newRow("-x") << QStringList{"-x"} << "\tlink-to-proc\n\tm\n"
                        << QStringLiteral("ramulet: ROOT/link-to-proc: 仮想ファイルシステムのためリンクから入りません\n"
                                          "ramulet: ROOT/m: 別のファイルシステムのため入りません\n")
                        << 1;
    // The test returns once it has found the JSON fragment, so the empty error column in this row
    // is not compared with anything.
    QTest::newRow("--one-file-system, json")
        << QStringList{"--one-file-system", "--format=json"}
        << "\"reason\":\"other-file-system\"" << QString() << 1;
}

// A link into /proc is listed, not entered; with -x a tmpfs mounted inside
// the tree is listed, not entered; each is named on standard error, and
// JSON gives the reason's word.
void PrintCommandTest::linksAndFileSystems()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);
    if (::access("/proc/self", F_OK) != 0)
        QSKIP("no /proc here");
    // A folder of its own, so that the mount below does not lie in the one the other tests share.
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(makeDir(root + "/m"));
    QVERIFY(::symlink("/proc", QFile::encodeName(root + "/link-to-proc").constData()) == 0);
    const QByteArray m = QFile::encodeName(root + "/m");
    if (::mount("ramulet-test", m.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("mounting a tmpfs needs root");
    // The result is kept and checked only after the unmount: a QVERIFY here would return at once
    // and leave the tmpfs mounted in a folder that is about to be removed.
    const bool made = makeFile(root + "/m/inside");
    const PrintRun run = runPrint(QStringList{"--sort=name"} + args + QStringList{root});
    ::umount2(m.constData(), MNT_DETACH);
    QVERIFY(made);
    QCOMPARE(run.exitCode, status);
    if (args.contains("--format=json")) {
        QVERIFY2(QString::fromUtf8(run.out).contains(out), run.out.constData());
        return;
    }
    QCOMPARE(QString::fromUtf8(run.out), root + '\n' + out);
    QCOMPARE(QString::fromUtf8(run.err), QString(err).replace("ROOT", root));
}

void PrintCommandTest::linkModes_data()
{
    QTest::addColumn<QStringList>("args");
    // Below the root line; with a format other than text, a part of the
    // output instead. ROOT stands for the root.
    QTest::addColumn<QString>("out");
    // The entries common to several text rows: files come before folders, by name within each
    // group. The dangling "d" and the link "fl" count as files, and "b", a link to a folder, is
    // placed with the folders after "a".
    const QString lines = "\td\n\tfl\n\ta\n\t\tx.txt\n";
    QTest::newRow("follow, the default") << QStringList{} << lines + "\tb\n\t\tx.txt\n";
    QTest::newRow("follow") << QStringList{"--links=follow"} << lines + "\tb\n\t\tx.txt\n";
    // "a" sorts before "b", so the folder is entered under its own name and the link gets the
    // note. Another sort order could turn this round.
    QTest::newRow("once") << QStringList{"--links=once"} << lines + "\tb → 既出: ROOT/a\n";
    QTest::newRow("show") << QStringList{"--links", "show"}
                          << "\td -> gone\n\tfl -> a/x.txt\n\ta\n\t\tx.txt\n\tb -> a\n";
    // Include patterns hold lines back until their folders are decided: the
    // lines keep their targets (a link to a folder holds nothing listed,
    // so it goes, as an empty folder does).
    QTest::newRow("show, include patterns")
        << QStringList{"--links=show", "--include=*"} << "\td -> gone\n\tfl -> a/x.txt\n\ta\n\t\tx.txt\n";
    QTest::newRow("show, tree lines and marks")
        << QStringList{"--links=show", "--tree-lines", "--mark-folders"}
        << "├── d -> gone\n├── fl -> a/x.txt\n├── a/\n│   └── x.txt\n└── b/ -> a\n";
    QTest::newRow("json, follow: a link to a file")
        << QStringList{"--format=json"} << R"("name":"fl","kind":"file","link_target":"a/x.txt"})";
    QTest::newRow("json, follow: a link to a folder, entered")
        << QStringList{"--format=json"} << R"("name":"b","kind":"folder","link_target":"a","children":[)";
    QTest::newRow("json, once")
        << QStringList{"--format=json", "--links=once"}
        << R"("name":"b","kind":"folder","link_target":"a","already_listed":{"reason":"already-listed","message":"既出: ROOT/a","path":"ROOT/a"}})";
    QTest::newRow("csv, follow: the columns as ever")
        << QStringList{"--format=csv"} << "path,name,shown_name,name_bytes,kind,depth,size,modified,skipped\r\n";
    // Two columns join the nine of the default, so each row has eleven cells. For "d" the target
    // "gone" is the tenth and the eleventh is empty; for "b" both are filled.
    QTest::newRow("csv, once: the link cells last")
        << QStringList{"--format=csv", "--links=once"}
        << "skipped,link_target,already_listed\r\nROOT,ROOT,,,folder,0,,,,,\r\nROOT/d,d,,,file,1,,,,gone,\r\n"
           "ROOT/fl,fl,,,file,1,,,,a/x.txt,\r\nROOT/a,a,,,folder,1,,,,,\r\nROOT/a/x.txt,x.txt,,,file,2,,,,,\r\n"
           "ROOT/b,b,,,folder,1,,,,a,ROOT/a\r\n";
    QTest::newRow("markdown, show") << QStringList{"--format=markdown", "--links=show"}
                                    << "- d `-> gone`\n- fl `-> a/x.txt`\n- **a/**\n  - x\\.txt\n- **b/** `-> a`\n";
    QTest::newRow("markdown, once") << QStringList{"--format=markdown", "--links=once"}
                                    << "- **b/** `-> a` `既出: ROOT/a`\n";
}

// Each link mode from the command line: a link to a sibling folder, a
// dangling link and a link to a file; every format carries the targets.
void PrintCommandTest::linkModes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(makeDir(root + "/a"));
    QVERIFY(makeFile(root + "/a/x.txt"));
    QVERIFY(makeLink("a", root + "/b"));
    QVERIFY(makeLink("gone", root + "/d"));
    QVERIFY(makeLink("a/x.txt", root + "/fl"));
    const PrintRun run = runPrint(QStringList{"--sort=name", "--keep-extensions"} + args + QStringList{root});
    // Status 0 in each row: a dangling link, or a folder shown as already listed, is no failed
    // read. A loop, by contrast, gives 1.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    out.replace("ROOT", root);
    // Text output is compared as a whole. With a --format option only a part is searched for,
    // since the page or document holds much more than the row spells out.
    if (args.filter("--format").isEmpty()) {
        QCOMPARE(QString::fromUtf8(run.out), root + '\n' + out);
        return;
    }
    QVERIFY2(QString::fromUtf8(run.out).contains(out), run.out.constData());
}

// A target that is not UTF-8: the line shows U+FFFD for it, JSON has its
// bytes in link_target_bytes as a name's are in name_bytes.
void PrintCommandTest::linkTargetNotUtf8()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The byte FF cannot occur in UTF-8, so the target has no exact form as text.
    QVERIFY(makeLink("x\xff", root + "/bad"));
    const PrintRun shown = runPrint({"--links=show", root});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(QString::fromUtf8(shown.out), root + "\n\tbad -> x\uFFFD\n");
    const PrintRun json = runPrint({"--format=json", root});
    QCOMPARE(json.exitCode, 0);
    // EF BF BD is U+FFFD in UTF-8, and "eP8=" is base64 for the two bytes 78 FF, the real target
    // "x\xff". A reader of the JSON can therefore still recover the exact bytes.
    QVERIFY2(json.out.contains("\"name\":\"bad\",\"kind\":\"file\",\"link_target\":\"x\xEF\xBF\xBD\",\"link_target_bytes\":\"eP8=\"}"),
             json.out.constData());
}

void PrintCommandTest::readFailsPartwayGivesOne_data()
{
    // The rows come from the helper that also builds the share and judges the outcome, so the test
    // function fetches no columns itself.
    failing_read::addRows();
}

// A folder whose read fails partway is said on standard error with the
// system's reason, and the status says the listing is not whole; what was
// read of the folder is written as usual.
void PrintCommandTest::readFailsPartwayGivesOne()
{
    // The share needs a file system the test can hold up or make fail; where that cannot be had,
    // the reason is given and the test skipped instead of failed.
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    const failing_read::Share share;
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(share.root().c_str());

    const PrintRun run = runPrint({root});
    const QString why = failing_read::reasonText(share.errorNumber());
    QCOMPARE(QString::fromUtf8(run.err),
             "ramulet: " + root + "/broken: 一覧を最後まで読めませんでした: " + why + "\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY(failing_read::brokenFilesAsExpected(run.out.toStdString(), share.afterSome()));
    // The folder "good" is listed with its file although "broken" failed: an error in one folder
    // does not end the walk.
    QVERIFY(run.out.contains("\tgood\n\t\tfile\n"));
}

// `ramulet-print ROOT | head -n 1`: the reader takes one line and goes; the
// command stops without a message and without waiting for the whole walk.
void PrintCommandTest::closedPipeEndsQuietly()
{
    const QString root = manyFiles();
    QVERIFY(!root.isEmpty());
    for (const QString& program : {printProgram(), windowProgram()}) {
        // In bash -c the first argument after the script becomes $0, here the program, and the
        // next $1, the root, so neither needs quoting into the script. PIPESTATUS[0] is the
        // listing's own status; the pipeline's would be that of head. PIPESTATUS is a bash
        // feature, so plain sh will not do.
        const PrintRun run = runProgram(
            "/bin/bash",
            {"-c", "\"$0\" --print \"$1\" | head -n 1; exit \"${PIPESTATUS[0]}\"", program, root});
        QVERIFY(run.finished);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(QString::fromUtf8(run.out), root + '\n');
        // Had the command been killed by SIGPIPE, bash would report 128 + 13 = 141, so 0 shows
        // that it noticed the closed pipe and ended by itself.
        QCOMPARE(run.exitCode, 0);
    }
}

// A reader that stops reading without closing the pipe holds the command in
// a write; SIGTERM still ends it, by that signal, and the write it cut goes
// on once the reader reads again: the output ends on a whole line.
void PrintCommandTest::terminatedWhileBlockedOnOutput()
{
    const QString root = manyFiles();
    QVERIFY(!root.isEmpty());
    QProcess process;
    process.start(printProgram(), {root});
    QVERIFY(process.waitForStarted());
    // Output has begun, so the command is past its start. From here until waitForFinished() the
    // test does not read, since QProcess takes data from the pipe only while it is waited on or an
    // event loop runs.
    QVERIFY(process.waitForReadyRead());
    // The listing (about 1 MB) fills the pipe and the command's buffer.
    QThread::msleep(300);
    // Still running after the pause although nothing is slow about the folder: the command is held
    // by the full pipe, which is the state SIGTERM has to reach it in.
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    // Waiting also drains the pipe, so this is where the reader starts to read again and the
    // interrupted write can go on.
    QVERIFY(process.waitForFinished(20000));
    // Qt reports a death by signal as CrashExit, and exitCode() then holds the signal's number. A
    // command that caught SIGTERM and returned a status would give NormalExit.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), int(SIGTERM));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY(out.endsWith('\n'));
    // The final newline is taken off first, as split() would otherwise yield an empty last line
    // that does not match the pattern below.
    const QList<QByteArray> lines = out.chopped(1).split('\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.first(), QFile::encodeName(root));
    static const QRegularExpression line(QStringLiteral("^\tn{150}\\d+$"));
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(line.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
}

void PrintCommandTest::signalsTheParentIgnoresStayIgnored_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGHUP (nohup)") << int(SIGHUP);
    QTest::newRow("SIGINT (trap '' INT)") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// `nohup ramulet-print -o FILE SHARE &`: a signal the parent ignores does
// not stop the listing, which goes on to save its file.
void PrintCommandTest::signalsTheParentIgnoresStayIgnored()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(int, signalNumber);
    // The signal number in the name gives each row its own tree and output file, so one row's
    // result cannot satisfy another.
    const QString source = dir_.path() + "/ignored-" + QString::number(signalNumber);
    QVERIFY(makeDir(source + "/stuck"));
    QVERIFY(makeFile(source + "/stuck/late.txt"));
    HungShare share(nativeBytes(source), /*ownRead=*/false);
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(QByteArray::fromStdString(share.root()));
    const QString output = source + ".txt";

    QProcess process;
    // An ignored signal stays ignored across exec, which is how nohup passes its choice on.
    // Setting it in the child leaves the test process's own handling alone.
    process.setChildProcessModifier([signalNumber] { ::signal(signalNumber, SIG_IGN); });
    process.start(printProgram(), {"-o", output, root});
    QVERIFY(process.waitForStarted());
    // Once a read is held, the walk is under way and cannot finish, so the signal surely arrives
    // in the middle of the listing.
    QVERIFY(share.waitUntilHeld(1));
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    // waitForFinished() returning false is the wanted result: 300 ms after the signal the command
    // is still there. The share is released only then, and the listing must run to its end with
    // status 0.
    QVERIFY(!process.waitForFinished(300));
    share.release();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(readFile(output), savedFormOf((QFile::encodeName(root) + "\n\tstuck\n\t\tlate\n")));
}

void PrintCommandTest::stopFinishesTheDocument_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("signalNumber");
    for (const char* format : {"json", "html", "csv", "text"}) {
        QTest::addRow("%s, SIGINT", format) << QString::fromLatin1(format) << int(SIGINT);
        QTest::addRow("%s, SIGTERM", format) << QString::fromLatin1(format) << int(SIGTERM);
    }
}

// A stop while a share's read hangs: standard output (a pipe) gets the
// lines in flight and the format's end, so that what a script reads is a
// whole document that says it was stopped, and the process still ends by
// the signal.
void PrintCommandTest::stopFinishesTheDocument()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(QString, format);
    QFETCH(int, signalNumber);
    const QString source = dir_.path() + "/stop-" + format + QString::number(signalNumber);
    QVERIFY(makeDir(source + "/stuck"));
    QVERIFY(makeFile(source + "/stuck/late.txt"));
    // The quotes in the name test the escaping of a document that was cut short: JSON puts a
    // backslash before each, CSV doubles them.
    QVERIFY(makeFile(source + "/early \"quoted\".txt"));
    HungShare share(nativeBytes(source), /*ownRead=*/false);
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(QByteArray::fromStdString(share.root()));

    QProcess process;
    // The stop signals as a shell leaves them, whatever the test runner's.
    process.setChildProcessModifier([] {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
    });
    process.start(printProgram(), {"--format=" + format, "--sort=name", "--keep-extensions", root});
    QVERIFY(process.waitForStarted());
    QVERIFY(share.waitUntilHeld(1));
    // The page holds its entries back for a chunk: its start is enough.
    const QByteArray started = format == "html" ? "ramulet.begin()" : "early";
    QByteArray out;
    // Reads until the expected start has arrived. The loop also ends when nothing comes for 20 s
    // or the process is gone, and the check after it then shows what was received.
    while (!out.contains(started) && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    QVERIFY2(out.contains(started), out.constData());
    const pid_t pid = pid_t(process.processId());
    QCOMPARE(::kill(pid, signalNumber), 0);
    // The process cannot finish dying while a reader thread waits in the
    // held read, so the share is let go once its main thread (which writes
    // the output) has ended: what is on the pipe then is all there is.
    QVERIFY(mainThreadEnds(pid));
    share.release();
    QVERIFY(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signalNumber);
    QCOMPARE(process.readAllStandardError(), QByteArray());

    if (format == "json") {
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + out));
        // The default of true catches a document that lacks "complete". For "stopped" the usual
        // default of false does the same, as true is expected there.
        QCOMPARE(top.value("complete").toBool(true), false);
        QCOMPARE(top.value("stopped").toBool(), true);
        QCOMPARE(top.value("children").toArray().first().toObject().value("name").toString(),
                 QStringLiteral("early \"quoted\".txt"));
    } else if (format == "html") {
        QVERIFY2(out.endsWith("</html>\n"), out.right(200).constData());
        QVERIFY(out.contains("<script id=\"end\" type=\"application/json\">{\"complete\":false,\"stopped\":true"));
    } else if (format == "csv") {
        QVERIFY(out.endsWith("\r\n"));
        // Inside a cell each quote is doubled. Both forms are accepted, with and without quotes
        // round the whole cell.
        QVERIFY(out.contains(",early \"\"quoted\"\".txt,") || out.contains(",\"early \"\"quoted\"\".txt\","));
    } else {
        // The line of the held folder is there, since its name was known from the parent, but
        // nothing below it, as its own read had not returned.
        QCOMPARE(QString::fromUtf8(out), root + "\n\tearly \"quoted\".txt\n\tstuck\n");
    }
}

void PrintCommandTest::linesShowWhileAFolderReadHangs_data()
{
    // Supplies the ownRead column: false for a share that is itself the root, true for one mounted
    // as "mnt" inside a local folder, as the expected output below shows.
    addHungReadRows();
}

// Over a share that stopped answering in a sub-folder, the lines up to that
// folder are on standard output at once; the rest follows when the share
// answers again. The same when the share is mounted inside a local folder,
// which the walk reads from memory on its own thread before it opens the
// share.
void PrintCommandTest::linesShowWhileAFolderReadHangs()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(bool, ownRead);
    const QString source = dir_.path() + "/share";
    QVERIFY(makeDir(source + "/stuck/inner"));
    QVERIFY(makeFile(source + "/stuck/inner/late.txt"));
    QVERIFY(makeFile(source + "/early.txt"));
    HungShare share(nativeBytes(source), ownRead);
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(QByteArray::fromStdString(share.root()));

    QProcess process;
    process.start(printProgram(), {"--keep-extensions", "--sort=name", root});
    QVERIFY(process.waitForStarted());
    QVERIFY(share.waitUntilHeld(1));
    // Everything before the folder that hangs is handed over while it hangs.
    const QByteArray lastBefore = QByteArray::fromStdString(share.lastLineBefore());
    QByteArray out;
    // The wait is for the last line due before the hang, not for some number of bytes, because the
    // output may arrive in several pieces.
    while (!out.endsWith(lastBefore) && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    if (!ownRead)
        QCOMPARE(out, QFile::encodeName(root) + "\n\tearly.txt\n\tstuck\n");
    QVERIFY2(out.endsWith(lastBefore), out.constData());
    QCOMPARE(process.state(), QProcess::Running);

    share.release();
    QVERIFY(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitCode(), 0);
    // With the share inside a local folder, "mnt" takes the first level and each entry sits one
    // tab deeper.
    const QString below = ownRead ? "\tmnt\n\t\tearly.txt\n\t\tstuck\n\t\t\tinner\n\t\t\t\tlate.txt\n"
                                  : "\tearly.txt\n\tstuck\n\t\tinner\n\t\t\tlate.txt\n";
    // The whole output is known only when the share is the root. In the other case just the end is
    // compared, and what comes before "mnt" is left open.
    if (!ownRead)
        QCOMPARE(QString::fromUtf8(out), root + "\n" + below);
    QVERIFY2(QString::fromUtf8(out).endsWith(below), out.constData());
}

// `ramulet --print` is the command line too, and needs no display.
void PrintCommandTest::windowProgramForwardsWithoutDisplay()
{
    const PrintRun direct = runPrint({"--spaces", "1", tree_});
    QCOMPARE(direct.exitCode, 0);
    const PrintRun forwarded = runProgram(windowProgram(), {"--print", "--spaces", "1", tree_}, {}, withoutDisplay);
    QCOMPARE(forwarded.err, QByteArray());
    QCOMPARE(forwarded.exitCode, 0);
    QCOMPARE(forwarded.out, direct.out);

    const QString file = dir_.path() + "/forwarded.txt";
    // No --print here: -o alone is enough to make the window program act as the command line.
    const PrintRun saved = runProgram(windowProgram(), {"-o", file, "--spaces", "1", tree_}, {}, withoutDisplay);
    QCOMPARE(saved.err, QByteArray());
    QCOMPARE(saved.exitCode, 0);
    QCOMPARE(readFile(file), savedFormOf(direct.out));

    // --print without a folder must end as a usage error with status 2 and not fall back to
    // opening a window.
    const PrintRun usage = runProgram(windowProgram(), {"--print"}, {}, withoutDisplay);
    QCOMPARE(usage.exitCode, 2);
    QVERIFY(QString::fromUtf8(usage.err).startsWith("ramulet: フォルダーを指定してください"));
}

void PrintCommandTest::windowProgramAnswersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "  -o ファイル" << "";
    // "xcb" is the value of Qt's own option and must not be taken for a folder. That platform
    // would need a display, so the help has to be answered before Qt is asked to load it.
    QTest::newRow("-h after Qt's option") << QStringList{"-platform", "xcb", "-h"} << 0 << "使い方: ramulet" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Ramulet " << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "ramulet: 不明なオプションです: --bogus\n";
    QTest::newRow("two folders") << QStringList{"/a", "/b"} << 2 << "" << "ramulet: フォルダーは一つだけ指定できます: /b\n";
}

// The window program answers these before it loads anything of the window:
// no display is needed, and none is asked for.
void PrintCommandTest::windowProgramAnswersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const PrintRun run = runProgram(windowProgram(), arguments, {}, withoutDisplay);
    QVERIFY(run.finished && !run.crashed);
    QCOMPARE(run.exitCode, exitCode);
    // An empty text is contained in any output, so the rows for errors place no demand on standard
    // output here; their status and message decide.
    QVERIFY2(QString::fromUtf8(run.out).contains(out), run.out.constData());
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(run.err).startsWith(err), run.err.constData());
}

void PrintCommandTest::outputReplacesAtomicallyAndKeepsMode()
{
    const QString file = dir_.path() + "/replaced.txt";
    QVERIFY(makeFile(file, "old content"));
    // 0640 is not what a newly created file would get under the usual umask of 022, which gives
    // 0644, so a mode that was not carried over shows up below.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    struct stat before = {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);

    const PrintRun run = runPrint({tree_, "-o", file});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const PrintRun text = runPrint({tree_});
    QCOMPARE(readFile(file), savedFormOf(text.out));
    struct stat after = {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &after) == 0);
    // The mask drops the bits for the file's type and keeps the permissions along with the setuid,
    // setgid and sticky bits.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    // The old file still existed while the new one was written, so they cannot have shared an
    // inode number. An equal number would mean that the old file had been overwritten in place.
    QVERIFY(after.st_ino != before.st_ino); // a new file took the name
    // No temporary file is left beside it (this test makes no dot files).
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left)
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
}

void PrintCommandTest::outputFollowsALink()
{
    const QString target = dir_.path() + "/link-target.txt";
    const QString link = dir_.path() + "/link.txt";
    QVERIFY(makeFile(target, "old"));
    // The target is relative and so is taken from the folder of the link, not from the one the
    // command runs in.
    QVERIFY(::symlink("link-target.txt", QFile::encodeName(link).constData()) == 0);
    const PrintRun run = runPrint({"-o", link, tree_});
    QCOMPARE(run.exitCode, 0);
    // Replacing the file by name must happen at the target: done at the link's own name it would
    // turn the link into an ordinary file and leave the target old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), savedFormOf(runPrint({tree_}).out));
}

// `ramulet-print -o out.txt .`: the file being written lies in the tree being
// walked; the listing shows no temporary file.
void PrintCommandTest::outputInsideTheTreeIsNotListedHalfWritten()
{
    const QString root = dir_.path() + "/self";
    QVERIFY(makeDir(root + "/sub"));
    QVERIFY(makeFile(root + "/sub/a.txt"));
    // Both names are relative to the folder being listed. listing.txt does not exist beforehand,
    // so the walk has no old file to show, and the expected text has no line for it either.
    const PrintRun run = runPrint({"--keep-extensions", "-o", "listing.txt", "."}, root);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QByteArray expected = (root + "\n\tsub\n\t\ta.txt\n").toUtf8();
    QCOMPARE(readFile(root + "/listing.txt"), savedFormOf(expected));
}

void PrintCommandTest::outputFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString d = dir_.path();
    QTest::newRow("folder missing")
        << d + "/no-such-folder/out.txt"
        << "ramulet: ファイル \"" + d + "/no-such-folder/out.txt\" を作成できません。ファイルまたはフォルダーが見つかりません.\n";
    QTest::newRow("a folder")
        << d + "/tree" << "ramulet: ファイル \"" + d + "/tree\" を作成できません。フォルダーです.\n";
    // 300 characters is above the 255 bytes that Linux file systems commonly allow for one name,
    // while the path as a whole is short enough.
    QTest::newRow("name too long")
        << d + '/' + QString(300, 'x') << "ramulet: ファイル \"" + d + '/' + QString(300, 'x')
               + "\" を作成できません。ファイル名が長すぎます.\n";
    QTest::newRow("a FIFO: refused, not waited on")
        << d + "/fifo" << "ramulet: ファイル \"" + d + "/fifo\" を作成できません。通常のファイルではありません.\n";
    QTest::newRow("relative, shown absolute")
        << "no-such-folder/out.txt"
        << "ramulet: ファイル \"" + d + "/no-such-folder/out.txt\" を作成できません。ファイルまたはフォルダーが見つかりません.\n";
}

void PrintCommandTest::outputFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    // Started in dir_ so that the relative row has a known absolute form: "no-such-folder/out.txt"
    // must be reported with the folder's path in front.
    const PrintRun run = runPrint({"-o", file, tree_}, dir_.path());
    QCOMPARE(QString::fromUtf8(run.err), message);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, 2);
}


void PrintCommandTest::formatsToFileAndOutput_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("fileStart"); // the file's first bytes
    QTest::addColumn<QByteArray>("outStart");  // standard output's
    QTest::newRow("text") << "text" << QByteArray("/") << QByteArray("/");
    // FF FE is the byte order mark of little-endian UTF-16. The other column is empty because this
    // format is refused on standard output, and the test returns before using it.
    QTest::newRow("saved: what -o writes by default") << "saved" << QByteArray("\xFF\xFE") << QByteArray();
    QTest::newRow("markdown") << "markdown" << QByteArray("/") << QByteArray("/");
    QTest::newRow("csv: a BOM in a file only") << "csv" << QByteArray("\xEF\xBB\xBFpath,") << QByteArray("path,");
    QTest::newRow("json") << "json" << QByteArray("{\"name\":") << QByteArray("{\"name\":");
    QTest::newRow("html") << "html" << QByteArray("<!DOCTYPE html>") << QByteArray("<!DOCTYPE html>");
}

// Each format both ways: through the save core into a file, and to standard
// output; the same text but for the file's byte order mark.
void PrintCommandTest::formatsToFileAndOutput()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, fileStart);
    QFETCH(QByteArray, outStart);
    const QString file = dir_.path() + "/export." + format;
    const PrintRun toFile = runPrint({"--format=" + format, "--keep-extensions", "-o", file, tree_});
    QCOMPARE(toFile.err, QByteArray());
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(toFile.out, QByteArray());
    const QByteArray written = readFile(file);
    QVERIFY2(written.startsWith(fileStart), written.left(40).constData());
    // "saved" has no counterpart on standard output, so it is compared with a file written without
    // any --format instead.
    if (format == "saved") {
        const QString plain = dir_.path() + "/export.default";
        QCOMPARE(runPrint({"--keep-extensions", "-o", plain, tree_}).exitCode, 0);
        QCOMPARE(written, readFile(plain));
        return;
    }
    const PrintRun toOut = runPrint({"--format=" + format, "--keep-extensions", tree_});
    QCOMPARE(toOut.exitCode, 0);
    QVERIFY(toOut.out.startsWith(outStart));
    // The difference in length of the two starts is the length of the mark. For CSV it is 8 - 5 =
    // 3 bytes to skip; for the other formats that get here it is 0 and the file is compared whole.
    QCOMPARE(written.mid(fileStart.size() - outStart.size()), toOut.out);
    // Guards against two outputs that agree because both are empty of entries. Markdown escapes
    // the dot, hence the second form.
    QVERIFY(toOut.out.contains("f.txt") || toOut.out.contains("f\\.txt"));
}

void PrintCommandTest::closedStandardErrorStaysOutOfTheFile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("before");
    QTest::newRow("ramulet-print") << printProgram() << QStringList{};
    QTest::newRow("ramulet --print") << windowProgram() << QStringList{"--print"};
}

// `ramulet-print -o out.json --format=json DIR 2>&-`: the message about the
// link loop must not become the file's first line; the file is the JSON
// document alone.
void PrintCommandTest::closedStandardErrorStaysOutOfTheFile()
{
    QFETCH(QString, program);
    QFETCH(QStringList, before);
    const QString root = dir_.path() + "/loop-for-closed-stderr";
    QVERIFY(makeDir(root + "/a"));
    // The second row finds the link the first one made, so EEXIST counts as success.
    QVERIFY(::symlink("..", QFile::encodeName(root + "/a/up").constData()) == 0 || errno == EEXIST);
    const QString file = dir_.path() + "/closed-stderr.json";
    // The file of the previous row has to go, or a run that wrote nothing would pass on the old
    // content.
    QFile::remove(file);
    const PrintRun run = runProgram(program, before + QStringList{"-o", file, "--format=json", root}, {},
                                    [](QProcess& process) {
                                        withoutDisplay(process);
                                        // A newly opened file gets the lowest free descriptor.
                                        // With 2 closed that could be the output file itself, and
                                        // a message written to standard error would land in it.
                                        // withoutDisplay() sets no modifier, so this one does not
                                        // displace another.
                                        process.setChildProcessModifier([] { ::close(2); });
                                    });
    // The message has nowhere to go, but the status still has to tell that something was left out.
    QCOMPARE(run.exitCode, 1); // the loop was skipped
    const QByteArray written = readFile(file);
    QVERIFY2(written.startsWith("{\"name\":"), written.left(80).constData());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(written, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(document.isObject());
}

void PrintCommandTest::deletedCurrentFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // "%2": the deleted folder's parent
    QTest::addColumn<QString>("err"); // "%1": the deleted folder's path
    QTest::newRow("dot: the deleted folder is not there")
        << "." << 2 << "" << "ramulet: %1 (deleted): ファイルまたはフォルダーが見つかりません\n";
    QTest::newRow("a name below it: not there") << "tmp" << 2 << ""
                                                << "ramulet: tmp: ファイルまたはフォルダーが見つかりません\n";
    QTest::newRow("dot-dot: its parent") << ".." << 0 << "%2\n\tmarker.txt\n" << "";
}

// `cd g; rmdir ../g; ramulet-print .`: the folder named is the one listed,
// never "/" or a folder of the same name elsewhere.
void PrintCommandTest::deletedCurrentFolder()
{
    QFETCH(QString, given);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The X's are replaced with a fresh name for each row, so the listing of the parent holds just
    // the marker made below.
    const QTemporaryDir parent(dir_.path() + "/deleted-XXXXXX");
    QVERIFY(parent.isValid());
    QVERIFY(makeFile(parent.path() + "/marker.txt"));
    const QString gone = parent.path() + "/g";
    QVERIFY(makeDir(gone));
    const QByteArray goneBytes = QFile::encodeName(gone);
    const PrintRun run = runProgram(printProgram(), {"--keep-extensions", given}, {}, [&](QProcess& process) {
        // Enters the folder and then removes it in the child, before the program starts, so that
        // it begins life in a folder that is gone. The path is encoded beforehand because little
        // more than system calls may be used between fork and exec, and the bytes outlive the run
        // that refers to them.
        process.setChildProcessModifier([&goneBytes] {
            if (::chdir(goneBytes.constData()) != 0 || ::rmdir(goneBytes.constData()) != 0)
                ::_exit(99);
        });
    });
    QCOMPARE(QString::fromUtf8(run.err), QString(err).replace("%1", gone));
    QCOMPARE(QString::fromUtf8(run.out), QString(out).replace("%2", parent.path()));
    QCOMPARE(run.exitCode, exitCode);
}

// A root whose path is longer than PATH_MAX is listed like any other; only
// one that does not exist is refused, for that reason.
void PrintCommandTest::rootLongerThanPathMax()
{
    TempTree tmp;
    const std::string deep = makeLongPath(tmp.path, 5000, "leaf.txt");
    QVERIFY(!deep.empty());
    // PATH_MAX is 4096 on Linux, and a single system call refuses a longer path. The root can
    // therefore be reached only in several steps, each from a folder already open or entered.
    QVERIFY(deep.size() > 4096);
    const QString root = QString::fromStdString(deep);
    const PrintRun run = runPrint({"--keep-extensions", root});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), root + "\n\tleaf.txt\n");

    const PrintRun saved = runPrint({"--keep-extensions", "-o", dir_.path() + "/long-root.txt", root});
    QCOMPARE(saved.exitCode, 0);
    QCOMPARE(readFile(dir_.path() + "/long-root.txt"), savedFormOf(run.out));

    // A missing entry at the end of the long path must be reported as missing; "name too long"
    // would mean that the path had been handed to the system in one piece.
    const PrintRun missing = runPrint({root + "/missing"});
    QCOMPARE(QString::fromUtf8(missing.err),
             "ramulet: " + root + "/missing: ファイルまたはフォルダーが見つかりません\n");
    QCOMPARE(missing.exitCode, 2);
}

void PrintCommandTest::windowNeedsADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE set on top of none of the three
    QTest::addColumn<QString>("err");
    const QString tail = "）。一覧だけなら ramulet --print FOLDER か ramulet-print FOLDER を使ってください\n";
    const QString needed = "ramulet: ウィンドウを開くにはディスプレイが必要です（";
    QTest::newRow("a folder, no display") << QStringList{tree_} << QStringList{}
                                          << needed + "DISPLAY が設定されていません" + tail;
    QTest::newRow("no folder, no display") << QStringList{} << QStringList{}
                                           << needed + "DISPLAY が設定されていません" + tail;
    // The platform is named through the environment here and by an argument in the next row. Both
    // ways must be understood in order to say which variable is lacking.
    QTest::newRow("X11 asked, no DISPLAY") << QStringList{tree_} << QStringList{"QT_QPA_PLATFORM=xcb"}
                                           << needed + "DISPLAY が設定されていません" + tail;
    QTest::newRow("Wayland asked, no WAYLAND_DISPLAY")
        << QStringList{"-platform", "wayland", tree_} << QStringList{}
        << needed + "WAYLAND_DISPLAY が設定されていません" + tail;
    // DISPLAY is set, but no server is expected under that number, so the message has to speak of
    // the failed connection and not of a missing variable.
    QTest::newRow("a display that is not there") << QStringList{tree_} << QStringList{"DISPLAY=:987"}
                                                 << needed + "ディスプレイ :987 に接続できません" + tail;
}

// `ramulet FOLDER` where no window can open: the reason and the way to list
// without a window, status 2, not Qt's abort.
void PrintCommandTest::windowNeedsADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, err);
    const PrintRun run = runProgram(windowProgram(), arguments, {}, [&](QProcess& process) {
        // The inherited variables are taken out first and the row's own put in afterwards; the
        // other way round, the row's would be removed again.
        withoutDisplay(process);
        QProcessEnvironment env = process.processEnvironment();
        for (const QString& pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
    });
    QVERIFY(run.finished);
    // Qt aborts when it cannot load a platform, which would show here as a crash.
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    // Only the end is compared, so lines from libraries that come before the message do no harm.
    QVERIFY2(QString::fromUtf8(run.err).endsWith(err), run.err.constData());
}

void PrintCommandTest::excludeSeparatesPatternsBySemicolon_data()
{
    QTest::addColumn<QStringList>("excludes"); // each after its own --exclude
    QTest::addColumn<QString>("listed");       // below the root line
    QTest::newRow("one pattern") << QStringList{"*.log"} << "\ta.txt\n\tc.md\n\tsub\n";
    QTest::newRow("two in one, as 除外… takes them") << QStringList{"a.txt;*.log"} << "\tc.md\n\tsub\n";
    // The pieces are " a.txt ", " ", "sub" and "". Trimmed, and without the empty ones, they leave
    // a.txt and sub, so b.log and c.md remain listed.
    QTest::newRow("spaces around and empty pieces dropped")
        << QStringList{" a.txt ; ;sub;"} << "\tb.log\n\tc.md\n";
    QTest::newRow("repeated, each split") << QStringList{"a.txt;b.log", "sub"} << "\tc.md\n";
}

// `--exclude 'a;b'` is two patterns, as the window's 除外… line is.
void PrintCommandTest::excludeSeparatesPatternsBySemicolon()
{
    QFETCH(QStringList, excludes);
    QFETCH(QString, listed);
    const QString root = dir_.path() + "/excludes";
    QVERIFY(makeDir(root + "/sub"));
    for (const char* name : {"a.txt", "b.log", "c.md"})
        QVERIFY(makeFile(root + "/" + name));
    QStringList args{"--keep-extensions", "--sort=name"};
    for (const QString& pattern : excludes)
        args << "--exclude" << pattern;
    const PrintRun run = runPrint(args + QStringList{root});
    QCOMPARE(run.err, QByteArray());
    // Entries left out by a pattern were left out on request, so the listing counts as whole and
    // the status is 0.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), root + "\n" + listed);
}

// As root, with the kernel's link protection on: another user's link in a
// sticky folder open to all is not followed, to a file or into a folder
// only root may touch; the kernel's refusal is what the command says.
void PrintCommandTest::outputRefusesALinkTheKernelProtects_data()
{
    // Each row names what the link points to and who owns it. "new.txt" does not exist, so
    // following that link would create a file in the closed folder.
    QTest::addColumn<QString>("linkTo"); // inside the folder only root may enter
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("refused");
    QTest::newRow("another's, to a root-only file") << QStringLiteral("file.txt") << 65534u << true;
    QTest::newRow("another's, dangling, into a root-only folder") << QStringLiteral("new.txt") << 65534u << true;
    // The protection does not stand in the way of one's own links.
    QTest::newRow("root's own, to the file: saved") << QStringLiteral("file.txt") << 0u << false;
}

void PrintCommandTest::outputRefusesALinkTheKernelProtects()
{
    QFETCH(QString, linkTo);
    QFETCH(uint, linkOwner);
    QFETCH(bool, refused);
    if (::geteuid() != 0)
        QSKIP("needs root, and another user to own the link");
    // Owner and target together make the name, since either alone occurs in more than one row.
    const QString base = dir_.path() + "/protected-" + QString::number(linkOwner) + "-" + linkTo;
    const QString secret = base + "/secret";
    const QString sticky = base + "/sticky";
    QVERIFY(makeDir(secret));
    QVERIFY(makeDir(sticky));
    QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
    // Sticky and writable by all is the kind of folder the kernel's rule applies to: a link there
    // is followed only if it belongs to the user following it or to the folder's owner.
    QCOMPARE(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    QVERIFY(makeFile(secret + "/file.txt", "root only"));
    QCOMPARE(::chmod(QFile::encodeName(secret + "/file.txt").constData(), 0600), 0);
    const QString link = sticky + "/x.txt";
    QCOMPARE(::symlink(QFile::encodeName(secret + '/' + linkTo).constData(), QFile::encodeName(link).constData()), 0);
    // lchown() changes the link itself; chown() would go through it and give the target away, or
    // fail for the dangling one.
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner), 0);

    PrintRun run;
    {
        // The block keeps the machine-wide setting in force for this one run only. The old value
        // is back before the checks, and also when the skip below returns.
        const ProtectedSymlinks protection("1");
        if (!protection.ok())
            QSKIP("fs.protected_symlinks cannot be set here");
        run = runPrint({"-o", link, tree_});
    }
    QVERIFY(QFileInfo(link).isSymLink());
    // In the dangling row this shows that no new.txt was made. The next check shows the same for
    // temporary files beside the link.
    QCOMPARE(entriesOf(secret), QStringList{QStringLiteral("file.txt")});
    QCOMPARE(entriesOf(sticky), QStringList{QStringLiteral("x.txt")});
    if (!refused) {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(secret + "/file.txt"), savedFormOf(runPrint({tree_}).out));
        return;
    }
    QCOMPARE(QString::fromUtf8(run.err),
             "ramulet: ファイル \"" + link + "\" を作成できません。アクセスが拒否されました.\n");
    QCOMPARE(run.exitCode, 2);
    // Root may write this file despite its mode of 0600, so unchanged content shows that the
    // refusal of the link held the command back and not the file's permissions.
    QCOMPARE(readFile(secret + "/file.txt"), QByteArray("root only"));
}

// SIGKILL while the file is open and partly written leaves the folder it
// goes to as it was: no temporary file beside the old one.
void PrintCommandTest::killedWhileWritingLeavesNothingBeside()
{
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    const QString source = dir_.path() + "/killed";
    QVERIFY(makeDir(source + "/a"));
    QVERIFY(makeDir(source + "/stuck"));
    QVERIFY(makeFile(source + "/stuck/late.txt"));
    // About 2 MB of listing before the held folder: more than is buffered.
    const QByteArray base = QFile::encodeName(source) + "/a/" + QByteArray(150, 'n');
    // A line here has two tabs, up to 154 characters of name and a newline, 157 in all. The saved
    // form begins with a UTF-16 mark and takes two bytes for each of them, so 6000 lines come to
    // about 1.88 MB.
    for (int i = 0; i < 6000; ++i) {
        const int fd = ::open((base + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString out = dir_.path() + "/killed-out";
    QVERIFY(makeDir(out));
    QVERIFY(makeFile(out + "/listing.txt", "old"));
    HungShare share(nativeBytes(source), /*ownRead=*/false);
    QVERIFY2(share.ok(), share.error().c_str());

    QProcess process;
    // Sorted, so that "a" is written before the walk waits in "stuck".
    process.start(printProgram(),
                  {"--sort=name", "-o", out + "/listing.txt", QFile::decodeName(share.root().c_str())});
    QVERIFY(process.waitForStarted());
    QVERIFY(share.waitUntilHeld(1));
    // The kill must come after data has reached the file. Killed any earlier, the command would
    // have had nothing to leave behind and the checks below would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(writesIntoFolder(process.processId(), out), 30000);
    process.kill();
    // The held read ends only once let go; the kill waits for it.
    share.release();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // entriesOf() counts hidden names too, so a temporary file with a leading dot would be
    // noticed.
    QCOMPARE(entriesOf(out), QStringList{QStringLiteral("listing.txt")});
    QCOMPARE(readFile(out + "/listing.txt"), QByteArray("old"));
}

// A save that fails says which file, or which folder, is at fault.
void PrintCommandTest::outputWriteFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tmpdir");  // TMPDIR, unset when empty
    QTest::addColumn<int>("sizeLimit");   // RLIMIT_FSIZE in bytes, none when 0
    QTest::addColumn<bool>("twoNames");   // a second name: saved in place
    QTest::addColumn<QString>("message");
    const QString d = dir_.path();
    // 20 bytes are too few for this listing. Going past the limit raises SIGXFSZ, which by default
    // kills the process, so the expected message and status 2 also require the command to survive
    // that signal and see the failed write.
    QTest::newRow("a write fails: the file is named")
        << d + "/limited.txt" << QString() << 20 << false
        << "ramulet: " + d + "/limited.txt に書き込めません: ファイルが大きすぎます.\n";
    // Renaming a new file over one of two hard links would part the names, which is why such a
    // file is written in place. The message expected here shows that TMPDIR is consulted for such
    // a save.
    QTest::newRow("TMPDIR names no folder")
        << d + "/linked.txt" << d + "/no-such-tmp" << 0 << true
        << "ramulet: TMPDIR のフォルダー \"" + d + "/no-such-tmp\" がありません.\n";
    // Standard output is a pipe in this run because the test captures it, and the message tells
    // that case apart from other files that are not regular.
    QTest::newRow("-o /dev/stdout into a pipe")
        << QStringLiteral("/dev/stdout") << QString() << 0 << false
        << QStringLiteral("ramulet: ファイル \"/dev/stdout\" を作成できません。通常のファイルではありません。"
                          "これは標準出力のパイプです。パイプへは -o を付けずに書き込んでください.\n");
}

void PrintCommandTest::outputWriteFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, tmpdir);
    QFETCH(int, sizeLimit);
    QFETCH(bool, twoNames);
    QFETCH(QString, message);
    // /dev/stdout is not a file of the test's: it must be neither filled beforehand nor read back
    // afterwards.
    const bool ordinary = file.startsWith(dir_.path());
    if (ordinary) {
        QVERIFY(makeFile(file, "old"));
        if (twoNames)
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".2").constData()), 0);
    }
    const PrintRun run = runProgram(printProgram(), {"-o", file, tree_}, {}, [&](QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A TMPDIR set by whoever runs the tests would otherwise reach the rows that want none.
        env.remove(QStringLiteral("TMPDIR"));
        if (!tmpdir.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tmpdir);
        process.setProcessEnvironment(env);
        if (sizeLimit > 0)
            process.setChildProcessModifier([sizeLimit] {
                // Soft and hard limit are both set, and in the child alone, so the test process
                // can still write its own files.
                const rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
    });
    QCOMPARE(QString::fromUtf8(run.err), message);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, 2);
    // Whichever way the save failed, the earlier content must still be there, for the file saved
    // in place too.
    if (ordinary)
        QCOMPARE(readFile(file), QByteArray("old"));
}

// The guiless main creates no window system connection, so the tests themselves run without a
// display. The moc output is included below it because the class with its Q_OBJECT is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(PrintCommandTest)
#include "tst_print_command.moc"
