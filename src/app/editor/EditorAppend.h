#pragma once
// Appending a listing to a QScintilla editor without disturbing its user.

#include <cstddef>
#include <string_view>

class QsciScintilla;

// Appends UTF-8 text at the very end of the document. The addition is not
// part of the undo history; text the user typed stays where it was typed,
// and a '\n' goes first when the document does not end with one. When the
// caret stood at the end with nothing selected, the caret and the view
// follow the end; otherwise neither the caret, the selection nor the
// scroll position moves. The document's buffer is grown ahead of the text
// geometrically so that long listings never wait for growth copies, and
// (on Linux with glibc) the memory of the next growth is faulted in ahead on
// a thread of its own; that keeps large blocks on the process's heap.
void appendAtEnd(QsciScintilla* editor, std::string_view utf8);

// Empties the document and its undo history and resets the horizontal
// scroll range, as a fresh listing starts.
void clearForListing(QsciScintilla* editor);

// Hands memory made ready for growths that did not come back to the system;
// for when a listing has ended.
void releaseSpareMemory();
