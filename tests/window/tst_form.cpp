// The main window as designed: controls, captions, initial states, geometry
// at 96 DPI, anchoring, placement on first show, focus and tab order.

#include "WindowTest.h"

#include "ListingMemo.h"
#include "MainMenu.h"
#include "SkyStyle.h"
#include "SpinEdit.h"
#include "TestForm.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

namespace {

// Handed to the main macro at the end of the file, so the style is named in one place and no test
// sets it.
void useSky(QApplication& app)
{
    applyStyle(app, QStringLiteral("Sky"));
}

// The control of the window that holds the keyboard focus, by member name.
QString focusedControl(TForm1& form)
{
    // Null while no window of the application is active; the loop then matches nothing and the
    // result is "none".
    QWidget* focus = QApplication::focusWidget();
    const std::pair<const char*, QWidget*> controls[] = {
        {"Button1", form.Button1},     {"RadioButton1", form.RadioButton1},
        {"RadioButton2", form.RadioButton2}, {"SpinEdit1", form.SpinEdit1},
        {"Button3", form.Button3},     {"CheckBox1", form.CheckBox1},
        {"DirOnly", form.DirOnly},     {"Memo1", form.Memo1},
    };
    for (const auto& [name, widget] : controls) {
        // A composite control may give the focus to an inner child, such as an editor, so a
        // focused descendant counts as the control itself.
        if (focus == widget || (focus && widget->isAncestorOf(focus)))
            return QString::fromLatin1(name);
    }
    // Focus on an unlisted widget yields its class name, so a failed comparison shows where the
    // focus went.
    return focus ? QStringLiteral("other: ") + focus->metaObject()->className()
                 : QStringLiteral("none");
}

// Exposure alone is not enough for keyboard tests: QApplication::focusWidget() stays null until
// the window is active. The function has to return void because QVERIFY leaves it with a bare
// return.
void showActive(TForm1& form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

// Every test that needs a window builds its own on the stack, so no checked button, size or
// position carries over to the next. Slots ending in _data supply the rows for the slot of the
// same name without the suffix.
class FormTest : public QObject {
    Q_OBJECT

private slots:
    // The pixel rectangles in the tests below hold only at scale 1 and 96 DPI. If this test fails,
    // look here before trusting any geometry failure.
    void designedAtNinetySixDpi()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatioF(), 1.0);
        QCOMPARE(form.logicalDpiY(), 96);
    }

    void initialState()
    {
        // The form is never shown here, so sizes, captions and states must already be right after
        // construction.
        TForm1 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Ramulet"));
        QVERIFY(form.isWindow());
        // The designed client area, below the menu bar.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
        // The menu bar adds to the window's height and takes nothing from the 533 pixels of the
        // client area.
        QCOMPARE(form.size(), QSize(737, 533 + form.MainMenu1->height()));

        QCOMPARE(form.Button1->text(), QStringLiteral("フォルダー選択"));
        QCOMPARE(form.RadioButton1->text(), QStringLiteral("タブ"));
        QCOMPARE(form.RadioButton2->text(), QStringLiteral("スペース"));
        QCOMPARE(form.Button3->text(), QStringLiteral("保存"));
        QCOMPARE(form.CheckBox1->text(), QStringLiteral("拡張子を除く"));
        const QString dirOnly = form.DirOnly->text();
        // Four characters, the dash and two more make 7, which puts the dash at index 4. It is
        // compared by code unit because U+FF0D looks much like other dashes, and a swapped one
        // would be hard to spot in a failure message.
        QCOMPARE(dirOnly.size(), 7);
        QCOMPARE(dirOnly.at(4).unicode(), char16_t(0xFF0D));
        QCOMPARE(dirOnly, QString::fromUtf16(u"フォルダ\uFF0Dのみ"));
        // No caption carries a keyboard accelerator.
        for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
            QVERIFY2(!b->text().contains(u'&'), qPrintable(b->text()));

        QVERIFY(form.RadioButton1->isChecked());
        QVERIFY(!form.RadioButton2->isChecked());
        QCOMPARE(form.SpinEdit1->text(), QStringLiteral("4"));
        QCOMPARE(form.SpinEdit1->value(), 4);
        QVERIFY(form.CheckBox1->isChecked());
        QVERIFY(!form.DirOnly->isChecked());
        QVERIFY(form.Memo1->text().isEmpty());
        QVERIFY(!form.Memo1->isReadOnly());

        // value(0) gives an empty string for an empty family list, so that case fails the
        // comparison instead of going out of range.
        QCOMPARE(form.font().families().value(0), QStringLiteral("Segoe UI"));
        QCOMPARE(form.font().pointSize(), 9);
        // QFontInfo describes the font really in use, not the one asked for: 9 points * 96 / 72 =
        // 12 pixels.
        QCOMPARE(QFontInfo(form.font()).pixelSize(), 12);
    }

