#pragma once
// Process-wide allocator settings for listings of millions of lines,
// switched on once at start-up, and the heap's trim for when one has ended.
//
// The text box's document grows with realloc (third_party/qscintilla), which
// moves a block the allocator has mapped on its own by remapping its pages
// instead of copying them, and leaves the new room unwritten. With the
// tuning on, every block from 1 MiB up gets a mapping of its own from the
// start, whatever sizes the program has freed before (glibc otherwise raises
// that threshold to the largest block freed, up to 32 MiB, and a document
// below it is copied on each growth). bench/fill measures what it earns
// (docs/benchmarks.md; RAMULET_BENCH_UNTUNED=1 runs it without).

// Sets the allocator up; idempotent. Does nothing where the C library
// offers no such tuning.
void tuneHeapForListings();

// Hands the memory the heap holds free back to the system, for when a
// listing has ended; does nothing where the C library cannot.
void trimHeap();
