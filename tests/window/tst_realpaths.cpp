// The caret line's path names the entry on disk while the line is as the
// listing wrote it: with extensions left out (the default) and for names
// the line shows made safe (controls, bytes that are not UTF-8), the status
// line, パスをコピー and フォルダーを開く take the real name; an edited line,
// or an edited folder line above it, gives its text, and the status line
// says so; lines only moved by an edit keep their real names. A line the
// user typed or pasted, with whatever indent, is no line of the listing:
// it roots nothing below it.

#include "WindowTest.h"

#include "FixtureTree.h"
#include "HeldBackFeed.h"
#include "LinePaths.h"
#include "ListingFeed.h"
#include "ListingMemo.h"
#include "ListingStatus.h"
#include "MainMenu.h"
#include "NativePath.h"
#include "TestForm.h"
#include "Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QDebug>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace {

using Sci = QsciScintillaBase;

// The fixture: names with extensions, a double one, a dot-file, one without,
// a control character and bytes that are not UTF-8, in files and folders.
bool makeTree(const std::string& root)
{
    for (const char* name : {"notes.txt", "archive.tar.gz", ".profile", "README", "tab\tname.txt", "bad\xff.txt",
                             "日本語.md"}) {
        if (!makeFile(root + "/" + name))
            return false;
    }
    return makeDir(root + "/docs") && makeFile(root + "/docs/guide.pdf") && makeDir(root + "/dir\x01x")
        && makeFile(root + "/dir\x01x/inner.txt") && makeDir(root + "/raw\xfe") && makeFile(root + "/raw\xfe/deep.c");
}

// The line whose text after its indent is shown.
long lineShowing(const TForm1& form, const QString& shown)
{
    const QStringList lines = form.Memo1->text().split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString text = lines[i];
        while (text.startsWith(u'\t'))
            text.remove(0, 1);
        if (text == shown)
            return long(i);
    }
    return -1;
}

