/*
 * Converts text between UTF-8 and UTF-16 and prepares paths for the wide system calls. systemPath
 * chains the steps in a fixed order: widen, make absolute, then prefix. The "\\?\" prefix switches
 * off the system's own path parsing, so "/", "." and ".." have to be resolved before it is added.
 * namesDevice stands outside that chain and has to see the path before the prefix, because it
 * answers false for a prefixed one.
 */
#include "WindowsText.h"

#ifdef _WIN32

#include <windows.h>

#include <vector>

namespace platform {

std::wstring widened(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // With no buffer the call only counts the units needed. The length is passed explicitly, so no
    // terminating zero is counted.
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), units);
    return out;
}

std::string narrowed(std::wstring_view utf16)
{
    // By hand rather than WideCharToMultiByte: what it does with a lone
    // surrogate differs between Windows versions (and wine).
    std::string out;
    out.reserve(utf16.size());
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = char16_t(utf16[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = char16_t(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which put
                // writes as F0 9F 98 80.
                put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its partner also lands here; the unit after it is then examined
        // on its own.
        put(unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit);
    }
    return out;
}

std::wstring absoluteWidePath(const std::wstring& path)
{
    if (path.empty())
        return path;
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    // GetFullPathNameW is text work only, and takes paths of any length.
    std::vector<wchar_t> buffer(path.size() + MAX_PATH + 1);
    for (;;) {
        const DWORD got = ::GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
        if (got == 0)
            return path;
        // On success the count leaves out the terminating zero; when the buffer is too small it
        // includes it. A 10-unit result thus returns 10 with room for 11, but 11 with room for 10.
        if (got < buffer.size())
            return std::wstring(buffer.data(), got);
        buffer.resize(got + 1);
    }
}

std::wstring extendedPath(const std::wstring& absolutePath)
{
    const std::wstring& p = absolutePath;
    if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0)
        return p;
    // Has to follow the prefix test above, since those prefixes also begin with two backslashes:
    // "\\?\C:\a" would become "\\?\UNC\?\C:\a".
    if (p.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + p.substr(2);
    if (p.size() >= 2 && p[1] == L':')
        return L"\\\\?\\" + p;
    return p; // not absolute: the system resolves it (and its old limit holds)
}

bool namesDevice(std::wstring_view path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return false;
    if (path.rfind(L"\\\\.\\", 0) == 0)
        return true;
    const std::size_t slash = path.find_last_of(L"\\/:");
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    // Cut at the first dot, not the last, and only then stripped of blanks: "nul .tar.gz" becomes
    // "nul " and then "nul", a device.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && (name.back() == L' '))
        name.remove_suffix(1);
    std::wstring upper;
    for (const wchar_t c : name)
        upper += (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c;
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" || upper == L"CONIN$"
        || upper == L"CONOUT$")
        return true;
    // The exact length keeps COM10 an ordinary name, and the digit range does the same for COM0.
    return upper.size() == 4 && (upper.rfind(L"COM", 0) == 0 || upper.rfind(L"LPT", 0) == 0)
        && upper[3] >= L'1' && upper[3] <= L'9';
}

std::wstring systemPath(std::string_view utf8Path)
{
    return extendedPath(absoluteWidePath(widened(utf8Path)));
}

} // namespace platform

#endif
