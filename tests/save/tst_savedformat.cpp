// The saved format's encoder gives, for any text and any cut into pieces,
// exactly the bytes of Qt's UTF-8 decoder applied to the whole text, with
// every line break (LF, CR LF, lone CR) as CR LF, behind FF FE.

#include "SavedFormat.h"

#include <QStringDecoder>
#include <QtTest>

#include <random>
#include <string>
#include <vector>

namespace {

// What the file must hold: Qt decodes the whole text at once (a sequence
// cut by the end gives one U+FFFD per byte, a leading U+FEFF stays), then
// line breaks become CR LF.
QByteArray referenceBytes(const QByteArray& utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(utf8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : std::as_const(text)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The encoder's bytes for utf8 cut at the given offsets.
QByteArray encoded(const QByteArray& utf8, const std::vector<qsizetype>& cuts)
{
    savefile::SavedFormatEncoder encoder;
    std::vector<char> out(savefile::SavedFormatEncoder::maxEncodedSize(size_t(utf8.size())) + 2);
    char* end = savefile::SavedFormatEncoder::byteOrderMark(out.data());
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        end = encoder.encode(std::string_view(utf8.constData() + from, size_t(cut - from)), end);
        from = cut;
    }
    end = encoder.encode(std::string_view(utf8.constData() + from, size_t(utf8.size() - from)), end);
    end = encoder.finish(end);
    return QByteArray(out.data(), end - out.data());
}

std::vector<qsizetype> everyN(qsizetype size, qsizetype n)
{
    std::vector<qsizetype> cuts;
    for (qsizetype at = n; at < size; at += n)
        cuts.push_back(at);
    return cuts;
}

} // namespace

class TestSavedFormat : public QObject {
    Q_OBJECT

private slots:
    void sameAsQtDecoder_data();
    void sameAsQtDecoder();
    void randomTextsAndCuts();
    void longPlainRuns();
};

void TestSavedFormat::sameAsQtDecoder_data()
{
    QTest::addColumn<QByteArray>("utf8");
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"empty", QByteArray()},
        {"listing", "/srv/a\n\tb.txt\n\t\tc\n"},
        {"line breaks", "a\r\nb\rc\r\r\nd\r\n\n\r\r\n\r"},
        {"CR at the very end", "x\r"},
        {"Japanese and beyond the BMP", "\t日本語 \xF0\x9D\x84\x9E.txt\r\n\xF0\x9F\x98\x80"},
        {"leading mark kept", "\xEF\xBB\xBFx\n\xEF\xBB\xBF"},
        {"non-characters kept", "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"lone continuation bytes", "a\x80\xBF" "b"},
        {"overlong C0 C1", "\xC0\x80z\xC1\xBF"},
        {"overlong three and four bytes", "\xE0\x80\x80\xF0\x80\x80\x80z"},
        {"surrogates encoded", "\xED\xA0\x80Z\xED\xBF\xBF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80z\xF5\x80\xFF\xFE"},
        {"cut by an ASCII byte", "\xE3\x41\x42\xE3\x81\x43\xF0\x9F\x98\n"},
        {"cut by a new lead", "\xE3\x81\xE3\x81\x82\xC3\xC3\xA9"},
        {"cut by the end, three bytes", "a\xE3\x81"},
        {"cut by the end, four bytes", "\xF0\x9F\x98"},
        {"cut by the end, lead only", "ab\xF0"},
        {"CR then invalid then LF", "\r\x80\n\r\xE3\n"},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.bytes;
}

void TestSavedFormat::sameAsQtDecoder()
{
    QFETCH(QByteArray, utf8);
    const QByteArray expected = referenceBytes(utf8);
    QCOMPARE(encoded(utf8, {}).toHex(' '), expected.toHex(' '));
    // Every cut into two pieces, and every piece size: edges inside every
    // sequence and between every CR and LF.
    for (qsizetype cut = 0; cut <= utf8.size(); ++cut)
        QVERIFY2(encoded(utf8, {cut}) == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    for (qsizetype n = 1; n <= 5; ++n)
        QVERIFY2(encoded(utf8, everyN(utf8.size(), n)) == expected, qPrintable(QStringLiteral("pieces of %1").arg(n)));
}

// Texts drawn from the bytes that matter (line breaks, ASCII, every kind of
// lead and continuation byte), cut at random places.
void TestSavedFormat::randomTextsAndCuts()
{
    static const unsigned char alphabet[] = {'\n', '\r', 'a', ' ', 0x80, 0x8F, 0x9F, 0xA0, 0xBB, 0xBF, 0xC0,
                                             0xC2, 0xC3, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(20261215);
    for (int round = 0; round < 20000; ++round) {
        QByteArray utf8;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            utf8.append(char(alphabet[random() % sizeof alphabet]));
        std::vector<qsizetype> cuts;
        for (qsizetype at = 0; at < utf8.size();) {
            at += 1 + qsizetype(random() % 4);
            if (at < utf8.size())
                cuts.push_back(at);
        }
        const QByteArray expected = referenceBytes(utf8);
        const QByteArray actual = encoded(utf8, cuts);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("input %1: %2 instead of %3")
                                 .arg(QString::fromLatin1(utf8.toHex(' ')), QString::fromLatin1(actual.toHex(' ')),
                                      QString::fromLatin1(expected.toHex(' ')))));
    }
}

// Long runs take the sixteen-bytes-at-a-time path; line breaks and
// non-ASCII at every offset within such a run.
void TestSavedFormat::longPlainRuns()
{
    for (const QByteArray& special : {QByteArray("\n"), QByteArray("\r"), QByteArray("\r\n"), QByteArray("\xC3\xA9"),
                                     QByteArray("\xE6\x97\xA5"), QByteArray("\x80")}) {
        for (int offset = 0; offset < 40; ++offset) {
            QByteArray utf8(offset, 'p');
            utf8 += special;
            utf8 += QByteArray(37, 'q');
            utf8 += special;
            const QByteArray expected = referenceBytes(utf8);
            QCOMPARE(encoded(utf8, {}), expected);
            QCOMPARE(encoded(utf8, {offset + 1}), expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestSavedFormat)
#include "tst_savedformat.moc"
