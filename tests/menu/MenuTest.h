#pragma once
// Shared by the menu tests: the real window (its folder chooser and save
// dialog answered by the test) and a way to answer the modal dialogs the
// menu opens without ever blocking.

#include "FixtureTree.h"
#include "WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>

// Runs trigger, which is expected to open a modal dialog of type Dialog;
// hands the first one that appears to answer, which must close it. Returns
// whether one appeared.
template <class Dialog, class Trigger>
bool answerModal(Trigger&& trigger, const std::function<void(Dialog*)>& answer)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        answer(dialog);
    });
    poll.start(10);
    trigger();
    poll.stop();
    return seen;
}

// The root line of a listing of root, as the box holds it.
inline std::string listedRoot(const QString& root)
{
    const QByteArray native = QFile::encodeName(root);
    return std::string(native.constData(), static_cast<std::size_t>(native.size())) + '\n';
}
