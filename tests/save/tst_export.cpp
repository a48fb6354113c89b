// エクスポート… from the real window: the file a format's export writes, what
// a cancel leaves, and the command's state without a listed folder.
#include "FixtureTree.h"
#include "ListingExport.h"
#include "MainMenu.h"
#include "TestForm.h"

#include <QAction>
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
    for (const QJsonValue& child : folder.value(QStringLiteral("children")).toArray()) {
        const QJsonObject entry = child.toObject();
        const QString path = prefix + entry.value(QStringLiteral("name")).toString();
        names.insert(path);
        collectNames(entry, path + QLatin1Char('/'), names);
    }
}

// Every entry below root, as a relative path.
QSet<QString> entriesOnDisk(const QString& root)
{
    QSet<QString> names;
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
    QTRY_VERIFY_WITH_TIMEOUT(!form.isListing(), 20000);
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void jsonNamesEveryEntry();
    void cancelKeepsExistingFile_data();
    void cancelKeepsExistingFile();
    void noListedFolderDisablesExport();
    void unreadableRootFailsTheExport();
    void dialogOffersTheFileTypes();
};

void TestExport::jsonNamesEveryEntry()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root));
    buildMixedTree(nativeBytes(root));
    const QString target = dir.filePath(QStringLiteral("out.json"));

    TestForm form;
    // Whole names, so that each entry on disk can be found by its own.
    form.options().setStripExtensions(false);
    form.show();
    listAndWait(form, root);
    QVERIFY(form.MainMenu1->exportAction->isEnabled());
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat::Json;
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    form.MainMenu1->exportAction->trigger();
    QCOMPARE(form.exportAsks, 1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(form.listingExport()->state(), ListingExport::State::Finished);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QSet<QString> names;
    collectNames(document.object(), QString(), names);
    QCOMPARE(names, entriesOnDisk(root));
    QVERIFY(form.statusText().contains(QStringLiteral("エクスポートしました: ") + target));
}

void TestExport::cancelKeepsExistingFile_data()
{
    QTest::addColumn<int>("format");
    for (const ExportType& type : exportTypes())
        QTest::newRow(qPrintable(type.suffix)) << int(type.format);
}

void TestExport::cancelKeepsExistingFile()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(makeDir(root));
    buildMixedTree(nativeBytes(root));
    const QString target = dir.filePath(QStringLiteral("kept.out"));
    const QByteArray before("earlier bytes\r\n\xff\xfe kept", 19);
    QVERIFY(makeFile(target, before));

    TestForm form;
    form.show();
    listAndWait(form, root);
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat(format);
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    // Started and cancelled before the event loop gives it a single tick.
    form.exportListing();
    QVERIFY(form.listingExport()->isRunning());
    QVERIFY(form.MainMenu1->cancelAction->isEnabled());
    form.MainMenu1->cancelAction->trigger(); // Esc
    QCOMPARE(ended.count(), 1);
    QCOMPARE(form.listingExport()->state(), ListingExport::State::Cancelled);
    QVERIFY(!form.MainMenu1->cancelAction->isEnabled());

    QCOMPARE(readFile(target), before);
    // No temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.out")});
}

// An export of a folder that can no longer be opened fails: the file keeps
// its bytes and the status line says why, as for any failed export.
void TestExport::unreadableRootFailsTheExport()
{
    QTemporaryDir dir;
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
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0) == 0);
    form.exportAnswer = target;
    form.exportFormatAnswer = listing::ListingFormat::Json;
    QSignalSpy ended(form.listingExport(), &ListingExport::ended);
    const bool privileged = ::geteuid() == 0;
    if (privileged)
        QVERIFY(::seteuid(65534) == 0);
    QString shownReport;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&shownReport] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownReport = box->text();
            box->done(0);
        }
    });
    boxes.start(20);
    form.exportListing();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownReport.isEmpty(), 5000);
    boxes.stop();
    if (privileged)
        QVERIFY(::seteuid(0) == 0);
    (void)::chmod(QFile::encodeName(root).constData(), 0755);

    QCOMPARE(form.listingExport()->state(), ListingExport::State::Failed);
    QCOMPARE(readFile(target), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.json")});
    QVERIFY2(form.statusText().endsWith(QStringLiteral("失敗: アクセスが拒否されました")), qPrintable(form.statusText()));
    QCOMPARE(shownReport, QStringLiteral("アクセスが拒否されました."));
}

void TestExport::noListedFolderDisablesExport()
{
    TestForm form;
    form.options().setLastFolder(QString());
    form.show();
    QVERIFY(!form.MainMenu1->exportAction->isEnabled());
    form.exportAnswer = QStringLiteral("/nonexistent/never.json");
    form.exportListing();
    QCOMPARE(form.exportAsks, 0);
    QVERIFY(!form.listingExport()->isRunning());
}

void TestExport::dialogOffersTheFileTypes()
{
    QWidget window;
    window.show();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())), 5000);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("テキスト (UTF-8) (*.txt)"), QStringLiteral("Markdown (*.md)"),
                              QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)"),
                              QStringLiteral("HTML (*.html)")}));
        // The last type chosen is offered again.
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("JSON (*.json)"));
        checked = true;
        dialog->reject();
    });
    QString path;
    listing::ListingFormat format = listing::ListingFormat::Json;
    QVERIFY(!chooseExportFile(&window, path, format));
    QVERIFY(checked);
    QCOMPARE(format, listing::ListingFormat::Json);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
