#pragma once
// `ramulet --print ...` and `ramulet -o FILE ...` are the listing from a
// shell: the window program hands them to its sibling ramulet-print before
// it loads anything of Qt's, so they need no display.

// True when argv asks for ramulet-print rather than the window.
bool asksForPrintCommand(int argc, char* argv[]);

// Returns when argv asks for the window; otherwise runs ramulet-print with
// the same arguments in its place (on POSIX systems the process becomes
// it; on Windows it is started, waited for, and its status becomes this
// process's) or, when that cannot be started, ends with a message and
// status 2.
void forwardToPrintCommandIfAsked(int argc, char* argv[]);

// A program built for the Windows GUI subsystem has no console: before it
// writes to standard output or error, it takes its parent's console (the
// one the user typed the command in), unless the streams go elsewhere
// already. Does nothing on other systems.
void useParentConsole();
