// Reading a saved JSON listing back (--from) and comparing listings
// (--compare), through ramulet-print as a process: the options a JSON
// listing records, the same bytes from a listing as from its folder, broken
// and foreign files refused with their place and nothing written, and a
// table of before/after trees against the changes written.

#include "ComparePairs.h"
#include "FixtureTree.h"
#include "PrintRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <sys/time.h>

namespace {

// A process in UTC, so that dates are the same everywhere; as "nobody"
// when the test runs as root, so that permissions hold.
void inUtcUnprivileged(QProcess& process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC");
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
}

PrintRun print(const QStringList& args)
{
    return runProgram(printProgram(), args, {}, inUtcUnprivileged);
}

QString q(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

using namespace comparepairs;

class CompareTest : public QObject {
    Q_OBJECT
private slots:
    void jsonRecordsItsOptions();
    void jsonRecordsEveryListingOption_data();
    void jsonRecordsEveryListingOption();
    void recordedOptionsListAgain_data();
    void recordedOptionsListAgain();
    void givenOptionsLieOverTheRecorded_data();
    void givenOptionsLieOverTheRecorded();
    void fromRefusesWhatItCannotMake_data();
    void fromRefusesWhatItCannotMake();
    void fromGivesTheSameBytes_data();
    void fromGivesTheSameBytes();
    void brokenListingsAreRefused_data();
    void brokenListingsAreRefused();
    void laterFieldsAreIgnored();
    void changes_data();
    void changes();
    void listingsInAnotherOrderCompare();
    void olderListingTakesTheCommandLinesOptions();
    void folderChangesHaveNoOwnSize();
};

void CompareTest::jsonRecordsItsOptions()
{
    OpenTree t;
    QVERIFY(makeDir(t.root) && file(t.at("a.txt")));
    const PrintRun run = print({"--format=json", "--sort=name", "--keep-extensions", "--exclude", "*.o;tmp",
                                "--max-depth", "3", "--size=short", "--date", q(t.root)});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject options = QJsonDocument::fromJson(run.out).object().value("options").toObject();
    QCOMPARE(options.value("order").toString(), QString("name"));
    QCOMPARE(options.value("strip_extensions").toBool(true), false);
    QCOMPARE(options.value("folders_only").toBool(true), false);
    QCOMPARE(options.value("excludes").toArray(), QJsonArray({"*.o", "tmp"}));
    QCOMPARE(options.value("max_depth").toInt(), 3);
    QCOMPARE(options.value("size").toString(), QString("short"));
    QCOMPARE(options.value("date").toBool(), true);
    QCOMPARE(options.value("counts").toBool(true), false);
    QCOMPARE(options.value("one_file_system").toBool(true), false);
}

// Every option that changes what is listed or how, as the record says it.
void CompareTest::jsonRecordsEveryListingOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("recorded");
    QTest::newRow("links default") << QStringList() << "links" << QJsonValue("follow");
    QTest::newRow("links once") << QStringList{"--links=once"} << "links" << QJsonValue("once");
    QTest::newRow("links show") << QStringList{"--links=show"} << "links" << QJsonValue("show");
    QTest::newRow("case default") << QStringList() << "ignore_case" << QJsonValue(false);
    QTest::newRow("ignore case") << QStringList{"--ignore-case"} << "ignore_case" << QJsonValue(true);
    QTest::newRow("hidden default") << QStringList() << "no_hidden" << QJsonValue(false);
    QTest::newRow("no hidden") << QStringList{"--no-hidden"} << "no_hidden" << QJsonValue(true);
    QTest::newRow("gitignore") << QStringList{"--gitignore"} << "gitignore" << QJsonValue(true);
    QTest::newRow("order size") << QStringList{"--sort=size"} << "order" << QJsonValue("size");
    QTest::newRow("order date") << QStringList{"--sort=date"} << "order" << QJsonValue("date");
    QTest::newRow("order none") << QStringList() << "order" << QJsonValue("none");
    QTest::newRow("reverse") << QStringList{"--reverse"} << "reverse" << QJsonValue(true);
    QTest::newRow("not reversed") << QStringList() << "reverse" << QJsonValue(false);
    QTest::newRow("folders first") << QStringList{"--folders-first"} << "folders_first" << QJsonValue(true);
    QTest::newRow("file limit") << QStringList{"--file-limit=7"} << "file_limit" << QJsonValue(7);
    QTest::newRow("no file limit") << QStringList() << "file_limit" << QJsonValue(0);
    QTest::newRow("time default") << QStringList() << "time_style" << QJsonValue("minute");
    QTest::newRow("time second") << QStringList{"--time-style=second"} << "time_style" << QJsonValue("second");
    QTest::newRow("time iso") << QStringList{"--time-style=iso"} << "time_style" << QJsonValue("iso");
    QTest::newRow("one file system") << QStringList{"-x"} << "one_file_system" << QJsonValue(true);
    QTest::newRow("no totals") << QStringList() << "folder_totals" << QJsonValue("none");
    QTest::newRow("totals") << QStringList{"--du"} << "folder_totals" << QJsonValue("apparent");
    QTest::newRow("totals on disk") << QStringList{"--du=disk"} << "folder_totals" << QJsonValue("disk");
    QTest::newRow("no includes") << QStringList() << "includes" << QJsonValue(QJsonArray());
    QTest::newRow("includes") << QStringList{"--include", "*.txt;*.md"} << "includes"
                              << QJsonValue(QJsonArray{"*.txt", "*.md"});
}

void CompareTest::jsonRecordsEveryListingOption()
{
    QFETCH(QStringList, options);
    QFETCH(QString, key);
    QFETCH(QJsonValue, recorded);
    OpenTree t;
    QVERIFY(makeDir(t.root) && file(t.at("a.txt")));
    const PrintRun run = print(QStringList{"--format=json"} + options + QStringList{q(t.root)});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject record = QJsonDocument::fromJson(run.out).object().value("options").toObject();
    QVERIFY2(record.contains(key), qPrintable(key));
    QCOMPARE(record.value(key), recorded);
}

// The folder listed again for a comparison with what the listing records:
// with each option an entry that the option leaves out, shows otherwise or
// does not enter, which would be a change if the option were not read back.
void CompareTest::recordedOptionsListAgain_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("overriding");
    QTest::newRow("no hidden") << QStringList{"--no-hidden"} << QStringList{"--exclude", "a.txt"};
    QTest::newRow("gitignore") << QStringList{"--gitignore"} << QStringList{"--no-hidden"};
    QTest::newRow("ignore case") << QStringList{"--ignore-case", "--exclude", "*.TMP"} << QStringList{"--case-sensitive"};
    QTest::newRow("links show") << QStringList{"--links=show"} << QStringList{"--links=follow"};
    QTest::newRow("links once") << QStringList{"--links=once"} << QStringList{"--links=follow"};
    QTest::newRow("file limit") << QStringList{"--file-limit=8"} << QStringList{"--file-limit=0"};
    QTest::newRow("includes") << QStringList{"--include", "*.txt"} << QStringList{"--include", "*.log"};
}

