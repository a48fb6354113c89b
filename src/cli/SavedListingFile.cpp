/*
 * Turns the failures of reading a saved listing into return values for the command line. One
 * function probes a path cheaply, reading no further than the block that holds its first non-blank
 * byte. The other checks the listing and leaves a message, headed by the file's shown name, when
 * that throws.
 */
#include "SavedListingFile.h"

#include "DisplayName.h"
#include "ErrorText.h"
#include "ProcessIo.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace cli {

std::shared_ptr<listing::SavedListing> openSavedListing(const std::string& path, std::string& message)
{
    std::string shown;
    listing::appendDisplayName(shown, path);
    try {
        auto saved = std::make_shared<listing::SavedListing>(path);
        saved->check();
        return saved;
    } catch (const listing::ListingReadError& e) {
        message = shown + ": " + e.what();
    } catch (const std::system_error& e) {
        message = shown + ": " + platform::errorText(e.code().value());
    } catch (const std::bad_alloc&) {
        message = shown + ": " + platform::errorText(ENOMEM);
    }
    return nullptr;
}

bool looksLikeSavedListing(const std::string& path)
{
    // Comes before the open, since opening or reading a pipe could block.
    if (!isRegularFile(path))
        return false;
    try {
        listing::ByteFile file(path);
        char head[4096];
        for (std::uint64_t at = 0;;) {
            const std::size_t got = file.read(at, head, sizeof head);
            for (std::size_t i = 0; i < got; ++i) {
                if (head[i] != ' ' && head[i] != '\t' && head[i] != '\n' && head[i] != '\r')
                    return head[i] == '{';
            }
            // A short read counts as the end: 5000 spaces give 4096, then 904 and false.
            if (got < sizeof head)
                return false;
            at += got;
        }
    } catch (const std::exception&) {
        return false; // what cannot be read is no listing to read
    }
}

} // namespace cli
