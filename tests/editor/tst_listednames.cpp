// What the text box keeps of each line besides its text (the listing wrote
// it or the user typed it, it names no entry) follows undo and redo
// exactly: whenever a series of edits, undos and redos brings the text back
// to a state it had before, every line is again what it was then. A typed
// line deleted and put back by an undo stays typed; a listing's line so put
// back is the listing's.

#include "ListedNames.h"
#include "ListingMemo.h"

#include <QTest>

#include <map>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// One step: 'i' inserts text at (line, column); 'd' deletes from (line,
// column) to (toLine, toColumn); 'u' undoes, 'r' redoes.
struct Edit {
    char what;
    long line = 0;
    long column = 0;
    long toLine = 0;
    long toColumn = 0;
    const char* text = "";
};

// A listing's lines, appended as the feed appends them (outside the undo
// history), its last line naming no entry.
struct Box {
    ListingMemo memo;
    ListedNames names{&memo};
    explicit Box(const QByteArray& listing)
    {
        names.beginListing();
        names.setAppending(true);
        memo.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
        memo.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(listing.size()), listing.constData());
        memo.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
        names.setAppending(false);
        const long last = memo.lines() - 1;
        names.addWritten(0, last);
        names.addNotEntries(last, last);
    }
    long position(long line, long column)
    {
        return long(memo.SendScintilla(Sci::SCI_POSITIONFROMLINE, line)) + column;
    }
    void apply(const Edit& edit)
    {
        switch (edit.what) {
        case 'i':
            memo.SendScintilla(Sci::SCI_INSERTTEXT, position(edit.line, edit.column), edit.text);
            break;
        case 'd': {
            const long from = position(edit.line, edit.column);
            memo.SendScintilla(Sci::SCI_DELETERANGE, from, position(edit.toLine, edit.toColumn) - from);
            break;
        }
        case 'u':
            memo.undo();
            break;
        case 'r':
            memo.redo();
            break;
        }
    }
    // Per line: 't' typed, 'n' the listing's naming no entry, 'l' the
    // listing's.
    QByteArray marks()
    {
        QByteArray out;
        for (long line = 0; line < memo.lines(); ++line)
            out += names.isTyped(line) ? 't' : names.isNotEntry(line) ? 'n' : 'l';
        return out;
    }
};

const QByteArray aListing = "/r\n\ta\n\t\tb\n\t\tc\n\td\n\t\te\n…（3 件、省略）";

} // namespace

Q_DECLARE_METATYPE(std::vector<Edit>)

class ListedNamesTest : public QObject {
    Q_OBJECT
private slots:
    void undoPutsBackWhatTheLinesWere_data()
    {
        QTest::addColumn<std::vector<Edit>>("edits");
        QTest::newRow("a typed line deleted, undone, redone, undone")
            << std::vector<Edit>{{'i', 2, 0, 0, 0, "\t\ttyped\n"}, {'d', 2, 0, 3, 0}, {'u'}, {'r'}, {'u'}};
        QTest::newRow("a listing's line deleted and undone") << std::vector<Edit>{{'d', 1, 0, 2, 0}, {'u'}};
        QTest::newRow("typed and listing lines deleted from a line's end")
            << std::vector<Edit>{{'i', 3, 0, 0, 0, "\t\ttyped\n\tmore\n"}, {'d', 2, 3, 5, 3}, {'u'}, {'r'}, {'u'}};
        QTest::newRow("deleted from within a line to within another")
            << std::vector<Edit>{{'i', 4, 0, 0, 0, "typed\n"}, {'d', 3, 1, 6, 2}, {'u'}};
        QTest::newRow("removals undone in turn")
            << std::vector<Edit>{{'i', 1, 0, 0, 0, "typed\n"}, {'d', 1, 0, 2, 0}, {'i', 3, 0, 0, 0, "typed 2\n"},
                                 {'d', 2, 0, 5, 0}, {'u'}, {'u'}, {'u'}, {'u'}, {'r'}, {'r'}, {'r'}, {'r'}};
        QTest::newRow("a new edit after an undo")
            << std::vector<Edit>{{'i', 1, 0, 0, 0, "typed\n"}, {'d', 0, 0, 2, 0}, {'u'}, {'d', 3, 0, 4, 0},
                                 {'i', 1, 0, 0, 0, "typed 3\n"}, {'u'}, {'u'}, {'u'}};
        QTest::newRow("the line naming no entry deleted and undone")
            << std::vector<Edit>{{'i', 6, 0, 0, 0, "typed\n"}, {'d', 5, 2, 7, 0}, {'u'}};
    }

    void undoPutsBackWhatTheLinesWere()
    {
        QFETCH(std::vector<Edit>, edits);
        Box box(aListing);
        QCOMPARE(box.marks(), QByteArray("lllllln"));
        std::map<QString, QByteArray> seen{{box.memo.text(), box.marks()}};
        int step = 0;
        for (const Edit& edit : edits) {
            box.apply(edit);
            ++step;
            const QString text = box.memo.text();
            const QByteArray marks = box.marks();
            const auto [at, fresh] = seen.emplace(text, marks);
            if (!fresh)
                QVERIFY2(at->second == marks, qPrintable(QStringLiteral("step %1: %2, before %3")
                                                             .arg(step)
                                                             .arg(QString::fromLatin1(marks))
                                                             .arg(QString::fromLatin1(at->second))));
        }
    }
};

QTEST_MAIN(ListedNamesTest)
#include "tst_listednames.moc"
