// The status line as a widget of its own, beside a real feed and no window:
// what it says of a listing and a save, how its parts give way where it is
// narrow, and the caret line's path at its right end.

#include "FixtureTree.h"
#include "ListingFeed.h"
#include "ListingOptions.h"
#include "StatusLine.h"

#include <Qsci/qsciscintilla.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

class StatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void saysWhatTheListingAndTheSaveDid()
    {
        QTemporaryDir tree, out;
        QVERIFY(makeFile(tree.filePath(QStringLiteral("one.txt"))));
        const QString path = out.path() + QStringLiteral("/listings/") + QString(80, u'd') + QStringLiteral("/list.txt");

        QWidget window;
        window.resize(737, 40);
        QsciScintilla box(&window);
        ListingFeed feed(&box);
        StatusLine line(&feed, &window);
        line.setGeometry(0, 20, 737, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shown = [&line] { return QTextDocumentFragment::fromHtml(line.text()).toPlainText(); };
        QCOMPARE(line.wholeText(), QString());

        listing::ListingOptions options;
        options.order = listing::NameOrder::Natural;
        line.listingStarting(options);
        QSignalSpy finished(&feed, &ListingFeed::finished);
        feed.begin({nativeBytes(tree.path()), options});
        line.listingStarted();
        QVERIFY(finished.wait(60000));
        QVERIFY2(line.wholeText().startsWith(QStringLiteral("完了: 1 件（フォルダー 0、ファイル 1）")),
                 qPrintable(line.wholeText()));
        QVERIFY2(line.wholeText().endsWith(QStringLiteral("　名前順")), qPrintable(line.wholeText()));

        // The note keeps the file's name in sight: the path gives up its
        // middle; the tooltip holds everything.
        line.setSaveNote({StatusLine::SaveNote::Kind::Saved, path, 2});
        const QString note = QStringLiteral("保存しました: %1（2 行）").arg(path);
        QVERIFY2(line.wholeText().endsWith(QStringLiteral("名前順　") + note), qPrintable(line.wholeText()));
        QCOMPARE(line.toolTip(), line.wholeText());
        QVERIFY2(shown().contains(u'…') && shown().endsWith(QStringLiteral("list.txt（2 行）")), qPrintable(shown()));
        QVERIFY(line.fontMetrics().horizontalAdvance(shown()) <= line.contentsRect().width());
        // Given the room, all of it shows.
        line.resize(3 * line.fontMetrics().horizontalAdvance(line.wholeText()), 20);
        QVERIFY2(shown().endsWith(path + QStringLiteral("（2 行）")), qPrintable(shown()));
        QVERIFY2(shown().contains(QStringLiteral("名前順")), qPrintable(shown()));

        // Narrower, the options part gives way to the note.
        line.resize(420, 20);
        QVERIFY2(!shown().contains(QStringLiteral("名前順")), qPrintable(shown()));
        QVERIFY2(shown().endsWith(QStringLiteral("（2 行）")), qPrintable(shown()));
        QCOMPARE(line.toolTip(), line.wholeText());

        // The caret line's path at the right end, inside the line.
        line.resize(737, 20);
        QCOMPARE(line.shownPath(), QString());
        line.setPath(QStringLiteral("/a/b/c.txt"), false);
        QCOMPARE(line.shownPath(), QStringLiteral("/a/b/c.txt"));
        auto* pathLabel = line.findChild<QLabel*>(QStringLiteral("StatusPath"));
        QVERIFY(pathLabel && pathLabel->isVisible());
        QCOMPARE(pathLabel->geometry().right(), line.contentsRect().right() - line.indent());
        line.setPath(QString(), false);
        QCOMPARE(line.shownPath(), QString());

        // A new listing's start takes the note away.
        line.listingStarting({});
        line.listingNotStarted(QStringLiteral("スレッド作成エラー: x"));
        QVERIFY2(!line.wholeText().contains(QStringLiteral("保存しました")), qPrintable(line.wholeText()));
    }
};

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
