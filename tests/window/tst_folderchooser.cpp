// The folder chooser: where the dialog starts, what it is asked for, and
// what the caller gets back on confirm and on cancel. The modal dialog is
// answered from a timer, as a user would answer it.

#include "FolderChooser.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

struct Seen {
    bool opened = false;
    QString title;
    QString startDir;
    bool dirsOnly = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
};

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
// user then cancels; one that exists is where the dialog opens.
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
    if (kept)
        QCOMPARE(QFileInfo(seen.startDir).canonicalFilePath(), QFileInfo(start).canonicalFilePath());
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

QTEST_MAIN(TestFolderChooser)
#include "tst_folderchooser.moc"
