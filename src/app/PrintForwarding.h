#pragma once
// `ramulet --print ...` and `ramulet -o FILE ...` are the listing from a
// shell: the window program hands them to its sibling ramulet-print before
// it loads anything of Qt's, so they need no display.

// Returns when argv asks for the window; otherwise replaces the process with
// ramulet-print (same arguments) or, when that cannot be started, ends it
// with a message and status 2.
void forwardToPrintCommandIfAsked(int argc, char* argv[]);
