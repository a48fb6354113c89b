// The folder chooser: where the dialog starts, what it is asked for, and
// what the caller gets back on confirm and on cancel. The modal dialog is
// answered from a timer, as a user would answer it.

#include "FolderChooser.h"
#include "RamuletApplication.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

struct Seen {
    bool opened = false;
    QString title;
    QString startDir;
    bool dirsOnly = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool readOnly = false;
    // A button, or an item of the list's context menu, that makes a folder
    // and is there to be used.
    bool offersNewFolder = true;
    // The dialog's own texts: its "look in" label, its list's column
    // titles, and the date column's width against a date shown in it.
    QString lookIn;
    QStringList columns;
    QStringList buttons;
    int dateColumnWidth = 0;
    int dateTextWidth = 0;
};

// Whether dialog offers to make a folder: a visible, enabled "new folder"
// button, or a "new folder" item in the context menu of its list.
bool offersNewFolder(QFileDialog* dialog)
{
    for (const QToolButton* button : dialog->findChildren<QToolButton*>()) {
        if (button->objectName() == QLatin1String("newFolderButton") && button->isVisibleTo(dialog)
            && button->isEnabled())
            return true;
    }
    // The model under the list is what a new folder would be made through.
    for (const QFileSystemModel* model : dialog->findChildren<QFileSystemModel*>()) {
        if (!model->isReadOnly())
            return true;
    }
    return false;
}

// Waits for the modal folder dialog, notes how it was opened, then either
// confirms the folder `choose` or cancels (choose empty).
void answerDialog(Seen& seen, const QString& choose)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&seen, choose, poll]() {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            QTimer::singleShot(10, *poll);
            return;
        }
        seen.opened = true;
        seen.title = dlg->windowTitle();
        seen.startDir = dlg->directory().absolutePath();
        seen.dirsOnly = dlg->testOption(QFileDialog::ShowDirsOnly);
        seen.mode = dlg->fileMode();
        seen.readOnly = dlg->testOption(QFileDialog::ReadOnly);
        seen.offersNewFolder = offersNewFolder(dlg);
        if (auto* label = dlg->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            seen.lookIn = label->text();
        if (auto* box = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
        if (auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            for (int c = 0; c < tree->model()->columnCount(); ++c)
                seen.columns << tree->model()->headerData(c, Qt::Horizontal).toString();
            seen.dateColumnWidth = tree->header()->sectionSize(3);
            const QString date = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)),
                                                            QLocale::ShortFormat);
            seen.dateTextWidth = tree->fontMetrics().horizontalAdvance(date);
        }
        if (choose.isEmpty()) {
            dlg->reject();
        } else {
            dlg->setDirectory(choose);
            QMetaObject::invokeMethod(dlg, "accept"); // protected, but a slot
        }
        *poll = nullptr; // break the cycle
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

class TestFolderChooser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startAndCancel_data();
    void startAndCancel();
    void confirm_data();
    void confirm();
    void placedOnTheMainWindowsMonitor_data();
    void placedOnTheMainWindowsMonitor();
    void texts();

private:
    QTemporaryDir m_dir;
};

void TestFolderChooser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath("sub/inner")));
    QFile f(m_dir.filePath("file.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(m_dir.filePath("sub"), m_dir.filePath("link")));
    QVERIFY(QFile::link(m_dir.filePath("gone"), m_dir.filePath("dangling")));
    // Neither the working folder nor a folder a dialog visited is home.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QFileInfo(m_dir.path()).canonicalFilePath() != QFileInfo(QDir::homePath()).canonicalFilePath());
}

void TestFolderChooser::startAndCancel_data()
{
    QTest::addColumn<QString>("given"); // relative to the test folder
    QTest::addColumn<bool>("kept");
    QTest::newRow("existing folder") << "sub" << true;
    QTest::newRow("link to a folder") << "link" << true;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file") << "file.txt" << false;
    QTest::newRow("dangling link") << "dangling" << false;
}

// A start folder that does not exist any more is forgotten, even when the
// user then cancels; one that exists is where the dialog opens, and with
// none the home folder is. The dialog can make no folder.
void TestFolderChooser::startAndCancel()
{
    QFETCH(QString, given);
    QFETCH(bool, kept);
    const QString start = m_dir.filePath(given);
    QString directory = start;
    Seen seen;
    answerDialog(seen, QString());

    QVERIFY(!selectDirectory(QStringLiteral("フォルダを選択する。"), directory, nullptr));
    QVERIFY(seen.opened);
    QCOMPARE(seen.title, QStringLiteral("フォルダを選択する。"));
    QVERIFY(seen.dirsOnly);
    QCOMPARE(seen.mode, QFileDialog::Directory);
    QCOMPARE(directory, kept ? start : QString());
    QCOMPARE(QFileInfo(seen.startDir).canonicalFilePath(),
             QFileInfo(kept ? start : QDir::homePath()).canonicalFilePath());
    QVERIFY(seen.readOnly);
    QVERIFY(!seen.offersNewFolder);
}

void TestFolderChooser::confirm_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("expected");
    const QString sub = m_dir.filePath("sub");
    QTest::newRow("a sub-folder") << m_dir.path() << sub + "/inner" << sub + "/inner";
    QTest::newRow("given with a trailing slash") << m_dir.path() << sub + "/" << sub;
    QTest::newRow("from nowhere") << m_dir.filePath("missing") << sub << sub;
    QTest::newRow("the root keeps its slash") << sub << "/" << "/";
}

