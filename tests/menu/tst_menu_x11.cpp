// The menu bar on a real X server: a menu opened from the keyboard by its
// access key, shown over the window, left as a screenshot for people to look
// at (with a short listing in the box, so that its scroll bars show).

#include "ListingMemo.h"
#include "MainMenu.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "TestForm.h"
#include "Unit1.h"
#include "WindowSettings.h"

#include <QInputDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

QString screenshotPath(const char* name)
{
    const QString dir = qEnvironmentVariable("RAMULET_SCREENSHOT_DIR", QStringLiteral("."));
    return dir + '/' + QString::fromLatin1(name);
}

} // namespace

class MenuX11Test : public QObject {
    Q_OBJECT

private slots:
    void menuOpensFromItsAccessKey()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestForm form;
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("\tline %1 ").arg(i) + QString(i == 3 ? 160 : 8, u'x') + u'\n';
        form.Memo1->setText(text);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));

        // Alt+V opens 表示, then its first item's sub-menu (並び順).
        QTest::keyClick(form.windowHandle(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(form.MainMenu1->viewMenu->isVisible());
        QMenu* view = form.MainMenu1->viewMenu;
        QVERIFY(view->geometry().top() >= form.mapToGlobal(QPoint(0, form.MainMenu1->height() - 2)).y());
        QTest::keyClick(view->windowHandle(), Qt::Key_Right);
        QTRY_VERIFY(form.MainMenu1->orderMenu->isVisible());
        QTest::qWait(300);

        // What the X server shows: the window and the open menus over it.
        const QRect frame = form.frameGeometry().united(view->geometry()).united(form.MainMenu1->orderMenu->geometry());
        const QPixmap shot = form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString path = screenshotPath("ramulet-menu.png");
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));

        // The menu's items are drawn: its area is not one flat colour.
        const QImage image = shot.toImage();
        const QRect inShot = view->geometry().translated(-frame.topLeft());
        QSet<QRgb> colours;
        for (int y = inShot.top() + 2; y < inShot.bottom() - 2; y += 2) {
            for (int x = inShot.left() + 2; x < inShot.right() - 2; x += 2)
                colours.insert(image.pixel(x, y));
        }
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));

        QTest::keyClick(form.MainMenu1->orderMenu->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());

        // The scroll bar of the short listing: its handle stands apart from
        // its groove and from the white box.
        QTest::qWait(200);
        QScrollBar* bar = form.Memo1->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > bar->minimum());
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.upsideDown = bar->invertedAppearance();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        QVERIFY(handle.width() < groove.width());
        const QPoint barAt = bar->mapTo(&form, QPoint(0, 0));
        const QImage window = form.screen()->grabWindow(form.winId()).toImage();
        const QPoint handleCentre = barAt + handle.center();
        const QPoint emptyGroove = barAt + QPoint(handle.left() > groove.left() + 6 ? groove.left() + 3 : handle.right() + 4,
                                                  groove.center().y());
        const QColor h = window.pixelColor(handleCentre);
        const QColor g = window.pixelColor(emptyGroove);
        const auto apart = [](const QColor& a, const QColor& b) {
            return qAbs(a.lightness() - b.lightness()) >= 40;
        };
        QVERIFY2(apart(h, g), qPrintable(h.name() + " on " + g.name()));
        QVERIFY2(apart(h, Qt::white), qPrintable(h.name()));
        QVERIFY2(g.lightness() > h.lightness(), "the handle is the deeper of the two");

        // A close-up for people to look at.
        const QRect strip(barAt.x() + groove.left(), barAt.y(), groove.width(), bar->height());
        const QImage closeUp = window.copy(strip).scaled(strip.size() * 2);
        const QString closeUpPath = screenshotPath("ramulet-scrollbar.png");
        QVERIFY2(closeUp.save(closeUpPath), qPrintable(closeUpPath));
        qInfo("close-up: %s", qPrintable(closeUpPath));
    }

    // The exclusions dialog as the user meets it, left as a screenshot.
    void exclusionsDialogShows()
    {
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.options().setExcludeLine(QStringLiteral(".git;node_modules"));
        bool shot = false;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(qobject_cast<QInputDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QTest::qWait(200);
            const QPixmap pixmap = dialog->screen()->grabWindow(dialog->winId());
            shot = pixmap.save(screenshotPath("ramulet-exclusions.png"));
            QCOMPARE(dialog->textValue(), QStringLiteral(".git;node_modules"));
            dialog->reject();
        });
        form.MainMenu1->excludesAction->trigger();
        QVERIFY(shot);
    }

    // A place kept at scale 1 near the bottom right of a 1600x1200 screen,
    // restored where the screen is smaller in the window's units (scale 2:
    // 800x600): the window comes up whole on it, 保存 and the status line
    // in sight (under menu_x11, on a 1280x1024 screen at scale 1, too). A
    // screenshot.
    void restoredPlaceFitsTheScreen()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/ramulet.ini");
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/pos"), QPoint(700, 500));
            settings.setValue(QStringLiteral("window/size"), QSize(737, 556));
        }
        TestForm form;
        QSettings settings(file, QSettings::IniFormat);
        restoreWindowSettings(form, settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->availableGeometry();
        qInfo("screen %dx%d, window at %d,%d %dx%d", screen.width(), screen.height(), form.x(), form.y(),
              form.width(), form.height());
        QVERIFY(form.screen()->grabWindow(0).save(screenshotPath(
            qgetenv("QT_SCALE_FACTOR") == "2" ? "ramulet-restored-scale2.png" : "ramulet-restored.png")));
        QTRY_VERIFY2(screen.contains(form.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form.x()).arg(form.y()).arg(form.width()).arg(form.height())));
        const QRect save(form.Button3->mapToGlobal(QPoint(0, 0)), form.Button3->size());
        QVERIFY(screen.contains(save));
        auto* status = form.findChild<QWidget*>(QStringLiteral("StatusLine"));
        QVERIFY(status);
        QVERIFY(screen.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size())));
    }
};

int main(int argc, char** argv)
{
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    MenuX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menu_x11.moc"
