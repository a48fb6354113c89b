// A folder dropped on the window starts a listing of it exactly as if it had
// been chosen; anything else dropped on the panel is refused, and text
// dropped into the box stays an ordinary edit. And `ramulet FOLDER`.

#include "MenuTest.h"

#include "CommandTest.h"
#include "ErrorReport.h"
#include "FolderDrop.h"
#include "SkyStyle.h"
#include "SpinEdit.h"
#include "StartupArguments.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Passed to RAMULET_WINDOW_TEST_MAIN at the end, so the windows under test run with the Sky style.
void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// The defaults describe a refusal. When the enter event is turned down, dragAndDrop returns with
// dropAccepted still false and action still IgnoreAction, so a caller can test any field without
// knowing how far the drag got.
struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags data onto target at pos (in target's coordinates) and drops it there,
// as the window system delivers it: to the widget under the cursor, which
// hands it up to the first one that takes drops.
DropResult dragAndDrop(QWidget* target, const QPoint& pos, QMimeData* data)
{
    QWidget* receiver = target;
    QPoint at = pos;
    // The climb ends at the first widget that takes drops, or at the window even if it takes none.
    // The position is mapped at each step, because the events carry coordinates of the widget that
    // receives them: (10, 10) in a child placed at (40, 20) becomes (50, 30) in its parent.
    while (receiver && !receiver->acceptDrops() && !receiver->isWindow()) {
        at = receiver->mapToParent(at);
        receiver = receiver->parentWidget();
    }
    DropResult result;
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(receiver, &enter);
    result.enterAccepted = enter.isAccepted();
    // No move or drop follows a refused enter, just as in a real drag, where the cursor shows that
    // nothing will happen.
    if (!result.enterAccepted)
        return result;
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &move);
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
    // Move is set beforehand, so a CopyAction found in the result can only have been put there by
    // the receiver.
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(receiver, &drop);
    result.dropAccepted = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

// The caller owns the returned object; the tests hold it in a unique_ptr that outlives the events.
// An empty list gives data with no URLs, and a trailing slash in a path is handed on as it is.
QMimeData* urlsOf(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    // File managers offer the paths as text as well.
    data->setText(paths.join(u'\n'));
    return data;
}

} // namespace

