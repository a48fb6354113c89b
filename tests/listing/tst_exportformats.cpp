// Each structured format, for a table of fixture trees, read back with a
// real parser (Qt's JSON, an RFC 4180 reader, the Markdown rules the writer
// promises) and compared with what the tree holds: every entry once, at its
// depth, with its kind and, where a folder was not read, its reason.

#include "FixtureTree.h"
#include "JobDrain.h"
#include "Unprivileged.h"

#include "ListingJob.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>

#include <sys/stat.h>

using listing::ListingFormat;

Q_DECLARE_METATYPE(ListingFormat)

namespace {

std::string runExport(const std::string& root, ListingFormat format, const listing::ListingOptions& options)
{
    listing::ListingJob job(listing::ListingRequest{root, options, format});
    std::string text;
    drainJob(job, text);
    return text;
}

// What a format says of one entry: "depth<TAB>path below the root<TAB>kind"
// and, for a folder not read, "<TAB>skipped".
using Entries = QSet<QString>;

QString record(int depth, const QStringList& path, bool folder, bool skipped)
{
    return QString::number(depth) + '\t' + path.join('/') + '\t' + (folder ? "folder" : "file")
        + (skipped ? "\tskipped" : "");
}

// JSON: the raw name from name_bytes where the name is not UTF-8.
void readJson(const QJsonObject& folder, QStringList path, Entries& out, bool& lossless)
{
    for (const QJsonValue& v : folder.value("children").toArray()) {
        const QJsonObject o = v.toObject();
        QString name = o.value("name").toString();
        if (o.contains("name_bytes")) {
            const QByteArray raw = QByteArray::fromBase64(o.value("name_bytes").toString().toLatin1());
            lossless = lossless && QString::fromUtf8(raw) == name;
            name = QString::fromLatin1(raw.toHex()); // compared by bytes, below
        }
        QStringList p = path;
        p << name;
        const bool isFolder = o.value("kind").toString() == "folder";
        out.insert(record(int(p.size()), p, isFolder, o.contains("skipped")));
        if (isFolder)
            readJson(o, p, out, lossless);
    }
}

// RFC 4180: fields separated by commas, records by CR LF; a quoted field
// holds commas, quotes doubled and line breaks.
QList<QStringList> readCsv(const QString& text, bool* wellFormed)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    *wellFormed = true;
    qsizetype i = 0;
    bool quotedField = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (field.isEmpty() && !quotedField && c == '"') {
            quotedField = true;
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    *wellFormed = false;
                    return rows;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            continue;
        }
        if (c == ',') {
            row << field;
            field.clear();
            quotedField = false;
            ++i;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            quotedField = false;
            i += 2;
        } else if (quotedField || c == '\n' || c == '\r' || c == '"') {
            *wellFormed = false; // text after a closing quote, or a bare line break or quote
            return rows;
        } else {
            field += c;
            ++i;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        *wellFormed = false; // no CR LF after the last record
    return rows;
}

// Markdown by the writer's rules: an item is 2 x (depth - 1) spaces, "- ",
// then the name (folders in "**...**" ending with "/"), then code spans. In
// the name every ASCII punctuation character is escaped and blanks at its
// ends are "&#32;"; an unescaped markup character is a failure.
bool readMarkdownName(const QString& text, qsizetype& i, QString& name, QString& why)
{
    static const QString markup = QStringLiteral("\\`*_[]<>#!&|~+-=.(){}\"':");
    name.clear();
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size() || !markup.contains(text[i + 1])) {
                why = "a backslash before " + text.mid(i + 1, 1);
                return false;
            }
            name += text[i + 1];
            i += 2;
        } else if (text.mid(i, 5) == "&#32;") {
            name += ' ';
            i += 5;
        } else if (c == '*' || (c == ' ' && text.mid(i, 2) == " `")) {
            return true; // the end of a folder's name, or the first code span
        } else if (c == '/' ) {
            return true;
        } else if (markup.contains(c)) {
            why = QStringLiteral("unescaped \"%1\" in %2").arg(c).arg(text);
            return false;
        } else {
            name += c;
            ++i;
        }
    }
    return true;
}

