// Ignore files by git's own rules, with git as the judge: each row puts its
// .gitignore files and .git/info/exclude into one fixture repository, asks
// `git check-ignore --stdin` about every path of it, and compares what the
// listing with --gitignore leaves out (with one reader and with many) with
// what git ignores there (a path inside an ignored folder counts as ignored,
// since neither lists it), from the repository's top and from a folder
// inside it.

#include "CollectingSink.h"
#include "FixtureTree.h"
#include "FolderWalk.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <set>
#include <string>
#include <vector>

namespace {

// Many of these names exist to tell two rules apart: docs/build is a file while build and
// src/build are folders, src/Build differs from src/build in case alone, and "#hash", "!bang" and
// "space " can only be named in an ignore file with a backslash. Folders have no entries of their
// own, since asGitSays makes them from the paths.
const char* const kFixture[] = {
    "README.md", "notes.txt", "x.log", "#hash", "!bang", "trailing", "space ", "ärger.txt",
    "build/out.bin", "src/main.c", "src/main.o", "src/x.log", "src/build/deep/out.bin", "src/Build/y.o",
    "src/lib/util.c", "src/lib/main.c", "docs/guide.md", "docs/draft.md", "docs/build", "docs/sub/guide.md",
};

// The listed paths from a walk's lines (one tab per level), "/" separated.
std::set<std::string> pathsOf(const CollectingSink& sink)
{
    std::set<std::string> paths;
    std::vector<std::string> folders;
    // The folder stack rebuilds paths from depth alone: src at level 1, build at 2, deep at 3 and
    // out.bin at 4 give src/build/deep/out.bin, and a following line at level 2 cuts the stack
    // back to src. This relies on an indent unit of one character and on parents coming before
    // their children.
    for (std::size_t i = 0; i < sink.lines.size(); ++i) {
        const std::size_t level = sink.indents[i].size();
        // The level has to be at least 1, as the subtraction is unsigned.
        folders.resize(level - 1);
        std::string path;
        for (const std::string& folder : folders)
            path += folder + "/";
        path += sink.names[i];
        paths.insert(path);
        // Files are pushed too, which does no harm: the next line is no deeper than the file, so
        // the resize drops it again.
        folders.push_back(sink.names[i]);
    }
    return paths;
}

std::set<std::string> listedPaths(const std::string& root, bool gitignore, unsigned readers)
{
    listing::ListingOptions options = unitOptions("\t");
    options.gitignore = gitignore;
    // With gitignore on, the walk leaves .git out by itself. Without it the folder has to be
    // excluded by name, or git's own files would end up among the paths asked about.
    if (!gitignore)
        options.excludes = {".git"};
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = readers > 1;
    CollectingSink sink;
    walkInto(root, options, runtime, sink);
    return pathsOf(sink);
}

// git, run in the fixture with no configuration but its own.
QProcess* startGit(const QString& root, const QStringList& args, QObject* parent)
{
    // The process belongs to parent, here the test object, so it outlives the row that started it.
    // It is returned just after the start was requested, and the caller has to wait for it and
    // check the exit code.
    auto* git = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("HOME"), root);
    // Nor the user's global ignore file ($XDG_CONFIG_HOME/git/ignore), nor a
    // repository named from outside.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root);
    // Git sets such variables for the hooks it runs. If the tests inherited them, git would answer
    // for that repository instead of the fixture.
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QStringLiteral("/"));
    git->setProcessEnvironment(env);
    git->setWorkingDirectory(root);
    // The tests run as root over folders another user may own.
    git->start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("safe.directory=*")} + args);
    return git;
}

} // namespace

// Qt Test pairs asGitSays with asGitSays_data by name and runs it once for each row, so each row
// gets a new repository.
class TestGitignore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void asGitSays_data();
    void asGitSays();
};

// A failure here keeps Qt Test from running the rows, so a missing git shows up as one clear
// message.
void TestGitignore::initTestCase()
{
    // scripts/install-deps.sh installs git.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty(), "git is not installed");
}

