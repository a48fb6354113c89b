// The command line against the window: for the same tree and options,
// `ramulet-print` writes exactly the text the window's box holds after a
// listing, and `-o` exactly the bytes the window's "保存" writes.

#include "CommandTest.h"
#include "PrintRun.h"
#include "WindowTest.h"
#include "../menu/MenuTest.h"

#include "FolderWalk.h"
#include "MainMenu.h"
#include "SpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// A file whose name is not valid UTF-8 (shown with U+FFFD).
bool makeRawFile(const QByteArray& path)
{
    // Raw bytes go straight to open() because a QString path cannot carry the lone 0xE9 byte.
    // O_EXCL makes a leftover file of the same name count as failure instead of being reused, and
    // the && keeps close() from being called on a failed descriptor.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// A tree with what the options change: extensions (double, none, leading
// dot), Japanese names, a character outside the BMP, a name with a line
// break, a name that is not UTF-8, nesting.
bool makeOptionsTree(const QString& root)
{
    // Folders come before the files in them, and the chain stops at the first failure. The rows
    // below depend on the exact contents: 11 files and 6 folders in all, 5 files and 3 folders
    // directly under the root, 3 files and 1 folder directly in sub.d. Adding an entry here means
    // updating the summary, count and file limit texts.
    return makeFile(root + "/a.tar.gz") && makeFile(root + "/README") && makeFile(root + "/.profile")
        && makeFile(root + QStringLiteral("/資料 2.docx")) && makeFile(root + "/line\nbreak.txt")
        && makeDir(root + "/sub.d/deeper/deepest") && makeFile(root + "/sub.d/b.txt")
        && makeFile(root + "/sub.d/deeper/c.txt") && makeFile(root + "/sub.d/deeper/deepest/d")
        && makeDir(root + "/node_modules/pkg") && makeFile(root + "/node_modules/pkg/index.js")
        && makeDir(root + QStringLiteral("/フォルダー")) && makeFile(root + QStringLiteral("/sub.d/\U0001D11E clef.txt"))
        && makeRawFile(QFile::encodeName(root) + "/sub.d/caf\xe9.bin");
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. Each test sets up a fresh window and runs the command with matching options,
// then compares the two results, so a row is correct only if its arguments and its window settings
// mean the same thing.
class PrintWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void menuOptions_data();
    void menuOptions();
    void lineOptions_data();
    void lineOptions();
    void leftOutOptions_data();
    void leftOutOptions();
    void orderAndLimits_data();
    void orderAndLimits();

private:
    // Saves text through the real window's "保存" and returns the file's bytes.
    QByteArray windowSaved(TestForm& form, const QString& name);

    // Listed by all the tests but leftOutOptions and not changed between them, so the rows can run
    // in any order.
    QTemporaryDir tree_;
    // Kept apart from tree_ because a file saved into the listed tree would show up in the next
    // listing and break the expected texts.
    QTemporaryDir out_;
};

void PrintWindowTest::initTestCase()
{
    // Checked first since both paths are used without further checks later. A failure in
    // initTestCase makes Qt Test skip the test functions, so none of them runs on a half-built
    // tree.
    QVERIFY(tree_.isValid() && out_.isValid());
    QVERIFY(makeOptionsTree(tree_.path()));
}

// Runs before the members are destroyed, so the file is already gone when tree_'s destructor
// removes the directory recursively.
void PrintWindowTest::cleanupTestCase()
{
    // Qt cannot name a file whose name is not UTF-8, so it could not remove it.
    ::unlink((QFile::encodeName(tree_.path()) + "/sub.d/caf\xe9.bin").constData());
}

// Call it after a listing has finished, as it saves what the window holds at that moment. The name
// is joined to out_ as it is, so it must not contain a slash, and it should differ between rows so
// that one row cannot read back the file of another.
QByteArray PrintWindowTest::windowSaved(TestForm& form, const QString& name)
{
    const QString path = out_.path() + '/' + name;
    // Set before the click, because the file is read as soon as the click returns.
    form.saveAnswer = path;
    clickButton(form.Button3);
    return readFile(path);
}

void PrintWindowTest::sameAsTheWindow_data()
{
    // The first column goes to the command; the other four are the window settings that should
    // give the same listing. Values in each row must follow this order and these exact types, as
    // QFETCH looks them up by name and type.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("tab");
    QTest::addColumn<QString>("spinText");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("foldersOnly");

    // No arguments at all must equal tabs, extensions stripped and files shown, so this row ties
    // the command's defaults to the window's.
    QTest::newRow("defaults") << QStringList{} << true << "4" << true << false;
    QTest::newRow("--tab") << QStringList{"--tab"} << true << "4" << true << false;
    QTest::newRow("--spaces 4") << QStringList{"--spaces", "4"} << false << "4" << true << false;
    QTest::newRow("--spaces=0") << QStringList{"--spaces=0"} << false << "0" << true << false;
    // The value is a separate argument starting with a dash, so this also checks that it is read
    // as the number for --spaces and not as another option. The next row gives a negative number
    // in the = form.
    QTest::newRow("--spaces -1: no indent") << QStringList{"--spaces", "-1"} << false << "-1" << true << false;
    QTest::newRow("--spaces -7: no indent") << QStringList{"--spaces=-7"} << false << "-7" << true << false;
    QTest::newRow("--keep-extensions") << QStringList{"--keep-extensions"} << true << "4" << false << false;
    QTest::newRow("--folders-only") << QStringList{"--folders-only"} << true << "4" << true << true;
    QTest::newRow("--folders-only --spaces 2")
        << QStringList{"--folders-only", "--spaces", "2"} << false << "2" << true << true;
    // --spaces 1 comes first and --tab last, so tab is true. The window still gets "1" in its spin
    // box, which must have no effect while tabs are chosen.
    QTest::newRow("all of them, the last indent wins")
        << QStringList{"--spaces", "1", "--keep-extensions", "--folders-only", "--tab"} << true << "1" << false
        << true;
    // The window's order is not touched in this test, so its starting order has to be the same as
    // --sort=none.
    QTest::newRow("--sort=none is the enumeration")
        << QStringList{"--sort=none", "--spaces", "3"} << false << "3" << true << false;
}

void PrintWindowTest::sameAsTheWindow()
{
    QFETCH(QStringList, args);
    QFETCH(bool, tab);
    QFETCH(QString, spinText);
    QFETCH(bool, strip);
    QFETCH(bool, foldersOnly);
    const QString root = tree_.path();

    // A new form for each row, so no setting carries over from the row before.
    TestForm form;
    form.show();
    // Only the spaces case needs a click; the rows with tab set rely on a new form starting with
    // tabs.
    if (!tab)
        form.RadioButton2->click();
    // Set as text, the way a user types it, so that "-1" and "-7" reach the window unchanged.
    form.SpinEdit1->setText(spinText);
    form.CheckBox1->setChecked(strip);
    form.DirOnly->setChecked(foldersOnly);
    QVERIFY(listAndWait(form, root));
    const QByteArray box = QByteArray::fromStdString(memoBytes(form));
    // The row's tag serves as the file name. A slash in a tag would point into a folder that does
    // not exist, hence the replacement.
    const QByteArray saved = windowSaved(form, QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    // Two bytes would be the byte order mark alone, so this rules out a match between two files
    // without text.
    QVERIFY(saved.size() > 2);

    // --print is given explicitly here; the other tests leave it out and expect the same output on
    // stdout.
    const PrintRun printed = runPrint(args + QStringList{"--print", root});
    QVERIFY(printed.finished && !printed.crashed);
    QCOMPARE(printed.err, QByteArray());
    QCOMPARE(printed.exitCode, 0);
    // Compared as text first because a mismatch is easier to read that way. The byte comparison
    // after it is the strict one: decoding turns any invalid byte into U+FFFD, so different bytes
    // could still give equal texts.
    QCOMPARE(QString::fromUtf8(printed.out), QString::fromUtf8(box));
    QCOMPARE(printed.out, box);

    // Hashing the joined arguments gives each row its own file name without characters that matter
    // in a path. The name is used only within this run.
    const QString file = out_.path() + "/cli-" + QString::number(qHash(args.join('|')));
    const PrintRun toFile = runPrint(args + QStringList{"-o", file, root});
    QVERIFY(toFile.finished && !toFile.crashed);
    QCOMPARE(toFile.err, QByteArray());
    QCOMPARE(toFile.exitCode, 0);
    // With -o the text goes to the file alone, so stdout must stay empty.
    QCOMPARE(toFile.out, QByteArray());
    // The saved files are UTF-16 and full of zero bytes; as spaced hex pairs a mismatch can be
    // read in the test log.
    QCOMPARE(readFile(file).toHex(' '), saved.toHex(' '));
}

// Options the window takes from its menu bar: the command line's text is
// checked line by line, and against the real window listing with the same
// options; its -o file against the window's save.
void PrintWindowTest::menuOptions_data()
{
    // The expected body leaves out the root line and the empty piece after the last line break,
    // which menuOptions checks separately.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("excludeLine");
    QTest::addColumn<uint>("maxDepth");
    QTest::addColumn<QStringList>("expected"); // the body, indented with tabs

    // Depth counts from the root's own entries, so 1 keeps just these three. Extensions are
    // stripped in this row, yet sub.d stays whole: stripping applies to files and not to folders.
    QTest::newRow("--max-depth 1")
        << QStringList{"--max-depth", "1", "--folders-only", "--sort=name"} << true << true << true
        << QString() << 1u << QStringList{"\tnode_modules", "\tsub.d", QStringLiteral("\tフォルダー")};
    // One level more brings in pkg and deeper, while deepest, at level 3, is still cut off.
    QTest::newRow("--max-depth 2")
        << QStringList{"--max-depth=2", "--folders-only", "--sort=name"} << true << true << true
        << QString() << 2u
        << QStringList{"\tnode_modules", "\t\tpkg", "\tsub.d", "\t\tdeeper", QStringLiteral("\tフォルダー")};
    QTest::newRow("--max-depth 0: no limit")
        << QStringList{"--max-depth", "0", "--folders-only", "--sort=name"} << true << true << true
        << QString() << 0u
        << QStringList{"\tnode_modules", "\t\tpkg", "\tsub.d", "\t\tdeeper", "\t\t\tdeepest",
                       QStringLiteral("\tフォルダー")};
    // Three --exclude options equal one window line joined with semicolons. Patterns are matched
    // against the full name, before the extension is stripped: b.txt falls to *.txt although it
    // would be shown as b. Only the last extension goes, so a.tar.gz becomes a.tar.
    QTest::newRow("--exclude folder not entered, files by pattern")
        << QStringList{"--exclude", "node_modules", "--exclude=*.txt", "--exclude", ".*", "--sort=name"}
        << true << false << true << "node_modules;*.txt;.*" << 0u
        << QStringList{"\ta.tar", "\tREADME", QStringLiteral("\t資料 2"), "\tsub.d",
                       QStringLiteral("\t\tcaf\uFFFD"), "\t\tdeeper", "\t\t\tdeepest", "\t\t\t\td",
                       QStringLiteral("\tフォルダー")};
    // Files come before folders, and the name order ignores case, which puts line before README.
    // The line break in a name is shown as U+240A, so each entry stays on one line and splitting
    // the output at line breaks remains valid.
    QTest::newRow("--sort=name, extensions kept")
        << QStringList{"--sort=name", "--keep-extensions", "--max-depth=1"} << false << false
        << true << QString() << 1u
        << QStringList{"\t.profile", "\ta.tar.gz", QStringLiteral("\tline\u240Abreak.txt"), "\tREADME",
                       QStringLiteral("\t資料 2.docx"), "\tnode_modules", "\tsub.d", QStringLiteral("\tフォルダー")};
}

void PrintWindowTest::menuOptions()
{
    QFETCH(QStringList, args);
    QFETCH(bool, strip);
    QFETCH(bool, foldersOnly);
    QFETCH(bool, byName);
    QFETCH(QString, excludeLine);
    QFETCH(uint, maxDepth);
    QFETCH(QStringList, expected);
    const QString root = tree_.path();

    const PrintRun printed = runPrint(args + QStringList{root});
    QVERIFY(printed.finished && !printed.crashed);
    QCOMPARE(printed.err, QByteArray());
    QCOMPARE(printed.exitCode, 0);
    // The output ends with a line break, so split() leaves an empty last piece. With --max-depth 1
    // that makes 5 pieces: the root, three folders and the empty one; mid(1, 3) then gives the
    // body.
    const QStringList lines = QString::fromUtf8(printed.out).split('\n');
    QCOMPARE(lines.first(), root);
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines.mid(1, lines.size() - 2), expected);

    TestForm form;
    form.show();
    form.CheckBox1->setChecked(strip);
    form.DirOnly->setChecked(foldersOnly);
    // A reference to the form's own options, so the setters below affect the listing that follows.
    // They must come before listAndWait.
    WindowOptions& options = form.options();
    options.setOrder(byName ? listing::NameOrder::Natural : listing::NameOrder::Enumeration);
    options.setExcludeLine(excludeLine);
    options.setMaxDepth(maxDepth);
    QVERIFY(listAndWait(form, root));
    // The command's text was checked against the expected lines above, so equality here proves the
    // window right as well.
    QCOMPARE(QString::fromStdString(memoBytes(form)), QString::fromUtf8(printed.out));
    const QByteArray saved = windowSaved(form, "menu-" + QString::number(qHash(args.join('|'))));

    // The same file for each row, so from the second row on -o must replace an existing file
    // completely; leftover bytes from a longer listing would fail the comparison.
    const QString file = out_.path() + "/cli-menu";
    const PrintRun toFile = runPrint(args + QStringList{"-o", file, root});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(toFile.err, QByteArray());
    QCOMPARE(readFile(file).toHex(' '), saved.toHex(' '));
}

// What a line shows besides the name, set in the window through its 表示
// menu: the command line's text is the box's, its -o file the window's
// save, and the saved file read back is the box's text again.
void PrintWindowTest::lineOptions_data()
{
    // The items are QAction object names, looked up in the window's menu, and must have the same
    // effect as the arguments. The two check boxes have no column; lineOptions derives them from
    // the arguments.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("items"); // 表示 menu items triggered
    QTest::addColumn<QStringList>("shown"); // texts the listing must hold

    QTest::newRow("--mark-folders") << QStringList{"--mark-folders"} << QStringList{"markFoldersAction"}
                                    << QStringList{"\tsub.d/\n", "\t\tdeeper/\n"};
    QTest::newRow("--tree-lines") << QStringList{"--tree-lines", "--sort=name"}
                                  << QStringList{"treeLinesAction", "nameOrderAction"}
                                  << QStringList{QStringLiteral("└── フォルダー\n"), QStringLiteral("│   ├── ")};
    // Columns are separated by tabs: name, size, date. A folder has an empty size, hence two tabs
    // in a row after sub.d. The date itself varies from run to run and is left out of the text.
    QTest::newRow("--size --date") << QStringList{"--size", "--date"} << QStringList{"bytesSizeAction", "dateAction"}
                                   << QStringList{"\tREADME\t0\t", "\tsub.d\t\t"};
    QTest::newRow("--size=short --folders-only")
        << QStringList{"--size=short", "--folders-only"} << QStringList{"shortSizeAction"}
        << QStringList{"\tsub.d\t\n"};
    // Only direct entries are counted: sub.d holds b.txt, the clef file and the caf file plus the
    // folder deeper. With everything below it there would be 5 files and 2 folders.
    QTest::newRow("--counts") << QStringList{"--counts"} << QStringList{"countsAction"}
                              << QStringList{QStringLiteral("\tsub.d (ファイル 3、フォルダー 1)\n")};
    // The totals cover the whole tree without the root itself, and the files are empty, so the
    // size adds up to 0.
    QTest::newRow("--summary --size")
        << QStringList{"--summary", "--size"} << QStringList{"summaryAction", "bytesSizeAction"}
        << QStringList{QStringLiteral("\nフォルダー 6、ファイル 11、合計 0\n")};
    // Sizes appear here without --size. Just the label of the total is checked, not its number.
    QTest::newRow("--du --summary")
        << QStringList{"--du", "--summary"} << QStringList{"apparentTotalsAction", "summaryAction"}
        << QStringList{"\tREADME\t0\n", QStringLiteral("、合計 ")};
    QTest::newRow("--du=disk --size=short")
        << QStringList{"--du=disk", "--size=short"} << QStringList{"diskTotalsAction", "shortSizeAction"}
        << QStringList{"\tREADME\t0 B\n"};
    // "include:LINE" sets 含める…'s line.
    QTest::newRow("--include, tree lines")
        << QStringList{"--include", "*.txt;d", "--tree-lines", "--sort=name"}
        << QStringList{"include:*.txt;d", "treeLinesAction", "nameOrderAction"}
        << QStringList{QStringLiteral("├── line␊break\n└── sub.d\n"), QStringLiteral("        └── d\n")};
    // Fixes the order on a line when all parts are on: branch, name, folder mark, counts, then the
    // size and date columns.
    QTest::newRow("everything")
        << QStringList{"--mark-folders", "--tree-lines", "--size=short", "--date", "--counts", "--summary",
                       "--sort=name", "--keep-extensions"}
        << QStringList{"markFoldersAction", "treeLinesAction", "shortSizeAction", "dateAction", "countsAction",
                       "summaryAction", "nameOrderAction"}
        << QStringList{QStringLiteral("├── sub.d/ (ファイル 3、フォルダー 1)\t\t"), QStringLiteral("\t0 B\t"),
                       QStringLiteral("\nフォルダー 6、ファイル 11、合計 0 B\n")};
}

void PrintWindowTest::lineOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, items);
    QFETCH(QStringList, shown);
    const QString root = tree_.path();

    TestForm form;
    form.show();
    // Derived from the arguments by exact text, so a row has to spell these two options exactly
    // this way for the window to follow.
    form.CheckBox1->setChecked(!args.contains("--keep-extensions"));
    form.DirOnly->setChecked(args.contains("--folders-only"));
    for (const QString& item : items) {
        if (item.startsWith("include:")) {
            // 8 is the length of "include:", so "include:*.txt;d" leaves "*.txt;d".
            form.options().setIncludeLine(item.mid(8));
            continue;
        }
        auto* action = form.MainMenu1->findChild<QAction*>(item);
        // An item name that is not in the menu fails the row with that name, instead of
        // dereferencing a null pointer on the next line.
        QVERIFY2(action, qPrintable(item));
        action->trigger();
    }
    QVERIFY(listAndWait(form, root));
    const QByteArray box = QByteArray::fromStdString(memoBytes(form));
    // Without these texts a row would still pass if window and command both ignored an option in
    // the same way.
    for (const QString& text : shown)
        QVERIFY2(QString::fromUtf8(box).contains(text), qPrintable(text));
    const QByteArray saved = windowSaved(form, "lines-" + QString::number(qHash(args.join('|'))));

    const PrintRun printed = runPrint(args + QStringList{root});
    QVERIFY(printed.finished && !printed.crashed);
    QCOMPARE(printed.err, QByteArray());
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(QString::fromUtf8(printed.out), QString::fromUtf8(box));

    const QString file = out_.path() + "/cli-lines";
    const PrintRun toFile = runPrint(args + QStringList{"-o", file, root});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(readFile(file).toHex(' '), saved.toHex(' '));

    // Read back: BOM, UTF-16LE, CR LF, and the box's text again.
    QVERIFY(saved.startsWith("\xff\xfe"));
    // Skips the two bytes of the byte order mark and counts in 16-bit units: a file of 10 bytes
    // holds 4 units of text.
    const QString reloaded = QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData() + 2),
                                                (saved.size() - 2) / 2);
    // Has to come before the replacement below, which would hide a line feed without a carriage
    // return before it.
    QVERIFY(!reloaded.contains(QRegularExpression("[^\r]\n")));
    // replace() changes the string in place and reloaded is const, so it works on a copy.
    QCOMPARE(QString(reloaded).replace("\r\n", "\n"), QString::fromUtf8(box));
}

