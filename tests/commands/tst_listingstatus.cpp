// The status line of the real window: what a listing is doing and how it
// ended, the folders it did not enter and why, Esc to stop it, what a save
// wrote, and lines walked before a read that hangs shown while it hangs.

#include "CommandTest.h"
#include "HeldBackFeed.h"
#include "Utf16Bytes.h"
#include "WindowTest.h"

#include "ListingStatus.h"
#include "MainMenu.h"
#include "ReportText.h"
#include "SkippedFoldersDialog.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTreeWidget>

#if __has_include("SlowFs.h") && defined(RAMULET_SLOWFS_PATH)
#include "FailingRead.h"
#include "HungShare.h"
#define RAMULET_HAVE_SLOWFS 1
#endif

#include <cerrno>
#include <functional>
#include <vector>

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

// Saves to path with "保存": while a listing of root still runs, or after
// it has finished.
void saveToWhileOrAfterListing(TestForm& form, const QString& path, const QString& root, bool duringListing)
{
    form.saveAnswer = path;
    if (duringListing) {
        form.folderAnswer = root;
        clickButton(form.Button1);
        QVERIFY(pumpUntilFirstLines(form));
        QVERIFY(feedOf(form)->isRunning());
    } else {
        QVERIFY(listAndWait(form, root));
    }
    clickButton(form.Button3);
}

} // namespace

class ListingStatusTest : public QObject {
    Q_OBJECT

private slots:
    void finishedWithCounts();
    void skippedFoldersAndReasons();
    void unreadableRootFails();
    void skippedListCopiesRows();
    void escapeCancels_data();
    void escapeCancels();
    void escapeWithoutListingDoesNothing();
    void savedNotes_data();
    void savedNotes();
    void longSavedPathShortenedInTheMiddle_data();
    void longSavedPathShortenedInTheMiddle();
    void listingOptionsNamed_data();
    void listingOptionsNamed();
    void orderAndLimitNamed_data();
    void orderAndLimitNamed();
    void leftOutNamed_data();
    void leftOutNamed();
    void manyOptionsKeepTheirPlaces();
    void nothingOfTheStatusInTheText();
    void linesBeforeAHungReadShowAtOnce();
    void escapeHandsOnHeldLines_data();
    void escapeHandsOnHeldLines();
    void escapeEndsThoughTheWalksOwnReadHangs();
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

// A folder the user may not open is a failed listing, not an empty one:
// "失敗: <reason>" and the error report, as for any failure; it is not
// counted as a folder skipped.
void ListingStatusTest::unreadableRootFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString root = dir.path() + "/closed";
    QVERIFY(makeDir(root));
    QVERIFY(makeFile(root + "/secret.txt"));
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0) == 0);

    TestForm form;
    showActive(form);
    bool listed = false;
    ShownBox box;
    {
        Unprivileged user;
        box = answerMessageBox([&] {
            listed = listAndWait(form, root);
            QTest::qWait(200);
        });
    }
    (void)::chmod(QFile::encodeName(root).constData(), 0700);
    QVERIFY(listed);
    QCOMPARE(feedOf(form)->state(), ListingFeed::State::Failed);
    QCOMPARE(form.statusText(), QStringLiteral("失敗: アクセスが拒否されました"));
    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("アクセスが拒否されました."));
    QCOMPARE(bodyLines(form), 0);
}

// The list's rows go to the clipboard as "path<TAB>reason" lines, for a
// report or a terminal: the selected ones, or all when none is selected,
// from Ctrl+C and from the list's context menu.
void ListingStatusTest::skippedListCopiesRows()
{
    const std::vector<listing::SkippedRecord> records{
        {"/home/user/closed", listing::SkipReason::AccessDenied, EACCES},
        {"/home/user/loop/back", listing::SkipReason::Loop, 0},
        {"/mnt/share/broken", listing::SkipReason::Incomplete, EIO},
    };
    QStringList rows;
    for (const listing::SkippedRecord& r : records)
        rows << QString::fromStdString(r.path) + u'\t' + QString::fromStdString(listing::skipReasonText(r.reason, r.error));

    TestForm form;
    SkippedFoldersDialog dialog(&form);
    dialog.setWindowFlag(Qt::Window);
    dialog.setFolders(records, records.size());
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTreeWidget* list = dialog.list();
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QClipboard* clipboard = QApplication::clipboard();

    // A current row is not a selection: every row goes.
    list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    list->clearSelection();
    clipboard->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), rows.join(u'\n'));

    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    clipboard->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), rows.at(0) + u'\n' + rows.at(2));

    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* copy = nullptr;
    for (QAction* action : list->actions()) {
        if (action->text() == QStringLiteral("コピー"))
            copy = action;
    }
    QVERIFY(copy);
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    clipboard->clear();
    copy->trigger();
    QCOMPARE(clipboard->text(), rows.at(1));
}

