#pragma once
// Qt's own file dialog opens with its columns at fixed widths, too narrow
// for a date in many locales' short format (the time is cut off).

class QFileDialog;

// Widens the detail list's date column of dialog (Qt's own dialog) to fit a
// date as the list shows it.
void fitFileDialogColumns(QFileDialog& dialog);
