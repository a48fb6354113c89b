// Edits are not lost unasked: closing the window, or starting a new listing,
// after the user edited the text since the last listing or save asks
// "変更を保存しますか？"; an unedited listing is never asked about.

#include "MenuTest.h"

#include "CommandTest.h"
#include "SkyStyle.h"

#include <QMessageBox>
#include <QTemporaryDir>

namespace {

void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// A copy of what the message box showed, taken while it is open because the box cannot be relied
// on once the trigger returns. If no box appears, shown stays false and the strings stay empty.
struct Prompt {
    bool shown = false;
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
};

// Closes the window (or runs trigger), answering the question with the
// button whose text is answer.
template <class Trigger>
Prompt answerPrompt(Trigger&& trigger, const QString& answer)
{
    Prompt seen;
    // The trigger blocks inside the box's own event loop, so this lambda runs from answerModal's
    // timer while the trigger is still on the stack. It has to close the box, or the trigger would
    // not return.
    answerModal<QMessageBox>(trigger, [&](QMessageBox* box) {
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        // A box without a default button gives null here, and defaultButton then stays empty.
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == answer) {
                b->click();
                return;
            }
        }
        // No button carries the wanted text: the box is dismissed anyway, so that a changed label
        // fails a check instead of hanging the test.
        box->reject();
    });
    return seen;
}

// The window with its folder chooser and save dialog answered, asking its
// own question.
class PromptingForm : public TestForm {
protected:
    // Goes past TestForm to TForm1's own question, so a real QMessageBox opens for answerPrompt to
    // find.
    QMessageBox::StandardButton askSaveChanges() override { return TForm1::askSaveChanges(); }
};

// Sends key events instead of setting the text, so the change arrives as a user's edit and can be
// undone.
void typeInto(TForm1& form, const char* text)
{
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, QString::fromUtf8(text));
}

} // namespace

