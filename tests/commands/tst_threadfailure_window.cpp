// "フォルダー選択" when no thread can be made for the walk: the error report
// names the cause, the box holds the root line alone, and the next listing
// works. The thread is refused for real, by capping the address space below
// what a thread's stack needs. This runs in a process of its own, before any
// thread has ended (a finished thread's stack would be reused).

#include "AddressSpace.h"
#include "CommandTest.h"
#include "WindowTest.h"

#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

class ThreadFailureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void reportsAndKeepsTheRootLine()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeFile(dir.filePath("a.txt")));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.folderAnswer = dir.path();

        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_STACK, &old) == 0);
        const long stack = old.rlim_cur == RLIM_INFINITY ? 8L << 20 : long(old.rlim_cur);
        QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
        rlimit capped = old;
        // Room for the error report, not for a thread's stack.
        capped.rlim_cur = static_cast<rlim_t>(mappedBytes() + stack / 2);
        QVERIFY(setrlimit(RLIMIT_AS, &capped) == 0);
        const ShownBox box = answerMessageBox([&] { clickButton(form.Button1); });
        QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);

        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("ramulet"));
        QVERIFY2(box.text.startsWith(QStringLiteral("スレッド作成エラー: ")), qPrintable(box.text));
        QVERIFY2(box.text.size() > QStringLiteral("スレッド作成エラー: .").size(), qPrintable(box.text));
        QVERIFY(box.text.endsWith(u'.'));
        QVERIFY(!feedOf(form)->isRunning());
        QCOMPARE(memoBytes(form), nativeBytes(dir.path()) + '\n');
        QCOMPARE(form.statusText(), QStringLiteral("失敗: ") + box.text.chopped(1));

        QVERIFY(listAndWait(form, dir.path()));
        QCOMPARE(memoBytes(form), nativeBytes(dir.path()) + "\n\ta\n");
    }
};

RAMULET_WINDOW_TEST_MAIN(ThreadFailureWindowTest, noPreparation)
#include "tst_threadfailure_window.moc"
