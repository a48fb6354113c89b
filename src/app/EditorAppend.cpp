#include "EditorAppend.h"

#include <Qsci/qsciscintilla.h>

#include <QVariant>

#include <algorithm>
#include <cstdint>

namespace {

// Bytes the document's buffer is known to hold, kept on the editor so that
// every caller shares it.
constexpr char reservedProperty[] = "_ramulet_reserved";
constexpr long smallestReserve = 1L << 20;

long send(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return e->SendScintilla(msg, w, l);
}

// Grows the buffer ahead by doubling. Left to itself Scintilla grows by a
// small fraction each time, copying the whole text again and again, which
// stalls the window for long moments once the text is tens of megabytes.
void reserveFor(QsciScintilla* e, long length, long incoming)
{
    long reserved = e->property(reservedProperty).toLongLong();
    // Emptying the document hands its storage back, so whatever was
    // reserved before is gone.
    if (length == 0)
        reserved = 0;
    const long needed = length + incoming + 1;
    if (needed <= reserved)
        return;
    const long grown = std::max({needed * 2, reserved * 2, smallestReserve});
    send(e, QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(grown));
    e->setProperty(reservedProperty, QVariant::fromValue<qlonglong>(grown));
}

} // namespace

void appendAtEnd(QsciScintilla* e, std::string_view utf8)
{
    if (utf8.empty())
        return;
    const long length = send(e, QsciScintillaBase::SCI_GETLENGTH);
    const bool needsBreak = length > 0
        && static_cast<char>(send(e, QsciScintillaBase::SCI_GETCHARAT,
                                  static_cast<unsigned long>(length - 1))) != '\n';
    const bool follow = send(e, QsciScintillaBase::SCI_GETSELECTIONS) == 1
        && send(e, QsciScintillaBase::SCI_GETCURRENTPOS) == length
        && send(e, QsciScintillaBase::SCI_GETANCHOR) == length;

    reserveFor(e, length, static_cast<long>(utf8.size()) + (needsBreak ? 1 : 0));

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

void clearForListing(QsciScintilla* e)
{
    const bool collecting = send(e, QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    if (collecting)
        send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    send(e, QsciScintillaBase::SCI_CLEARALL);
    send(e, QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    if (collecting)
        send(e, QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    e->setProperty(reservedProperty, QVariant());
}
