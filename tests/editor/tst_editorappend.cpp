// Appending to the editor while its user works in it: where the text goes,
// what happens to the caret, the selection and the view, and the undo
// history around appended text.

#include "EditorTestSupport.h"

#include "EditorAppend.h"

#include <QtTest>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>
#endif

namespace {

// Numeric messages go through here so that the argument types are fixed: plain int literals such
// as 150 become the unsigned long and long that SendScintilla's numeric overload takes, and unused
// arguments are 0.
long sci(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return e->SendScintilla(msg, w, l);
}

// Replacing the text is itself an edit, so the undo history is emptied afterwards; a later undo
// then reaches only what the test did. The text goes in as a C string and ends at its first zero
// byte.
void setText(QsciScintilla* e, const std::string& text)
{
    e->SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.c_str());
    sci(e, QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

// Each line starts with its own number, so a lost, doubled or moved line changes the bytes
// compared: manyLines(2, 3, 'x') gives "0xxx\n1xxx\n". The text ends with a break, so the editor
// counts one more, empty line.
std::string manyLines(int count, int width, char fill)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.append(std::to_string(i));
        text.append(std::size_t(width), fill);
        text.push_back('\n');
    }
    return text;
}

} // namespace

// Each test builds its own editor and appender, so no state passes between them and their order
// does not matter. A slot ending in _data fills the table for the test of the same name, which
// runs once per row.
class TestEditorAppend : public QObject {
    Q_OBJECT

private slots:
    void placementAndCaret_data();
    void placementAndCaret();
    void view_data();
    void view();
    void undoAroundAppends_data();
    void undoAroundAppends();
    void appendedTextIsNotUndone();
    void clearStartsAfresh();
    void releasingSpareRoomKeepsTheText_data();
    void releasingSpareRoomKeepsTheText();
    void roomGrownAheadStaysUnwritten();
};

void TestEditorAppend::placementAndCaret_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret"); // -1: the end
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("follows");

    QTest::newRow("empty") << "" << -1 << -1 << "L1\nL2\n" << true;
    QTest::newRow("ends with a break, caret at end") << "a\n" << -1 << -1 << "a\nL1\nL2\n" << true;
    // An unfinished last line is closed before the first appended line, so "L1" never joins "xy".
    // The caret goes from 4, the old end, to 11, the new one.
    QTest::newRow("typed at the end, caret there") << "a\nxy" << -1 << -1 << "a\nxy\nL1\nL2\n" << true;
    QTest::newRow("typed at the end, caret inside") << "a\nxy" << 1 << 1 << "a\nxy\nL1\nL2\n" << false;
    QTest::newRow("caret inside") << "a\nb\n" << 1 << 1 << "a\nb\nL1\nL2\n" << false;
    QTest::newRow("caret at start") << "a\nb\n" << 0 << 0 << "a\nb\nL1\nL2\n" << false;
    // The caret is at the end here, but the anchor is not: following needs both there, otherwise
    // the user's selection would be lost or stretched over the new lines.
    QTest::newRow("selection up to the end") << "a\nb\n" << 1 << -1 << "a\nb\nL1\nL2\n" << false;
    QTest::newRow("selection from the end back") << "a\nb\n" << -1 << 1 << "a\nb\nL1\nL2\n" << false;
    QTest::newRow("whole text selected") << "a\nb" << 0 << -1 << "a\nb\nL1\nL2\n" << false;
}

void TestEditorAppend::placementAndCaret()
{
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(bool, follows);

    auto e = makeListingEditor();
    // The appender gets a raw pointer to the editor. Declared after it, the appender is destroyed
    // first.
    EditorAppend appender(e.get());
    setText(e.get(), before.toStdString());
    // Taken before the appends, because -1 in the table means the old end. It is resolved here
    // since SCI_SETSEL gives negative positions meanings of its own.
    const long end = editorLength(e.get());
    const long a = anchor < 0 ? end : anchor;
    const long c = caret < 0 ? end : caret;
    sci(e.get(), QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(a), c);

    // Two appends, not one: the second must add no further break, and must still find the caret at
    // the end if the first one moved it there.
    appender.append("L1\n");
    appender.append("L2\n");

    QCOMPARE(QString::fromStdString(editorBytes(e.get())), after);
    const long newEnd = editorLength(e.get());
    if (follows) {
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCURRENTPOS), newEnd);
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETANCHOR), newEnd);
    } else {
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCURRENTPOS), c);
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETANCHOR), a);
    }
}

void TestEditorAppend::view_data()
{
    QTest::addColumn<bool>("caretAtEnd");
    QTest::newRow("caret inside: the view stays") << false;
    QTest::newRow("caret at the end: the view follows") << true;
}

