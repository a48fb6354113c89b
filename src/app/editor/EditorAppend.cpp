#include "EditorAppend.h"

#include <Qsci/qsciscintilla.h>

#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#define RAMULET_PREPARE_HEAP 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace {

// Kept on the editor, so that every caller shares them: the document's
// capacity, the capacity whose memory has been made ready, and whether the
// editor's first document is being kept alive (see clearForListing).
constexpr char reservedProperty[] = "_ramulet_reserved";
constexpr char preparedProperty[] = "_ramulet_prepared";
constexpr char keptProperty[] = "_ramulet_kept_first_document";
constexpr long smallestReserve = 1L << 20;
constexpr long largeDocument = 8L << 20;

long send(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return e->SendScintilla(msg, w, l);
}

long property(QsciScintilla* e, const char* name)
{
    return static_cast<long>(e->property(name).toLongLong());
}

void setProperty(QsciScintilla* e, const char* name, long value)
{
    e->setProperty(name, QVariant::fromValue<qlonglong>(value));
}

#if RAMULET_PREPARE_HEAP
constexpr std::uintptr_t hugePage = 2u << 20;

// Growing the document to N bytes makes Scintilla allocate N new bytes (and
// as many again for styles, unless the document has none), copy the old
// text and clear the rest, all at once on the UI thread. The copying is
// quick; memory the process has never touched is not: every fresh page
// costs a fault, and on some virtual machines a fault costs tens of
// microseconds, which made a growth to 32 MiB pause the window for a few
// hundred milliseconds. So the memory the next growth will land in is made
// ready ahead: large blocks come from the heap (rather than from mappings
// of their own, which are fresh every time), the heap keeps its free top,
// the region is advised for huge pages (one fault per 2 MiB where the
// system has them), and an idle-priority thread faults it in while the
// listing still fills the current capacity. The buffers a growth frees stay
// with the heap, ready, until the listing ends (releaseSpareMemory): the
// line table's later growths land there instead of in fresh memory.
void prepareHeap(std::size_t bytes)
{
    static const bool tuned = [] {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)tuned;

    void* block = std::malloc(bytes);
    if (!block)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // Freed at once: the block joins the heap's free top, where the next
    // large allocations are carved.
    std::free(block);

    const std::uintptr_t hugeFrom = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t hugeTo = (start + bytes) & ~(hugePage - 1);
    if (hugeTo > hugeFrom)
        madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);

    // Faulting pages in keeps their contents, so it is harmless where the
    // heap has meanwhile handed part of the region out; a part no longer
    // mapped just ends the work. Steps of 2 MiB let other threads change
    // the address space in between.
    const std::uintptr_t from = start & ~std::uintptr_t(4095);
    const std::uintptr_t to = start + bytes;
    try {
        std::thread([from, to] {
            sched_param none{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
            for (std::uintptr_t at = from; at < to; at += hugePage) {
                const std::size_t step = std::min<std::uintptr_t>(hugePage, to - at);
                if (madvise(reinterpret_cast<void*>(at), step, MADV_POPULATE_WRITE) != 0)
                    break;
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the growth will fault the pages itself.
    }
}

// Hands the heap's free memory back to the system.
void releaseHeap()
{
    malloc_trim(0);
}
#else
void prepareHeap(std::size_t) {}
void releaseHeap() {}
#endif

bool hasStyles(QsciScintilla* e)
{
    return (send(e, QsciScintillaBase::SCI_GETDOCUMENTOPTIONS)
            & QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

// Room kept ready beside the document for what grows with it, above all
// Scintilla's table of line starts, which grows by a sixth at a time.
std::size_t headroom(long capacity)
{
    return static_cast<std::size_t>(capacity / 4 + (2L << 20));
}

// The memory a growth to capacity takes: the text, the styles if any, and
// the headroom.
std::size_t growthFootprint(long capacity, bool styles)
{
    return static_cast<std::size_t>((styles ? 2 : 1) * capacity) + headroom(capacity);
}

// Doubling while the document is small; half as much again once it is
// large, so that the memory held ready for a growth stays moderate.
long nextCapacity(long capacity)
{
    return capacity < largeDocument ? 2 * capacity : capacity + capacity / 2;
}

// Grows the buffer ahead geometrically. Left to itself Scintilla grows by a
// small fraction each time, copying the whole text again and again.
void reserveFor(QsciScintilla* e, long length, long incoming)
{
    long reserved = property(e, reservedProperty);
    long prepared = property(e, preparedProperty);
    // An empty document may have handed its storage back.
    if (length == 0)
        reserved = prepared = 0;
    const long needed = length + incoming + 1;
    const bool styles = hasStyles(e);
    if (needed > reserved) {
        long grown = std::max(reserved, smallestReserve);
        while (grown < needed)
            grown = nextCapacity(grown);
        if (prepared < grown && grown > smallestReserve)
            prepareHeap(growthFootprint(grown, styles));
        send(e, QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(grown));
        reserved = grown;
        prepared = std::max(prepared, grown);
        setProperty(e, reservedProperty, reserved);
    }
    // Two thirds full: make the next growth's memory ready while the rest
    // fills.
    const long next = nextCapacity(reserved);
    if (needed > reserved / 3 * 2 && prepared < next) {
        prepared = next;
        prepareHeap(growthFootprint(prepared, styles));
    }
    setProperty(e, preparedProperty, prepared);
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
    e->setProperty(reservedProperty, QVariant());
    e->setProperty(preparedProperty, QVariant());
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

    // QScintilla keeps its own record of the document the editor started
    // with; that document stays alive (empty, small) so the record stays
    // valid.
    if (!e->property(keptProperty).toBool()) {
        e->SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL,
                         e->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER));
        e->setProperty(keptProperty, true);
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
    releaseHeap();
}

void releaseSpareMemory()
{
    releaseHeap();
}
