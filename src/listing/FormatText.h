#pragma once
// Text pieces the structured formats share: names made valid UTF-8, JSON
// strings, base64.

#include <string>
#include <string_view>

namespace listing {

bool isValidUtf8(std::string_view bytes) noexcept;

// bytes as UTF-8 with each maximal invalid subsequence replaced by U+FFFD
// (as DisplayName does); line breaks and controls are kept.
void appendValidUtf8(std::string& out, std::string_view bytes);

// A JSON string (quotes included) of valid UTF-8: '"', '\\' and controls
// escaped; with forHtml also '<', '>' and '&', so that the text can stand
// inside a <script> element.
void appendJsonString(std::string& out, std::string_view utf8, bool forHtml = false);

// Standard base64 with padding (RFC 4648).
void appendBase64(std::string& out, std::string_view bytes);

// A Markdown code span of text that may hold backticks (a link's target, a
// path): its fence is one backtick longer than the longest run inside, and
// a blank pads a text that starts or ends with one (CommonMark's rule).
void appendMarkdownCode(std::string& out, std::string_view text);

// A CSV text cell (RFC 4180), neutralised with a leading "'" where a
// spreadsheet would take it for a formula (=, +, -, @, tab, CR first).
void appendCsvField(std::string& out, std::string_view text);

// Decimal digits grouped by three from the right with ",".
void appendGroupedDigits(std::string& out, std::string_view digits);

} // namespace listing
