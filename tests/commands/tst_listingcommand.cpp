// "フォルダー選択" on the real window: the options read from the real
// controls, the box emptied and filled, cancel, relisting and closing during
// a walk, the extension option and typing while lines arrive.

#include "CommandTest.h"
#include "HeldBackFeed.h"
#include "WindowTest.h"

#include "SpinEdit.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

namespace {

void showActive(TForm1& form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

class ListingCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void smallTree_data();
    void smallTree();
    void rootNameWithControls_data();
    void rootNameWithControls();
    void rootLongerThanPathMax();
    void cancelAndTheFolderOffered();
    void relistingDuringWalk_data();
    void relistingDuringWalk();
    void closingDuringWalk_data();
    void closingDuringWalk();
    void extensionOptionToggledDuringWalk_data();
    void extensionOptionToggledDuringWalk();
    void typingDuringWalk_data();
    void typingDuringWalk();
    void typingInTwoGoesStaysTogether();
    void indentPastTheCap_data();
    void indentPastTheCap();

private:
    QTemporaryDir wide_;
    // The box's text after an undisturbed listing of wide_, extensions
    // stripped and tab indent (the window's defaults).
    std::string wideListing_;
};

void ListingCommandTest::initTestCase()
{
    QVERIFY(wide_.isValid());
    QVERIFY(makeWideTree(wide_.path()));
    wideListing_ = rootLine(wide_.path()) + engineBody(wide_.path(), "\t", false, true);
    QCOMPARE(int(splitLines(wideListing_).size()), 1 + kWideFiles + 2);
}

void ListingCommandTest::smallTree_data()
{
    QTest::addColumn<bool>("tab");
    QTest::addColumn<QString>("spinText");
    QTest::addColumn<bool>("foldersOnly");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("unit");

    QTest::newRow("tab") << true << "4" << false << true << "\t";
    QTest::newRow("tab whatever the spin box holds") << true << "-1" << false << true << "\t";
    QTest::newRow("spaces, 4: five") << false << "4" << false << true << "     ";
    QTest::newRow("spaces, 0: one") << false << "0" << false << true << " ";
    QTest::newRow("spaces, -1: none") << false << "-1" << false << true << "";
    QTest::newRow("spaces, empty box: one") << false << "" << false << true << " ";
    QTest::newRow("spaces, '-' alone: one") << false << "-" << false << true << " ";
    QTest::newRow("extensions kept") << true << "4" << false << false << "\t";
    QTest::newRow("folders only, tab") << true << "4" << true << true << "\t";
    QTest::newRow("folders only, spaces, 4") << false << "4" << true << true << "     ";
    QTest::newRow("folders only, spaces, -1") << false << "-1" << true << true << "";
}

// Every folder holds at most one file and one folder, so the file system's
// order cannot change the text.
void ListingCommandTest::smallTree()
{
    QFETCH(bool, tab);
    QFETCH(QString, spinText);
    QFETCH(bool, foldersOnly);
    QFETCH(bool, strip);
    QFETCH(QString, unit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(makeFile(root + "/a.tar.gz"));
    QVERIFY(makeDir(root + "/sub.d/deeper"));
    QVERIFY(makeFile(root + "/sub.d/b.txt"));
    QVERIFY(makeFile(root + QStringLiteral("/sub.d/deeper/日本語.txt")));

    TestForm form;
    form.show();
    if (!tab)
        form.RadioButton2->click();
    form.SpinEdit1->setText(spinText);
    form.CheckBox1->setChecked(strip);
    form.DirOnly->setChecked(foldersOnly);
    // Whatever the box held goes.
    form.Memo1->setText(QStringLiteral("earlier text\nsecond line"));

    QVERIFY(listAndWait(form, root));
    QCOMPARE(form.folderAsks, 1);

    const QString u = unit;
    QString expected = root + '\n';
    if (foldersOnly) {
        expected += u + "sub.d\n" + u + u + "deeper\n";
    } else {
        expected += u + (strip ? "a.tar" : "a.tar.gz") + '\n'
            + u + "sub.d\n"
            + u + u + (strip ? "b" : "b.txt") + '\n'
            + u + u + "deeper\n"
            + u + u + u + (strip ? QStringLiteral("日本語") : QStringLiteral("日本語.txt")) + '\n';
    }
    QCOMPARE(QString::fromStdString(memoBytes(form)), expected);
    QCOMPARE(memoBytes(form), expected.toStdString());
}

void ListingCommandTest::rootNameWithControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a\u240Ab");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\u240Db");
    QTest::newRow("tab and SOH") << QStringLiteral("\ta\x01") << QStringLiteral("\u2409a\u2401");
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a\u2421");
}

