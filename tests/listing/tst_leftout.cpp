// What a listing leaves out besides its exclusions' names as given: patterns
// without regard to case, hidden entries, and ignore files (git's own rules
// checked against git itself in tst_gitignore). Each option set lists one
// fixture tree with one reader and with many, against the lines expected.

#include "CollectingSink.h"
#include "FixtureTree.h"
#include "FolderWalk.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// The tree every row lists, before its own ignore files are added.
void makeBaseTree(const std::string& root)
{
    // Parents are made along the way, as /src has no entry of its own. The names come in pairs
    // that differ in case across folders or extensions, such as build and src/Build or Ärger.txt
    // and ärger.log, so a case rule shows its effect.
    for (const char* folder : {"/.config", "/src/.cache", "/src/Build", "/build", "/docs"})
        QVERIFY(makeDir(root + folder));
    for (const char* file : {"/README.md", "/readme.txt", "/Notes.TXT", "/Ärger.txt", "/ärger.log", "/.env",
                             "/.config/settings", "/src/main.c", "/src/main.o", "/src/.cache/x",
                             "/src/Build/out.bin", "/build/a.o", "/docs/guide.md", "/docs/draft.md"})
        QVERIFY(makeFile(root + file));
}

// Files as "path|", in name order, one tab per level below the root.
std::string listed(const std::string& root, const listing::ListingOptions& options, unsigned readers)
{
    // Marked text puts "|" after files and nothing after folders, so an expected line also tells
    // which of the two an entry is.
    CollectingSink sink(CollectingSink::Text::Marked);
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = readers > 1;
    walkInto(root, options, runtime, sink);
    return sink.text;
}

listing::ListingOptions byName()
{
    // Rows compare whole texts, so the order has to be fixed as well as the set of entries.
    listing::ListingOptions options = unitOptions("\t");
    options.order = listing::NameOrder::Natural;
    return options;
}

// An ignore file of a row: its path below the root and its lines.
struct IgnoreFile {
    // Separated by "/"; leftOut makes the folders it names that are not there yet.
    std::string path;
    std::string text;
};

} // namespace

// Needed for the columns and QFETCH below, which hold these types in a QVariant.
Q_DECLARE_METATYPE(listing::ListingOptions)
Q_DECLARE_METATYPE(std::vector<IgnoreFile>)

class TestLeftOut : public QObject {
    Q_OBJECT
private slots:
    void leftOut_data();
    void leftOut();
    void defaultsLeaveOutNothing();
};

