/*
 * Tests a natural name order through both its ways in, sort() and less(). One table of names,
 * written in the expected order, feeds two tests: one sorts each row back from reversed and
 * shuffled starts, the other asks less() about every pair. The rest check equal names, copied and
 * moved objects, and a large random folder in which the two must agree. The tables hold byte
 * arrays, while the order works on string views that own nothing, so the bytes must outlive each
 * sort.
 */
#include "NaturalOrder.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

namespace {

// The result points into the buffers of `names`, which must stay alive and unchanged while the
// views are used.
std::vector<std::string_view> views(const QByteArrayList& names)
{
    std::vector<std::string_view> out;
    for (const QByteArray& name : names)
        out.emplace_back(name.constData(), std::size_t(name.size()));
    return out;
}

// Copies the bytes, so a whole list can be compared with the expected row.
QByteArrayList bytes(const std::vector<std::string_view>& names)
{
    QByteArrayList out;
    for (std::string_view name : names)
        out << QByteArray(name.data(), qsizetype(name.size()));
    return out;
}

} // namespace

class TestNaturalOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void sortGivesTheOrderFromAnyStart();
    // Qt Test finds a test's rows by the suffix _data and does not run such slots as tests, so
    // both forwarders share one table.
    void sortGivesTheOrderFromAnyStart_data() { order_data(); }
    void lessAgreesWithTheOrder();
    void lessAgreesWithTheOrder_data() { order_data(); }
    void equalNamesAreNotLess();
    void copiesAndMovesKeepWorking();
    void bigFolderSortsLikeLess();
};

// Each row: names in the order a file manager shows them.
void TestNaturalOrder::order_data()
{
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("digits by value") << QByteArrayList{"file1", "file2", "file10", "file20", "file100"};
    QTest::newRow("several numbers") << QByteArrayList{"a1b2", "a1b10", "a2b1", "a10b1"};
    QTest::newRow("number alone") << QByteArrayList{"1", "2", "9", "10", "11", "100"};
    // file01 and file1 both have value 1; at the first differing byte '0' comes before '1', so
    // file01 leads.
    QTest::newRow("leading zeros: value, then bytes") << QByteArrayList{"file01", "file1", "file002", "file02", "file2", "file3"};
    // Both numbers exceed 64 bits, and plain byte order would put the longer one first.
    QTest::newRow("long numbers") << QByteArrayList{"v99999999999999999999", "v100000000000000000000"};
    QTest::newRow("case ignored") << QByteArrayList{"apple", "Banana", "cherry", "Date"};
    QTest::newRow("case-only ties by bytes") << QByteArrayList{"README", "ReadMe", "readme"};
    QTest::newRow("case and digits") << QByteArrayList{"IMG_2.jpg", "img_3.jpg", "IMG_10.jpg"};
    QTest::newRow("dots before digits and letters")
        << QByteArrayList{".bashrc", ".git", "a.txt", "a1.txt", "a2.txt", "a10.txt", "ab.txt"};
    QTest::newRow("extensions") << QByteArrayList{"archive.tar", "archive.tar.gz", "archive.zip"};
    QTest::newRow("empty name first") << QByteArrayList{"", "a"};
    QTest::newRow("Latin before kana before kanji") << QByteArrayList{"abc", "かな", "漢字"};
    QTest::newRow("hiragana gojuon order") << QByteArrayList{"あ", "い", "か", "さ", "た", "な", "わ"};
    QTest::newRow("katakana among hiragana by sound") << QByteArrayList{"あめ", "イヌ", "うみ", "カメラ", "きつね"};
    QTest::newRow("voiced after unvoiced") << QByteArrayList{"かき", "がき", "さる", "ざる"};
    QTest::newRow("kanji in JIS order") << QByteArrayList{"亜", "愛", "安", "一", "右"};
    QTest::newRow("Japanese with numbers") << QByteArrayList{"第2章", "第10章", "第11章"};
    QTest::newRow("invalid UTF-8 after text, by bytes")
        << QByteArrayList{"a", "z", "\xe3\x81\x82", "\x80", "\xfe", "\xff", "\xff\xff"};
    // The literals are split because a hex escape takes in every hex digit after it: "\x801" would
    // be one escape.
    QTest::newRow("invalid byte inside a name") << QByteArrayList{"a\x80" "1", "a\x80" "2", "a\x80" "10"};
}

