/*
 * Checks how the raw bytes of a name become valid UTF-8 that stays on one line. The table in
 * sanitise_data() drives sanitise(), which passes each row through both appendDisplayName(), which
 * adds to a string, and displayName(), which returns a view and is given a scratch string; the two
 * must agree. The other tests cover text already in the output, the isPlainName() check, and plain
 * names, which must leave the scratch string empty.
 */
#include "DisplayName.h"

#include <QTest>

class TestDisplayName : public QObject {
    Q_OBJECT
private slots:
    void sanitise_data();
    void sanitise();
    void appendsToExistingText();
    void plainDetectionAtEveryPosition();
    void plainNamesAreNotCopied();
};

void TestDisplayName::sanitise_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain ASCII") << QByteArray("readme.txt") << QStringLiteral("readme.txt");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("path keeps slashes") << QByteArray("/tmp/a b/c") << QStringLiteral("/tmp/a b/c");
    // A control byte below 0x20 is shown as the symbol at 0x2400 plus its value: newline is 0x0A,
    // so it becomes U+240A, and tab, 0x09, becomes U+2409.
    QTest::newRow("newline") << QByteArray("a\nb") << QStringLiteral("a\u240Ab");
    QTest::newRow("carriage return") << QByteArray("a\rb") << QStringLiteral("a\u240Db");
    QTest::newRow("tab") << QByteArray("\t") << QStringLiteral("\u2409");
    // The explicit length keeps the zero byte and what follows; without it the array would end
    // after "x".
    QTest::newRow("NUL") << QByteArray("x\0y", 3) << QStringLiteral("x\u2400y");
    QTest::newRow("unit separator") << QByteArray("\x1f") << QStringLiteral("\u241F");
    QTest::newRow("vertical tab, form feed") << QByteArray("\v\f") << QStringLiteral("\u240B\u240C");
    // DEL does not follow the sum used for the low controls, which would give U+247F; its symbol
    // is U+2421.
    QTest::newRow("DEL") << QByteArray("a\x7f") << QStringLiteral("a\u2421");
    // NEL, U+2028 and U+2029 also break lines in Unicode text, so all three turn into the single
    // symbol U+2424. Other C1 controls, such as U+0080 below, pass unchanged.
    QTest::newRow("NEL") << QByteArray("a\xc2\x85z") << QStringLiteral("a\u2424z");
    QTest::newRow("line separator") << QByteArray("\xe2\x80\xa8") << QStringLiteral("\u2424");
    QTest::newRow("paragraph separator") << QByteArray("p\xe2\x80\xa9") << QStringLiteral("p\u2424");
    QTest::newRow("no-break space kept") << QByteArray("a\xc2\xa0z") << QStringLiteral("a\u00A0z");
    QTest::newRow("other C1 kept") << QByteArray("\xc2\x80") << QStringLiteral("\u0080");
    QTest::newRow("Japanese kept") << QByteArray("資料.txt") << QStringLiteral("資料.txt");
    QTest::newRow("non-BMP kept whole") << QByteArray("\xf0\x9f\x98\x80!") << QStringLiteral("\U0001F600!");
    QTest::newRow("highest scalar") << QByteArray("\xf4\x8f\xbf\xbf") << QStringLiteral("\U0010FFFF");
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << QStringLiteral("a\uFFFDz");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QStringLiteral("caf\uFFFD");
    QTest::newRow("Latin-1 bytes around ASCII") << QByteArray("\xe9t\xe9") << QStringLiteral("\uFFFDt\uFFFD");
    QTest::newRow("invalid lead FF") << QByteArray("\xff") << QStringLiteral("\uFFFD");
    // F5 can start no sequence and the 80 after it is then a stray continuation, so each byte gets
    // its own U+FFFD.
    QTest::newRow("invalid lead F5") << QByteArray("\xf5\x80") << QStringLiteral("\uFFFD\uFFFD");
    // A sequence cut short gives one U+FFFD for its whole valid beginning: E2 82 could still have
    // become a three-byte character, so two bytes make one mark.
    QTest::newRow("truncated 3-byte at end") << QByteArray("x\xe2\x82") << QStringLiteral("x\uFFFD");
    QTest::newRow("truncated 3-byte before ASCII") << QByteArray("\xe2\x82y") << QStringLiteral("\uFFFDy");
    QTest::newRow("truncated 4-byte") << QByteArray("\xf0\x9f\x98") << QStringLiteral("\uFFFD");
    // The byte that breaks a sequence must be read again as a possible start: the first E2 becomes
    // U+FFFD, while the second begins E2 82 AC, the euro sign.
    QTest::newRow("truncated then valid") << QByteArray("\xe2\xe2\x82\xac") << QStringLiteral("\uFFFD\u20AC");
    QTest::newRow("overlong 2-byte") << QByteArray("\xc0\xaf") << QStringLiteral("\uFFFD\uFFFD");
    // After E0 only A0 to BF may follow, so the sequence already fails at 80 and the three bytes
    // are marked one by one. The surrogate (ED A0) and the value above U+10FFFF (F4 90) fail at
    // their second byte in the same way.
    QTest::newRow("overlong 3-byte") << QByteArray("\xe0\x80\xaf") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
    // The newline ends the broken sequence but must not be swallowed with it; it still gets its
    // own symbol.
    QTest::newRow("newline inside invalid run") << QByteArray("\xe2\n") << QStringLiteral("\uFFFD\u240A");
}

