// Include patterns (ListingOptions::includes, --include): only files whose
// names match are listed, a folder only when something below it is, as
// tree -P --prune lists them; a table of option sets over one fixture tree
// against the lines expected, each listed with one reader and with many.

#include "FixtureTree.h"
#include "JobDrain.h"

#include "ListingJob.h"

#include <QTest>

using listing::ListingOptions;

// Lets QTest columns carry the options by value; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ListingOptions)

namespace {

// Fixes the order and the line style that the expected text depends on; rows then change single
// options on the returned copy.
ListingOptions including(std::vector<std::string> patterns)
{
    ListingOptions options;
    options.includes = std::move(patterns);
    options.order = listing::NameOrder::Natural;
    options.stripExtensions = false;
    options.treeLines = true;
    return options;
}

} // namespace

class IncludePatternsTest : public QObject {
    Q_OBJECT

private:
    // Built once in initTestCase and shared by all rows, so a row may only read it.
    TempTree tree_;

private slots:
    void initTestCase()
    {
        const QString r = QString::fromStdString(tree_.path);
        for (const char* dir : {"/a/b", "/c/d", "/e", "/empty"})
            QVERIFY(makeDir(r + dir));
        // Each file holds five bytes, which is where the sizes in the summary row come from.
        for (const char* file : {"/keep.txt", "/drop.md", "/a/b/k.txt", "/a/m.md", "/c/d/n.md", "/e/z.txt", "/e/w.md"})
            QVERIFY(makeFile(r + file, "12345"));
    }

    void listsWhatMatchesAndWhatHoldsIt_data()
    {
        QTest::addColumn<ListingOptions>("options");
        QTest::addColumn<QString>("expected"); // the lines below the root

        // c is missing although it has a folder below it, because c/d holds nothing but n.md.
        QTest::newRow("files that match, the folders above them")
            << including({"*.txt"})
            << "├── keep.txt\n├── a\n│   └── b\n│       └── k.txt\n└── e\n    └── z.txt\n";
        // One matching pattern is enough: "k*" brings in keep.txt and a/b/k.txt, neither of which
        // "*.md" matches.
        QTest::newRow("two patterns")
            << including({"*.md", "k*"})
            << "├── drop.md\n├── keep.txt\n├── a\n│   ├── m.md\n│   └── b\n│       └── k.txt\n├── c\n│   └── d\n"
               "│       └── n.md\n└── e\n    └── w.md\n";
        QTest::newRow("nothing matches") << including({"*.none"}) << "";
        // Matched as exclusions are: with or without regard to case.
        ListingOptions anyCase = including({"*.TXT"});
        anyCase.ignoreCase = true;
        QTest::newRow("without regard to case")
            << anyCase << "├── keep.txt\n├── a\n│   └── b\n│       └── k.txt\n└── e\n    └── z.txt\n";
        ListingOptions sameCase = including({"*.TXT"});
        sameCase.ignoreCase = false;
        QTest::newRow("with regard to case") << sameCase << "";
        ListingOptions depth = including({"*.txt"});
        // a and e do hold .txt files, but below the limit, so nothing listed is left to justify
        // the folders.
        depth.maxDepth = 1;
        QTest::newRow("folders on the depth limit hold nothing listed") << depth << "└── keep.txt\n";
        ListingOptions excluded = including({"*.txt"});
        // The exclusion wins: e/z.txt matches the pattern but goes with its folder.
        excluded.excludes = {"e"};
        QTest::newRow("with an exclusion") << excluded << "├── keep.txt\n└── a\n    └── b\n        └── k.txt\n";
        ListingOptions folders = including({"z*"});
        // Files still decide which folders stay, though they are not printed: e is kept for
        // e/z.txt.
        folders.foldersOnly = true;
        QTest::newRow("folders only: the folders that hold a match") << folders << "└── e\n";
        ListingOptions sizes = including({"k.*"});
        sizes.treeLines = false;
        sizes.size = listing::SizeColumn::Bytes;
        // Only a, b and k.txt are counted, giving 2 folders, 1 file and 5 bytes, not the totals of
        // the whole tree.
        sizes.summary = true;
        QTest::newRow("the summary counts what is listed")
            << sizes << "\ta\t\n\t\tb\t\n\t\t\tk.txt\t5\nフォルダー 2、ファイル 1、合計 5\n";
    }

    void listsWhatMatchesAndWhatHoldsIt()
    {
        QFETCH(ListingOptions, options);
        QFETCH(QString, expected);
        // A job is made anew for each reader count, and its outcome is read after its text is
        // drained.
        for (const unsigned readers : {1u, 32u}) {
            listing::ListingJob::Tuning tuning;
            tuning.readers = readers;
            listing::ListingJob job(listing::ListingRequest{tree_.path, options}, tuning);
            std::string text;
            QVERIFY(drainJob(job, text, std::chrono::seconds(60)));
            QCOMPARE(job.outcome(), listing::ListingOutcome::Completed);
            // The text opens with the root's path on a line of its own, which the rows leave out
            // of their expected lines.
            QCOMPARE(QString::fromStdString(text), QString::fromStdString(tree_.path) + '\n' + expected);
        }
    }
};

QTEST_GUILESS_MAIN(IncludePatternsTest)
#include "tst_includepatterns.moc"