void ListingStatusTest::escapeCancels_data()
{
    QTest::addColumn<bool>("focusInBox");
    QTest::newRow("focus on the buttons") << false;
    QTest::newRow("focus in the text box") << true;
}

// Esc in the window stops the walk, wherever the focus is: the lines so far
// stay, in whole lines, the status says how many, 中止 is offered only while
// a listing runs, and the window goes on as before.
void ListingStatusTest::escapeCancels()
{
    QFETCH(bool, focusInBox);
    QTemporaryDir wide;
    QVERIFY(wide.isValid());
    QVERIFY(makeWideTree(wide.path()));
    const std::string whole = rootLine(wide.path()) + engineBody(wide.path(), "\t", false, true);

    TestForm form(heldBackFeed());
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    ListingFeed* feed = feedOf(form);
    QVERIFY(!form.MainMenu1->cancelAction->isEnabled());
    form.folderAnswer = wide.path();
    clickButton(form.Button1);
    QVERIFY(form.isListing());
    QVERIFY(form.MainMenu1->cancelAction->isEnabled());
    QVERIFY(pumpUntilFirstLines(form));
    QVERIFY(feed->isRunning());
    QVERIFY2(form.statusText().startsWith(QStringLiteral("一覧を作成中… ")), qPrintable(form.statusText()));
    QVERIFY(QApplication::overrideCursor() == nullptr);

    QWidget* target = focusInBox ? static_cast<QWidget*>(form.Memo1) : form.Button1;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!feed->isRunning());
    QVERIFY(!form.isListing());
    QVERIFY(!form.MainMenu1->cancelAction->isEnabled());
    QCOMPARE(feed->state(), ListingFeed::State::Cancelled);

    const std::string text = memoBytes(form);
    QVERIFY(text.size() > rootLine(wide.path()).size());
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

    TestForm form(heldBackFeed());
    const QString path = out.filePath(QStringLiteral("list.txt"));
    saveToWhileOrAfterListing(form, path, duringListing ? wide.path() : small.path(), duringListing);
    if (QTest::currentTestFailed())
        return;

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

void ListingStatusTest::longSavedPathShortenedInTheMiddle_data()
{
    QTest::addColumn<bool>("duringListing");
    QTest::addColumn<QString>("excludes");
    QTest::newRow("after the listing") << false << QString();
    QTest::newRow("while the listing runs") << true << QString();
    QTest::newRow("while the listing runs, options set") << true << QStringLiteral("*.tmp;.git");
}

