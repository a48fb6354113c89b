#pragma once
// The save dialog component of the window: it remembers the path of the last
// confirmed choice for the rest of the run and offers it again next time.

#include <QString>

class QFileDialog;
class QWidget;

// Places dialog over parent's screen and runs it. On confirm puts the chosen
// path, as the system writes it, in path and returns true; returns false,
// leaving path as it was, when the user cancels or the path is longer than
// the system accepts.
bool runSaveFileDialog(QFileDialog& dialog, QWidget* parent, QString& path);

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
