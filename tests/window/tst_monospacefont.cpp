// 表示 > 等幅フォント: in the monospace family every Latin letter, digit and
// tree-line piece takes one cell and every kana and kanji two, so that the
// tree lines of a listing with Japanese names stand on one grid and its
// bars join from line to line, while the size and date columns line up as
// in the designed font. The setting lasts; where the family is missing the
// box keeps its designed font without a word and the item says why it is
// greyed out (the run window_monospacefont_missing hides the family).

#include "WindowTest.h"

#include "ColumnTabStops.h"
#include "FixtureTree.h"
#include "ListingFeed.h"
#include "ListingMemo.h"
#include "MainMenu.h"
#include "MonospaceFont.h"
#include "TestForm.h"
#include "WindowSettings.h"

#include <QAction>
#include <QFontInfo>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Sci = QsciScintillaBase;

// Japanese names in folders two deep, the last folder with children of its
// own (where the designed font starts them off the grid).
bool makeTree(const QString& root)
{
    for (const char* name : {"資料/見積書.pdf", "資料/readme.txt", "資料/写真/夏の海.jpg", "資料/写真/IMG_0001.JPG",
                             "notes.txt", "最後のフォルダー/深い/ファイル.txt", "最後のフォルダー/a.txt"}) {
        const QString path = root + "/" + QString::fromUtf8(name);
        if (!makeDir(path.left(path.lastIndexOf(u'/'))) || !makeFile(path, "x"))
            return false;
    }
    return true;
}

QString lineText(const ListingMemo* box, long line)
{
    const long from = box->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long to = box->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    QByteArray text(to - from + 1, '\0');
    box->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, text.data());
    text.chop(1);
    return QString::fromUtf8(text);
}

// Cells a character takes on the grid: two for kana, kanji and full-width
// forms, one for the rest the listing writes.
int cellsOf(char32_t c)
{
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF60) ? 2 : 1;
}

bool isBar(char32_t c)
{
    return c == U'│' || c == U'├' || c == U'└';
}

} // namespace

class MonospaceFontTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Lists the fixture with tree lines and both columns.
    bool list(TestForm& form)
    {
        form.show();
        form.options().setTreeLines(true);
        form.options().setSizeColumn(listing::SizeColumn::Bytes);
        form.options().setDateColumn(true);
        auto* feed = form.findChild<ListingFeed*>();
        QSignalSpy finished(feed, &ListingFeed::finished);
        form.folderAnswer = dir_.path();
        form.Button1Click();
        if (!(finished.count() > 0 || finished.wait(20000)))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    void saveScreenshot(TestForm& form, const QString& name)
    {
        const QString shots = qEnvironmentVariable("RAMULET_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(form.grab().save(shots + "/ramulet-" + name + ".png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(makeTree(dir_.path()));
    }

    // Every character of every line (its tree lines and its name) starts
    // where the grid puts it, the cells after the name start at one x in
    // every line, and the bars of lines one below the other join: no
    // background pixel between them.
    void treeLinesJoinOnTheGrid()
    {
        if (monospaceFamily().isEmpty())
            QSKIP("the monospace family is not installed (scripts/install-deps.sh installs it)");
        TestForm form;
        QVERIFY(list(form));
        saveScreenshot(form, "tree-designed-font");
        QVERIFY(!form.Memo1->isMonospace());
        form.MainMenu1->monospaceAction->trigger();
        QVERIFY(form.Memo1->isMonospace());
        QVERIFY(form.MainMenu1->monospaceAction->isChecked());
        QCoreApplication::processEvents();
        saveScreenshot(form, "tree-monospace-font");

        ListingMemo* box = form.Memo1;
        const long cell = box->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, "a");
        QCOMPARE(box->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, "あ"), 2 * cell);
        const long lines = box->SendScintilla(Sci::SCI_GETLINECOUNT);
        QList<long> sizeAt, dateAt;
        // Per line: the characters of its tree lines by cell.
        QList<QMap<int, char32_t>> bars;
        int depth2 = 0;
        for (long line = 0; line < lines; ++line) {
            const QString text = lineText(box, line);
            const long start = box->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
            const long x0 = box->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start);
            QMap<int, char32_t> lineBars;
            int cells = 0;
            long byte = 0;
            const QList<uint> chars = text.toUcs4();
            int tabs = 0;
            for (const uint c : chars) {
                const long x = box->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start + byte);
                if (c == u'\t') {
                    // The cells after the name.
                    (tabs++ == 0 ? sizeAt : dateAt) << box->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL,
                                                                          start + byte + 1);
                } else if (tabs == 0) {
                    QVERIFY2(x == x0 + cells * cell,
                             qPrintable(QStringLiteral("line %1 %2: cell %3 at %4").arg(line).arg(text).arg(cells).arg(x)));
                    if (isBar(c))
                        lineBars.insert(cells, c);
                    cells += cellsOf(c);
                }
                byte += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8().size();
            }
            // A child two folders down: its bar stands under its folder's
            // branch, its branch under its folder's name.
            if (lineBars.contains(0) && lineBars.contains(4)) {
                QVERIFY(bars.back().contains(0));
                ++depth2;
            }
            bars << lineBars;
        }
        QVERIFY(depth2 >= 3);
        QCOMPARE(sizeAt.size(), 11);
        QCOMPARE(dateAt.size(), 11);
        QVERIFY(std::all_of(sizeAt.begin(), sizeAt.end(), [&](long x) { return x == sizeAt.front(); }));
        QVERIFY(std::all_of(dateAt.begin(), dateAt.end(), [&](long x) { return x == dateAt.front(); }));

        // The bars drawn: a bar of one line and the bar below it meet.
        const QImage shot = box->viewport()->grab().toImage();
        const long height = box->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL);
        const QColor background = shot.pixelColor(shot.width() - 30, 2);
        const auto dark = [&](int x, int y) {
            return std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 100;
        };
        int joined = 0;
        for (long line = 0; line + 1 < lines; ++line) {
            for (auto it = bars[line].begin(); it != bars[line].end(); ++it) {
                if (it.value() == U'└' || !bars[line + 1].contains(it.key()))
                    continue;
                const long start = box->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
                const int x0 = int(box->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start)) + it.key() * int(cell);
                const int top = int(box->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start));
                // The bar's stroke: the darkest column of its cell halfway down.
                int stroke = x0;
                for (int x = x0; x < x0 + cell; ++x) {
                    if (shot.pixelColor(x, top + int(height) / 2).lightness()
                        < shot.pixelColor(stroke, top + int(height) / 2).lightness())
                        stroke = x;
                }
                for (int y = top + int(height) / 2; y < top + int(height) + int(height) / 2; ++y)
                    QVERIFY2(dark(stroke, y), qPrintable(QStringLiteral("line %1 cell %2: gap at y %3").arg(line).arg(it.key()).arg(y - top)));
                ++joined;
            }
        }
        QVERIFY(joined >= 4);

        // Off again: the designed font, its stops made anew.
        form.MainMenu1->monospaceAction->trigger();
        QVERIFY(!form.Memo1->isMonospace());
        QCOMPARE(box->SendScintilla(Sci::SCI_GETEXTRAASCENT) + box->SendScintilla(Sci::SCI_GETEXTRADESCENT), 0L);
    }

    // The wish lasts from one run to the next.
    void settingLasts()
    {
        if (monospaceFamily().isEmpty())
            QSKIP("the monospace family is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("ramulet.ini");
        {
            TestForm form;
            QVERIFY(!form.monospaceFont());
            form.MainMenu1->monospaceAction->trigger();
            QSettings settings(file, QSettings::IniFormat);
            storeWindowSettings(form, settings);
        }
        TestForm form;
        QSettings settings(file, QSettings::IniFormat);
        restoreWindowSettings(form, settings);
        QVERIFY(form.monospaceFont());
        QVERIFY(form.Memo1->isMonospace());
        QVERIFY(form.MainMenu1->monospaceAction->isChecked());
        char used[256] = {};
        form.Memo1->SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, used);
        QCOMPARE(QString::fromUtf8(used), monospaceFamily());
    }

    // Without the family (the run with it hidden): the wish kept in the
    // settings leaves the designed font, asks nothing, and stays kept; the
    // item is off and greyed out and says that the font is missing.
    void missingFamilyKeepsTheDesignedFont()
    {
        if (!monospaceFamily().isEmpty())
            QSKIP("the monospace family is installed: window_monospacefont_missing runs without it");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("ramulet.ini");
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/monospaceFont"), true);
        }
        TestForm form;
        {
            QSettings settings(file, QSettings::IniFormat);
            restoreWindowSettings(form, settings);
        }
        const ShownBox box = answerMessageBox([&] {
            QVERIFY(list(form));
        });
        QVERIFY(!box.shown);
        QVERIFY(form.monospaceFont());
        QVERIFY(!form.Memo1->isMonospace());
        QAction* item = form.MainMenu1->monospaceAction;
        QVERIFY(!item->isEnabled());
        QVERIFY(!item->isChecked());
        QCOMPARE(item->text(), QStringLiteral("等幅フォント（D2Coding がありません）"));
        char used[256] = {};
        form.Memo1->SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, used);
        QCOMPARE(QString::fromUtf8(used), QFontInfo(form.Memo1->font()).family());
        QCOMPARE(form.Memo1->SendScintilla(Sci::SCI_GETEXTRADESCENT), 0L);
        {
            QSettings settings(file, QSettings::IniFormat);
            storeWindowSettings(form, settings);
        }
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("window/monospaceFont")).toString(), QStringLiteral("true"));
    }
};

RAMULET_WINDOW_TEST_MAIN(MonospaceFontTest, noPreparation)
#include "tst_monospacefont.moc"
