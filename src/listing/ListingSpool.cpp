#include "ListingSpool.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace listing {

namespace {

// A file with no name left once closed. Windows' tmpfile makes its file in
// the root of the drive, which a user often may not write: the user's
// temporary folder instead, deleted when closed.
std::FILE* temporaryStream()
{
#ifdef _WIN32
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"rml", 0, name) == 0)
        return nullptr;
    const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ::DeleteFileW(name);
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "w+b");
    if (!stream)
        ::_close(fd);
    return stream;
#else
    return std::tmpfile();
#endif
}

} // namespace

std::FILE* spoolJsonListing(ListingRequest request, const std::atomic<bool>* stop,
                            std::optional<ListingFailure>& failure)
{
    request.format = ListingFormat::Json;
    // What a comparison looks at, whatever the options show. Totals are no
    // change (a folder's contents speak for it), and would hold the listing
    // back until each subtree is done.
    if (request.options.size == SizeColumn::None)
        request.options.size = SizeColumn::Bytes;
    request.options.date = true;
    request.options.folderTotals = FolderTotals::None;
    std::FILE* file = temporaryStream();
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