void CompareTest::recordedOptionsListAgain()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, overriding);
    OpenTree t;
    // "link" (a link to "sub") sorts before "sub": once lists it first and
    // sub as the folder listed before. The root holds 8 entries, "crowded" 9.
    QVERIFY(makeDir(t.at("sub")) && file(t.at("sub/inner")) && makeLink("sub", t.at("link")) && file(t.at(".hidden"))
            && file(t.at("a.txt")) && file(t.at("b.log")) && file(t.at("c.tmp")) && file(t.at(".gitignore"), "*.log\n")
            && makeDir(t.at("crowded")));
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
        QVERIFY(file(t.at("crowded/") + name));
    const PrintRun made = print(QStringList{"--format=json", "--sort=name", "--size", "--date"} + options
                                + QStringList{q(t.root)});
    QCOMPARE(made.exitCode, 0);
    QVERIFY(makeFile(t.beside("old.json"), made.out));
    const PrintRun again = print({"--compare", q(t.beside("old.json"))});
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.out, QByteArray("追加 0、削除 0、変更 0\n"));
    QCOMPARE(again.exitCode, 0);
    // An option given on the command line lies over the recorded ones: the
    // entry it decides on differs, or cannot be compared.
    const PrintRun given = print(QStringList{"--compare"} + overriding + QStringList{q(t.beside("old.json"))});
    QVERIFY2(given.exitCode != 0, given.out.constData());
}