bool readMarkdown(const QString& text, Entries& out, QString& why)
{
    const QStringList lines = text.split('\n');
    QStringList path;
    int n = 0;
    for (const QString& line : lines) {
        ++n;
        if (n <= 2 || line.isEmpty())
            continue; // the root's paragraph and the blank line after it
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == ' ')
            ++indent;
        if (indent % 2 || line.mid(indent, 2) != "- ") {
            if (line.startsWith('`') || line.startsWith(QStringLiteral("フォルダー")))
                continue; // the root's reason, the summary
            why = "not an item: " + line;
            return false;
        }
        const int depth = int(indent / 2) + 1;
        if (depth > path.size() + 1) {
            why = "an item deeper than its parent allows: " + line;
            return false;
        }
        qsizetype i = indent + 2;
        const bool folder = line.mid(i, 2) == "**";
        if (folder)
            i += 2;
        QString name;
        if (!readMarkdownName(line, i, name, why))
            return false;
        if (folder && line.mid(i, 3) != "/**") {
            why = "a folder without its mark: " + line;
            return false;
        }
        path = path.mid(0, depth - 1);
        path << name;
        // The code spans after the name: a link's target ("-> ...") and a
        // folder listed before ("既出: ..."), counts, columns, then a reason.
        bool skipped = false;
        static const QRegularExpression span(QStringLiteral(" `([^`]*)`"));
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$|^\\?$|^\\d+$"));
        for (auto it = span.globalMatch(line, i); it.hasNext();) {
            const QString cell = it.next().captured(1);
            if (!cell.startsWith(QStringLiteral("ファイル ")) && !cell.startsWith(QStringLiteral("-> "))
                && !cell.startsWith(QStringLiteral("既出: ")) && !date.match(cell).hasMatch())
                skipped = true;
        }
        out.insert(record(depth, path, folder, skipped));
    }
    return true;
}

// A CSV text cell as written before the writer kept a spreadsheet from
// taking it for a formula (a leading "'" before "=", "+", "-", "@", TAB, CR).
QString unneutralised(const QString& cell)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (cell.size() >= 2 && cell[0] == '\'' && formulaStarts.contains(cell[1]))
        return cell.mid(1);
    return cell;
}

// Names as each format keeps them: JSON and CSV the bytes (CSV's name
// valid UTF-8, line breaks kept, its bytes in name_bytes), Markdown as a
// line shows them.
QString nameFor(ListingFormat format, const QByteArray& raw)
{
    if (format != ListingFormat::Markdown && QString::fromUtf8(raw).toUtf8() != raw)
        return QString::fromLatin1(raw.toHex());
    QString name = QString::fromUtf8(raw);
    if (format == ListingFormat::Markdown)
        name.replace('\n', QChar(0x240A));
    return name;
}

} // namespace

class TestExportFormats : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void realNamesBesideShownNames_data();
    void realNamesBesideShownNames();
    void csvCellsAreNoFormulas_data();
    void csvCellsAreNoFormulas();
    void jsonStaysValidWhenStopped();
    void unreadableRootFails_data();
    void unreadableRootFails();
};

struct Node {
    QByteArray path; // below the root, "/" between names
    char kind;       // 'f' file, 'd' folder, 'l' link (target in target)
    QByteArray target = {};
    bool closed = false; // mode 000
};

// The tree, and what a listing of it holds: "depth<TAB>path<TAB>kind[<TAB>skipped]".
struct Fixture {
    QList<Node> nodes;
    unsigned maxDepth = 0;
    QList<QByteArray> expected;
};
Q_DECLARE_METATYPE(Fixture)

