// The README's picture: the real window under a real X server, listing a
// small tree with Japanese and ASCII names, written as a PNG where
// RAMULET_SCREENSHOT says. scripts/make-screenshot.sh copies it into docs/.

#include "FixtureTree.h"
#include "ListingFeed.h"
#include "ListingMemo.h"
#include "MainMenu.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "TestForm.h"

#include <QDir>
#include <QPushButton>
#include <QFileInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Folders and files as a small office share might hold them: names with
// kanji, kana, spaces and numbers that sort by value, and extensions for
// "拡張子を除く" to leave out.
const char* const kTree[] = {
    "README.md",
    "見積もり.xlsx",
    "議事録 2024-04.docx",
    "議事録 2024-10.docx",
    "写真/IMG_0001.jpg",
    "写真/IMG_0002.jpg",
    "写真/旅行 京都.png",
    "src/main.cpp",
    "src/util.cpp",
    "src/Makefile",
    "請求書/2024/請求書 1.pdf",
    "請求書/2024/請求書 2.pdf",
    "請求書/2024/請求書 10.pdf",
    "請求書/2025/請求書 1.pdf",
};

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void windowWithAListing()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ramulet-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("資料"));
        for (const char* entry : kTree) {
            const QString path = root + u'/' + QString::fromUtf8(entry);
            QVERIFY(makeDir(QFileInfo(path).path()));
            QVERIFY(makeFile(path));
        }

        TestForm form;
        // By name, so that the picture comes out the same on any file system.
        form.options().setOrder(listing::NameOrder::Natural);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = root;
        form.Button1->click();
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QTRY_VERIFY(form.statusText().startsWith(QStringLiteral("完了: 19 件（フォルダー 5、ファイル 14）")));
        const QString text = form.Memo1->text();
        QVERIFY2(text.contains(QStringLiteral("\n\t写真\n\t\tIMG_0001\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\t\t\t請求書 2\n\t\t\t請求書 10\n")), qPrintable(text));

        // What the X server shows: the window without its frame.
        QTest::qWait(300);
        const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
        QCOMPARE(shot.size(), QSize(737, 533 + form.MainMenu1->height()));
        const QString path = qEnvironmentVariable("RAMULET_SCREENSHOT", QStringLiteral("window.png"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Indexed colours and the strongest compression keep the file small.
        const QImage small = shot.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        QVERIFY2(small.save(path, "PNG", 0), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

int main(int argc, char** argv)
{
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshot.moc"
