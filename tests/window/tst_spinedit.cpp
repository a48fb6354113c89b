// The spin box: value read from whatever the text holds, steps written back
// in decimal without limits, keys refused with a beep, arrows that repeat.

#include "WindowTest.h"

#include "SpinEdit.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyleOptionSpinBox>

#include <climits>

namespace {

// Counts refusals instead of beeping.
class CountingSpinEdit : public SpinEdit {
public:
    // Each test makes its own spin box, so the count starts at 0 there and covers that test's
    // input alone.
    int refusals = 0;
    using SpinEdit::initStyleOption;
    using SpinEdit::lineEdit;

protected:
    void refuse() override { ++refusals; }
};

// The style decides where the arrows lie, so the point is asked of it instead of being fixed. The
// spin box has to fill the option first, because the style works out the rectangle from the size
// and buttons recorded there. The result is in the spin box's own coordinates, which the QTest
// mouse functions expect.
QPoint arrowCentre(CountingSpinEdit& spin, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox option;
    spin.initStyleOption(&option);
    return spin.style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, &spin).center();
}

} // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a text, the value read from it, and the text after one step up or down from
    // it. Text that cannot be read as a whole counts as 0 instead of giving its readable part:
    // "4.5" steps to "1" or "-1", not to "5" or "3".
    void valueAndSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("up");
        QTest::addColumn<QString>("down");
        QTest::newRow("designed default") << "4" << 4 << "5" << "3";
        QTest::newRow("empty") << "" << 0 << "1" << "-1";
        QTest::newRow("lone minus") << "-" << 0 << "1" << "-1";
        QTest::newRow("lone plus") << "+" << 0 << "1" << "-1";
        QTest::newRow("decimal fraction") << "4.5" << 0 << "1" << "-1";
        QTest::newRow("dollar hex") << "$1F" << 31 << "32" << "30";
        QTest::newRow("0x hex") << "0x1f" << 31 << "32" << "30";
        QTest::newRow("0X hex") << "0X10" << 16 << "17" << "15";
        QTest::newRow("x hex") << "x1F" << 31 << "32" << "30";
        QTest::newRow("X hex") << "Xa" << 10 << "11" << "9";
        // The sign stands before the prefix, and the result is written in decimal: "-$10" is -16,
        // so a step up gives "-15".
        QTest::newRow("negative hex") << "-$10" << -16 << "-15" << "-17";
        // Eight hexadecimal digits are taken as a 32-bit pattern. All bits set means -1, so a step
        // up gives "0". The next row has a ninth digit, no longer fits and reads as 0.
        QTest::newRow("hex all ones") << "$FFFFFFFF" << -1 << "0" << "-2";
        QTest::newRow("hex beyond 32 bits") << "$100000000" << 0 << "1" << "-1";
        QTest::newRow("prefix without digits") << "0x" << 0 << "1" << "-1";
        QTest::newRow("leading blanks and sign") << " -7" << -7 << "-6" << "-8";
        QTest::newRow("plus sign") << "  +12" << 12 << "13" << "11";
        QTest::newRow("leading zeros") << "007" << 7 << "8" << "6";
        QTest::newRow("minus zero") << "-0" << 0 << "1" << "-1";
        QTest::newRow("too big") << "99999999999" << 0 << "1" << "-1";
        // A step past either end of int wraps round: the largest value goes up to "-2147483648",
        // the smallest goes down to "2147483647". Text already beyond the ends is not clamped but
        // reads as 0.
        QTest::newRow("largest") << "2147483647" << INT_MAX << "-2147483648" << "2147483646";
        QTest::newRow("one past largest") << "2147483648" << 0 << "1" << "-1";
        QTest::newRow("smallest") << "-2147483648" << INT_MIN << "-2147483647" << "2147483647";
        QTest::newRow("one past smallest") << "-2147483649" << 0 << "1" << "-1";
        QTest::newRow("trailing blank") << "7 " << 0 << "1" << "-1";
        QTest::newRow("leading tab") << "\t7" << 0 << "1" << "-1";
        QTest::newRow("blank after sign") << "- 7" << 0 << "1" << "-1";
        QTest::newRow("exponent") << "1e3" << 0 << "1" << "-1";
        QTest::newRow("letters") << "abc" << 0 << "1" << "-1";
        // Both this character and the next row's are decimal digits in Unicode, yet they read as
        // 0, so a general Unicode digit test would not do here.
        QTest::newRow("fullwidth digit") << "\uFF17" << 0 << "1" << "-1";
        QTest::newRow("Arabic-Indic digit") << "\u0667" << 0 << "1" << "-1";
    }

    void valueAndSteps()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, up);
        QFETCH(QString, down);

        CountingSpinEdit spin;
        spin.setText(text);
        QCOMPARE(spin.value(), value);
        // The text stays as written, also after the box loses the focus.
        spin.show();
        // A Qt spin box normally interprets and rewrites its text when it loses the focus. Here
        // "$1F" must not turn into "31" until a step is taken.
        spin.setFocus();
        spin.clearFocus();
        QCOMPARE(spin.text(), text);

        spin.stepBy(1);
        QCOMPARE(spin.text(), up);
        // The step up has replaced the text, so it is set again. Otherwise "4" would go to "5" and
        // back to "4", and the "3" of the row would not be reached.
        spin.setText(text);
        spin.stepBy(-1);
        QCOMPARE(spin.text(), down);
    }

    void keysAndArrowsStepByOne()
    {
        CountingSpinEdit spin;
        // Starting from text that reads as 0 shows that a key step goes through value(): the first
        // Up gives "1", not "5".
        spin.setText(QStringLiteral("4.5"));
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));

        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.text(), QStringLiteral("1"));
        // Ctrl does not make a bigger step, and Page Up/Down do not step.
        QTest::keyClick(&spin, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(spin.text(), QStringLiteral("2"));
        QTest::keyClick(&spin, Qt::Key_PageUp);
        QCOMPARE(spin.text(), QStringLiteral("2"));
        // Three steps down from 2 pass through 0 and end at -1, so there is no lower limit at
        // zero.
        QTest::keyClick(&spin, Qt::Key_Down);
        QTest::keyClick(&spin, Qt::Key_Down);
        QTest::keyClick(&spin, Qt::Key_Down);
        QCOMPARE(spin.text(), QStringLiteral("-1"));

        spin.setText(QString());
        QTest::mouseClick(&spin, Qt::LeftButton, {}, arrowCentre(spin, QStyle::SC_SpinBoxUp));
        QCOMPARE(spin.text(), QStringLiteral("1"));
        QTest::mouseClick(&spin, Qt::LeftButton, {}, arrowCentre(spin, QStyle::SC_SpinBoxDown));
        QTest::mouseClick(&spin, Qt::LeftButton, {}, arrowCentre(spin, QStyle::SC_SpinBoxDown));
        QCOMPARE(spin.text(), QStringLiteral("-1"));
        // Covers the whole test: Page Up changes nothing, but it is not counted as a refused key
        // either.
        QCOMPARE(spin.refusals, 0);
    }

    void holdingAnArrowRepeats()
    {
        CountingSpinEdit spin;
        spin.setValue(4);
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        const QPoint up = arrowCentre(spin, QStyle::SC_SpinBoxUp);

        // A press without a release takes the first step at once, from 4 to 5, before any repeat
        // is due.
        QTest::mousePress(&spin, Qt::LeftButton, {}, up);
        QCOMPARE(spin.value(), 5);
        // The style paints from this option, so checking it shows that the held arrow is drawn
        // pressed without comparing pixels.
        QStyleOptionSpinBox option;
        spin.initStyleOption(&option);
        QCOMPARE(option.activeSubControls, QStyle::SC_SpinBoxUp);
        QVERIFY(option.state & QStyle::State_Sunken);
        // Nothing more until the 400 ms delay has passed, then a step every
        // 100 ms.
        QTest::qWait(200);
        // The wait is half the delay, which leaves room for a slow machine before the first
        // repeat.
        QCOMPARE(spin.value(), 5);
        // Going from 5 to 8 takes three repeats, well under a second. The test asks for at least 8
        // because a slow poll may miss the exact value, and the long timeout only matters on
        // failure.
        QTRY_VERIFY_WITH_TIMEOUT(spin.value() >= 8, 3000);
        QTest::mouseRelease(&spin, Qt::LeftButton, {}, up);
        // Read after the release, since more steps may have come in since the last check. The
        // following 300 ms span three repeat periods, so a timer left running would show.
        const int released = spin.value();
        QTest::qWait(300);
        QCOMPARE(spin.value(), released);
        spin.initStyleOption(&option);
        QVERIFY(!(option.state & QStyle::State_Sunken));
    }

    // Each row is one key sent with the cursor behind "12". The refusal has its own column because
    // unchanged text does not prove one: Escape leaves "12" as it is and is not refused.
    void typedKeys_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        const QLocale c = QLocale::c();
        // Locales are named so that the rows do not depend on the system's. German writes the
        // decimal separator as a comma, so comma and point change places.
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("digit") << c << int(Qt::Key_7) << "7" << "127" << false;
        // A key is judged by its character, not by the text it leads to: "12+" is no number, yet
        // the plus is let in.
        QTest::newRow("plus") << c << int(Qt::Key_Plus) << "+" << "12+" << false;
        QTest::newRow("minus") << c << int(Qt::Key_Minus) << "-" << "12-" << false;
        QTest::newRow("point, C locale") << c << int(Qt::Key_Period) << "." << "12." << false;
        QTest::newRow("comma, C locale") << c << int(Qt::Key_Comma) << "," << "12" << true;
        QTest::newRow("comma, German locale") << german << int(Qt::Key_Comma) << "," << "12," << false;
        QTest::newRow("point, German locale") << german << int(Qt::Key_Period) << "." << "12" << true;
        QTest::newRow("letter") << c << int(Qt::Key_A) << "a" << "12" << true;
        QTest::newRow("space") << c << int(Qt::Key_Space) << " " << "12" << true;
        // The dollar cannot be typed, although valueAndSteps shows that "$1F" is read as 31 once
        // it is in the text.
        QTest::newRow("dollar") << c << int(Qt::Key_Dollar) << "$" << "12" << true;
        QTest::newRow("Enter") << c << int(Qt::Key_Return) << "\r" << "12" << true;
        QTest::newRow("fullwidth digit") << c << int(Qt::Key_unknown) << "\uFF17" << "12" << true;
        // Backspace and Escape carry control characters as their text and still pass, while Return
        // with "\r" is refused. A filter on the text alone could not keep these apart.
        QTest::newRow("Backspace") << c << int(Qt::Key_Backspace) << "\b" << "1" << false;
        QTest::newRow("Escape") << c << int(Qt::Key_Escape) << "\x1b" << "12" << false;
    }

    void typedKeys()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, refused);

        CountingSpinEdit spin;
        spin.setLocale(locale);
        spin.setText(QStringLiteral("12"));
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        // Puts the cursor behind "12" with nothing selected, so that a character is appended and
        // Backspace takes the "2".
        spin.lineEdit()->end(false);

        // Built by hand so that the row sets key code and text independently, as the fullwidth
        // digit with Key_unknown needs. sendEvent returns after delivery, so the result can be
        // compared at once.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(&spin, &press);
        QCOMPARE(spin.text(), expected);
        QCOMPARE(spin.refusals, refused ? 1 : 0);
    }

    void controlKeysAndPasteGetThrough()
    {
        CountingSpinEdit spin;
        spin.setText(QStringLiteral("12"));
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));

        // The same key without Ctrl is refused in typedKeys. With Ctrl it must reach the line edit
        // as a command.
        QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(spin.lineEdit()->hasSelectedText());
        QTest::keyClick(&spin, Qt::Key_Delete);
        QCOMPARE(spin.text(), QString());

        QApplication::clipboard()->setText(QStringLiteral("abc"));
        // Pasting is not filtered: letters that are refused as keys get in and then read as 0.
        QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(spin.text(), QStringLiteral("abc"));
        QCOMPARE(spin.value(), 0);
        QCOMPARE(spin.refusals, 0);
        // An arrow then starts from 0.
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.text(), QStringLiteral("1"));
    }

    void inputMethodCommitsAreFilteredLikeKeys()
    {
        CountingSpinEdit spin;
        spin.setText(QString());
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));

        // A commit arrives as its own kind of event, not as key presses, so filtering key events
        // alone would let it through.
        QInputMethodEvent digits;
        digits.setCommitString(QStringLiteral("42"));
        QApplication::sendEvent(&spin, &digits);
        QCOMPARE(spin.text(), QStringLiteral("42"));
        QCOMPARE(spin.refusals, 0);

        QInputMethodEvent mixed;
        // The commit is filtered character by character: "1" and "2" are added to "42", the kana
        // is dropped, and one refusal is counted.
        mixed.setCommitString(QStringLiteral("1あ2"));
        QApplication::sendEvent(&spin, &mixed);
        QCOMPARE(spin.text(), QStringLiteral("4212"));
        QCOMPARE(spin.refusals, 1);
    }
};

RAMULET_WINDOW_TEST_MAIN(SpinEditTest, noPreparation)
#include "tst_spinedit.moc"
