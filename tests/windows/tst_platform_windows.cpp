// The Windows platform units: UTF-16 <-> UTF-8 (unpaired surrogates as
// U+FFFD), extended-length paths, device names, system errors as errno.

#include "Check.h"
#include "ErrorText.h"
#include "PathLimits.h"
#include "WindowsError.h"
#include "WindowsText.h"

#include <windows.h>

#include <cerrno>

using namespace wintest;

namespace {

void conversions()
{
    CHECK_EQ(platform::narrowed(L"abc"), "abc");
    // 0xD83D and 0xDE00 join as 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four UTF-8
    // bytes.
    CHECK_EQ(platform::narrowed(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
    CHECK_EQ(platform::narrowed(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
    // Low before high is no pair, so each unit is replaced on its own: two U+FFFD, not one.
    CHECK_EQ(platform::narrowed(std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // A high surrogate as the last unit has nothing after it to pair with.
    CHECK_EQ(platform::narrowed(std::wstring{L'x', wchar_t(0xDBFF)}), "x\xEF\xBF\xBD");
    CHECK(platform::widened("\xF0\x9F\x98\x80") == (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
    CHECK(platform::widened("\xE6\x97\xA5") == std::wstring(1, wchar_t(0x65E5)));
    // The literal is split because "\xFFb" would be read as one hex escape.
    CHECK(platform::widened("a\xFF" "b") == (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
}

void paths()
{
    CHECK(platform::extendedPath(L"C:\\data") == L"\\\\?\\C:\\data");
    CHECK(platform::extendedPath(L"\\\\server\\share\\x") == L"\\\\?\\UNC\\server\\share\\x");
    CHECK(platform::extendedPath(L"\\\\?\\C:\\x") == L"\\\\?\\C:\\x");
    CHECK(platform::absoluteWidePath(L"C:/a/./b/../c") == L"C:\\a\\c");
    CHECK(platform::systemPath("C:\\a\\..\\b") == L"\\\\?\\C:\\b");

    // Only the last component counts, in either case, even with extensions or a trailing space.
    for (const wchar_t* device : {L"NUL", L"nul", L"C:\\x\\CON", L"com1.txt", L"LPT9", L"aux.tar.gz", L"NUL ",
                                  L"\\\\.\\pipe\\x", L"conin$"})
        CHECK(platform::namesDevice(device));
    // Near misses: a device name as a folder or extension, a number outside 1 to 9, and \\?\,
    // which makes NUL an ordinary name.
    for (const wchar_t* file : {L"NULL", L"C:\\CON\\file", L"com0", L"COM10", L"x.nul", L"\\\\?\\C:\\NUL", L"console"})
        CHECK(!platform::namesDevice(file));

    CHECK(!platform::pathExceedsSystemLimit(std::string(32000, 'a')));
    CHECK(platform::pathExceedsSystemLimit(std::string(32767, 'a')));
}

void errors()
{
    CHECK(platform::errnoFromWindowsError(ERROR_ACCESS_DENIED) == EACCES);
    CHECK(platform::errnoFromWindowsError(ERROR_PATH_NOT_FOUND) == ENOENT);
    CHECK(platform::errnoFromWindowsError(ERROR_DISK_FULL) == ENOSPC);
    CHECK(platform::errnoFromWindowsError(ERROR_NO_DATA) == EPIPE);
    CHECK(platform::errnoFromWindowsError(0) == 0);
    CHECK_EQ(platform::errorText(platform::errnoFromWindowsError(ERROR_SHARING_VIOLATION)),
             "デバイスまたはリソースが使用中です");
    CHECK_EQ(platform::errorText(ENOENT), "ファイルまたはフォルダーが見つかりません");
}

} // namespace

// A failed check only raises the shared count, so later groups still run; the exit status is 0 or
// 1.
int main()
{
    conversions();
    paths();
    errors();
    return finish("platform_windows_test");
}
