#pragma once
// Windows only: the system's error codes (GetLastError) as the errno values
// the rest of the program names its errors by, so that one table of
// Japanese texts and one set of skip reasons serve both systems.

#ifdef _WIN32

namespace platform {

// The errno value nearest to a Windows error code; EIO for one without a
// near equivalent, 0 for 0.
int errnoFromWindowsError(unsigned long error);

} // namespace platform

#endif