// A save's note keeps what it says about the file in sight at the designed
// width: a long path gives up its middle, its start and its file name stay,
// and the whole text is in the tooltip. Given the room, the path shows
// whole again.
void ListingStatusTest::longSavedPathShortenedInTheMiddle()
{
    QFETCH(bool, duringListing);
    QFETCH(QString, excludes);
    QTemporaryDir wide, out;
    QVERIFY(wide.isValid() && out.isValid());
    QTemporaryDir small;
    QVERIFY(makeFile(small.path() + "/one.txt"));
    if (duringListing)
        QVERIFY(makeWideTree(wide.path()));
    const QString folder = out.path() + QStringLiteral("/listings/") + QString(80, u'd') + QStringLiteral("/2024");
    QVERIFY(makeDir(folder));
    const QString path = folder + QStringLiteral("/list.txt");

    TestForm form(heldBackFeed());
    form.options().setExcludeLine(excludes);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.ClientArea->width(), TForm1::kClientWidth);
    saveToWhileOrAfterListing(form, path, duringListing ? wide.path() : small.path(), duringListing);
    if (QTest::currentTestFailed())
        return;
    const qint64 lines = readFile(path).count(QByteArray("\r\0\n\0", 4));
    QVERIFY(lines >= 2);

    auto* line = form.findChild<QLabel*>("StatusLine");
    QVERIFY(line);
    const auto shown = [line] { return QTextDocumentFragment::fromHtml(line->text()).toPlainText(); };
    const QString count = status::count(static_cast<std::uint64_t>(lines));
    const QString head = duringListing ? QStringLiteral("一覧の作成中に保存しました: ここまで %1 行（").arg(count)
                                       : QStringLiteral("保存しました: ");
    const QString tail = duringListing ? QStringLiteral("）") : QStringLiteral("（%1 行）").arg(count);
    const auto shownPath = [&](const QString& text) {
        const qsizetype from = text.lastIndexOf(head);
        if (from < 0 || !text.endsWith(tail))
            return QStringLiteral("<no note in \"%1\">").arg(text);
        return text.mid(from + head.size(), text.size() - from - head.size() - tail.size());
    };

    const QString atDesignedWidth = shown();
    QVERIFY2(line->fontMetrics().horizontalAdvance(atDesignedWidth) <= line->contentsRect().width(),
             qPrintable(atDesignedWidth));
    const QString shortPath = shownPath(atDesignedWidth);
    QVERIFY2(shortPath.contains(u'…'), qPrintable(shortPath));
    QVERIFY2(shortPath.startsWith(out.path().left(5)), qPrintable(shortPath));
    QVERIFY2(shortPath.endsWith(QStringLiteral("list.txt")), qPrintable(shortPath));
    QVERIFY(atDesignedWidth.startsWith(duringListing ? QStringLiteral("一覧を作成中… ") : QStringLiteral("完了: ")));
    // Nothing lost: the tooltip holds it all, the options too.
    QVERIFY2(line->toolTip().endsWith(head + path + tail), qPrintable(line->toolTip()));
    QCOMPARE(line->toolTip(), form.statusText());
    if (!excludes.isEmpty())
        QVERIFY2(form.statusText().contains(QStringLiteral("除外 2 件")), qPrintable(form.statusText()));

    if (duringListing)
        form.cancelListing();
    // Wide enough, the path shows whole; back at the designed width it is
    // shortened again.
    form.resize(3 * line->fontMetrics().horizontalAdvance(form.statusText()), form.height());
    QTRY_COMPARE(shownPath(shown()), path);
    form.resize(TForm1::kClientWidth, form.height());
    QTRY_VERIFY2(shownPath(shown()).contains(u'…'), qPrintable(shown()));
}

void ListingStatusTest::listingOptionsNamed_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("excludes");
    QTest::addColumn<unsigned>("depth");
    QTest::addColumn<QString>("named");
    QTest::newRow("the defaults") << false << QString() << 0u << QString();
    QTest::newRow("name order") << true << QString() << 0u << QStringLiteral("名前順");
    QTest::newRow("exclusions") << false << QStringLiteral(".git;node_modules;*.tmp") << 0u
                                << QStringLiteral("除外 3 件");
    QTest::newRow("depth limit") << false << QString() << 2u << QStringLiteral("深さ 2");
    QTest::newRow("all three") << true << QStringLiteral(".git;node_modules;*.tmp") << 2u
                               << QStringLiteral("名前順・除外 3 件・深さ 2");
}

// Options kept from an earlier run cut a listing as much as ones just set:
// the status line names those that are not the defaults at every listing,
// as they were when it started.
void ListingStatusTest::listingOptionsNamed()
{
    QFETCH(bool, byName);
    QFETCH(QString, excludes);
    QFETCH(unsigned, depth);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.path() + "/a.txt"));
    QVERIFY(makeDir(dir.path() + "/sub/deeper/deepest"));

    TestForm form;
    form.options().setOrder(byName ? listing::NameOrder::Natural : listing::NameOrder::Enumeration);
    form.options().setExcludeLine(excludes);
    form.options().setMaxDepth(depth);
    QVERIFY(form.statusText().isEmpty());
    QVERIFY(listAndWait(form, dir.path()));
    static const QRegularExpression done(QStringLiteral("^完了: [0-9,]+ 件（フォルダー [0-9,]+、ファイル [0-9,]+）\\d+\\.\\d 秒"));
    const QRegularExpressionMatch match = done.match(form.statusText());
    QVERIFY2(match.hasMatch(), qPrintable(form.statusText()));
    const QString after = form.statusText().mid(match.capturedLength());
    QCOMPARE(after, named.isEmpty() ? QString() : QStringLiteral("　") + named);

    // Changed after the listing started, they are the next listing's.
    const QString before = form.statusText();
    form.options().setMaxDepth(depth + 5);
    form.options().setOrder(byName ? listing::NameOrder::Enumeration : listing::NameOrder::Natural);
    QCOMPARE(form.statusText(), before);
    QVERIFY(listAndWait(form, dir.path()));
    QVERIFY2(form.statusText().contains(QStringLiteral("深さ %1").arg(depth + 5)), qPrintable(form.statusText()));
}