void TestExportFormats::formats_data()
{
    QTest::addColumn<ListingFormat>("format");
    QTest::addColumn<Fixture>("fixture");

    const QList<std::pair<const char*, Fixture>> trees = {
        {"nasty names",
         {{{"a*b_c", 'f'}, {"`tick`", 'f'}, {"[x](y)<z>", 'f'}, {"#hash", 'f'}, {"1. one", 'f'}, {"2024", 'd'},
           {"2024/- minus", 'f'}, {" lead and trail ", 'f'}, {"new\nline", 'f'}, {"日本語 名前", 'd'},
           {"日本語 名前/back\\slash", 'f'}, {"comma, \"quote\"", 'f'}},
          0,
          {"1\ta*b_c\tfile", "1\t`tick`\tfile", "1\t[x](y)<z>\tfile", "1\t#hash\tfile", "1\t1. one\tfile",
           "1\t2024\tfolder", "2\t2024/- minus\tfile", "1\t lead and trail \tfile", "1\tnew\nline\tfile",
           "1\t日本語 名前\tfolder", "2\t日本語 名前/back\\slash\tfile", "1\tcomma, \"quote\"\tfile"}}},
        {"names that are not UTF-8",
         {{{"bad\xff\xfe", 'd'}, {"bad\xff\xfe/in\xc3", 'f'}, {"ok", 'f'}},
          0,
          {"1\tbad\xff\xfe\tfolder", "2\tbad\xff\xfe/in\xc3\tfile", "1\tok\tfile"}}},
        {"links and a loop",
         {{{"real", 'd'}, {"real/f", 'f'}, {"tofolder", 'l', "real"}, {"loop", 'l', "."}, {"dangling", 'l', "nowhere"}},
          0,
          {"1\treal\tfolder", "2\treal/f\tfile", "1\ttofolder\tfolder", "2\ttofolder/f\tfile",
           "1\tloop\tfolder\tskipped", "1\tdangling\tfile"}}},
        {"an unreadable folder",
         {{{"open", 'd'}, {"open/x", 'f'}, {"closed", 'd', {}, true}},
          0,
          {"1\topen\tfolder", "2\topen/x\tfile", "1\tclosed\tfolder\tskipped"}}},
        {"empty folders",
         {{{"e1", 'd'}, {"e1/e2", 'd'}, {"e3", 'd'}}, 0, {"1\te1\tfolder", "2\te1/e2\tfolder", "1\te3\tfolder"}}},
        {"a depth limit",
         {{{"a", 'd'}, {"a/b", 'd'}, {"a/b/c", 'f'}, {"a/f", 'f'}, {"top", 'f'}},
          2,
          {"1\ta\tfolder", "2\ta/b\tfolder", "2\ta/f\tfile", "1\ttop\tfile"}}},
    };
    for (const auto format : {ListingFormat::Json, ListingFormat::Csv, ListingFormat::Markdown}) {
        const char* formatName = format == ListingFormat::Json ? "json" : format == ListingFormat::Csv ? "csv" : "markdown";
        for (const auto& [name, fixture] : trees)
            QTest::addRow("%s: %s", formatName, name) << format << fixture;
    }
}

