/*
 * Maps errno values to skip reasons, and turns reasons and failures into Japanese sentences. Most
 * reasons have a fixed sentence and ignore the error number; Incomplete and Failed ask
 * platform::errorText for the system's words and keep a sentence of their own for when it has
 * none.
 */
#include "ReportText.h"

#include "ErrorText.h"
#include "FolderReader.h"

#include <cerrno>

namespace listing {

// Errors are errno values on every system (the Windows reader converts its
// own codes), so one mapping serves both readers.
SkipReason skipReasonFor(int error) noexcept
{
    // A number without a case, 0 included, becomes Failed, and skipReasonText then takes the words
    // from the number itself.
    switch (error) {
    case EACCES:
    case EPERM:
        return SkipReason::AccessDenied;
    case ENOENT:
        return SkipReason::NotFound;
    case ENOTDIR:
        return SkipReason::NotAFolder;
    case ELOOP:
        return SkipReason::Loop;
    default:
        return SkipReason::Failed;
    }
}

std::string skipReasonText(SkipReason reason, int error)
{
    switch (reason) {
    case SkipReason::AccessDenied:
        return "アクセスが拒否されました";
    case SkipReason::NotFound:
        return "見つかりません";
    case SkipReason::NotAFolder:
        return "フォルダーではなくなりました";
    case SkipReason::Loop:
        return "ループのため開きません";
    case SkipReason::Unreachable:
        return "もう一度たどれません";
    case SkipReason::PseudoFileSystem:
        return "仮想ファイルシステムのためリンクから入りません";
    case SkipReason::OtherFileSystem:
        return "別のファイルシステムのため入りません";
    // The system's words are added after a colon, and the colon is left out with them when they
    // are empty.
    case SkipReason::Incomplete: {
        const std::string why = platform::errorText(error);
        return why.empty() ? "一覧を最後まで読めませんでした" : "一覧を最後まで読めませんでした: " + why;
    }
    case SkipReason::Failed:
        break;
    }
    std::string text = platform::errorText(error);
    return text.empty() ? "開けませんでした" : text;
}

std::string failureText(const ListingFailure& failure)
{
    switch (failure.kind) {
    case ListingFailure::Kind::OutOfMemory:
        // ENOMEM stands in for failure.error, which is not looked at for this kind.
        return platform::errorText(ENOMEM);
    case ListingFailure::Kind::System:
        if (std::string text = platform::errorText(failure.error); !text.empty())
            return text;
        break; // no error number: its own words
    case ListingFailure::Kind::Other:
    case ListingFailure::Kind::RootUnreadable:
        break;
    }
    return failure.text;
}

std::string alreadyListedText(std::string_view firstPath)
{
    std::string text = "既出: ";
    text += firstPath;
    return text;
}

} // namespace listing