void TestEditorAppend::view()
{
    QFETCH(bool, caretAtEnd);
    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    // Lines of over 300 characters in a box 400 pixels wide leave room to scroll sideways as well
    // as down.
    setText(e.get(), manyLines(400, 300, 'x'));
    QTest::qWait(20);

    long caret;
    if (caretAtEnd) {
        sci(e.get(), QsciScintillaBase::SCI_DOCUMENTEND);
        caret = editorLength(e.get());
    } else {
        // The caret is placed first, since SCI_GOTOPOS scrolls to show it; the view is then set by
        // hand. In the other order the jump could undo the chosen scroll position.
        caret = sci(e.get(), QsciScintillaBase::SCI_POSITIONFROMLINE, 150) + 120;
        sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
        sci(e.get(), QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 140);
        sci(e.get(), QsciScintillaBase::SCI_SETXOFFSET, 300);
    }
    QTest::qWait(20);
    const long firstLine = sci(e.get(), QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long xOffset = sci(e.get(), QsciScintillaBase::SCI_GETXOFFSET);

    for (int i = 0; i < 5; ++i) {
        appender.append(manyLines(100, 10, 'y'));
        QTest::qWait(5);
    }

    const long lineCount = sci(e.get(), QsciScintillaBase::SCI_GETLINECOUNT);
    // 400 lines and five batches of 100 make 900 breaks, and the empty line after the last break
    // is the 901st.
    QCOMPARE(lineCount, 901L);
    if (caretAtEnd) {
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCURRENTPOS), editorLength(e.get()));
        const long first = sci(e.get(), QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        const long onScreen = sci(e.get(), QsciScintillaBase::SCI_LINESONSCREEN);
        QVERIFY2(first > firstLine, "the view did not follow the end");
        // One line of slack: the empty last line may lie just below the view.
        QVERIFY(first + onScreen >= lineCount - 1);
    } else {
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCURRENTPOS), caret);
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), firstLine);
        QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETXOFFSET), xOffset);
        // These two prove that the set-up took effect. Had the scrolling been ignored, the
        // comparisons above would pass with 0 on both sides.
        QCOMPARE(firstLine, 140L);
        QCOMPARE(xOffset, 300L);
    }
}

void TestEditorAppend::undoAroundAppends_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret"); // -1: the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterUndo");
    QTest::addColumn<QString>("afterRedo");

    QTest::newRow("typed inside") << "r\na\nb\n" << 2 << "XY" << "r\na\nb\nL1\nL2\n" << "r\nXYa\nb\nL1\nL2\n";
    // The break that closed "XY" belongs to the append, not to the typing. Undo takes "XY" away
    // and leaves that break, hence the empty line before "L1".
    QTest::newRow("typed at the end") << "r\na\n" << -1 << "XY" << "r\na\n\nL1\nL2\n" << "r\na\nXY\nL1\nL2\n";
    // From position 3 the first backspace removes "a" and the second the break before it, which
    // leaves "r\nb\n".
    QTest::newRow("deleted inside") << "r\na\nb\n" << 3 << "\b\b" << "r\na\nb\nL1\nL2\n" << "r\nb\nL1\nL2\n";
}

// The user's own edits stay undoable and redoable when lines arrive after
// them; undoing never takes away appended lines.
void TestEditorAppend::undoAroundAppends()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, afterUndo);
    QFETCH(QString, afterRedo);

    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    e->setFocus();
    setText(e.get(), before.toStdString());
    const long at = caret < 0 ? editorLength(e.get()) : caret;
    sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
    for (QChar ch : typed) {
        // In the table "\b" stands for the Backspace key, which has to be pressed as a key and not
        // typed as text.
        if (ch == '\b')
            QTest::keyClick(e.get(), Qt::Key_Backspace);
        else
            QTest::keyClicks(e.get(), QString(ch));
    }
    // The caret is moved away so that the appends do not follow the end.
    sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, 0);
    appender.append("L1\n");
    appender.append("L2\n");

    // A single undo must take back the whole typed run. Nothing may be left to undo after it,
    // which shows that the appends added no step of their own.
    e->undo();
    QCOMPARE(QString::fromStdString(editorBytes(e.get())), afterUndo);
    QVERIFY(!e->isUndoAvailable());
    e->redo();
    QCOMPARE(QString::fromStdString(editorBytes(e.get())), afterRedo);
}

void TestEditorAppend::appendedTextIsNotUndone()
{
    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    appender.append("root\n");
    appender.append("\ta\n\tb\n");
    QVERIFY(!e->isUndoAvailable());
    e->undo();
    QCOMPARE(editorBytes(e.get()), std::string("root\n\ta\n\tb\n"));
}

