#pragma once
// Appending a listing to a QScintilla editor without disturbing its user.

#include <QPointer>

#include <string_view>

class QsciScintilla;

// The appends of one editor, with the bookkeeping they need: the capacity
// the document has been grown to, and the editor's first document kept
// alive across fresh listing documents. One object per editor; the listing
// feed owns it.
class EditorAppend {
public:
    explicit EditorAppend(QsciScintilla* editor);
    EditorAppend(const EditorAppend&) = delete;
    EditorAppend& operator=(const EditorAppend&) = delete;

    // Appends UTF-8 text at the very end of the document. The addition is
    // not part of the undo history; text the user typed stays where it was
    // typed, and a '\n' goes first when the document does not end with one.
    // When the caret stood at the end with nothing selected and follow is
    // true, the caret and the view follow the end; otherwise neither the
    // caret, the selection nor the scroll position moves. The document's
    // buffer is grown ahead of the text by doubling, in few large steps.
    void append(std::string_view utf8, bool follow = true);

    // Empties the document and its undo history, marks it unedited and
    // resets the horizontal scroll range, as a fresh listing starts.
    void clear();

    // Hands the memory the heap holds free back to the system; for when a
    // listing has ended.
    void releaseSpareMemory();

private:
    void reserveFor(long length, long incoming);
    void markUnedited();

    QPointer<QsciScintilla> editor_;
    // The capacity the document has been grown to; 0 for a fresh document.
    long reserved_ = 0;
    // Whether the editor has left the document it started with (see clear).
    bool leftFirstDocument_ = false;
};