void TestFolderChooser::confirm()
{
    QFETCH(QString, start);
    QFETCH(QString, choose);
    QFETCH(QString, expected);
    QString directory = start;
    Seen seen;
    answerDialog(seen, choose);
    QVERIFY(selectDirectory(QStringLiteral("caption"), directory, nullptr));
    QVERIFY(seen.opened);
    QCOMPARE(directory, expected);
}

void TestFolderChooser::placedOnTheMainWindowsMonitor_data()
{
    // Two monitors side by side (see CMakeLists.txt): 1280x768 on the left,
    // 1024x1024 on the right.
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("monitor");
    QTest::newRow("on the left monitor") << QRect(100, 100, 400, 300) << 0;
    QTest::newRow("on the right monitor") << QRect(1400, 50, 500, 400) << 1;
    // Its centre is on the left monitor, most of it on the right one.
    QTest::newRow("most of it on the right") << QRect(900, 100, 700, 900) << 1;
}

// Like the save dialog, the chooser stands in the middle of the monitor
// that shows most of the main window, wherever on it the window is.
void TestFolderChooser::placedOnTheMainWindowsMonitor()
{
    QFETCH(QRect, window);
    QFETCH(int, monitor);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2)
        QSKIP("needs the two offscreen monitors of this test's configuration");
    QWidget main;
    main.setGeometry(window);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY(main.frameGeometry().intersects(window));

    const QRect expectedMonitor = screens.at(monitor)->geometry();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())), 5000);
        // Closed whatever the checks say, so that a failure cannot hang the test.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        const auto expected = [&] {
            const QSize frame = dialog->frameGeometry().size();
            return QPoint(expectedMonitor.x() + (expectedMonitor.width() - frame.width()) / 2,
                          expectedMonitor.y() + (expectedMonitor.height() - frame.height()) / 3);
        };
        QTRY_COMPARE_WITH_TIMEOUT(dialog->frameGeometry().topLeft(), expected(), 5000);
        checked = true;
    });
    QString directory = m_dir.path();
    QVERIFY(!selectDirectory(QStringLiteral("フォルダを選択する。"), directory, &main));
    QVERIFY(checked);
}

// The chooser's title says フォルダー as the window does; Qt's own texts in
// it are Japanese whatever the locale, and a date fits its column.
void TestFolderChooser::texts()
{
    QString directory = m_dir.path();
    Seen seen;
    answerDialog(seen, QString());
    QVERIFY(!chooseListingFolder(directory, nullptr));
    QVERIFY(seen.opened);
    QCOMPARE(seen.title, QStringLiteral("フォルダーを選択する。"));
    QCOMPARE(seen.lookIn, QStringLiteral("アドレス:"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("選択(&C)"), QStringLiteral("キャンセル")}));
    QCOMPARE(seen.columns.value(0), QStringLiteral("名前"));
    QCOMPARE(seen.columns.value(3), QStringLiteral("更新日"));
    QVERIFY2(seen.dateColumnWidth > seen.dateTextWidth,
             qPrintable(QStringLiteral("%1 <= %2").arg(seen.dateColumnWidth).arg(seen.dateTextWidth)));
}

// The window's own application: it brings Qt's Japanese texts.
int main(int argc, char** argv)
{
    RamuletApplication app(argc, argv);
    TestFolderChooser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_folderchooser.moc"
