#pragma once
// Shared pieces of the window tests: a main() that builds the program's own
// application object, and a way to answer the modal message boxes a test
// provokes without ever blocking.

#include "RamuletApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

struct ShownBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;
};

// Runs trigger, which is expected to show a modal QMessageBox; records the
// first one that appears and closes it with its first button.
template <class F>
ShownBox answerMessageBox(F&& trigger)
{
    ShownBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen.shown)
            return;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        for (QAbstractButton* button : box->buttons())
            seen.buttonTexts << button->text();
        box->buttons().first()->click();
    });
    poll.start(10);
    trigger();
    poll.stop();
    return seen;
}

// For RAMULET_WINDOW_TEST_MAIN when the application needs nothing more.
inline void noPreparation(QApplication&) {}

#define RAMULET_WINDOW_TEST_MAIN(TestClass, prepare)                                    \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        RamuletApplication app(argc, argv);                                             \
        prepare(app);                                                                   \
        TestClass test;                                                                 \
        return QTest::qExec(&test, argc, argv);                                         \
    }
