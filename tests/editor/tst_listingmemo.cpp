// The listing text box: plain-text settings, Tab moving the focus, the
// Japanese context menu, input-method answers from the caret's line, undo,
// and the plain accessible interface.

#include "WindowTest.h"

#include "ListingMemo.h"
#include "SkyStyle.h"
#include "Unit1.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

namespace {

// Handed by name to RAMULET_WINDOW_TEST_MAIN at the end of the file; it styles the whole
// application, not one form.
void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// For messages that need at most wParam; lParam keeps its default. Messages that pass a buffer or
// a second position call SendScintilla directly.
long send(const ListingMemo& memo, unsigned int message, unsigned long wParam = 0)
{
    return memo.SendScintilla(message, wParam);
}

// Skips separators and cuts each text at its first tab, because Qt menu texts may carry the
// shortcut after one: "Copy\tCtrl+C" gives "Copy". The ampersand of the mnemonic stays in the
// result.
QStringList actionTexts(QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

// Counts as actionTexts does, without separators, so an index into that list finds the same action
// here. Returns null past the last action; the callers dereference the result at once, so the list
// has to be compared before actions are picked by index.
QAction* actionAt(QMenu& menu, int index)
{
    int i = 0;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (i++ == index)
            return action;
    }
    return nullptr;
}

// Puts the caret (and the anchor) at the given character offsets of a line.
void placeCaret(ListingMemo& memo, int line, int anchorColumn, int caretColumn)
{
    // The columns count UTF-16 units, while Scintilla positions count UTF-8 bytes, so the text
    // left of each column is converted and measured. Column 4 of "\t二行目のテキスト" is one byte for the
    // tab plus three times three, 10 bytes after the line start. A column must not fall inside a
    // surrogate pair.
    const QString text = memo.text(line);
    const long start = memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long anchor = start + text.left(anchorColumn).toUtf8().size();
    const long caret = start + text.left(caretColumn).toUtf8().size();
    // SCI_SETSEL takes the anchor first and the caret second, so a caret left of the anchor makes
    // a backward selection.
    memo.SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, caret);
}

} // namespace

