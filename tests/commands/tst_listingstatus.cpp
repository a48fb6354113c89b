// The status line of the real window: what a listing is doing and how it
// ended, the folders it did not enter and why, Esc to stop it, what a save
// wrote, and lines walked before a read that hangs shown while it hangs.

#include "CommandTest.h"
#include "Utf16Bytes.h"
#include "WindowTest.h"

#include "SkippedFoldersDialog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#if __has_include("SlowFs.h") && defined(RAMULET_SLOWFS_PATH)
#include "FailingRead.h"
#include "HungShare.h"
#define RAMULET_HAVE_SLOWFS 1
#endif

#include <sys/stat.h>
#include <unistd.h>

namespace {

void showActive(TForm1& form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// The walk held back to a few batches ahead of the box, one batch per tick.
ListingFeed::Tuning heldBack()
{
    ListingFeed::Tuning t;
    t.budgetMs = 0;
    t.job.batchBytes = 4096;
    t.job.maxBatches = 2;
    return t;
}

// The lines below the root line in the box.
qint64 bodyLines(const TForm1& form)
{
    return qint64(splitLines(memoBytes(form)).size()) - 1;
}

// Runs the listing of root under an unprivileged effective user when the
// test runs as root, so that folders closed to others stay closed.
class Unprivileged {
public:
    Unprivileged()
    {
        if (geteuid() == 0)
            dropped_ = seteuid(65534) == 0;
    }
    ~Unprivileged()
    {
        if (dropped_)
            (void)seteuid(0);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool dropped_ = false;
};

} // namespace

class ListingStatusTest : public QObject {
    Q_OBJECT

private slots:
    void finishedWithCounts();
    void skippedFoldersAndReasons();
    void escapeCancels();
    void escapeWithoutListingDoesNothing();
    void savedNotes_data();
    void savedNotes();
    void nothingOfTheStatusInTheText();
    void linesBeforeAHungReadShowAtOnce();
    void readFailsPartway_data();
    void readFailsPartway();
};

// Counts are the lines below the root, split into folders and files.
void ListingStatusTest::finishedWithCounts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(makeFile(root + "/a.txt"));
    QVERIFY(makeDir(root + "/sub/deeper"));
    QVERIFY(makeFile(root + "/sub/b.txt"));
    QVERIFY(makeFile(root + "/sub/deeper/c.txt"));

    TestForm form;
    QVERIFY(form.statusText().isEmpty());
    QVERIFY(listAndWait(form, root));
    QCOMPARE(bodyLines(form), 5);
    static const QRegularExpression done(
        QStringLiteral("^完了: 5 件（フォルダー 2、ファイル 3）\\d+\\.\\d 秒$"));
    QVERIFY2(done.match(form.statusText()).hasMatch(), qPrintable(form.statusText()));
    // Shown as it says, and whole in the tooltip.
    QCOMPARE(form.findChild<QLabel*>("StatusLine")->toolTip(), form.statusText());
}

// A link back to the root is listed and not entered; a folder closed to the
// user is listed and not entered; both are in the list, with their reasons.
void ListingStatusTest::skippedFoldersAndReasons()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::ExeOther));
    QVERIFY(makeFile(root + "/a.txt"));
    QVERIFY(makeDir(root + "/sub"));
    QVERIFY(QFile::link(root, root + "/sub/up"));
    QVERIFY(makeDir(root + "/closed"));
    QVERIFY(makeFile(root + "/closed/secret.txt"));
    QVERIFY(::chmod(QFile::encodeName(root + "/closed").constData(), geteuid() == 0 ? 0700 : 0) == 0);

    TestForm form;
    {
        Unprivileged user;
        QVERIFY(listAndWait(form, root));
    }
    (void)::chmod(QFile::encodeName(root + "/closed").constData(), 0700);

    // a.txt, closed, sub, sub/up: nothing below closed or up.
    QCOMPARE(bodyLines(form), 4);
    QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: 4 件")), qPrintable(form.statusText()));
    QVERIFY2(form.statusText().endsWith(QStringLiteral("開けなかったフォルダー 2 件")),
             qPrintable(form.statusText()));

    form.showSkippedFolders();
    SkippedFoldersDialog* dialog = form.skippedFoldersDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTreeWidget* list = dialog->list();
    QCOMPARE(list->topLevelItemCount(), 2);
    QMap<QString, QString> reasons;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        reasons.insert(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
    QCOMPARE(reasons.value(root + "/closed"), QStringLiteral("アクセスが拒否されました"));
    QCOMPARE(reasons.value(root + "/sub/up"), QStringLiteral("ループのため開きません"));

    // A new listing starts afresh: no skipped folders, the list put away.
    QTemporaryDir plain;
    QVERIFY(makeFile(plain.path() + "/x.txt"));
    QVERIFY(listAndWait(form, plain.path()));
    QVERIFY(!form.statusText().contains(QStringLiteral("開けなかった")));
    QVERIFY(!dialog->isVisible());
}

