/*
 * Turns error numbers and skip reasons into Japanese message text. errorText tries the fixed table
 * first and asks the system only for numbers the table lacks, trimming that answer so callers can
 * add their own punctuation. skipReasonText has its own wording for specific reasons and falls
 * back on errorText for the general failure. No state is kept between calls.
 */
#include "ReasonText.h"

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// strerror_r comes in two flavours (GNU returns the text, XSI fills the
// buffer); these pick the text from either.
[[maybe_unused]] const char* strerrorText(const char* gnuResult, const char*) { return gnuResult; }
// A nonzero XSI result means the lookup failed, so the buffer is ignored and the empty text
// travels up through errorText.
[[maybe_unused]] const char* strerrorText(int xsiResult, const char* buffer) { return xsiResult == 0 ? buffer : ""; }

const char* japaneseText(int error)
{
    switch (error) {
    case EACCES: return "アクセスが拒否されました";
    case EPERM: return "この操作は許可されていません";
    case ENOENT: return "ファイルまたはフォルダーが見つかりません";
    case ENOTDIR: return "フォルダーではありません";
    case EISDIR: return "フォルダーです";
    case ELOOP: return "シンボリックリンクの階層が多すぎます";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case ENOSPC: return "ディスクの空き領域が足りません";
#ifdef EDQUOT
    case EDQUOT: return "ディスク使用量の上限を超えました";
#endif
    case EROFS: return "読み取り専用のファイルシステムです";
    case EFBIG: return "ファイルが大きすぎます";
    case EIO: return "入出力エラーが発生しました";
    case EMFILE: return "開いているファイルが多すぎます";
    case ENFILE: return "システム全体で開いているファイルが多すぎます";
    case ENOMEM: return "メモリが足りません";
    case EBUSY: return "デバイスまたはリソースが使用中です";
    case EEXIST: return "ファイルがすでに存在します";
    case EINVAL: return "引数が無効です";
#ifdef ESTALE
    case ESTALE: return "ネットワーク上のファイルの参照が無効になりました";
#endif
    case ETIMEDOUT: return "接続がタイムアウトしました";
    case ENOTCONN: return "接続されていません";
    case EBADF: return "ファイル記述子が無効です";
    case EPIPE: return "パイプが切断されました";
    // Null, not an empty string, tells errorText to ask the system instead.
    default: return nullptr;
    }
}

std::string trimmed(std::string text)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative,
    // pass the <= 0x20 test and be cut off.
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
    case SkipReason::Unreachable: return "もう一度たどれません";
    // Failed names no cause of its own, so the error number has to supply the text.
    case SkipReason::Failed: break;
    }
    // With error 0 this is empty, and the general "could not open" wording is returned.
    std::string text = errorText(error);
    return text.empty() ? std::string("開けませんでした") : text;
}

std::string withReportStop(std::string message)
{
    // Compared unsigned, so the last byte of "。" (0x82) counts as above "." (0x2E), while a
    // closing ")" (0x29) gets no stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

} // namespace cli
