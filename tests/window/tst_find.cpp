// Find in the text box and the caret line's path: what is found (case,
// width, Japanese and characters beyond the BMP), the steps and their wrap,
// text edited after the count, a listing still growing, the 編集 menu's
// items, and the path at the status line's right end.

#include "WindowTest.h"

#include "FindBar.h"
#include "FixtureTree.h"
#include "HeldBackFeed.h"
#include "LinePaths.h"
#include "ListingFeed.h"
#include "ListingFind.h"
#include "ListingMemo.h"
#include "MainMenu.h"
#include "TestForm.h"
#include "Unit1.h"
#if __has_include("SlowFs.h") && defined(RAMULET_SLOWFS_PATH)
#include "SlowFs.h"
// Left undefined when the header or the path is absent; the preprocessor then reads the name as 0,
// and countsDuringAListing compiles down to a skip.
#define RAMULET_HAVE_SLOWFS 1
#endif

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using Sci = QsciScintillaBase;

// Reads a hit straight from the box by its byte range, so a wrong position or length shows up as
// wrong text in the comparison.
QString textOf(const TForm1& form, const TextHit& hit)
{
    // One byte more than the hit, because SCI_GETTEXTRANGE ends what it copies with a NUL. The
    // chop below takes that byte off again before the UTF-8 is decoded.
    QByteArray bytes(hit.length + 1, '\0');
    form.Memo1->SendScintilla(Sci::SCI_GETTEXTRANGE, hit.position, hit.position + hit.length, bytes.data());
    bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Keeps the finder's order, so comparing the list also checks that the hits run from top to
// bottom.
QStringList foundTexts(const TForm1& form)
{
    QStringList out;
    for (const TextHit& hit : form.finder()->hits())
        out << textOf(form, hit);
    return out;
}

// What QString's own case-insensitive search finds, one hit after another,
// with the hits' byte positions.
QStringList expectedTexts(const QString& text, const QString& query, bool matchCase,
                          QList<long>* positions = nullptr)
{
    QStringList out;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The next search starts behind the whole hit, so hits do not overlap: "aa" in "aaaa" counts
    // twice, not three times. The query must not be empty, or the position would stay where it is
    // and the loop would not end.
    for (qsizetype at = text.indexOf(query, 0, cs); at >= 0; at = text.indexOf(query, at + query.size(), cs)) {
        // Takes the text's own spelling, not the query's: searching "readme" yields "README" where
        // the text says so.
        out << text.mid(at, query.size());
        // QString counts UTF-16 units while Scintilla counts UTF-8 bytes, so the text before the
        // hit is encoded and measured. One 資 before a hit moves it by 1 in the string but by 3 in
        // the box. Positions are appended, so a caller that reuses its list clears it first.
        if (positions)
            *positions << long(text.left(at).toUtf8().size());
    }
    return out;
}

QList<long> foundPositions(const TForm1& form)
{
    QList<long> out;
    for (const TextHit& hit : form.finder()->hits())
        out << hit.position;
    return out;
}

QString selected(const TForm1& form)
{
    return form.Memo1->selectedText();
}

// The position is a byte offset into the UTF-8 text, not a character index. SCI_GOTOPOS also drops
// the selection, so a step made afterwards starts from this place.
void setCaret(TForm1& form, long position)
{
    form.Memo1->SendScintilla(Sci::SCI_GOTOPOS, position);
}

// Pumps the event loop until the count has reached the end of the text.
bool waitForCount(TForm1& form)
{
    // Both are asked because a count is still open while a listing adds lines. Gives up after 20
    // seconds and returns false, which the callers turn into a failure with QVERIFY.
    return QTest::qWaitFor([&] { return form.finder()->isComplete() && !form.finder()->isGrowing(); }, 20000);
}

} // namespace

// Stands in for the desktop's handler of file: URLs.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Gathers over the catcher's whole life, so a test can tell from the size that a later request
    // opened nothing.
    QList<QUrl> urls;

