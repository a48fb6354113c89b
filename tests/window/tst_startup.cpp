// Start-up pieces: the standard error report and its rules, exceptions that
// escape event handlers, the "Sky" style and its missing-style path, the
// Japanese translation, version and icon.

#include "WindowTest.h"

#include "ErrorReport.h"
#include "SkyStyle.h"

#include <QIcon>
#include <QPushButton>
#include <QStyle>

namespace {

// Throws from its event handler whatever the test asks for.
class Thrower : public QObject {
public:
    // Must be set before a User event arrives: calling an empty std::function throws an exception
    // of its own, which would hide the one under test.
    std::function<void()> fail;

protected:
    bool event(QEvent* event) override
    {
        // Other event types go straight to QObject, so the exception comes only when a test sends
        // or posts the event.
        if (event->type() == QEvent::User)
            fail();
        return QObject::event(event);
    }
};

} // namespace

// The tests lean on the running application being a RamuletApplication, which the cast in the last
// test checks.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // The title is the file name without its folder, cut at a dot, with the first character kept
    // and the rest in lower case: "/opt/RAMULET" gives "Ramulet", but "ramulet" does not gain a
    // capital.
    void reportTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("this program") << "/usr/bin/ramulet" << "ramulet";
        QTest::newRow("Windows name") << "/opt/Ramulet.exe" << "Ramulet";
        QTest::newRow("upper case after the first") << "/opt/RAMULET" << "Ramulet";
        // The first dot counts, not the last, so "My.Tool.bin" gives "My". A name that starts with
        // a dot therefore leaves an empty title.
        QTest::newRow("cut at the first dot") << "/opt/My.Tool.bin" << "My";
        QTest::newRow("dot first") << "/opt/.hidden" << "";
        QTest::newRow("one character") << "/x/R.exe" << "R";
        QTest::newRow("non-ASCII") << "/x/ÄÖÜ" << "Äöü";
        QTest::newRow("relative") << "ramulet" << "ramulet";
    }

    void reportTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(errorReportTitle(path), title);
    }

    // A full stop is added when the last character's code is above that of '.'. So "abc" gains
    // one, while "abc!", "(x)" and "abc " stay as they are, and an empty message stays empty.
    void reportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "abc" << "abc.";
        QTest::newRow("full stop") << "abc." << "abc.";
        QTest::newRow("exclamation (below '.')") << "abc!" << "abc!";
        QTest::newRow("hyphen (just below '.')") << "a-" << "a-";
        QTest::newRow("slash (just above '.')") << "a/" << "a/.";
        QTest::newRow("digit") << "error 5" << "error 5.";
        QTest::newRow("closing parenthesis") << "(x)" << "(x)";
        // The ideographic full stop has a code far above '.', so a second stop follows it. The
        // messages ending in "。." further down come from this rule.
        QTest::newRow("ideographic full stop") << "ファイルを作成できません。" << "ファイルを作成できません。.";
        QTest::newRow("trailing space") << "abc " << "abc ";
        // Half of a surrogate pair is no character by itself, but its code unit 0xD800 is above
        // '.', so it follows the same rule.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800)) + u'.';
    }

    void reportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(errorReportText(message), text);
    }

    void showErrorReportShowsACriticalBoxWithOk()
    {
        // The call is handed over as a lambda, and the checks then work on the record that
        // answerMessageBox returns, not on the box itself.
        const ShownBox box = answerMessageBox([] { showErrorReport(QStringLiteral("書き込みエラー")); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.text, QStringLiteral("書き込みエラー."));
        QCOMPARE(box.title, errorReportTitle(QCoreApplication::applicationFilePath()));
        // The title comes from the executable's path, so this holds only while the test program is
        // called window_startup.
        QCOMPARE(box.title, QStringLiteral("window_startup"));
    }

    // The kind is a number that the lambda in the test turns into a throw: 0, 1 and 3 have their
    // own types, and any other value throws an int.
    void escapingExceptionsAreReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("user error") << 0 << "ファイル \"/x\" を作成できません。.";
        QTest::newRow("standard exception") << 1 << "bad thing.";
        QTest::newRow("anything else") << 2 << "不明な例外が発生しました.";
        // std::bad_alloc is also a std::exception, so it has to be told apart before the general
        // case. Otherwise the box would show the text of what() instead of the Japanese message.
        QTest::newRow("out of memory, in Japanese") << 3 << "メモリが足りません.";
    }

    void escapingExceptionsAreReportedAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Thrower thrower;
        thrower.fail = [kind] {
            if (kind == 0)
                throw UserError(QStringLiteral("ファイル \"/x\" を作成できません。"));
            if (kind == 1)
                throw std::runtime_error("bad thing");
            if (kind == 3)
                throw std::bad_alloc();
            // An int has no common base with the other exceptions, so only a catch-all handler can
            // take it.
            throw 42;
        };

        // Through sendEvent and through the event loop alike.
        for (bool posted : {false, true}) {
            const ShownBox box = answerMessageBox([&] {
                if (posted) {
                    // postEvent takes ownership and deletes the event after delivery, so it must
                    // come from the heap. sendEvent below does not, so there the event can live on
                    // the stack.
                    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
                    // Delivers the posted event inside the lambda, so that the report comes up
                    // while answerMessageBox is still running it.
                    QCoreApplication::processEvents();
                } else {
                    QEvent event(QEvent::User);
                    QCoreApplication::sendEvent(&thrower, &event);
                }
            });
            // Getting this far also shows that the exception did not travel out through sendEvent
            // or processEvents.
            QVERIFY(box.shown);
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.text, text);
        }
    }

    void reportingErrorsKeepsExceptionsOutOfQt()
    {
        QPushButton button;
        int after = 0;
        // Receivers of a signal are called in the order they were connected, so the failing one
        // runs first. If its exception left the lambda, the counter connected next would stay at
        // 0.
        QObject::connect(&button, &QPushButton::clicked, [] {
            reportingErrors([] { throw UserError(QStringLiteral("失敗")); });
        });
        QObject::connect(&button, &QPushButton::clicked, [&after] { ++after; });
        const ShownBox box = answerMessageBox([&] { button.click(); });
        QCOMPARE(box.text, QStringLiteral("失敗."));
        // The click went on to its other receivers.
        QCOMPARE(after, 1);
    }

    void missingStyleIsReportedAndTheLookStays()
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QStyle* before = QApplication::style();
        const QString sheetBefore = app->styleSheet();
        // Starts as true so that the false checked below must come from applyStyle. The next test
        // starts from false for the same reason.
        bool applied = true;
        const ShownBox box = answerMessageBox([&] { applied = applyStyle(*app, QStringLiteral("Nimbus")); });
        QVERIFY(!applied);
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        // This message does not go through errorReportText: its last character is above '.', yet
        // no full stop follows.
        QCOMPARE(box.text, QStringLiteral("スタイル 'Nimbus' が見つかりません"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        QCOMPARE(box.buttonTexts, QStringList{QStringLiteral("閉じる")});
        // Compares the pointers, so even replacing the style with an equal one would fail.
        QCOMPARE(QApplication::style(), before);
        QCOMPARE(app->styleSheet(), sheetBefore);
    }

    void skyIsFoundWithoutRegardToCase()
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QCOMPARE(carriedStyleNames(), QStringList{QStringLiteral("Sky")});
        // The second round applies the style while it is already in place, so applying it twice
        // must work as well.
        for (const QString& name : {QStringLiteral("sKY"), QStringLiteral("Sky")}) {
            bool applied = false;
            const ShownBox box = answerMessageBox([&] { applied = applyStyle(*app, name); });
            QVERIFY(!box.shown);
            QVERIFY(applied);
            // The sheet wraps the style; Sky's own metrics show through it.
            QCOMPARE(QApplication::style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 3);
            QVERIFY(app->styleSheet().contains(QStringLiteral("#Panel1")));
            // Only the bluish tint is checked, so the exact shade can change without breaking the
            // test.
            const QColor window = QApplication::palette().color(QPalette::Window);
            QVERIFY2(window.blue() > window.red(), qPrintable(window.name()));
        }
    }

    void japaneseVersionAndIcon()
    {
        auto* app = qobject_cast<RamuletApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QVERIFY(app->hasJapaneseTranslation());
        // Qt looks up the texts of standard buttons in this context, which is how the Close button
        // of the missing-style box gets its Japanese label.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), QStringLiteral("閉じる"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0"));
        // The version known at run time and the one compiled in are checked separately, so a new
        // version must change both expected values.
        QCOMPARE(QStringLiteral(RAMULET_VERSION), QStringLiteral("1.0.0"));

        const QIcon icon = QApplication::windowIcon();
        for (int s : {16, 24, 32, 48, 64, 72, 96, 128, 256}) {
            // A pixmap of the right size could also be scaled down from a larger image, so the
            // list of sizes is checked first to show that the icon has its own image for each.
            QVERIFY2(icon.availableSizes().contains(QSize(s, s)), qPrintable(QString::number(s)));
            QCOMPARE(icon.pixmap(QSize(s, s)).size(), QSize(s, s));
        }
    }
};

RAMULET_WINDOW_TEST_MAIN(StartupTest, noPreparation)
#include "tst_startup.moc"