void ListingStatusTest::orderAndLimitNamed_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("foldersFirst");
    QTest::addColumn<unsigned>("fileLimit");
    QTest::addColumn<QString>("named");
    using listing::NameOrder;
    QTest::newRow("by size") << int(NameOrder::Size) << false << false << 0u << QStringLiteral("サイズ順");
    QTest::newRow("by date, reversed") << int(NameOrder::Date) << true << false << 0u
                                       << QStringLiteral("更新日時順・逆順");
    QTest::newRow("folders first") << int(NameOrder::Enumeration) << false << true << 0u
                                   << QStringLiteral("フォルダーを先に");
    QTest::newRow("a file limit") << int(NameOrder::Enumeration) << false << false << 1000u
                                  << QStringLiteral("項目数の上限 1,000");
}

// What the order and the file limit change is named as the other options
// are; the date's form changes no entry and is not.
void ListingStatusTest::orderAndLimitNamed()
{
    QFETCH(int, order);
    QFETCH(bool, reverse);
    QFETCH(bool, foldersFirst);
    QFETCH(unsigned, fileLimit);
    QFETCH(QString, named);
    listing::ListingOptions options;
    options.order = listing::NameOrder(order);
    options.reverse = reverse;
    options.foldersFirst = foldersFirst;
    options.fileLimit = fileLimit;
    options.timeStyle = listing::TimeStyle::Iso;
    QCOMPARE(status::listingOptions(options), named);
}

void ListingStatusTest::leftOutNamed_data()
{
    QTest::addColumn<std::function<void(listing::ListingOptions&)>>("set");
    QTest::addColumn<QString>("named");
    using O = listing::ListingOptions;
    constexpr bool byDefault = listing::kIgnoreCaseByDefault;
    QTest::newRow("one file system") << std::function([](O& o) { o.oneFileSystem = true; })
                                     << QStringLiteral("同じファイルシステムだけ");
    QTest::newRow("links once") << std::function([](O& o) { o.links = listing::LinkMode::Once; })
                                << QStringLiteral("リンク（一度だけ入る）");
    QTest::newRow("links shown") << std::function([](O& o) { o.links = listing::LinkMode::Show; })
                                 << QStringLiteral("リンク（入らない）");
    QTest::newRow("links followed") << std::function([](O& o) { o.links = listing::LinkMode::Follow; }) << QString();
    QTest::newRow("case against the default")
        << std::function([](O& o) { o.ignoreCase = !byDefault; o.excludes = {"*.tmp"}; })
        << (byDefault ? QStringLiteral("除外 1 件・大文字と小文字を区別する")
                      : QStringLiteral("除外 1 件・大文字と小文字を区別しない"));
    QTest::newRow("case as by default") << std::function([](O& o) { o.ignoreCase = byDefault; o.excludes = {"*.tmp"}; })
                                        << QStringLiteral("除外 1 件");
    QTest::newRow("case without patterns") << std::function([](O& o) { o.ignoreCase = !byDefault; }) << QString();
    QTest::newRow("no hidden") << std::function([](O& o) { o.noHidden = true; }) << QStringLiteral("隠しファイルを除く");
    QTest::newRow("gitignore") << std::function([](O& o) { o.gitignore = true; }) << QStringLiteral(".gitignore を守る");
    QTest::newRow("the date's form") << std::function([](O& o) { o.timeStyle = listing::TimeStyle::Second; })
                                     << QString();
}

// Every option that changes what is listed is named where it is not the
// default; the case only where there are patterns for it to match.
void ListingStatusTest::leftOutNamed()
{
    QFETCH(std::function<void(listing::ListingOptions&)>, set);
    QFETCH(QString, named);
    listing::ListingOptions options;
    set(options);
    QCOMPARE(status::listingOptions(options), named);
}

