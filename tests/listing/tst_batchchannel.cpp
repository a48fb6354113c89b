// The hand-over between the walk's thread and the window: a parked batch is
// taken only once it is due, only after every batch pushed before it, and
// the producer learns whether it was taken.

#include "BatchChannel.h"

#include <QTest>

#include <chrono>
#include <string>

using listing::BatchChannel;
using namespace std::chrono_literals;

class TestBatchChannel : public QObject {
    Q_OBJECT
private slots:
    void parkedBatchComesLastAndWhenDue();
    void parkedBatchTakenBack();
};

void TestBatchChannel::parkedBatchComesLastAndWhenDue()
{
    BatchChannel channel(4);
    QVERIFY(channel.push("one\n"));
    channel.park("two\n", BatchChannel::Clock::now() + 1h);
    std::string out;
    QVERIFY(channel.tryPop(out));
    QCOMPARE(out, std::string("one\n"));
    // Not due: the producer may still come back for it.
    QVERIFY(!channel.tryPop(out));
    QCOMPARE(channel.frontSize(), std::size_t(0));
    std::string back;
    QVERIFY(channel.unpark(back));
    QCOMPARE(back, std::string("two\n"));

    channel.park("three\n", BatchChannel::Clock::now());
    QCOMPARE(channel.frontSize(), std::size_t(6));
    channel.close();
    QVERIFY(!channel.drained()); // the parked batch is still to be taken
    QVERIFY(channel.tryPop(out));
    QCOMPARE(out, std::string("three\n"));
    QVERIFY(channel.drained());
}

void TestBatchChannel::parkedBatchTakenBack()
{
    BatchChannel channel(4);
    channel.park("lines\n", BatchChannel::Clock::now());
    std::string out;
    QVERIFY(channel.tryPop(out));
    std::string back = "untouched";
    QVERIFY(!channel.unpark(back)); // taken meanwhile
    QCOMPARE(back, std::string("untouched"));
    QVERIFY(!channel.tryPop(out));
}

QTEST_GUILESS_MAIN(TestBatchChannel)
#include "tst_batchchannel.moc"