// What is left out besides the names as given (--ignore-case, --no-hidden,
// --gitignore), set in the window through the exclusion dialog's check box
// and the 表示 menu, over a tree with hidden entries and ignore files.
void PrintWindowTest::leftOutOptions_data()
{
    // As in the other tables, the arguments come first and the window settings after them;
    // ignoreCase is set explicitly in the dialog for each row, including those whose arguments do
    // not mention case.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("items");     // 表示 menu items triggered
    QTest::addColumn<QString>("excludeLine");   // typed into 除外…
    QTest::addColumn<bool>("ignoreCase");       // its 大文字と小文字を区別しない
    QTest::addColumn<QStringList>("expected");  // the body, indented with tabs

    const bool byDefault = listing::kIgnoreCaseByDefault;
    QTest::newRow("--exclude, case as the system's")
        << QStringList{"--sort=name", "--exclude=*.TXT"} << QStringList{"nameOrderAction"} << "*.TXT" << byDefault
        << QStringList{"	.gitignore", "	.hidden", "	keep.log", "	notes.txt", "	x.log", "	.git", "		config",
                       "	src", "		.gitignore", "		main.c", "		main.o"};
    // Now *.TXT also matches notes.txt, the one name missing compared with the case-sensitive row
    // below.
    QTest::newRow("--ignore-case --exclude")
        << QStringList{"--sort=name", "--ignore-case", "--exclude=*.TXT"} << QStringList{"nameOrderAction"}
        << "*.TXT" << true
        << QStringList{"	.gitignore", "	.hidden", "	keep.log", "	x.log", "	.git", "		config", "	src",
                       "		.gitignore", "		main.c", "		main.o"};
    QTest::newRow("--case-sensitive --exclude")
        << QStringList{"--sort=name", "--case-sensitive", "--exclude=*.TXT"} << QStringList{"nameOrderAction"}
        << "*.TXT" << false
        << QStringList{"	.gitignore", "	.hidden", "	keep.log", "	notes.txt", "	x.log", "	.git", "		config",
                       "	src", "		.gitignore", "		main.c", "		main.o"};
    // A hidden folder goes with its contents, so config disappears together with .git, and both
    // .gitignore files go too.
    QTest::newRow("--no-hidden") << QStringList{"--sort=name", "--no-hidden"}
                                 << QStringList{"nameOrderAction", "noHiddenAction"} << QString() << byDefault
                                 << QStringList{"	keep.log", "	notes.txt", "	x.log", "	src", "		main.c",
                                                "		main.o"};
    // The last matching rule decides. keep.log stays because !keep.log follows *.log, while main.o
    // goes because *.o follows !main.o in src. The .git folder is left out as well, but other dot
    // names such as .hidden remain.
    QTest::newRow("--gitignore") << QStringList{"--sort=name", "--gitignore"}
                                 << QStringList{"nameOrderAction", "gitignoreAction"} << QString() << byDefault
                                 << QStringList{"	.gitignore", "	.hidden", "	keep.log", "	notes.txt", "	src",
                                                "		.gitignore", "		main.c"};
    // The .gitignore files are not listed because they are hidden, yet their rules still apply:
    // x.log and main.o are missing. NOTES.* removes notes.txt only because case is ignored.
    QTest::newRow("all three")
        << QStringList{"--sort=name", "--gitignore", "--no-hidden", "--ignore-case", "--exclude=NOTES.*"}
        << QStringList{"nameOrderAction", "gitignoreAction", "noHiddenAction"} << "NOTES.*" << true
        << QStringList{"	keep.log", "	src", "		main.c"};
}

