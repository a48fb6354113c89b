#include "EditorAppend.h"

#include "HeapTuning.h"
#include "PageRelease.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr long smallestReserve = 1L << 20;

long send(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return e->SendScintilla(msg, w, l);
}

} // namespace

EditorAppend::EditorAppend(QsciScintilla* editor)
    : editor_(editor)
{
}

void EditorAppend::reserveFor(long length, long incoming)
{
    QsciScintilla* e = editor_;
    // An empty document may have handed its storage back.
    if (length == 0)
        reserved_ = 0;
    const long needed = length + incoming + 1;
    if (needed <= reserved_)
        return;
    // Left to itself Scintilla grows by a sixth at a time. The document
    // grows with realloc and leaves the room unwritten
    // (third_party/qscintilla/README.md), so room doubled ahead costs no
    // memory until text goes there, and where realloc has to copy (a block
    // the allocator keeps in its heap) it copies seldom.
    long grown = std::max(reserved_, smallestReserve);
    while (grown < needed)
        grown = grown > std::numeric_limits<long>::max() / 2 ? needed : 2 * grown;
    send(e, QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(grown));
    reserved_ = grown;
}

void EditorAppend::append(std::string_view utf8, bool follow)
{
    QsciScintilla* e = editor_;
    if (!e || utf8.empty())
        return;
    const long length = send(e, QsciScintillaBase::SCI_GETLENGTH);
    const bool needsBreak = length > 0
        && static_cast<char>(send(e, QsciScintillaBase::SCI_GETCHARAT,
                                  static_cast<unsigned long>(length - 1))) != '\n';
    follow = follow && send(e, QsciScintillaBase::SCI_GETSELECTIONS) == 1
        && send(e, QsciScintillaBase::SCI_GETCURRENTPOS) == length
        && send(e, QsciScintillaBase::SCI_GETANCHOR) == length;

    reserveFor(length, static_cast<long>(utf8.size()) + (needsBreak ? 1 : 0));

    // Appending only ever touches the end, after every position the undo
    // history records, so the user's own history stays valid around it.
    const bool collecting = send(e, QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    if (collecting)
        send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    if (needsBreak)
        e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(1), "\n");
    e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                     static_cast<uintptr_t>(utf8.size()), utf8.data());
    if (collecting)
        send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);

    if (follow) {
        const long end = send(e, QsciScintillaBase::SCI_GETLENGTH);
        send(e, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(end));
    }
}

void EditorAppend::clear()
{
    QsciScintilla* e = editor_;
    if (!e)
        return;
    reserved_ = 0;
    // The horizontal scroll range only ever grows with the text; a new
    // listing starts it afresh.
    send(e, QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);

    // Document pointers travel through Scintilla's long-sized results; where
    // long cannot hold one, the document is emptied in place instead.
    if constexpr (sizeof(long) < sizeof(void*)) {
        const bool collecting = send(e, QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
        if (collecting)
            send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
        send(e, QsciScintillaBase::SCI_CLEARALL);
        send(e, QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        if (collecting)
            send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
        markUnedited();
        return;
    }

    // A fresh document without a style byte per character: a plain listing
    // needs none, and they would double the memory and the growth work. The
    // old document goes with its text, its buffers and its undo history.
    // The settings kept in the document carry over.
    const long codePage = send(e, QsciScintillaBase::SCI_GETCODEPAGE);
    const long eolMode = send(e, QsciScintillaBase::SCI_GETEOLMODE);
    const long tabWidth = send(e, QsciScintillaBase::SCI_GETTABWIDTH);
    const long useTabs = send(e, QsciScintillaBase::SCI_GETUSETABS);
    const long indent = send(e, QsciScintillaBase::SCI_GETINDENT);
    const long readOnly = send(e, QsciScintillaBase::SCI_GETREADONLY);
    const long collecting = send(e, QsciScintillaBase::SCI_GETUNDOCOLLECTION);

    // The document the editor started with is not released here: QScintilla
    // keeps a reference of its own to it (its record of the editor's
    // document) and lets go of it with the editor. Until then it is kept
    // empty, so that no text lingers in it.
    if (!leftFirstDocument_) {
        send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
        send(e, QsciScintillaBase::SCI_CLEARALL);
        send(e, QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        leftFirstDocument_ = true;
    }
    void* fresh = reinterpret_cast<void*>(e->SendScintilla(
        QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
        static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
    e->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, fresh);
    e->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, fresh);

    send(e, QsciScintillaBase::SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
    send(e, QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(eolMode));
    send(e, QsciScintillaBase::SCI_SETTABWIDTH, static_cast<unsigned long>(tabWidth));
    send(e, QsciScintillaBase::SCI_SETUSETABS, static_cast<unsigned long>(useTabs));
    send(e, QsciScintillaBase::SCI_SETINDENT, static_cast<unsigned long>(indent));
    send(e, QsciScintillaBase::SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
    send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collecting));
    markUnedited();
    // The old document's buffers are free now.
    releaseSpareMemory();
}

void EditorAppend::markUnedited()
{
    // A swapped-in document starts at its save point, but Scintilla says so
    // to no one: the editor would go on reporting the old document's edits
    // as unsaved. Setting the save point tells it (and its listeners).
    send(editor_, QsciScintillaBase::SCI_SETSAVEPOINT);
}

void EditorAppend::releaseSpareMemory()
{
    // The room grown ahead of the text holds pages only where text went
    // and left again (a deletion, an undo); what a finished listing left
    // there would otherwise stay resident beside the text. It lies after the
    // text when the gap is at the end, as an append leaves it; with the gap
    // elsewhere (an edit) it is left alone rather than moved.
    if (QsciScintilla* e = editor_) {
        const long length = send(e, QsciScintillaBase::SCI_GETLENGTH);
        if (length > 0 && send(e, QsciScintillaBase::SCI_GETGAPPOSITION) == length) {
            // Neither range crosses the gap, so neither call moves it.
            const auto* text = reinterpret_cast<char*>(
                e->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, length));
            const auto* end = reinterpret_cast<char*>(
                e->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(length), 0L));
            if (text && end > text + length)
                platform::releasePages(const_cast<char*>(text) + length, std::size_t(end - (text + length)));
        }
    }
    trimHeap();
}