// Esc in the window stops the walk: the lines so far stay, the status says
// how many, and the window goes on as before.
void ListingStatusTest::escapeCancels()
{
    QTemporaryDir wide;
    QVERIFY(wide.isValid());
    QVERIFY(makeWideTree(wide.path()));
    const std::string whole = rootLine(wide.path()) + engineBody(wide.path(), "\t", false, true);

    TestForm form(heldBack());
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    ListingFeed* feed = feedOf(form);
    form.folderAnswer = wide.path();
    clickButton(form.Button1);
    QVERIFY(pumpUntilFirstLines(form));
    QVERIFY(feed->isRunning());
    QVERIFY2(form.statusText().startsWith(QStringLiteral("一覧を作成中… ")), qPrintable(form.statusText()));
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // From the text box, where the user's focus usually is.
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QVERIFY(!feed->isRunning());
    QCOMPARE(feed->state(), ListingFeed::State::Cancelled);

    const std::string text = memoBytes(form);
    QVERIFY(text.size() < whole.size());
    QCOMPARE(text, whole.substr(0, text.size()));
    QVERIFY(text.back() == '\n');
    const qint64 lines = bodyLines(form);
    QVERIFY(lines > 0);
    static const QRegularExpression cancelled(QStringLiteral("^中止: ([0-9,]+) 件 \\d+\\.\\d 秒$"));
    const auto match = cancelled.match(form.statusText());
    QVERIFY2(match.hasMatch(), qPrintable(form.statusText()));
    QCOMPARE(match.captured(1).remove(u',').toLongLong(), lines);

    // Nothing more arrives, and the next listing runs to its end.
    QTest::qWait(100);
    QCOMPARE(memoBytes(form), text);
    QTemporaryDir small;
    QVERIFY(makeFile(small.path() + "/s.txt"));
    QVERIFY(listAndWait(form, small.path()));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: 1 件")), qPrintable(form.statusText()));
}

void ListingStatusTest::escapeWithoutListingDoesNothing()
{
    TestForm form;
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, "abc");
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QCOMPARE(memoBytes(form), std::string("abc"));
    QVERIFY(form.statusText().isEmpty());
    QVERIFY(form.isVisible());
}

void ListingStatusTest::savedNotes_data()
{
    QTest::addColumn<bool>("duringListing");
    QTest::newRow("after the listing") << false;
    QTest::newRow("while the listing runs") << true;
}

// After a save the status says what was saved; a save made while the
// listing still grows says so, with the lines it holds.
void ListingStatusTest::savedNotes()
{
    QFETCH(bool, duringListing);
    QTemporaryDir wide, out;
    QVERIFY(wide.isValid() && out.isValid());
    QTemporaryDir small;
    QVERIFY(makeFile(small.path() + "/one.txt"));
    QVERIFY(makeFile(small.path() + "/two.txt"));
    if (duringListing)
        QVERIFY(makeWideTree(wide.path()));

    TestForm form(heldBack());
    const QString path = out.filePath(QStringLiteral("list.txt"));
    form.saveAnswer = path;
    if (duringListing) {
        form.folderAnswer = wide.path();
        clickButton(form.Button1);
        QVERIFY(pumpUntilFirstLines(form));
        QVERIFY(feedOf(form)->isRunning());
    } else {
        QVERIFY(listAndWait(form, small.path()));
    }
    clickButton(form.Button3);

    // The lines in the file, counted from its own bytes.
    const QByteArray saved = readFile(path);
    QVERIFY(saved.startsWith(QByteArray("\xFF\xFE", 2)));
    const qint64 lines = saved.count(QByteArray("\r\0\n\0", 4));
    QVERIFY(lines >= 3);
    const QString count = QString::number(lines);
    const QString expected = duringListing
        ? QStringLiteral("一覧の作成中に保存しました: ここまで %1 行（%2）").arg(count, path)
        : QStringLiteral("保存しました: %1（%2 行）").arg(path, count);
    QVERIFY2(form.statusText().endsWith(expected), qPrintable(form.statusText()));

    if (duringListing) {
        // The note stays when the listing has ended: the file is still the
        // part saved then.
        form.cancelListing();
        QVERIFY2(form.statusText().startsWith(QStringLiteral("中止: ")), qPrintable(form.statusText()));
        QVERIFY2(form.statusText().endsWith(expected), qPrintable(form.statusText()));
    } else {
        QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: 2 件")), qPrintable(form.statusText()));
    }
    // A new listing forgets the note.
    QVERIFY(listAndWait(form, small.path()));
    QVERIFY(!form.statusText().contains(QStringLiteral("保存")));
}

