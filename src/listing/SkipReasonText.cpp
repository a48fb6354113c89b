/*
 * Gives five reasons a fixed phrase each and words Failed from its error code.
 */
#include "SkipReasonText.h"

#include "ErrorText.h"

namespace listing {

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
    case SkipReason::Failed:
        // Breaks to the code below, where a value matching no case also lands.
        break;
    }
    std::string text = platform::errorText(error);
    // Keeps the reason from being blank when the error has no text.
    return text.empty() ? "開けませんでした" : text;
}

} // namespace listing
