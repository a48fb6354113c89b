#pragma once
// The links of a page's names to the files (--file-links): file:// URLs,
// or paths relative to the page where the page and the listed root sit
// under the same top folder (the same first folder below "/", or the same
// drive on Windows), so that a page kept beside what it lists still finds
// it when both move together.
//
// Each path component is percent-encoded as bytes: everything but the
// unreserved characters (A-Z a-z 0-9 - . _ ~), so a space, "#", "%", "?"
// and every byte of a UTF-8 or invalid UTF-8 name come out as %XX.

#include <string>
#include <string_view>

namespace listing {

// One name (a path component) percent-encoded.
std::string percentEncoded(std::string_view bytes);

// The URL a page in pageFolder links root's entries by, ending in "/".
// Both paths absolute, in the system's form ("/a/b"; "C:\\a" or
// "\\\\server\\share\\a" on Windows).
std::string fileLinkBase(std::string_view root, std::string_view pageFolder);

} // namespace listing
