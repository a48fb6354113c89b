// Settings that last: the option row, the listing options, the last folder
// and save path, and the window's place and size come back in the next run;
// a missing, unreadable or corrupt settings file gives the defaults without
// a word; a window left off every screen comes back on one. Every test uses
// a settings file of its own in a temporary folder.

#include "MenuTest.h"

#include "MainMenu.h"
#include "SkyStyle.h"
#include "SpinEdit.h"
#include "TestForm.h"
#include "WindowOptions.h"
#include "WindowSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Handed to RAMULET_WINDOW_TEST_MAIN at the end of the file, so that the forms in these tests wear
// the Sky style.
void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// The state a fresh window starts in, as stored.
QMap<QString, QVariant> storedState(const TForm1& form, const QString& file)
{
    {
        // The inner block ends the writing QSettings before the file is opened again; its
        // destructor writes out what is still pending.
        QSettings settings(file, QSettings::IniFormat);
        storeWindowSettings(form, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QMap<QString, QVariant> state;
    for (const QString& key : settings.allKeys()) {
        // Place and size are left out, so that two forms compare equal by their options alone,
        // wherever each of them stands.
        if (!key.startsWith(QLatin1String("window/")))
            state.insert(key, settings.value(key));
    }
    return state;
}

} // namespace

// Most tests play two runs of the program: one form or options object is stored to an ini file,
// then a second, new one is restored from it and compared. In these tests a form is restored
// before it is shown, so the first show already uses the stored place.
class WindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void userSettingsLiveInTheConfigFolder()
    {
        // The test's environment points XDG_CONFIG_HOME into the build tree.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // With the variable unset, the path expected below would shrink to "/Ramulet/ramulet.ini"
        // and the failure would be harder to read.
        QVERIFY(!config.isEmpty());
        const auto settings = openUserSettings();
        QCOMPARE(settings->format(), QSettings::IniFormat);
        QCOMPARE(settings->fileName(), config + "/Ramulet/ramulet.ini");
    }

    // Values are set away from what a new form has: RadioButton2 instead of RadioButton1, "-"
    // instead of "4", CheckBox1 off, DirOnly on. A value lost on the way would come back as its
    // default and fail its check.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/ramulet.ini";
        // Declared outside the block because it must outlive the first form; it is compared with
        // the second form's place at the end.
        QRect frame;
        {
            TestForm form;
            form.RadioButton2->setChecked(true);
            // A lone minus is no number, so this passes only if the field's text is kept as typed
            // and not turned into a number.
            form.SpinEdit1->setText(QStringLiteral("-"));
            form.CheckBox1->setChecked(false);
            form.DirOnly->setChecked(true);
            form.MainMenu1->nameOrderAction->trigger();
            form.options().setExcludeLine(QStringLiteral(".git;node_modules;*.tmp;日本語*"));
            form.options().setMaxDepth(3);
            form.options().setIncludeLine(QStringLiteral("*.txt;資料*"));
            // trigger() acts as the user's click does, so the options are set by way of the menu.
            // The second form is checked on both sides: the option values and the check marks of
            // the same actions.
            for (QAction* item : {form.MainMenu1->markFoldersAction, form.MainMenu1->treeLinesAction,
                                  form.MainMenu1->shortSizeAction, form.MainMenu1->dateAction,
                                  form.MainMenu1->countsAction, form.MainMenu1->summaryAction,
                                  form.MainMenu1->oneFileSystemAction, form.MainMenu1->linksOnceAction, form.MainMenu1->noHiddenAction,
                                  form.MainMenu1->gitignoreAction, form.MainMenu1->diskTotalsAction})
                item->trigger();
            // The negation gives a value other than the default, whichever way the constant is
            // set.
            form.options().setIgnoreCase(!listing::kIgnoreCaseByDefault);
            form.options().setLastFolder(dir.path());
            form.SaveDialog1.FileName = dir.path() + "/一覧.txt";
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Within the test's screen (800 wide), where it comes back as kept.
            form.resize(740, 560);
            const QRect screen = form.screen()->availableGeometry();
            form.move(screen.topLeft() + QPoint(40, 30));
            // The window system moves and resizes in its own time, so the test waits for both to
            // arrive before it stores them.
            QTRY_COMPARE(form.pos(), screen.topLeft() + QPoint(40, 30));
            QTRY_COMPARE(form.size(), QSize(740, 560));
            // pos() counts the window's frame and size() does not. The check at the end builds its
            // rectangle in the same way, so the two can be compared.
            frame = QRect(form.pos(), form.size());
            QSettings settings(file, QSettings::IniFormat);
            storeWindowSettings(form, settings);
            QCOMPARE(settings.status(), QSettings::NoError);
        }

        TestForm form;
        QSettings settings(file, QSettings::IniFormat);
        restoreWindowSettings(form, settings);
        QVERIFY(form.RadioButton2->isChecked());
        QVERIFY(!form.RadioButton1->isChecked());
        QCOMPARE(form.SpinEdit1->text(), QStringLiteral("-"));
        QVERIFY(!form.CheckBox1->isChecked());
        QVERIFY(form.DirOnly->isChecked());
        QCOMPARE(form.options().order(), listing::NameOrder::Natural);
        QVERIFY(form.MainMenu1->nameOrderAction->isChecked());
        QCOMPARE(form.options().excludeLine(), QStringLiteral(".git;node_modules;*.tmp;日本語*"));
        QCOMPARE(form.options().maxDepth(), 3u);
        QCOMPARE(form.options().includeLine(), QStringLiteral("*.txt;資料*"));
        const listing::ListingOptions& lines = form.options().listingOptions();
        QVERIFY(lines.markFolders && lines.treeLines && lines.date && lines.counts && lines.summary);
        QVERIFY(lines.oneFileSystem);
        QCOMPARE(lines.links, listing::LinkMode::Once);
        QVERIFY(lines.noHidden && lines.gitignore);
        QCOMPARE(lines.ignoreCase, !listing::kIgnoreCaseByDefault);
        QCOMPARE(lines.size, listing::SizeColumn::Short);
        QCOMPARE(lines.folderTotals, listing::FolderTotals::Disk);
        for (QAction* item : {form.MainMenu1->markFoldersAction, form.MainMenu1->treeLinesAction,
                              form.MainMenu1->shortSizeAction, form.MainMenu1->dateAction,
                              form.MainMenu1->countsAction, form.MainMenu1->summaryAction,
                              form.MainMenu1->oneFileSystemAction, form.MainMenu1->linksOnceAction, form.MainMenu1->noHiddenAction,
                              form.MainMenu1->gitignoreAction, form.MainMenu1->diskTotalsAction})
            QVERIFY(item->isChecked());
        QCOMPARE(form.options().lastFolder(), dir.path());
        QCOMPARE(form.SaveDialog1.FileName, dir.path() + "/一覧.txt");
        // The folder chooser and the save dialog start from them.
        form.folderAnswer.clear();
        form.Button1->click();
        // No folder is answered; what counts is the start folder that the click leaves in
        // folderOffered. The save dialog is checked in the same way below.
        QCOMPARE(form.folderOffered, dir.path());
        form.saveAnswer.clear();
        form.Button3->click();
        QCOMPARE(form.saveOffered, dir.path() + "/一覧.txt");

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(QRect(form.pos(), form.size()), frame);
    }

    // The order, folders first, the file limit and the date's form last
    // between runs, each value as it was set.
    void orderAndLimitsLast_data()
    {
        // The enums travel through the table as int, so the columns need only built-in types; the
        // test casts them back before it sets them.
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("foldersFirst");
        QTest::addColumn<uint>("fileLimit");
        QTest::addColumn<int>("timeStyle");
        using listing::NameOrder;
        using listing::TimeStyle;
        // Over the three rows both flags occur as true and as false, and each row has its own
        // order, limit and time style. A value stuck at one setting therefore fails in at least
        // one row.
        QTest::newRow("by size, reversed") << int(NameOrder::Size) << true << false << 0u << int(TimeStyle::Minute);
        QTest::newRow("by date, folders first, limit 1,000")
            << int(NameOrder::Date) << false << true << 1000u << int(TimeStyle::Second);
        QTest::newRow("by name, ISO dates") << int(NameOrder::Natural) << true << true << 1u << int(TimeStyle::Iso);
    }

    // No form is needed here: storeWindowOptions and restoreWindowOptions work on a WindowOptions
    // object alone.
    void orderAndLimitsLast()
    {
        QFETCH(int, order);
        QFETCH(bool, reverse);
        QFETCH(bool, foldersFirst);
        QFETCH(uint, fileLimit);
        QFETCH(int, timeStyle);
        QTemporaryDir dir;
        const QString file = dir.path() + "/ramulet.ini";
        {
            WindowOptions options;
            options.setOrder(listing::NameOrder(order));
            options.setReverse(reverse);
            options.setFoldersFirst(foldersFirst);
            options.setFileLimit(fileLimit);
            options.setTimeStyle(listing::TimeStyle(timeStyle));
            QSettings settings(file, QSettings::IniFormat);
            storeWindowOptions(options, settings);
        }
        WindowOptions options;
        QSettings settings(file, QSettings::IniFormat);
        restoreWindowOptions(options, settings);
        QCOMPARE(int(options.order()), order);
        QCOMPARE(options.reverse(), reverse);
        QCOMPARE(options.foldersFirst(), foldersFirst);
        QCOMPARE(options.fileLimit(), fileLimit);
        QCOMPARE(int(options.timeStyle()), timeStyle);
    }

    // A new form's state goes to a.ini, from there into a second form, and from that to b.ini;
    // both listings must be equal. The widget checks after it name the defaults themselves, since
    // equality alone would hold for other defaults too.
    void defaultsStoredComeBackAsDefaults()
    {
        QTemporaryDir dir;
        TForm1 fresh;
        const QMap<QString, QVariant> before = storedState(fresh, dir.path() + "/a.ini");
        TForm1 form;
        QSettings settings(dir.path() + "/a.ini", QSettings::IniFormat);
        restoreWindowSettings(form, settings);
        QCOMPARE(storedState(form, dir.path() + "/b.ini"), before);
        QVERIFY(form.RadioButton1->isChecked());
        QCOMPARE(form.SpinEdit1->text(), QStringLiteral("4"));
        QVERIFY(form.CheckBox1->isChecked());
        QVERIFY(!form.DirOnly->isChecked());
    }

    void unusableFilesGiveTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        // Empty content means that the test creates no file at all.
        QTest::newRow("missing") << QByteArray() << true;
        // The length must be given because the data holds zero bytes. Without it the array would
        // end at the first byte, come out empty and repeat the "missing" row.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01\x02=\x80\n\x00[[[", 13) << true;
        // The ini syntax is sound here and only the values are wrong. Near misses such as
        // treeLines=1 and summary=TRUE are also expected to give the default.
        QTest::newRow("wrong types and ranges")
            << QByteArray("[options]\ntab=maybe\nspaces=@Size(1 2)\nstripExtensions=2\nfoldersOnly=\n"
                          "[listing]\norder=random\nmaxDepth=-4\nexcludes=@Point(1 2)\nlinks=always\nreverse=2\nfoldersFirst=\n"
                          "fileLimit=-1\n"
                          "[lines]\nmarkFolders=yes\ntreeLines=1\nsize=huge\ndate=@Point(1 2)\ncounts=\n"
                          "summary=TRUE\ntimeStyle=hours\n"
                          "[paths]\nlastFolder=@ByteArray(\\xff)\n"
                          "[window]\npos=@Point(abc)\nsize=@Size(-5 100000000)\n")
            << true;
        // The content is well formed, so it is the file's permissions alone that keep it from
        // being used.
        QTest::newRow("unreadable") << QByteArray("[options]\ntab=false\n") << false;
    }

    void unusableFilesGiveTheDefaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString file = dir.path() + "/ramulet.ini";
        if (!content.isEmpty()) {
            QVERIFY(makeFile(file, content));
            if (!readable) {
                QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
                QFile probe(file);
                // Some users, such as root, may read a file whatever its permissions say. The row
                // would then test nothing, so it is skipped.
                if (probe.open(QIODevice::ReadOnly))
                    QSKIP("running with the rights to read any file");
            }
        }
        TForm1 fresh;
        TForm1 form;
        QSettings settings(file, QSettings::IniFormat);
        // The restore runs inside answerMessageBox, so that a message box it opened would be
        // noticed.
        const ShownBox box = answerMessageBox([&] { restoreWindowSettings(form, settings); });
        QVERIFY(!box.shown);
        // The reference form never sees the bad file. Each state is dumped to a file of its own,
        // so neither dump picks up keys from the other.
        QCOMPARE(storedState(form, dir.path() + "/b.ini"), storedState(fresh, dir.path() + "/c.ini"));
        // It is placed as on a first start: centred when shown.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The row with wrong values asks for a size of -5 by 100000000; this shows that it was not
        // used.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));

        // What this run leaves is read by the next one.
        if (!readable)
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        form.DirOnly->setChecked(true);
        form.options().setMaxDepth(5);
        form.options().setSizeColumn(listing::SizeColumn::Bytes);
        // This is the same QSettings object that met the unusable file, so a failed read must not
        // stop a later write.
        storeWindowSettings(form, settings);
        TForm1 next;
        // The first QSettings is still alive here. Objects on the same file within one process see
        // each other's changes at once, so no block is needed to end it first.
        QSettings again(file, QSettings::IniFormat);
        restoreWindowSettings(next, again);
        QVERIFY(next.DirOnly->isChecked());
        QCOMPARE(next.options().maxDepth(), 5u);
        QCOMPARE(next.options().sizeColumn(), listing::SizeColumn::Bytes);
    }

    void onScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        const QRect a(0, 0, 1920, 1080);
        QTest::newRow("on the screen") << QRect(100, 100, 737, 556) << QRect(100, 100, 737, 556);
        // Of the 737 columns, 1920 - 1700 = 220 lie on the first screen and 517 on the second. The
        // window moves to x = 1920 and keeps y = 100.
        QTest::newRow("across two screens: onto the one showing most of it")
            << QRect(1700, 100, 737, 556) << QRect(1920, 100, 737, 556);
        // The first screen shows 420 x 380 of it and the second 317 x 324, so the first one wins.
        // The window is pushed back to 1920 - 737 = 1183 and 1080 - 556 = 524.
        QTest::newRow("past the right and bottom edges: moved onto the screen")
            << QRect(1500, 700, 737, 556) << QRect(1920 - 737, 1080 - 556, 737, 556);
        // All of its visible part is on the second screen, 1280 x 1024, so it takes that screen's
        // size and corner.
        QTest::newRow("larger than the screen it lands on: shrunk to it")
            << QRect(2100, 10, 1600, 1200) << QRect(1920, 0, 1280, 1024);
        QTest::newRow("on the second screen") << QRect(2000, 50, 737, 556) << QRect(2000, 50, 737, 556);
        // The screens end at x = 1920 + 1280 = 3200, so nothing of it shows. It is centred on the
        // first screen, at 591,262.
        QTest::newRow("where a screen was unplugged")
            << QRect(4000, 100, 737, 556) << QRect((1920 - 737) / 2, (1080 - 556) / 2, 737, 556);
        // The lower 256 rows would still show, but a window cannot be dragged without its title
        // bar, so it counts as lost and is centred.
        QTest::newRow("title bar above every screen")
            << QRect(100, -300, 737, 556) << QRect((1920 - 737) / 2, (1080 - 556) / 2, 737, 556);
        // Only -700 + 737 = 37 columns remain in sight, which is too little to count as being on
        // the screen.
        QTest::newRow("only a sliver on the left")
            << QRect(-700, 100, 737, 556) << QRect((1920 - 737) / 2, (1080 - 556) / 2, 737, 556);
        // Nothing shows and it is too large to centre, so it is cut down to the whole first
        // screen.
        QTest::newRow("larger than the screen, off it")
            << QRect(-5000, -5000, 3000, 2000) << a;
        Q_UNUSED(a);
    }

    void onScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        // The leading :: is needed: inside the class, the plain name means this test method and
        // hides the function under test.
        QCOMPARE(::onScreen(frame, screens), expected);
    }

    void windowLeftOffEveryScreenComesBack()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/ramulet.ini";
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/pos"), QPoint(-20000, -20000));
            settings.setValue(QStringLiteral("window/size"), QSize(800, 600));
        }
        TForm1 form;
        QSettings settings(file, QSettings::IniFormat);
        restoreWindowSettings(form, settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->availableGeometry();
        // Only the upper left 100 x 20 pixels must be in sight, enough to take hold of the window;
        // the whole 800 x 600 may not fit on a small test screen.
        QVERIFY2(screen.contains(QRect(form.pos(), QSize(100, 20))),
                 qPrintable(QStringLiteral("%1,%2").arg(form.x()).arg(form.y())));
        // Coming back changes the place only; the stored size is kept.
        QCOMPARE(form.size(), QSize(800, 600));
    }
};

RAMULET_WINDOW_TEST_MAIN(WindowSettingsTest, useSky)
#include "tst_windowsettings.moc"
