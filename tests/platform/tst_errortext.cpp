// Error descriptions and skip reasons are Japanese whatever the locale, and
// fall back to the system's own text for errors the program does not expect.

#include "ErrorText.h"
#include "PathLimits.h"
#include "ReportText.h"

#include <QtTest>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <string>

// Feeds error numbers, skip reasons, listing failures and path lengths to the functions under test
// and compares each answer with a fixed text or flag. Three of the tests switch the process locale
// just for the call and put it back before comparing, because a failed comparison returns from the
// test at once. Table columns travel through QVariant, so the two enum types used as columns are
// declared as metatypes here, ahead of the tables that name them.
Q_DECLARE_METATYPE(listing::SkipReason)
Q_DECLARE_METATYPE(listing::ListingFailure::Kind)

namespace {

// Decodes as UTF-8 whatever the locale, so a text made under "C" arrives intact and a failed
// comparison prints readable Japanese.
QString q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// QtTest pairs the slots by name: a slot ending in _data fills the table, and its partner then
// runs once per row. The slots without a table run once.
class TestErrorText : public QObject {
    Q_OBJECT

private slots:
    void japaneseInEveryLocale_data();
    void japaneseInEveryLocale();
    void unknownErrorFallsBack();
    void noError();
    void trimmed_data();
    void trimmed();
    void skipReasons_data();
    void skipReasons();
    void failureTexts_data();
    void failureTexts();
    void pathLimit_data();
    void pathLimit();
};

void TestErrorText::japaneseInEveryLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    const struct {
        int error;
        const char* text;
    } known[] = {
        {EACCES, "アクセスが拒否されました"},
        {EPERM, "この操作は許可されていません"},
        {ENOENT, "ファイルまたはフォルダーが見つかりません"},
        {ENOTDIR, "フォルダーではありません"},
        {EISDIR, "フォルダーです"},
        {ENAMETOOLONG, "ファイル名が長すぎます"},
        {ENOSPC, "ディスクの空き領域が足りません"},
        {EFBIG, "ファイルが大きすぎます"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {EAGAIN, "リソースが一時的に利用できません"},
    };
    // Three locales times ten errors give 30 rows. The locale stands first in the row name, which
    // keeps rows for the same error apart.
    for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8"}) {
        for (const auto& k : known)
            QTest::addRow("%s %s", locale, std::strerror(k.error))
                << QByteArray(locale) << k.error << QString::fromUtf8(k.text);
    }
}

void TestErrorText::japaneseInEveryLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(int, error);
    QFETCH(QString, expected);
    // Passing nullptr only asks for the current locale. The answer is copied into a string because
    // the next setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A locale this system lacks leaves the current one, which is no worse.
    std::setlocale(LC_ALL, locale.constData());
    const QString text = q(platform::errorText(error));
    std::setlocale(LC_ALL, before.c_str());
    QCOMPARE(text, expected);
}

void TestErrorText::unknownErrorFallsBack()
{
    // An error outside the table: the system's text, trimmed as messages
    // show it.
    const QString text = q(platform::errorText(EDOM));
    // Without this check, two empty strings would pass the comparison below.
    QVERIFY(!text.isEmpty());
    QCOMPARE(text, q(platform::trimmedErrorDescription(std::strerror(EDOM))));
    QVERIFY(!text.endsWith(u'.'));
    // A number the system knows nothing of still gets some text.
    QVERIFY(!platform::errorText(123456).empty());
}

void TestErrorText::noError()
{
    // QString's == treats null and empty as equal, so an empty std::string satisfies this.
    QCOMPARE(q(platform::errorText(0)), QString());
}

void TestErrorText::trimmed_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Disk full" << "Disk full";
    QTest::newRow("dots and line end") << "Disk full. \r\n" << "Disk full";
    // The tail is a tab, a dot, a control character and two dots. All of it must go, so dots and
    // blanks have to be cut as one mixed run, not one kind after the other.
    QTest::newRow("mixed tail") << "Disk full.\t.\x01.." << "Disk full";
    QTest::newRow("inner dots kept") << "a.b c" << "a.b c";
    // The full stop 。 is the bytes E3 80 82 in UTF-8. Trimming must not take the last byte for a
    // control character, as a signed char comparison with a space would.
    QTest::newRow("ideographic full stop kept") << "満杯です。" << "満杯です。";
    QTest::newRow("Japanese then dot") << "満杯です." << "満杯です";
    QTest::newRow("nothing left") << " . " << "";
}