void TestEditorAppend::clearStartsAfresh()
{
    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    e->setFocus();
    appender.append(manyLines(1000, 50, 'z'));
    sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, 5);
    QTest::keyClicks(e.get(), "typed");
    QVERIFY(e->isUndoAvailable());

    appender.clear();
    QCOMPARE(editorLength(e.get()), 0L);
    QVERIFY(!e->isUndoAvailable());

    // The editor's document settings carry over to the emptied box.
    QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCODEPAGE), long(QsciScintillaBase::SC_CP_UTF8));
    QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETEOLMODE), long(QsciScintillaBase::SC_EOL_LF));

    appender.append("root\n");
    appender.append("\tx\n");
    QCOMPARE(editorBytes(e.get()), std::string("root\n\tx\n"));
    // Emptying puts the caret at 0, which is also the end, so it follows the appended lines.
    QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETCURRENTPOS), editorLength(e.get()));

    // Typing (Enter included) and undoing still work in the new document.
    sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, 4);
    // Position 4 is just before the break of "root". Enter adds a lone LF there, which relies on
    // the line end mode checked above.
    QTest::keyClicks(e.get(), "ab");
    QTest::keyClick(e.get(), Qt::Key_Return);
    QCOMPARE(editorBytes(e.get()), std::string("rootab\n\n\tx\n"));
    // One undo for the Enter and one for "ab".
    e->undo();
    e->undo();
    QCOMPARE(editorBytes(e.get()), std::string("root\n\tx\n"));

    // Emptying again lets go of this document as well.
    appender.clear();
    QCOMPARE(editorLength(e.get()), 0L);
}

void TestEditorAppend::releasingSpareRoomKeepsTheText_data()
{
    QTest::addColumn<bool>("editedInside");
    QTest::newRow("as a listing leaves it") << false;
    QTest::newRow("after an edit near the top") << true;
}

// The room grown ahead of the text is handed back when a listing ends; the
// text, later appends into that room and growth past it, and typing, stay
// as they would be.
void TestEditorAppend::releasingSpareRoomKeepsTheText()
{
    QFETCH(bool, editedInside);
    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    e->setFocus();
    appender.clear();
    std::string expected = manyLines(40000, 60, 'q');
    appender.append(expected);
    if (editedInside) {
        sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, 3);
        QTest::keyClicks(e.get(), "ed");
        expected.insert(3, "ed");
    }
    appender.releaseSpareMemory();
    QCOMPARE(editorBytes(e.get()), expected);

    const std::string more = manyLines(30000, 70, 'w');
    appender.append(more);
    expected += more;
    appender.releaseSpareMemory();
    QCOMPARE(editorBytes(e.get()), expected);

    const long end = editorLength(e.get());
    sci(e.get(), QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(end));
    QTest::keyClicks(e.get(), "tail");
    expected += "tail";
    QCOMPARE(editorBytes(e.get()), expected);
}

// The document grows ahead of a listing without writing the room it adds:
// those pages take no memory until text goes there (a growth that wrote
// zeros over them made the window's peak twice the text and more).
void TestEditorAppend::roomGrownAheadStaysUnwritten()
{
#ifdef __linux__
    auto e = makeListingEditor();
    EditorAppend appender(e.get());
    appender.clear();
    // Past 32 MiB, which makes the document's buffer a mapping of its own
    // whatever the allocator has handed out before: no reused pages.
    std::string expected = manyLines(20000, 60, 'r');
    appender.append(expected);
    // With their numbers and breaks these lines come to 37,408,890 bytes, against 33,554,432 for
    // 32 MiB.
    const std::string large = manyLines(560000, 60, 's');
    appender.append(large);
    expected += large;
    QCOMPARE(editorBytes(e.get()), expected);

    const long length = editorLength(e.get());
    // The gap must be behind the text before any pointer is asked for: to hand out the whole text
    // in one piece, the editor would have to move a gap lying inside it.
    QCOMPARE(sci(e.get(), QsciScintillaBase::SCI_GETGAPPOSITION), length);
    const auto text = static_cast<std::uintptr_t>(
        e->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, length));
    // An empty range at the end of the text starts behind the gap, so this address marks where the
    // spare room stops.
    const auto end = static_cast<std::uintptr_t>(
        e->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(length), 0L));
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only whole pages of the room count: the start is rounded up, because the page holding the
    // last text is in use, and the stop is rounded down. With pages of 4096, a text ending at
    // 10000 and a room ending at 50000 give 12288 to 49152, nine pages. mincore also needs an
    // aligned start.
    const std::uintptr_t first = (text + static_cast<std::uintptr_t>(length) + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    // Without more than 1 MiB of room the share measured below would say little.
    QVERIFY2(last > first + (1u << 20), "the document grew ahead of its text");
    std::vector<unsigned char> resident((last - first) / page);
    QCOMPARE(mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
    std::size_t touched = 0;
    for (unsigned char r : resident)
        touched += r & 1u;
    // A few resident pages are tolerated, fewer than one in sixteen: of 1600 pages at most 99.
    QVERIFY2(touched < resident.size() / 16,
             qPrintable(QStringLiteral("%1 of %2 pages of the room are resident")
                            .arg(touched).arg(resident.size())));
#else
    QSKIP("page residency is asked of Linux only");
#endif
}

QTEST_MAIN(TestEditorAppend)
#include "tst_editorappend.moc"
