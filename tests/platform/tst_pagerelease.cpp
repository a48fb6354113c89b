// Handing back the pages of room a container keeps ahead of its contents:
// the whole pages inside the range read as zeros afterwards and take writes
// again, the bytes around them keep their values.

#include "PageRelease.h"

#include <QTest>

#include <cstring>
#include <memory>

class TestPageRelease : public QObject {
    Q_OBJECT

private slots:
    void releasesTheWholePagesInside_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::newRow("aligned to nothing") << 123 << (6 << 20) + 77;
        QTest::newRow("less than a page") << 100 << 3000;
        QTest::newRow("nothing") << 0 << 0;
    }
    void releasesTheWholePagesInside()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        const std::size_t total = std::size_t(8) << 20;
        std::unique_ptr<char[]> block(new char[total]);
        std::memset(block.get(), 'x', total);
        char* from = block.get() + offset;
        const std::size_t released = platform::releasePages(from, std::size_t(length));

#ifdef __linux__
        if (length >= (1 << 20))
            QVERIFY(released >= std::size_t(length) - 2 * 65536);
#endif
        QVERIFY(released <= std::size_t(length));
        std::size_t zeros = 0;
        for (std::size_t i = 0; i < total; ++i) {
            const bool inside = block.get() + i >= from && block.get() + i < from + length;
            if (block[i] == 0) {
                QVERIFY2(inside, "a byte outside the range changed");
                ++zeros;
            } else {
                QCOMPARE(block[i], 'x');
            }
        }
        QCOMPARE(zeros, released);
        // The range takes writes again.
        std::memset(from, 'y', std::size_t(length));
        for (int i = 0; i < length; ++i)
            QCOMPARE(from[i], 'y');
    }
};

QTEST_APPLESS_MAIN(TestPageRelease)
#include "tst_pagerelease.moc"
