// Folder totals (--du, --du=disk) against du itself: a fixture tree with
// hard links (in one folder, and in two sibling folders), sparse files, a
// folder nobody may open and an empty one, listed by the job and by
// ramulet-print as JSON, each folder's total_size compared with the line du
// -B1 [--apparent-size] prints for it, run once over the whole tree by the
// same unprivileged user (so that both meet the closed folder and count a
// file with several links once, in the first folder that reaches it), and
// total_complete false exactly for the closed folder and the folders above
// it. Then the same totals in the lines, "≥ " before a lower bound.

#include "FixtureTree.h"
#include "JobDrain.h"
#include "PrintRun.h"
#include "Unprivileged.h"

#include "ListingJob.h"
#include "SubtreeHold.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using listing::FolderTotals;

Q_DECLARE_METATYPE(FolderTotals)

namespace {

void asNobody(QProcess& process)
{
    process.setChildProcessModifier([] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
}

// A file of size bytes whose data is written only from offset on (a hole
// before it), or not at all (offset < 0: all hole).
bool makeSparse(const std::string& path, off_t size, off_t offset, std::size_t written)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    if (offset >= 0) {
        const std::string data(written, 'x');
        ok = ::pwrite(fd, data.data(), data.size(), offset) == ssize_t(data.size());
    }
    ok = ok && ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && ok;
}

struct Total {
    qint64 size = -1;
    bool complete = false;
};
using Totals = QMap<QString, Total>; // path below the root ("" for the root)

void readTotals(const QJsonObject& folder, const QString& path, Totals& out)
{
    out.insert(path, Total{qint64(folder.value("total_size").toDouble(-1)), folder.value("total_complete").toBool()});
    for (const QJsonValue& v : folder.value("children").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("kind").toString() == "folder")
            readTotals(o, path.isEmpty() ? o.value("name").toString() : path + '/' + o.value("name").toString(), out);
    }
}

QStringList duArguments(FolderTotals mode, const QString& root)
{
    QStringList args{"-B1"};
    if (mode == FolderTotals::Apparent)
        args << "--apparent-size";
    return args << root;
}

} // namespace

class FolderTotalsTest : public QObject {
    Q_OBJECT

private:
    TempTree tree_;
    std::string root_;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("du").isEmpty())
            QSKIP("du is not installed");
        root_ = tree_.path + "/tree";
        const std::string r = root_;
        QVERIFY(makeDir(r + "/same") && makeDir(r + "/s1") && makeDir(r + "/s2") && makeDir(r + "/sparse")
                && makeDir(r + "/closed/inner") && makeDir(r + "/deep/a/b") && makeDir(r + "/empty"));
        QVERIFY(makeFile(r + "/top.txt", QByteArray(10, 't')));
        QVERIFY(makeFile(r + "/same/x", QByteArray(3000, 'x')));
        QCOMPARE(::link((r + "/same/x").c_str(), (r + "/same/y").c_str()), 0);
        QVERIFY(makeFile(r + "/s1/p", QByteArray(7000, 'p')));
        QCOMPARE(::link((r + "/s1/p").c_str(), (r + "/s2/q").c_str()), 0);
        QVERIFY(makeFile(r + "/s2/own", QByteArray(12345, 'o')));
        QVERIFY(makeSparse(r + "/sparse/hole", 100 << 20, -1, 0));
        QVERIFY(makeSparse(r + "/sparse/part", 10 << 20, 1 << 20, 5000));
        QVERIFY(makeFile(r + "/closed/inner/hidden", QByteArray(500, 'h')));
        QVERIFY(makeFile(r + "/closed/visible", QByteArray(40, 'v')));
        QVERIFY(makeFile(r + "/deep/a/b/leaf", QByteArray(1234, 'l')));
        QCOMPARE(::chmod(tree_.path.c_str(), 0755), 0);
        QCOMPARE(::chmod((r + "/closed").c_str(), 0), 0);
    }

    void cleanupTestCase() { ::chmod((root_ + "/closed").c_str(), 0755); }

    void matchesDu_data()
    {
        QTest::addColumn<FolderTotals>("mode");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("apparent, job") << FolderTotals::Apparent << false;
        QTest::newRow("apparent, ramulet-print") << FolderTotals::Apparent << true;
        QTest::newRow("disk, job") << FolderTotals::Disk << false;
        QTest::newRow("disk, ramulet-print") << FolderTotals::Disk << true;
    }

    void matchesDu()
    {
        QFETCH(FolderTotals, mode);
        QFETCH(bool, commandLine);
        const QString root = QString::fromStdString(root_);

        const PrintRun du = runProgram(QStandardPaths::findExecutable("du"), duArguments(mode, root), {}, asNobody);
        QVERIFY(du.finished);
        Totals expected;
        for (const QByteArray& line : du.out.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0)
                continue;
            QString path = QString::fromUtf8(line.mid(tab + 1)).mid(root.size());
            if (path.startsWith('/'))
                path.remove(0, 1);
            expected.insert(path, Total{line.left(tab).toLongLong(), true});
        }
        QVERIFY2(expected.contains("closed") && expected.contains(""), du.out.constData());
        for (const QString incomplete : {"", "closed"})
            expected[incomplete].complete = false;

        QByteArray json;
        if (commandLine) {
            const PrintRun run = runProgram(printProgram(),
                                            {mode == FolderTotals::Disk ? "--du=disk" : "--du", "--format=json", root},
                                            {}, asNobody);
            QVERIFY(run.finished);
            QCOMPARE(run.exitCode, 1); // the closed folder
            json = run.out;
        } else {
            listing::ListingOptions options;
            options.folderTotals = mode;
            std::string text;
            const ChildRun ran = runUnprivileged(root_, [&] {
                listing::ListingJob job(listing::ListingRequest{root_, options, listing::ListingFormat::Json});
                std::string out;
                drainJob(job, out);
                return out;
            }, text);
            QCOMPARE(ran, ChildRun::Done);
            json = QByteArray::fromStdString(text);
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        Totals got;
        readTotals(document.object(), {}, got);

        QCOMPARE(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(got[it.key()].size == it->size,
                     qPrintable(it.key() + ": " + QString::number(got[it.key()].size) + " != " + QString::number(it->size)));
            QVERIFY2(got[it.key()].complete == it->complete, qPrintable(it.key()));
        }
    }

    // The lines: a folder's cell holds its total, "≥ " before a lower bound,
    // and the summary's total is the root's.
    void linesShowTotals()
    {
        listing::ListingOptions options;
        options.folderTotals = FolderTotals::Apparent;
        options.summary = true;
        options.order = listing::NameOrder::Natural;
        std::string text;
        const ChildRun ran = runUnprivileged(root_, [&] {
            listing::ListingJob job(listing::ListingRequest{root_, options});
            std::string out;
            drainJob(job, out);
            return out;
        }, text);
        QCOMPARE(ran, ChildRun::Done);
        const QString lines = QString::fromStdString(text);
        QVERIFY2(lines.contains(QRegularExpression("\n\tclosed\t\u2265 \\d+\n")), qPrintable(lines));
        QVERIFY2(lines.contains(QRegularExpression("\n\tsame\t\\d+\n\t\tx\t3000\n")), qPrintable(lines));
        QVERIFY2(lines.contains(QRegularExpression("、合計 \u2265 [\\d,]+\n$")), qPrintable(lines));
    }
};

QTEST_GUILESS_MAIN(FolderTotalsTest)
#include "tst_folder_totals.moc"
