#pragma once
// A listing of a tree that exists nowhere: a deterministic pseudo-random
// folder tree shaped like the benchmark tree (bench/make-tree: its names,
// its share of Japanese names, depths down to 8, about one folder in twenty
// entries), handed on entry by entry to a LineSink as the walk hands on a
// real tree. It lets the window's benchmarks list ten million lines without
// a tree of that size on disk while the job, its batches and the window's
// feed stay the real ones.

#include "FolderWalk.h"

#include <cstdint>

namespace listing {

// Hands on the first `lines` entries below the root of the synthetic tree,
// in the walk's order (per folder its files, then each sub-folder's entry
// followed by everything below it). Honours the stop flag and "拡張子を除く"
// (the runtime's flag, or the options'); the name order, exclusions, depth
// limit, columns and counts do not apply (the names come in the order they
// are made, no entry is marked the last of its folder).
// The same count always gives the same entries, and a shorter listing is
// the start of a longer one.
void ListSyntheticTree(std::uint64_t lines, const ListingOptions& options, const WalkRuntime& runtime,
                       LineSink& sink);

} // namespace listing