void TestNaturalOrder::sortGivesTheOrderFromAnyStart()
{
    QFETCH(QByteArrayList, expected);
    const listing::NaturalOrder order;
    std::vector<std::string_view> names = views(expected);
    // A reversed row of two or more names is out of order, so a sort that did nothing would fail.
    std::reverse(names.begin(), names.end());
    order.sort(names);
    QCOMPARE(bytes(names), expected);

    // The fixed seed repeats the same shuffles on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        order.sort(names);
        QCOMPARE(bytes(names), expected);
    }
}

void TestNaturalOrder::lessAgreesWithTheOrder()
{
    QFETCH(QByteArrayList, expected);
    const listing::NaturalOrder order;
    const std::vector<std::string_view> names = views(expected);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < names.size(); ++j) {
            // Also false for i == j, so a name is never less than itself. Three names give nine
            // checks, three of them true.
            const bool expectLess = i < j;
            if (order.less(names[i], names[j]) != expectLess)
                QFAIL(qPrintable(QStringLiteral("less(%1, %2) should be %3")
                                     .arg(QString::fromUtf8(expected[qsizetype(i)]),
                                          QString::fromUtf8(expected[qsizetype(j)]))
                                     .arg(expectLess)));
        }
}

void TestNaturalOrder::equalNamesAreNotLess()
{
    const listing::NaturalOrder order;
    for (std::string_view name : {std::string_view(""), std::string_view("a"), std::string_view("\xff"),
                                  std::string_view("資料10")})
        QVERIFY(!order.less(name, name));
}

void TestNaturalOrder::copiesAndMovesKeepWorking()
{
    listing::NaturalOrder original;
    listing::NaturalOrder copy(original);
    listing::NaturalOrder assigned;
    assigned = copy;
    // `original` is not used after this; `copy` was taken earlier and must work without it.
    listing::NaturalOrder moved(std::move(original));
    for (const listing::NaturalOrder* order : {&copy, &assigned, &moved}) {
        QVERIFY(order->less("file2", "file10"));
        QVERIFY(!order->less("file10", "file2"));
    }
}

void TestNaturalOrder::bigFolderSortsLikeLess()
{
    // Many names with shared prefixes and numbers: sort() (keys built once)
    // must give exactly the order of less().
    std::vector<std::string> storage;
    std::mt19937 random(7);
    const char* stems[] = {"img_", "IMG_", "写真", "しゃしん", "report-", ".cache", "\xfe", "a.b"};
    // 8 stems, 300 numbers and an optional suffix allow 4800 names, so 5000 draws must contain
    // duplicates.
    for (int i = 0; i < 5000; ++i) {
        std::string name = stems[random() % std::size(stems)];
        name += std::to_string(random() % 300);
        if (random() % 3 == 0)
            name += ".jpg";
        storage.push_back(std::move(name));
    }
    // Taken only once `storage` is full: growing it could move the strings and leave earlier views
    // dangling.
    std::vector<std::string_view> names(storage.begin(), storage.end());
    const listing::NaturalOrder order;
    order.sort(names);
    // Neighbours may be equal, so this asks only that no name is less than the one before it.
    for (std::size_t i = 1; i < names.size(); ++i)
        QVERIFY(!order.less(names[i], names[i - 1]));
    QVERIFY(order.less("img_2", "IMG_10"));
}

QTEST_GUILESS_MAIN(TestNaturalOrder)
#include "tst_naturalorder.moc"
