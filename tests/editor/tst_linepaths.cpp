// Where a line stands in the tree: the folder that holds its entry and the
// entry's path, over every kind of indent, the root line, lines outside any
// tree, and text edited after the levels were read.

#include "LineIndent.h"
#include "LinePaths.h"
#include "ListingMemo.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace {

// Checks lineIndent() alone on single lines, then LinePaths on a whole text held in an editor
// widget. Box ties the two objects together: paths holds a pointer to memo, so memo is declared
// first, is built first and outlives it. The fixed tables compare one line with a written answer,
// while the editing test compares each line's path with that from a newly built Box, so it needs
// no answers of its own. The indent unit is set before the text, so no line is read under another
// unit.
struct Box {
    ListingMemo memo;
    LinePaths paths{&memo};
    Box(const QString& text, const std::string& unit)
    {
        paths.setIndentUnit(unit);
        memo.setText(text);
    }
};

// Every line's path, read afresh from text alone.
QStringList freshPaths(const QString& text, const std::string& unit)
{
    // A Box of its own has seen no edits, so its answers can serve as the reference for a Box that
    // has.
    Box box(text, unit);
    QStringList out;
    for (long line = 0; line < box.memo.lines(); ++line)
        out << box.paths.pathOf(line).path;
    return out;
}

// Asks the given Box as it stands, so anything it kept from before an edit shows up as a
// difference from freshPaths().
QStringList allPaths(Box& box)
{
    QStringList out;
    for (long line = 0; line < box.memo.lines(); ++line)
        out << box.paths.pathOf(line).path;
    return out;
}

// "├── ", "└── ", "│   "
const QString branch = QStringLiteral("\u251C\u2500\u2500 ");
// Each of these pieces is four characters wide and stands for one level, but takes more bytes than
// characters in UTF-8: 10 for this one, 6 for the rail.
const QString last = QStringLiteral("\u2514\u2500\u2500 ");
const QString rail = QStringLiteral("\u2502   ");

} // namespace

