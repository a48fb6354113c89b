#pragma once
// The feed held back: one batch per tick (no time budget) through a channel
// of two, so that the walk is never more than three batches ahead of the
// box and a listing of thousands of lines takes many ticks, whatever the
// machine's speed. Tests that look at a listing in its course use it.

#include "ListingFeed.h"

#include <cstddef>

inline ListingFeed::Tuning heldBackFeed(std::size_t batchBytes = 4096)
{
    ListingFeed::Tuning t;
    t.budgetMs = 0;
    t.job.batchBytes = batchBytes;
    t.job.maxBatches = 2;
    return t;
}