// The status line is the window's: the box and the saved file hold the
// listing alone.
void ListingStatusTest::nothingOfTheStatusInTheText()
{
    QTemporaryDir dir, out;
    QVERIFY(dir.isValid() && out.isValid());
    QVERIFY(makeFile(dir.path() + "/a.txt"));
    TestForm form;
    QVERIFY(listAndWait(form, dir.path()));
    QCOMPARE(memoBytes(form), rootLine(dir.path()) + "\ta\n");
    form.saveAnswer = out.filePath(QStringLiteral("s.txt"));
    clickButton(form.Button3);
    QCOMPARE(readFile(form.saveAnswer),
             bomAndText(QString::fromStdString(nativeBytes(dir.path())) + QStringLiteral("\r\n\ta\r\n")));
}

// A folder whose read hangs (a share that stopped answering): the lines
// walked before it are in the box while the read still hangs, and Esc
// stops the listing without waiting for the read.
void ListingStatusTest::linesBeforeAHungReadShowAtOnce()
{
#if RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QTemporaryDir source;
    QVERIFY(source.isValid());
    for (int i = 0; i < 10; ++i)
        QVERIFY(makeFile(source.path() + QStringLiteral("/f%1.txt").arg(i)));
    QVERIFY(makeDir(source.path() + "/stuck"));
    QVERIFY(makeFile(source.path() + "/stuck/inside.txt"));

    HungShare share(nativeBytes(source.path()), /*ownRead=*/false);
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(share.root().c_str());

    TestForm form;
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    form.folderAnswer = root;
    clickButton(form.Button1);
    QVERIFY(share.waitUntilHeld(1));
    // Ten files and the folder's own line, while the read inside it hangs.
    QTRY_COMPARE_WITH_TIMEOUT(bodyLines(form), 11, 5000);
    // The status line counts them too, a few times a second.
    QTRY_VERIFY2_WITH_TIMEOUT(form.statusText().startsWith(QStringLiteral("一覧を作成中… 11 件（フォルダー 1）")),
                              qPrintable(form.statusText()), 5000);
    QVERIFY(share.stats()["held"] >= 1);
    QVERIFY(feedOf(form)->isRunning());

    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QVERIFY(!feedOf(form)->isRunning());
    QVERIFY2(form.statusText().startsWith(QStringLiteral("中止: 11 件")), qPrintable(form.statusText()));
    share.release();
#else
    QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
}

void ListingStatusTest::readFailsPartway_data()
{
#if RAMULET_HAVE_SLOWFS
    failing_read::addRows();
#endif
}

// A folder whose read fails partway is never passed off as read: the lines
// read before the failure are in the box, the status line counts the
// folder, and the list gives the system's reason.
void ListingStatusTest::readFailsPartway()
{
#if RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QFETCH(QString, error);
    QFETCH(int, errorNumber);
    QFETCH(bool, afterSome);
    TempTree tmp;
    const std::string source = tmp.path + "/source";
    QVERIFY(makeDir(source));
    failing_read::buildTree(source);
    SlowFs share(source, failing_read::options(error, afterSome));
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(share.mountPoint().c_str());

    TestForm form;
    QVERIFY(listAndWait(form, root));
    QVERIFY(failing_read::brokenFilesAsExpected(memoBytes(form), afterSome));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: ")), qPrintable(form.statusText()));
    QVERIFY2(form.statusText().endsWith(QStringLiteral("開けなかったフォルダー 1 件")),
             qPrintable(form.statusText()));

    form.showSkippedFolders();
    QTreeWidget* list = form.skippedFoldersDialog()->list();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), root + "/broken");
    const QString why = errorNumber == EIO ? QStringLiteral("入出力エラーが発生しました")
                                           : QStringLiteral("接続されていません");
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("一覧を最後まで読めませんでした: ") + why);
#else
    QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
}

RAMULET_WINDOW_TEST_MAIN(ListingStatusTest, noPreparation)
#include "tst_listingstatus.moc"
