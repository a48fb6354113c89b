#pragma once
// The fixed parts of the exported HTML page: its head (style and the script
// that takes the data in and shows it) and its end. The writer puts the
// data between them, each piece followed by a call into the script.

#include <string_view>

namespace listing {

// Up to the first piece of data: the style, the script, the containers.
extern const std::string_view kHtmlPageHead;
// After the last piece.
extern const std::string_view kHtmlPageTail;

} // namespace listing
