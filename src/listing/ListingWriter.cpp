/*
 * Chooses the writer object for a listing's format and supplies text for program-readable output:
 * a fixed word per skip reason, and the JSON fields for a walk that stopped or failed.
 */
#include "ListingWriter.h"

#include "FormatText.h"
#include "FormatWriters.h"

namespace listing {

std::unique_ptr<ListingWriter> makeListingWriter(ListingFormat format, const ListingOptions& options)
{
    switch (format) {
    case ListingFormat::Lines:
        break;
    case ListingFormat::Markdown:
        return makeMarkdownWriter(options);
    case ListingFormat::Csv:
        return makeCsvWriter(options);
    case ListingFormat::Json:
        return makeJsonWriter(options);
    case ListingFormat::Html:
        return makeHtmlWriter(options);
    }
    // Reached for Lines and for a value outside the enumeration, so a caller tests for null before
    // use.
    return nullptr;
}

std::string_view skipReasonWord(SkipReason reason) noexcept
{
    switch (reason) {
    case SkipReason::AccessDenied:
        return "denied";
    case SkipReason::NotFound:
        return "not-found";
    case SkipReason::NotAFolder:
        return "not-a-folder";
    case SkipReason::Loop:
        return "loop";
    case SkipReason::Unreachable:
        return "unreachable";
    case SkipReason::Failed:
        return "failed";
    case SkipReason::Incomplete:
        return "incomplete";
    case SkipReason::PseudoFileSystem:
        return "pseudo-file-system";
    case SkipReason::OtherFileSystem:
        return "other-file-system";
    }
    return "failed";
}

void appendHowItEnded(std::string& out, const WalkEnd& end, bool forHtml)
{
    // Each field starts with a comma, so the object in out must already hold a member; a completed
    // walk adds nothing.
    if (end.how == WalkEnd::How::Stopped)
        out += ",\"stopped\":true";
    if (end.how == WalkEnd::How::Failed) {
        std::string words;
        // JSON text has to be valid UTF-8, so the reason goes through appendValidUtf8 before it is
        // quoted.
        appendValidUtf8(words, end.failure);
        out += ",\"failure\":";
        appendJsonString(out, words, forHtml);
    }
}

} // namespace listing