// A root whose name would break its line is shown on one line, the same way
// as every name below it.
void ListingCommandTest::rootNameWithControls()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + '/' + name;
    QVERIFY(makeDir(root));
    QVERIFY(makeFile(root + "/f.txt"));

    TestForm form;
    form.show();
    QVERIFY(listAndWait(form, root));
    const QString expected = dir.path() + '/' + shown + "\n\tf\n";
    QCOMPARE(QString::fromStdString(memoBytes(form)), expected);
    QCOMPARE(form.Memo1->lines(), 3);
}

// A root past PATH_MAX is listed as any other, as the folders below a root
// are at any depth.
void ListingCommandTest::rootLongerThanPathMax()
{
    TempTree tmp;
    const std::string deep = makeLongPath(tmp.path, 5000, "leaf.txt");
    QVERIFY(!deep.empty());
    QVERIFY(deep.size() > 4096);
    const QString root = QString::fromStdString(deep);
    TestForm form;
    form.show();
    bool listed = false;
    const ShownBox box = answerMessageBox([&] { listed = listAndWait(form, root, 20000); });
    QVERIFY2(!box.shown, qPrintable(box.text)); // not refused as missing
    QVERIFY(listed);
    QCOMPARE(QString::fromStdString(memoBytes(form)), root + "\n\tleaf\n");
}

// Cancel leaves the box byte for byte and starts nothing; the chooser opens
// on the last chosen folder while it exists, and on nothing once it is gone
// (also when the user cancels then).
void ListingCommandTest::cancelAndTheFolderOffered()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.path() + "/first";
    QVERIFY(makeDir(first));
    QVERIFY(makeFile(first + "/x.txt"));

    TestForm form;
    form.show();
    ListingFeed* feed = feedOf(form);
    QVERIFY(feed);

    // Before any listing: a leading U+FEFF and no final line break, which a
    // careless round trip through the box would lose or add.
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_SETTEXT, "\xEF\xBB\xBFuser text\n\t2nd line");
    std::string before = memoBytes(form);
    QCOMPARE(before.size(), std::size_t(3 + 10 + 9));
    form.folderAnswer.clear();
    clickButton(form.Button1);
    QCOMPARE(form.folderAsks, 1);
    QCOMPARE(form.folderOffered, QString());
    QVERIFY(!feed->isRunning());
    QTest::qWait(50);
    QCOMPARE(memoBytes(form), before);

    QVERIFY(listAndWait(form, first));
    QCOMPARE(form.folderOffered, QString());
    QCOMPARE(memoBytes(form), rootLine(first) + "\tx\n");

    // An edited listing survives a cancel, which offered the chosen folder.
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 5UL, "typed");
    before = memoBytes(form);
    form.folderAnswer.clear();
    clickButton(form.Button1);
    QCOMPARE(form.folderAsks, 3);
    QCOMPARE(form.folderOffered, first);
    QVERIFY(!feed->isRunning());
    QCOMPARE(memoBytes(form), before);

    // Gone: not offered, and not brought back by a cancel.
    QVERIFY(QDir(first).removeRecursively());
    clickButton(form.Button1);
    QCOMPARE(form.folderOffered, QString());
    QVERIFY(makeDir(first));
    clickButton(form.Button1);
    QCOMPARE(form.folderAsks, 5);
    QCOMPARE(form.folderOffered, QString());
    QCOMPARE(memoBytes(form), before);
}

void ListingCommandTest::relistingDuringWalk_data()
{
    QTest::addColumn<int>("when");
    QTest::newRow("at once") << 0;
    QTest::newRow("walk held back by a full channel") << 1;
    QTest::newRow("after the first lines arrived") << 2;
}

// A listing started while another walk runs shows the new listing alone:
// none of the earlier walk's lines, not even late ones.
void ListingCommandTest::relistingDuringWalk()
{
    QFETCH(int, when);
    QTemporaryDir second;
    QVERIFY(second.isValid());
    QVERIFY(makeDir(second.path() + "/sub"));
    QVERIFY(makeFile(second.path() + "/sub/b.txt"));
    for (int i = 0; i < 50; ++i)
        QVERIFY(makeFile(second.path() + QStringLiteral("/n%1.txt").arg(i)));
    const std::string secondListing = rootLine(second.path()) + engineBody(second.path(), "\t", false, true);

    TestForm form;
    form.show();
    ListingFeed* feed = feedOf(form);
    QSignalSpy finished(feed, &ListingFeed::finished);
    form.folderAnswer = wide_.path();
    clickButton(form.Button1);
    if (when == 1)
        QThread::msleep(300);
    if (when == 2)
        QVERIFY(pumpUntilFirstLines(form));
    QVERIFY(feed->isRunning());

    form.folderAnswer = second.path();
    clickButton(form.Button1);
    QCOMPARE(form.folderOffered, wide_.path());
    QVERIFY(finished.wait(60000));
    QTest::qWait(200);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(memoBytes(form), secondListing);
}

