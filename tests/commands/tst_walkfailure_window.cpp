// A walk that ends by an exception: the lines it wrote stay in the box, the
// status line says the listing failed and why, the standard error report
// shows the reason, and the next listing works. The walk fails for real: it
// runs out of address space (capped just above what the process has) when
// it makes room for its next batch. This runs in a process of its own.

#include "AddressSpace.h"
#include "CommandTest.h"
#include "WindowTest.h"

#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RAMULET_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RAMULET_SANITIZED_ALLOCATOR 1
#endif
#endif

class WalkFailureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void reportsAndKeepsTheLines()
    {
#if RAMULET_SANITIZED_ALLOCATOR
        QSKIP("a sanitizer's allocator ends the process when memory runs out instead of throwing");
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int i = 0; i < 50; ++i)
            QVERIFY(makeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i))));
        const std::string whole = rootLine(dir.path()) + engineBody(dir.path(), "\t", false, true);

        // One line per batch, each batch with room for 128 MiB (more than a
        // thread's heap can give, so it always needs new address space), two
        // batches in the channel: the walk soon waits with its third line in
        // hand.
        ListingFeed::Tuning tuning;
        tuning.job.batchBytes = 128u << 20;
        tuning.job.maxDelay = std::chrono::milliseconds(0);
        tuning.job.maxBatches = 2;
        TestForm form(tuning);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListingFeed* feed = feedOf(form);
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path();
        clickButton(form.Button1);
        QVERIFY(feed->isRunning());
        QThread::msleep(300); // no event is handled: the channel fills

        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
        rlimit capped = old;
        // Room for the window, not for the walk's next batch.
        capped.rlim_cur = static_cast<rlim_t>(mappedBytes() + (4L << 20));
        QVERIFY(setrlimit(RLIMIT_AS, &capped) == 0);
        bool restored = false;
        const ShownBox box = answerMessageBox([&] {
            finished.wait(20000);
            restored = setrlimit(RLIMIT_AS, &old) == 0;
            QTest::qWait(200);
        });
        if (!restored)
            QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);

        QCOMPARE(finished.count(), 1);
        QCOMPARE(feed->state(), ListingFeed::State::Failed);
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("ramulet"));
        QCOMPARE(box.text, QStringLiteral("メモリが足りません."));
        QCOMPARE(form.statusText(), QStringLiteral("失敗: メモリが足りません"));

        // The lines the walk handed over before it failed stay.
        const std::string text = memoBytes(form);
        QVERIFY(splitLines(text).size() >= 3);
        QVERIFY(text.size() < whole.size());
        QCOMPARE(text, whole.substr(0, text.size()));

        QVERIFY(listAndWait(form, dir.path()));
        QCOMPARE(memoBytes(form), whole);
        QVERIFY2(form.statusText().startsWith(QStringLiteral("完了: 50 件")), qPrintable(form.statusText()));
    }
};

RAMULET_WINDOW_TEST_MAIN(WalkFailureWindowTest, noPreparation)
#include "tst_walkfailure_window.moc"