// Every option set at once: the window's status line still shows the state
// whole, and the caret line's path starts after the text ends (the options
// give way to it).
void ListingStatusTest::manyOptionsKeepTheirPlaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.path() + "/a.txt"));
    TestForm form;
    form.show();
    form.options().setOrder(listing::NameOrder::Size);
    form.options().setExcludeLine(QStringLiteral("*.o;*.tmp"));
    form.options().setMaxDepth(3);
    form.options().setOneFileSystem(true);
    form.options().setLinks(listing::LinkMode::Once);
    form.options().setNoHidden(true);
    form.options().setGitignore(true);
    QVERIFY(listAndWait(form, dir.path()));
    const QString named = QStringLiteral("サイズ順・除外 2 件・深さ 3・同じファイルシステムだけ・リンク（一度だけ入る）・隠しファイルを除く・.gitignore を守る");
    QVERIFY2(form.statusText().endsWith(QStringLiteral("　") + named), qPrintable(form.statusText()));
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 1L);
    auto* line = form.findChild<QLabel*>("StatusLine");
    auto* path = form.findChild<QLabel*>("StatusPath");
    QVERIFY(line && path);
    QTest::qWait(50);
    const QString shown = QTextDocumentFragment::fromHtml(line->text()).toPlainText();
    qInfo("shown: %s | path: %s", qPrintable(shown), qPrintable(path->isVisible() ? path->text() : QStringLiteral("(none)")));
    QVERIFY2(shown.startsWith(QStringLiteral("完了: 1 件（フォルダー 0、ファイル 1）")), qPrintable(shown));
    // Cut at the end where the line is too narrow; the tooltip has them all.
    QVERIFY2(shown.contains(QStringLiteral("サイズ順・除外 2 件")), qPrintable(shown));
    QVERIFY(shown.endsWith(named) || shown.endsWith(u'…'));
    QVERIFY(line->toolTip().endsWith(named));
    const int textEnd = line->contentsRect().left() + line->indent() + line->fontMetrics().horizontalAdvance(shown);
    QVERIFY2(textEnd <= line->contentsRect().right(), qPrintable(shown));
    if (path->isVisible()) {
        const int pathStart = path->geometry().right() + 1 - path->fontMetrics().horizontalAdvance(path->text());
        QVERIFY2(pathStart > textEnd, qPrintable(QStringLiteral("%1 > %2: %3").arg(pathStart).arg(textEnd).arg(shown)));
    }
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

void ListingStatusTest::escapeHandsOnHeldLines_data()
{
    QTest::addColumn<bool>("totals");  // フォルダーの合計サイズ, else 含める… "one*"
    QTest::addColumn<bool>("treeLines");
    QTest::addColumn<QStringList>("lines"); // what Esc hands on, in order
    QTest::addColumn<QString>("left");  // what never shows
    QTest::newRow("folder totals") << true << false
                                   << QStringList{"\ttop\t≥ ", "\t\tone\t3\n", "\t\ttwo\t3\n",
                                                  "\t\tstuck\t≥ "}
                                   << "late";
    QTest::newRow("folder totals, tree lines")
        << true << true << QStringList{"└── top\t≥ ", "    ├── one\t3\n", "    ├── two\t3\n", "    └── stuck\t≥ "}
        << "late";
    QTest::newRow("include patterns") << false << false << QStringList{"\ttop\n", "\t\tone\n", "\t\tstuck\n"}
                                      << "two";
    QTest::newRow("include patterns, tree lines")
        << false << true << QStringList{"└── top\n", "    ├── one\n", "    └── stuck\n"} << "two";
}