void PrintWindowTest::leftOutOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, items);
    QFETCH(QString, excludeLine);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, expected);
    // A tree of its own, since hidden entries and ignore files in the shared one would change the
    // other tests' expected texts.
    QTemporaryDir tree;
    const QString root = tree.path();
    QVERIFY(makeFile(root + "/.gitignore", "*.log\n!keep.log\n*.o\n") && makeFile(root + "/.hidden")
            && makeFile(root + "/keep.log") && makeFile(root + "/x.log") && makeFile(root + "/notes.txt")
            && makeDir(root + "/.git") && makeFile(root + "/.git/config") && makeDir(root + "/src")
            && makeFile(root + "/src/main.c") && makeFile(root + "/src/main.o")
            && makeFile(root + "/src/.gitignore", "!main.o\n*.o\n"));

    // Extensions are kept in each row so that main.c and main.o can be told apart; the window's
    // check box is cleared below to match.
    const PrintRun printed = runPrint(QStringList{"--keep-extensions"} + args + QStringList{root});
    QVERIFY(printed.finished && !printed.crashed);
    QCOMPARE(printed.err, QByteArray());
    QCOMPARE(printed.exitCode, 0);
    const QStringList lines = QString::fromUtf8(printed.out).split('\n');
    QCOMPARE(lines.first(), root);
    QCOMPARE(lines.mid(1, lines.size() - 2), expected);

    TestForm form;
    form.show();
    form.CheckBox1->setChecked(false);
    for (const QString& item : items) {
        auto* action = form.MainMenu1->findChild<QAction*>(item);
        QVERIFY2(action, qPrintable(item));
        action->trigger();
    }
    // Filled in by the callback and compared after the dialog has closed. A failing QCOMPARE
    // inside the lambda would return from the lambda alone and leave the modal dialog open. If the
    // check box is not found, the text stays empty and the comparison fails.
    QString boxText;
    // Triggering the action opens a modal dialog, so the answer has to be passed along with the
    // trigger instead of following it.
    QVERIFY(answerModal<QInputDialog>([&] { form.MainMenu1->excludesAction->trigger(); },
                                      [&](QInputDialog* dialog) {
                                          if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("ignoreCaseBox"))) {
                                              boxText = box->text();
                                              box->setChecked(ignoreCase);
                                          }
                                          dialog->setTextValue(excludeLine);
                                          dialog->accept();
                                      }));
    QCOMPARE(boxText, QStringLiteral("大文字と小文字を区別しない"));
    // Confirms that the dialog's choice reached the options before the listing is made, which
    // separates a dialog fault from a listing fault.
    QCOMPARE(form.options().listingOptions().ignoreCase, ignoreCase);
    QVERIFY(listAndWait(form, root));
    QCOMPARE(QString::fromStdString(memoBytes(form)), QString::fromUtf8(printed.out));
}

