// "保存" on the real window: what the box shows reaches the file, the path
// of the last confirmed save is offered again, cancel writes nothing, a
// failure shows the error report and changes nothing, and a save during a
// walk takes whole lines without disturbing the walk.

#include "CommandTest.h"
#include "Utf16Bytes.h"
#include "WindowTest.h"

#include <QMessageBox>
#include <QTemporaryDir>

namespace {

// The file a save of text (as the box holds it, LF line ends) must give.
QByteArray savedForm(const QString& text)
{
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return bomAndText(crlf);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class SaveCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savesTheListingAndRemembersThePath();
    void creationFailure_data();
    void creationFailure();
    void saveDuringWalk();
    void failedSaveNotShownAsSaved();

private:
    QTemporaryDir wide_;
};

void SaveCommandTest::initTestCase()
{
    QVERIFY(wide_.isValid());
    QVERIFY(makeWideTree(wide_.path()));
}

// A listing saved as soon as it is complete, then edited and saved again over
// the same file, a cancel, and a save elsewhere.
void SaveCommandTest::savesTheListingAndRemembersThePath()
{
    QTemporaryDir tree, out;
    QVERIFY(tree.isValid() && out.isValid());
    const QString root = tree.path();
    QVERIFY(makeFile(root + "/a.txt"));
    QVERIFY(makeDir(root + "/sub"));
    // Japanese and a character outside the BMP (a surrogate pair in the file).
    QVERIFY(makeFile(root + QStringLiteral("/sub/日本語 \U0001D11E.txt")));

    TestForm form;
    form.show();
    QVERIFY(listAndWait(form, root));

    const QString first = out.path() + "/listing"; // no extension, none added
    form.saveAnswer = first;
    clickButton(form.Button3);
    QCOMPARE(form.saveAsks, 1);
    QCOMPARE(form.saveOffered, QString());
    const QString listing = root + "\n\ta\n\tsub\n\t\t" + QStringLiteral("日本語 \U0001D11E") + '\n';
    const QByteArray expected = savedForm(listing);
    QCOMPARE(readFile(first).toHex(' '), expected.toHex(' '));
    QCOMPARE(entries(out.path()), QStringList{"listing"});

    // Edited, then saved over the same file: the file takes the new text.
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(memoLength(form)));
    QTest::keyClicks(form.Memo1, "typed");
    QCOMPARE(QString::fromStdString(memoBytes(form)), listing + "typed");
    clickButton(form.Button3);
    QCOMPARE(form.saveAsks, 2);
    QCOMPARE(form.saveOffered, first);
    QCOMPARE(readFile(first), savedForm(listing + "typed"));

    // Cancel: nothing written, no file left over, the path still offered.
    QTest::keyClicks(form.Memo1, "more");
    form.saveAnswer.clear();
    clickButton(form.Button3);
    QCOMPARE(form.saveAsks, 3);
    QCOMPARE(form.saveOffered, first);
    QCOMPARE(readFile(first), savedForm(listing + "typed"));
    QCOMPARE(entries(out.path()), QStringList{"listing"});

    const QString second = out.path() + "/other.txt";
    form.saveAnswer = second;
    clickButton(form.Button3);
    QCOMPARE(form.saveOffered, first);
    QCOMPARE(readFile(second), savedForm(listing + "typedmore"));
    clickButton(form.Button3);
    QCOMPARE(form.saveOffered, second);
    QCOMPARE(readFile(first), savedForm(listing + "typed"));
}

void SaveCommandTest::creationFailure_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("description");
    QTest::newRow("missing folder") << "missing/out.txt" << "ファイルまたはフォルダーが見つかりません";
    QTest::newRow("path through a regular file") << "keep.txt/out.txt" << "フォルダーではありません";
    QTest::newRow("folder in the way") << "sub" << "フォルダーです";
}

