#pragma once
// A listing of a tree that exists nowhere: a deterministic pseudo-random
// folder tree shaped like the benchmark tree (bench/make-tree: its names,
// its share of Japanese names, depths down to 8, about one folder in twenty
// entries), written line by line through a LineSink as the walk writes a
// real tree. It lets the window's benchmarks list ten million lines without
// a tree of that size on disk while the job, its batches and the window's
// feed stay the real ones.

#include "FolderWalk.h"

#include <cstdint>

namespace listing {

// Writes the first `lines` lines below the root of the synthetic tree, in
// the walk's order (per folder its files, then each sub-folder's line
// followed by everything below it). Honours the settings' indent unit, stop
// flag and "拡張子を除く"; the name order, exclusions, depth limit and the
// columns do not apply (the names come in the order they are made).
// The same count always gives the same lines, and a shorter listing is the
// start of a longer one.
void ListSyntheticTree(std::uint64_t lines, const WalkSettings& settings, LineSink& sink);

} // namespace listing
