// A listing whose thread cannot be created: the caller learns why, the
// editor keeps the root line alone, and the next listing works. The thread
// is refused for real, by capping the address space just above what the
// process already uses, so that no stack can be mapped for it. This runs
// in a process of its own, before any thread has been created and ended
// (a finished thread's stack would be reused without a new mapping).

#include "AddressSpace.h"
#include "EditorTestSupport.h"

#include "ListingFeed.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

class TestThreadFailure : public QObject {
    Q_OBJECT

private slots:
    void threadRefused();
};

void TestThreadFailure::threadRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.filePath("a.txt")));
    auto editor = makeListingEditor();
    ListingFeed feed(editor.get());

    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
    rlimit capped = old;
    capped.rlim_cur = static_cast<rlim_t>(mappedBytes() + 1024 * 1024);
    QVERIFY(setrlimit(RLIMIT_AS, &capped) == 0);
    QString description;
    bool threw = false;
    try {
        feed.start(requestFor(dir.path(), "\t", false));
    } catch (const std::system_error& e) {
        threw = true;
        description = QString::fromLocal8Bit(e.code().message());
    }
    QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);

    QVERIFY2(threw, "the thread was created despite the cap");
    QVERIFY(!description.isEmpty());
    QVERIFY(!feed.isRunning());
    QTest::qWait(50);
    QCOMPARE(editorBytes(editor.get()), rootLine(dir.path()));

    // Nothing is left behind that would spoil the next listing.
    QSignalSpy finished(&feed, &ListingFeed::finished);
    feed.begin(requestFor(dir.path(), "\t", false));
    QVERIFY(finished.wait(10000));
    QCOMPARE(editorBytes(editor.get()), rootLine(dir.path()) + "\ta.txt\n");
}

QTEST_MAIN(TestThreadFailure)
#include "tst_threadfailure.moc"
