#pragma once
// A few checks for the Windows test drivers (no QtTest for Windows here):
// each failed check prints where and what, and the driver's exit status
// counts the failures. Plus the fixture helpers they share: a fresh folder,
// files made and read back as bytes, through the wide calls.

#include "WindowsText.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace wintest {

inline int& failures()
{
    static int count = 0;
    return count;
}

inline void report(bool ok, const char* what, const char* file, int line, const std::string& detail = {})
{
    if (ok)
        return;
    ++failures();
    std::fprintf(stderr, "FAIL %s:%d: %s%s%s\n", file, line, what, detail.empty() ? "" : "\n  ", detail.c_str());
}

// Bytes as C-escaped text, for messages.
inline std::string shown(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

#define CHECK(condition) ::wintest::report(bool(condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected)                                                                         \
    do {                                                                                                   \
        const std::string actual_ = (actual), expected_ = (expected);                                      \
        ::wintest::report(actual_ == expected_, #actual " == " #expected, __FILE__, __LINE__,              \
                          "actual:   " + ::wintest::shown(actual_) + "\n  expected: " + ::wintest::shown(expected_)); \
    } while (false)

inline std::wstring wide(std::string_view utf8) { return platform::widened(utf8); }

// A fresh empty folder under the temporary folder; removed by the driver's
// caller (the build folder's wine prefix is thrown away with the build).
inline std::string freshFolder(const char* tag)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, buffer);
    std::wstring base = buffer;
    static unsigned serial = 0;
    for (;;) {
        const std::wstring path = base + L"ramulet-" + wide(tag) + L"-" + std::to_wstring(::GetCurrentProcessId())
                                + L"-" + std::to_wstring(++serial);
        if (::CreateDirectoryW(path.c_str(), nullptr))
            return platform::narrowed(path);
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

inline bool makeFolder(const std::string& path) { return ::CreateDirectoryW(platform::systemPath(path).c_str(), nullptr); }

inline bool writeFile(const std::string& path, std::string_view bytes)
{
    const HANDLE h = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    ::CloseHandle(h);
    return ok;
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string readFile(const std::string& path)
{
    const HANDLE h = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(h);
    return bytes;
}

// The saved format of a UTF-8 text: FF FE, then UTF-16LE with LF as CR LF.
inline std::string savedBytes(std::string_view utf8)
{
    std::string out = "\xFF\xFE";
    std::string withCrLf;
    for (const char c : utf8) {
        if (c == '\n')
            withCrLf += '\r';
        withCrLf += c;
    }
    for (const wchar_t unit : wide(withCrLf)) {
        out += char(unit & 0xFF);
        out += char((unit >> 8) & 0xFF);
    }
    return out;
}

inline int finish(const char* driver)
{
    if (failures() == 0)
        std::printf("%s: all checks passed\n", driver);
    else
        std::fprintf(stderr, "%s: %d check(s) failed\n", driver, failures());
    return failures() == 0 ? 0 : 1;
}

} // namespace wintest
