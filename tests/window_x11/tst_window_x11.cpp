// The real window under a real X server.

#include "FindBar.h"
#include "ListingFeed.h"
#include "ListingMemo.h"
#include "MainMenu.h"
#include "RamuletApplication.h"
#include "SkippedFoldersDialog.h"
#include "SkyStyle.h"
#include "TestForm.h"
#include "FixtureTree.h"
#include "Unit1.h"
#if __has_include("SlowFs.h") && defined(RAMULET_SLOWFS_PATH)
#include "SlowFs.h"
#define RAMULET_HAVE_SLOWFS 1
#endif

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QWindow>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// 20 folders of 1,000 files, and a link back to the root in the first
// (listed, not entered; relative, so that it leads back into a share
// mounted over the tree too): a listing long enough to be seen running.
void makeStatusTree(const QTemporaryDir& dir)
{
    for (int d = 0; d < 20; ++d) {
        const QString sub = dir.filePath(QStringLiteral("folder%1").arg(d));
        QVERIFY(makeDir(sub));
        for (int f = 0; f < 1000; ++f)
            QVERIFY(makeFile(sub + QStringLiteral("/file%1.txt").arg(f)));
    }
    QVERIFY(::symlink("..", QFile::encodeName(dir.filePath(QStringLiteral("folder0/back"))).constData()) == 0);
}

#if RAMULET_HAVE_SLOWFS
// The status tree behind a share whose folder "folder19" holds every read
// until release(): a listing of it is running, for certain, until then.
struct HeldStatusTree {
    QTemporaryDir dir;
    std::unique_ptr<SlowFs> share;
    QString root;

    // Empty when it is ready; otherwise why not.
    QString prepare()
    {
        if (const std::string why = SlowFs::unavailableReason(); !why.empty())
            return QString::fromStdString(why);
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        makeStatusTree(dir);
        if (QTest::currentTestFailed())
            return QStringLiteral("the tree could not be made");
        share = std::make_unique<SlowFs>(QFile::encodeName(dir.path()).toStdString(),
                                         SlowFsOptions{.hold = {"folder19"}});
        if (!share->ok())
            return QString::fromStdString(share->error());
        root = QFile::decodeName(share->mountPoint().c_str());
        return {};
    }
};
#endif

// Next to the main screenshot, named name.
QString screenshotPath(const QString& name)
{
    const QString main = qEnvironmentVariable("RAMULET_SCREENSHOT", QStringLiteral("ramulet-window.png"));
    return QFileInfo(main).dir().filePath(name);
}