void TestDisplayName::sanitise()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    std::string out;
    listing::appendDisplayName(out, std::string_view(raw.constData(), size_t(raw.size())));
    QCOMPARE(QString::fromStdString(out), expected);
    // Whatever goes in, what comes out is valid UTF-8 on one line.
    QCOMPARE(QString::fromUtf8(out.data(), qsizetype(out.size())).toUtf8(),
             QByteArray(out.data(), qsizetype(out.size())));
    // A raw newline is valid UTF-8 and would survive the round trip above, so it is looked for
    // separately.
    QVERIFY(out.find('\n') == std::string::npos);

    // The view returned owns no bytes, so raw and scratch both have to stay alive until it has
    // been read.
    std::string scratch;
    const std::string_view shown = listing::displayName(std::string_view(raw.constData(), size_t(raw.size())), scratch);
    QCOMPARE(QString::fromUtf8(shown.data(), qsizetype(shown.size())), expected);
}

void TestDisplayName::appendsToExistingText()
{
    // The table starts from an empty string, where overwriting and appending look the same; only
    // text already present tells them apart.
    std::string out = "root: ";
    listing::appendDisplayName(out, "a\nb");
    QCOMPARE(QString::fromStdString(out), QStringLiteral("root: a\u240Ab"));
}

// The plain check looks at eight bytes at a time; an odd byte must be caught
// wherever it sits in the word and in the tail, and plain bytes at the edges
// of the range must pass.
void TestDisplayName::plainDetectionAtEveryPosition()
{
    // The values sit at the edges of the plain range: 0x1F and 0x7F lie just outside 0x20 to 0x7E,
    // and 0x80 is the first byte with its high bit set.
    const unsigned char odd[] = {0x00, 0x01, 0x0a, 0x1f, 0x7f, 0x80, 0xc2, 0xfe, 0xff};
    const unsigned char plain[] = {0x20, 0x2e, 0x41, 0x7e};
    // Up to 21 bytes cover names shorter than one word, exact multiples of eight, and two words
    // with a tail of five.
    for (int length = 1; length <= 21; ++length) {
        for (int pos = 0; pos < length; ++pos) {
            for (unsigned char b : odd) {
                std::string name(size_t(length), 'a');
                name[size_t(pos)] = char(b);
                QVERIFY2(!listing::isPlainName(name),
                         qPrintable(QStringLiteral("byte %1 at %2 of %3").arg(b).arg(pos).arg(length)));
            }
            for (unsigned char b : plain) {
                // The filler is 0x7E, the highest plain byte, so a word-wide check that let one
                // byte's result spill into its neighbour would show up here.
                std::string name(size_t(length), '~');
                name[size_t(pos)] = char(b);
                QVERIFY(listing::isPlainName(name));
            }
        }
    }
    // A default view has a null pointer and length zero; it counts as plain.
    QVERIFY(listing::isPlainName(std::string_view()));
}

void TestDisplayName::plainNamesAreNotCopied()
{
    const std::string raw = "a-perfectly-ordinary-name.txt";
    std::string scratch;
    QCOMPARE(listing::displayName(raw, scratch).data(), raw.data());
    // An untouched scratch string shows that the plain name was not written into it.
    QVERIFY(scratch.empty());
}

QTEST_GUILESS_MAIN(TestDisplayName)
#include "tst_displayname.moc"