void TestErrorText::trimmed()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(q(platform::trimmedErrorDescription(description.toStdString())), expected);
}

void TestErrorText::skipReasons_data()
{
    using listing::SkipReason;
    QTest::addColumn<SkipReason>("reason");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    QTest::newRow("access denied") << SkipReason::AccessDenied << EACCES << "アクセスが拒否されました";
    QTest::newRow("not found") << SkipReason::NotFound << ENOENT << "見つかりません";
    QTest::newRow("not a folder") << SkipReason::NotAFolder << ENOTDIR << "フォルダーではなくなりました";
    QTest::newRow("loop") << SkipReason::Loop << 0 << "ループのため開きません";
    // The same text as the row above: for a loop the reason decides and the error number changes
    // nothing.
    QTest::newRow("loop by link") << SkipReason::Loop << ELOOP << "ループのため開きません";
    QTest::newRow("unreachable") << SkipReason::Unreachable << 0 << "もう一度たどれません";
    // Only here does the wording come from the error number; with 0 there is none to describe, and
    // the next row expects a general text.
    QTest::newRow("failed, known error") << SkipReason::Failed << EIO << "入出力エラーが発生しました";
    QTest::newRow("failed, no error number") << SkipReason::Failed << 0 << "開けませんでした";
}

void TestErrorText::skipReasons()
{
    QFETCH(listing::SkipReason, reason);
    QFETCH(int, error);
    QFETCH(QString, expected);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const QString text = q(listing::skipReasonText(reason, error));
    std::setlocale(LC_ALL, before.c_str());
    QCOMPARE(text, expected);
}

// One wording of a failed listing for every door: the status line, the
// command line's message and the formats' own end take it from here.
void TestErrorText::failureTexts_data()
{
    using Kind = listing::ListingFailure::Kind;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("ownWords");
    QTest::addColumn<QString>("expected");
    QTest::newRow("out of memory") << Kind::OutOfMemory << ENOMEM << "std::bad_alloc" << "メモリが足りません";
    QTest::newRow("system error") << Kind::System << EACCES << "open: Permission denied"
                                  << "アクセスが拒否されました";
    // Error number 0 has no description, so the failure's own words are shown. In the row above,
    // EACCES has one and it wins over the English words.
    QTest::newRow("system, no error number") << Kind::System << 0 << "odd" << "odd";
    QTest::newRow("other") << Kind::Other << 0 << "unknown failure" << "unknown failure";
    QTest::newRow("unreadable root") << Kind::RootUnreadable << EACCES << "アクセスが拒否されました"
                                     << "アクセスが拒否されました";
}

void TestErrorText::failureTexts()
{
    QFETCH(listing::ListingFailure::Kind, kind);
    QFETCH(int, error);
    QFETCH(QString, ownWords);
    QFETCH(QString, expected);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const QString text = q(listing::failureText({kind, error, ownWords.toStdString()}));
    std::setlocale(LC_ALL, before.c_str());
    QCOMPARE(text, expected);
}

void TestErrorText::pathLimit_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("empty") << 0 << false;
    // PATH_MAX counts the terminating null, so the longest path has PATH_MAX - 1 bytes; where
    // PATH_MAX is 4096, 4095 passes and 4096 does not.
    QTest::newRow("longest accepted") << PATH_MAX - 1 << false;
    QTest::newRow("one byte more") << PATH_MAX << true;
}

void TestErrorText::pathLimit()
{
    QFETCH(int, bytes);
    QFETCH(bool, tooLong);
    // The path is a single name with no slash, so the total length alone decides, not the length
    // of a name.
    QCOMPARE(platform::pathExceedsSystemLimit(std::string(size_t(bytes), 'x')), tooLong);
}

QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