// The order, folders first, the file limit and the date's form, set through
// 表示's items (the limit through its dialog): the command line's text is
// the box's, its -o file the window's save.
void PrintWindowTest::orderAndLimits_data()
{
    // Dates and orders by date depend on when the tree was made, so some rows give few or no texts
    // to look for and rely on the comparison of window and command.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("items"); // 表示 menu items triggered
    QTest::addColumn<QString>("excludeLine");
    QTest::addColumn<int>("fileLimit"); // typed into 項目数の上限…, 0: not opened
    QTest::addColumn<QStringList>("shown"); // texts the listing must hold

    // The files are all empty, so size alone cannot separate them. The text checks folders first:
    // deepest and its contents come before c, while other rows put files ahead of folders.
    QTest::newRow("--sort=size --reverse --folders-first")
        << QStringList{"--sort=size", "--reverse", "--folders-first"}
        << QStringList{"sizeOrderAction", "reverseAction", "foldersFirstAction"} << QString() << 0
        << QStringList{"\t\t\tdeepest\n\t\t\t\td\n\t\t\tc\n"};
    QTest::newRow("--sort=date --tree-lines --size")
        << QStringList{"--sort=date", "--tree-lines", "--size"}
        << QStringList{"dateOrderAction", "treeLinesAction", "bytesSizeAction"} << QString() << 0
        << QStringList{QStringLiteral("└── ")};
    // The limit counts what remains after exclusion, folders included. The root keeps 2 entries
    // and is listed; sub.d has 4 (three files and deeper), more than 3, so a single line with the
    // count replaces them.
    QTest::newRow("--file-limit=3 after exclusions")
        << QStringList{"--file-limit=3", "--sort=name", "--exclude", "node_modules;.*;*.gz;*.docx;line*;README"}
        << QStringList{"nameOrderAction"} << "node_modules;.*;*.gz;*.docx;line*;README" << 3
        << QStringList{QStringLiteral("\tsub.d\n\t\t…（4 件、省略）\n\tフォルダー\n")};
    // Without exclusions the root's 5 files and 3 folders make 8 entries, over the limit, so the
    // whole body shrinks to one line.
    QTest::newRow("--file-limit 3: the root too")
        << QStringList{"--file-limit", "3"} << QStringList{} << QString() << 3
        << QStringList{QStringLiteral("\n\t…（8 件、省略）\n")};
    QTest::newRow("--date --time-style=second")
        << QStringList{"--date", "--time-style=second", "--sort=name"}
        << QStringList{"dateAction", "secondTimeAction", "nameOrderAction"} << QString() << 0 << QStringList{};
    QTest::newRow("--date --time-style=iso")
        << QStringList{"--date", "--time-style", "iso"} << QStringList{"dateAction", "isoTimeAction"} << QString()
        << 0 << QStringList{};
}