// The options given with --compare OLD lie over those OLD records, one by
// one: what a recorded option left out stays out under an option given
// for something else, and an option given replaces the recorded one.
void CompareTest::givenOptionsLieOverTheRecorded_data()
{
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QByteArray>("changes");
    QTest::newRow("an exclusion under --no-hidden")
        << QStringList{"--exclude", "*.tmp"} << QStringList{"--no-hidden"}
        << QByteArray("- .gitignore\n- .hidden\n追加 0、削除 2、変更 0\n");
    QTest::newRow("an include under --exclude")
        << QStringList{"--include", "*.txt"} << QStringList{"--exclude", "deep"}
        << QByteArray("- deep/ (ファイル 1、フォルダー 1)\n追加 0、削除 3、変更 0\n");
    QTest::newRow("a depth under --exclude")
        << QStringList{"--max-depth=1"} << QStringList{"--exclude", "b.log"} << QByteArray("- b.log\n追加 0、削除 1、変更 0\n");
    QTest::newRow("folders only under --no-hidden")
        << QStringList{"--folders-only"} << QStringList{"--no-hidden"} << QByteArray("追加 0、削除 0、変更 0\n");
    QTest::newRow("hidden files left out under --gitignore")
        << QStringList{"--no-hidden", "--exclude", "*.tmp"} << QStringList{"--gitignore"}
        << QByteArray("- b.log\n追加 0、削除 1、変更 0\n");
    QTest::newRow("an exclusion given replaces the recorded one")
        << QStringList{"--exclude", "*.tmp"} << QStringList{"--exclude", "*.log"}
        << QByteArray("- b.log\n+ c.tmp\n追加 1、削除 1、変更 0\n");
}

void CompareTest::givenOptionsLieOverTheRecorded()
{
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, given);
    QFETCH(QByteArray, changes);
    OpenTree t;
    QVERIFY(makeDir(t.at("sub")) && file(t.at("sub/inner.txt")) && makeDir(t.at("deep")) && makeDir(t.at("deep/x"))
            && file(t.at("deep/x/y.txt")) && file(t.at("a.txt")) && file(t.at("b.log")) && file(t.at("c.tmp"))
            && file(t.at(".hidden")) && file(t.at(".gitignore"), "*.log\n"));
    const PrintRun made = print(QStringList{"--format=json", "--size", "--date"} + recorded + QStringList{q(t.root)});
    QCOMPARE(made.exitCode, 0);
    QVERIFY(makeFile(t.beside("old.json"), made.out));
    const PrintRun run = print(QStringList{"--compare"} + given + QStringList{q(t.beside("old.json"))});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, changes);
    QCOMPARE(run.exitCode, changes.startsWith("追加 0、削除 0、変更 0") ? 0 : 1);
}