// The report the user sees, from the window: critical, titled after the
// program, OK alone; the box, the files and the folder stay as they were.
void SaveCommandTest::creationFailure()
{
    QFETCH(QString, relative);
    QFETCH(QString, description);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.filePath("keep.txt"), "keep me"));
    QVERIFY(makeDir(dir.filePath("sub")));
    QVERIFY(makeFile(dir.filePath("sub/inside.txt"), "inside"));
    const QStringList before = entries(dir.path());

    TestForm form;
    form.show();
    QVERIFY(listAndWait(form, dir.path()));
    const std::string text = memoBytes(form);

    const QString path = dir.filePath(relative);
    form.saveAnswer = path;
    const ShownBox box = answerMessageBox([&] { clickButton(form.Button3); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("ramulet"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, QStringLiteral("ファイル \"%1\" を作成できません。%2.").arg(path, description));

    QCOMPARE(memoBytes(form), text);
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readFile(dir.filePath("keep.txt")), QByteArray("keep me"));
    QCOMPARE(entries(dir.filePath("sub")), QStringList{"inside.txt"});
    QCOMPARE(readFile(dir.filePath("sub/inside.txt")), QByteArray("inside"));
}

// Saved while the walk still adds lines: the file holds the box's whole
// lines so far, and the walk goes on to the same listing as without it.
void SaveCommandTest::saveDuringWalk()
{
    const std::string whole = nativeBytes(wide_.path()) + '\n' + engineBody(wide_.path(), "\t", false, true);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = out.filePath("partial.txt");

    TestForm form;
    form.show();
    ListingFeed* feed = feedOf(form);
    QSignalSpy finished(feed, &ListingFeed::finished);
    form.folderAnswer = wide_.path();
    clickButton(form.Button1);
    QVERIFY(pumpUntilFirstLines(form));
    form.saveAnswer = path;
    clickButton(form.Button3);
    QVERIFY(feed->isRunning());
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QVERIFY(memoBytes(form) == whole);

    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(bytes.size() % 2, 0);
    QString saved = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                       (bytes.size() - 2) / 2);
    QVERIFY2(saved.endsWith(QStringLiteral("\r\n")), "the last line was cut");
    const qsizetype lineEnds = saved.count(QStringLiteral("\r\n"));
    saved.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(!saved.contains(u'\r'));
    QVERIFY2(lineEnds >= 2, "saved before the first lines");
    const std::string prefix = saved.toStdString();
    QVERIFY2(prefix.size() < whole.size(), "saved after the walk's end");
    QVERIFY2(whole.compare(0, prefix.size(), prefix) == 0, "not the listing's first lines");
}

// After a failed save the status line says so, not what an earlier save
// wrote, until the next save or listing.
void SaveCommandTest::failedSaveNotShownAsSaved()
{
    QTemporaryDir dir, out;
    QVERIFY(dir.isValid() && out.isValid());
    QVERIFY(makeFile(dir.filePath("a.txt")));
    TestForm form;
    form.show();
    QVERIFY(listAndWait(form, dir.path()));

    form.saveAnswer = out.filePath("first.txt");
    clickButton(form.Button3);
    QVERIFY2(form.statusText().contains(QStringLiteral("保存しました: ")), qPrintable(form.statusText()));

    const QString failed = QStringLiteral("保存できませんでした（テキストはそのままです）");
    form.saveAnswer = out.filePath("missing/second.txt");
    QVERIFY(answerMessageBox([&] { clickButton(form.Button3); }).shown);
    QVERIFY2(form.statusText().endsWith(QStringLiteral("　") + failed), qPrintable(form.statusText()));
    QVERIFY2(!form.statusText().contains(QStringLiteral("保存しました")), qPrintable(form.statusText()));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: ")), qPrintable(form.statusText()));

    // A save that works replaces the note ...
    form.saveAnswer = out.filePath("third.txt");
    clickButton(form.Button3);
    QVERIFY2(form.statusText().contains(QStringLiteral("保存しました: ") + form.saveAnswer), qPrintable(form.statusText()));
    QVERIFY(!form.statusText().contains(failed));

    // ... and so does a new listing, which starts without one.
    form.saveAnswer = out.filePath("missing/fourth.txt");
    QVERIFY(answerMessageBox([&] { clickButton(form.Button3); }).shown);
    QVERIFY(form.statusText().endsWith(failed));
    QVERIFY(listAndWait(form, dir.path()));
    QVERIFY2(!form.statusText().contains(QStringLiteral("保存")), qPrintable(form.statusText()));
}

RAMULET_WINDOW_TEST_MAIN(SaveCommandTest, noPreparation)
#include "tst_savecommand.moc"