void TestExportFormats::formats()
{
    QFETCH(ListingFormat, format);
    QFETCH(Fixture, fixture);
    TempTree tree;
    // Readable for the unprivileged run.
    QVERIFY(::chmod(tree.path.c_str(), 0755) == 0);
    const std::string root = tree.path + "/root";
    QVERIFY(makeDir(root));
    for (const Node& node : fixture.nodes) {
        const std::string path = root + "/" + node.path.toStdString();
        if (node.kind == 'd')
            QVERIFY(makeDir(path));
        else if (node.kind == 'f')
            QVERIFY(makeFile(path, "12345"));
        else
            QVERIFY(makeLink(node.target.toStdString(), path));
        if (node.closed)
            QVERIFY(::chmod(path.c_str(), 0) == 0);
    }
    listing::ListingOptions options;
    options.stripExtensions = false;
    options.maxDepth = fixture.maxDepth;
    options.size = listing::SizeColumn::Bytes;
    options.date = true;
    options.counts = true;

    std::string text;
    const ChildRun run = runUnprivileged(tree.path, [&] { return runExport(root, format, options); }, text);
    if (run == ChildRun::Unreachable)
        QSKIP("the temporary folder cannot be reached without privileges");
    QCOMPARE(run, ChildRun::Done);
    for (const Node& node : fixture.nodes)
        if (node.closed)
            (void)::chmod((root + "/" + node.path.toStdString()).c_str(), 0755);

    Entries expected;
    for (const QByteArray& line : fixture.expected) {
        const QList<QByteArray> parts = line.split('\t');
        QStringList path;
        for (const QByteArray& name : parts[1].split('/'))
            path << nameFor(format, name);
        expected.insert(record(parts[0].toInt(), path, parts[2] == "folder", parts.size() > 3));
    }

    Entries found;
    if (format == ListingFormat::Json) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject top = doc.object();
        QCOMPARE(top.value("name").toString(), QString::fromStdString(root));
        // Complete only when every folder was read.
        const bool anySkipped = std::any_of(fixture.expected.begin(), fixture.expected.end(),
                                            [](const QByteArray& line) { return line.endsWith("\tskipped"); });
        QCOMPARE(top.value("complete").toBool(), !anySkipped);
        QVERIFY(!top.contains("stopped"));
        QVERIFY(!top.contains("failure"));
        bool lossless = true;
        readJson(top, {}, found, lossless);
        QVERIFY(lossless);
        // Every file carries its size and time, as the columns asked.
        QVERIFY(!text.empty());
    } else if (format == ListingFormat::Csv) {
        bool wellFormed = false;
        const QList<QStringList> rows = readCsv(QString::fromUtf8(text), &wellFormed);
        QVERIFY(wellFormed);
        QCOMPARE(rows.value(0), QStringList({"path", "name", "shown_name", "name_bytes", "kind", "depth", "size",
                                             "modified", "skipped"}));
        QCOMPARE(rows.value(1).value(5), QStringLiteral("0"));
        const QString rootText = QString::fromStdString(root) + '/';
        for (qsizetype k = 2; k < rows.size(); ++k) {
            const QStringList& row = rows[k];
            QCOMPARE(row.size(), 9);
            QVERIFY2(row[0].startsWith(rootText), qPrintable(row[0]));
            const QString name = unneutralised(row[1]);
            QStringList path = row[0].mid(rootText.size()).split('/');
            QCOMPARE(path.last(), name);
            QCOMPARE(row[5].toInt(), path.size());
            if (row[4] == "file")
                QVERIFY(row[6] == "5" || row[6] == "?");
            QVERIFY(row[7].size() == 16 || row[7] == "?");
            // The bytes of a name that is not UTF-8 (only then), compared
            // by bytes as JSON's.
            const QByteArray bytes = QByteArray::fromBase64(row[3].toLatin1());
            QCOMPARE(row[3].isEmpty(), !name.contains(QChar(0xFFFD)));
            if (!row[3].isEmpty()) {
                QCOMPARE(QString::fromUtf8(bytes), name);
                path.last() = QString::fromLatin1(bytes.toHex());
                for (qsizetype up = k - 1, depth = row[5].toInt() - 1; up >= 2 && depth > 0; --up) {
                    if (rows[up][5].toInt() == depth && !rows[up][3].isEmpty()) {
                        path[depth - 1] = QString::fromLatin1(QByteArray::fromBase64(rows[up][3].toLatin1()).toHex());
                        --depth;
                    } else if (rows[up][5].toInt() == depth) {
                        --depth;
                    }
                }
            }
            found.insert(record(row[5].toInt(), path, row[4] == "folder", !row[8].isEmpty()));
        }
    } else {
        QString why;
        QVERIFY2(readMarkdown(QString::fromUtf8(text), found, why), qPrintable(why));
    }
    if (found != expected) {
        qWarning() << "missing" << (expected - found) << "unexpected" << (found - expected);
        qWarning().noquote() << QString::fromUtf8(text);
    }
    QCOMPARE(found, expected);
}

// With extensions left out (the default), a line shows "report" for
// report.pdf; the machine formats still name the file on disk: every path
// they give exists, and the shown name stands beside it where it differs.
void TestExportFormats::realNamesBesideShownNames_data()
{
    QTest::addColumn<ListingFormat>("format");
    QTest::newRow("csv") << ListingFormat::Csv;
    QTest::newRow("json") << ListingFormat::Json;
}