void PrintWindowTest::orderAndLimits()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, items);
    QFETCH(QString, excludeLine);
    QFETCH(int, fileLimit);
    QFETCH(QStringList, shown);
    const QString root = tree_.path();

    TestForm form;
    form.show();
    for (const QString& item : items) {
        auto* action = form.MainMenu1->findChild<QAction*>(item);
        QVERIFY2(action, qPrintable(item));
        action->trigger();
    }
    // Set directly on the options, as leftOutOptions already goes through the exclusion dialog.
    form.options().setExcludeLine(excludeLine);
    // 0 means that the dialog is not opened, which leaves the window at its own default limit.
    if (fileLimit > 0) {
        QVERIFY(answerModal<QInputDialog>([&] { form.MainMenu1->fileLimitAction->trigger(); },
                                          [&](QInputDialog* dialog) {
                                              dialog->setIntValue(fileLimit);
                                              dialog->accept();
                                          }));
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(form.options().fileLimit(), unsigned(fileLimit));
    }
    QVERIFY(listAndWait(form, root));
    const QByteArray box = QByteArray::fromStdString(memoBytes(form));
    // The whole box is added to the message, since a missing text says little without the listing
    // it was expected in.
    for (const QString& text : shown)
        QVERIFY2(QString::fromUtf8(box).contains(text), qPrintable(text + "\n in \n" + QString::fromUtf8(box)));
    const QByteArray saved = windowSaved(form, "order-" + QString::number(qHash(args.join('|'))));

    const PrintRun printed = runPrint(args + QStringList{root});
    QVERIFY(printed.finished && !printed.crashed);
    QCOMPARE(printed.err, QByteArray());
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(QString::fromUtf8(printed.out), QString::fromUtf8(box));

    // Shared by the rows like the fixed names in the tests above, so -o is also checked for
    // overwriting.
    const QString file = out_.path() + "/cli-order";
    const PrintRun toFile = runPrint(args + QStringList{"-o", file, root});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(readFile(file).toHex(' '), saved.toHex(' '));
}

// Supplies the program's main for this test class. The .moc file is included after it because a
// Q_OBJECT class defined in a .cpp file needs moc's output compiled where the class definition is
// visible.
RAMULET_WINDOW_TEST_MAIN(PrintWindowTest, noPreparation)
#include "tst_print_window.moc"
