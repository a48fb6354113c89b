#include "SaveDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <climits>
#include <functional>

namespace {

// Runs check on the dialog once Execute has it on screen; a dialog that
// check left open is cancelled.
void whenOpen(std::function<void(QFileDialog*)> check)
{
    QTimer::singleShot(0, [check] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())), 5000);
        // Let the placement after showing happen first.
        QTest::qWait(50);
        check(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT

private slots:
    void cancelKeepsFileName();
    void confirmStoresPathUnchanged();
    void tooLongPathIsNotChosen();
};

void TestSaveDialog::cancelKeepsFileName()
{
    QTemporaryDir dir;
    QWidget window;
    window.show();
    SaveDialog saveDialog;
    saveDialog.FileName = dir.filePath(QStringLiteral("earlier.txt"));

    bool checked = false;
    whenOpen([&](QFileDialog* dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->defaultSuffix(), QString());
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
        QCOMPARE(dialog->selectedFiles(), QStringList{saveDialog.FileName});
        QVERIFY(dialog->isModal());
        // Centred across the monitor, top a third down the room left over.
        // The move comes after the dialog is shown; under load it can be
        // later than the short wait above.
        const QRect monitor = dialog->screen()->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->frameGeometry().x(),
                                  monitor.x() + (monitor.width() - dialog->frameGeometry().width()) / 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->frameGeometry().y(),
                                  monitor.y() + (monitor.height() - dialog->frameGeometry().height()) / 3, 5000);
        checked = true;
    });
    const QString before = saveDialog.FileName;

    QVERIFY(!saveDialog.Execute(&window));

    QVERIFY(checked);
    QCOMPARE(saveDialog.FileName, before);
}

void TestSaveDialog::confirmStoresPathUnchanged()
{
    QTemporaryDir dir;
    // An existing file, named without extension: chosen as is, no question.
    const QString path = dir.filePath(QStringLiteral("listing"));
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    QWidget window;
    window.show();
    SaveDialog saveDialog;

    whenOpen([&](QFileDialog* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        QCOMPARE(nameEdit->text(), QString());
        nameEdit->setText(path);
        static_cast<QDialog*>(dialog)->accept();
        // Accepting an existing name must not have raised a question.
        QVERIFY(!dialog->isVisible());
    });

    QVERIFY(saveDialog.Execute(&window));
    QCOMPARE(saveDialog.FileName, path);

    // The next run opens with that path and takes it again at once.
    whenOpen([&](QFileDialog* dialog) {
        QCOMPARE(dialog->selectedFiles(), QStringList{path});
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(saveDialog.Execute(&window));
    QCOMPARE(saveDialog.FileName, path);
}

void TestSaveDialog::tooLongPathIsNotChosen()
{
    QTemporaryDir dir;
    QString path = dir.path();
    while (QFile::encodeName(path).size() < PATH_MAX)
        path += QStringLiteral("/") + QString(200, u'd');
    QWidget window;
    window.show();
    SaveDialog saveDialog;
    saveDialog.FileName = dir.filePath(QStringLiteral("earlier.txt"));

    whenOpen([&](QFileDialog* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        nameEdit->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });

    QVERIFY(!saveDialog.Execute(&window));
    QCOMPARE(saveDialog.FileName, dir.filePath(QStringLiteral("earlier.txt")));
}

QTEST_MAIN(TestSaveDialog)
#include "tst_save_dialog.moc"
