#include "SavedListingFile.h"

#include "DisplayName.h"
#include "ErrorText.h"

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

} // namespace cli
