#include "ListingSpool.h"

#include <cerrno>
#include <system_error>

namespace listing {

std::FILE* spoolJsonListing(ListingRequest request, const std::atomic<bool>* stop,
                            std::optional<ListingFailure>& failure)
{
    request.format = ListingFormat::Json;
    std::FILE* file = std::tmpfile();
    if (!file)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "tmpfile");
    try {
        ListingJob::Tuning tuning;
        tuning.batchBytes = 128 * 1024;
        tuning.maxBatches = 8;
        ListingJob job(std::move(request), tuning);
        Batch batch;
        bool cancelled = false;
        for (;;) {
            if (stop && stop->load(std::memory_order_relaxed) && !cancelled) {
                job.cancel();
                cancelled = true;
            }
            if (!job.waitForBatch(batch, std::chrono::milliseconds(20))) {
                if (job.done())
                    break;
                continue;
            }
            if (!batch.text.empty() && std::fwrite(batch.text.data(), 1, batch.text.size(), file) != batch.text.size())
                throw std::system_error(errno ? errno : EIO, std::generic_category(), "temporary file");
        }
        if (std::fflush(file) != 0)
            throw std::system_error(errno ? errno : EIO, std::generic_category(), "temporary file");
        if (job.failed() || cancelled) {
            if (job.failed())
                failure = job.failure();
            std::fclose(file);
            return nullptr;
        }
    } catch (...) {
        std::fclose(file);
        throw;
    }
    return file;
}

} // namespace listing
