#pragma once
// Opening a path of any length (POSIX only). The kernel takes at most
// PATH_MAX bytes in one path; a longer one is opened a piece at a time, each
// piece shorter than PATH_MAX and opened relative to the folder the one
// before it led to, as the walk opens every folder below its root. Each piece
// is resolved by the kernel as the whole path would be: links are followed
// and ".." goes up from where the path has led, so the result is the one a
// single open of the whole path would give if the system took it.

#ifndef _WIN32

namespace platform {

// open(path, flags) relative to atFd (AT_FDCWD: the current folder), for a
// path of any length. The descriptor, or -1 with errno set.
int openLongPath(int atFd, const char* path, int flags) noexcept;

} // namespace platform

#endif
