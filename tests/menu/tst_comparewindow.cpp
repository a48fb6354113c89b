// ファイル > 比較… on the real window: a saved JSON listing compared with its
// folder as it is now, the changes in the text box and the counts on the
// status line, for the same before/after trees as the command line's test.

#include "ComparePairs.h"
#include "ListingJob.h"
#include "StatusLine.h"
#include "TestForm.h"
#include "WindowTest.h"

#include <QAction>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <ctime>
#include <cstdlib>

using namespace comparepairs;

namespace {

// What ramulet-print --format=json --size --date writes, from the engine.
bool saveListing(const std::string& root, const std::string& path)
{
    listing::ListingOptions options;
    options.size = listing::SizeColumn::Bytes;
    options.date = true;
    listing::ListingJob job(listing::ListingRequest{root, options, listing::ListingFormat::Json});
    std::string text;
    listing::Batch batch;
    while (!job.done()) {
        if (job.waitForBatch(batch, std::chrono::milliseconds(100)))
            text += batch.text;
    }
    return makeFile(path, QByteArray::fromStdString(text));
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changes_data();
    void changes();
    void brokenListingIsRefused();
};

void CompareWindowTest::initTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
}

void CompareWindowTest::changes_data()
{
    addChangeRows();
}

void CompareWindowTest::changes()
{
    QFETCH(int, pair);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, errors);
    if (!errors.isEmpty() && ::geteuid() == 0)
        QSKIP("root reads every folder (the command line's test covers it as another user)");
    OpenTree t;
    QVERIFY(pairs()[pair].before(t));
    QVERIFY(saveListing(t.root, t.beside("old.json")));
    QVERIFY(pairs()[pair].after(t));

    TestForm form;
    form.show();
    form.compareAnswer = QString::fromStdString(t.beside("old.json"));
    auto* status = form.findChild<StatusLine*>("StatusLine");
    auto* memo = form.findChild<QsciScintilla*>("Memo1");
    QVERIFY(status && memo);
    const ShownBox box = answerMessageBox([&] {
        form.findChild<QAction*>("compareAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(status->wholeText().contains("比較しました"), 20000);
        if (!errors.isEmpty())
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    });
    QCOMPARE(form.compareAsks, 1);
    QCOMPARE(memo->text(), QString::fromUtf8(expected));
    // The comparison is no edit: there is nothing to undo, as after a
    // listing (its pieces go in outside the undo history).
    QCOMPARE(memo->SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0L);
    const QByteArray totals = expected.split('\n').value(expected.count('\n') - 1);
    QVERIFY2(status->wholeText().contains("比較しました: " + QString::fromUtf8(totals)),
             qPrintable(status->wholeText()));
    QCOMPARE(box.shown, !errors.isEmpty());
    if (box.shown)
        QVERIFY2(box.text.contains(QString::fromUtf8(errors).trimmed()), qPrintable(box.text));
    // A change's line names its entry relative to the compared folder: its
    // path is the folder's and that; the totals name no entry, and there
    // パスをコピー is disabled.
    const QStringList lines = memo->text().split(u'\n');
    const QString root = QString::fromStdString(t.root);
    for (qsizetype line = 0; line + 1 < lines.size(); ++line) {
        memo->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, long(line));
        QTest::qWait(10); // for the caret's report, which updates the path
        const bool totals = line + 2 == lines.size();
        QString named = lines[line].mid(2).section(u'\t', 0, 0);
        if (named.contains(QStringLiteral("/ (")))
            named = named.section(QStringLiteral(" ("), 0, 0);
        if (named.endsWith(u'/'))
            named.chop(1);
        const QString expected = totals ? QString() : root + "/" + named;
        // (A name that is not UTF-8 shows U+FFFD; its path keeps its bytes.)
        if (!named.contains(QChar(0xFFFD)))
            QCOMPARE(form.wherePath().path, expected);
        QCOMPARE(form.wherePath().isEmpty(), totals);
        QCOMPARE(form.findChild<QAction*>("copyPathAction")->isEnabled(), !totals);
    }
    ::chmod(t.at("locked").c_str(), 0755);
}

// A broken listing is refused with its place, and the text stays.
void CompareWindowTest::brokenListingIsRefused()
{
    OpenTree t;
    QVERIFY(makeFile(t.beside("cut.json"), R"({"name":"/x","kind":"folder","children":[{"name")"));
    TestForm form;
    form.show();
    auto* memo = form.findChild<QsciScintilla*>("Memo1");
    memo->setText("kept");
    form.compareAnswer = QString::fromStdString(t.beside("cut.json"));
    const ShownBox box = answerMessageBox([&] { form.findChild<QAction*>("compareAction")->trigger(); });
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains("cut.json: 1 行 49 列: JSON が途中で終わっています"), qPrintable(box.text));
    QCOMPARE(memo->text(), QString("kept"));
}

RAMULET_WINDOW_TEST_MAIN(CompareWindowTest, noPreparation)
#include "tst_comparewindow.moc"
