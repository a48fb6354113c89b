/*
 * Checks how exclude patterns are matched against single names and how a line typed by the user is
 * split into patterns. Table rows give a pattern, a name and the expected answer, and most go both
 * to the free function matchesGlob and to an ExcludePatterns list, so the two ways of matching
 * have to agree. Further tests cover a list of several patterns, a list with nothing in it, the
 * round trip through splitting and joining, and a pattern that is costly to match. The tests share
 * no state and can run in any order.
 */
#include "ExcludePatterns.h"
#include "ListingOptions.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// The size is passed along so that the bytes are copied exactly as they are, with no decoding;
// some rows hold bytes that are not valid UTF-8.
std::string str(const QByteArray& bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. A new table test needs both names to match.
class TestExcludePatterns : public QObject {
    Q_OBJECT
private slots:
    void glob_data();
    void glob();
    void withoutCase_data();
    void withoutCase();
    void listMatchesWhenAnyPatternDoes_data();
    void listMatchesWhenAnyPatternDoes();
    void emptyListMatchesNothing();
    void split_data();
    void split();
    void longNamesDoNotBlowUp();
};

void TestExcludePatterns::glob_data()
{
    // Patterns and names are byte arrays, not QString, because a QString could not carry a lone
    // byte such as \xff unchanged.
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");

    // Whole names, literally.
    QTest::newRow("literal") << QByteArray("node_modules") << QByteArray("node_modules") << true;
    // A pattern has to cover the whole name; this row and the next leave out one end each.
    QTest::newRow("literal is not a prefix") << QByteArray("node") << QByteArray("node_modules") << false;
    QTest::newRow("literal is not a suffix") << QByteArray("modules") << QByteArray("node_modules") << false;
    QTest::newRow("case-sensitive") << QByteArray("Thumbs.db") << QByteArray("thumbs.db") << false;
    QTest::newRow("dollar is ordinary") << QByteArray("$RECYCLE.BIN") << QByteArray("$RECYCLE.BIN") << true;
    // Star.
    QTest::newRow("star suffix") << QByteArray("*.tmp") << QByteArray("a.tmp") << true;
    // A star may stand for nothing at all, so the name can begin right at ".tmp".
    QTest::newRow("star suffix, empty stem") << QByteArray("*.tmp") << QByteArray(".tmp") << true;
    QTest::newRow("star suffix, other ext") << QByteArray("*.tmp") << QByteArray("a.tmpx") << false;
    QTest::newRow("star prefix") << QByteArray("~*") << QByteArray("~lock") << true;
    QTest::newRow("star inside") << QByteArray("a*z") << QByteArray("abcz") << true;
    // The star can reach the z, but the last "a" is then left over, and the match has to use up
    // the name.
    QTest::newRow("star inside, no end") << QByteArray("a*z") << QByteArray("abcza") << false;
    QTest::newRow("star alone matches all") << QByteArray("*") << QByteArray("anything") << true;
    QTest::newRow("stars in a row") << QByteArray("a**b") << QByteArray("ab") << true;
    // If the second star takes only "y", the next "ab" matches too early and leaves "ab" over. The
    // matcher must go back and let that star take "yab".
    QTest::newRow("star backtracks") << QByteArray("*ab*ab") << QByteArray("xabyabab") << true;
    // The name has no "c", so the matcher must give up after trying the longer stars, not accept a
    // partial match.
    QTest::newRow("star backtracks, fails") << QByteArray("*ab*abc") << QByteArray("xabyabab") << false;
    QTest::newRow("star takes Japanese") << QByteArray("*.txt") << QByteArray("資料.txt") << true;
    // Question mark: one character.
    QTest::newRow("question") << QByteArray("file?.log") << QByteArray("file1.log") << true;
    QTest::newRow("question needs one") << QByteArray("file?.log") << QByteArray("file.log") << false;
    QTest::newRow("question takes one only") << QByteArray("file?.log") << QByteArray("file12.log") << false;
    // The kana is three bytes in UTF-8 but counts as one character, so a matcher that steps by
    // bytes would fail here.
    QTest::newRow("question takes a kana") << QByteArray("?.txt") << QByteArray("あ.txt") << true;
    // A byte that cannot start a valid UTF-8 sequence counts as one character by itself.
    QTest::newRow("question takes an invalid byte") << QByteArray("?.txt") << QByteArray("\xff.txt") << true;
    QTest::newRow("question takes a 4-byte character") << QByteArray("?") << QByteArray("\xf0\x9f\x98\x80") << true;
    // Classes.
    QTest::newRow("class hit") << QByteArray("[abc].c") << QByteArray("b.c") << true;
    QTest::newRow("class miss") << QByteArray("[abc].c") << QByteArray("d.c") << false;
    QTest::newRow("range") << QByteArray("v[0-9]") << QByteArray("v7") << true;
    QTest::newRow("range miss") << QByteArray("v[0-9]") << QByteArray("vx") << false;
    QTest::newRow("negated with !") << QByteArray("[!.]*") << QByteArray(".git") << false;
    QTest::newRow("negated with !, hit") << QByteArray("[!.]*") << QByteArray("git") << true;
    QTest::newRow("negated with ^") << QByteArray("[^0-9]x") << QByteArray("ax") << true;
    // A "]" straight after the opening bracket is a member of the class and does not close it, so
    // this class holds "]" and "a".
    QTest::newRow("bracket first is literal") << QByteArray("[]a]") << QByteArray("]") << true;
    QTest::newRow("named class") << QByteArray("[[:digit:]][[:upper:]]") << QByteArray("1A") << true;
    QTest::newRow("named class miss") << QByteArray("[[:digit:]]") << QByteArray("x") << false;
    QTest::newRow("Japanese in class") << QByteArray("[あい]") << QByteArray("い") << true;
    QTest::newRow("Japanese range") << QByteArray("[ぁ-ん]*") << QByteArray("ねこ") << true;
    // \xe3 is the first byte of あ in UTF-8. A class compares whole characters, so that byte alone
    // is no match.
    QTest::newRow("class takes one character") << QByteArray("[あ]") << QByteArray("\xe3") << false;
    // With no closing bracket there is no class, and "[" stands for itself.
    QTest::newRow("unclosed bracket is literal") << QByteArray("a[b") << QByteArray("a[b") << true;
    QTest::newRow("unclosed bracket, other name") << QByteArray("a[b") << QByteArray("ab") << false;
    // The C++ literal is the pattern a\* with a single backslash, which makes the star an ordinary
    // character.
    QTest::newRow("escaped star") << QByteArray("a\\*") << QByteArray("a*") << true;
    QTest::newRow("escaped star is not a star") << QByteArray("a\\*") << QByteArray("ab") << false;
    // Dot names: a leading dot is an ordinary character.
    QTest::newRow("star matches dot name") << QByteArray("*") << QByteArray(".git") << true;
    // Unlike in a shell's default file name expansion, a leading dot needs no special mention in
    // the pattern. This row names it, while the rows with "*" and "?" reach it through the
    // wildcard.
    QTest::newRow("dot-star") << QByteArray(".*") << QByteArray(".cache") << true;
    QTest::newRow("dot-star misses plain") << QByteArray(".*") << QByteArray("cache") << false;
    QTest::newRow(".git only .git") << QByteArray(".git") << QByteArray(".github") << false;
    QTest::newRow(".git itself") << QByteArray(".git") << QByteArray(".git") << true;
    QTest::newRow("question matches leading dot") << QByteArray("?git") << QByteArray(".git") << true;
    // Names, not paths.
    QTest::newRow("slash never in a name") << QByteArray("a/b") << QByteArray("b") << false;
    QTest::newRow("empty name") << QByteArray("*") << QByteArray() << true;
    // A question mark needs one character to take, while the star in the row above is content with
    // none.
    QTest::newRow("empty name, question") << QByteArray("?") << QByteArray() << false;
}

void TestExcludePatterns::glob()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);
    // Called without the third argument, which leaves case significant, as the case-sensitive row
    // shows.
    QCOMPARE(listing::matchesGlob(str(pattern), str(name)), matches);
    const listing::ExcludePatterns list({str(pattern)});
    QVERIFY(!list.empty());
    QCOMPARE(list.matches(str(name)), matches);
}

