// エクスポート… from the real window: the file a format's export writes, what
// a cancel leaves, and the command's state without a listed folder.
#include "FixtureTree.h"
#include "ListingExport.h"
#include "MainMenu.h"
#include "TestForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QApplication>
#include <QFileDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every "name" below the root object, as a relative path.
void collectNames(const QJsonObject& folder, const QString& prefix, QSet<QString>& names)
{
    // An entry without "children" gives an empty array here, which ends the recursion at files and
    // empty folders.
    for (const QJsonValue& child : folder.value(QStringLiteral("children")).toArray()) {
        const QJsonObject entry = child.toObject();
        // For a.txt inside sub the prefix is "sub/" and the path becomes "sub/a.txt". The root's
        // own name is never added, which matches the relative paths of entriesOnDisk.
        const QString path = prefix + entry.value(QStringLiteral("name")).toString();
        names.insert(path);
        collectNames(entry, path + QLatin1Char('/'), names);
    }
}

// Every entry below root, as a relative path.
QSet<QString> entriesOnDisk(const QString& root)
{
    QSet<QString> names;
    // Hidden brings in dot names and System brings in broken links and special files, which the
    // default filters leave out. Links to folders are returned but not entered, as FollowSymlinks
    // is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(QDir(root).relativeFilePath(it.next()));
    return names;
}

// Lists root in the window and waits for the listing to end.
void listAndWait(TestForm& form, const QString& root)
{
    form.listFolder(root);
    // The macro runs the event loop while it waits. On a timeout it marks the test as failed but
    // returns only from this helper, so the caller goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isListing(), 20000);
}

} // namespace

// Most tests drive a TestForm: they list a folder, put the file and format into exportAnswer and
// exportFormatAnswer, start the export and wait for the ended signal before looking at the state,
// the file and the status line. The two dialog tests call chooseExportFile instead and work the
// dialog from a timer.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    void jsonNamesEveryEntry();
    void cancelKeepsExistingFile_data();
    void cancelKeepsExistingFile();
    void noListedFolderDisablesExport();
    void unreadableRootFailsTheExport();
    void dialogOffersTheFileTypes();
    void typedExtensionPicksTheType_data();
    void typedExtensionPicksTheType();
    void statusLineKeepsItsPartsAfterAnExport();
};

void TestExport::jsonNamesEveryEntry()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root));
    buildMixedTree(nativeBytes(root));
    // Beside the listed tree, not inside it; otherwise the new file would turn up in entriesOnDisk
    // and the sets would differ.
    const QString target = dir.filePath(QStringLiteral("out.json"));

    TestForm form;
    // Whole names, so that each entry on disk can be found by its own.
    form.options().setStripExtensions(false);
    form.show();
    listAndWait(form, root);
    QVERIFY(form.MainMenu1->exportAction->isEnabled());
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat::Json;
    // Connected before the trigger, so that an export that ends quickly is still counted.
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    form.MainMenu1->exportAction->trigger();
    QCOMPARE(form.exportAsks, 1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(form.listingExport()->state(), ListingExport::State::Finished);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Broken JSON would give an empty document, and the names would then be reported as missing
    // with no hint of the real cause.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QSet<QString> names;
    collectNames(document.object(), QString(), names);
    // Comparing sets fails on a missing entry as well as on an extra one, and leaves out the
    // order, which differs between a listing and a directory scan.
    QCOMPARE(names, entriesOnDisk(root));
    QVERIFY(form.statusText().contains(QStringLiteral("エクスポートしました: ") + target));
}

void TestExport::cancelKeepsExistingFile_data()
{
    // The format travels as an int, which needs no metatype; cancelKeepsExistingFile casts it
    // back.
    QTest::addColumn<int>("format");
    // フォルダーの合計サイズ: the export's lines wait in the holding stage.
    QTest::addColumn<bool>("totals");
    // Each export type gets two rows, one plain and one with folder totals, so a type added to
    // exportTypes() is covered without a change here.
    for (const ExportType& type : exportTypes()) {
        QTest::newRow(qPrintable(type.suffix)) << int(type.format) << false;
        QTest::addRow("%s, folder totals", qPrintable(type.suffix)) << int(type.format) << true;
    }
}