void caretToLineEnd(TForm1& form, long line)
{
    form.Memo1->SendScintilla(Sci::SCI_GOTOPOS, form.Memo1->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
}

// The status line's path shows whole, or shortened in the middle where the
// line is short of room (its tooltip holds it whole); a mark after it stays.
bool showsPath(const TForm1& form, const QString& path, const QString& mark = QString())
{
    const auto* label = form.findChild<QLabel*>("StatusPath");
    const QString shown = label->text();
    if (label->toolTip() != path + mark || !shown.endsWith(mark)) {
        qWarning() << "shown" << shown << "tooltip" << label->toolTip();
        return false;
    }
    return shown == path + mark || shown.contains(u'…');
}

// Stands in for the desktop's handler of file: URLs.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class RealPathsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::string root_;

    // Lists the fixture (or folder) in a fresh window with the form's options.
    bool list(TestForm& form, const QString& folder = QString())
    {
        form.show();
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = folder.isEmpty() ? dir_.path() : folder;
        form.Button1Click();
        return finished.count() > 0 || finished.wait(20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        root_ = nativeBytes(dir_.path());
        QVERIFY(makeTree(root_));
    }

    void columnsLineUp_data()
    {
        QTest::addColumn<bool>("treeLines");
        QTest::newRow("tab indent") << false;
        QTest::newRow("tree lines") << true;
    }

    // With the size and date columns, the cells of every line in sight
    // start at the same place, whatever the font makes of the names.
    void columnsLineUp()
    {
        QFETCH(bool, treeLines);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"i.txt", "WWWWWWWWWWWWWW.txt", "資料資料資料.txt", "sub/inner.txt", "sub/MMMMMMMM.txt"}) {
            const QString path = dir.filePath(QString::fromUtf8(name));
            QVERIFY(makeDir(QFileInfo(path).path()));
            QVERIFY(makeFile(path));
        }
        TestForm form;
        form.show();
        form.options().setSizeColumn(listing::SizeColumn::Bytes);
        form.options().setDateColumn(true);
        form.options().setTreeLines(treeLines);
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path();
        form.Button1Click();
        QVERIFY(finished.wait(20000));
        QCoreApplication::processEvents();
        using Sci = QsciScintillaBase;
        const long lines = form.Memo1->SendScintilla(Sci::SCI_GETLINECOUNT);
        QList<long> sizeAt, dateAt;
        for (long line = 1; line < lines; ++line) {
            const long from = form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
            const long to = form.Memo1->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
            QByteArray text(to - from + 1, '\0');
            form.Memo1->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, text.data());
            text.chop(1);
            qsizetype lead = 0;
            while (lead < text.size() && text[lead] == '\t')
                ++lead;
            const qsizetype first = text.indexOf('\t', lead);
            if (first < 0)
                continue;
            const qsizetype second = text.indexOf('\t', first + 1);
            QVERIFY(second > first);
            sizeAt << form.Memo1->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, from + first + 1);
            dateAt << form.Memo1->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, from + second + 1);
        }
        QCOMPARE(sizeAt.size(), 6);
        QVERIFY(std::all_of(sizeAt.begin(), sizeAt.end(), [&](long x) { return x == sizeAt.front(); }));
        QVERIFY(std::all_of(dateAt.begin(), dateAt.end(), [&](long x) { return x == dateAt.front(); }));
        QVERIFY(dateAt.front() > sizeAt.front());
        // For people to look at, where asked for.
        const QString shots = qEnvironmentVariable("RAMULET_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(form.grab().save(shots + QStringLiteral("/ramulet-columns-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
    }

    // A crowded folder's "…（N 件、省略）" line names no entry: no path in
    // the status line, パスをコピー and フォルダーを開く disabled; the lines
    // around it keep theirs.
    void crowdedFoldersCountNamesNoEntry()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string root = nativeBytes(dir.path());
        QVERIFY(makeFile(root + "/after.txt") && makeDir(root + "/crowded") && makeFile(root + "/crowded/1")
                && makeFile(root + "/crowded/2") && makeFile(root + "/crowded/3"));
        TestForm form;
        form.options().setFileLimit(2);
        QVERIFY(list(form, dir.path()));
        const long omitted = lineShowing(form, QStringLiteral("…（3 件、省略）"));
        QVERIFY2(omitted > 0, qPrintable(form.Memo1->text()));
        const QString folder = dir.path() + "/crowded";
        QCOMPARE(lineShowing(form, "crowded"), omitted - 1);
        caretToLineEnd(form, omitted - 1);
        QTRY_COMPARE(form.wherePath().path, folder);
        QVERIFY(form.MainMenu1->copyPathAction->isEnabled());
        caretToLineEnd(form, omitted);
        QTRY_VERIFY(form.wherePath().isEmpty());
        QVERIFY(!form.MainMenu1->copyPathAction->isEnabled());
        QVERIFY(!form.MainMenu1->openFolderAction->isEnabled());
        QVERIFY(form.findChild<QLabel*>("StatusPath")->isHidden());
    }

    void caretLinesNameTheEntryOnDisk_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("real");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("extension") << "notes" << QByteArray("notes.txt") << QByteArray();
        QTest::newRow("double extension") << "archive.tar" << QByteArray("archive.tar.gz") << QByteArray();
        QTest::newRow("dot-file") << ".profile" << QByteArray(".profile") << QByteArray();
        QTest::newRow("no extension") << "README" << QByteArray("README") << QByteArray();
        QTest::newRow("Japanese") << "日本語" << QByteArray("日本語.md") << QByteArray();
        QTest::newRow("control character") << "tab\u2409name" << QByteArray("tab\tname.txt") << QByteArray();
        QTest::newRow("not UTF-8") << "bad\uFFFD" << QByteArray("bad\xff.txt") << QByteArray();
        QTest::newRow("in a folder") << "guide" << QByteArray("docs/guide.pdf") << QByteArray("docs");
        QTest::newRow("folder with a control") << "dir\u2401x" << QByteArray("dir\x01x") << QByteArray();
        QTest::newRow("in that folder") << "inner" << QByteArray("dir\x01x/inner.txt") << QByteArray("dir\x01x");
        QTest::newRow("in a folder not UTF-8") << "deep" << QByteArray("raw\xfe/deep.c") << QByteArray("raw\xfe");
    }

    void caretLinesNameTheEntryOnDisk()
    {
        QFETCH(QString, shown);
        QFETCH(QByteArray, real);
        QFETCH(QByteArray, folder);
        TestForm form;
        QVERIFY(list(form));
        const long line = lineShowing(form, shown);
        QVERIFY2(line > 0, qPrintable(form.Memo1->text()));
        caretToLineEnd(form, line);

        const QByteArray root(root_.data(), qsizetype(root_.size()));
        const QByteArray path = root + "/" + real;
        QTRY_COMPARE(form.wherePath().nativePath, path);
        QCOMPARE(form.wherePath().nativeFolder, folder.isEmpty() ? root : root + "/" + folder);
        QVERIFY(::access(path.constData(), F_OK) == 0);
        QVERIFY(!form.wherePath().fromEditedText);
        QCOMPARE(form.wherePath().path, fromNativePath(path.toStdString()));
        QVERIFY(showsPath(form, form.wherePath().path));

        QVERIFY(form.MainMenu1->copyPathAction->isEnabled());
        form.MainMenu1->copyPathAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), form.wherePath().path);
        // Where the name has a text form, the copied path finds the entry.
        if (QFile::encodeName(QFile::decodeName(path)) == path)
            QVERIFY(QFileInfo::exists(QApplication::clipboard()->text()));

        // The folder that opens is the entry's own, by its bytes.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        form.MainMenu1->openFolderAction->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 1);
        const QByteArray opened = QByteArray::fromPercentEncoding(catcher.urls[0].toEncoded(QUrl::FullyEncoded));
        QCOMPARE(opened, "file://" + form.wherePath().nativeFolder);
    }

    // A line that says more than a name, chosen from the menu's リンク: a
    // link with its target (入らない), a folder listed before (一度だけ入る).
    // The line's path is the link's own.
    void linkLinesNameTheLink_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown"); // ROOT stands for the root
        QTest::addColumn<QByteArray>("real");
        QTest::newRow("shown, a folder") << "showLinksAction" << "b -> a" << QByteArray("b");
        QTest::newRow("shown, a file") << "showLinksAction" << "fl -> a/x.txt" << QByteArray("fl");
        QTest::newRow("listed before") << "linksOnceAction" << "b → 既出: ROOT/a" << QByteArray("b");
    }
    void linkLinesNameTheLink()
    {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        QFETCH(QByteArray, real);
        QTemporaryDir links;
        const std::string root = nativeBytes(links.path());
        QVERIFY(makeDir(root + "/a") && makeFile(root + "/a/x.txt"));
        QVERIFY(makeLink("a", root + "/b") && makeLink("a/x.txt", root + "/fl"));
        TestForm form;
        form.MainMenu1->findChild<QAction*>(item)->trigger();
        form.options().setOrder(listing::NameOrder::Natural);
        QVERIFY(list(form, links.path()));
        const long line = lineShowing(form, shown.replace("ROOT", links.path()));
        QVERIFY2(line > 0, qPrintable(form.Memo1->text()));
        caretToLineEnd(form, line);
        const QByteArray path = QByteArray(root.data(), qsizetype(root.size())) + "/" + real;
        QTRY_COMPARE(form.wherePath().nativePath, path);
        QVERIFY(!form.wherePath().fromEditedText);
    }

    // What an edit does to the path of the line with "guide" (docs/guide.pdf).
    void editsGiveTheText_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("path"); // below the root; empty: the real one
        QTest::newRow("typed into the line") << "line" << "docs/guideX";
        QTest::newRow("typed into its folder's line") << "folder" << "docsX/guide.pdf";
        QTest::newRow("typed into the root line") << "root" << "X/docs/guide.pdf";
        QTest::newRow("lines inserted above") << "insert above" << QString();
        QTest::newRow("a line break typed at the end of a line above") << "break above" << QString();
        QTest::newRow("a line above removed") << "remove above" << QString();
        QTest::newRow("typed into a line above") << "other line" << QString();
    }

    void editsGiveTheText()
    {
        QFETCH(QString, edit);
        QFETCH(QString, path);
        TestForm form;
        QVERIFY(list(form));
        QVERIFY(lineShowing(form, "guide") > 0);
        const auto typeAtEndOf = [&](long line, const QString& keys) {
            caretToLineEnd(form, line);
            form.Memo1->setFocus();
            QTest::keyClicks(form.Memo1, keys);
        };
        if (edit == "line") {
            typeAtEndOf(lineShowing(form, "guide"), "X");
        } else if (edit == "folder") {
            typeAtEndOf(lineShowing(form, "docs"), "X");
        } else if (edit == "root") {
            typeAtEndOf(0, "X");
        } else if (edit == "insert above") {
            const long at = form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L);
            form.Memo1->SendScintilla(Sci::SCI_INSERTTEXT, at, "\tadded\n\tmore\n");
        } else if (edit == "break above") {
            caretToLineEnd(form, 1);
            form.Memo1->setFocus();
            QTest::keyClick(form.Memo1, Qt::Key_Return);
        } else if (edit == "remove above") {
            const long from = form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L);
            const long to = form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2L);
            form.Memo1->SendScintilla(Sci::SCI_DELETERANGE, from, to - from);
        } else if (edit == "other line") {
            typeAtEndOf(1, "X");
        }
        const long line = lineShowing(form, path.startsWith("docs/guideX") ? "guideX" : "guide");
        QVERIFY2(line > 0, qPrintable(form.Memo1->text()));
        caretToLineEnd(form, line);

        if (path.isEmpty()) {
            const QByteArray real = QByteArray(root_.data(), qsizetype(root_.size())) + "/docs/guide.pdf";
            QTRY_COMPARE(form.wherePath().nativePath, real);
            QVERIFY(!form.wherePath().fromEditedText);
            QVERIFY(showsPath(form, form.wherePath().path));
            return;
        }
        const QString expected = edit == "root" ? dir_.path() + path : dir_.path() + "/" + path;
        QTRY_COMPARE(form.wherePath().path, expected);
        QVERIFY(form.wherePath().fromEditedText);
        QVERIFY(showsPath(form, expected, status::fromEditedText()));
        form.MainMenu1->copyPathAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    // Ten thousand file lines, each with its extension kept beside the text,
    // in small batches (the window keeps each batch's records as one block):
    // after lines are inserted or removed across blocks, every file line
    // still names its own file, and a line typed into gives its text.
    void manyLinesFollowEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("lines inserted at the top") << "insert" << 1 << 3;
        QTest::newRow("lines inserted in the middle") << "insert" << 5000 << 2;
        QTest::newRow("lines removed across a few blocks") << "remove" << 4000 << 801;
        QTest::newRow("many blocks removed") << "remove" << 2000 << 6000;
        QTest::newRow("lines removed up to the last") << "remove" << 9000 << 1000;
        QTest::newRow("typed into lines") << "type" << 4096 << 2;
    }

    void manyLinesFollowEdits()
    {
        QFETCH(QString, edit);
        QFETCH(int, first);
        QFETCH(int, count);
        static QTemporaryDir wide;
        const int files = 10000;
        if (!QFileInfo::exists(wide.filePath("f09999.txt"))) {
            for (int i = 0; i < files; ++i)
                QVERIFY(makeFile(wide.filePath(QStringLiteral("f%1.txt").arg(i, 5, 10, QChar(u'0')))));
        }
        ListingFeed::Tuning small;
        small.job.batchBytes = 4096;
        TestForm form(small);
        form.show();
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = wide.path();
        form.Button1Click();
        QVERIFY(finished.count() > 0 || finished.wait(20000));
        QCOMPARE(form.Memo1->lines(), files + 2);

        const auto position = [&](long line) { return long(form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)); };
        if (edit == "insert") {
            QByteArray added;
            for (int i = 0; i < count; ++i)
                added += "\tadded\n";
            form.Memo1->SendScintilla(Sci::SCI_INSERTTEXT, position(first), added.constData());
        } else if (edit == "remove") {
            form.Memo1->SendScintilla(Sci::SCI_DELETERANGE, position(first), position(first + count) - position(first));
        } else {
            for (int i = 0; i < count; ++i) {
                const long end = form.Memo1->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(first + i));
                form.Memo1->SendScintilla(Sci::SCI_INSERTTEXT, end, "X");
            }
        }

        const QStringList lines = form.Memo1->text().split(u'\n');
        int checked = 0;
        for (qsizetype line = 1; line + 1 < lines.size(); ++line) {
            const QString name = lines[line].mid(1);
            const LinePath where = form.linePaths()->pathOf(long(line));
            if (name == "added" || name.endsWith(u'X')) {
                QVERIFY(where.fromEditedText);
                QCOMPARE(where.path, wide.filePath(name));
                continue;
            }
            QVERIFY2(!where.fromEditedText, qPrintable(name));
            QCOMPARE(where.path, wide.filePath(name + ".txt"));
            ++checked;
        }
        QVERIFY(checked >= files - count);
    }

    // A line typed or pasted with indent, during the listing (at its end,
    // with the listing's lines coming after it) or into it afterwards,
    // roots none of the lines below it: their paths, パスをコピー and
    // フォルダーを開く name their own folder. A folder line removed and put
    // back by 元に戻す is the listing's again; a typed line so put back is
    // still typed.
    void typedLinesRootNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed"); // the line's text after the box's line break
        QTest::newRow("typed with tree lines during the listing") << "during" << QString::fromUtf8("│   ├── note");
        QTest::newRow("pasted with tabs into the listing") << "paste" << "\t\tnote";
        QTest::newRow("typed with tree lines into the listing") << "type" << QString::fromUtf8("│   └── note");
        QTest::newRow("pasted above the last file") << "paste last" << "\t\tnote";
        QTest::newRow("a folder line removed and put back") << "undo" << QString();
        QTest::newRow("a pasted line removed and put back") << "paste undo" << "\t\tnote";
    }

    void typedLinesRootNothing()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        static QTemporaryDir deep;
        const int files = 3000;
        const QString folder = deep.filePath("a/b");
        if (!QFileInfo::exists(deep.filePath("a/b/f2999.txt"))) {
            QVERIFY(makeDir(deep.filePath("a").toStdString()) && makeDir(folder.toStdString()));
            for (int i = 0; i < files; ++i)
                QVERIFY(makeFile(deep.filePath(QStringLiteral("a/b/f%1.txt").arg(i, 4, 10, QChar(u'0')))));
        }
        TestForm form(heldBackFeed());
        form.show();
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = deep.path();
        form.Button1Click();
        const auto typeAt = [&](long position) {
            form.Memo1->SendScintilla(Sci::SCI_GOTOPOS, position);
            form.Memo1->setFocus();
            if (typed.startsWith(u'\t')) {
                QApplication::clipboard()->setText(typed);
                form.Memo1->paste();
            } else {
                // Box drawing comes in as an input method's commit.
                QInputMethodEvent commit;
                commit.setCommitString(typed);
                QApplication::sendEvent(form.Memo1, &commit);
            }
        };
        if (edit == "during") {
            QTRY_VERIFY_WITH_TIMEOUT(form.Memo1->lines() > 100, 20000);
            QVERIFY2(finished.count() == 0, "the listing ended before the test typed");
            typeAt(form.Memo1->SendScintilla(Sci::SCI_GETLENGTH));
        }
        QVERIFY(finished.count() > 0 || finished.wait(60000));
        const auto lineEnd = [&](long line) { return long(form.Memo1->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line)); };
        if (edit == "paste" || edit == "type" || edit == "paste undo") {
            form.Memo1->SendScintilla(Sci::SCI_GOTOPOS, lineEnd(1000));
            QTest::keyClick(form.Memo1, Qt::Key_Return);
            typeAt(form.Memo1->SendScintilla(Sci::SCI_GETCURRENTPOS));
        }
        if (edit == "paste undo") {
            // The pasted line selected whole, deleted, and put back by Ctrl+Z.
            const long line = long(form.Memo1->text().split(u'\n').indexOf(typed));
            QVERIFY(line > 0);
            const auto start = [&](long l) { return form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, l); };
            form.Memo1->SendScintilla(Sci::SCI_SETSEL, start(line), start(line + 1));
            QTest::keyClick(form.Memo1, Qt::Key_Delete);
            QVERIFY(!form.Memo1->text().contains(typed));
            QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(form.Memo1->text().split(u'\n').indexOf(typed), qsizetype(line));
        } else if (edit == "paste last") {
            // Home, Enter, Up: a line of its own above the last file line.
            const long last = form.Memo1->lines() - 2;
            form.Memo1->SendScintilla(Sci::SCI_GOTOPOS, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, last));
            form.Memo1->setFocus();
            QTest::keyClick(form.Memo1, Qt::Key_Return);
            QTest::keyClick(form.Memo1, Qt::Key_Up);
            typeAt(form.Memo1->SendScintilla(Sci::SCI_GETCURRENTPOS));
        } else if (edit == "undo") {
            const long line = lineShowing(form, "b");
            QVERIFY(line > 0);
            form.Memo1->setFocus();
            form.Memo1->SendScintilla(Sci::SCI_SETSEL, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, line),
                                      form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 1));
            QTest::keyClick(form.Memo1, Qt::Key_Delete);
            QCOMPARE(lineShowing(form, "b"), -1);
            QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(lineShowing(form, "b"), line);
        }
        const QStringList lines = form.Memo1->text().split(u'\n');
        QCOMPARE(lines.size(), files + 4 + (typed.isEmpty() ? 0 : 1));
        const qsizetype note = typed.isEmpty() ? lineShowing(form, "b") : lines.indexOf(typed);
        QVERIFY2(note >= 2 && note < lines.size() - 2, qPrintable(QString::number(note)));

        // The typed line itself stands in its folder by its text.
        if (!typed.isEmpty()) {
            caretToLineEnd(form, long(note));
            QTRY_COMPARE(form.wherePath().path, deep.filePath("a/note"));
            QVERIFY(form.wherePath().fromEditedText);
        }
        for (const qsizetype line : {note + 1, qsizetype(lines.size() - 2)}) {
            caretToLineEnd(form, long(line));
            const QString file = folder + "/" + lines[line].mid(3) + ".txt";
            QTRY_COMPARE(form.wherePath().path, file);
            // A line put back by 元に戻す counts as edited: its text stands in.
            QCOMPARE(form.wherePath().fromEditedText, typed.isEmpty());
            QVERIFY(showsPath(form, file, typed.isEmpty() ? status::fromEditedText() : QString()));
            form.MainMenu1->copyPathAction->trigger();
            QCOMPARE(QApplication::clipboard()->text(), file);
            UrlCatcher catcher;
            QDesktopServices::setUrlHandler("file", &catcher, "open");
            form.MainMenu1->openFolderAction->trigger();
            QDesktopServices::unsetUrlHandler("file");
            QCOMPARE(catcher.urls.size(), 1);
            QCOMPARE(catcher.urls[0].toLocalFile(), folder);
        }
    }

    // 拡張子を除く switched off while the listing runs: the lines before
    // show no extension, those after do, and every path is the file's own.
    void stripSwitchedDuringTheListing()
    {
        QTemporaryDir wide;
        QVERIFY(wide.isValid());
        const int files = 5000;
        for (int i = 0; i < files; ++i)
            QVERIFY(makeFile(wide.filePath(QStringLiteral("f%1.txt").arg(i))));
        ListingFeed::Tuning narrow;
        narrow.budgetMs = 0;
        narrow.job.batchBytes = 1024;
        narrow.job.maxBatches = 2;
        TestForm form(narrow);
        form.show();
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = wide.path();
        form.Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(form.Memo1->lines() > 3, 20000);
        form.CheckBox1->setChecked(false);
        QVERIFY(finished.count() > 0 || finished.wait(60000));

        const QStringList lines = form.Memo1->text().split(u'\n');
        QCOMPARE(lines.size(), files + 2);
        QVERIFY2(!lines[1].endsWith(".txt"), "the switch came before the first line");
        QVERIFY2(lines[files].endsWith(".txt"), "the switch never reached the walk");
        for (const long line : {1L, long(files / 2), long(files)}) {
            caretToLineEnd(form, line);
            QString name = lines[line].mid(1);
            if (!name.endsWith(".txt"))
                name += ".txt";
            QTRY_COMPARE(form.wherePath().path, wide.filePath(name));
            QVERIFY(QFileInfo::exists(form.wherePath().path));
        }
    }
};

RAMULET_WINDOW_TEST_MAIN(RealPathsTest, noPreparation)
#include "tst_realpaths.moc"