// Without regard to case (ListingOptions::ignoreCase), and with it as the
// control: the same pattern and name.
void TestExcludePatterns::withoutCase_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    // Each row holds both answers, so that a match that would happen in either mode is not
    // credited to ignoring case.
    QTest::addColumn<bool>("matchesIgnoringCase");
    QTest::addColumn<bool>("matchesWithCase");

    QTest::newRow("literal") << QByteArray("Thumbs.db") << QByteArray("thumbs.DB") << true << false;
    QTest::newRow("literal, other name") << QByteArray("Thumbs.db") << QByteArray("thumbs.dbx") << false << false;
    QTest::newRow("star suffix") << QByteArray("*.jpg") << QByteArray("IMG_1.JPG") << true << false;
    QTest::newRow("range of lower case") << QByteArray("[a-c]*") << QByteArray("Beta") << true << false;
    // A range must work when its ends are upper case and the name is lower case, as well as the
    // other way round in the row above.
    QTest::newRow("range of upper case") << QByteArray("[A-C]*") << QByteArray("beta") << true << false;
    // Here ignoring case matches less, not more: "A" counts as the excluded "a" and is refused,
    // while with case "A" is a different character and passes.
    QTest::newRow("negated class") << QByteArray("[!a]*") << QByteArray("Abc") << false << true;
    QTest::newRow("[:upper:] takes lower case") << QByteArray("[[:upper:]]x") << QByteArray("ax") << true << false;
    QTest::newRow("digits have no case") << QByteArray("v1") << QByteArray("V1") << true << false;
    QTest::newRow("Latin-1: Ä and ä") << QByteArray("ärger.*") << QByteArray("Ärger.txt") << true << false;
    QTest::newRow("Greek: Ω and ω") << QByteArray("ω") << QByteArray("Ω") << true << false;
    QTest::newRow("Cyrillic: Д and д") << QByteArray("д*") << QByteArray("Дом") << true << false;
    QTest::newRow("full-width: Ａ and ａ") << QByteArray("ａ") << QByteArray("Ａ") << true << false;
    // The two are the hiragana and katakana forms of one sound, not a pair of cases, so they stay
    // different names.
    QTest::newRow("kana have no case") << QByteArray("あ") << QByteArray("ア") << false << false;
    // Only one-to-one case pairs count. Expanding ß to two letters would make this match.
    QTest::newRow("ß is not ss (one character to one)") << QByteArray("ß") << QByteArray("ss") << false << false;
    // \xC4 is Ä in Latin-1, but in UTF-8 Ä is the two bytes C3 84. The lone byte must not be taken
    // for the letter.
    QTest::newRow("a byte that is not UTF-8 stays itself") << QByteArray("\xC4*") << QByteArray("Äx") << false
                                                            << false;
    QTest::newRow("invalid bytes equal themselves") << QByteArray("ÿ") << QByteArray("ÿ") << true << true;
}