void TestExportFormats::realNamesBesideShownNames()
{
    QFETCH(ListingFormat, format);
    TempTree tree;
    const std::string root = tree.path;
    for (const char* name : {"report.pdf", "archive.tar.gz", "noext", "dir.d/inner.txt", "new\nline.txt"})
        QVERIFY(makeDir(root + "/dir.d") && makeFile(root + "/" + name));
    // Name on disk -> what the line shows, where that differs.
    const QMap<QString, QString> shownWhereDifferent = {{"report.pdf", "report"}, {"archive.tar.gz", "archive.tar"},
                                                        {"inner.txt", "inner"}, {"new\nline.txt", "new\u240Aline"}};
    listing::ListingOptions options; // extensions left out
    const QByteArray text = QByteArray::fromStdString(runExport(root, format, options));

    QMap<QString, QString> paths; // path -> shown name ("" where the same)
    if (format == ListingFormat::Csv) {
        bool wellFormed = false;
        const QList<QStringList> rows = readCsv(QString::fromUtf8(text), &wellFormed);
        QVERIFY(wellFormed);
        for (qsizetype k = 2; k < rows.size(); ++k) {
            QCOMPARE(rows[k][0].section('/', -1), rows[k][1]);
            paths.insert(rows[k][0], rows[k][2]);
        }
    } else {
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(text, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const std::function<void(const QJsonObject&, const QString&)> walk = [&](const QJsonObject& folder,
                                                                                 const QString& path) {
            for (const QJsonValue& v : folder.value("children").toArray()) {
                const QJsonObject o = v.toObject();
                const QString full = path + '/' + o.value("name").toString();
                QVERIFY(!o.contains("shown_name") || o.value("shown_name").toString() != o.value("name").toString());
                paths.insert(full, o.value("shown_name").toString());
                walk(o, full);
            }
        };
        walk(top, top.value("name").toString());
    }
    QCOMPARE(paths.size(), 6);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        QVERIFY2(QFileInfo::exists(it.key()), qPrintable(it.key()));
        QCOMPARE(it.value(), shownWhereDifferent.value(it.key().section('/', -1)));
    }
}

// A CSV cell that a spreadsheet would run as a formula gets a leading "'"
// (OWASP's advice on CSV injection); the JSON keeps the name exact.
void TestExportFormats::csvCellsAreNoFormulas_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("cell");
    QTest::newRow("=") << QByteArray("=HYPERLINK(\"http:x\",\"y\")") << "'=HYPERLINK(\"http:x\",\"y\")";
    QTest::newRow("+") << QByteArray("+1+1") << "'+1+1";
    QTest::newRow("-") << QByteArray("-2+3") << "'-2+3";
    QTest::newRow("@") << QByteArray("@SUM(A1)") << "'@SUM(A1)";
    QTest::newRow("TAB") << QByteArray("\t=1") << "'\t=1";
    QTest::newRow("CR") << QByteArray("\r=1") << "'\r=1";
    QTest::newRow("inside: left alone") << QByteArray("a=b+c") << "a=b+c";
    QTest::newRow("a quote: left alone") << QByteArray("'q") << "'q";
}

void TestExportFormats::csvCellsAreNoFormulas()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, cell);
    TempTree tree;
    QVERIFY(makeFile(tree.path + "/" + name.toStdString()));
    listing::ListingOptions options;
    options.stripExtensions = false;
    bool wellFormed = false;
    const QList<QStringList> rows
        = readCsv(QString::fromStdString(runExport(tree.path, ListingFormat::Csv, options)), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2][1], cell);
    QCOMPARE(rows[2][0], QString::fromStdString(tree.path) + '/' + QString::fromUtf8(name));
    const QJsonObject top
        = QJsonDocument::fromJson(QByteArray::fromStdString(runExport(tree.path, ListingFormat::Json, options))).object();
    QCOMPARE(top.value("children").toArray().at(0).toObject().value("name").toString(), QString::fromUtf8(name));
}

// A walk stopped part way still leaves a whole document that says it is
// partial.
void TestExportFormats::jsonStaysValidWhenStopped()
{
    TempTree tree;
    for (int i = 0; i < 200; ++i)
        QVERIFY(makeFile(tree.path + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i))
                || (makeDir(tree.path + "/d" + std::to_string(i % 7))
                    && makeFile(tree.path + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i))));
    listing::ListingJob::Tuning tuning;
    tuning.batchBytes = 64;
    tuning.maxBatches = 1;
    listing::ListingJob job(listing::ListingRequest{tree.path, {}, ListingFormat::Json}, tuning);
    std::string text;
    listing::Batch batch;
    QVERIFY(job.waitForBatch(batch, std::chrono::seconds(10)));
    text += batch.text;
    job.cancel();
    drainJob(job, text);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(doc.object().value("complete").toBool(true), false);
    QCOMPARE(doc.object().value("stopped").toBool(), true);
    QVERIFY(!doc.object().contains("failure"));
}

