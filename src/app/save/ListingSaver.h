#pragma once
// Writes the text box's content to a file: FF FE, then the text as UTF-16LE
// with every line break as CR LF. The text is streamed out of the editor in
// chunks, so a million-line listing never exists a second time in memory.
//
// The file is replaced atomically: the new content goes to a temporary file
// in the same folder that takes the target's name only once it is complete,
// so a failed save leaves the earlier file of that name as it was.

#include <QString>

class QsciScintilla;

enum class SaveStatus {
    Saved,
    // The path is longer than the system accepts; nothing was written and
    // the caller shows nothing.
    PathTooLong,
    // Nothing changed on disk; SaveResult::message holds the text for the
    // error report (without the report's final ".").
    Failed,
};

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    QString message;
};

// Bytes of UTF-8 taken from the editor per step; the working memory is about
// six times this.
inline constexpr qsizetype kSaveChunkBytes = 128 * 1024;

// Saves the editor's whole text (taken once, now) to path, used unchanged.
// chunkBytes only exists so that tests can put chunk edges anywhere.
SaveResult saveListing(QsciScintilla& editor, const QString& path,
                       qsizetype chunkBytes = kSaveChunkBytes);

// True when the system cannot take path at all: its encoded form, with the
// terminating zero, does not fit in PATH_MAX bytes.
bool pathExceedsSystemLimit(const QString& path);

// The system's description of an error as a message shows it: without
// trailing characters at or below U+0020 and without trailing ".".
QString trimmedErrorDescription(QString description);
