#pragma once
// The fixed parts of the exported HTML page: its head (style and the
// containers) and the script that renders the data written between them.

#include <string_view>

namespace listing {

// Up to the opening of the page's meta data script element.
extern const std::string_view kHtmlPageHead;
// After the data: the script that shows it.
extern const std::string_view kHtmlPageScript;

} // namespace listing
