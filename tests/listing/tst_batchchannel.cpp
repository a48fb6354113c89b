// The hand-over between the walk's thread and its taker: a parked batch is
// taken only once it is due, only after every batch pushed before it, and
// the producer learns whether it was taken; a taker that waits is woken.

#include "BatchChannel.h"

#include <QTest>

#include <chrono>
#include <string>
#include <thread>

using listing::Batch;
using listing::BatchChannel;
using namespace std::chrono_literals;

class TestBatchChannel : public QObject {
    Q_OBJECT
private slots:
    void parkedBatchComesLastAndWhenDue();
    void parkedBatchTakenBack();
    void waitingTakerWakesForEachBatch();
};

void TestBatchChannel::parkedBatchComesLastAndWhenDue()
{
    BatchChannel channel(4);
    QVERIFY(channel.push(Batch{"one\n"}));
    channel.park(Batch{"two\n"}, BatchChannel::Clock::now() + 1h);
    Batch out;
    QVERIFY(channel.tryPop(out));
    QCOMPARE(out.text, std::string("one\n"));
    // Not due: the producer may still come back for it.
    QVERIFY(!channel.tryPop(out));
    QCOMPARE(channel.frontSize(), std::size_t(0));
    Batch back;
    QVERIFY(channel.unpark(back));
    QCOMPARE(back.text, std::string("two\n"));

    channel.park(Batch{"three\n"}, BatchChannel::Clock::now());
    QCOMPARE(channel.frontSize(), std::size_t(6));
    channel.close();
    QVERIFY(!channel.drained()); // the parked batch is still to be taken
    QVERIFY(channel.tryPop(out));
    QCOMPARE(out.text, std::string("three\n"));
    QVERIFY(channel.drained());
}

void TestBatchChannel::parkedBatchTakenBack()
{
    BatchChannel channel(4);
    channel.park(Batch{"lines\n"}, BatchChannel::Clock::now());
    Batch out;
    QVERIFY(channel.tryPop(out));
    Batch back{"untouched"};
    QVERIFY(!channel.unpark(back)); // taken meanwhile
    QCOMPARE(back.text, std::string("untouched"));
    QVERIFY(!channel.tryPop(out));
}

// A taker with nothing else to do waits in popWaiting: a push wakes it, a
// parked batch is handed over once due, and the end of the stream ends the
// wait long before its deadline.
void TestBatchChannel::waitingTakerWakesForEachBatch()
{
    BatchChannel channel(4);
    Batch out;
    QVERIFY(!channel.popWaiting(out, BatchChannel::Clock::now() + 5ms)); // nothing yet

    std::thread producer([&] {
        std::this_thread::sleep_for(20ms);
        channel.push(Batch{"pushed\n"});
        std::this_thread::sleep_for(20ms);
        channel.park(Batch{"parked\n"}, BatchChannel::Clock::now() + 10ms);
        std::this_thread::sleep_for(100ms);
        channel.close();
    });
    const auto deadline = BatchChannel::Clock::now() + 1h;
    QVERIFY(channel.popWaiting(out, deadline));
    QCOMPARE(out.text, std::string("pushed\n"));
    QVERIFY(channel.popWaiting(out, deadline));
    QCOMPARE(out.text, std::string("parked\n"));
    QVERIFY(!channel.popWaiting(out, deadline));
    QVERIFY(channel.drained());
    producer.join();
}

QTEST_GUILESS_MAIN(TestBatchChannel)
#include "tst_batchchannel.moc"
