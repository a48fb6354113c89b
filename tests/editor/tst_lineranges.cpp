// The ranges of lines the window keeps beside the text (the lines the
// listing wrote, the lines edited) follow insertions and removals as a flag
// per line would: checked against such flags after each step of a table of
// edits, over the lines around them.

#include "LineRanges.h"

#include <QTest>

#include <vector>

namespace {

struct Step {
    // 'a' add first..last, 'i' insert n before first, 'r' remove first..last,
    // 'd' drop first..last from the set, 'k' keep first..last (slice), drop
    // them and put the slice back
    char what;
    long first;
    long second;
};

// One flag per line, moved as the text's lines move.
void apply(std::vector<bool>& flags, const Step& step)
{
    switch (step.what) {
    case 'a':
        for (long l = step.first; l <= step.second; ++l)
            flags[std::size_t(l)] = true;
        break;
    case 'i':
        flags.insert(flags.begin() + step.first, std::size_t(step.second), false);
        break;
    case 'r':
        flags.erase(flags.begin() + step.first, flags.begin() + step.second + 1);
        break;
    case 'd':
        for (long l = step.first; l <= step.second; ++l)
            flags[std::size_t(l)] = false;
        break;
    case 'k':
        break;
    }
}

void apply(LineRanges& ranges, const Step& step)
{
    switch (step.what) {
    case 'a':
        ranges.add(step.first, step.second);
        break;
    case 'i':
        ranges.insertLines(step.first, step.second);
        break;
    case 'r':
        ranges.removeLines(step.first, step.second);
        break;
    case 'd':
        ranges.drop(step.first, step.second);
        break;
    case 'k': {
        const std::vector<std::pair<long, long>> kept = ranges.slice(step.first, step.second);
        ranges.drop(step.first, step.second);
        for (const auto& [from, to] : kept)
            ranges.add(step.first + from, step.first + to);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

class LineRangesTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheLines_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::newRow("appends grow one range") << std::vector<Step>{{'a', 0, 9}, {'a', 10, 19}, {'a', 20, 20}};
        QTest::newRow("lines inserted inside a range split it")
            << std::vector<Step>{{'a', 0, 29}, {'i', 10, 3}, {'i', 0, 1}, {'i', 34, 2}};
        QTest::newRow("lines inserted at a range's ends") << std::vector<Step>{{'a', 5, 9}, {'i', 5, 2}, {'i', 12, 2}};
        QTest::newRow("a removal across ranges joins what is left")
            << std::vector<Step>{{'a', 2, 6}, {'a', 10, 14}, {'r', 5, 11}};
        QTest::newRow("a range after a removal moves whole") << std::vector<Step>{{'a', 20, 22}, {'r', 5, 9}};
        QTest::newRow("a range wholly removed") << std::vector<Step>{{'a', 8, 9}, {'a', 30, 31}, {'r', 7, 10}};
        QTest::newRow("a range inside a removal's end") << std::vector<Step>{{'a', 10, 20}, {'r', 5, 12}};
        QTest::newRow("adds that touch merge") << std::vector<Step>{{'a', 1, 3}, {'a', 7, 9}, {'a', 4, 6}, {'r', 0, 0}};
        QTest::newRow("typed lines in a listing")
            << std::vector<Step>{{'a', 0, 39}, {'i', 12, 1}, {'i', 30, 2}, {'r', 11, 13}, {'a', 12, 12}, {'i', 0, 1}};
        QTest::newRow("dropped inside, across and around ranges")
            << std::vector<Step>{{'a', 2, 6}, {'a', 10, 14}, {'a', 20, 30}, {'d', 4, 11}, {'d', 22, 22}, {'d', 0, 40}};
        QTest::newRow("a slice put back where it was taken")
            << std::vector<Step>{{'a', 2, 6}, {'a', 10, 14}, {'a', 20, 20}, {'k', 4, 20}, {'k', 0, 1}, {'k', 11, 11}};
    }

    void followsTheLines()
    {
        QFETCH(std::vector<Step>, steps);
        std::vector<bool> flags(60, false);
        LineRanges ranges;
        for (const Step& step : steps) {
            apply(flags, step);
            apply(ranges, step);
            for (long line = 0; line < 50; ++line)
                QVERIFY2(ranges.contains(line) == flags[std::size_t(line)],
                         qPrintable(QStringLiteral("line %1 after %2 %3 %4").arg(line).arg(step.what).arg(step.first).arg(step.second)));
        }
    }
};

QTEST_GUILESS_MAIN(LineRangesTest)
#include "tst_lineranges.moc"