// Esc stops an export at once, whatever it holds: the file keeps its bytes,
// so that no partial file is left where a whole one was asked for.
void TestExport::cancelKeepsExistingFile()
{
    QFETCH(int, format);
    QFETCH(bool, totals);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root));
    buildMixedTree(nativeBytes(root));
    const QString target = dir.filePath(QStringLiteral("kept.out"));
    // Holds a carriage return and the bytes FF FE, which are not valid UTF-8, so even reading the
    // file as text and writing it back would show up as a change.
    const QByteArray before("earlier bytes\r\n\xff\xfe kept", 19);
    QVERIFY(makeFile(target, before));

    TestForm form;
    if (totals)
        form.options().setFolderTotals(listing::FolderTotals::Apparent);
    form.show();
    listAndWait(form, root);
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat(format);
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    // Started and cancelled before the event loop gives it a single tick.
    form.exportListing();
    // No event loop has run since the call, so the export must count as running, with its cancel
    // action enabled, by the time exportListing returns.
    QVERIFY(form.listingExport()->isRunning());
    QVERIFY(form.MainMenu1->cancelAction->isEnabled());
    form.MainMenu1->cancelAction->trigger(); // Esc
    // Checked without waiting: the cancel has to emit ended before trigger returns, not on a later
    // tick.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(form.listingExport()->state(), ListingExport::State::Cancelled);
    QVERIFY(!form.MainMenu1->cancelAction->isEnabled());

    QCOMPARE(readFile(target), before);
    QVERIFY2(form.statusText().endsWith(QStringLiteral("エクスポートを中止しました（ファイルはそのままです）")),
             qPrintable(form.statusText()));
    // No temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.out")});
}

// An export of a folder that can no longer be opened fails: the file keeps
// its bytes and the status line says why, as for any failed export.
void TestExport::unreadableRootFailsTheExport()
{
    QTemporaryDir dir;
    // QTemporaryDir makes a folder for its owner only. When the test runs as root it exports under
    // another user id, which must still be able to enter this folder and create files in it;
    // otherwise the export could fail for the wrong reason. The target is opened up below
    // likewise.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root));
    QVERIFY(makeFile(root + "/a.txt"));
    const QString target = dir.filePath(QStringLiteral("kept.json"));
    QVERIFY(makeFile(target, "earlier"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);

    TestForm form;
    form.show();
    listAndWait(form, root);
    // The access is taken away only after the listing has ended, so the folder counts as listed
    // and it is the export that meets the closed one.
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0) == 0);
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat::Json;
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    // Permission bits do not stop root, so mode 0 alone would let the export succeed. Only the
    // effective id is dropped; the real one stays 0, which lets the test take its privileges back
    // later.
    const bool privileged = ::geteuid() == 0;
    if (privileged)
        QVERIFY(::seteuid(65534) == 0);
    QString shownReport;
    QTimer boxes;
    // The report is a modal box with an event loop of its own, and nobody is there to close it.
    // The timer keeps firing inside that loop, notes the text and closes the box; while no message
    // box is up, the cast gives null and the tick does nothing.
    QObject::connect(&boxes, &QTimer::timeout, [&shownReport] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownReport = box->text();
            box->done(0);
        }
    });
    // Has to run before the export starts, since a modal box would hold up the code that follows.
    boxes.start(20);
    form.exportListing();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    // Waited for separately, as the box may come up only after ended has been emitted.
    QTRY_VERIFY_WITH_TIMEOUT(!shownReport.isEmpty(), 5000);
    boxes.stop();
    // Privileges and folder mode come back before the results are compared: a failed comparison
    // returns at once and would leave the later tests running as the other user.
    if (privileged)
        QVERIFY(::seteuid(0) == 0);
    (void)::chmod(QFile::encodeName(root).constData(), 0755);

    QCOMPARE(form.listingExport()->state(), ListingExport::State::Failed);
    QCOMPARE(readFile(target), QByteArray("earlier"));
    // Hidden files are included, so a leftover temporary file with a dot name would be found too.
    // The tree folder is not counted, as only files are asked for.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.json")});
    QVERIFY2(form.statusText().endsWith(QStringLiteral("失敗: アクセスが拒否されました")), qPrintable(form.statusText()));
    QCOMPARE(shownReport, QStringLiteral("アクセスが拒否されました."));
}

void TestExport::noListedFolderDisablesExport()
{
    TestForm form;
    // With no last folder to come back to, the form shows without a listing, which is the state
    // under test.
    form.options().setLastFolder(QString());
    form.show();
    QVERIFY(!form.MainMenu1->exportAction->isEnabled());
    // An answer is ready, so an export that did ask would go ahead; the count of 0 below shows it
    // stops before asking.
    form.exportAnswer = QStringLiteral("/nonexistent/never.json");
    // Called directly because a disabled action ignores trigger. The command has to refuse by
    // itself.
    form.exportListing();
    QCOMPARE(form.exportAsks, 0);
    QVERIFY(!form.listingExport()->isRunning());
}

void TestExport::dialogOffersTheFileTypes()
{
    QWidget window;
    window.show();
    bool checked = false;
    // Queued before chooseExportFile, which blocks until the dialog closes; the lambda then runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())), 5000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("エクスポート"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // A native dialog has no child widgets to find, and typedExtensionPicksTheType reaches
        // into this one for its name field and type list.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The order matters as well: typedExtensionPicksTheType picks Markdown by its index, 1.
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("テキスト (UTF-8) (*.txt)"), QStringLiteral("Markdown (*.md)"),
                              QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)"),
                              QStringLiteral("HTML (*.html)")}));
        // The last type chosen is offered again.
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("JSON (*.json)"));
        // A failed check returns only from the lambda, so this flag, tested after the dialog,
        // shows that every check above was reached and passed.
        checked = true;
        dialog->reject();
    });
    QString path;
    // Goes in as the type to offer and comes out as the type chosen; a rejected dialog must leave
    // it alone.
    listing::ListingFormat format = listing::ListingFormat::Json;
    QVERIFY(!chooseExportFile(&window, path, format));
    QVERIFY(checked);
    QCOMPARE(format, listing::ListingFormat::Json);
}

