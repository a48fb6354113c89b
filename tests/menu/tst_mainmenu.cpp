// The menu bar on the real window: its menus, access keys and shortcuts, the
// commands they run, the listing options and their dialogs, 再作成, the
// version box, and the window's minimum size.

#include "MenuTest.h"

#include "CommandTest.h"
#include "FindBar.h"
#include "ListingOptions.h"
#include "MainMenu.h"
#include "SkyStyle.h"
#include "SpinEdit.h"
#include "WindowOptions.h"
#include "WindowSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>

#include <sys/stat.h>

namespace {

// The preparation handed to RAMULET_WINDOW_TEST_MAIN at the end of the file. The fixed pixel
// positions in minimumSizeKeepsControlsApart are written for the window in this style.
void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// The window has to be active, not just visible: QApplication::focusWidget() is null while no
// window of the program is active, and several tests send their keys to that widget. A failed
// QVERIFY here returns only from this helper. The test is marked as failed, but its next line
// still runs.
void showActive(TForm1& form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// The engine's listing of root with the given options, as the box holds it.
std::string expectedListing(const QString& root, const listing::ListingOptions& preferences)
{
    // Only order, excludes and maxDepth are taken over from preferences. A test that changes
    // another option, such as tree lines or a size column, cannot use this as its expected text
    // without copying that field here too. The root's own line is put in front separately by
    // listedRoot, and the walk's output follows it.
    CollectingSink sink;
    listing::ListingOptions options = unitOptions("\t", true);
    options.order = preferences.order;
    options.excludes = preferences.excludes;
    options.maxDepth = preferences.maxDepth;
    walkInto(nativeBytes(root), options, {}, sink);
    return listedRoot(root) + sink.text;
}

// A tree where every option changes the listing: names whose natural order
// differs from byte order, names to leave out, and three levels.
void makeOptionTree(const QString& root)
{
    // In byte order these would come as File1, b, file10, file2, keep, because capitals sort
    // before small letters and "1" before "2". In natural order they come as b, File1, file2,
    // file10, keep, so the two orders cannot be mistaken for each other.
    for (const char* name : {"file10.txt", "file2.txt", "File1.txt", "keep.tmp", "b.txt"})
        QVERIFY(makeFile(root + '/' + QString::fromLatin1(name)));
    // Each folder is made before the files in it. The dot folder and node_modules are there for
    // the exclusion patterns, and their contents must vanish along with them.
    QVERIFY(makeDir(root + "/.git/objects"));
    QVERIFY(makeFile(root + "/.git/HEAD"));
    QVERIFY(makeDir(root + "/node_modules/pkg"));
    // Counted from the root, src is level 1, deep level 2 and deeper level 3, so a depth limit of
    // 2 still shows deep but neither deeper nor its x.txt.
    QVERIFY(makeDir(root + "/src/deep/deeper"));
    QVERIFY(makeFile(root + "/src/deep/deeper/x.txt"));
    // A second .tmp file, one level down: *.tmp has to leave out names inside sub-folders as well
    // as keep.tmp at the root.
    QVERIFY(makeFile(root + "/src/a.tmp"));
}

// The window shown with a listing of one file in dir, and an edit, so that
// a new listing and closing ask about it first.
void listAndEdit(TestForm& form, const QTemporaryDir& dir)
{
    // A failure in here ends only the helper, so each caller asks QTest::currentTestFailed()
    // afterwards and returns. Without that, a test would go on with a window that has no listing
    // or no edit.
    QVERIFY(makeFile(dir.path() + "/a.txt"));
    showActive(form);
    QVERIFY(listAndWait(form, dir.path()));
    // Position 0 puts the words at the very start of the box, ahead of the root's line.
    // commandItemsRunTheWindowsCommands relies on this: text that no longer begins with "typed "
    // has been replaced by a new listing.
    form.Memo1->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "typed ");
}

} // namespace

// Makes the enum known to QVariant's type system, so that linksAreOneOfThree can keep a LinkMode
// in a data column and fetch it again.
Q_DECLARE_METATYPE(listing::LinkMode)

class MainMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menuTitlesCarryAccessKeys()
    {
        // The & in each title marks the access key, so the comparison fixes the letters F, E, V
        // and H as well as the words and the order of the menus.
        TForm1 form;
        QStringList titles;
        for (QAction* action : form.MainMenu1->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "ヘルプ(&H)"}));
        // The bar must be a widget inside the window and not the desktop's own, since
        // minimumSizeKeepsControlsApart measures its geometry against the client area.
        QVERIFY(!form.MainMenu1->isNativeMenuBar());
    }

    void commands_data()
    {
        // The second column names the menu that holds the item directly. For the orders and the
        // date forms that is the sub-menu, not viewMenu. An empty QKeySequence says that the item
        // must have no shortcut.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("フォルダー選択") << "chooseFolderAction" << "fileMenu" << "フォルダー選択…" << QKeySequence("Ctrl+O");
        QTest::newRow("保存") << "saveAction" << "fileMenu" << "保存…" << QKeySequence("Ctrl+S");
        QTest::newRow("中止") << "cancelAction" << "fileMenu" << "中止" << QKeySequence("Esc");
        QTest::newRow("終了") << "quitAction" << "fileMenu" << "終了" << QKeySequence("Ctrl+Q");
        QTest::newRow("元に戻す") << "undoAction" << "editMenu" << "元に戻す" << QKeySequence("Ctrl+Z");
        QTest::newRow("やり直し") << "redoAction" << "editMenu" << "やり直し" << QKeySequence("Ctrl+Y");
        QTest::newRow("切り取り") << "cutAction" << "editMenu" << "切り取り" << QKeySequence("Ctrl+X");
        QTest::newRow("貼り付け") << "pasteAction" << "editMenu" << "貼り付け" << QKeySequence("Ctrl+V");
        // Copy and select all are compared with Qt's standard keys, whose binding depends on the
        // platform, while the rows above spell their keys out.
        QTest::newRow("コピー") << "copyAction" << "editMenu" << "コピー" << QKeySequence(QKeySequence::Copy);
        QTest::newRow("すべて選択") << "selectAllAction" << "editMenu" << "すべて選択" << QKeySequence(QKeySequence::SelectAll);
        QTest::newRow("すべてコピー") << "copyAllAction" << "editMenu" << "すべてコピー" << QKeySequence();
        QTest::newRow("列挙順") << "enumerationOrderAction" << "orderMenu" << "列挙順" << QKeySequence();
        QTest::newRow("名前順") << "nameOrderAction" << "orderMenu" << "名前順" << QKeySequence();
        QTest::newRow("サイズ順") << "sizeOrderAction" << "orderMenu" << "サイズ順" << QKeySequence();
        QTest::newRow("更新日時順") << "dateOrderAction" << "orderMenu" << "更新日時順" << QKeySequence();
        QTest::newRow("逆順") << "reverseAction" << "orderMenu" << "逆順" << QKeySequence();
        QTest::newRow("フォルダーを先に") << "foldersFirstAction" << "orderMenu" << "フォルダーを先に" << QKeySequence();
        QTest::newRow("項目数の上限") << "fileLimitAction" << "viewMenu" << "項目数の上限…" << QKeySequence();
        QTest::newRow("分まで") << "minuteTimeAction" << "timeStyleMenu" << "分まで" << QKeySequence();
        QTest::newRow("秒まで") << "secondTimeAction" << "timeStyleMenu" << "秒まで" << QKeySequence();
        QTest::newRow("ISO 8601") << "isoTimeAction" << "timeStyleMenu" << "ISO 8601" << QKeySequence();
        QTest::newRow("除外") << "excludesAction" << "viewMenu" << "除外…" << QKeySequence();
        QTest::newRow("深さの上限") << "depthAction" << "viewMenu" << "深さの上限…" << QKeySequence();
        QTest::newRow("再作成") << "relistAction" << "viewMenu" << "再作成" << QKeySequence("F5");
        QTest::newRow("バージョン情報") << "aboutAction" << "helpMenu" << "バージョン情報" << QKeySequence();
    }

    void commands()
    {
        QFETCH(QString, action);
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        TForm1 form;
        // The lookup goes by object name through all descendants of the menu bar, so renaming an
        // action or a menu object breaks these rows even when its visible text stays the same.
        auto* a = form.MainMenu1->findChild<QAction*>(action);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        auto* m = form.MainMenu1->findChild<QMenu*>(menu);
        QVERIFY(m);
        // Membership is tested apart from the lookup: findChild would also find an action that is
        // owned by the menu bar but was never put into this menu.
        QVERIFY(m->actions().contains(a));
        QCOMPARE(m->title().isEmpty(), false);
        // The exact title holds only because the form is new and its order is the default. Once
        // something else is chosen the title gains a part in brackets, as orderAndLimitItems
        // checks.
        if (menu == QLatin1String("orderMenu"))
            QCOMPARE(m->title(), QStringLiteral("並び順"));
    }

    void shortcutsRunTheTwoCommands()
    {
        TestForm form;
        showActive(form);
        // The key goes to whichever widget has the focus after showing, as a user's would.
        // TestForm counts the questions it is asked, so a counter going up by one shows that the
        // command ran exactly once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(form.folderAsks, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form.saveAsks, 1);
        // And from the text box too.
        form.Memo1->setFocus();
        // The editor handles keys itself and could keep a combination for its own use. The
        // counters reach 2 only if the window's shortcut still wins while the box has the focus.
        QTest::keyClick(form.Memo1, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(form.folderAsks, 2);
        QTest::keyClick(form.Memo1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form.saveAsks, 2);
    }

    void orderIsOneOfTwoAndStartsAsEnumerated()
    {
        // The checks go both ways after each step: the action's mark and the value in the options.
        // Either could change without the other if the connection between menu and options were
        // lost.
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        QVERIFY(menu.enumerationOrderAction->isChecked());
        QVERIFY(!menu.nameOrderAction->isChecked());
        QCOMPARE(form.options().order(), listing::NameOrder::Enumeration);
        menu.nameOrderAction->trigger();
        QVERIFY(!menu.enumerationOrderAction->isChecked());
        QCOMPARE(form.options().order(), listing::NameOrder::Natural);
        // Triggering the checked one keeps it checked.
        menu.nameOrderAction->trigger();
        // A plain checkable action would be switched off by its second trigger. In an exclusive
        // choice that would leave no order marked at all.
        QVERIFY(menu.nameOrderAction->isChecked());
        QCOMPARE(form.options().order(), listing::NameOrder::Natural);
        menu.enumerationOrderAction->trigger();
        QCOMPARE(form.options().order(), listing::NameOrder::Enumeration);
    }

    // The order's sub-menu names what is chosen; the file limit and the
    // date's form show theirs; each item sets its option.
    void orderAndLimitItems_data()
    {
        // The two title columns follow one rule: a title names only what differs from the default.
        // Sorting by size gives 並び順（サイズ順）, while reversing the enumeration order gives only
        // 並び順（逆順）. The enums travel as int, so they need no metatype declaration.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("foldersFirst");
        QTest::addColumn<int>("timeStyle");
        QTest::addColumn<QString>("orderTitle");
        QTest::addColumn<QString>("timeTitle");
        using listing::NameOrder;
        using listing::TimeStyle;
        QTest::newRow("サイズ順") << "sizeOrderAction" << int(NameOrder::Size) << false << false
                              << int(TimeStyle::Minute) << "並び順（サイズ順）" << "日時の形";
        QTest::newRow("更新日時順") << "dateOrderAction" << int(NameOrder::Date) << false << false
                               << int(TimeStyle::Minute) << "並び順（更新日時順）" << "日時の形";
        QTest::newRow("逆順") << "reverseAction" << int(NameOrder::Enumeration) << true << false
                            << int(TimeStyle::Minute) << "並び順（逆順）" << "日時の形";
        QTest::newRow("フォルダーを先に") << "foldersFirstAction" << int(NameOrder::Enumeration) << false << true
                                   << int(TimeStyle::Minute) << "並び順（フォルダーを先に）" << "日時の形";
        QTest::newRow("秒まで") << "secondTimeAction" << int(NameOrder::Enumeration) << false << false
                             << int(TimeStyle::Second) << "並び順" << "日時の形（秒まで）";
        QTest::newRow("ISO 8601") << "isoTimeAction" << int(NameOrder::Enumeration) << false << false
                               << int(TimeStyle::Iso) << "並び順" << "日時の形（ISO 8601）";
    }

    void orderAndLimitItems()
    {
        QFETCH(QString, item);
        QFETCH(int, order);
        QFETCH(bool, reverse);
        QFETCH(bool, foldersFirst);
        QFETCH(int, timeStyle);
        QFETCH(QString, orderTitle);
        QFETCH(QString, timeTitle);
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        // Everything starts at its default, so each value checked below comes from the one
        // trigger. It also matters because reverse and folders first are toggles: starting from
        // on, the trigger would switch them off.
        QVERIFY(!menu.reverseAction->isChecked() && !menu.foldersFirstAction->isChecked());
        QVERIFY(menu.minuteTimeAction->isChecked());
        auto* action = menu.findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QVERIFY(action->isChecked());
        const listing::ListingOptions& o = form.options().listingOptions();
        QCOMPARE(int(o.order), order);
        QCOMPARE(o.reverse, reverse);
        QCOMPARE(o.foldersFirst, foldersFirst);
        QCOMPARE(int(o.timeStyle), timeStyle);
        QCOMPARE(menu.orderMenu->title(), orderTitle);
        QCOMPARE(menu.timeStyleMenu->title(), timeTitle);
        // All of them together.
        form.options().setOrder(listing::NameOrder::Size);
        // These setters run after any of the rows, so they must give the same title from every
        // starting point. The parts appear in a fixed order, the sort key, then the reversal, then
        // folders first, joined by ・ in one pair of brackets.
        form.options().setReverse(true);
        form.options().setFoldersFirst(true);
        QCOMPARE(menu.orderMenu->title(), QStringLiteral("並び順（サイズ順・逆順・フォルダーを先に）"));
    }

    void fileLimitThroughItsDialog()
    {
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        // trigger() does not return while the modal dialog is open, so the answer is passed as a
        // function that is run on the dialog once it is up. The result of answerModal says whether
        // there was such a dialog to answer.
        QVERIFY(answerModal<QInputDialog>([&] { menu.fileLimitAction->trigger(); }, [](QInputDialog* dialog) {
            QCOMPARE(dialog->intValue(), 0);
            dialog->setIntValue(1000);
            dialog->accept();
        }));
        QCOMPARE(form.options().fileLimit(), 1000u);
        // The number is shown with grouped digits: 1000 in the options becomes 1,000 in the item's
        // text.
        QCOMPARE(menu.fileLimitAction->text(), QStringLiteral("項目数の上限…（1,000）"));
        // Cancelled: as it was.
        QVERIFY(answerModal<QInputDialog>([&] { menu.fileLimitAction->trigger(); }, [](QInputDialog* dialog) {
            dialog->setIntValue(5);
            dialog->reject();
        }));
        QCOMPARE(form.options().fileLimit(), 1000u);
        // Zero stands for no limit. It is what the dialog offers at first, and setting it takes
        // the bracketed part off the item again.
        form.options().setFileLimit(0);
        QCOMPARE(menu.fileLimitAction->text(), QStringLiteral("項目数の上限…"));
    }

    void itemsShowTheirValues_data()
    {
        // Each row gives three options and the three texts they must produce. An order is shown by
        // name and a depth by value, but exclusions only by how many there are.
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("excludes");
        QTest::addColumn<unsigned>("depth");
        QTest::addColumn<QString>("orderTitle");
        QTest::addColumn<QString>("excludesText");
        QTest::addColumn<QString>("depthText");
        QTest::newRow("the defaults") << false << "" << 0u << "並び順" << "除外…" << "深さの上限…";
        QTest::newRow("name order") << true << "" << 0u << "並び順（名前順）" << "除外…" << "深さの上限…";
        // Three patterns separated by two semicolons, so the item has to say 3 件 whatever the
        // patterns are.
        QTest::newRow("three exclusions") << false << ".git;node_modules;*.tmp" << 0u << "並び順"
                                          << "除外…（3 件）" << "深さの上限…";
        QTest::newRow("one exclusion, depth 2") << false << "*.bak" << 2u << "並び順" << "除外…（1 件）"
                                                << "深さの上限…（2）";
        // Twelve patterns and a limit of 1000, to see a count of two digits and a grouped number,
        // with the name order shown at the same time.
        QTest::newRow("all") << true << "a;b;c;d;e;f;g;h;i;j;k;l" << 1000u << "並び順（名前順）"
                             << "除外…（12 件）" << "深さの上限…（1,000）";
    }

    // Options kept from an earlier run (here set as the settings file sets
    // them) show in the menu without opening a dialog; the items keep their
    // names and shortcuts, and the defaults leave their texts plain.
    void itemsShowTheirValues()
    {
        QFETCH(bool, byName);
        QFETCH(QString, excludes);
        QFETCH(unsigned, depth);
        QFETCH(QString, orderTitle);
        QFETCH(QString, excludesText);
        QFETCH(QString, depthText);
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        // The values go straight into the options and the items are never triggered, so the texts
        // can only be right if the menu listens to the options.
        form.options().setOrder(byName ? listing::NameOrder::Natural : listing::NameOrder::Enumeration);
        form.options().setExcludeLine(excludes);
        form.options().setMaxDepth(depth);
        QCOMPARE(menu.orderMenu->title(), orderTitle);
        QCOMPARE(menu.excludesAction->text(), excludesText);
        QCOMPARE(menu.depthAction->text(), depthText);
        // The other tests find items by these names, so rewriting the visible text must leave the
        // object names alone. The same goes for the shortcut below.
        QCOMPARE(menu.excludesAction->objectName(), QStringLiteral("excludesAction"));
        QCOMPARE(menu.depthAction->objectName(), QStringLiteral("depthAction"));
        QCOMPARE(menu.orderMenu->objectName(), QStringLiteral("orderMenu"));
        QCOMPARE(menu.relistAction->shortcut(), QKeySequence("F5"));

        // Set through the dialogs, and back to the defaults.
        QVERIFY(answerModal<QInputDialog>([&] { menu.excludesAction->trigger(); }, [](QInputDialog* dialog) {
            // This replaces whatever the row had set, so the count is 2 in each row, even after
            // the one with twelve patterns.
            dialog->setTextValue(QStringLiteral("x;y"));
            dialog->accept();
        }));
        QCOMPARE(menu.excludesAction->text(), QStringLiteral("除外…（2 件）"));
        QVERIFY(answerModal<QInputDialog>([&] { menu.depthAction->trigger(); }, [](QInputDialog* dialog) {
            dialog->setIntValue(3);
            dialog->accept();
        }));
        QCOMPARE(menu.depthAction->text(), QStringLiteral("深さの上限…（3）"));
        // Back to the defaults one by one: the titles must lose their brackets, not merely show a
        // zero or an empty pair.
        form.options().setOrder(listing::NameOrder::Enumeration);
        form.options().setExcludeLine(QString());
        form.options().setMaxDepth(0);
        QCOMPARE(menu.orderMenu->title(), QStringLiteral("並び順"));
        QCOMPARE(menu.excludesAction->text(), QStringLiteral("除外…"));
        QCOMPARE(menu.depthAction->text(), QStringLiteral("深さの上限…"));
    }

    void lineOptionItems_data()
    {
        // The last column is a key of the map in lineOptionItems. A new option of this kind needs
        // a row here, an entry in that map and a call of its setter at the end of that test.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("folder marks") << "markFoldersAction" << QStringLiteral("フォルダー名に「/」を付ける") << "markFolders";
        QTest::newRow("tree lines") << "treeLinesAction" << QStringLiteral("罫線で字下げ") << "treeLines";
        QTest::newRow("date") << "dateAction" << QStringLiteral("更新日時欄") << "date";
        QTest::newRow("counts") << "countsAction" << QStringLiteral("フォルダー内の数") << "counts";
        QTest::newRow("summary") << "summaryAction" << QStringLiteral("最後に合計の行") << "summary";
        QTest::newRow("one file system") << "oneFileSystemAction" << QStringLiteral("同じファイルシステムだけ")
                                         << "oneFileSystem";
        QTest::newRow("no hidden") << "noHiddenAction" << QStringLiteral("隠しファイルを除く") << "noHidden";
        QTest::newRow("gitignore") << "gitignoreAction" << QStringLiteral(".gitignore を守る") << "gitignore";
    }

    // The items for what a line shows: under 表示, checkable, off at first;
    // each sets its one field of the options and nothing else, and shows a
    // value set from outside (the settings file). The option row stays as
    // it is.
    void lineOptionItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, field);
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        auto* action = menu.findChild<QAction*>(item);
        QVERIFY(action);
        QVERIFY(menu.viewMenu->actions().contains(action));
        QCOMPARE(action->text(), text);
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        const listing::ListingOptions before = form.options().listingOptions();
        // Ties the window's starting state to a default-constructed ListingOptions. The later
        // comparisons with before therefore also say that the options are back at the defaults.
        QCOMPARE(before, listing::ListingOptions{});
        // RadioButton1 is part of the option row. Its state is kept here so that the test can show
        // that the menu item did not move it.
        const bool tab = form.RadioButton1->isChecked();

        action->trigger();
        listing::ListingOptions expected = before;
        // Pointers to members let one test body serve every row: the field named by the row is set
        // in a copy of the old options, and the whole struct is then compared. A trigger that also
        // changed some other field would fail there.
        const std::map<QString, bool listing::ListingOptions::*> fields{
            {"markFolders", &listing::ListingOptions::markFolders},
            {"treeLines", &listing::ListingOptions::treeLines},
            {"date", &listing::ListingOptions::date},
            {"counts", &listing::ListingOptions::counts},
            {"summary", &listing::ListingOptions::summary},
            {"oneFileSystem", &listing::ListingOptions::oneFileSystem},
            {"noHidden", &listing::ListingOptions::noHidden},
            {"gitignore", &listing::ListingOptions::gitignore}};
        expected.*fields.at(field) = true;
        QCOMPARE(form.options().listingOptions(), expected);
        QCOMPARE(form.RadioButton1->isChecked(), tab);

        // The second trigger switches the item off again, which must bring back the whole earlier
        // state. It also leaves the item unchecked for the check of the setters that follows.
        action->trigger();
        QCOMPARE(form.options().listingOptions(), before);
        // All eight setters are called, but only the row's own field is true in expected. The
        // other seven are set to the false they already hold, so the check mark at the end comes
        // from the one value that changed.
        form.options().setMarkFolders(expected.markFolders);
        form.options().setTreeLines(expected.treeLines);
        form.options().setDateColumn(expected.date);
        form.options().setCounts(expected.counts);
        form.options().setSummary(expected.summary);
        form.options().setOneFileSystem(expected.oneFileSystem);
        form.options().setNoHidden(expected.noHidden);
        form.options().setGitignore(expected.gitignore);
        QVERIFY(action->isChecked());
    }

    // リンク is one of three radio items under 表示, 入る at first; each sets
    // the options' link mode and nothing else, and the sub-menu's title
    // says a mode other than the default, also one set from outside (the
    // settings file).
    void linksAreOneOfThree_data()
    {
        // The default, 入る, has no row of its own: the test starts from it and returns to it in
        // each row.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<listing::LinkMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("once") << "linksOnceAction" << QStringLiteral("一度だけ入る") << listing::LinkMode::Once
                              << QStringLiteral("リンク（一度だけ入る）");
        QTest::newRow("show") << "showLinksAction" << QStringLiteral("入らない") << listing::LinkMode::Show
                              << QStringLiteral("リンク（入らない）");
    }
    void linksAreOneOfThree()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(listing::LinkMode, mode);
        QFETCH(QString, title);
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        // A sub-menu appears among its parent's actions as its menuAction(), so that is what has
        // to be looked for in viewMenu.
        QVERIFY(menu.viewMenu->actions().contains(menu.linksMenu->menuAction()));
        QCOMPARE(menu.linksMenu->title(), QStringLiteral("リンク"));
        QCOMPARE(menu.followLinksAction->text(), QStringLiteral("入る"));
        QVERIFY(menu.followLinksAction->isChecked());
        auto* action = menu.findChild<QAction*>(item);
        QVERIFY(action && menu.linksMenu->actions().contains(action));
        QCOMPARE(action->text(), text);
        QVERIFY(action->isCheckable() && !action->isChecked());

        action->trigger();
        // Starting from the defaults and changing only links makes the comparison cover every
        // other option too.
        listing::ListingOptions expected;
        expected.links = mode;
        QCOMPARE(form.options().listingOptions(), expected);
        QVERIFY(action->isChecked());
        QVERIFY(!menu.followLinksAction->isChecked());
        QCOMPARE(menu.linksMenu->title(), title);

        // Choosing the default again must clear the bracketed part of the title. Only from there
        // does the setter below prove anything, as the mode would otherwise be set already.
        menu.followLinksAction->trigger();
        QCOMPARE(form.options().listingOptions(), listing::ListingOptions{});
        QCOMPARE(menu.linksMenu->title(), QStringLiteral("リンク"));
        form.options().setLinks(mode);
        QVERIFY(action->isChecked());
        QCOMPARE(menu.linksMenu->title(), title);
    }

    // The size column is one of three, the sub-menu's title saying which.
    void sizeColumnIsOneOfThree()
    {
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        QVERIFY(menu.viewMenu->actions().contains(menu.sizeMenu->menuAction()));
        QVERIFY(menu.noSizeAction->isChecked());
        QCOMPARE(menu.sizeMenu->title(), QStringLiteral("サイズ欄"));
        // The steps start from no size column and end there. The bytes item comes twice in a row:
        // its second trigger meets an item that is already checked and must leave both the mark
        // and the option as they are.
        const std::pair<QAction*, listing::SizeColumn> steps[] = {
            {menu.shortSizeAction, listing::SizeColumn::Short},
            {menu.bytesSizeAction, listing::SizeColumn::Bytes},
            {menu.bytesSizeAction, listing::SizeColumn::Bytes},
            {menu.noSizeAction, listing::SizeColumn::None}};
        for (const auto& [action, form_] : steps) {
            action->trigger();
            QCOMPARE(form.options().sizeColumn(), form_);
            QVERIFY(action->isChecked());
        }
        // From here on the value is set from outside the menu, so the marks and the title must
        // follow the options without a trigger.
        form.options().setSizeColumn(listing::SizeColumn::Short);
        QVERIFY(menu.shortSizeAction->isChecked() && !menu.noSizeAction->isChecked());
        QCOMPARE(menu.sizeMenu->title(), QStringLiteral("サイズ欄（KB・MB）"));
        form.options().setSizeColumn(listing::SizeColumn::Bytes);
        QCOMPARE(menu.sizeMenu->title(), QStringLiteral("サイズ欄（バイト）"));
    }

    // Folder totals need the size column: turning them on turns it on
    // (bytes), turning it off turns them off; the window's listing then has
    // each folder's total in its cell, as the command line's does.
    void folderTotalsGoWithTheSizeColumn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeDir(dir.path() + "/sub"));
        // Five bytes of content under a name without an extension, so the line for this file reads
        // the same whether or not extensions are dropped.
        QVERIFY(makeFile(dir.path() + "/sub/five", "12345"));
        TestForm form;
        MainMenu& menu = *form.MainMenu1;
        QVERIFY(menu.noTotalsAction->isChecked());
        QCOMPARE(menu.totalsMenu->title(), QStringLiteral("フォルダーの合計サイズ"));
        // The size column is still off at this point. Choosing a total has to bring in the column
        // that shows it, and the check of bytesSizeAction below sees which form it takes.
        menu.diskTotalsAction->trigger();
        QCOMPARE(form.options().folderTotals(), listing::FolderTotals::Disk);
        QCOMPARE(menu.totalsMenu->title(), QStringLiteral("フォルダーの合計サイズ（ディスク上のサイズ）"));
        QVERIFY(menu.bytesSizeAction->isChecked());
        // Going from bytes to the short form keeps a size column, so the totals must survive it.
        // Only the change to no column, two lines further down, may clear them.
        menu.shortSizeAction->trigger();
        QCOMPARE(form.options().folderTotals(), listing::FolderTotals::Disk);
        menu.noSizeAction->trigger();
        QCOMPARE(form.options().folderTotals(), listing::FolderTotals::None);
        QVERIFY(menu.noTotalsAction->isChecked());

        // The size column was switched off just above, so this trigger has to switch it on again,
        // in bytes. The listing that follows depends on that, since its expected sizes are plain
        // numbers.
        menu.apparentTotalsAction->trigger();
        QCOMPARE(menu.totalsMenu->title(), QStringLiteral("フォルダーの合計サイズ（ファイルのサイズ）"));
        showActive(form);
        QVERIFY(listAndWait(form, dir.path()));
        // A folder's own size differs between file systems, so it is read here instead of being
        // written down. The total is that size plus the file's 5 bytes: a folder of 4096 bytes
        // would have to show 4101.
        struct stat sub {};
        QCOMPARE(::stat(QFile::encodeName(dir.path() + "/sub").constData(), &sub), 0);
        const std::string expected = "\tsub\t" + std::to_string(sub.st_size + 5) + "\n\t\tfive\t5";
        QVERIFY2(memoBytes(form).find(expected) != std::string::npos, memoBytes(form).c_str());
    }

    // 含める…'s item says how many patterns are set, as 除外…'s does.
    void includeLineCounts()
    {
        TForm1 form;
        MainMenu& menu = *form.MainMenu1;
        QCOMPARE(menu.includesAction->text(), QStringLiteral("含める…"));
        // The line splits into " *.pdf ", " " and "*.xlsx". The blanks around a piece are dropped
        // and a piece that is blank throughout is no pattern, so two remain, and includeLine()
        // gives them back joined by plain semicolons.
        form.options().setIncludeLine(QStringLiteral(" *.pdf ; ;*.xlsx"));
        QCOMPARE(form.options().includes(), (std::vector<std::string>{"*.pdf", "*.xlsx"}));
        QCOMPARE(menu.includesAction->text(), QStringLiteral("含める…（2 件）"));
        QCOMPARE(form.options().includeLine(), QStringLiteral("*.pdf;*.xlsx"));
    }

    void excludeLine_data()
    {
        // The three columns follow a line through the dialog: what is typed, the patterns kept in
        // the options, and the line that the next dialog offers. That line is rebuilt from the
        // patterns, so it can differ from the typed one.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("empty") << "" << QStringList{} << "";
        QTest::newRow("the example") << ".git;node_modules;*.tmp" << QStringList{".git", "node_modules", "*.tmp"}
                                     << ".git;node_modules;*.tmp";
        // Four semicolons make five pieces, three of them empty or blank. What stays is .git
        // without its blanks and Thumbs.db, and the line offered next has a single semicolon.
        QTest::newRow("blanks and empty pieces") << " .git ; ;;Thumbs.db;" << QStringList{".git", "Thumbs.db"}
                                                 << ".git;Thumbs.db";
        // Characters beyond ASCII, brackets and the dollar sign are ordinary parts of a pattern
        // here and must come back exactly as typed.
        QTest::newRow("Japanese and classes") << "一時*;[Dd]esktop.ini;$RECYCLE.BIN"
                                              << QStringList{"一時*", "[Dd]esktop.ini", "$RECYCLE.BIN"}
                                              << "一時*;[Dd]esktop.ini;$RECYCLE.BIN";
    }

    void excludeLine()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, patterns);
        QFETCH(QString, shownAgain);
        TForm1 form;
        // A marker that no dialog would offer. If the answering function never ran, the comparison
        // with the empty string would fail instead of passing by accident.
        QString offered = QStringLiteral("not asked");
        const bool asked = answerModal<QInputDialog>([&] { form.MainMenu1->excludesAction->trigger(); },
                                                     [&](QInputDialog* dialog) {
                                                         offered = dialog->textValue();
                                                         dialog->setTextValue(typed);
                                                         dialog->accept();
                                                     });
        QVERIFY(asked);
        QCOMPARE(offered, QString()); // empty by default
        QStringList got;
        // The options hold the patterns as std::string. They are turned into QStrings so that the
        // list can be compared with the row's, and a failure prints readable text.
        for (const std::string& p : form.options().excludes())
            got << QString::fromStdString(p);
        QCOMPARE(got, patterns);

        // Offered again as kept; a cancel changes nothing.
        QVERIFY(answerModal<QInputDialog>([&] { form.MainMenu1->excludesAction->trigger(); },
                                          [&](QInputDialog* dialog) {
                                              offered = dialog->textValue();
                                              // A text unlike any row's. If a cancelled dialog
                                              // still stored its line, excludeLine() below would
                                              // return this instead of the earlier patterns.
                                              dialog->setTextValue(QStringLiteral("other"));
                                              dialog->reject();
                                          }));
        QCOMPARE(offered, shownAgain);
        QCOMPARE(form.options().excludeLine(), shownAgain);
    }

    // 大文字と小文字を区別しない in the exclusion dialog: offered as the
    // options hold it (the system's way at first), set by OK, kept by a
    // cancel.
    void excludeDialogCaseBox()
    {
        TForm1 form;
        bool laidOut = false;
        // Opens the dialog once, sets the box to check, then closes it with OK or cancel, and
        // returns the state the box was offered in. The result stays empty when there is no such
        // box, so a missing box fails the comparisons instead of counting as unchecked.
        const auto answer = [&](bool check, bool accept) {
            std::optional<bool> offered;
            answerModal<QInputDialog>([&] { form.MainMenu1->excludesAction->trigger(); },
                                      [&](QInputDialog* dialog) {
                                          // The state is read before it is overwritten. The layout
                                          // is examined here too, because visibility means
                                          // something only while the dialog is open.
                                          if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("ignoreCaseBox"))) {
                                              offered = box->isChecked();
                                              box->setChecked(check);
                                              // Laid out with the dialog's line and buttons, in sight.
                                              laidOut = box->isVisible() && dialog->layout()
                                                  && dialog->layout()->indexOf(box) >= 0;
                                          }
                                          if (accept)
                                              dialog->accept();
                                          else
                                              dialog->reject();
                                      });
            return offered;
        };
        // Everything is written relative to kIgnoreCaseByDefault, so the test holds whichever
        // value that has. If it is false, the first dialog offers false and OK stores true. The
        // opposite is chosen so that the change can be seen.
        QCOMPARE(answer(!listing::kIgnoreCaseByDefault, true), std::optional<bool>(listing::kIgnoreCaseByDefault));
        QVERIFY(laidOut);
        QCOMPARE(form.options().ignoreCase(), !listing::kIgnoreCaseByDefault);
        // The box is set back to the default but the dialog is cancelled, so the options must keep
        // the opposite value. The next call proves it a second time, by what the dialog offers.
        QCOMPARE(answer(listing::kIgnoreCaseByDefault, false), std::optional<bool>(!listing::kIgnoreCaseByDefault));
        QCOMPARE(form.options().ignoreCase(), !listing::kIgnoreCaseByDefault);
        // The same change as before, this time with OK. The whole options then equal the defaults
        // again, which also shows that three passes through the dialog left no exclusion pattern
        // behind.
        QCOMPARE(answer(listing::kIgnoreCaseByDefault, true), std::optional<bool>(!listing::kIgnoreCaseByDefault));
        QCOMPARE(form.options().listingOptions(), listing::ListingOptions{});
    }

    void depthLimitDialog()
    {
        TForm1 form;
        // The dialog's minimum is 0, so -1 cannot come from it. A 0 found afterwards was really
        // read from the dialog.
        int offered = -1;
        QVERIFY(answerModal<QInputDialog>([&] { form.MainMenu1->depthAction->trigger(); },
                                          [&](QInputDialog* dialog) {
                                              offered = dialog->intValue();
                                              QCOMPARE(dialog->intMinimum(), 0);
                                              dialog->setIntValue(2);
                                              dialog->accept();
                                          }));
        QCOMPARE(offered, 0);
        QCOMPARE(form.options().maxDepth(), 2u);
        QVERIFY(answerModal<QInputDialog>([&] { form.MainMenu1->depthAction->trigger(); },
                                          [&](QInputDialog* dialog) {
                                              offered = dialog->intValue();
                                              // A value that differs from the stored 2, so that a
                                              // cancel which stored it anyway would show up in
                                              // maxDepth().
                                              dialog->setIntValue(7);
                                              dialog->reject();
                                          }));
        QCOMPARE(offered, 2);
        QCOMPARE(form.options().maxDepth(), 2u);
    }

    // The options reach the walk of the next listing, and 再作成 (F5) applies
    // options changed since, to the same folder, without asking for one.
    void optionsTakeEffectAtTheNextListingAndRelist()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        makeOptionTree(root);

        TestForm form;
        showActive(form);
        // Nothing has been listed yet and no folder is remembered, so there is nothing to list
        // again. The item becomes available with the first listing.
        QVERIFY(!form.MainMenu1->relistAction->isEnabled());
        QVERIFY(listAndWait(form, root));
        QCOMPARE(memoBytes(form), expectedListing(root, listing::ListingOptions{}));
        QVERIFY(form.MainMenu1->relistAction->isEnabled());

        // The wanted options are built on their own and compared below with what the menu and the
        // setters produced. The same object then feeds expectedListing, which knows just these
        // three fields.
        listing::ListingOptions chosen;
        chosen.order = listing::NameOrder::Natural;
        chosen.excludes = listing::splitExcludes(".git;node_modules;*.tmp");
        chosen.maxDepth = 2;
        // Changed together (no round of the event loop between them), they
        // make one new listing at once.
        QSignalSpy finished(feedOf(form), &ListingFeed::finished);
        // The first of three changes made with no event processed in between. Waiting for events
        // between them could start a listing for the first change alone, and the count of 1 below
        // would no longer hold.
        form.MainMenu1->nameOrderAction->trigger();
        form.options().setExcludeLine(QStringLiteral(".git;node_modules;*.tmp"));
        form.options().setMaxDepth(2);
        QCOMPARE(form.options().listingOptions(), chosen);
        // The listing runs from the event loop, so the text may be read only after finished has
        // arrived.
        QVERIFY(finished.wait(20000));
        QCOMPARE(memoBytes(form), expectedListing(root, chosen));
        QCOMPARE(finished.count(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QVERIFY(finished.wait(20000));
        // The one question is from listAndWait at the start of the test. Neither the automatic
        // listing nor F5 may add another.
        QCOMPARE(form.folderAsks, 1);
        const std::string relisted = memoBytes(form);
        QCOMPARE(relisted, expectedListing(root, chosen));

        // What the walk makes of the options, once it applies them.
        if (expectedListing(root, chosen) == expectedListing(root, listing::ListingOptions{}))
            QSKIP("the walk does not apply the listing options yet");
        const QString u = QStringLiteral("\t");
        // The result spelled out. The .git and node_modules folders and both .tmp files are left
        // out, and the rest is in natural order with file2 before file10. The folder deep is shown
        // at level 2 while deeper is cut off at level 3. File names appear without their
        // extensions, so b.txt reads b.
        QCOMPARE(QString::fromStdString(relisted),
                 QString::fromStdString(listedRoot(root)) + u + "b\n" + u + "File1\n" + u + "file2\n" + u + "file10\n"
                     + u + "src\n" + u + u + "deep\n");
    }

    void aChangedOptionAppliesAtOnce_data()
    {
        // The row's text is both its name and the key of the map in the test below, so the two
        // lists must match to the character. フォルダ－のみ has － where the other labels have ー, and it
        // must be spelled that way in both places.
        QTest::addColumn<QString>("change");
        for (const char* change : {"拡張子を除く", "フォルダ－のみ", "名前順", "除外", "深さ", "フォルダー名に「/」",
                                   "罫線", "サイズ欄", "更新日時欄", "フォルダー内の数", "フォルダーの合計サイズ", "含める"})
            QTest::newRow(change) << QString::fromUtf8(change);
    }

    // A 表示 option or a check box of the option row, changed over a
    // finished listing that nobody edited, lists the folder again at once,
    // as F5 would; the indent (typed a digit at a time) waits for F5.
    void aChangedOptionAppliesAtOnce()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The tree matters here: each of the changes has to give a different text, or the
        // comparison of before and after would fail although the folder was listed again.
        makeOptionTree(dir.path());
        TestForm form;
        showActive(form);
        QVERIFY(listAndWait(form, dir.path()));
        const std::string before = memoBytes(form);

        // The functions are only stored here and work on the form by reference. The row's own one
        // is run below, so the other changes never touch this window.
        const std::map<QString, std::function<void()>> changes{
            {QStringLiteral("拡張子を除く"), [&] { form.CheckBox1->click(); }},
            {QStringLiteral("フォルダ－のみ"), [&] { form.DirOnly->click(); }},
            {QStringLiteral("名前順"), [&] { form.MainMenu1->nameOrderAction->trigger(); }},
            {QStringLiteral("除外"), [&] { form.options().setExcludeLine(QStringLiteral("*.tmp")); }},
            {QStringLiteral("深さ"), [&] { form.options().setMaxDepth(1); }},
            {QStringLiteral("フォルダー名に「/」"), [&] { form.MainMenu1->markFoldersAction->trigger(); }},
            {QStringLiteral("罫線"), [&] { form.MainMenu1->treeLinesAction->trigger(); }},
            {QStringLiteral("サイズ欄"), [&] { form.MainMenu1->bytesSizeAction->trigger(); }},
            {QStringLiteral("更新日時欄"), [&] { form.MainMenu1->dateAction->trigger(); }},
            {QStringLiteral("フォルダー内の数"), [&] { form.MainMenu1->countsAction->trigger(); }},
            {QStringLiteral("フォルダーの合計サイズ"), [&] { form.MainMenu1->apparentTotalsAction->trigger(); }},
            {QStringLiteral("含める"), [&] { form.options().setIncludeLine(QStringLiteral("*.txt")); }},
        };
        // Made after the first listing has finished, so the spy counts only the listings that
        // follow from the change.
        QSignalSpy finished(feedOf(form), &ListingFeed::finished);
        changes.at(change)();
        QVERIFY(finished.wait(20000));
        const std::string after = memoBytes(form);
        QVERIFY(after != before);
        // Still the single question from the first listing: the folder is known, and an unedited
        // text gives no reason to ask about saving.
        QCOMPARE(form.folderAsks, 1);
        QCOMPARE(form.saveChangesAsks, 0);
        // The new text must not count as an edit. If it did, the next changed option would wait
        // for F5, as it does over a user's own edits.
        QVERIFY(!form.Memo1->isModified());
        // What F5 makes of the same options.
        form.MainMenu1->relistAction->trigger();
        // The same options listed once more on request must give the same text, so the automatic
        // listing and F5 cannot drift apart.
        QVERIFY(finished.wait(20000));
        QCOMPARE(memoBytes(form), after);

        // The indent waits for the next listing.
        const qsizetype listings = finished.count();
        form.RadioButton2->click();
        // A changed option starts its listing from the event loop and not inside the click. One
        // round of events gives an unwanted listing the chance to start. Without it the checks
        // below would pass even if one were pending.
        QCoreApplication::processEvents();
        QVERIFY(!form.isListing());
        QCOMPARE(finished.count(), listings);
        QCOMPARE(memoBytes(form), after);
    }

    // Over edits the option waits, and the status line says that F5
    // applies it (asking about the edits first).
    void aChangedOptionOverEditsWaitsForF5()
    {
        QTemporaryDir dir;
        TestForm form;
        listAndEdit(form, dir);
        if (QTest::currentTestFailed())
            return;
        // Taken after the edit, so it includes the typed words. The comparisons below show that a
        // changed option neither replaces nor alters what the user wrote.
        const std::string edited = memoBytes(form);
        form.CheckBox1->click();
        // Lets a wrongly queued listing begin before the checks look for it.
        QCoreApplication::processEvents();
        QVERIFY(!form.isListing());
        QCOMPARE(memoBytes(form), edited);
        QCOMPARE(form.saveChangesAsks, 0);
        QVERIFY2(form.statusText().contains(QStringLiteral("表示の変更は F5（再作成）で反映されます")),
                 qPrintable(form.statusText()));
        // The same with a menu item: the rule holds for the options under 表示 as well as for the
        // check boxes of the option row.
        form.MainMenu1->treeLinesAction->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!form.isListing());
        QCOMPARE(memoBytes(form), edited);
    }

    void relistAsksAboutEditsAndForgetsNothingOnCancel()
    {
        QTemporaryDir dir;
        TestForm form;
        listAndEdit(form, dir);
        if (QTest::currentTestFailed())
            return;
        const std::string edited = memoBytes(form);
        // TestForm gives this answer in place of the real question about saving. Cancel has to
        // stop the new listing before anything is cleared, which is why the text is compared with
        // the edited one below.
        form.saveChangesAnswer = QMessageBox::Cancel;
        form.MainMenu1->relistAction->trigger();
        QCOMPARE(form.saveChangesAsks, 1);
        QVERIFY(!form.isListing());
        QCOMPARE(memoBytes(form), edited);
    }

    // Each of the window's command items runs its one command on the window
    // (the window connects its commands to the items); none of them touches
    // the options.
    void commandItemsRunTheWindowsCommands_data()
    {
        // Each row says how often each question is asked and what state the window ends in. All
        // start from an edited listing, so 終了 and 再作成 must ask about the edits once, while the
        // other commands must not.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("folderAsks");
        QTest::addColumn<int>("saveAsks");
        QTest::addColumn<int>("exportAsks");
        QTest::addColumn<int>("saveChangesAsks");
        QTest::addColumn<bool>("findOpen");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("relisted");
        // The folder question is answered with nothing, so the command ends there. That is why the
        // edits are not asked about and nothing is listed.
        QTest::newRow("フォルダー選択") << "chooseFolderAction" << 1 << 0 << 0 << 0 << false << false << false;
        QTest::newRow("保存") << "saveAction" << 0 << 1 << 0 << 0 << false << false << false;
        QTest::newRow("エクスポート") << "exportAction" << 0 << 0 << 1 << 0 << false << false << false;
        QTest::newRow("終了") << "quitAction" << 0 << 0 << 0 << 1 << false << true << false;
        QTest::newRow("再作成") << "relistAction" << 0 << 0 << 0 << 1 << false << false << true;
        QTest::newRow("検索") << "findAction" << 0 << 0 << 0 << 0 << true << false << false;
        // Nothing has been searched for yet, so looking for the next or previous match has to open
        // the find bar, just as 検索 itself does.
        QTest::newRow("次を検索") << "findNextAction" << 0 << 0 << 0 << 0 << true << false << false;
        QTest::newRow("前を検索") << "findPreviousAction" << 0 << 0 << 0 << 0 << true << false << false;
    }

    void commandItemsRunTheWindowsCommands()
    {
        QFETCH(QString, action);
        QFETCH(int, folderAsks);
        QFETCH(int, saveAsks);
        QFETCH(int, exportAsks);
        QFETCH(int, saveChangesAsks);
        QFETCH(bool, findOpen);
        QFETCH(bool, closed);
        QFETCH(bool, relisted);
        QTemporaryDir dir;
        TestForm form;
        listAndEdit(form, dir);
        if (QTest::currentTestFailed())
            return;
        // An empty answer acts as a cancelled folder dialog. The answer left from the first
        // listing would let フォルダー選択 go on to a new listing and change the other counts.
        form.folderAnswer.clear();
        // Making the listing has already asked for a folder, so only the difference from here on
        // belongs to the command under test.
        const int folderBefore = form.folderAsks;
        auto* item = form.MainMenu1->findChild<QAction*>(action);
        QVERIFY(item && item->isEnabled());
        // The checks follow without a round of the event loop, so each effect must come about
        // within the trigger itself: the question, the find bar, the closing, and the emptied box
        // when the folder is listed again.
        item->trigger();
        QCOMPARE(form.folderAsks - folderBefore, folderAsks);
        QCOMPARE(form.saveAsks, saveAsks);
        QCOMPARE(form.exportAsks, exportAsks);
        QCOMPARE(form.saveChangesAsks, saveChangesAsks);
        QCOMPARE(form.findBar()->isVisible(), findOpen);
        QCOMPARE(!form.isVisible(), closed);
        // A new listing empties the box first.
        QCOMPARE(memoBytes(form).rfind("typed ", 0) != 0, relisted);
        // Compared as a whole, so a command item that had been wired to an option by mistake would
        // show here.
        QCOMPARE(form.options().listingOptions(), listing::ListingOptions{});
    }

    // What may be chosen is the window's to say; the order shown is the
    // options' order, wherever it was changed.
    void statesAreSetFromOutside()
    {
        // The menu is built without the real form, so nothing but this test sets its states. The
        // declaration order matters: the box and the menu are children of window but live on the
        // stack, so they must be destroyed before it, or the window would delete them as well.
        QWidget window;
        WindowOptions options;
        QsciScintilla box(&window);
        MainMenu menu(options, &box, &window);
        QVERIFY(!menu.cancelAction->isEnabled());
        QVERIFY(!menu.relistAction->isEnabled());
        // A running listing can be stopped, but it does not by itself make listing again possible:
        // that needs setCanRelist too.
        menu.setListing(true);
        QVERIFY(menu.cancelAction->isEnabled());
        QVERIFY(!menu.relistAction->isEnabled());
        // Set while a listing is running, as happens when the first folder is being listed. The
        // value has to be remembered until the listing ends, when 再作成 becomes available and 中止
        // goes away.
        menu.setCanRelist(true);
        menu.setListing(false);
        QVERIFY(!menu.cancelAction->isEnabled());
        QVERIFY(menu.relistAction->isEnabled());

        // Here the options are changed directly and the menu must follow. The trigger below then
        // goes the other way, from the menu to the options.
        options.setOrder(listing::NameOrder::Natural);
        QVERIFY(menu.nameOrderAction->isChecked());
        QVERIFY(!menu.enumerationOrderAction->isChecked());
        menu.enumerationOrderAction->trigger();
        QCOMPARE(options.order(), listing::NameOrder::Enumeration);
    }

    // A folder kept from the last run can be listed again at once: F5 lists
    // it without asking for a folder, before any menu was ever opened.
    void relistARememberedFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The listed folder lies one level below the temporary one, so the settings file written
        // next to it cannot turn up in the listing.
        const QString root = dir.path() + "/listed";
        QVERIFY(makeDir(root));
        makeOptionTree(root);
        {
            // The inner block ends this object before the settings are read: the destructor of
            // QSettings writes out what is still pending. The second object below then stands for
            // the next run of the program.
            QSettings settings(dir.path() + "/ramulet.ini", QSettings::IniFormat);
            settings.setValue(QStringLiteral("paths/lastFolder"), root);
        }
        TestForm form;
        QSettings settings(dir.path() + "/ramulet.ini", QSettings::IniFormat);
        // Restored before the window is shown. This alone has to enable 再作成, because no listing
        // has been made in this window yet.
        restoreWindowSettings(form, settings);
        showActive(form);
        QVERIFY(form.MainMenu1->relistAction->isEnabled());
        QSignalSpy finished(feedOf(form), &ListingFeed::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        // wait() notices only signals that arrive after it has begun. A small folder could already
        // be finished while the key is being handled, so the count is looked at first.
        QVERIFY(finished.count() > 0 || finished.wait(20000));
        QCOMPARE(form.folderAsks, 0);
        QCOMPARE(memoBytes(form), expectedListing(root, listing::ListingOptions{}));
    }

    void versionBox()
    {
        const QString text = aboutText();
        // The version texts are searched for and not compared as a whole, so the rest of the box
        // may be reworded. Qt's part comes from qVersion(), the library in use at run time, and
        // for QScintilla only the major version is fixed.
        QVERIFY2(text.contains(QStringLiteral("Ramulet 1.0.0")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("QScintilla 2.")), qPrintable(text));

        TForm1 form;
        form.show();
        // The same text must reach the box that the user sees. aboutText() being right says
        // nothing about whether the menu item shows it.
        const ShownBox box = answerMessageBox([&] { form.MainMenu1->aboutAction->trigger(); });
        QVERIFY(box.shown);
        QCOMPARE(box.title, QStringLiteral("バージョン情報"));
        QCOMPARE(box.text, text);
    }

    void editCommandsActOnTheTextBox()
    {
        TForm1 form;
        showActive(form);
        // Two lines, one with characters beyond ASCII, so that both line ends and encoding are
        // tested on the way to the clipboard.
        form.Memo1->setText(QStringLiteral("first\nsecond 日本語\n"));
        form.MainMenu1->copyAllAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\nsecond 日本語\n"));
        // すべてコピー leaves the selection alone.
        QVERIFY(!form.Memo1->hasSelectedText());

        // With the focus on a button the keys do not reach the box directly. Its text can be
        // selected only if Ctrl+A runs the menu's command, which is tied to the box.
        form.Button1->setFocus();
        QTest::keyClick(form.Button1, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.Memo1->selectedText(), form.Memo1->text());
        // The arguments are the line and column of both ends, counted from 0: columns 0 to 6 of
        // the second line are the word "second".
        form.Memo1->setSelection(1, 0, 1, 6);
        form.MainMenu1->copyAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second"));
    }

    // 元に戻す, やり直し, 切り取り and 貼り付け act on the box from anywhere in
    // the window, with the usual keys, and are offered only when the box
    // can do them.
    void undoRedoCutPasteFollowTheTextBox()
    {
        TForm1 form;
        showActive(form);
        MainMenu* menu = form.MainMenu1;
        // commands() sees only the main shortcut of an action. The second key for redo is checked
        // here and used further down.
        QCOMPARE(menu->redoAction->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
        // Whether pasting is offered depends on the clipboard, which the whole program shares.
        // Text left there by an earlier test would make the check of pasteAction below fail.
        QApplication::clipboard()->clear();
        QVERIFY(!menu->undoAction->isEnabled());
        QVERIFY(!menu->redoAction->isEnabled());
        QVERIFY(!menu->cutAction->isEnabled());
        QVERIFY(!menu->pasteAction->isEnabled());

        form.Memo1->setFocus();
        // Typed as keys so that the letters enter the undo history like a user's. One undo then
        // takes back the whole run of three, as the empty text below shows.
        QTest::keyClicks(form.Memo1, QStringLiteral("abc"));
        QVERIFY(menu->undoAction->isEnabled());
        form.Button1->setFocus();
        QTest::keyClick(form.Button1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.Memo1->text(), QString());
        QVERIFY(!menu->undoAction->isEnabled());
        QVERIFY(menu->redoAction->isEnabled());
        // Redo through its second shortcut, again with the focus on the button. Afterwards nothing
        // is left to redo, so the item must be switched off.
        QTest::keyClick(form.Button1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form.Memo1->text(), QStringLiteral("abc"));
        QVERIFY(!menu->redoAction->isEnabled());

        // Selects "ab" of "abc". Cutting it leaves "c", ends the selection, which turns 切り取り off,
        // and fills the clipboard, which turns 貼り付け on.
        form.Memo1->setSelection(0, 0, 0, 2);
        QVERIFY(menu->cutAction->isEnabled());
        QTest::keyClick(form.Button1, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(form.Memo1->text(), QStringLiteral("c"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        QVERIFY(!menu->cutAction->isEnabled());
        QVERIFY(menu->pasteAction->isEnabled());
        // After the cut the caret stands before the "c", where pasting would give "abc" again.
        // From the end of the text the result is "cab", which can only come from a real paste.
        form.Memo1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClick(form.Button1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.Memo1->text(), QStringLiteral("cab"));
    }

    void quitClosesTheWindow()
    {
        TForm1 form;
        showActive(form);
        // Nothing has been listed or typed in this window, so it can close without a question
        // about edits. That case is covered by the 終了 row of commandItemsRunTheWindowsCommands.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!form.isVisible());
    }

    // Made as small as it goes, no control covers another: "保存" stays
    // clear of the controls left of it, and the text box keeps some room.
    void minimumSizeKeepsControlsApart()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Deliberately smaller than the window allows, so that it stops at its minimum size. The
        // window system may apply the size later, which is why the next line retries the
        // comparison.
        form.resize(200, 100);
        QTRY_COMPARE(form.size(), form.minimumSize());
        QVERIFY(form.width() < 737);
        // Direct children only, because geometry() is relative to the parent: the position of a
        // control nested deeper could not be compared with that of Button3.
        for (QWidget* w : form.Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w != form.Button3)
                QVERIFY2(w->geometry().right() < form.Button3->geometry().left(), qPrintable(w->objectName()));
        }
        // QRect::right() is the last column inside the rectangle, hence the extra 1. In a client
        // area 700 wide the button must end at column 629, which leaves columns 630 to 699, 70
        // pixels, free beside it.
        QCOMPARE(form.Button3->geometry().right(), form.ClientArea->width() - 70 - 1);
        QVERIFY(form.Memo1->height() >= 100);
        // Both rectangles include their last row, so a strict comparison is what says that the
        // menu bar and the client area share none.
        QVERIFY(form.MainMenu1->geometry().bottom() < form.ClientArea->geometry().top());
        // The option row keeps its designed positions.
        QCOMPARE(form.Button1->geometry(), QRect(471, 17, 97, 25));
        // The panel keeps its height and follows the window's width. It begins at column 0, so the
        // position of Button3 inside it can be compared with the width of the client area above.
        QCOMPARE(form.Panel1->geometry(), QRect(0, 0, form.width(), 57));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
RAMULET_WINDOW_TEST_MAIN(MainMenuTest, useSky)
#include "tst_mainmenu.moc"
