#pragma once
// Where the window's file dialogs appear: in the middle of the monitor that
// holds most of the main window, whatever the desktop would pick (Qt alone
// centres a dialog over its parent, which on a window pushed half off a
// monitor puts the dialog half off it too).

class QRect;
class QScreen;
class QWidget;

// Once dialog is on screen, moves it, size unchanged, to the middle of the
// monitor that holds most of parent's window horizontally, with its top edge
// a third of the way down the room the monitor leaves above and below it.
// Without a parent, the active window's monitor; without either, the
// dialog's own. The placer lives as long as the dialog.
void placeOnMainWindowMonitor(QWidget* dialog, QWidget* parent);

// The screen that holds the largest part of frame; the one nearest to it
// when none holds any part, nullptr when there are no screens.
QScreen* screenHoldingMost(const QRect& frame);