// Rows hold rules and no expected paths, because git supplies those at run time. A new row needs
// nothing more, but it must not ignore the folder src itself, which asGitSays lists on its own.
void TestGitignore::asGitSays_data()
{
    QTest::addColumn<QByteArray>("rootRules");
    QTest::addColumn<QByteArray>("srcRules");  // src/.gitignore, none when empty
    QTest::addColumn<QByteArray>("docsRules"); // docs/.gitignore
    QTest::addColumn<QByteArray>("infoExclude");

    QTest::newRow("a name at any depth") << QByteArray("*.o\n") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("anchored at the root") << QByteArray("/build\n") << QByteArray() << QByteArray() << QByteArray();
    // Takes the folders build and src/build, but not docs/build, which is a file.
    QTest::newRow("folders only") << QByteArray("build/\n") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("negation") << QByteArray("*.md\n!README.md\n") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("negation, last one wins") << QByteArray("!README.md\n*.md\n") << QByteArray() << QByteArray()
                                             << QByteArray();
    QTest::newRow("re-included inside a folder listed") << QByteArray("docs/*\n!docs/guide.md\n") << QByteArray()
                                                        << QByteArray() << QByteArray();
    QTest::newRow("not re-included below a folder left out") << QByteArray("docs/\n!docs/guide.md\n")
                                                             << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("leading **") << QByteArray("**/main.*\n") << QByteArray() << QByteArray() << QByteArray();
    // "**" between slashes also stands for no folder at all, so docs/guide.md is taken as well as
    // docs/sub/guide.md.
    QTest::newRow("middle **") << QByteArray("src/**/out.bin\ndocs/**/guide.md\n") << QByteArray() << QByteArray()
                               << QByteArray();
    QTest::newRow("trailing **") << QByteArray("src/**\n") << QByteArray() << QByteArray() << QByteArray();
    // "lib/util.c" matches nothing, since the file is src/lib/util.c, and "src/main.c" does not
    // reach src/lib/main.c.
    QTest::newRow("a middle slash anchors") << QByteArray("lib/util.c\nsrc/main.c\n") << QByteArray()
                                            << QByteArray() << QByteArray();
    QTest::newRow("comments and escapes") << QByteArray("# README.md\n\\#hash\n\\!bang\n") << QByteArray()
                                          << QByteArray() << QByteArray();
    // After C++ unescaping, unescaped spaces at the end are dropped, so the first line matches
    // "trailing"; the escaped one stays and matches "space "; the last line ends in an escaped
    // backslash, so notes.txt is kept.
    QTest::newRow("trailing spaces") << QByteArray("trailing   \nspace\\ \nnotes.txt\\\\\n") << QByteArray()
                                     << QByteArray() << QByteArray();
    // "[!a-m]*.md" takes README.md but neither guide.md nor draft.md, which begin with g and d.
    QTest::newRow("brackets and ?") << QByteArray("[Mm]ain.?\n[!a-m]*.md\n") << QByteArray() << QByteArray()
                                    << QByteArray();
    QTest::newRow("case counts") << QByteArray("build\n") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("not ASCII") << QByteArray("ärger*\n") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("the nearest file wins") << QByteArray("*.c\n*.log\n") << QByteArray("!main.c\n")
                                           << QByteArray() << QByteArray();
    // Seen from src, "/main.c" takes src/main.c but not src/lib/main.c, and "build/deep" takes
    // src/build/deep.
    QTest::newRow("a nearer file's pattern is anchored at its folder")
        << QByteArray() << QByteArray("/main.c\nbuild/deep\n") << QByteArray("sub/\n") << QByteArray();
    QTest::newRow("a parent's negation does not beat a nearer file") << QByteArray("!x.log\n")
                                                                     << QByteArray("*.log\n") << QByteArray()
                                                                     << QByteArray();
    // The root's negation outranks info/exclude, so notes.txt is kept while ärger.txt and the .o
    // files go.
    QTest::newRow("info/exclude under the .gitignore files") << QByteArray("!notes.txt\n") << QByteArray()
                                                              << QByteArray() << QByteArray("*.txt\n*.o\n");
    QTest::newRow("everything but folders and C") << QByteArray("*\n!*/\n!*.c\n") << QByteArray() << QByteArray()
                                                  << QByteArray();
    QTest::newRow("a nearer file re-includes") << QByteArray("*.md\n") << QByteArray() << QByteArray("!guide.md\n")
                                               << QByteArray();
    QTest::newRow("nothing but comments") << QByteArray("# nothing\n\n   \n") << QByteArray() << QByteArray()
                                          << QByteArray();
    // An ignore file that is itself ignored still has to be read. Everything in src goes, so the
    // listing from src is expected to be empty.
    QTest::newRow("the ignore files themselves") << QByteArray(".gitignore\n") << QByteArray("*\n")
                                                 << QByteArray() << QByteArray();
}