// Pixels of the status line's band (the bottom 20 rows) dark enough to be
// text.
int statusInk(const QImage& image)
{
    int dark = 0;
    for (int y = image.height() - 20; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 110;
    return dark;
}

// The width a cell needs to show text whole: the text and the margins the
// style puts around an item's text.
int cellWidthFor(const QTreeWidget* list, const QString& text)
{
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

} // namespace

class WindowX11Test : public QObject {
    Q_OBJECT

private slots:
    void mapsWithCaptionAndLeavesAScreenshot()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowHandle()->title(), QStringLiteral("Ramulet"));
        // The designed client area, the menu bar above it.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
        QCOMPARE(form.ClientArea->y(), form.MainMenu1->height());

        // Placed on the desktop, never left of or above its corner.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY(desktop.contains(form.frameGeometry().topLeft()));

        // Focus on "フォルダー選択", and Space clicks it.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Button1));
        QSignalSpy clicks(form.Button1, &QPushButton::clicked);
        QTest::keyClick(form.windowHandle(), Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(form.folderAsks, 1);

        // What the X server shows, not only what the widgets painted.
        QTest::qWait(200);
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        QCOMPARE(shot.size(), QSize(737, 533 + form.MainMenu1->height()) * shot.devicePixelRatio());
        const QString path = qEnvironmentVariable("RAMULET_SCREENSHOT", QStringLiteral("ramulet-window.png"));
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));

        const QImage image = shot.toImage();
        const QColor panel = image.pixelColor(5, form.ClientArea->y() + 5);
        QVERIFY2(panel.blue() > panel.red(), qPrintable(panel.name())); // sky, not grey
        const QColor text = image.pixelColor(300, form.ClientArea->y() + 300);
        QCOMPARE(text, QColor(Qt::white)); // the empty text box
        // No listing yet: the status line is empty.
        QCOMPARE(statusInk(image), 0);
    }

    // The status line during a listing and after it, as the X server shows
    // it: screenshots for people to look at, and some ink in the line.
    void statusLineDuringAndAfterAListing()
    {
#if RAMULET_HAVE_SLOWFS
        // Held at a folder, so that the listing is still running when the
        // first shot is taken, however fast the machine.
        HeldStatusTree tree;
        if (const QString why = tree.prepare(); !why.isEmpty())
            QSKIP(qPrintable(why));

        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = tree.root;
        form.Button1->click();
        QVERIFY(tree.share->waitUntilHeld(1));
        QTRY_VERIFY(form.statusText().contains(QStringLiteral("件")));
        QTest::qWait(300); // for the X server to show it
        QVERIFY(feed->isRunning());
        const QImage running = form.screen()->grabWindow(form.winId()).toImage();
        QVERIFY(running.save(screenshotPath(QStringLiteral("ramulet-status-running.png"))));
        qInfo("status while listing: %s", qPrintable(form.statusText()));
        QVERIFY(statusInk(running) > 50);

        tree.share->release();
        QVERIFY(finished.count() == 1 || finished.wait(120000));
        QTest::qWait(300);
        const QImage done = form.screen()->grabWindow(form.winId()).toImage();
        QVERIFY(done.save(screenshotPath(QStringLiteral("ramulet-status-done.png"))));
        qInfo("status when done: %s", qPrintable(form.statusText()));
        QVERIFY(form.statusText().startsWith(QStringLiteral("完了: ")));
        QVERIFY(statusInk(done) > 50);
        // The option row and the text box keep their places.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
        QCOMPARE(form.Memo1->geometry(), QRect(0, 57, 737, 456));

        // The list of folders not entered, as the status line's link opens it.
        form.showSkippedFolders();
        QWidget* list = form.skippedFoldersDialog();
        QVERIFY(list);
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QTest::qWait(200);
        QVERIFY(list->screen()->grabWindow(list->winId()).save(screenshotPath(QStringLiteral("ramulet-skipped.png"))));
#else
        QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
    }

    void statusLinePartsNeverOverlap_data()
    {
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<bool>("saveError");
        QTest::newRow("designed width") << false << true;
        QTest::newRow("minimum width") << true << true;
        // With room left over, the path takes it, shortened in the middle.
        QTest::newRow("designed width, no save") << false << false;
    }

    // Three folders not entered, a save that failed and a long caret line's
    // path: the state, the link and the error stay whole and readable, and
    // the path takes only the room they leave (shortened in the middle, or
    // gone). Screenshots of both widths for people to look at.
    void statusLinePartsNeverOverlap()
    {
        QFETCH(bool, minimum);
        QFETCH(bool, saveError);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deep = dir.path() + QStringLiteral("/tree/") + QString(40, u'a') + u'/' + QString(40, u'b')
            + u'/' + QString(40, u'c');
        QVERIFY(makeDir(deep));
        QVERIFY(makeFile(deep + QStringLiteral("/the-entry-at-the-caret.txt")));
        for (const char* name : {"one", "two", "three"}) {
            QVERIFY(makeDir(dir.path() + QStringLiteral("/tree/") + QLatin1String(name)));
            QVERIFY(::symlink("..", QFile::encodeName(dir.path() + QStringLiteral("/tree/") + QLatin1String(name)
                                                       + QStringLiteral("/up")).constData())
                    == 0);
        }

        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (minimum)
            form.resize(form.minimumSize());
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path() + QStringLiteral("/tree");
        form.Button1->click();
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QTRY_VERIFY(form.statusText().contains(QStringLiteral("開けなかったフォルダー 3 件")));
        const int entryLine = form.Memo1->text().split(u'\n').indexOf(
            QRegularExpression(QStringLiteral(".*the-entry-at-the-caret.*")));
        QVERIFY(entryLine > 0);
        form.Memo1->setCursorPosition(entryLine, 0);
        QTRY_VERIFY(form.wherePath().path.endsWith(QStringLiteral("the-entry-at-the-caret.txt")));
        if (saveError) {
            form.saveAnswer = dir.path() + QStringLiteral("/missing/list.txt");
            try {
                form.Button3Click();
            } catch (...) {
            }
            QTRY_VERIFY(form.statusText().contains(QStringLiteral("保存できませんでした")));
        }
        QTest::qWait(300); // for the X server to show it
        QVERIFY(form.screen()->grabWindow(form.winId())
                    .save(screenshotPath(!saveError ? QStringLiteral("ramulet-status-crowded-path.png")
                                         : minimum  ? QStringLiteral("ramulet-status-crowded-minimum.png")
                                                    : QStringLiteral("ramulet-status-crowded.png"))));
        if (!minimum)
            QCOMPARE(form.ClientArea->size(), QSize(737, 533));

        auto* line = form.findChild<QLabel*>(QStringLiteral("StatusLine"));
        auto* path = form.findChild<QLabel*>(QStringLiteral("StatusPath"));
        const QString shown = QTextDocumentFragment::fromHtml(line->text()).toPlainText();
        qInfo("width %d, shown: %s | path: %s", line->width(), qPrintable(shown),
              qPrintable(path->isVisible() ? path->text() : QStringLiteral("(none)")));
        QStringList parts{QStringLiteral("完了: "), QStringLiteral("開けなかったフォルダー 3 件")};
        if (saveError)
            parts << QStringLiteral("保存できませんでした（テキストはそのままです）");
        for (const QString& part : parts)
            QVERIFY2(shown.contains(part), qPrintable(shown));
        if (!saveError)
            QVERIFY2(path->isVisible() && path->text().contains(u'…'), qPrintable(path->text()));
        const int textEnd = line->contentsRect().left() + line->indent() + line->fontMetrics().horizontalAdvance(shown);
        QVERIFY2(textEnd <= line->contentsRect().right(), qPrintable(shown));
        if (path->isVisible()) {
            // The path's own text, right-aligned in its label, starts after
            // the line's text ends.
            const int pathStart = path->geometry().right() + 1 - path->fontMetrics().horizontalAdvance(path->text());
            QVERIFY2(pathStart > textEnd, qPrintable(QStringLiteral("%1 > %2").arg(pathStart).arg(textEnd)));
            QVERIFY(path->text().endsWith(QStringLiteral("the-entry-at-the-caret.txt")) || path->text().contains(u'…'));
        }
    }

    // Options that are not the defaults, named in the status line after a
    // listing; then a save during the next listing to a long path, whose
    // note keeps its count in sight. Screenshots for people to look at.
    void statusLineWithOptionsAndASaveDuringAListing()
    {
#if RAMULET_HAVE_SLOWFS
        // The first listing runs through; the second is held at its last
        // folder (in name order), so that the save comes while it runs.
        HeldStatusTree tree;
        if (const QString why = tree.prepare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        tree.share->release();
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString folder = out.path() + QStringLiteral("/listings/du-") + QString(60, u'x') + QStringLiteral("/2024");
        QVERIFY(makeDir(folder));

        TestForm form;
        form.options().setOrder(listing::NameOrder::Natural);
        form.options().setExcludeLine(QStringLiteral(".git;node_modules;*.tmp"));
        form.options().setMaxDepth(3);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = tree.root;
        form.Button1->click();
        QVERIFY(finished.wait(120000));
        QTest::qWait(300);
        QVERIFY(form.screen()->grabWindow(form.winId()).save(screenshotPath(QStringLiteral("ramulet-status-options.png"))));
        qInfo("status with options: %s", qPrintable(form.statusText()));
        QVERIFY(form.statusText().contains(QStringLiteral("　名前順・除外 3 件・深さ 3　開けなかったフォルダー 1 件")));

        tree.share->hold();
        form.relist();
        QVERIFY(tree.share->waitUntilHeld(1));
        QTRY_VERIFY(form.Memo1->lines() > 100);
        form.saveAnswer = folder + QStringLiteral("/list.txt");
        form.Button3->click();
        QVERIFY(feed->isRunning());
        QTest::qWait(300);
        QVERIFY(form.screen()->grabWindow(form.winId()).save(screenshotPath(QStringLiteral("ramulet-status-saved.png"))));
        qInfo("status after a save while listing: %s", qPrintable(form.statusText()));
        auto* line = form.findChild<QLabel*>(QStringLiteral("StatusLine"));
        const QString shown = QTextDocumentFragment::fromHtml(line->text()).toPlainText();
        qInfo("shown: %s", qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("一覧の作成中に保存しました: ここまで ")), qPrintable(shown));
        // However little room the path gets, the note ends in the line with
        // the file's name whole; what gave way to it stays in the tooltip.
        QVERIFY2(shown.endsWith(QStringLiteral("/list.txt）")) && shown.contains(u'…'), qPrintable(shown));
        QVERIFY2(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width(), qPrintable(shown));
        // The second listing may not have reached the unreadable folder at
        // the save: wait for it rather than race the walk.
        tree.share->release();
        QTRY_VERIFY_WITH_TIMEOUT(line->toolTip().contains(QStringLiteral("開けなかったフォルダー 1 件")), 120000);
        form.cancelListing();
#else
        QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
    }

    // A listing with every option of what a line shows, turned on through
    // the 表示 menu: a screenshot for people to look at (tree lines, marks,
    // both columns, counts, the summary) and the lines it is made of.
    void listingWithEveryLineOption()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("プロジェクト"));
        QVERIFY(makeDir(root + "/src/util"));
        QVERIFY(makeDir(root + "/docs"));
        QVERIFY(makeDir(root + "/assets"));
        QVERIFY(makeFile(root + "/README.md", QByteArray(1800, 'r')));
        QVERIFY(makeFile(root + "/Makefile", QByteArray(420, 'm')));
        QVERIFY(makeFile(root + "/src/main.cpp", QByteArray(12000, 'c')));
        QVERIFY(makeFile(root + "/src/util/text.cpp", QByteArray(5300, 't')));
        QVERIFY(makeFile(root + "/src/util/text.h", QByteArray(640, 'h')));
        QVERIFY(makeFile(root + QStringLiteral("/docs/設計.txt"), QByteArray(2500, 'd')));
        QVERIFY(makeFile(root + "/assets/logo.png", QByteArray(3 << 20, 'p')));

        TestForm form;
        for (QAction* item : {form.MainMenu1->markFoldersAction, form.MainMenu1->treeLinesAction,
                              form.MainMenu1->shortSizeAction, form.MainMenu1->dateAction,
                              form.MainMenu1->countsAction, form.MainMenu1->summaryAction,
                              form.MainMenu1->nameOrderAction})
            item->trigger();
        form.CheckBox1->setChecked(false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = root;
        form.Button1->click();
        QVERIFY(finished.wait(60000));
        QTest::qWait(300);
        QVERIFY(form.screen()->grabWindow(form.winId()).save(screenshotPath(QStringLiteral("ramulet-lines.png"))));
        const QString text = form.Memo1->text();
        qInfo("%s", qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("├── assets/ (ファイル 1、フォルダー 0)\t\t")));
        QVERIFY(text.contains(QStringLiteral("│   └── logo.png\t3.0 MB\t")));
        QVERIFY(text.contains(QStringLiteral("└── src/ (ファイル 1、フォルダー 1)\t\t")));
        QVERIFY(text.endsWith(QStringLiteral("フォルダー 4、ファイル 7、合計 3.0 MB\n")));
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
    }

    // Every path and reason in the list of folders not entered shows whole,
    // the longest reason included, the rest of a wide row a scroll away.
    void skippedListShowsWholeRows()
    {
        const std::string deep = "/srv/share/" + std::string(250, 'd') + "/projects/2024/archive";
        const std::vector<listing::SkippedRecord> records{
            {"/home/user/closed", listing::SkipReason::AccessDenied, EACCES},
            {"/home/user/loop/back", listing::SkipReason::Loop, 0},
            {deep, listing::SkipReason::Incomplete, EIO},
        };
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SkippedFoldersDialog dialog(&form);
        dialog.setWindowFlag(Qt::Window);
        dialog.setFolders(records, records.size());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200);
        QVERIFY(dialog.screen()->grabWindow(dialog.winId()).save(screenshotPath(QStringLiteral("ramulet-skipped-wide.png"))));

        QTreeWidget* list = dialog.list();
        QHeaderView* header = list->header();
        QStringList cut;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QString text = list->topLevelItem(row)->text(column);
                if (header->sectionSize(column) < cellWidthFor(list, text))
                    cut << text;
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(list->topLevelItem(2)->text(1).startsWith(QStringLiteral("一覧を最後まで読めませんでした: ")));
        // Whatever the viewport does not show, the scroll bar reaches.
        QScrollBar* across = list->horizontalScrollBar();
        QVERIFY2(header->length() <= list->viewport()->width() + across->maximum(),
                 qPrintable(QStringLiteral("%1 > %2 + %3")
                                .arg(header->length())
                                .arg(list->viewport()->width())
                                .arg(across->maximum())));
        // The wide path does not fit the dialog's width: the bar is there.
        QVERIFY(across->isVisible());
    }

    // The find bar over a listing still running: Ctrl+F puts the keyboard in
    // its field, Enter steps to a hit, Esc closes it (without stopping the
    // listing) and gives the text box the keyboard back. A screenshot of the
    // bar and the caret line's path for people to look at.
    void findBarOverAListing()
    {
#if RAMULET_HAVE_SLOWFS
        // Held at its last folder (in name order), so that the listing is
        // still running when Esc closes the bar.
        HeldStatusTree tree;
        if (const QString why = tree.prepare(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestForm form;
        form.options().setOrder(listing::NameOrder::Natural);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        form.folderAnswer = tree.root;
        form.Button1->click();
        QVERIFY(tree.share->waitUntilHeld(1));
        QTRY_VERIFY(form.Memo1->lines() > 300);
        form.Memo1->setFocus();
        QTRY_VERIFY(form.Memo1->hasFocus());
        form.Memo1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);

        QTest::keyClick(form.windowHandle(), Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = form.findBar();
        QTRY_VERIFY(bar->isVisible());
        QTRY_VERIFY(bar->field->hasFocus());
        // Typing finds the first hit from the caret; Enter steps on.
        QTest::keyClicks(bar->field, QStringLiteral("FILE12"));
        QTRY_COMPARE(form.Memo1->selectedText(), QStringLiteral("file12"));
        QTRY_VERIFY(bar->countLabel->text().contains(QStringLiteral("件中 1 件目")));
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(bar->countLabel->text().contains(QStringLiteral("件中 2 件目")));
        QCOMPARE(form.Memo1->selectedText(), QStringLiteral("file12"));
        QTRY_VERIFY(!form.shownWherePath().isEmpty());
        QTest::qWait(200);
        const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("ramulet-find.png"))));
        qInfo("find bar: %s %s; path: %s", qPrintable(bar->countLabel->text()), qPrintable(bar->noteLabel->text()),
              qPrintable(form.shownWherePath()));
        // The designed places stay.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
        QCOMPARE(form.Memo1->geometry(), QRect(0, 57, 737, 456));

        QVERIFY(feed->isRunning());
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(bar->isHidden());
        QTRY_VERIFY(form.Memo1->hasFocus());
        QVERIFY2(feed->isRunning() && feed->state() != ListingFeed::State::Cancelled,
                 "Esc in the find bar stopped the listing");
        // F3 from the text box opens the bar again on the next hit, keeping
        // the keyboard in the text.
        QTest::keyClick(form.windowHandle(), Qt::Key_F3);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(form.Memo1->hasFocus());
        QCOMPARE(form.Memo1->selectedText().toLower(), QStringLiteral("file12"));
        // Esc with the keyboard in the text box closes the open bar; the
        // listing goes on.
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(bar->isHidden());
        QVERIFY(form.Memo1->hasFocus());
        QVERIFY2(feed->isRunning(), "Esc that closed the find bar stopped the listing");
        // Ctrl+Shift+C in the text box copies the caret line's path.
        QTRY_VERIFY(form.MainMenu1->copyPathAction->isEnabled());
        QApplication::clipboard()->clear();
        QTest::keyClick(form.windowHandle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::clipboard()->text(), form.wherePath().path);
        QVERIFY(form.wherePath().path.startsWith(tree.root + QStringLiteral("/folder")));
        tree.share->release();
#else
        QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
    }
};

int main(int argc, char** argv)
{
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    WindowX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_x11.moc"
