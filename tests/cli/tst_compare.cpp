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
    void fromGivesTheSameBytes_data();
    void fromGivesTheSameBytes();
    void brokenListingsAreRefused_data();
    void brokenListingsAreRefused();
    void laterFieldsAreIgnored();
    void changes_data();
    void changes();
    void listingsInAnotherOrderCompare();
    void olderListingTakesTheCommandLinesOptions();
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

void CompareTest::fromGivesTheSameBytes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    const QStringList sets[] = {
        {},
        {"--tree-lines", "--counts", "--summary", "--size", "--date", "--mark-folders"},
        {"--sort=name", "--keep-extensions", "--size=short", "--spaces", "1", "--summary"},
        {"--folders-only", "--counts", "--summary"},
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
                                 "files,folders\r\nadded,b/w,,file,,3,,1700000000,,\r\n"));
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

QTEST_GUILESS_MAIN(CompareTest)
#include "tst_compare.moc"