// Every test builds its own TForm1 and works on its Memo1, so text, undo steps and focus do not
// carry over. The clipboard and QAccessible's active state belong to the whole application: a test
// that depends on them has to set or check them itself.
class ListingMemoTest : public QObject {
    Q_OBJECT

private slots:
    void plainTextSettings()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingMemo& memo = *form.Memo1;
        QCOMPARE(memo.wrapMode(), QsciScintilla::WrapNone);
        QCOMPARE(memo.eolMode(), QsciScintilla::EolUnix);
        QVERIFY(memo.isUtf8());
        QCOMPARE(send(memo, QsciScintillaBase::SCI_GETMARGINS), 0L);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // The window's font, as Qt resolved it, at 9 points.
        char family[128] = {};
        memo.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, 0UL, family);
        QCOMPARE(QString::fromUtf8(family), QFontInfo(form.font()).family());
        QCOMPARE(send(memo, QsciScintillaBase::SCI_STYLEGETSIZE, 0), 9L);

        // Only the reports before a change are on, whatever happens to the
        // box: QScintilla follows a report after a change with a character
        // count from the start of the document.
        const long beforeOnly = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
        QCOMPARE(send(memo, QsciScintillaBase::SCI_GETMODEVENTMASK), beforeOnly);
        // These calls change text, font and read-only state, each a chance for the mask to be set
        // anew; the second comparison is exact, so a single additional bit fails it.
        memo.setText(QStringLiteral("a\nb"));
        memo.append(QStringLiteral("\nc"));
        memo.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 11));
        memo.setReadOnly(true);
        memo.setReadOnly(false);
        QCOMPARE(send(memo, QsciScintillaBase::SCI_GETMODEVENTMASK), beforeOnly);
    }

    void longLineStaysOneLineAndEnterWritesLineFeed()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingMemo& memo = *form.Memo1;

        const QString longLine = QString(200000, u'x') + QStringLiteral("末尾");
        memo.setText(longLine);
        QCOMPARE(memo.lines(), 1);
        QCOMPARE(memo.text(), longLine);
        // The caret stays at the end of the text after this, which is also where the Return key
        // below inserts its break.
        memo.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        // Waits with the event loop running, since the scroll range may grow only after the long
        // line has been laid out and painted.
        QTRY_VERIFY(memo.horizontalScrollBar()->maximum() > memo.width());
        QVERIFY(memo.horizontalScrollBar()->value() > 0);

        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_Return);
        // A text ending in a break counts an empty last line, hence 2.
        QCOMPARE(memo.lines(), 2);
        QVERIFY(memo.text().endsWith(QStringLiteral("末尾\n")));
        QVERIFY(!memo.text().contains(u'\r'));
    }

    void tabMovesTheFocusInsteadOfTyping()
    {
        TForm1 form;
        form.show();
        form.activateWindow();
        // Waits for an active window, not just an exposed one: hasFocus() is true only in the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo1->setText(QStringLiteral("text"));
        form.Memo1->setFocus();
        QVERIFY(form.Memo1->hasFocus());

        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        QVERIFY(form.Button1->hasFocus());
        form.Memo1->setFocus();
        // Qt reports Shift+Tab as Key_Backtab, so that is the key to send. The focus was put back
        // first because the Tab above had moved it away.
        QTest::keyClick(form.Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(form.DirOnly->hasFocus());
        QCOMPARE(form.Memo1->text(), QStringLiteral("text"));
    }

    void contextMenuInJapanese()
    {
        auto* app = qobject_cast<RamuletApplication*>(qApp);
        // Checked first, so that a translation that did not load shows up here and not as seven
        // differing menu texts.
        QVERIFY(app && app->hasJapaneseTranslation());

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingMemo& memo = *form.Memo1;
        // The order matters: the indexes used below are 0 undo, 1 redo, 2 cut, 3 copy, 4 paste, 5
        // delete, 6 select all.
        const QStringList japanese{"元に戻す(&U)", "やり直す(&R)", "切り取り(&T)", "コピー(&C)",
                                   "貼り付け(&P)", "削除", "すべてを選択"};

        // Empty box: nothing to undo, cut, copy, delete or select.
        QApplication::clipboard()->clear();
        {
            std::unique_ptr<QMenu> menu(memo.createContextMenu());
            QCOMPARE(actionTexts(*menu), japanese);
            for (int i : {0, 1, 2, 3, 4, 5, 6})
                QVERIFY2(!actionAt(*menu, i)->isEnabled(), qPrintable(japanese[i]));
        }

        memo.setFocus();
        QTest::keyClicks(&memo, QStringLiteral("abc"));
        memo.selectAll();
        {
            std::unique_ptr<QMenu> menu(memo.createContextMenu());
            // Index 4 is left out because paste depends on the clipboard; redo is checked
            // separately, as nothing has been undone yet.
            for (int i : {0, 2, 3, 5, 6})
                QVERIFY2(actionAt(*menu, i)->isEnabled(), qPrintable(japanese[i]));
            QVERIFY(!actionAt(*menu, 1)->isEnabled());
            // Copy has to come before Delete, which removes the selection; the copied "abc" is
            // what the next block pastes.
            actionAt(*menu, 3)->trigger(); // Copy
            actionAt(*menu, 5)->trigger(); // Delete
            QCOMPARE(memo.text(), QString());
        }
        {
            std::unique_ptr<QMenu> menu(memo.createContextMenu());
            QVERIFY(actionAt(*menu, 4)->isEnabled()); // Paste
            actionAt(*menu, 4)->trigger();
            QCOMPARE(memo.text(), QStringLiteral("abc"));
            // Takes back the paste alone: had the earlier deletion been undone with it, the text
            // would be "abc" again.
            actionAt(*menu, 0)->trigger(); // Undo
            QCOMPARE(memo.text(), QString());
        }

        // A right click opens this menu, not QScintilla's English one.
        const QPoint at = memo.viewport()->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, memo.mapToGlobal(at));
        QApplication::sendEvent(memo.viewport(), &click);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(actionTexts(*popup), japanese);
        popup->close();
    }

    void inputMethodAnswersFromTheCaretLine_data()
    {
        // anchor and caret are UTF-16 offsets within the line, and lineText is that line without
        // its break.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("lineText");
        QTest::newRow("Japanese middle line")
            << "C:\\root\n\t二行目のテキスト\n\tthird" << 1 << 1 << 4 << "\t二行目のテキスト";
        // Anchor 9 and caret 2 select from the smaller offset, mid(2, 7), which is "cond li"; the
        // two positions must still come back unswapped.
        QTest::newRow("selection backwards")
            << "first\nsecond line\nthird" << 1 << 9 << 2 << "second line";
        // Offset 3 is one unit for "a" and two for the emoji, though the same place is 5 bytes
        // into the line.
        QTest::newRow("surrogate pair counts two")
            << "a😀b\nnext" << 0 << 3 << 3 << "a😀b";
        QTest::newRow("last line without break") << "x\ny\nlast" << 2 << 4 << 4 << "last";
        QTest::newRow("empty line") << "x\n\ny" << 1 << 0 << 0 << "";
    }

    void inputMethodAnswersFromTheCaretLine()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, lineText);

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingMemo& memo = *form.Memo1;
        memo.setText(text);
        placeCaret(memo, line, anchor, caret);

        QCOMPARE(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), lineText);
        QCOMPARE(memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), caret);
        QCOMPARE(memo.inputMethodQuery(Qt::ImAnchorPosition).toInt(), anchor);
        QCOMPARE(memo.inputMethodQuery(Qt::ImCurrentSelection).toString(),
                 lineText.mid(qMin(anchor, caret), qAbs(caret - anchor)));
        QCOMPARE(memo.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), lineText.left(caret));
        QCOMPARE(memo.inputMethodQuery(Qt::ImTextAfterCursor).toString(), lineText.mid(caret));

        // The caret rectangle sits on the caret's line, inside the box.
        const QRect rect = memo.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(memo.rect().contains(rect.topLeft()));
        const int lineHeight = static_cast<int>(send(memo, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        QCOMPARE(rect.height(), lineHeight);
        QCOMPARE(rect.top() - memo.viewport()->y(), line * lineHeight);
    }

    void inputMethodIgnoresTheRestOfALongListing()
    {
        TForm1 form;
        ListingMemo& memo = *form.Memo1;
        QString listing;
        for (int i = 0; i < 20000; ++i)
            listing += QStringLiteral("\tline %1\n").arg(i);
        memo.setText(listing + QStringLiteral("\t最後の行"));
        memo.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QCOMPARE(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("\t最後の行"));
        // One tab and four characters make 5; a count from the start of the document would include
        // the 20000 lines above.
        QCOMPARE(memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    }

    void typedTextCanBeUndone()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingMemo& memo = *form.Memo1;
        memo.setFocus();
        QTest::keyClicks(&memo, QStringLiteral("abc"));
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, QStringLiteral("de"));
        QCOMPARE(memo.text(), QStringLiteral("abc\nde"));
        QVERIFY(memo.isUndoAvailable());

        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        // Asks only that something was undone, since how many typed characters form one undo step
        // is left to the editor. The loops below run through however many steps there are.
        QVERIFY(memo.text() != QStringLiteral("abc\nde"));
        while (memo.isUndoAvailable())
            memo.undo();
        QCOMPARE(memo.text(), QString());
        while (memo.isRedoAvailable())
            memo.redo();
        QCOMPARE(memo.text(), QStringLiteral("abc\nde"));
    }

    void plainAccessibleInterfaceUntilAssistiveTechnologyListens()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The rest of the test starts from inactive accessibility; with it already on, the plain
        // interface could not be expected.
        QVERIFY(!QAccessible::isActive());

        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(form.Memo1);
        QVERIFY(plain);
        QCOMPARE(plain->role(), QAccessible::EditableText);
        QVERIFY(!plain->textInterface());
        // Caret moves in a long text do not bring QScintilla's interface in.
        form.Memo1->setText(QString(5000, u'a'));
        form.Memo1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        // Compares pointers: the very same interface object must still be answering for the box.
        QCOMPARE(QAccessible::queryAccessibleInterface(form.Memo1), plain);

        QAccessible::setActive(true);
        QAccessibleInterface* full = QAccessible::queryAccessibleInterface(form.Memo1);
        // Switched off before the checks, because a failing QVERIFY returns at once and would
        // leave it on for the whole application. The plain pointer is not used any more from here
        // on.
        QAccessible::setActive(false);
        QVERIFY(full);
        QVERIFY(full->textInterface());
        QCOMPARE(full->textInterface()->characterCount(), 5000);
    }
};

RAMULET_WINDOW_TEST_MAIN(ListingMemoTest, useSky)
#include "tst_listingmemo.moc"