    // Qt makes radio buttons exclusive among siblings, so the shared parent is what forms the
    // group. Moving one of them into another container would let both be checked.
    void radioButtonsFormOneGroup()
    {
        TForm1 form;
        QCOMPARE(form.RadioButton1->parentWidget(), form.RadioButton2->parentWidget());
        form.RadioButton2->click();
        QVERIFY(form.RadioButton2->isChecked());
        QVERIFY(!form.RadioButton1->isChecked());
        form.RadioButton1->click();
        QVERIFY(form.RadioButton1->isChecked());
        QVERIFY(!form.RadioButton2->isChecked());
    }

    void geometry_data()
    {
        // Names are looked up as object names. Panel1 starts at (0, 0) of the client area, so
        // rectangles relative to the panel and to the client area share one coordinate system.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 737, 57);
        // The text box gives the status line the bottom 20 pixels.
        QTest::newRow("Memo1") << "Memo1" << QRect(0, 57, 737, 456);
        QTest::newRow("StatusLine") << "StatusLine" << QRect(0, 513, 737, 20);
        QTest::newRow("Button1") << "Button1" << QRect(471, 17, 97, 25);
        QTest::newRow("RadioButton1") << "RadioButton1" << QRect(16, 21, 57, 17);
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(79, 21, 73, 17);
        QTest::newRow("SpinEdit1") << "SpinEdit1" << QRect(158, 18, 43, 24);
        QTest::newRow("Button3") << "Button3" << QRect(592, 17, 75, 25);
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(221, 21, 97, 17);
        QTest::newRow("DirOnly") << "DirOnly" << QRect(336, 21, 97, 17);
    }

