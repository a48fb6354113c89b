/*
 * Turns the memo's notice of a coming edit into line numbers and passes it on, after checking
 * whether the document itself was swapped.
 */
#include "DocumentChanges.h"

#include "ListingMemo.h"

DocumentChanges::DocumentChanges(ListingMemo* memo)
    : QObject(memo),
      memo_(memo)
{
    connect(memo_, &ListingMemo::textAboutToChange, this, &DocumentChanges::onTextAboutToChange);
}

void DocumentChanges::checkDocument()
{
    // A new listing starts in a fresh document, noticed by its pointer.
    void* document = reinterpret_cast<void*>(memo_->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER));
    if (document == document_)
        return;
    // Stored before the signal, so that a slot calling checkDocument() again finds nothing new.
    document_ = document;
    emit documentReplaced();
}

void DocumentChanges::onTextAboutToChange(long position, long removed, long inserted)
{
    checkDocument();
    LineChange change;
    change.position = position;
    change.removed = removed;
    change.inserted = inserted;
    change.firstLine = memo_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    change.lastLine = removed > 0 ? memo_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position + removed)
                                  : change.firstLine;
    change.linesBefore = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    emit aboutToChange(change);
}