void ListingCommandTest::closingDuringWalk_data()
{
    QTest::addColumn<int>("when");
    QTest::newRow("at once") << 0;
    QTest::newRow("walk held back by a full channel") << 1;
    QTest::newRow("while lines arrive") << 2;
}

// Closing the window mid-walk returns at once and leaves nothing behind that
// could still reach for the window.
void ListingCommandTest::closingDuringWalk()
{
    QFETCH(int, when);
    auto form = std::make_unique<TestForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    ListingFeed* feed = feedOf(*form);
    form->folderAnswer = wide_.path();
    clickButton(form->Button1);
    if (when == 1)
        QThread::msleep(300);
    if (when == 2)
        QVERIFY(pumpUntilFirstLines(*form));
    QVERIFY(feed->isRunning());

    QElapsedTimer clock;
    clock.start();
    form->close();
    form.reset();
    const qint64 took = clock.elapsed();
    // Only a guard against a hang; the speed is not what is tested here.
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    QTest::qWait(100);
}

void ListingCommandTest::extensionOptionToggledDuringWalk_data()
{
    QTest::addColumn<bool>("byCheckBox");
    QTest::newRow("clicked in the option row") << true;
    QTest::newRow("changed in the window's options") << false;
}

// The option is read for every file line: a change during a walk shows from
// some line on, in the box's later lines only. The default (stripped) is
// turned off once the first lines are in; everything shown by then keeps its
// stripped names. The check box and the window's options are one: a change
// made in the options (as the settings file makes it) shows in the box and
// reaches the walk the same way.
void ListingCommandTest::extensionOptionToggledDuringWalk()
{
    QFETCH(bool, byCheckBox);
    const std::vector<std::string> stripped = splitLines(wideListing_);
    const std::vector<std::string> whole =
        splitLines(rootLine(wide_.path()) + engineBody(wide_.path(), "\t", false, false));

    // Held back to three batches (about a thousand lines) ahead of the
    // box: the change lands early in the folder's files whatever the
    // machine's speed.
    TestForm form(heldBackFeed(64 * 1024));
    form.show();
    QVERIFY(form.CheckBox1->isChecked());
    ListingFeed* feed = feedOf(form);
    QSignalSpy finished(feed, &ListingFeed::finished);
    form.folderAnswer = wide_.path();
    clickButton(form.Button1);
    QVERIFY(pumpUntilFirstLines(form));
    const int shownAtToggle = form.Memo1->lines() - 1; // the last line is empty
    if (byCheckBox)
        form.CheckBox1->click();
    else
        form.options().setStripExtensions(false);
    QVERIFY(!form.CheckBox1->isChecked());
    QVERIFY(!form.options().stripExtensions());
    QVERIFY(finished.count() == 1 || finished.wait(60000));

    const std::vector<std::string> lines = splitLines(memoBytes(form));
    QCOMPARE(lines.size(), stripped.size());
    QCOMPARE(lines[0], stripped[0]);
    // Files come first: lines 1 .. kWideFiles, each "\t" + a name with ".txt".
    int firstWhole = -1;
    for (int i = 1; i <= kWideFiles; ++i) {
        const std::string& line = lines[std::size_t(i)];
        if (firstWhole < 0 && line == whole[std::size_t(i)])
            firstWhole = i;
        const std::string& want = firstWhole < 0 ? stripped[std::size_t(i)] : whole[std::size_t(i)];
        QVERIFY2(line == want, qPrintable(QStringLiteral("line %1: %2").arg(i).arg(QString::fromStdString(line))));
    }
    QVERIFY2(firstWhole > 0, "the change never showed");
    QVERIFY2(firstWhole >= shownAtToggle,
             qPrintable(QStringLiteral("line %1 changed, %2 were shown").arg(firstWhole).arg(shownAtToggle)));
    QVERIFY2(firstWhole < kWideFiles / 2, "the walk was not held back by the channel");
    // A folder's name is whole in either state; the file below it was
    // written after the change.
    QCOMPARE(lines[std::size_t(kWideFiles) + 1], std::string("\td.x"));
    QCOMPARE(lines[std::size_t(kWideFiles) + 2], std::string("\t\tinner.txt"));
}