// What a saved listing cannot be made into is refused, with nothing written.
void CompareTest::fromRefusesWhatItCannotMake_data()
{
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("links") << QStringList{"--links=show"} << QStringList{"--links=once"}
                           << QByteArray("--links=once はこの一覧からは作れません（一覧は --links=show で作られています）");
    QTest::newRow("file limit") << QStringList() << QStringList{"--file-limit=3"}
                                << QByteArray("--file-limit=3 はこの一覧からは作れません（一覧は --file-limit=0 で作られています）");
    QTest::newRow("size order without sizes")
        << QStringList{"--date"} << QStringList{"--sort=size"}
        << QByteArray("--sort=size にはサイズのある一覧（--size か --sort=size で作ったもの）が必要です");
    QTest::newRow("date order without dates")
        << QStringList{"--size"} << QStringList{"--sort=date"}
        << QByteArray("--sort=date には更新日時のある一覧（--date か --sort=date で作ったもの）が必要です");
    QTest::newRow("folder totals")
        << QStringList{"--du"} << QStringList{"--du"}
        << QByteArray("--du は保存した一覧からは作れません（フォルダーの合計はフォルダーを一覧にするときに数えます）");
}

void CompareTest::fromRefusesWhatItCannotMake()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, message);
    OpenTree t;
    QVERIFY(makeDir(t.root) && file(t.at("a.txt")));
    const PrintRun listing = print(QStringList{"--format=json"} + made + QStringList{q(t.root)});
    QVERIFY(makeFile(t.beside("listing.json"), listing.out));
    const PrintRun run = print(QStringList{"--from", q(t.beside("listing.json"))} + asked);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, "ramulet: " + QByteArray::fromStdString(t.beside("listing.json")) + ": " + message + "\n");
}

void CompareTest::fromGivesTheSameBytes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    const QStringList sets[] = {
        {},
        {"--tree-lines", "--counts", "--summary", "--size", "--date", "--mark-folders"},
        {"--sort=name", "--keep-extensions", "--size=short", "--spaces", "1", "--summary"},
        {"--folders-only", "--counts", "--summary"},
        {"--links=show", "--size", "--date", "--counts"},
        {"--links=once", "--sort=name", "--counts", "--tree-lines"},
        {"--file-limit=12", "--counts", "--summary", "--tree-lines"},
        {"--file-limit=13", "--sort=name", "--size"},
        {"--sort=size", "--tree-lines"},
        {"--sort=size", "--reverse", "--size", "--folders-first"},
        {"--sort=date", "--date", "--time-style=second"},
        {"--reverse", "--sort=name", "--mark-folders"},
        {"--folders-first", "--tree-lines", "--counts"},
        {"--time-style=iso", "--date", "--size=short"},
    };
    for (const QString format : {"text", "saved", "markdown", "csv", "json", "html"}) {
        for (std::size_t k = 0; k < std::size(sets); ++k)
            QTest::newRow(qPrintable(format + " " + QString::number(k))) << format << sets[k];
    }
}

