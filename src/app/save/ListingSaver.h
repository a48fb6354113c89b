#pragma once
// Writes the text box's content to a file in the saved format (FF FE, then
// UTF-16LE with every line break as CR LF), through the save core: replaced
// atomically where that changes nothing but the content, rewritten in place
// where the file's links, folder or owner ask for it; FIFOs, sockets and
// devices are refused. The text is streamed out of the editor in chunks, so
// a million-line listing never exists a second time in memory.

#include "SaveResult.h"

#include <QString>

class QsciScintilla;

// Bytes of UTF-8 taken from the editor per step.
inline constexpr qsizetype kSaveChunkBytes = 128 * 1024;

// Saves the editor's whole text (taken once, now) to path, used unchanged.
// chunkBytes only exists so that tests can put chunk edges anywhere.
savefile::SaveResult saveListing(QsciScintilla& editor, const QString& path,
                                 qsizetype chunkBytes = kSaveChunkBytes);
