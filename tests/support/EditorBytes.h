#pragma once
// Reading what tests compare byte for byte: an editor's text as it holds it
// (UTF-8, LF) and a path's native bytes (nativeBytes, with the fixtures).

#include "FixtureTree.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

// QsciScintilla::text() is not used: it drops a leading U+FEFF.
inline std::string editorBytes(const QsciScintilla* e)
{
    auto* editor = const_cast<QsciScintilla*>(e); // SendScintilla is not const
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                          static_cast<void*>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}