class LinePathsTest : public QObject {
    Q_OBJECT

private slots:
    void indentLevels_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "name" << "\t" << 0 << "name";
        QTest::newRow("tabs") << "\t\tname" << "\t" << 2 << "name";
        QTest::newRow("spaces, unit of three") << "      name" << "   " << 2 << "name";
        // Four spaces make two units of two; the tab after them is not part of the unit, so it
        // stays in the text.
        QTest::newRow("a name starting with a space") << "    \tx" << "  " << 2 << "\tx";
        QTest::newRow("tree, first level") << branch + "a" << "\t" << 1 << "a";
        // A rail, a gap of four spaces and a branch count one level each, so 3, even though the
        // unit given is a tab.
        QTest::newRow("tree, rails and gaps") << rail + "    " + last + "b c" << "\t" << 3 << "b c";
        // The same four spaces count as a gap only when a branch follows; here they belong to the
        // text.
        QTest::newRow("four spaces without a branch") << "    x" << "\t" << 0 << "    x";
        QTest::newRow("no indent unit") << "\tx" << "" << 0 << "\tx";
    }

    void indentLevels()
    {
        QFETCH(QString, line);
        QFETCH(QString, unit);
        QFETCH(int, level);
        QFETCH(QString, text);
        const QByteArray bytes = line.toUtf8();
        const LineIndent indent = lineIndent(std::string_view(bytes.constData(), bytes.size()), unit.toStdString());
        QCOMPARE(int(indent.level), level);
        // textStart counts bytes, so the cut is made in the UTF-8 bytes before decoding. In the
        // row with rails and gaps the text starts at byte 20 (6 + 4 + 10) but at character 12.
        QCOMPARE(QString::fromUtf8(bytes.mid(qsizetype(indent.textStart))), text);
    }

    void pathOfALine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        const QString tabs = "/r\n\ta\n\t\tb.txt\n\tc\n\t\td\n\t\t\te\n\t\tf\n";
        QTest::newRow("tabs, deep") << tabs << "\t" << 5 << "/r/c/d" << "/r/c/d/e";
        QTest::newRow("tabs, back up a level") << tabs << "\t" << 6 << "/r/c" << "/r/c/f";
        QTest::newRow("tabs, first level") << tabs << "\t" << 1 << "/r" << "/r/a";
        QTest::newRow("the root line") << tabs << "\t" << 0 << "/r" << "/r";
        QTest::newRow("the last, empty line") << tabs << "\t" << 7 << "" << "";
        QTest::newRow("spaces") << "/r\n  a\n    b\n  c\n    d e\n" << "  " << 4 << "/r/c" << "/r/c/d e";
        // The same tree as in the tabs rows, drawn with branches; the expected paths are the same
        // although the unit passed is still a tab.
        const QString tree = "/r\n" + branch + "a\n" + rail + last + "b.txt\n" + last + "c\n" + "    " + branch
            + "d\n" + "    " + rail + last + "e\n" + "    " + last + "f\n";
        QTest::newRow("tree lines, deep") << tree << "\t" << 5 << "/r/c/d" << "/r/c/d/e";
        QTest::newRow("tree lines, after a gap") << tree << "\t" << 6 << "/r/c" << "/r/c/f";
        QTest::newRow("tree lines, under a rail") << tree << "\t" << 2 << "/r/a" << "/r/a/b.txt";
        // The root already ends in a separator, so joining must not add a second: /etc, not //etc.
        QTest::newRow("root with a trailing separator") << "/\n\tetc\n\t\thosts" << "\t" << 2 << "/etc"
                                                        << "/etc/hosts";
        QTest::newRow("no indent: no tree") << "/r\na\nb" << "" << 2 << "" << "";
        QTest::newRow("a line above the first indent") << "/r\nloose\n\tx" << "\t" << 1 << "" << "";
        // Text typed during a listing lands on a line of its own without
        // indent: it is no line of the listing and roots nothing below it.
        QTest::newRow("a typed line without indent on the way up")
            << "/r\n\ta\ntyped note\n\t\tb\n\tc" << "\t" << 3 << "/r/a" << "/r/a/b";
        QTest::newRow("a typed line without indent, then the first level")
            << "/r\n\ta\ntyped note\n\t\tb\n\tc" << "\t" << 4 << "/r" << "/r/c";
        QTest::newRow("a blank line on the way up") << "/r\n\ta\n\n\t\tb" << "\t" << 3 << "/r/a" << "/r/a/b";
        QTest::newRow("Japanese and beyond the BMP") << "/r\n\t資料\n\t\t𝒳 メモ" << "\t" << 2 << "/r/資料"
                                                      << "/r/資料/𝒳 メモ";
        QTest::newRow("no root above") << "\tx\n\t\ty" << "\t" << 1 << "" << "";
        QTest::newRow("folder marks") << "/r\n\tdocs/\n\t\tguides/\n\t\t\treadme" << "\t" << 3 << "/r/docs/guides"
                                      << "/r/docs/guides/readme";
        // The columns after a tab and the counts in brackets are no part of a name, neither for
        // the line itself nor for the folder above it.
        QTest::newRow("counts, size and date columns")
            << "/r\n\tdocs (ファイル 1、フォルダー 0)\t\t2026-12-15 10:00\n\t\treadme\t12 KB\t2026-12-15 10:00"
            << "\t" << 2 << "/r/docs" << "/r/docs/readme";
        // With x in place of a number the brackets are part of the name and must stay in the path.
        QTest::newRow("a name like counts, but not counts") << "/r\n\ta (ファイル x、フォルダー 1)\n\t\tb" << "\t" << 2
                                                            << "/r/a (ファイル x、フォルダー 1)"
                                                            << "/r/a (ファイル x、フォルダー 1)/b";
    }

    void pathOfALine()
    {
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(int, line);
        QFETCH(QString, folder);
        QFETCH(QString, path);
        Box box(text, unit.toStdString());
        const LinePath where = box.paths.pathOf(line);
        QCOMPARE(where.folder, folder);
        QCOMPARE(where.path, path);
    }

    void editedLinesAreReadAgain_data()
    {
        QTest::addColumn<int>("position"); // in lines of the text below
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("removedLines");
        QTest::newRow("a folder line inserted above") << 3 << "\tnew\n" << 0;
        QTest::newRow("a folder renamed") << 1 << "\tA2\n" << 1;
        QTest::newRow("lines removed") << 2 << "" << 2;
        // D gives way to a line at level 3, so e, f and g lose their parent and fall to A: e
        // becomes /r/A/e.
        QTest::newRow("indent added to a line") << 4 << "\t\t\tdeeper\n" << 1;
        // One line becomes three, which shifts all later lines by two, and c now stands under y:
        // /r/y/c.
        QTest::newRow("lines split in two") << 2 << "\t\tx\n\ty\n\t\tz\n" << 1;
        QTest::newRow("lines appended at the end") << 8 << "\tH\n\t\ti\n\t\t\tj" << 0;
        QTest::newRow("the last line changed") << 7 << "\t\t\tg2\n" << 1;
    }

    void editedLinesAreReadAgain()
    {
        QFETCH(int, position);
        QFETCH(QString, inserted);
        QFETCH(int, removedLines);
        const QString text = "/r\n\tA\n\t\tb\n\t\tc\n\tD\n\t\te\n\t\t\tf\n\t\tg\n";
        Box box(text, "\t");
        // Every level read before the edit.
        box.paths.readAll();
        QCOMPARE(allPaths(box), freshPaths(text, "\t"));

        const long from = box.memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, position);
        // The start of the first line that stays. With removedLines 0 it equals from, and the
        // replacement is a pure insertion. Both positions are taken before the edit, while the
        // line numbers still fit the old text.
        const long to = box.memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, position + removedLines);
        box.memo.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, from, to);
        const QByteArray bytes = inserted.toUtf8();
        // The length is in UTF-8 bytes, as Scintilla counts.
        box.memo.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, bytes.size(), bytes.constData());
        const QString edited = box.memo.text();
        QCOMPARE(allPaths(box), freshPaths(edited, "\t"));

        // And back again by undo.
        box.memo.undo();
        // A single undo must take back both the removal and the insertion; only with the old text
        // restored does the comparison of paths below mean anything.
        QCOMPARE(box.memo.text(), text);
        QCOMPARE(allPaths(box), freshPaths(text, "\t"));
    }

    void aNewDocumentStartsAfresh()
    {
        Box box("/r\n\ta\n\t\tb", "\t");
        // Reads the old document first, so that there is something that could wrongly be carried
        // over to the new one.
        QCOMPARE(box.paths.pathOf(2).path, QStringLiteral("/r/a/b"));
        // As a new listing does: a fresh document in the box.
        void* fresh = reinterpret_cast<void*>(box.memo.SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT));
        box.memo.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, fresh);
        // Creating the document gave the test a reference and the editor took its own when it was
        // set. Dropping the test's leaves the editor as owner; dropped before the set, the
        // document would be gone.
        box.memo.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, fresh);
        // 12 is the byte length of the text, line breaks and tabs included; it must change with
        // the string.
        box.memo.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 12UL, "/s\n\tx\n\t\ty\n\tz");
        // The same line number as asked before the switch, so an answer kept from the old document
        // would show as /r/a/b.
        QCOMPARE(box.paths.pathOf(2).path, QStringLiteral("/s/x/y"));
        QCOMPARE(box.paths.pathOf(3).path, QStringLiteral("/s/z"));
    }
};

// The text box is a widget and needs a QApplication, so the variant without a GUI will not do
// here.
QTEST_MAIN(LinePathsTest)
#include "tst_linepaths.moc"