void ListingCommandTest::typingDuringWalk_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("caret inside the listing") << false;
    QTest::newRow("caret at the end") << true;
}

// Keys typed into the box while lines arrive: the text stays where it was
// typed, the lines keep arriving at the end. A caret inside the text stays
// there with the view; so does a caret that typed at the end, so that what
// is typed next joins what was typed.
void ListingCommandTest::typingDuringWalk()
{
    QFETCH(bool, atEnd);
    TestForm form;
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    form.Memo1->setFocus();
    ListingFeed* feed = feedOf(form);
    QSignalSpy finished(feed, &ListingFeed::finished);
    form.folderAnswer = wide_.path();
    clickButton(form.Button1);
    QVERIFY(pumpUntilFirstLines(form));

    const long typedAt = atEnd ? memoLength(form)
                               : form.Memo1->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL) + 1;
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(typedAt));
    const long firstVisible = form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    QTest::keyClicks(form.Memo1, "XYZ");
    QVERIFY(feed->isRunning());
    QVERIFY(finished.count() == 1 || finished.wait(60000));

    std::string text = memoBytes(form);
    QCOMPARE(text.substr(std::size_t(typedAt), 3), std::string("XYZ"));
    if (atEnd) {
        QCOMPARE(memoCaret(form), typedAt + 3);
        // The next line starts on a line of its own.
        QCOMPARE(text[std::size_t(typedAt) + 3], '\n');
        text.erase(std::size_t(typedAt), 4);
    } else {
        QCOMPARE(memoCaret(form), typedAt + 3);
        QCOMPARE(form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), firstVisible);
        text.erase(std::size_t(typedAt), 3);
    }
    QVERIFY(text == wideListing_);
}

// Typed at the end, then more lines arrive, then more typed: what was typed
// stays one piece, and the lines go on arriving after it.
void ListingCommandTest::typingInTwoGoesStaysTogether()
{
    TestForm form(heldBackFeed());
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    form.Memo1->setFocus();
    ListingFeed* feed = feedOf(form);
    form.folderAnswer = wide_.path();
    clickButton(form.Button1);
    QVERIFY(pumpUntilFirstLines(form));

    const long typedAt = memoLength(form);
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(typedAt));
    QTest::keyClicks(form.Memo1, "TYPED");
    const int linesThen = form.Memo1->lines();
    QTRY_VERIFY_WITH_TIMEOUT(form.Memo1->lines() > linesThen + 50, 20000);
    QTest::keyClicks(form.Memo1, "XYZ");
    QVERIFY(feed->isRunning());
    QCOMPARE(memoCaret(form), typedAt + 8);
    form.cancelListing();

    std::string text = memoBytes(form);
    QCOMPARE(text.substr(std::size_t(typedAt), 9), std::string("TYPEDXYZ\n"));
    text.erase(std::size_t(typedAt), 9);
    QVERIFY(text.size() < wideListing_.size());
    QVERIFY(text == wideListing_.substr(0, text.size()));
}

RAMULET_WINDOW_TEST_MAIN(ListingCommandTest, noPreparation)
void ListingCommandTest::indentPastTheCap_data()
{
    QTest::addColumn<QString>("spinText");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the cap itself lists") << "1024" << false;
    QTest::newRow("one past the cap") << "1025" << true;
    QTest::newRow("the largest number the box holds") << "2147483647" << true;
}

// The spin box takes any number; past the cap both doors share, "フォルダー
// 選択" says so at once, in Japanese, before asking for a folder, and the
// text stays as it was.
void ListingCommandTest::indentPastTheCap()
{
    QFETCH(QString, spinText);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.path() + "/a.txt"));
    TestForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.RadioButton2->click();
    form.SpinEdit1->setText(spinText);
    form.Memo1->setText(QStringLiteral("kept"));
    form.Memo1->setModified(false);
    form.folderAnswer = dir.path();

    if (refused) {
        const ShownBox box = answerMessageBox([&] { clickButton(form.Button1); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("スペースの数 %1 は大きすぎます（1024 以下にしてください）.").arg(spinText));
        QCOMPARE(form.folderAsks, 0);
        QVERIFY(!form.isListing());
        QCOMPARE(form.Memo1->text(), QStringLiteral("kept"));
    } else {
        QVERIFY(listAndWait(form, dir.path()));
        QCOMPARE(memoBytes(form), nativeBytes(dir.path()) + "\n" + std::string(1025, ' ') + "a\n");
    }
}

#include "tst_listingcommand.moc"