// The same bytes from the listing as from its folder, with the same
// options; the folder changed in between, so that the listing is what is
// read (the disk is not).
void CompareTest::fromGivesTheSameBytes()
{
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    OpenTree t;
    QVERIFY(makeDir(t.at("b/deep")) && makeDir(t.at("A")) && makeDir(t.at("empty")));
    QVERIFY(file(t.at("report.pdf"), "12345") && file(t.at(".profile")) && file(t.at("b/Zed.tar.gz"))
            && file(t.at("b/deep/x.md")) && file(t.at("A/line\nbreak.txt")) && file(t.at("A/bad\xFE.txt"))
            && file(t.at("10.txt")) && file(t.at("9.txt")));
    // Links: to a folder listed later (once lists it before), to a file, to
    // nowhere, with a name that is not UTF-8; sizes and times apart, so that
    // the size and date orders are the tree's own.
    QVERIFY(makeLink("b", t.at("a link")) && makeLink("report.pdf", t.at("file link"))
            && makeLink("nowhere\xFE", t.at("dangling")) && file(t.at("b/big"), QByteArray(5000, 'x'), kTime - 60)
            && file(t.at("b/older"), "1", kTime - 7200));
    // The root holds 12 entries, "crowded" 14: more than the file limits.
    QVERIFY(makeDir(t.at("crowded")));
    for (int k = 0; k < 14; ++k)
        QVERIFY(file(t.at("crowded/") + std::to_string(k)));
    // A folder the (unprivileged) listing cannot enter: its report and
    // reason come back too.
    QVERIFY(makeDir(t.at("locked")) && file(t.at("locked/in")) && ::chmod(t.at("locked").c_str(), 0) == 0);
    const QString out = q(t.beside("direct")), fromOut = q(t.beside("from"));
    const PrintRun listing = print(QStringList{"--format=json"} + options + QStringList{q(t.root)});
    QCOMPARE(listing.exitCode, 1);
    QVERIFY(makeFile(t.beside("listing.json"), listing.out));
    const PrintRun direct = print(QStringList{"--format=" + format, "-o", out} + options + QStringList{q(t.root)});
    QCOMPARE(direct.exitCode, 1);
    QVERIFY(file(t.at("added later")));
    const PrintRun read = print(QStringList{"--format=" + format, "-o", fromOut, "--from", q(t.beside("listing.json"))}
                                + options);
    QCOMPARE(read.err, direct.err);
    QCOMPARE(read.exitCode, 1);
    QByteArray fromBytes = readFile(t.beside("from")), directBytes = readFile(t.beside("direct"));
    if (format == "json") {
        // The JSON says when its listing was made: the listing read back
        // keeps the date of the listing it reads, the direct one has its own.
        static const QRegularExpression listedAt(QStringLiteral(",\"listed_at\":\"[^\"]*\""));
        const QByteArray recorded = listedAt.match(QString::fromUtf8(listing.out)).captured().toUtf8();
        QVERIFY(!recorded.isEmpty());
        QVERIFY(fromBytes.contains(recorded));
        fromBytes.replace(recorded, "");
        directBytes = QString::fromUtf8(directBytes).remove(listedAt).toUtf8();
    }
    QCOMPARE(fromBytes, directBytes);
    ::chmod(t.at("locked").c_str(), 0755);
}

void CompareTest::brokenListingsAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("message");
    const QByteArray good = R"({"name":"/x","kind":"folder","children":[{"name":"a","kind":"file"}],"complete":true})";
    QTest::newRow("cut off") << good.left(48) << QByteArray("1 行 49 列: JSON が途中で終わっています");
    QTest::newRow("empty") << QByteArray() << QByteArray("1 行 1 列: JSON が途中で終わっています");
    QTest::newRow("cut inside a string") << good.left(50)
                                         << QByteArray("1 行 51 列: JSON が途中で終わっています（文字列が閉じていません）");
    QTest::newRow("wrong type, second line")
        << QByteArray("{\"name\":\"/x\",\"kind\":\"folder\",\n\"children\":[{\"name\":\"a\",\"kind\":\"file\",\"size\":\"big\"}]}")
        << QByteArray("2 行 46 列: \"size\" は整数か null のはずです");
    QTest::newRow("column in characters")
        << QByteArray("{\"name\":\"/日本\",\"kind\":\"folder\",\"children\":{}}")
        << QByteArray("1 行 42 列: \"children\" は配列のはずです");
    QTest::newRow("kind not known") << QByteArray(R"({"name":"/x","kind":"link"})")
                                    << QByteArray("1 行 21 列: \"kind\" は \"file\" か \"folder\" のはずです");
    QTest::newRow("foreign object") << QByteArray(R"({"version":1,"items":[1,2]})")
                                    << QByteArray("1 行 1 列: Ramulet の JSON 一覧ではありません（\"name\" がありません）");
    QTest::newRow("foreign array") << QByteArray("[1,2]")
                                   << QByteArray("1 行 1 列: Ramulet の JSON 一覧ではありません（JSON のオブジェクトではありません）");
    QTest::newRow("not JSON") << QByteArray("path,name\n")
                              << QByteArray("1 行 1 列: JSON の値がありません（予期しない文字 \"p\"）");
    QTest::newRow("entry without a kind")
        << QByteArray(R"({"name":"/x","kind":"folder","children":[{"name":"a"}]})")
        << QByteArray("1 行 42 列: Ramulet の JSON 一覧ではありません（\"kind\" がありません）");
    QTest::newRow("deep error") // found before anything is written, however deep
        << QByteArray(R"({"name":"/x","kind":"folder","children":[{"name":"d","kind":"folder","children":[{"name":"e","kind":"file","modified":1.5}]}]})")
        << QByteArray("1 行 119 列: \"modified\" は整数か null のはずです");
    QTest::newRow("link mode not known")
        << QByteArray(R"({"name":"/x","kind":"folder","options":{"links":"maybe"},"children":[]})")
        << QByteArray("1 行 49 列: \"links\" は \"follow\"、\"once\"、\"show\" のいずれかのはずです");
    QTest::newRow("order not known")
        << QByteArray(R"({"name":"/x","kind":"folder","options":{"order":"size-ish"},"children":[]})")
        << QByteArray("1 行 49 列: \"order\" は \"none\"、\"name\"、\"size\"、\"date\" のいずれかのはずです");
    QTest::newRow("time style not known")
        << QByteArray("{\"name\":\"/x\",\"kind\":\"folder\",\"options\":{\n\"time_style\":\"hour\"},\"children\":[]}")
        << QByteArray("2 行 14 列: \"time_style\" は \"minute\"、\"second\"、\"iso\" のいずれかのはずです");
    QTest::newRow("file limit not a count")
        << QByteArray(R"({"name":"/x","kind":"folder","options":{"file_limit":-1},"children":[]})")
        << QByteArray("1 行 54 列: \"file_limit\" は0 以上の整数のはずです");
    QTest::newRow("after the end") << good + "x" << QByteArray("1 行 86 列: JSON の値の後に余計な文字があります");
}