void TestExcludePatterns::withoutCase()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, matchesIgnoringCase);
    QFETCH(bool, matchesWithCase);
    QCOMPARE(listing::matchesGlob(str(pattern), str(name), true), matchesIgnoringCase);
    QCOMPARE(listing::matchesGlob(str(pattern), str(name), false), matchesWithCase);
    QCOMPARE(listing::ExcludePatterns({str(pattern)}, true).matches(str(name)), matchesIgnoringCase);
    // Built without the flag, so this also fixes the list's default: case counts unless the caller
    // asks otherwise.
    QCOMPARE(listing::ExcludePatterns({str(pattern)}).matches(str(name)), matchesWithCase);
}

void TestExcludePatterns::listMatchesWhenAnyPatternDoes_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const QString common = QStringLiteral(".git;node_modules;*.tmp;Thumbs.db;desktop.ini;$RECYCLE.BIN");
    QTest::newRow(".git") << common << ".git" << true;
    QTest::newRow("node_modules") << common << "node_modules" << true;
    QTest::newRow("tmp file") << common << "x.tmp" << true;
    QTest::newRow("Thumbs.db") << common << "Thumbs.db" << true;
    // ".git" has to equal the whole name, so a longer name that begins with it is kept.
    QTest::newRow("kept: .gitignore") << common << ".gitignore" << false;
    QTest::newRow("kept: src") << common << "src" << false;
    // "*.tmp" needs the dot, which this name lacks.
    QTest::newRow("kept: tmp") << common << "tmp" << false;
}