void TestLeftOut::leftOut_data()
{
    QTest::addColumn<listing::ListingOptions>("options");
    QTest::addColumn<std::vector<IgnoreFile>>("files");
    QTest::addColumn<QByteArray>("expected");

    // Each row starts from a new byName() and its lambda changes that copy in place, so a row
    // states only what differs and no setting carries over to the next.
    const auto with = [](auto change) {
        listing::ListingOptions options = byName();
        change(options);
        return options;
    };
    // The full listing, which other rows are best read against: files come before folders at each
    // level, and order pays no regard to case, so ärger.log stands ahead of Ärger.txt and
    // Notes.TXT ahead of README.md.
    const QByteArray everything = "\t.env|\n\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                                  "\t.config\n\t\tsettings|\n\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                                  "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n";

    // Case.
    QTest::newRow("case-sensitive: *.txt leaves Notes.TXT")
        << with([](auto& o) { o.excludes = {"*.txt"}; o.ignoreCase = false; }) << std::vector<IgnoreFile>{}
        << QByteArray("\t.env|\n\tärger.log|\n\tNotes.TXT|\n\tREADME.md|\n"
                      "\t.config\n\t\tsettings|\n\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");
    QTest::newRow("ignoring case: *.txt takes Notes.TXT")
        << with([](auto& o) { o.excludes = {"*.txt"}; o.ignoreCase = true; }) << std::vector<IgnoreFile>{}
        << QByteArray("\t.env|\n\tärger.log|\n\tREADME.md|\n"
                      "\t.config\n\t\tsettings|\n\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");
    // One literal name takes both build at the top and src/Build one level down.
    QTest::newRow("ignoring case: a literal folder name at every depth")
        << with([](auto& o) { o.excludes = {"BUILD"}; o.ignoreCase = true; }) << std::vector<IgnoreFile>{}
        << QByteArray("\t.env|\n\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\t.config\n\t\tsettings|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n");
    QTest::newRow("case-sensitive: BUILD takes nothing")
        << with([](auto& o) { o.excludes = {"BUILD"}; o.ignoreCase = false; }) << std::vector<IgnoreFile>{}
        << everything;
    // Ärger.txt goes along with ärger.log, so folding has to reach beyond ASCII letters.
    QTest::newRow("ignoring case: Ä folds to ä")
        << with([](auto& o) { o.excludes = {"ärger.*"}; o.ignoreCase = true; }) << std::vector<IgnoreFile>{}
        << QByteArray("\t.env|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\t.config\n\t\tsettings|\n\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");

    // Hidden entries.
    QTest::newRow("no hidden: dot names and what is below them")
        << with([](auto& o) { o.noHidden = true; }) << std::vector<IgnoreFile>{}
        << QByteArray("\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\tBuild\n\t\t\tout.bin|\n");
    // src counts main.c and main.o as its 2 files and Build as its 1 folder; .cache is neither
    // listed nor counted.
    QTest::newRow("no hidden, folders only, counts: hidden files are not counted")
        << with([](auto& o) { o.noHidden = true; o.foldersOnly = true; o.counts = true; })
        << std::vector<IgnoreFile>{}
        << QByteArray("\tbuild (ファイル 1、フォルダー 0)\n\tdocs (ファイル 2、フォルダー 0)\n"
                      "\tsrc (ファイル 2、フォルダー 1)\n\t\tBuild (ファイル 1、フォルダー 0)\n");

    // Ignore files.
    const std::vector<IgnoreFile> rootRules{{".gitignore", "*.o\n/build\n!src/main.o\n"}};
    // .git/HEAD is there only to make a .git folder, which no rule names and which is still left
    // out. Case counts here, so "build/" takes build but leaves src/Build, and docs stays as a
    // folder with nothing below it.
    QTest::newRow("gitignore: a root file, .git left out")
        << with([](auto& o) { o.gitignore = true; })
        << std::vector<IgnoreFile>{{".gitignore", "*.o\nbuild/\n*.md\n!README.md\n"}, {".git/HEAD", ""}}
        << QByteArray("\t.env|\n\t.gitignore|\n\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n"
                      "\treadme.txt|\n\t.config\n\t\tsettings|\n\tdocs\n"
                      "\tsrc\n\t\tmain.c|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");
    // In src the nearer "!*.o" brings main.o back against the root's "*.o", while "main.*" still
    // takes main.c. build/a.o has no nearer file to save it, so build is listed empty.
    QTest::newRow("gitignore: the nearest file wins")
        << with([](auto& o) { o.gitignore = true; })
        << std::vector<IgnoreFile>{{".gitignore", "*.o\n*.md\n"}, {"docs/.gitignore", "!guide.md\n"},
                                   {"src/.gitignore", "main.*\n!*.o\n"}}
        << QByteArray("\t.env|\n\t.gitignore|\n\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\treadme.txt|\n"
                      "\t.config\n\t\tsettings|\n\tbuild\n\tdocs\n\t\t.gitignore|\n\t\tguide.md|\n"
                      "\tsrc\n\t\t.gitignore|\n\t\tmain.o|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");
    // "!README.md" in .ignore overrides "*.md" in .gitignore from the same folder. Its ".*" takes
    // .env and .config, and both ignore files too.
    QTest::newRow("gitignore: .ignore over .gitignore")
        << with([](auto& o) { o.gitignore = true; })
        << std::vector<IgnoreFile>{{".gitignore", "*.md\n"}, {".ignore", "!README.md\n.*\n"}}
        << QByteArray("\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\tbuild\n\t\ta.o|\n\tdocs\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n\t\tBuild\n\t\t\tout.bin|\n");
    // src/.git makes src a repository of its own, where the root's three patterns stop applying:
    // main.c, .cache and out.bin are listed there. Its own info/exclude takes main.o, while
    // build/a.o, outside it, stays.
    QTest::newRow("gitignore: a nested repository's files go by its own rules")
        << with([](auto& o) { o.gitignore = true; })
        << std::vector<IgnoreFile>{{".gitignore", "*.c\n*.bin\n.*\n"}, {"src/.git/info/exclude", "*.o\n"}}
        << QByteArray("\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\tbuild\n\t\ta.o|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\t.cache\n\t\t\tx|\n\t\tBuild\n\t\t\tout.bin|\n");
    // Of the entries in src, the rules take main.o, .cache and the .gitignore file itself, which
    // leaves main.c and Build to count. They do not reach up to .config, which is listed.
    QTest::newRow("gitignore, folders only, counts: ignored files are not counted")
        << with([](auto& o) { o.gitignore = true; o.foldersOnly = true; o.counts = true; })
        << std::vector<IgnoreFile>{{"src/.gitignore", "*.o\n.*\n"}}
        << QByteArray("\t.config (ファイル 1、フォルダー 0)\n\tbuild (ファイル 1、フォルダー 0)\n"
                      "\tdocs (ファイル 2、フォルダー 0)\n\tsrc (ファイル 1、フォルダー 1)\n"
                      "\t\tBuild (ファイル 1、フォルダー 0)\n");
    // ignoreCase extends to patterns from ignore files: "build/" now takes src/Build as well, and
    // "*.TXT" takes readme.txt and Ärger.txt along with Notes.TXT.
    QTest::newRow("gitignore and ignoring case")
        << with([](auto& o) { o.gitignore = true; o.ignoreCase = true; })
        << std::vector<IgnoreFile>{{".gitignore", "build/\n*.TXT\n.*\n"}}
        << QByteArray("\tärger.log|\n\tREADME.md|\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tmain.o|\n");
    // The .gitignore file is hidden and so not listed, but its rules still have to apply: both .o
    // files are gone, and build is left empty.
    QTest::newRow("gitignore with no hidden")
        << with([](auto& o) { o.gitignore = true; o.noHidden = true; })
        << std::vector<IgnoreFile>{{".gitignore", "*.o\n"}}
        << QByteArray("\tärger.log|\n\tÄrger.txt|\n\tNotes.TXT|\n\tREADME.md|\n\treadme.txt|\n"
                      "\tbuild\n\tdocs\n\t\tdraft.md|\n\t\tguide.md|\n"
                      "\tsrc\n\t\tmain.c|\n\t\tBuild\n\t\t\tout.bin|\n");
}

