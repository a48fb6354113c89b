#pragma once
// The window needs a display. Without one, Qt's platform plugin for X11 or
// Wayland cannot connect and Qt aborts the process (status 134, a core
// dump); the window program says instead, in the user's words, that the
// window needs a display and how to list without one, and ends with status
// 2, as with any command line it cannot follow.

#include <optional>

// Before the application object exists: when the platform Qt would load
// (-platform NAME, else $QT_QPA_PLATFORM, else the system's default) is X11
// or Wayland and nothing tells it where the display is (no $DISPLAY, no
// $WAYLAND_DISPLAY), says so and returns 2. A platform that needs no display
// (offscreen, minimal, vnc...) is left to Qt. Does nothing on Windows and
// macOS.
std::optional<int> refuseWithoutDisplay(int argc, char* argv[]);

// While the application object is being made: a display that is named but
// cannot be reached makes Qt end the process with a fatal message; that
// message becomes the same words and status 2. Ends with the object.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};
