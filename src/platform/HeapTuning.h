#pragma once
// Process-wide allocator settings for listings of a million lines, switched
// on once at start-up.
//
// Growing the listing's document to N bytes makes Scintilla allocate N new
// bytes and copy the text over, on the UI thread. The copy is quick; memory
// the process has never touched is not: every fresh page costs a fault, and
// on some virtual machines faults are slow enough that one large growth
// paused the window visibly. With the tuning on, large blocks come from the
// heap rather than from mappings of their own (which are fresh every time)
// and the heap keeps its free top until the program trims it, so memory can
// be made ready ahead of a growth (see HeapPrefaulter). The price is a higher
// peak: bench/fill measures both (docs/benchmarks.md;
// RAMULET_BENCH_UNTUNED=1 runs it without the tuning).

// Sets the allocator up; idempotent. Does nothing where the C library
// offers no such tuning.
void tuneHeapForListings();

// True once tuneHeapForListings() has taken effect: only then does the heap
// keep the memory that HeapPrefaulter faults in.
bool heapTunedForListings();