// Exit 2, the place, and nothing written: an -o file keeps what it held,
// standard output gets nothing.
void CompareTest::brokenListingsAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    OpenTree t;
    const std::string listing = t.beside("listing.json");
    QVERIFY(makeFile(listing, content));
    const QByteArray prefix = "ramulet: " + QByteArray::fromStdString(listing) + ": ";
    for (const char* format : {"text", "json", "html"}) {
        const PrintRun out = print({"--format=" + QString(format), "--from", q(listing)});
        QCOMPARE(out.exitCode, 2);
        QCOMPARE(out.out, QByteArray());
        QCOMPARE(out.err, prefix + message + "\n");
    }
    const PrintRun toNewFile = print({"--from", q(listing), "-o", q(t.beside("new"))});
    QCOMPARE(toNewFile.exitCode, 2);
    QVERIFY(!QFile::exists(q(t.beside("new"))));
    QVERIFY(makeFile(t.beside("kept"), "old"));
    const PrintRun toFile = print({"--from", q(listing), "-o", q(t.beside("kept"))});
    QCOMPARE(toFile.exitCode, 2);
    QCOMPARE(readFile(t.beside("kept")), QByteArray("old"));
    const PrintRun compared = print({"--compare", q(listing), q(listing)});
    QCOMPARE(compared.exitCode, 2);
    QCOMPARE(compared.out, QByteArray());
    QCOMPARE(compared.err, prefix + message + "\n");
}

// Fields a later listing may hold, anywhere, are passed over.
void CompareTest::laterFieldsAreIgnored()
{
    OpenTree t;
    QVERIFY(makeFile(t.beside("later.json"),
                     R"({"name":"/x","kind":"folder","version":{"of":[1,{"a":"]"}]},"children":[)"
                     R"({"name":"l","kind":"file","link_target":"../y","size":3,"future":[[],{}]},)"
                     R"({"name":"d","kind":"folder","total_size":7,"total_complete":true,"children":[]}],)"
                     R"("complete":true,"total_folders":1,"total_files":1,"total_size":3,"later":null})"));
    const PrintRun run = print({"--from", q(t.beside("later.json")), "--size"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("/x\n\tl\t3\n\td\t\n"));
}

