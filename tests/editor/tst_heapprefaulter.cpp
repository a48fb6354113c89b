// The memory prefaulter with the heap tuned as the program tunes it: what
// the heap hands out while pages are faulted in keeps its contents, a trim
// waits for the thread to be idle, and the thread is joined promptly even
// in the middle of a large request.

#include "HeapPrefaulter.h"
#include "HeapTuning.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

class TestHeapPrefaulter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tuneHeapForListings(); }

    void contentsSurviveFaultingIn()
    {
        HeapPrefaulter prefaulter;
        for (int round = 0; round < 4; ++round) {
            const std::size_t bytes = std::size_t(48) << 20;
            prefaulter.prepare(bytes);
            // Carved from the region being faulted in, written at once.
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 8; ++i) {
                blocks.emplace_back(new char[4u << 20]);
                std::memset(blocks.back().get(), 'a' + i, 4u << 20);
            }
            QTest::qWait(50);
            for (int i = 0; i < 8; ++i) {
                const char* b = blocks[std::size_t(i)].get();
                for (std::size_t at = 0; at < (4u << 20); at += 4096)
                    QCOMPARE(b[at], char('a' + i));
                QCOMPARE(b[(4u << 20) - 1], char('a' + i));
            }
            blocks.clear();
            prefaulter.trim();
        }
    }

    void joinedPromptly()
    {
        QElapsedTimer clock;
        clock.start();
        {
            HeapPrefaulter prefaulter;
            prefaulter.prepare(std::size_t(512) << 20);
        }
        // Generous: the thread stops within one step.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestHeapPrefaulter)
#include "tst_heapprefaulter.moc"