void TestLeftOut::leftOut()
{
    QFETCH(listing::ListingOptions, options);
    QFETCH(std::vector<IgnoreFile>, files);
    QFETCH(QByteArray, expected);
    // A new tree for each row, since the ignore files of one row would change what the next one
    // lists.
    TempTree tree;
    makeBaseTree(tree.path);
    for (const IgnoreFile& file : files) {
        const std::string path = tree.path + "/" + file.path;
        // For ".gitignore" the part before the last slash is the root, which exists already; for
        // "src/.git/info/exclude" this makes the nested .git/info.
        QVERIFY(makeDir(path.substr(0, path.rfind('/'))));
        QVERIFY(makeFile(path, QByteArrayView(file.text.data(), qsizetype(file.text.size()))));
    }
    // The tree stays the same for both runs, so a text that differs between them comes from the
    // number of readers.
    for (const unsigned readers : {1u, 8u}) {
        const std::string text = listed(tree.path, options, readers);
        QVERIFY2(text == expected.toStdString(),
                 (std::to_string(readers) + " readers:\n" + text).c_str());
    }
}

// Nothing is left out unless asked: the default options list every entry,
// ignore files and .git included.
void TestLeftOut::defaultsLeaveOutNothing()
{
    TempTree tree;
    makeBaseTree(tree.path);
    // If this file were obeyed it would empty the listing, so the entries found below show that it
    // was not read as rules.
    QVERIFY(makeFile(tree.path + "/.gitignore", "*\n"));
    QVERIFY(makeDir(tree.path + "/.git"));
    // The default values are checked on this object, while the listing further down runs with
    // byName(), so the two parts test different things.
    const listing::ListingOptions defaults;
    QVERIFY(!defaults.noHidden);
    QVERIFY(!defaults.gitignore);
    QCOMPARE(defaults.ignoreCase, listing::kIgnoreCaseByDefault);
#ifndef _WIN32
    // Outside Windows the default is also pinned to a fixed value, as the comparison above would
    // follow any change of the constant.
    QVERIFY(!defaults.ignoreCase);
#endif
    const std::string text = listed(tree.path, byName(), 1);
    QVERIFY(text.find("\t.gitignore|\n") != std::string::npos);
    // The tab before and the line end after the name make this match the folder .git alone, and
    // not .gitignore or a file, which would end in "|".
    QVERIFY(text.find("\t.git\n") != std::string::npos);
    QVERIFY(text.find("\t.env|\n") != std::string::npos);
}

QTEST_GUILESS_MAIN(TestLeftOut)
#include "tst_leftout.moc"
