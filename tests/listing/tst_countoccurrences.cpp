/*
 * Checks a counter of non-overlapping matches in UTF-16 text with one table of cases. count_data()
 * fills the rows, and Qt Test runs count() once per row, which views both strings as char16_t
 * units and compares the number returned with the expected one. Many rows count path separators;
 * the others pin down empty input, overlap, and units that a careless search might skip or
 * misread.
 */
#include "CountOccurrences.h"

#include <QTest>

class TestCountOccurrences : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by name: count_data() supplies the rows for count(), so
    // the two must be renamed together.
    void count_data();
    void count();
};

void TestCountOccurrences::count_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty text") << QString() << QStringLiteral("/") << 0;
    // An empty pattern counts as no match at all, not as one match at each position.
    QTest::newRow("empty pattern") << QStringLiteral("/a/b") << QString() << 0;
    QTest::newRow("both empty") << QString() << QString() << 0;
    QTest::newRow("filesystem root") << QStringLiteral("/") << QStringLiteral("/") << 1;
    QTest::newRow("two levels") << QStringLiteral("/data/sub") << QStringLiteral("/") << 2;
    QTest::newRow("trailing separator") << QStringLiteral("/data/") << QStringLiteral("/") << 2;
    QTest::newRow("doubled separator") << QStringLiteral("//data") << QStringLiteral("/") << 2;
    // Neighbouring separators count one by one: two at the front and one before "share" make 3.
    QTest::newRow("network-style path") << QStringLiteral("//server/share") << QStringLiteral("/") << 3;
    QTest::newRow("backslash drive root") << QStringLiteral("C:\\") << QStringLiteral("\\") << 1;
    QTest::newRow("backslash path") << QStringLiteral("C:\\data\\sub") << QStringLiteral("\\") << 2;
    // Escaping doubles the backslashes in the source; the text itself is \\server\share, with
    // three of them.
    QTest::newRow("backslash UNC") << QStringLiteral("\\\\server\\share") << QStringLiteral("\\") << 3;
    QTest::newRow("backslash doubled") << QStringLiteral("C:\\\\Windows") << QStringLiteral("\\") << 2;
    // A match uses up its units. In "aaaa" matches start at 0 and 2, giving 2, where overlapping
    // ones would give 3; in "aaa" the last unit is left without a partner, giving 1.
    QTest::newRow("no overlap, even") << QStringLiteral("aaaa") << QStringLiteral("aa") << 2;
    QTest::newRow("no overlap, odd") << QStringLiteral("aaa") << QStringLiteral("aa") << 1;
    QTest::newRow("partial match at end") << QStringLiteral("xa") << QStringLiteral("ab") << 0;
    QTest::newRow("pattern longer than text") << QStringLiteral("a") << QStringLiteral("abc") << 0;
    // The attempt at 0 fails on the second unit, yet that unit begins the real match, so the
    // search has to resume at 1 and not at 2.
    QTest::newRow("match after a near miss") << QStringLiteral("aab") << QStringLiteral("ab") << 1;
    // U+4E00 ends in a zero byte; every separator must still count.
    QTest::newRow("CJK with U+4E00") << QStringLiteral("/第一章/資料") << QStringLiteral("/") << 2;
    QTest::newRow("CJK backslash") << QStringLiteral("C:\\第一章\\資料") << QStringLiteral("\\") << 2;
    // Latin-1 letters once skipped the character after them.
    QTest::newRow("separator after Latin-1 letter") << QStringLiteral("/é/à/ü") << QStringLiteral("/") << 3;
    QTest::newRow("backslash after Latin-1 letter") << QStringLiteral("C:\\é\\x") << QStringLiteral("\\") << 2;
    // A lone surrogate or U+0000 in the text is just another unit.
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"/a\0/b", 5) << QStringLiteral("/") << 2;
    // The emoji takes two units, a surrogate pair, so the slashes sit at 0 and 3 of five units.
    QTest::newRow("non-BMP") << QStringLiteral("/\U0001F600/x") << QStringLiteral("/") << 2;
}

void TestCountOccurrences::count()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, expected);
    // The length is passed along because the text may hold U+0000: the row of five units would
    // otherwise end after two. The views own nothing and rely on text and pattern staying alive.
    const std::u16string_view t(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    const std::u16string_view p(reinterpret_cast<const char16_t*>(pattern.utf16()), size_t(pattern.size()));
    QCOMPARE(listing::CountOccurrences(t, p), expected);
}

QTEST_GUILESS_MAIN(TestCountOccurrences)
#include "tst_countoccurrences.moc"
