// The real window under a real X server.

#include "ListingMemo.h"
#include "MainMenu.h"
#include "RamuletApplication.h"
#include "SkippedFoldersDialog.h"
#include "SkyStyle.h"
#include "TestForm.h"
#include "FixtureTree.h"
#include "Unit1.h"

#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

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
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int d = 0; d < 20; ++d) {
            const QString sub = dir.filePath(QStringLiteral("folder%1").arg(d));
            QVERIFY(makeDir(sub));
            for (int f = 0; f < 1000; ++f)
                QVERIFY(makeFile(sub + QStringLiteral("/file%1.txt").arg(f)));
        }
        // A link back to the root: listed, not entered.
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("folder0/back"))));

        // Held back to a batch per tick, so that the listing is still
        // running when the first shot is taken.
        ListingFeed::Tuning tuning;
        tuning.budgetMs = 0;
        tuning.job.batchBytes = 1024;
        tuning.job.maxBatches = 2;
        TestForm form(tuning);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path();
        form.Button1->click();
        QTRY_VERIFY(form.statusText().contains(QStringLiteral("件")));
        QTest::qWait(600);
        QVERIFY(feed->isRunning());
        const QImage running = form.screen()->grabWindow(form.winId()).toImage();
        QVERIFY(running.save(screenshotPath(QStringLiteral("ramulet-status-running.png"))));
        qInfo("status while listing: %s", qPrintable(form.statusText()));
        QVERIFY(statusInk(running) > 50);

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
