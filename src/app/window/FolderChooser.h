#pragma once

class QString;
class QWidget;

// Asks the user for an existing folder in a dialog that cannot change the
// file system, placed as the save dialog is. directory is where the dialog
// starts; it is emptied first when it does not name an existing folder
// (links followed), also when the user then cancels, and the dialog then
// starts at the home folder. On confirm it receives
// the chosen folder without a trailing separator (except for a root such
// as "/") and the result is true; on cancel the result is false.
bool selectDirectory(const QString& caption, QString& directory, QWidget* parent);

// The window's folder chooser: selectDirectory with its instruction, in the
// window's word for a folder (フォルダー).
bool chooseListingFolder(QString& directory, QWidget* parent);