void CompareTest::changes_data()
{
    addChangeRows();
}

// The old listing against the folder as it is now, and against a listing of
// it: the same changes, in the order of the tree.
void CompareTest::changes()
{
    QFETCH(int, pair);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, errors);
    QFETCH(int, status);
    OpenTree t;
    QVERIFY(pairs()[pair].before(t));
    const PrintRun old = print({"--format=json", "--size", "--date", q(t.root)});
    QCOMPARE(old.exitCode, 0);
    QVERIFY(makeFile(t.beside("old.json"), old.out));
    QVERIFY(pairs()[pair].after(t));

    const PrintRun now = print({"--compare", q(t.beside("old.json"))});
    QCOMPARE(now.out, expected);
    if (errors.isEmpty())
        QCOMPARE(now.err, QByteArray());
    else
        QVERIFY2(now.err.startsWith("ramulet: ") && now.err.endsWith(errors), now.err.constData());
    QCOMPARE(now.exitCode, status);

    const PrintRun newer = print({"--format=json", "--size", "--date", q(t.root)});
    QVERIFY(makeFile(t.beside("new.json"), newer.out));
    const PrintRun listings = print({"--compare", q(t.beside("old.json")), q(t.beside("new.json"))});
    QCOMPARE(listings.out, expected);
    QCOMPARE(listings.exitCode, status);
    ::chmod(t.at("locked").c_str(), 0755);
}

// A listing saved in name order and one in the file system's order hold
// the same entries: nothing differs.
void CompareTest::listingsInAnotherOrderCompare()
{
    OpenTree t;
    QVERIFY(makeDir(t.at("b")) && makeDir(t.at("a")));
    for (const char* name : {"z", "m", "c", "b/y", "b/x", "a/2", "a/10"})
        QVERIFY(file(t.at(name)));
    const PrintRun sorted = print({"--format=json", "--sort=name", "--size", "--date", q(t.root)});
    QVERIFY(makeFile(t.beside("sorted.json"), sorted.out));
    const PrintRun run = print({"--compare", q(t.beside("sorted.json"))});
    QCOMPARE(run.out, QByteArray("追加 0、削除 0、変更 0\n"));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(file(t.at("b/w")));
    const PrintRun json = print({"--compare", "--format=json", q(t.beside("sorted.json"))});
    QCOMPARE(json.exitCode, 1);
    const QJsonObject top = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(top.value("changes").toArray(),
             QJsonArray({QJsonObject{{"change", "added"}, {"path", "b/w"}, {"kind", "file"}, {"size_after", 3},
                                     {"modified_after", qint64(kTime)}}}));
    QCOMPARE(top.value("added").toInt(), 1);
    // The page: the tree of changes, the folder above the change unchanged,
    // the change after its sign (which the page colours), the totals on top.
    const PrintRun page = print({"--compare", "--format=html", q(t.beside("sorted.json"))});
    QCOMPARE(page.exitCode, 1);
    QVERIFY(page.out.contains(R"("changes":true)"));
    QVERIFY2(page.out.contains(R"({"n":"b\n+ w","t":[1,0])"), page.out.right(2000).constData());
    QVERIFY(page.out.contains(R"("totals":"追加 1、削除 0、変更 0")"));
    // -o: the saved format by default, through the save core.
    const PrintRun saved = print({"--compare", "-o", q(t.beside("changes.txt")), q(t.beside("sorted.json"))});
    QCOMPARE(saved.exitCode, 1);
    QCOMPARE(saved.out, QByteArray());
    QCOMPARE(readFile(t.beside("changes.txt")), savedFormOf("+ b/w\n追加 1、削除 0、変更 0\n"));
    const PrintRun csv = print({"--compare", "--format=csv", q(t.beside("sorted.json"))});
    QCOMPARE(csv.out, QByteArray("change,path,path_bytes,kind,size_before,size_after,modified_before,modified_after,"
                                 "files,folders,link_target_before,link_target_after\r\nadded,b/w,,file,,3,,1700000000,,,,\r\n"));
}

