#include "ReasonText.h"

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// strerror_r comes in two flavours (GNU returns the text, XSI fills the
// buffer); these pick the text from either.
[[maybe_unused]] const char* strerrorText(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* strerrorText(int xsiResult, const char* buffer) { return xsiResult == 0 ? buffer : ""; }

const char* japaneseText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case ENOENT: return "見つかりません";
    case ENOTDIR: return "フォルダーではありません";
    case EISDIR: return "フォルダーです";
    case ELOOP: return "シンボリックリンクのループです";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ENOSPC: return "ディスクの空き領域が足りません";
#ifdef EDQUOT
    case EDQUOT: return "ディスク使用量の上限を超えました";
#endif
    case EROFS: return "読み取り専用のファイルシステムです";
    case EFBIG: return "ファイルが大きすぎます";
    case EIO: return "入出力エラーです";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOMEM: return "メモリが足りません";
    case EBUSY: return "使用中です";
    case EEXIST: return "既に存在します";
    case EINVAL: return "引数が無効です";
#ifdef ESTALE
    case ESTALE: return "ファイルハンドルが古くなっています";
#endif
    case ETIMEDOUT: return "接続がタイムアウトしました";
    case ENOTCONN: return "接続されていません";
    default: return nullptr;
    }
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace

std::string errorText(int error)
{
    if (error == 0)
        return {};
    if (const char* text = japaneseText(error))
        return text;
    char buffer[512] = {};
    return trimmed(strerrorText(strerror_r(error, buffer, sizeof buffer), buffer));
}

std::string skipReasonText(listing::SkipReason reason, int error)
{
    using listing::SkipReason;
    switch (reason) {
    case SkipReason::AccessDenied: return "アクセスが拒否されました";
    case SkipReason::NotFound: return "見つかりません";
    case SkipReason::NotAFolder: return "フォルダーではなくなりました";
    case SkipReason::Loop: return "ループのため開きません";
    case SkipReason::Unreachable: return "移動されたためたどれません";
    case SkipReason::Failed: break;
    }
    std::string text = errorText(error);
    return text.empty() ? std::string("開けません") : text;
}

std::string withReportStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

} // namespace cli
