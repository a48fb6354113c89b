#pragma once
// When a listing was made, as the JSON listing's "listed_at" and the page
// say it: ISO 8601 to the second with the local clock's offset
// ("2027-01-05T09:30:12+09:00").

#include <string>

namespace listing {

// The present moment so.
std::string listedAtNow();

} // namespace listing
