#pragma once
// Windows only: the program keeps text and paths as UTF-8; the system's wide
// calls take UTF-16. Conversions both ways, and the extended-length form of
// a path that lets those calls pass the old 260-character limit.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring widened(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrowed(std::wstring_view utf16);

// path (UTF-16) made absolute against the current folder, "/" turned to
// "\", "." and ".." resolved by text, as the system would.
std::wstring absoluteWidePath(const std::wstring& path);
// The extended-length form of an absolute path: "\\?\C:\..." for a drive
// path, "\\?\UNC\server\share\..." for a network path; a path that already
// has a "\\?\" or "\\.\" prefix is returned as it is.
std::wstring extendedPath(const std::wstring& absolutePath);
// True when the path's last component is one of the names Windows keeps for
// devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$; any case,
// any extension), which lead to the device wherever the path points, or
// when the path is in the device namespace ("\\.\"). An extended-length
// path ("\\?\") names a real file and is never a device here.
bool namesDevice(std::wstring_view path);
// Both of the above, from UTF-8: what the wide calls get for a path the user
// gave.
std::wstring systemPath(std::string_view utf8Path);

} // namespace platform

#endif