void TestExcludePatterns::listMatchesWhenAnyPatternDoes()
{
    QFETCH(QString, patterns);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The patterns come in as one line and pass through splitExcludes, so the row fails if either
    // the splitting or the matching is wrong.
    const listing::ExcludePatterns list(listing::splitExcludes(patterns.toStdString()));
    QCOMPARE(list.matches(name.toStdString()), matches);
}

void TestExcludePatterns::emptyListMatchesNothing()
{
    const listing::ExcludePatterns none;
    QVERIFY(none.empty());
    QVERIFY(!none.matches("a"));
    QVERIFY(!none.matches(""));
    // Empty strings are dropped when the list is built. If they were kept, the list would not
    // count as empty, and an empty pattern could match an empty name.
    const listing::ExcludePatterns onlyEmpty(std::vector<std::string>{"", ""});
    QVERIFY(onlyEmpty.empty());
    QVERIFY(!onlyEmpty.matches(""));
    QVERIFY(onlyEmpty.patterns().empty());
}

void TestExcludePatterns::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    // The third piece is a single space; trimmed, it is empty and is left out, so four pieces give
    // three patterns.
    QTest::newRow("example") << "a;b; ;*.tmp" << QStringList{"a", "b", "*.tmp"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only separators") << ";;; ;" << QStringList{};
    QTest::newRow("trimmed") << "  .git ;\tnode_modules\t" << QStringList{".git", "node_modules"};
    // Trimming touches the ends only, since names may contain spaces.
    QTest::newRow("inner space kept") << "My Documents;a b" << QStringList{"My Documents", "a b"};
    QTest::newRow("trailing separator") << "x;" << QStringList{"x"};
    QTest::newRow("Japanese") << "資料;*.バックアップ" << QStringList{"資料", "*.バックアップ"};
    // Both kinds of space take several bytes in UTF-8, so trimming has to work on characters. The
    // last piece is nothing but such a space and disappears.
    QTest::newRow("ideographic and no-break spaces trimmed")
        << QString::fromUtf8("\u3000資料\u3000; \u00A0a b\u00A0;\u3000") << QStringList{"資料", "a b"};
}

void TestExcludePatterns::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QStringList got;
    // The std::string pieces are kept for the round trip below; got is a copy as QStringList to
    // compare with the row.
    const std::vector<std::string> split = listing::splitExcludes(text.toStdString());
    for (const std::string& piece : split)
        got << QString::fromStdString(piece);
    QCOMPARE(got, pieces);
    // The line the user sees again splits into the same patterns.
    QCOMPARE(listing::splitExcludes(listing::joinExcludes(split)), split);
}

void TestExcludePatterns::longNamesDoNotBlowUp()
{
    // A pattern that would take exponential time with naive backtracking.
    const std::string name(4000, 'a');
    // The name has no "b", so the answer is known only once each way of placing the stars is ruled
    // out. A matcher that tries them one by one would not finish in reasonable time.
    QVERIFY(!listing::matchesGlob("*a*a*a*a*a*a*a*a*b", name));
    // The same shape with a match: the last "a" has to fall on the name's final character, with
    // the stars taking the rest.
    QVERIFY(listing::matchesGlob("*a*a*a*a*a*a*a*a*a", name));
}

// Runs with a QCoreApplication, so no display is needed; nothing here uses a window.
QTEST_GUILESS_MAIN(TestExcludePatterns)
#include "tst_excludepatterns.moc"
