// The real window under a real X server.

#include "MainMenu.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "TestForm.h"
#include "Unit1.h"

#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

class WindowX11Test : public QObject {
    Q_OBJECT

private slots:
    void mapsWithCaptionAndLeavesAScreenshot()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowHandle()->title(), QStringLiteral("Ramulet"));
        // The designed client area, the menu bar above it.
        QCOMPARE(form.ClientArea->size(), QSize(737, 533));
        QCOMPARE(form.ClientArea->y(), form.MainMenu1->height());

        // Placed on the desktop, never left of or above its corner.
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY(desktop.contains(form.frameGeometry().topLeft()));

        // Focus on "フォルダー選択", and Space clicks it.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Button1));
        QSignalSpy clicks(form.Button1, &QPushButton::clicked);
        QTest::keyClick(form.windowHandle(), Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(form.folderAsks, 1);

        // What the X server shows, not only what the widgets painted.
        QTest::qWait(200);
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        QCOMPARE(shot.size(), QSize(737, 533 + form.MainMenu1->height()) * shot.devicePixelRatio());
        const QString path = qEnvironmentVariable("RAMULET_SCREENSHOT", QStringLiteral("ramulet-window.png"));
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));

        const QImage image = shot.toImage();
        const QColor panel = image.pixelColor(5, form.ClientArea->y() + 5);
        QVERIFY2(panel.blue() > panel.red(), qPrintable(panel.name())); // sky, not grey
        const QColor text = image.pixelColor(300, form.ClientArea->y() + 300);
        QCOMPARE(text, QColor(Qt::white)); // the empty text box
    }
};

int main(int argc, char** argv)
{
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));
    WindowX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_x11.moc"