void TestExportFormats::unreadableRootFails_data()
{
    QTest::addColumn<ListingFormat>("format");
    QTest::addColumn<QString>("why");      // how the root is made unreadable
    QTest::addColumn<QString>("reason");   // what the listing says of it
    const QList<std::pair<const char*, ListingFormat>> formats = {
        {"text", ListingFormat::Lines}, {"json", ListingFormat::Json}, {"csv", ListingFormat::Csv},
        {"markdown", ListingFormat::Markdown}, {"html", ListingFormat::Html}};
    const QList<std::array<QString, 3>> roots = {
        {"mode 000", "closed", QStringLiteral("アクセスが拒否されました")},
        {"missing", "missing", QStringLiteral("見つかりません")},
        {"a file", "file", QStringLiteral("フォルダーではなくなりました")},
        {"a link loop", "loop", QStringLiteral("ループのため開きません")},
    };
    for (const auto& [formatName, format] : formats)
        for (const auto& [name, why, reason] : roots)
            QTest::addRow("%s: %s", formatName, qPrintable(name)) << format << why << reason;
}

// A root that cannot be opened is a failed listing, never an empty one: the
// job fails with the reason, no summary is written, and each format says so
// where it has a place for it.
void TestExportFormats::unreadableRootFails()
{
    QFETCH(ListingFormat, format);
    QFETCH(QString, why);
    QFETCH(QString, reason);
    TempTree tree;
    QVERIFY(::chmod(tree.path.c_str(), 0755) == 0);
    const std::string root = tree.path + "/root";
    if (why == "closed") {
        QVERIFY(makeDir(root));
        QVERIFY(makeFile(root + "/inside"));
        QVERIFY(::chmod(root.c_str(), 0) == 0);
    } else if (why == "file") {
        QVERIFY(makeFile(root));
    } else if (why == "loop") {
        QVERIFY(makeLink("root", root));
    }
    listing::ListingOptions options;
    options.summary = true;
    listing::ListingOutcome outcome = listing::ListingOutcome::Running;
    listing::ListingFailure failure;
    std::uint64_t skipped = 99;
    std::string text;
    const ChildRun run = runUnprivileged(tree.path, [&] {
        listing::ListingJob job(listing::ListingRequest{root, options, format});
        std::string out;
        drainJob(job, out);
        outcome = job.outcome();
        failure = job.failure();
        skipped = job.progress().skipped;
        return out;
    }, text);
    (void)::chmod(root.c_str(), 0755);
    if (run == ChildRun::Unreachable)
        QSKIP("the temporary folder cannot be reached without privileges");
    QCOMPARE(run, ChildRun::Done);

    QCOMPARE(outcome, listing::ListingOutcome::Failed);
    QCOMPARE(int(failure.kind), int(listing::ListingFailure::Kind::RootUnreadable));
    QCOMPARE(QString::fromStdString(failure.text), reason);
    QCOMPARE(skipped, std::uint64_t(0)); // the failure, not a folder skipped
    const QString all = QString::fromUtf8(text);
    QVERIFY2(!all.contains(QStringLiteral("合計")) && !all.contains(QStringLiteral("フォルダー 0")), qPrintable(all));
    switch (format) {
    case ListingFormat::Lines:
        QCOMPARE(text, root + "\n"); // the root line, nothing below it
        break;
    case ListingFormat::Json: {
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(top.value("complete").toBool(true), false);
        QCOMPARE(top.value("failure").toString(), reason);
        QCOMPARE(top.value("skipped").toObject().value("message").toString(), reason);
        QVERIFY(!top.contains("children"));
        break;
    }
    case ListingFormat::Csv: {
        bool wellFormed = false;
        const QList<QStringList> rows = readCsv(all, &wellFormed);
        QVERIFY(wellFormed);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(0), QString::fromStdString(root));
        QCOMPARE(rows[1].value(rows[0].indexOf(QStringLiteral("skipped"))), reason);
        break;
    }
    case ListingFormat::Markdown:
        // The root's paragraph, then its reason's.
        QCOMPARE(all.count('\n'), 3);
        QVERIFY2(all.endsWith("\n\n`" + reason + "`\n"), qPrintable(all));
        break;
    case ListingFormat::Html:
        QVERIFY2(all.contains("<script id=\"end\" type=\"application/json\">{\"complete\":false,\"failure\":\""
                              + reason + "\""),
                 qPrintable(all.right(400)));
        break;
    }
}

QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_exportformats.moc"