class ClosePromptTest : public QObject {
    Q_OBJECT

private slots:
    void unEditedListingClosesWithoutAQuestion()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path() + "/a.txt"));
        PromptingForm form;
        form.show();
        QVERIFY(listAndWait(form, dir.path()));
        // Should a question appear after all, cancelling it ends the box and p.shown reports it. A
        // QVERIFY failing inside the lambda leaves only the lambda, so the checks below still run.
        const Prompt p = answerPrompt([&] { QVERIFY(form.close()); }, QStringLiteral("キャンセル"));
        QVERIFY(!p.shown);
        QVERIFY(!form.isVisible());
    }

    void closeAfterAnEdit_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("保存") << "保存" << true << true;
        QTest::newRow("破棄") << "破棄" << true << false;
        QTest::newRow("キャンセル") << "キャンセル" << false << false;
    }

    void closeAfterAnEdit()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/tree"));
        QVERIFY(makeFile(dir.path() + "/tree/a.txt"));
        PromptingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(listAndWait(form, dir.path() + "/tree"));
        typeInto(form, "note");
        // Set for every row, not just the saving one, so that an unwanted save would leave a file
        // for the exists check to find.
        form.saveAnswer = dir.path() + "/saved.txt";

        bool closed = false;
        const Prompt p = answerPrompt([&] { closed = form.close(); }, answer);
        QVERIFY(p.shown);
        QCOMPARE(p.text, QStringLiteral("変更を保存しますか？"));
        QCOMPARE(p.title, QStringLiteral("Ramulet"));
        QCOMPARE(p.buttons.size(), 3);
        for (const char* b : {"保存", "破棄", "キャンセル"})
            QVERIFY2(p.buttons.contains(QString::fromUtf8(b)), b);
        QCOMPARE(p.defaultButton, QStringLiteral("保存"));
        QCOMPARE(closed, closes);
        QCOMPARE(form.isVisible(), !closes);
        QCOMPARE(QFile::exists(form.saveAnswer), saved);
        QCOMPARE(form.saveAsks, saved ? 1 : 0);
        // The saved file holds UTF-16: four characters take 8 bytes. The length is given because
        // the zero half of each unit would otherwise end the byte array early.
        if (saved)
            QVERIFY(readFile(form.saveAnswer).contains(QByteArray(reinterpret_cast<const char*>(u"note"), 8)));
    }

    // Saving in the question's place and then cancelling the save dialog
    // keeps the window and the text.
    void cancelledSaveKeepsTheWindow()
    {
        PromptingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        typeInto(form, "draft");
        // An empty path stands for a cancelled save dialog.
        form.saveAnswer.clear();
        // Starts as true so that the check below passes only if close() really returned false.
        bool closed = true;
        const Prompt p = answerPrompt([&] { closed = form.close(); }, QStringLiteral("保存"));
        QVERIFY(p.shown);
        QCOMPARE(form.saveAsks, 1);
        QVERIFY(!closed);
        QVERIFY(form.isVisible());
        QCOMPARE(form.Memo1->text(), QStringLiteral("draft"));
    }

    // After a save the text counts as kept until the next edit; undoing an
    // edit back to what was listed needs no question either.
    void savedOrUndoneTextNeedsNoQuestion()
    {
        QTemporaryDir dir;
        PromptingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        typeInto(form, "abc");
        form.saveAnswer = dir.path() + "/kept.txt";
        clickButton(form.Button3);
        QVERIFY(QFile::exists(form.saveAnswer));
        QVERIFY(!answerPrompt([&] { form.close(); }, QStringLiteral("キャンセル")).shown);

        // Closing only hid the form, which lives on the stack, so the same window and its saved
        // text serve the second half.
        form.show();
        typeInto(form, "d");
        form.Memo1->undo();
        QVERIFY(!answerPrompt([&] { form.close(); }, QStringLiteral("キャンセル")).shown);
    }

    // 破棄 lets the new listing replace the edit; the listing then is the
    // text as listed, so neither the next F5 nor closing asks again.
    void listingAfterDiscardCountsAsUnedited()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path() + "/a.txt"));
        TestForm form;
        form.show();
        QVERIFY(listAndWait(form, dir.path()));
        typeInto(form, "x");
        form.saveChangesAnswer = QMessageBox::Discard;
        form.relist();
        QCOMPARE(form.saveChangesAsks, 1);
        QTRY_VERIFY(!form.isListing());
        QVERIFY(!form.Memo1->isModified());
        form.relist();
        QTRY_VERIFY(!form.isListing());
        QCOMPARE(form.saveChangesAsks, 1);
        QVERIFY(form.close());
        QCOMPARE(form.saveChangesAsks, 1);
    }

    void newListingAfterAnEdit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("保存") << int(QMessageBox::Save) << true << true;
        QTest::newRow("破棄") << int(QMessageBox::Discard) << true << false;
        QTest::newRow("キャンセル") << int(QMessageBox::Cancel) << false << false;
    }

    void newListingAfterAnEdit()
    {
        QFETCH(int, answer);
        QFETCH(bool, listed);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/one"));
        QVERIFY(makeDir(dir.path() + "/two"));
        TestForm form;
        form.show();
        QVERIFY(listAndWait(form, dir.path() + "/one"));
        // The listing itself is no edit.
        QVERIFY(listAndWait(form, dir.path() + "/one"));
        // The second listing replaced the text of the first, and that did not count as an edit to
        // ask about.
        QCOMPARE(form.saveChangesAsks, 0);

        typeInto(form, "x");
        const std::string edited = memoBytes(form);
        // All three answers must be in place before the click, since the question, the save and
        // the folder choice follow from it.
        form.saveChangesAnswer = QMessageBox::StandardButton(answer);
        form.saveAnswer = dir.path() + "/saved.txt";
        form.folderAnswer = dir.path() + "/two";
        clickButton(form.Button1);
        QCOMPARE(form.saveChangesAsks, 1);
        QCOMPARE(QFile::exists(form.saveAnswer), saved);
        if (listed) {
            // The listing goes on after the click returns, so the text is waited for. Folder two
            // is empty, which leaves the root's line as the whole text.
            QTRY_COMPARE(memoBytes(form), listedRoot(dir.path() + "/two"));
            QCOMPARE(form.options().lastFolder(), dir.path() + "/two");
        } else {
            // Cancelling leaves the edited text byte for byte, starts no listing and does not
            // record folder two as the last one.
            QCOMPARE(memoBytes(form), edited);
            QVERIFY(!form.isListing());
            QCOMPARE(form.options().lastFolder(), dir.path() + "/one");
        }
    }
};

RAMULET_WINDOW_TEST_MAIN(ClosePromptTest, useSky)
#include "tst_closeprompt.moc"
