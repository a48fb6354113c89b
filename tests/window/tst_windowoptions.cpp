// The window's options and the option row: the options tell when they
// change and only then, keep the spin box's text as typed, and the row shows
// every change made to them while every click in the row lands in them,
// without either side echoing the other.

#include "WindowTest.h"

#include "SpinEdit.h"
#include "Unit1.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// One change to each option, away from the default.
void changeOption(WindowOptions& options, const QString& option)
{
    if (option == QLatin1String("indent"))
        options.setIndent(listing::IndentStyle::Spaces);
    else if (option == QLatin1String("spaces"))
        options.setSpacesText(QStringLiteral("-"));
    else if (option == QLatin1String("strip"))
        options.setStripExtensions(false);
    else if (option == QLatin1String("foldersOnly"))
        options.setFoldersOnly(true);
    else if (option == QLatin1String("order"))
        options.setOrder(listing::NameOrder::Natural);
    else if (option == QLatin1String("excludes"))
        options.setExcludeLine(QStringLiteral(".git; *.tmp"));
    else if (option == QLatin1String("maxDepth"))
        options.setMaxDepth(3);
    else if (option == QLatin1String("lastFolder"))
        options.setLastFolder(QStringLiteral("/srv/share"));
    else
        QFAIL(qPrintable(option));
}

// What the option row shows, as the options would hold it.
QString shownRow(const TForm1& form)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(form.RadioButton1->isChecked() ? "tab" : form.RadioButton2->isChecked() ? "spaces" : "none")
        .arg(form.SpinEdit1->text())
        .arg(form.CheckBox1->isChecked() ? "strip" : "keep")
        .arg(form.DirOnly->isChecked() ? "folders" : "all");
}

QString heldRow(const WindowOptions& options)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(options.indent() == listing::IndentStyle::Tab ? "tab" : "spaces")
        .arg(options.spacesText())
        .arg(options.stripExtensions() ? "strip" : "keep")
        .arg(options.foldersOnly() ? "folders" : "all");
}

} // namespace

class WindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void startsAtTheDesignedDefaults()
    {
        const WindowOptions options;
        QCOMPARE(options.listingOptions(), listing::ListingOptions{});
        QCOMPARE(options.spacesText(), QStringLiteral("4"));
        QCOMPARE(options.excludeLine(), QString());
        QCOMPARE(options.lastFolder(), QString());
    }

    void tellsEachChangeOnce_data()
    {
        QTest::addColumn<QString>("option");
        for (const char* option :
             {"indent", "spaces", "strip", "foldersOnly", "order", "excludes", "maxDepth", "lastFolder"})
            QTest::newRow(option) << QString::fromLatin1(option);
    }

    void tellsEachChangeOnce()
    {
        QFETCH(QString, option);
        WindowOptions options;
        QSignalSpy changed(&options, &WindowOptions::changed);
        QSignalSpy strip(&options, &WindowOptions::stripExtensionsChanged);
        changeOption(options, option);
        QCOMPARE(changed.count(), 1);
        // The same value again is no change.
        changeOption(options, option);
        QCOMPARE(changed.count(), 1);
        // Only "拡張子を除く" reaches a running listing.
        QCOMPARE(strip.count(), option == QLatin1String("strip") ? 1 : 0);
        if (!strip.isEmpty())
            QCOMPARE(strip.first().first().toBool(), false);
    }

    void excludeLineAsTheUserEditsIt()
    {
        WindowOptions options;
        QSignalSpy changed(&options, &WindowOptions::changed);
        options.setExcludeLine(QStringLiteral(" .git ; ;日本語*;"));
        QCOMPARE(options.excludes(), (std::vector<std::string>{".git", "日本語*"}));
        QCOMPARE(options.excludeLine(), QStringLiteral(".git;日本語*"));
        // Written differently, the same patterns: nothing changed.
        options.setExcludeLine(QStringLiteral(".git;日本語*"));
        QCOMPARE(changed.count(), 1);
    }

    // The text stays as typed (it is what the settings keep); the listing is
    // given the number the spin box reads from it.
    void spacesTextKeptAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spaces");
        QTest::newRow("a number") << "7" << 7;
        QTest::newRow("leading blanks") << "  12" << 12;
        QTest::newRow("hexadecimal") << "$10" << 16;
        QTest::newRow("negative: no indent") << "-3" << -3;
        QTest::newRow("a sign alone") << "-" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("a decimal point") << "1.5" << 0;
    }

    void spacesTextKeptAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(int, spaces);
        WindowOptions options;
        options.setSpacesText(text);
        QCOMPARE(options.spacesText(), text);
        QCOMPARE(options.listingOptions().spaces, spaces);
        QCOMPARE(options.listingOptions().spaces, int(parseSpinText(text).value_or(0)));
    }

    // Whatever changes the options (the settings file, the menu) shows in
    // the row; showing it writes nothing back.
    void changesShowInTheRow_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("スペース") << "indent" << "spaces 4 strip all";
        QTest::newRow("the spin box's text") << "spaces" << "tab - strip all";
        QTest::newRow("拡張子を除く") << "strip" << "tab 4 keep all";
        QTest::newRow("フォルダ－のみ") << "foldersOnly" << "tab 4 strip folders";
        QTest::newRow("not in the row") << "maxDepth" << "tab 4 strip all";
    }

    void changesShowInTheRow()
    {
        QFETCH(QString, option);
        QFETCH(QString, shown);
        TForm1 form;
        QCOMPARE(shownRow(form), QStringLiteral("tab 4 strip all"));
        QSignalSpy changed(&form.options(), &WindowOptions::changed);
        changeOption(form.options(), option);
        QCOMPARE(shownRow(form), shown);
        QCOMPARE(heldRow(form.options()), shown);
        QCOMPARE(changed.count(), 1);

        // And back: the row follows the other way too.
        form.options().setIndent(listing::IndentStyle::Tab);
        form.options().setSpacesText(QStringLiteral("4"));
        form.options().setStripExtensions(true);
        form.options().setFoldersOnly(false);
        QCOMPARE(shownRow(form), QStringLiteral("tab 4 strip all"));
    }

    // What the user does in the row lands in the options, once per change.
    void clicksInTheRowLandInTheOptions_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("changes");
        QTest::newRow("スペース") << "RadioButton2" << "spaces 4 strip all" << 1;
        QTest::newRow("the spin box's up arrow key") << "SpinEdit1 up" << "tab 5 strip all" << 1;
        QTest::newRow("typed into the spin box") << "SpinEdit1 typed" << "tab 4-1 strip all" << 2;
        QTest::newRow("拡張子を除く") << "CheckBox1" << "tab 4 keep all" << 1;
        QTest::newRow("フォルダ－のみ") << "DirOnly" << "tab 4 strip folders" << 1;
    }

    void clicksInTheRowLandInTheOptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, held);
        QFETCH(int, changes);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy changed(&form.options(), &WindowOptions::changed);
        if (control == QLatin1String("SpinEdit1 up")) {
            form.SpinEdit1->setFocus();
            QTest::keyClick(form.SpinEdit1, Qt::Key_Up);
        } else if (control == QLatin1String("SpinEdit1 typed")) {
            form.SpinEdit1->setFocus();
            form.SpinEdit1->findChild<QLineEdit*>()->end(false);
            QTest::keyClicks(form.SpinEdit1, QStringLiteral("-1"));
        } else {
            auto* box = form.findChild<QAbstractButton*>(control);
            QVERIFY(box);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        QCOMPARE(heldRow(form.options()), held);
        QCOMPARE(shownRow(form), held);
        QCOMPARE(changed.count(), changes);
    }
};

RAMULET_WINDOW_TEST_MAIN(WindowOptionsTest, noPreparation)
#include "tst_windowoptions.moc"