// A listing that records its options is compared with its folder listed
// so again (its exclusion); an older one, without "options", with the
// command line's.
void CompareTest::olderListingTakesTheCommandLinesOptions()
{
    OpenTree t;
    QVERIFY(makeDir(t.root) && file(t.at("a.txt")) && file(t.at("b.tmp")));
    const PrintRun made = print({"--format=json", "--size", "--date", "--exclude", "*.tmp", q(t.root)});
    QVERIFY(makeFile(t.beside("recorded.json"), made.out));
    QByteArray older = made.out;
    const qsizetype from = older.indexOf(",\"options\":{");
    QVERIFY(from > 0);
    older.remove(from, older.indexOf('}', from) + 1 - from);
    QVERIFY(!older.contains("options"));
    // Nor when it was made.
    const qsizetype at = older.indexOf(",\"listed_at\":\"");
    QVERIFY(at > 0);
    older.remove(at, older.indexOf('"', at + 14) + 1 - at);
    QVERIFY(!older.contains("listed_at"));
    QVERIFY(makeFile(t.beside("older.json"), older));

    const PrintRun recorded = print({"--compare", q(t.beside("recorded.json"))});
    QCOMPARE(recorded.out, QByteArray("追加 0、削除 0、変更 0\n"));
    QCOMPARE(recorded.exitCode, 0);
    const PrintRun plain = print({"--compare", q(t.beside("older.json"))});
    QCOMPARE(plain.out, QByteArray("+ b.tmp\n追加 1、削除 0、変更 0\n"));
    QCOMPARE(plain.exitCode, 1);
    const PrintRun given = print({"--compare", "--exclude", "*.tmp", q(t.beside("older.json"))});
    QCOMPARE(given.out, QByteArray("追加 0、削除 0、変更 0\n"));
    QCOMPARE(given.exitCode, 0);
    // An older listing still reads back.
    const PrintRun back = print({"--from", q(t.beside("older.json"))});
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(back.out, QByteArray::fromStdString(t.root) + "\n\ta\n");
    // No date is made up for it: none in JSON written from it, none for
    // its root in a catalogue.
    const PrintRun json = print({"--format=json", "--from", q(t.beside("older.json"))});
    QCOMPARE(json.exitCode, 0);
    QVERIFY(!json.out.contains("listed_at"));
    const PrintRun page = print({"--format=html", "--label=Old", q(t.beside("older.json"))});
    QCOMPARE(page.exitCode, 0);
    QVERIFY(page.out.contains(",\"catalogue\":true,\"label\":\"Old\","));
    QVERIFY(!page.out.contains("\"listed\":"));
}

// A listing in size order records a folder's own size; a folder added or
// removed is still told by what it holds, not by that size.
void CompareTest::folderChangesHaveNoOwnSize()
{
    OpenTree t;
    QVERIFY(makeDir(t.at("gone")) && file(t.at("gone/in")));
    const PrintRun old = print({"--format=json", "--sort=size", "--date", q(t.root)});
    QVERIFY(old.out.contains(R"({"name":"gone","kind":"folder","size":)"));
    QVERIFY(makeFile(t.beside("old.json"), old.out));
    QVERIFY(::unlink(t.at("gone/in").c_str()) == 0 && ::rmdir(t.at("gone").c_str()) == 0);
    const PrintRun json = print({"--compare", "--format=json", q(t.beside("old.json"))});
    QCOMPARE(json.exitCode, 1);
    const QJsonArray changes = QJsonDocument::fromJson(json.out).object().value("changes").toArray();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].toObject().value("change").toString(), QString("removed"));
    QVERIFY(!changes[0].toObject().contains("size_before"));
}

QTEST_GUILESS_MAIN(CompareTest)
#include "tst_compare.moc"