void TestExport::typedExtensionPicksTheType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosenType"); // -1: the type list left alone
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("expectedName");
    const auto f = [](listing::ListingFormat format) { return int(format); };
    using listing::ListingFormat;
    QTest::newRow(".csv") << "list.csv" << -1 << f(ListingFormat::Csv) << "list.csv";
    QTest::newRow(".md") << "list.md" << -1 << f(ListingFormat::Markdown) << "list.md";
    QTest::newRow(".html") << "list.html" << -1 << f(ListingFormat::Html) << "list.html";
    QTest::newRow(".txt") << "list.txt" << -1 << f(ListingFormat::Lines) << "list.txt";
    // The extension is matched without regard to case, and the name keeps its capitals.
    QTest::newRow(".JSON in capitals") << "LIST.JSON" << -1 << f(ListingFormat::Json) << "LIST.JSON";
    // A bare name gets the offered type's extension, so list becomes list.json. The next row has
    // an extension already, and nothing is added to it.
    QTest::newRow("no extension: the offered type") << "list" << -1 << f(ListingFormat::Json) << "list.json";
    QTest::newRow("an unknown extension: the offered type") << "list.dat" << -1 << f(ListingFormat::Json)
                                                             << "list.dat";
    // A type the user picked in the list stands, whatever the name says.
    QTest::newRow("type picked in the list") << "list.csv" << 1 << f(ListingFormat::Markdown) << "list.csv";
}

// A name typed with one of the types' extensions picks that type, unless the
// user picked one in the list.
void TestExport::typedExtensionPicksTheType()
{
    QFETCH(QString, typed);
    QFETCH(int, chosenType);
    QFETCH(int, expected);
    QFETCH(QString, expectedName);
    QTemporaryDir dir;
    QWidget window;
    window.show();
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())), 5000);
        if (chosenType >= 0) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setCurrentIndex(chosenType);
            // Setting the index from code does not emit activated, which Qt keeps for a choice by
            // the user, so it is emitted by hand.
            emit types->activated(chosenType); // as the user's choice
        }
        // An empty folder, so no question about overwriting an existing file can hold up the
        // accept.
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        answered = true;
        // Invoked by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString path;
    listing::ListingFormat format = listing::ListingFormat::Json;
    const bool confirmed = chooseExportFile(&window, path, format);
    QVERIFY(answered);
    QVERIFY(confirmed);
    QCOMPARE(int(format), expected);
    // Only the file name is compared, as the folder is a new temporary one on each run.
    QCOMPARE(QFileInfo(path).fileName(), expectedName);
}

// After an export the status line shows again what the listing's part
// holds: its options and the link to the folders not entered.
void TestExport::statusLineKeepsItsPartsAfterAnExport()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root + "/sub"));
    QVERIFY(makeFile(root + "/a.txt"));
    // Seen from sub, ".." is the tree itself, so the link up leads back to the root. Entering it
    // would loop, which makes it the one folder the status line reports as not opened.
    QVERIFY(::symlink("..", QFile::encodeName(root + "/sub/up").constData()) == 0);
    const QString target = dir.filePath(QStringLiteral("out.csv"));

    TestForm form;
    form.options().setOrder(listing::NameOrder::Natural);
    form.resize(737, 556);
    form.show();
    listAndWait(form, root);
    auto* line = form.findChild<QLabel*>(QStringLiteral("StatusLine"));
    QVERIFY(line);
    // The label holds HTML with a link in it. Reading it as plain text keeps tags from splitting
    // the words searched for, and each call takes the label's current text.
    const auto shown = [line] { return QTextDocumentFragment::fromHtml(line->text()).toPlainText(); };
    QVERIFY2(shown().contains(QStringLiteral("名前順")), qPrintable(shown()));
    QVERIFY2(shown().contains(QStringLiteral("開けなかったフォルダー 1 件")), qPrintable(shown()));

    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat::Csv;
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    form.exportListing();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(form.listingExport()->state(), ListingExport::State::Finished);
    // Retried, since the line may be put together again only after ended; once this part is back,
    // the checks below read it directly.
    QTRY_VERIFY2(shown().contains(QStringLiteral("名前順")), qPrintable(shown()));
    QVERIFY2(shown().contains(QStringLiteral("開けなかったフォルダー 1 件")), qPrintable(shown()));
    QVERIFY2(shown().contains(QStringLiteral("エクスポートしました: ")), qPrintable(shown()));
    QVERIFY2(shown().endsWith(QStringLiteral("out.csv")), qPrintable(shown()));
}

// Creates a full QApplication, which the windows and dialogs here need.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
