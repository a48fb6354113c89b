#pragma once
// The save dialog component of the window: it remembers the path of the last
// confirmed choice for the rest of the run and offers it again next time.

#include <QString>

class QWidget;

class SaveDialog {
public:
    // The full path of the last confirmed choice; empty until the first one.
    QString FileName;

    // Shows the modal save dialog over parent. On confirm stores the chosen
    // path, unchanged, in FileName and returns true. Returns false, leaving
    // FileName as it was, when the user cancels or when the chosen path is
    // longer than the system accepts.
    bool Execute(QWidget* parent);
};