void TestGitignore::asGitSays()
{
    QFETCH(QByteArray, rootRules);
    QFETCH(QByteArray, srcRules);
    QFETCH(QByteArray, docsRules);
    QFETCH(QByteArray, infoExclude);

    TempTree tree;
    const std::string& root = tree.path;
    for (const char* file : kFixture) {
        const std::string path = root + "/" + file;
        QVERIFY(makeDir(path.substr(0, path.rfind('/'))));
        QVERIFY(makeFile(path));
    }
    // The repository is made before the rules are written, because .git/info/exclude goes into the
    // folder that init creates.
    QProcess* init = startGit(QString::fromStdString(root), {QStringLiteral("init"), QStringLiteral("-q")}, this);
    QVERIFY(init->waitForFinished(60000));
    QCOMPARE(init->exitCode(), 0);
    if (!rootRules.isEmpty())
        QVERIFY(makeFile(root + "/.gitignore", rootRules));
    if (!srcRules.isEmpty())
        QVERIFY(makeFile(root + "/src/.gitignore", srcRules));
    if (!docsRules.isEmpty())
        QVERIFY(makeFile(root + "/docs/.gitignore", docsRules));
    if (!infoExclude.isEmpty())
        QVERIFY(makeFile(root + "/.git/info/exclude", infoExclude));

    // Every path of the fixture, as the listing without rules has it.
    const std::set<std::string> all = listedPaths(root, false, 1);
    // Guards against a listing that is empty or too shallow, with which the comparisons below
    // would prove little.
    QVERIFY(all.count("src/build/deep/out.bin"));
    // -z ends paths with NUL both ways, so names with a space at the end or with non-ASCII letters
    // come back unquoted and can be compared byte for byte.
    QProcess* check = startGit(QString::fromStdString(root),
                               {QStringLiteral("check-ignore"), QStringLiteral("--stdin"), QStringLiteral("-z"),
                                QStringLiteral("--no-index")},
                               this);
    QVERIFY(check->waitForStarted(60000));
    for (const std::string& path : all) {
        check->write(path.data(), qint64(path.size()));
        check->write("", 1);
    }
    // Git reads paths until its input ends, so without this the wait below would run into its
    // timeout.
    check->closeWriteChannel();
    QVERIFY(check->waitForFinished(60000));
    // 0: some paths are ignored, 1: none is.
    QVERIFY2(check->exitCode() == 0 || check->exitCode() == 1, check->readAllStandardError().constData());
    std::set<std::string> ignored;
    for (const QByteArray& path : check->readAllStandardOutput().split('\0'))
        if (!path.isEmpty())
            ignored.insert(path.toStdString());

    std::set<std::string> expected;
    for (const std::string& path : all) {
        bool left = false;
        // Tries each leading folder and then the path itself: for src/lib/util.c it looks up src,
        // src/lib and src/lib/util.c. When no slash is left, npos makes substr return the whole
        // path and ends the loop.
        for (std::size_t slash = 0; !left && slash != std::string::npos;) {
            slash = path.find('/', slash + 1);
            left = ignored.count(path.substr(0, slash)) > 0;
        }
        if (!left)
            expected.insert(path);
    }
    // The same listed from src, inside the repository: its top, its
    // .git/info/exclude and the root's .gitignore are found above it, as git
    // finds them.
    std::set<std::string> expectedInSrc;
    // src/lib/main.c becomes lib/main.c. The entry src itself has no slash after it and drops out,
    // as the top of a listing is not one of its entries.
    for (const std::string& path : expected)
        if (path.starts_with("src/"))
            expectedInSrc.insert(path.substr(4));
    QVERIFY(expected.count("src"));
    for (const unsigned readers : {1u, 8u}) {
        for (const bool fromSrc : {false, true}) {
            const std::set<std::string> listed = listedPaths(fromSrc ? root + "/src" : root, true, readers);
            const std::set<std::string>& wanted = fromSrc ? expectedInSrc : expected;
            // Differences are gathered in both directions before the check, so one failure names
            // each path that disagrees.
            std::string difference;
            for (const std::string& path : listed)
                if (!wanted.count(path))
                    difference += "  listed, git ignores: " + path + "\n";
            for (const std::string& path : wanted)
                if (!listed.count(path))
                    difference += "  left out, git keeps: " + path + "\n";
            QVERIFY2(difference.empty(), (std::to_string(readers) + " readers" + (fromSrc ? ", from src" : "")
                                          + ":\n" + difference).c_str());
        }
    }
}

QTEST_GUILESS_MAIN(TestGitignore)
#include "tst_gitignore.moc"
