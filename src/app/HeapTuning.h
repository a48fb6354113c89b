#pragma once
// Process-wide allocator settings for listings of a million lines, switched
// on once at start-up.
//
// Growing the listing's document to N bytes makes Scintilla allocate N new
// bytes and copy the text over, on the UI thread. The copy is quick; memory
// the process has never touched is not: every fresh page costs a fault, and
// on some virtual machines a fault costs tens of microseconds, which made a
// growth to 32 MiB pause the window for a few hundred milliseconds. With
// the tuning on, large blocks come from the heap rather than from mappings
// of their own (which are fresh every time) and the heap keeps its free top
// until the program trims it, so memory can be made ready ahead of a growth
// (see HeapPrefaulter). bench/fill on a shared 2-core machine, 3 runs each:
// with the tuning and the prefaulter, max stall 47-62 ms (median 47),
// fill/find 0.94, peak 165 MB; without either, max stall 66-92 ms (median
// 80), fill/find 1.06, peak 82 MB.

// Sets the allocator up; idempotent. Does nothing where the C library
// offers no such tuning.
void tuneHeapForListings();

// True once tuneHeapForListings() has taken effect: only then does the heap
// keep the memory that HeapPrefaulter faults in.
bool heapTunedForListings();
