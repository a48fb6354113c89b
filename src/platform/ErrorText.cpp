/*
 * Turns an errno value into a description for messages. errorText looks in a fixed Japanese table
 * first, and only a number missing there goes to systemText, which asks the C library. That text
 * then passes through trimmedErrorDescription, while table entries are returned as they stand.
 */
#include "ErrorText.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

struct KnownError {
    int error;
    const char* text;
};

// Some of these are missing from some C libraries (Windows' in particular),
// hence one guard per entry.
constexpr KnownError kKnownErrors[] = {
    {EACCES, "アクセスが拒否されました"},
    {EPERM, "この操作は許可されていません"},
    {ENOENT, "ファイルまたはフォルダーが見つかりません"},
    {ENOTDIR, "フォルダーではありません"},
    {EISDIR, "フォルダーです"},
#ifdef ELOOP
    {ELOOP, "シンボリックリンクの階層が多すぎます"},
#endif
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {ENOSPC, "ディスクの空き領域が足りません"},
#ifdef EDQUOT
    {EDQUOT, "ディスク使用量の上限を超えました"},
#endif
    {EROFS, "読み取り専用のファイルシステムです"},
    {EFBIG, "ファイルが大きすぎます"},
    {EIO, "入出力エラーが発生しました"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "システム全体で開いているファイルが多すぎます"},
    {ENOMEM, "メモリが足りません"},
    {EBUSY, "デバイスまたはリソースが使用中です"},
#ifdef ETXTBSY
    {ETXTBSY, "実行中のプログラムが使用しています"},
#endif
    {EEXIST, "ファイルがすでに存在します"},
    {EXDEV, "別のファイルシステムをまたいでは移動できません"},
    {EINVAL, "引数が無効です"},
#ifdef ESTALE
    {ESTALE, "ネットワーク上のファイルの参照が無効になりました"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "接続がタイムアウトしました"},
#endif
#ifdef ENOTCONN
    {ENOTCONN, "接続されていません"},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "接続がリセットされました"},
#endif
#ifdef ECONNREFUSED
    {ECONNREFUSED, "接続が拒否されました"},
#endif
#ifdef EHOSTUNREACH
    {EHOSTUNREACH, "ホストに到達できません"},
#endif
#ifdef ENETUNREACH
    {ENETUNREACH, "ネットワークに到達できません"},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "ホストが停止しています"},
#endif
    {EAGAIN, "リソースが一時的に利用できません"},
    {EINTR, "割り込みが発生しました"},
    {ENXIO, "デバイスまたはアドレスがありません"},
    {ENODEV, "デバイスがありません"},
    {EBADF, "ファイル記述子が無効です"},
    {EPIPE, "パイプが切断されました"},
    {ENOTEMPTY, "フォルダーが空ではありません"},
    {EMLINK, "リンクが多すぎます"},
#ifdef EOVERFLOW
    {EOVERFLOW, "値が大きすぎて扱えません"},
#endif
    {ENOSYS, "この機能は実装されていません"},
#ifdef ENOTSUP
    {ENOTSUP, "この操作はサポートされていません"},
#endif
#ifdef EOPNOTSUPP
    {EOPNOTSUPP, "この操作はサポートされていません"},
#endif
#ifdef ENOTTY
    {ENOTTY, "この操作には対応していないデバイスです"},
#endif
};

#ifndef _WIN32
// strerror_r comes in two flavours (GNU returns the text, XSI fills the
// buffer); these pick the text from either.
[[maybe_unused]] const char* strerrorText(const char* gnuResult, const char*) { return gnuResult; }
// The return type of strerror_r selects the overload, so the other one stays unused. A non-zero
// XSI result is a failed lookup, and the empty string leads systemText to its numbered fallback.
[[maybe_unused]] const char* strerrorText(int xsiResult, const char* buffer) { return xsiResult == 0 ? buffer : ""; }
#endif

std::string systemText(int error)
{
    char buffer[512] = {};
#ifdef _WIN32
    if (strerror_s(buffer, sizeof buffer, error) != 0)
        buffer[0] = '\0';
    std::string text = buffer;
#else
    std::string text = strerrorText(strerror_r(error, buffer, sizeof buffer), buffer);
#endif
    // With no text from the library, 9999 becomes "error 9999", so a message still identifies the
    // error.
    if (text.empty())
        text = "error " + std::to_string(error);
    return text;
}

} // namespace

std::string errorText(int error)
{
    if (error == 0)
        return {};
    // The first match wins. Where ENOTSUP and EOPNOTSUPP are the same number, as on Linux, the
    // later entry is never reached, which changes nothing because both carry the same text.
    for (const KnownError& known : kKnownErrors)
        if (known.error == error)
            return known.text;
    return trimmedErrorDescription(systemText(error));
}

std::string trimmedErrorDescription(std::string_view description)
{
    // Bytes of multi-byte UTF-8 sequences are all >= 0x80, so going back
    // byte by byte never cuts a character.
    std::size_t end = description.size();
    // "Denied. \r\n" loses the line feed, carriage return, space and full stop in turn and ends as
    // "Denied". Text made only of such characters comes out empty.
    while (end > 0) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, compare as
        // below 0x20 and be stripped from the end of Japanese text.
        const auto c = static_cast<unsigned char>(description[end - 1]);
        if (c > 0x20 && c != '.')
            break;
        --end;
    }
    return std::string(description.substr(0, end));
}

} // namespace platform