// Window tests build their own TestForm, whose folderAsks and saveChangesAsks count questions from
// zero and whose answers are set beforehand. Drops go through dragAndDrop and arguments through
// openFolderArgument; both must end in the same listing and the same lastFolder.
class FolderDropTest : public QObject {
    Q_OBJECT

private slots:
    // Only a single URL naming an existing folder counts. The trailing slash is taken off, so
    // "tree/" yields "tree", while a link keeps its own name: a result resolved to "tree" would
    // fail that row. In the row with two folders both exist, so it is their number that rules them
    // out.
    void draggedFolder_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("folder"); // relative to the temporary folder; "-" for none
        QTest::newRow("a folder") << QStringList{"tree"} << "tree";
        QTest::newRow("a folder with a trailing slash") << QStringList{"tree/"} << "tree";
        QTest::newRow("a link to a folder, kept as named") << QStringList{"link"} << "link";
        QTest::newRow("a file") << QStringList{"tree/a.txt"} << "-";
        QTest::newRow("two folders") << QStringList{"tree", "tree/sub"} << "-";
        QTest::newRow("gone") << QStringList{"nothing here"} << "-";
        QTest::newRow("no URL") << QStringList{} << "-";
    }

    void draggedFolder()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/tree/sub"));
        QVERIFY(makeFile(dir.path() + "/tree/a.txt"));
        QVERIFY(QFile::link(dir.path() + "/tree", dir.path() + "/link"));
        QStringList paths;
        for (const QString& u : urls)
            paths << dir.path() + '/' + u;
        std::unique_ptr<QMimeData> data(urlsOf(paths));
        // The leading :: is needed because this slot has the same name as the function under test,
        // and inside the class the slot would be found first.
        const std::optional<QString> got = ::draggedFolder(data.get());
        // For the other rows value_or supplies a printable text, so a missing result fails as a
        // comparison instead of reading an empty optional.
        if (folder == QLatin1String("-"))
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(QStringLiteral("none")), dir.path() + '/' + folder);

        // Both samples come close to a folder: the text is the path of one that exists, and the
        // web address ends in a folder-like name. Neither is a local file URL, so both must give
        // nothing.
        QMimeData text;
        text.setText(dir.path() + "/tree");
        QVERIFY(!::draggedFolder(&text));
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.com/tree"))});
        QVERIFY(!::draggedFolder(&web));
    }

    void droppedFolderIsListedAsIfChosen_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the panel") << "Panel1";
        QTest::newRow("on a button") << "Button3";
        QTest::newRow("on the text box") << "Memo1";
        QTest::newRow("on the menu bar") << "MainMenu1";
        QTest::newRow("on the spin box") << "SpinEdit1";
    }

    void droppedFolderIsListedAsIfChosen()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/sub"));
        QVERIFY(makeFile(dir.path() + "/sub/b.txt"));
        QVERIFY(makeFile(dir.path() + "/a.txt"));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setText(QStringLiteral("earlier text"));
        // With text present but marked unmodified, the drop has something to replace and no edit
        // to ask about. The case with an edit is droppedFolderAsksAboutEdits.
        form.Memo1->setModified(false);

        QWidget* target = form.findChild<QWidget*>(where);
        QVERIFY(target);
        // The text box is a scroll area, so the widget under the cursor is its viewport and not
        // the box itself.
        if (target == form.Memo1)
            target = form.Memo1->viewport();
        // Inside the spin box the cursor is over its line edit, a kind of widget that takes text
        // drops by default. As urlsOf offers the path as text too, it could land there; the check
        // that the spin box still reads "4" covers this.
        if (where == QLatin1String("SpinEdit1"))
            target = target->findChild<QLineEdit*>();
        QVERIFY(target);
        // The spy is set up before the drop, so a listing that ends quickly is not missed.
        QSignalSpy finished(feedOf(form), &ListingFeed::finished);
        std::unique_ptr<QMimeData> data(urlsOf({dir.path()}));
        const DropResult r = dragAndDrop(target, QPoint(10, 10), data.get());
        QVERIFY(r.enterAccepted);
        QVERIFY(r.dropAccepted);
        QCOMPARE(r.action, Qt::CopyAction); // nothing is moved
        QVERIFY(finished.wait(20000));
        // The whole content is compared, so the earlier text must be gone and not merely followed
        // by the listing.
        QCOMPARE(memoBytes(form), listedRoot(dir.path()) + engineBody(dir.path(), "\t", false, true));
        QCOMPARE(form.options().lastFolder(), dir.path());
        QCOMPARE(form.folderAsks, 0);
        QCOMPARE(form.SpinEdit1->text(), QStringLiteral("4"));
        // The chooser opens on it next time, as on a chosen folder.
        form.folderAnswer.clear();
        clickButton(form.Button1);
        QCOMPARE(form.folderOffered, dir.path());
    }

    void otherDropsOnThePanelAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a file") << 0;
        QTest::newRow("text") << 1;
        QTest::newRow("two folders") << 2;
    }

    void otherDropsOnThePanelAreRefused()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/x"));
        QVERIFY(makeFile(dir.path() + "/a.txt"));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The text is the path of a real folder and both dropped folders exist, so each refusal
        // comes from the kind or number of things dropped, not from a bad path.
        std::unique_ptr<QMimeData> data;
        if (kind == 0) {
            data.reset(urlsOf({dir.path() + "/a.txt"}));
        } else if (kind == 1) {
            data = std::make_unique<QMimeData>();
            data->setText(dir.path());
        } else {
            data.reset(urlsOf({dir.path(), dir.path() + "/x"}));
        }
        const DropResult r = dragAndDrop(form.Panel1, QPoint(300, 5), data.get());
        QVERIFY(!r.enterAccepted);
        // Time for the event loop to run, so that a listing started with a delay would show up in
        // the checks below.
        QTest::qWait(50);
        QVERIFY(!form.isListing());
        QVERIFY(form.Memo1->text().isEmpty());
    }

    // The box starts empty, so the dropped words must be its whole text, wherever the position
    // falls.
    void textDroppedIntoTheBoxIsAnEdit()
    {
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QMimeData data;
        data.setText(QStringLiteral("dropped words"));
        const DropResult r = dragAndDrop(form.Memo1->viewport(), QPoint(5, 5), &data);
        QVERIFY(r.enterAccepted);
        QVERIFY(r.dropAccepted);
        QVERIFY(!form.isListing());
        QCOMPARE(form.Memo1->text(), QStringLiteral("dropped words"));
        // An edit like any other: closing now asks about it.
        QVERIFY(form.Memo1->isModified());
    }

    void droppedFolderAsksAboutEdits()
    {
        QTemporaryDir dir;
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Memo1->setFocus();
        // Real keystrokes leave the text modified, which is what makes the drop ask first.
        QTest::keyClicks(form.Memo1, QStringLiteral("mine"));
        form.saveChangesAnswer = QMessageBox::Cancel;
        std::unique_ptr<QMimeData> data(urlsOf({dir.path()}));
        QVERIFY(dragAndDrop(form.Panel1, QPoint(5, 5), data.get()).dropAccepted);
        // The drop is already accepted when the question is checked, and the question may come
        // after the event has returned, so its count is polled.
        QTRY_COMPARE(form.saveChangesAsks, 1);
        QVERIFY(!form.isListing());
        QCOMPARE(form.Memo1->text(), QStringLiteral("mine"));
    }

    // The first element is the program name. With two folders the first is still returned beside
    // the error. In the last row "offscreen" is the value of -platform and must not be taken for
    // the folder, while --style=Fusion carries its value itself and -reverse has none, which
    // leaves "/a".
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("error");
        QTest::newRow("none") << QStringList{"ramulet"} << "" << false;
        QTest::newRow("a folder") << QStringList{"ramulet", "/tmp"} << "/tmp" << false;
        QTest::newRow("after --") << QStringList{"ramulet", "--", "-odd"} << "-odd" << false;
        QTest::newRow("a lone dash is a name") << QStringList{"ramulet", "-"} << "-" << false;
        QTest::newRow("unknown option") << QStringList{"ramulet", "--bogus"} << "" << true;
        QTest::newRow("two folders") << QStringList{"ramulet", "/a", "/b"} << "/a" << true;
        // Read before the application object takes Qt's own options out.
        QTest::newRow("Qt's options skipped")
            << QStringList{"ramulet", "-platform", "offscreen", "--style=Fusion", "-reverse", "/a"} << "/a" << false;
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(bool, error);
        const StartupArguments parsed = parseStartupArguments(arguments);
        QCOMPARE(parsed.folder, folder);
        // Only the presence of an error is compared, not its wording.
        QCOMPARE(!parsed.error.isEmpty(), error);
        QVERIFY(parseStartupArguments({"ramulet", "--help"}).helpAsked);
        QVERIFY(parseStartupArguments({"ramulet", "--version"}).versionAsked);
    }

    void folderArgumentIsListedAtOnce_data()
    {
        QTest::addColumn<QString>("given"); // relative to the temporary folder's parent
        QTest::addColumn<QString>("root");  // relative to the same
        QTest::newRow("absolute") << "@/tree" << "@/tree";
        QTest::newRow("relative") << "tree" << "@/tree";
        QTest::newRow("dot and trailing slash") << "./tree/" << "@/tree";
    }

    void folderArgumentIsListedAtOnce()
    {
        QFETCH(QString, given);
        QFETCH(QString, root);
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.path() + "/tree/sub"));
        QVERIFY(makeFile(dir.path() + "/tree/a.txt"));
        const QString previous = QDir::currentPath();
        // The current folder belongs to the whole process, so it is put back below. That happens
        // before the listing is awaited: a relative name has to be resolved within
        // openFolderArgument, and "./tree/" has to come out as the clean absolute path.
        QVERIFY(QDir::setCurrent(dir.path()));
        given.replace(u'@', dir.path());
        root.replace(u'@', dir.path());

        TestForm form;
        form.show();
        QSignalSpy finished(feedOf(form), &ListingFeed::finished);
        openFolderArgument(form, given);
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(finished.wait(20000));
        QCOMPARE(memoBytes(form), listedRoot(root) + engineBody(root, "\t", false, true));
        QCOMPARE(form.options().lastFolder(), root);
        QCOMPARE(form.folderAsks, 0);
    }

    // File managers offer the program for a folder and pass it on; the
    // entry claims no default.
    void desktopEntryTakesAFolder()
    {
        QFile file(QStringLiteral(RAMULET_DESKTOP_FILE));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            lines << QString::fromUtf8(line).trimmed();
        // Whole lines are compared, so any other text on the Exec line fails. %f passes a single
        // path, which suits a parser that reports a second folder as an error.
        QVERIFY(lines.contains(QStringLiteral("Exec=ramulet %f")));
        QVERIFY(lines.contains(QStringLiteral("MimeType=inode/directory;")));
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith(QLatin1String("InitialPreference")), qPrintable(line));
    }

    void folderArgumentThatIsNoFolderIsReported()
    {
        QTemporaryDir dir;
        QVERIFY(makeFile(dir.path() + "/file"));
        const std::pair<QString, QString> cases[] = {
            {dir.path() + "/missing", QStringLiteral("フォルダー \"%1\" が見つかりません")},
            {dir.path() + "/file", QStringLiteral("\"%1\" はフォルダーではありません")},
        };
        for (const auto& [given, message] : cases) {
            TestForm form;
            form.show();
            // openFolderArgument fails inside reportingErrors, which turns the failure into the
            // message box that answerMessageBox records and closes.
            const ShownBox box = answerMessageBox([&] {
                reportingErrors([&] { openFolderArgument(form, given); });
            });
            QVERIFY(box.shown);
            QCOMPARE(box.icon, QMessageBox::Critical);
            // The expected text goes through errorReportText as well, so only the message and its
            // path are fixed here.
            QCOMPARE(box.text, errorReportText(message.arg(given)));
            QVERIFY(!form.isListing());
            QVERIFY(form.Memo1->text().isEmpty());
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
RAMULET_WINDOW_TEST_MAIN(FolderDropTest, useSky)
#include "tst_folderdrop.moc"
