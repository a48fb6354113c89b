#pragma once
// What lasts from one run to the next: the window's options (the option
// row, the listing options, the last folder), the last save path, and where
// the window was. Kept with
// QSettings in the standard per-user place. A value that is missing or
// cannot be used leaves the window's default; a settings file that cannot
// be read at all is the same as none.

#include <QList>
#include <QRect>

#include <memory>

class QSettings;
class TForm1;
class WindowOptions;

// The user's own settings file (on Linux $XDG_CONFIG_HOME/Ramulet/ramulet.ini).
std::unique_ptr<QSettings> openUserSettings();

// Call before the window is first shown.
void restoreWindowSettings(TForm1& form, QSettings& settings);
void storeWindowSettings(const TForm1& form, QSettings& settings);

// The options' part of the above.
void restoreWindowOptions(WindowOptions& options, const QSettings& settings);
void storeWindowOptions(const WindowOptions& options, QSettings& settings);

// A window frame brought onto the screens. It lands on the screen that
// shows enough of its top edge (where it is dragged from), and most of it
// when more do, and is moved (and, if larger, shrunk) to lie wholly on it;
// a frame that lands on none is centred on the first, made no larger than
// it.
QRect onScreen(const QRect& frame, const QList<QRect>& screens);