// Lines that wait for their subtree (a folder's total, whether anything
// below a folder is listed) are handed on by Esc, as the command line hands
// them on at a stop: the walk stops without waiting for a read that hangs,
// the held lines come in whole, a total so far marked as a lower bound, the
// tree's lines drawn as the walk left them, and only then does the status
// line say 中止, counting them.
void ListingStatusTest::escapeHandsOnHeldLines()
{
#if RAMULET_HAVE_SLOWFS
    QFETCH(bool, totals);
    QFETCH(bool, treeLines);
    QFETCH(QStringList, lines);
    QFETCH(QString, left);
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QTemporaryDir source;
    QVERIFY(source.isValid());
    QVERIFY(makeDir(source.path() + "/top/stuck"));
    for (const char* name : {"/top/one", "/top/two", "/top/stuck/late"})
        QVERIFY(makeFile(source.path() + name, "123"));
    HungShare share(nativeBytes(source.path()), /*ownRead=*/false);
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(share.root().c_str());

    TestForm form;
    if (totals)
        form.options().setFolderTotals(listing::FolderTotals::Apparent);
    else
        form.options().setIncludeLine(QStringLiteral("one*"));
    form.options().setTreeLines(treeLines);
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    ListingFeed* feed = feedOf(form);
    form.folderAnswer = root;
    clickButton(form.Button1);
    QVERIFY(share.waitUntilHeld(1));
    // Walked while stuck's read hangs, and held: only the root line shows.
    QTRY_COMPARE_WITH_TIMEOUT(qsizetype(feed->progress().folders + feed->progress().files), lines.size(), 5000);
    QCOMPARE(bodyLines(form), 0);

    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!feed->isRunning(), 5000);
    QCOMPARE(feed->state(), ListingFeed::State::Cancelled);
    const std::vector<std::string> shown = splitLines(memoBytes(form));
    QCOMPARE(qsizetype(shown.size()), lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::string line = shown[std::size_t(i + 1)] + "\n";
        QVERIFY2(line.rfind(lines[i].toStdString(), 0) == 0, line.c_str());
    }
    QVERIFY(memoBytes(form).find(left.toStdString()) == std::string::npos);
    QVERIFY2(form.statusText().startsWith(QStringLiteral("中止: %1 件").arg(lines.size())),
             qPrintable(form.statusText()));
    QVERIFY(!form.MainMenu1->cancelAction->isEnabled());
    share.release();
#else
    QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
}

// A walk inside its own read of a share that hangs (no reader threads to
// take the read over), its lines held (include patterns): it cannot return
// to hand them on, so Esc gives them up after a moment and the listing ends
// as one without held lines does, without waiting for the read.
void ListingStatusTest::escapeEndsThoughTheWalksOwnReadHangs()
{
#if RAMULET_HAVE_SLOWFS
    if (const std::string why = SlowFs::unavailableReason(); !why.empty())
        QSKIP(why.c_str());
    QTemporaryDir source;
    QVERIFY(source.isValid());
    QVERIFY(makeFile(source.path() + "/one.txt"));
    HungShare share(nativeBytes(source.path()), /*ownRead=*/true);
    QVERIFY2(share.ok(), share.error().c_str());

    ListingFeed::Tuning tuning;
    tuning.job.readers = 1;
    TestForm form(tuning);
    form.options().setIncludeLine(QStringLiteral("one*"));
    showActive(form);
    if (QTest::currentTestFailed())
        return;
    ListingFeed* feed = feedOf(form);
    form.folderAnswer = QFile::decodeName(share.root().c_str());
    clickButton(form.Button1);
    QVERIFY(share.waitUntilHeld(1));
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!feed->isRunning(), 5000);
    QCOMPARE(feed->state(), ListingFeed::State::Cancelled);
    QCOMPARE(memoBytes(form), rootLine(form.folderAnswer));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("中止: 0 件")), qPrintable(form.statusText()));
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
    const failing_read::Share share;
    QVERIFY2(share.ok(), share.error().c_str());
    const QString root = QFile::decodeName(share.root().c_str());

    TestForm form;
    QVERIFY(listAndWait(form, root));
    QVERIFY(failing_read::brokenFilesAsExpected(memoBytes(form), share.afterSome()));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: ")), qPrintable(form.statusText()));
    QVERIFY2(form.statusText().endsWith(QStringLiteral("開けなかったフォルダー 1 件")),
             qPrintable(form.statusText()));

    form.showSkippedFolders();
    QTreeWidget* list = form.skippedFoldersDialog()->list();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), root + "/broken");
    const QString why = failing_read::reasonText(share.errorNumber());
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("一覧を最後まで読めませんでした: ") + why);
#else
    QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
}

RAMULET_WINDOW_TEST_MAIN(ListingStatusTest, noPreparation)
#include "tst_listingstatus.moc"
