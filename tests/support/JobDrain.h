#pragma once
// Reading a listing job to its end, as a door does: the one loop the
// engine's tests take a job's output with.

#include "ListingJob.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Appends every batch's text to text until the job is done (it has ended
// and every batch it made was taken). With a timeout, false when it passed
// first (the job may still run); without one, it waits for the end.
// skipped, when given, gets the folders reported in the batches.
inline bool drainJob(listing::ListingJob& job, std::string& text,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                     std::vector<listing::SkippedRecord>* skipped = nullptr)
{
    using Clock = std::chrono::steady_clock;
    const auto until = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    listing::Batch batch;
    const auto keep = [&] {
        text += batch.text;
        if (skipped)
            skipped->insert(skipped->end(), batch.skipped.begin(), batch.skipped.end());
    };
    while (!job.done()) {
        if (job.waitForBatch(batch, std::chrono::milliseconds(20)))
            keep();
        else if (Clock::now() > until)
            return false;
    }
    while (job.waitForBatch(batch, std::chrono::milliseconds(0)))
        keep();
    return true;
}
