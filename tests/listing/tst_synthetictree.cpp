// The synthetic tree the window's benchmarks list instead of a tree on
// disk: exactly the lines asked for, the same each time, shaped as a walk's
// listing (levels one step deeper at most, files before sub-folders), with
// the benchmark tree's kinds of names, and the walk's indent, stop and
// "拡張子を除く" honoured.

#include "CollectingSink.h"
#include "JobDrain.h"
#include "ListingJob.h"
#include "SyntheticTree.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace listing;

namespace {

// Keeps each line's kind besides what CollectingSink keeps.
struct KindSink : CollectingSink {
    std::vector<EntryKind> kinds;
    void entry(const WalkEntry& entry) override
    {
        CollectingSink::entry(entry);
        kinds.push_back(entry.kind);
    }
};

std::size_t levelOf(const std::string& indent, const std::string& unit)
{
    return unit.empty() ? 0 : indent.size() / unit.size();
}

} // namespace

class TestSyntheticTree : public QObject {
    Q_OBJECT

private slots:
    void givesTheLinesAskedForInAWalksShape_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("unit");
        QTest::newRow("one line") << quint64(1) << QStringLiteral("\t");
        QTest::newRow("200,000 lines, tabs") << quint64(200000) << QStringLiteral("\t");
        QTest::newRow("50,000 lines, two spaces") << quint64(50000) << QStringLiteral("  ");
    }
    void givesTheLinesAskedForInAWalksShape()
    {
        QFETCH(quint64, count);
        QFETCH(QString, unit);
        const std::string indentUnit = unit.toStdString();
        const ListingOptions options = unitOptions(indentUnit);
        KindSink sink;
        sink.setOptions(options);
        ListSyntheticTree(count, options, {}, sink);
        QCOMPARE(sink.lines.size(), std::size_t(count));

        std::size_t previous = 1, deepest = 0, japanese = 0, hidden = 0, folders = 0;
        bool previousWasFolder = true; // the root
        for (std::size_t i = 0; i < sink.lines.size(); ++i) {
            const std::string& indent = sink.indents[i];
            const std::string& name = sink.names[i];
            QVERIFY2(!name.empty() && name.find('\n') == std::string::npos, name.c_str());
            QCOMPARE(indent.size() % indentUnit.size(), std::size_t(0));
            const std::size_t level = levelOf(indent, indentUnit);
            QVERIFY(level >= 1);
            // One level deeper only right below a folder's line.
            QVERIFY(level <= previous + (previousWasFolder ? 1 : 0));
            deepest = std::max(deepest, level);
            japanese += name.rfind("\xE8\xB3\x87\xE6\x96\x99", 0) == 0;
            hidden += name.front() == '.';
            previousWasFolder = sink.kinds[i] == EntryKind::Folder;
            folders += previousWasFolder;
            previous = level;
        }
        if (count >= 50000) {
            // The benchmark tree's depths, its share of folders and of
            // Japanese and hidden names (4 % and 2 % of names).
            QCOMPARE(deepest, std::size_t(8));
            QVERIFY(folders > count / 40 && folders < count / 10);
            QVERIFY(japanese > count * 3 / 100 && japanese < count * 5 / 100);
            QVERIFY(hidden > count / 100 && hidden < count * 3 / 100);
        }
    }

    void aShorterListingIsTheStartOfALongerOne()
    {
        const ListingOptions options = unitOptions("\t");
        CollectingSink shorter, longer, again;
        ListSyntheticTree(30000, options, {}, shorter);
        ListSyntheticTree(70000, options, {}, longer);
        ListSyntheticTree(70000, options, {}, again);
        QCOMPARE(again.text, longer.text);
        QCOMPARE(longer.text.substr(0, shorter.text.size()), shorter.text);
    }

    void stripsExtensionsAsTheWalkDoes()
    {
        const ListingOptions options = unitOptions("\t");
        std::atomic<bool> strip{false};
        WalkRuntime runtime;
        runtime.stripExtensions = &strip;
        KindSink whole, stripped;
        ListSyntheticTree(20000, options, runtime, whole);
        strip = true;
        ListSyntheticTree(20000, options, runtime, stripped);
        QCOMPARE(stripped.lines.size(), whole.lines.size());
        std::size_t shortened = 0;
        for (std::size_t i = 0; i < whole.names.size(); ++i) {
            const std::string& name = whole.names[i];
            // "x.tar.gz" loses ".gz" only, ".notes3.txt" ".txt": leading
            // dots belong to the name, as the walk strips it.
            const std::size_t first = name.find_first_not_of('.');
            const std::size_t dot = name.rfind('.');
            const bool file = whole.kinds[i] == EntryKind::File;
            const bool extension = file && first != std::string::npos && dot != std::string::npos && dot > first;
            QCOMPARE(stripped.names[i], extension ? name.substr(0, dot) : name);
            shortened += extension;
        }
        QVERIFY(shortened > whole.names.size() / 2);
    }

    void aStopEndsItAtOnce()
    {
        std::atomic<bool> stop{true};
        WalkRuntime runtime;
        runtime.stop = &stop;
        CollectingSink sink;
        ListSyntheticTree(100000, ListingOptions{}, runtime, sink);
        QCOMPARE(sink.lines.size(), std::size_t(0));
    }

    // The job lists it in place of the root's folders when asked to: the
    // same batches, counts and end as any listing.
    void aJobListsItWhenItsTuningSaysSo()
    {
        ListingRequest request;
        request.root = QDir::tempPath().toStdString();
        ListingJob::Tuning tuning;
        tuning.syntheticLines = 120000;
        ListingJob job(request, tuning);
        std::string text;
        drainJob(job, text);
        QCOMPARE(job.outcome(), ListingOutcome::Completed);
        const ListingProgress progress = job.progress();
        QCOMPARE(progress.files + progress.folders, quint64(120000));

        CollectingSink sink;
        sink.setOptions(request.options);
        ListSyntheticTree(120000, request.options, {}, sink);
        // The job's output starts with its root line.
        QCOMPARE(text, request.root + "\n" + sink.text);
    }
};

QTEST_GUILESS_MAIN(TestSyntheticTree)
#include "tst_synthetictree.moc"