    void geometry()
    {
        QFETCH(QString, control);
        QFETCH(QRect, rect);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* widget = form.findChild<QWidget*>(control);
        QVERIFY(widget);
        QVERIFY(widget->isVisible());
        // Memo1, Panel1 and the status line sit in the client area itself.
        const bool onForm = widget->parentWidget() == form.Memo1->parentWidget();
        // mapTo() needs Panel1 to be an ancestor of the widget, so widgets placed directly in the
        // client area use their own geometry instead.
        const QRect inPanel = onForm
            ? widget->geometry()
            : QRect(widget->mapTo(form.Panel1, QPoint(0, 0)), widget->size());
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            // The designed width, or the caption's own if that is wider (the
            // row keeps its order, see below).
            QCOMPARE(inPanel.topLeft(), rect.topLeft());
            QCOMPARE(inPanel.height(), rect.height());
            // For CheckBox1, designed 97 wide, a size hint of 90 leaves 97 expected, while a hint
            // of 110 makes it 110.
            QCOMPARE(inPanel.width(), qMax(rect.width(), widget->sizeHint().width()));
        } else {
            QCOMPARE(inPanel, rect);
        }
        // Matching coordinates do not prove the parent, so it is checked separately for the
        // controls of the row.
        if (widget != form.Memo1 && widget != form.Panel1 && control != "StatusLine")
            QCOMPARE(widget->parentWidget(), form.Panel1);
    }

    // The check and radio buttons may grow with their captions, so this guards the gaps between
    // neighbours. SpinEdit1 is excused from the width check because its designed 43 pixels stand
    // whatever its hint.
    void rowReadsLeftToRightWithoutOverlap()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QWidget*> row{form.RadioButton1, form.RadioButton2, form.SpinEdit1, form.CheckBox1,
                                  form.DirOnly,      form.Button1,      form.Button3};
        // QRect::right() is left + width - 1, so controls that just touch still pass. By design
        // RadioButton1 ends at 72 and RadioButton2 starts at 79.
        for (qsizetype i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(),
                     qPrintable(row[i]->objectName()));
        // Every caption has the room it asks for.
        for (QWidget* w : row)
            QVERIFY2(w->width() >= w->sizeHint().width() || w == form.SpinEdit1,
                     qPrintable(w->objectName()));
    }

    void resizeKeepsSaveAtTheRightEdge()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QHash<QWidget*, QRect> leftAnchored;
        // The casts give the braced list a single element type; with mixed pointer types it could
        // not be deduced.
        for (QWidget* w : {static_cast<QWidget*>(form.Button1), static_cast<QWidget*>(form.RadioButton1),
                           static_cast<QWidget*>(form.RadioButton2), static_cast<QWidget*>(form.SpinEdit1),
                           static_cast<QWidget*>(form.CheckBox1), static_cast<QWidget*>(form.DirOnly)})
            leftAnchored.insert(w, w->geometry());

        // The sizes below are those of the client area, while resize() takes the whole window, so
        // the menu bar's height is added back each time.
        const int menu = form.height() - form.ClientArea->height();
        // Grows, shrinks below the design, then returns to it, so an error that builds up over
        // several resizes shows. At width 720 the save button starts at 720 - 145 = 575, still
        // clear of Button1, which ends before 568.
        for (const QSize size : {QSize(1000, 700), QSize(720, 300), QSize(737, 533)}) {
            form.resize(size + QSize(0, menu));
            // The resize may arrive late, so wait for the client area first; the children are then
            // compared without waiting.
            QTRY_COMPARE(form.ClientArea->size(), size);
            QCOMPARE(form.Panel1->geometry(), QRect(0, 0, size.width(), 57));
            QCOMPARE(form.Memo1->geometry(), QRect(0, 57, size.width(), size.height() - 57 - 20));
            QCOMPARE(form.findChild<QWidget*>("StatusLine")->geometry(),
                     QRect(0, size.height() - 20, size.width(), 20));
            // 737 - (592 + 75) = 70 pixels from the right edge, always.
            QCOMPARE(form.Button3->geometry(), QRect(size.width() - 70 - 75, 17, 75, 25));
            for (auto it = leftAnchored.cbegin(); it != leftAnchored.cend(); ++it)
                QCOMPARE(it.key()->geometry(), it.value());
        }
    }

    void centredOnDesktop_data()
    {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("expected");
        // (1920 - 737) / 2 = 591.5 and (1080 - 533) / 2 = 273.5, both rounded down.
        QTest::newRow("one screen") << QRect(0, 0, 1920, 1080) << QSize(737, 533) << QPoint(591, 273);
        QTest::newRow("two screens side by side")
            << QRect(0, 0, 3840, 1080) << QSize(737, 533) << QPoint(1551, 273);
        // The offset counts from the desktop's own origin: -1920 + (3840 - 745) / 2 = -1920 + 1547
        // = -373.
        QTest::newRow("screen left of the primary")
            << QRect(-1920, 0, 3840, 1200) << QSize(745, 560) << QPoint(-373, 320);
        // Centring would give negative offsets here; the top left corner is held at the desktop's
        // origin so that it stays reachable.
        QTest::newRow("desktop smaller than the window")
            << QRect(0, 0, 640, 480) << QSize(737, 533) << QPoint(0, 0);
        QTest::newRow("smaller, with negative origin")
            << QRect(-100, -50, 600, 400) << QSize(737, 533) << QPoint(-100, -50);
        // Each axis is limited on its own: x is still centred at 143, while y stops at 0.
        QTest::newRow("only too tall") << QRect(0, 0, 1024, 500) << QSize(737, 533) << QPoint(143, 0);
    }

    void centredOnDesktop()
    {
        QFETCH(QRect, desktop);
        QFETCH(QSize, frame);
        QFETCH(QPoint, expected);
        // The leading :: is needed because this slot has the same name and hides the free
        // function.
        QCOMPARE(::centredOnDesktop(desktop, frame), expected);
    }

    void firstShowCentresOnlyOnce()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // virtualGeometry() spans all the screens together, so the window is centred on the whole
        // desktop and not on one monitor.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QTRY_COMPARE(form.frameGeometry().topLeft(),
                     ::centredOnDesktop(desktop, form.frameGeometry().size()));

        // A spot near the corner, well away from the centre, so that centring again on the second
        // show could not go unnoticed.
        form.move(desktop.topLeft() + QPoint(3, 4));
        QTRY_COMPARE(form.frameGeometry().topLeft(), desktop.topLeft() + QPoint(3, 4));
        form.hide();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.frameGeometry().topLeft(), desktop.topLeft() + QPoint(3, 4));
    }

    void focusStartsOnFolderButtonAndSpaceClicksIt()
    {
        TestForm form;
        showActive(form);
        QCOMPARE(focusedControl(form), QStringLiteral("Button1"));

        QSignalSpy clicks(form.Button1, &QPushButton::clicked);
        // The key goes to whatever holds the focus, not to Button1 by name, so the click also
        // proves where the focus is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(form.folderAsks, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(form.folderAsks, 2);
    }

    void tabOrder_data()
    {
        QTest::addColumn<bool>("spacesChecked");
        QTest::addColumn<QStringList>("forward");
        // Only the checked radio button is a tab stop, so each row lists one of the two. Button3
        // comes before CheckBox1 although it stands to the right of it: tab order is not screen
        // order.
        QTest::newRow("タブ checked") << false
            << QStringList{"RadioButton1", "SpinEdit1", "Button3", "CheckBox1", "DirOnly", "Memo1", "Button1"};
        QTest::newRow("スペース checked") << true
            << QStringList{"RadioButton2", "SpinEdit1", "Button3", "CheckBox1", "DirOnly", "Memo1", "Button1"};
    }

    void tabOrder()
    {
        QFETCH(bool, spacesChecked);
        QFETCH(QStringList, forward);
        TForm1 form;
        // Checked from code before the window is shown, so the focus still starts on Button1.
        if (spacesChecked)
            form.RadioButton2->setChecked(true);
        showActive(form);
        QCOMPARE(focusedControl(form), QStringLiteral("Button1"));

        QStringList visited;
        // The start is not recorded, so seven presses come full circle and end on Button1.
        for (qsizetype i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedControl(form);
        }
        QCOMPARE(visited, forward);

        QStringList backward;
        for (qsizetype i = 0; i < forward.size(); ++i) {
            // Qt reports Shift+Tab as the key Backtab with Shift held, so both are sent.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focusedControl(form);
        }
        // Reversed, the list begins with Button1, where the backward walk starts and so does not
        // report first. It moves to the end: Memo1, DirOnly and so on, back to Button1.
        QStringList expectedBack = forward;
        std::reverse(expectedBack.begin(), expectedBack.end());
        expectedBack.removeFirst();
        expectedBack << "Button1";
        QCOMPARE(backward, expectedBack);
        // Tab never typed anything into the text box on its way through.
        QVERIFY(form.Memo1->text().isEmpty());
    }

    void checkingTheOtherRadioButtonMovesTheTabStop()
    {
        TForm1 form;
        showActive(form);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(form), QStringLiteral("RadioButton1"));
        // Arrow keys move within the group and check as they go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(focusedControl(form), QStringLiteral("RadioButton2"));
        QVERIFY(form.RadioButton2->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(form), QStringLiteral("SpinEdit1"));
        // Coming back lands on RadioButton2, not on the button that was entered first: the tab
        // stop follows the check mark.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedControl(form), QStringLiteral("RadioButton2"));
    }

    void windowIconCarriesEverySize()
    {
        TForm1 form;
        const QList<QSize> sizes = form.windowIcon().availableSizes();
        // Sizes beyond these nine are allowed; a missing one is named in the failure message.
        for (int s : {16, 24, 32, 48, 64, 72, 96, 128, 256})
            QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
    }
};

RAMULET_WINDOW_TEST_MAIN(FormTest, useSky)
#include "tst_form.moc"
