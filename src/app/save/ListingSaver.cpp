#include "ListingSaver.h"

#include "NativePath.h"
#include "SavedFile.h"

#include <Qsci/qsciscintilla.h>


#include <string_view>

savefile::SaveResult saveListing(QsciScintilla& editor, const QString& path, qsizetype chunkBytes)
{
    savefile::SavedFile file(nativePathString(path));
    chunkBytes = qMax<qsizetype>(chunkBytes, 1);
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long position = 0; file.ok() && position < length;) {
        const long count = long(qMin<qsizetype>(chunkBytes, length - position));
        // A range pointer moves the editor's gap at most once and never
        // copies the whole text, unlike SCI_GETCHARACTERPOINTER.
        const auto bytes = reinterpret_cast<const char*>(
            editor.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, position, count));
        file.append(std::string_view(bytes, size_t(count)));
        position += count;
    }
    return file.commit();
}