public slots:
    // Has to stay a slot under this name: QDesktopServices::setUrlHandler finds it by the string
    // "open" through the meta-object.
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots one by one, and a slot with a _data partner once per row. Each
// test builds a form of its own, so neither text, caret nor query passes from one to the next.
class FindTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheTextAsShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("found");
        // "read me" is a near miss: its space keeps it from being a hit in any of the three rows
        // that use this text.
        const QString names = "/r\n\tReadme\n\tREADME.md\n\t\treadme.txt\n\tread me\n";
        QTest::newRow("case folded") << names << "readme" << false << QStringList{"Readme", "README", "readme"};
        QTest::newRow("case kept") << names << "README" << true << QStringList{"README"};
        QTest::newRow("no hit") << names << "readmes" << false << QStringList{};
        // The mixed name, a full-width A followed by half-width "bc", must match neither query,
        // since folding covers case and not width.
        const QString widths = "/r\n\t\uFF21\uFF22\uFF23\n\tabc\n\t\uFF21bc\n\t\uFF41\uFF42\uFF43\n";
        QTest::newRow("half width finds no full width") << widths << "ABC" << false << QStringList{"abc"};
        QTest::newRow("full width folded, no half width")
            << widths << "\uFF41\uFF42\uFF43" << false << QStringList{"\uFF21\uFF22\uFF23", "\uFF41\uFF42\uFF43"};
        QTest::newRow("Japanese") << "/r\n\t資料\n\t\t資料フォルダ\n\t\tしりょう.txt\n" << "資料" << false
                                  << QStringList{"資料", "資料"};
        // The first name is the same word in half-width katakana. It would be found as well if the
        // search normalised width.
        QTest::newRow("half-width katakana kept apart") << "/r\n\t\uFF76\uFF80\uFF76\uFF85\n\tカタカナ\n"
                                                        << "カタカナ" << false << QStringList{"カタカナ"};
        // U+10400 and U+10428 are the capital and small form of one letter, and U+1D4B3 has no
        // case partner. Each takes two UTF-16 units and four UTF-8 bytes, so a search that handled
        // single units or bytes could miss the pair.
        const QString deseret = "/r\n\t\U00010400bc\n\t\U00010428BC\n\t\U0001D4B3 x\n";
        QTest::newRow("beyond the BMP, folded") << deseret << "\U00010428bc" << false
                                                << QStringList{"\U00010400bc", "\U00010428BC"};
        QTest::newRow("beyond the BMP, case kept") << deseret << "\U00010428BC" << true
                                                   << QStringList{"\U00010428BC"};
        QTest::newRow("beyond the BMP, no case") << deseret << "\U0001D4B3" << false << QStringList{"\U0001D4B3"};
        // Here a hit and its query differ in bytes: the long s folds to "s" but takes two bytes,
        // so the first hit is 5 bytes long for a query of 4. A hit's length therefore has to come
        // from the text, not from the query.
        QTest::newRow("long s and the Kelvin sign") << "/r\n\t\u017Ftop\n\tSTOP\n\t\u212A-1\n\tk-1\n" << "stop"
                                                    << false << QStringList{"\u017Ftop", "STOP"};
        // The Kelvin sign folds to "k" and takes three UTF-8 bytes against one, so this hit is 5
        // bytes long and the query 3.
        QTest::newRow("Kelvin sign") << "/r\n\t\u212A-1\n\tk-1\n" << "K-1" << false
                                     << QStringList{"\u212A-1", "k-1"};
    }

    void findsTheTextAsShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, found);
        TestForm form;
        form.Memo1->setText(text);
        form.finder()->setQuery(query, matchCase);
        // Brings the count to its end within the call; no event loop runs in this test to do it
        // bit by bit.
        form.finder()->finishCount();
        QVERIFY(form.finder()->isComplete());
        QCOMPARE(foundTexts(form), found);
        // The same as QString's own comparison.
        QCOMPARE(foundTexts(form), expectedTexts(text, query, matchCase));
    }

    void stepsAndWraps_data()
    {
        // The three lists run in parallel: counts[i] and notes[i] are what the bar shows after
        // steps[i].
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("steps"); // "n" next, "p" previous
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("notes");
        // With three hits, the fourth step has none left below it and lands on the first again,
        // which is when the note appears.
        QTest::newRow("forward round the end")
            << "file" << QStringList{"n", "n", "n", "n"}
            << QStringList{"3 件中 1 件目", "3 件中 2 件目", "3 件中 3 件目", "3 件中 1 件目"}
            << QStringList{"", "", "", "先頭から検索しました"};
        // From hit 1 the step back goes round to hit 3 and brings the note. The next step, to hit
        // 2, crosses no end and must clear it.
        QTest::newRow("back round the start")
            << "file" << QStringList{"n", "p", "p"}
            << QStringList{"3 件中 1 件目", "3 件中 3 件目", "3 件中 2 件目"}
            << QStringList{"", "末尾から検索しました", ""};
        QTest::newRow("no hit") << "nothing" << QStringList{"n", "p"} << QStringList{"0 件", "0 件"}
                                << QStringList{"見つかりません", "見つかりません"};
    }

    void stepsAndWraps()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, notes);
        TestForm form;
        form.show();
        form.Memo1->setText("/r\n\tFILE1\n\tsub\n\t\tfile2\n\tfile3\n");
        // Steps are taken from the caret, so the top of the text makes the first step land on hit
        // 1.
        setCaret(form, 0);
        FindBar* bar = form.findBar();
        bar->open(query);
        QVERIFY(waitForCount(form));
        for (int i = 0; i < steps.size(); ++i) {
            QTest::keyClick(bar->field, Qt::Key_Return, steps[i] == "p" ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(bar->countLabel->text(), counts[i]);
            QCOMPARE(bar->noteLabel->text(), notes[i]);
            // With no hits there is nothing to select, so the selection is looked at only in the
            // other rows. The comparison ignores case because the first hit reads "FILE".
            if (!counts[i].startsWith("0 "))
                QVERIFY(selected(form).startsWith("file", Qt::CaseInsensitive));
        }
    }

    void followsEditedText_data()
    {
        // from and removed are byte offsets into the text of followsEditedText, where the tab of
        // the first entry is at 3 and its "readme" at 4 to 9. A from of -1 stands for the end of
        // the text.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        // The 13 inserted bytes bring a new hit at 9 and push the four old ones down by 13.
        QTest::newRow("a hit typed above") << 3 << 0 << "\tmore readme\n";
        // Offset 8 lies between "read" and "me", so the first hit turns into "readxme" and drops
        // out.
        QTest::newRow("a hit broken in its middle") << 8 << 0 << "x";
        // Removes the line break at 16 and the tab at 17, so "read" and "me" close up into a hit
        // that was in neither line before.
        QTest::newRow("a hit made by joining") << 16 << 2 << "";
        // Removes bytes 3 to 32 and with them the hits at 4 and 26. The hits at 33 and 43 must
        // move up to 3 and 13.
        QTest::newRow("lines with hits removed") << 3 << 30 << "";
        // Of the two pasted lines only "readME" is a hit; "READ" is a part of one.
        QTest::newRow("text pasted at the end") << -1 << 0 << "\treadME\n\tREAD\n";
    }

    void followsEditedText()
    {
        QFETCH(int, from);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        // Four hits, at bytes 4, 26, 33 and 43. Changing this text shifts the offsets in the data
        // rows.
        const QString text = "/r\n\treadme\n\tread\n\tme\n\tabc readme readme\n\tx.readme\n";
        TestForm form;
        form.Memo1->setText(text);
        form.finder()->setQuery("readme", false);
        form.finder()->finishCount();
        QCOMPARE(foundTexts(form).size(), 4);

        const long length = form.Memo1->SendScintilla(Sci::SCI_GETLENGTH);
        const long at = from < 0 ? length : from;
        // With removed at 0 the selection is empty and the replacement becomes a plain insertion
        // at that place.
        form.Memo1->SendScintilla(Sci::SCI_SETSEL, at, at + removed);
        // As the user types or pastes: an edit in the undo history.
        form.Memo1->replaceSelectedText(inserted);
        QVERIFY(waitForCount(form));
        const QString edited = form.Memo1->text();
        QList<long> positions;
        QCOMPARE(foundTexts(form), expectedTexts(edited, "readme", false, &positions));
        // The texts alone would not show a hit left at its old place, as one "readme" looks like
        // another; the positions do.
        QCOMPARE(foundPositions(form), positions);

        // A single undo must bring back the whole text, removal and insertion together, and the
        // finder has to follow that change like a typed one.
        form.Memo1->undo();
        QVERIFY(waitForCount(form));
        QCOMPARE(form.Memo1->text(), text);
        // expectedTexts appends, so the positions of the edited text have to go first.
        positions.clear();
        QCOMPARE(foundTexts(form), expectedTexts(text, "readme", false, &positions));
        QCOMPARE(foundPositions(form), positions);
    }

    void countsDuringAListing()
    {
#if RAMULET_HAVE_SLOWFS
        if (const std::string why = SlowFs::unavailableReason(); !why.empty())
            QSKIP(why.c_str());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 20 folders with 30 files each give the 600 hits expected at the end; the folder names
        // hold no hit.
        for (int d = 0; d < 20; ++d) {
            const QString sub = dir.filePath(QStringLiteral("sub%1").arg(d));
            QVERIFY(makeDir(sub));
            for (int f = 0; f < 30; ++f)
                QVERIFY(makeFile(sub + QStringLiteral("/readme%1.txt").arg(f)));
        }
        // Listed in name order through a share that holds the last folder's
        // read until release(): the listing runs, for certain, while the
        // count grows.
        SlowFs share(QFile::encodeName(dir.path()).toStdString(), {.hold = {"sub19"}});
        QVERIFY2(share.ok(), share.error().c_str());
        // One small batch per tick: the listing takes many ticks.
        TestForm form(heldBackFeed(256));
        // Natural order puts sub19 last. Compared character by character it would come before
        // sub2, and the held folder would then not be the end of the listing.
        form.options().setOrder(listing::NameOrder::Natural);
        form.show();
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = QFile::decodeName(share.mountPoint().c_str());
        form.Button1Click();
        form.findBar()->open("README");
        // Only once the read of sub19 is known to be held is it certain that the listing cannot
        // finish during the checks below.
        QVERIFY(share.waitUntilHeld(1));
        // The 19 folders ahead of the held one can supply up to 570 hits, so ten arrive without
        // the release.
        QVERIFY(QTest::qWaitFor([&] { return form.finder()->hits().size() >= 10; }, 20000));
        QVERIFY(feed->isRunning());
        QVERIFY(form.finder()->isGrowing());
        QVERIFY(form.findBar()->countLabel->text().endsWith("（増加中）"));

        // The caret put at the end of the last line that has arrived (the
        // user's move: the caret stays there): the next hit is in lines still
        // to come.
        const long end = form.Memo1->SendScintilla(Sci::SCI_GETLENGTH);
        setCaret(form, end - 1);
        share.release();
        // The signal may already have come, and QSignalSpy::wait() answers only to a new one, so
        // the count is looked at first.
        QVERIFY(finished.count() > 0 || finished.wait(60000));
        QVERIFY(waitForCount(form));
        QCOMPARE(form.finder()->hits().size(), std::size_t(600));
        QCOMPARE(foundTexts(form), expectedTexts(form.Memo1->text(), "README", false));
        QVERIFY(!form.findBar()->countLabel->text().contains("増加中"));
        form.findNext();
        // A selection starting at or beyond the old end shows that the step went to a line that
        // arrived after the caret was placed.
        QVERIFY(form.Memo1->SendScintilla(Sci::SCI_GETSELECTIONSTART) >= end);
        QCOMPARE(selected(form).toLower(), QStringLiteral("readme"));
#else
        QSKIP("the FUSE stand-in for a slow share (SlowFs.h) is not part of this build");
#endif
    }

    void aNewListingCountsItsOwnText()
    {
        // The old text has five hits and the listing two, so a count that kept old hits or added
        // to them would not come out at 2.
        QTemporaryDir dir;
        // Listed with the last extension left out: "a.txt", "b.txt".
        QVERIFY(makeFile(dir.filePath("a.txt.bak")));
        QVERIFY(makeFile(dir.filePath("b.txt.bak")));
        TestForm form;
        form.Memo1->setText("txt txt txt txt txt\n");
        form.findBar()->open("txt");
        form.finder()->finishCount();
        QCOMPARE(form.finder()->hits().size(), std::size_t(5));
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path();
        // Asks for the folder through chooseFolder, which folderAnswer answers. Should the form
        // ask about the text put in above, the test form's default answer discards it.
        form.Button1Click();
        QVERIFY(finished.count() > 0 || finished.wait(20000));
        QVERIFY(waitForCount(form));
        QCOMPARE(form.finder()->hits().size(), std::size_t(2));
    }

    void hitsInSightAreMarked()
    {
        TestForm form;
        form.resize(form.width(), form.height());
        form.show();
        QString text = "/r\n";
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("\tline %1 needle\n").arg(i);
        form.Memo1->setText(text);
        form.findBar()->open("needle");
        QVERIFY(waitForCount(form));
        QCOMPARE(form.finder()->hits().size(), std::size_t(2000));
        const auto marked = [&](const TextHit& hit) {
            // Asks Scintilla whether the finder's indicator covers the hit's first byte; zero
            // means no mark there.
            return form.Memo1->SendScintilla(Sci::SCI_INDICATORVALUEAT, ListingFind::kIndicator, hit.position) != 0;
        };
        QVERIFY(marked(form.finder()->hits().front()));
        // Far below the view: marked once it comes into sight.
        const TextHit far = form.finder()->hits()[1500];
        QVERIFY(!marked(far));
        form.Memo1->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 1490UL);
        QTRY_VERIFY(marked(far));
        // Closed, the bar leaves no marks.
        QTest::keyClick(form.findBar()->field, Qt::Key_Escape);
        QVERIFY(form.findBar()->isHidden());
        QVERIFY(!marked(far));
    }

    void findsAsYouType()
    {
        TestForm form;
        form.show();
        form.Memo1->setText("/r\n\tabc\n\tabd\n\tabd2\n");
        // The caret on the third line: typing finds from there, not from the top.
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2L));
        FindBar* bar = form.findBar();
        bar->open(QString());
        QTest::keyClicks(bar->field, "ab");
        QCOMPARE(selected(form), QStringLiteral("ab"));
        QCOMPARE(form.Memo1->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                           form.Memo1->SendScintilla(Sci::SCI_GETSELECTIONSTART)), 2L);
        // The hit grows with the text where it stands.
        QTest::keyClick(bar->field, Qt::Key_D);
        QCOMPARE(selected(form), QStringLiteral("abd"));
        QCOMPARE(form.Memo1->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                           form.Memo1->SendScintilla(Sci::SCI_GETSELECTIONSTART)), 2L);
        // Enter keeps stepping; typing on searches from the hit stepped to.
        QTest::keyClick(bar->field, Qt::Key_Return);
        QCOMPARE(form.Memo1->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                           form.Memo1->SendScintilla(Sci::SCI_GETSELECTIONSTART)), 3L);
        // "abd2" occurs once, on the line just stepped to, so the hit grows in place and the count
        // falls to one.
        QTest::keyClick(bar->field, Qt::Key_2);
        QCOMPARE(selected(form), QStringLiteral("abd2"));
        QCOMPARE(bar->countLabel->text(), QStringLiteral("1 件中 1 件目"));
        // Backspace finds from the same place again; text past every hit
        // says so and leaves the selection.
        QTest::keyClick(bar->field, Qt::Key_Backspace);
        QCOMPARE(selected(form), QStringLiteral("abd"));
        // The query becomes "abdzz", which is nowhere in the text. The note appears and the last
        // good hit stays selected.
        QTest::keyClicks(bar->field, "zz");
        QCOMPARE(bar->noteLabel->text(), QStringLiteral("見つかりません"));
        QCOMPARE(selected(form), QStringLiteral("abd"));
    }

    void aNoteMovesNothingInTheBar()
    {
        TestForm form;
        form.show();
        form.Memo1->setText("/r\n\tfile\n");
        FindBar* bar = form.findBar();
        bar->open("fi");
        // Taken while the bar shows no such note, as the measure for the checks after each kind of
        // note.
        const int fieldWidth = bar->field->width();
        const int nextAt = bar->nextButton->x();
        const int boxAt = bar->matchCaseBox->x();
        QTest::keyClicks(bar->field, "zzz");
        QCOMPARE(bar->noteLabel->text(), QStringLiteral("見つかりません"));
        QCOMPARE(bar->countLabel->text(), QStringLiteral("0 件"));
        QCOMPARE(bar->field->width(), fieldWidth);
        QCOMPARE(bar->nextButton->x(), nextAt);
        QCOMPARE(bar->matchCaseBox->x(), boxAt);
        // Round the end, a longer note.
        bar->field->setText("file");
        QTest::keyClick(bar->field, Qt::Key_Return);
        // The text has a single "file", so a step on from it can only come round to the same hit,
        // which brings the wrap note.
        QTest::keyClick(bar->field, Qt::Key_Return);
        QCOMPARE(bar->noteLabel->text(), QStringLiteral("先頭から検索しました"));
        QCOMPARE(bar->field->width(), fieldWidth);
        QCOMPARE(bar->matchCaseBox->x(), boxAt);
        // The count and the note stay whole at the designed width.
        bar->field->setText("e");
        QTest::keyClick(bar->field, Qt::Key_Return);
        QCOMPARE(bar->countLabel->text(), QStringLiteral("1 件中 1 件目"));
        QCOMPARE(bar->noteLabel->text(), QStringLiteral("先頭から検索しました"));
        // A label narrower than its size hint would cut its text off.
        for (QLabel* label : {bar->countLabel, bar->noteLabel})
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }

    void escapeInTheTextBoxClosesTheBar()
    {
        TestForm form;
        form.show();
        form.Memo1->setText("/r\n\tfile\n");
        FindBar* bar = form.findBar();
        bar->open("file");
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        // Closed, Esc in the box is the box's own again.
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
    }

    void editMenuItems_data()
    {
        // The action column is the object name that findChild looks for, not the visible text.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("find") << "findAction" << "検索…" << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("find next") << "findNextAction" << "次を検索" << QKeySequence(Qt::Key_F3);
        QTest::newRow("find previous") << "findPreviousAction" << "前を検索" << QKeySequence(Qt::SHIFT | Qt::Key_F3);
        QTest::newRow("copy path") << "copyPathAction" << "パスをコピー"
                                   << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
        // The empty key sequence is a check too: this item must have no shortcut.
        QTest::newRow("open folder") << "openFolderAction" << "フォルダーを開く" << QKeySequence();
    }

    void editMenuItems()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        TestForm form;
        auto* item = form.MainMenu1->findChild<QAction*>(action);
        // findChild returns null for an unknown name, and this stops the row before the pointer is
        // used.
        QVERIFY(item);
        QCOMPARE(item->text(), text);
        QCOMPARE(item->shortcut(), key);
        // Being a child of the menu bar does not put an action into a menu, so its place in the
        // edit menu is checked separately.
        QVERIFY(form.MainMenu1->editMenu->actions().contains(item));
    }

    void findOpensWithTheWordAtTheCaretOrTheSelection()
    {
        TestForm form;
        form.show();
        form.Memo1->setText("/r\n\treport_2024.txt\n\tdata\n");
        const QRect designedMemo = form.Memo1->geometry();
        // The name starts at byte 4, so 7 lies inside "report". The word taken includes the
        // underscore and digits but ends at the dot, which gives "report_2024".
        setCaret(form, 7);
        form.MainMenu1->findAction->trigger();
        FindBar* bar = form.findBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->field->text(), QStringLiteral("report_2024"));
        // The whole field is selected, so typing replaces the offered word.
        QCOMPARE(bar->field->selectedText(), QStringLiteral("report_2024"));
        // Over the text box, which keeps its designed place.
        QCOMPARE(form.Memo1->geometry(), designedMemo);
        QVERIFY(designedMemo.contains(bar->geometry()));
        // Clear of the scroll bars.
        const QScrollBar* across = form.Memo1->horizontalScrollBar();
        const QScrollBar* down = form.Memo1->verticalScrollBar();
        // The scroll bars' corners are mapped into the client area because the bar's geometry is
        // compared in those coordinates.
        QVERIFY(bar->geometry().bottom() < across->mapTo(form.ClientArea, QPoint(0, 0)).y());
        QVERIFY(bar->geometry().right() < down->mapTo(form.ClientArea, QPoint(0, 0)).x());

        // Bytes 4 to 10 are "report", a part of the word, so this shows that a selection goes
        // before the word at the caret, and that the open bar takes the new text.
        form.Memo1->SendScintilla(Sci::SCI_SETSEL, 4L, 10L);
        form.MainMenu1->findAction->trigger();
        QCOMPARE(bar->field->text(), QStringLiteral("report"));

        // F3 steps from the caret; Shift+F3 back.
        setCaret(form, 0);
        form.MainMenu1->findNextAction->trigger();
        QCOMPARE(form.Memo1->SendScintilla(Sci::SCI_GETSELECTIONSTART), 4L);
        QCOMPARE(bar->countLabel->text(), QStringLiteral("1 件中 1 件目"));
        // The step back from the only hit goes round to that same hit, which is why the note of
        // the wrap appears.
        form.MainMenu1->findPreviousAction->trigger();
        QCOMPARE(bar->noteLabel->text(), QStringLiteral("末尾から検索しました"));
    }

    void pathAtTheStatusLinesEnd()
    {
        TestForm form;
        form.show();
        auto* label = form.findChild<QLabel*>("StatusPath");
        QVERIFY(label);
        const QString root = "/home/user/projects";
        // The path comes from the indents: from "readme" up through "guides" and "docs" to the
        // root line. "src" stands below the caret's line and has no part in it.
        form.Memo1->setText(root + "\n\tdocs\n\t\tguides\n\t\t\treadme\n\tsrc\n");
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 3L) + 4);
        QTRY_COMPARE(form.wherePath().path, root + "/docs/guides/readme");
        QCOMPARE(form.wherePath().folder, root + "/docs/guides");
        QCOMPARE(form.shownWherePath(), form.wherePath().path);
        // The label ends where the status line's text area ends, less the same indent that the
        // line keeps for its own text.
        QCOMPARE(label->geometry().right(), form.findChild<QLabel*>("StatusLine")->contentsRect().right()
                                                - form.findChild<QLabel*>("StatusLine")->indent());
        QVERIFY(form.MainMenu1->copyPathAction->isEnabled());
        QVERIFY(form.MainMenu1->openFolderAction->isEnabled());

        // Too long for the line: shortened in the middle, its start and the
        // name kept.
        const QString longRoot = "/home/user/" + QString(150, u'x') + "/projects";
        form.Memo1->setText(longRoot + "\n\tdocs\n\t\tguides\n\t\t\treadme\n\tsrc\n");
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 3L) + 4);
        QTRY_COMPARE(form.wherePath().path, longRoot + "/docs/guides/readme");
        QVERIFY(form.shownWherePath() != form.wherePath().path);
        QVERIFY(form.shownWherePath().startsWith("/home"));
        QVERIFY(form.shownWherePath().endsWith("readme"));
        QVERIFY(form.shownWherePath().contains(u'…'));

        // A line without indent (not the root) says nothing.
        form.Memo1->append("loose\n");
        // Two bytes back from the end is inside "loose"; the end itself would be the empty line
        // after the last break.
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_GETLENGTH) - 2);
        QTRY_VERIFY(form.wherePath().isEmpty());
        QVERIFY(label->isHidden());
        QVERIFY(!form.MainMenu1->copyPathAction->isEnabled());
        QVERIFY(!form.MainMenu1->openFolderAction->isEnabled());
    }

    // A real listing in each indent and with what lines may show besides
    // the name: the path of the deepest file is the file's own.
    void pathOfAListedFile_data()
    {
        // The columns are read independently: tree lines appear with tabs as well as with spaces,
        // and decorated turns on marks, counts, both columns and the summary together.
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<bool>("tree");
        QTest::addColumn<bool>("decorated");
        QTest::newRow("tabs") << true << false << false;
        QTest::newRow("spaces") << false << false << false;
        QTest::newRow("tree lines") << true << true << false;
        QTest::newRow("tree lines, marks, counts, columns") << false << true << true;
    }

    void pathOfAListedFile()
    {
        QFETCH(bool, tabs);
        QFETCH(bool, tree);
        QFETCH(bool, decorated);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The space in "a b" checks that a folder name is not cut at a blank when the path is put
        // together.
        QVERIFY(makeDir(dir.filePath("a b/c")));
        QVERIFY(makeFile(dir.filePath("a b/first.txt")));
        QVERIFY(makeFile(dir.filePath("a b/c/deep.tar.gz")));
        QVERIFY(makeFile(dir.filePath("z.txt")));
        TestForm form;
        form.show();
        form.options().setIndent(tabs ? listing::IndentStyle::Tab : listing::IndentStyle::Spaces);
        form.options().setSpacesText("2");
        form.options().setTreeLines(tree);
        form.options().setMarkFolders(decorated);
        form.options().setCounts(decorated);
        form.options().setSizeColumn(decorated ? listing::SizeColumn::Short : listing::SizeColumn::None);
        form.options().setDateColumn(decorated);
        form.options().setSummary(decorated);
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir.path();
        form.Button1Click();
        QVERIFY(finished.count() > 0 || finished.wait(20000));
        const QStringList lines = form.Memo1->text().split(u'\n');
        // The listing leaves out the last extension, so the file shows as "deep.tar". The leading
        // \W* takes in indent, tree lines and marks, and the trailing .* leaves room for the
        // columns, because indexOf wants the whole line to match.
        const qsizetype deep = lines.indexOf(QRegularExpression("^\\W*deep\\.tar\\b.*"));
        // -1 means the line was not found and 0 would be the root line.
        QVERIFY2(deep > 0, qPrintable(form.Memo1->text()));
        // The end of the line lies behind any size and date column, so the path must not depend on
        // the caret standing in the name.
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(deep)));
        // The file's real name, its extension included.
        QTRY_COMPARE(form.wherePath().path, dir.filePath("a b/c/deep.tar.gz"));
        QCOMPARE(form.wherePath().folder, dir.filePath("a b/c"));
        // The summary line stands in no tree.
        if (decorated) {
            // The text ends with a line break, so the last piece of the split is empty and the
            // summary is the one before it.
            setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(lines.size() - 2)));
            QTRY_VERIFY(form.wherePath().isEmpty());
        }
    }

    void copyPathAndOpenFolder()
    {
        QTemporaryDir dir;
        QVERIFY(makeDir(dir.filePath("sub")));
        QVERIFY(makeFile(dir.filePath("sub/inner.txt")));
        TestForm form;
        form.show();
        // This text was put in by hand, not listed, so the path is made of the names as they read:
        // "sub/inner", without the ".txt" the file has on disk.
        form.Memo1->setText(dir.path() + "\n\tsub\n\t\tinner\n");
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2L) + 3);
        QTRY_VERIFY(form.MainMenu1->copyPathAction->isEnabled());
        form.MainMenu1->copyPathAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), dir.filePath("sub/inner"));

        // The desktop's handler gets the folder; here it is the test.
        UrlCatcher catcher;
        // Set only around the trigger and taken back right after, so the handler does not outlast
        // the catcher, a local of this test.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        form.MainMenu1->openFolderAction->trigger();
        QDesktopServices::unsetUrlHandler("file");
        // The caret is on a file, yet the folder holding it is what opens.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("sub"))});

        // The root line opens the listed folder itself.
        setCaret(form, 1);
        QTRY_COMPARE(form.wherePath().path, dir.path());
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        form.MainMenu1->openFolderAction->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.last(), QUrl::fromLocalFile(dir.path()));

        // A folder gone since the listing is said so, and nothing opens.
        QVERIFY(QDir(dir.filePath("sub")).removeRecursively());
        setCaret(form, form.Memo1->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2L) + 3);
        QTRY_COMPARE(form.wherePath().folder, dir.filePath("sub"));
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        // The message box is modal and would hold the trigger until someone closed it, so it is
        // answered from a timer.
        const ShownBox box = answerMessageBox([&] { form.MainMenu1->openFolderAction->trigger(); });
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(box.shown);
        QVERIFY(box.text.contains(QDir::toNativeSeparators(dir.filePath("sub"))));
        // Still the two requests from before; the failed one added none.
        QCOMPARE(catcher.urls.size(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below, after the definition.
RAMULET_WINDOW_TEST_MAIN(FindTest, noPreparation)
#include "tst_find.moc"
