#pragma once
// What the command line needs of its process that differs between systems:
// writing to standard output and error, the requests to stop (signals on
// POSIX systems, Ctrl+C and console closing on Windows), and whether the
// root is a folder.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace cli {

// Set once a stop was asked for from outside (a signal, Ctrl+C). The main
// thread looks at it while it waits for the job's batches and then cancels
// the job; a write to standard output that the stop interrupted returns
// EINTR (writeAll).
extern std::atomic<bool> stopRequested;

// Installs the handlers that set stopRequested, except for a signal the
// parent left ignored. A reader that went away (`| head`) shows as EPIPE
// from writeAll instead of ending the process.
void installStopHandlers();
// True when a stop came from outside (a signal, Ctrl+C).
bool stoppedFromOutside();
// True once a second stop came from outside: the user will not wait for
// the output to be finished.
bool stopInsisted();
// Ends the process as the stop asks (on POSIX systems by the same signal,
// as a shell expects).
[[noreturn]] void endByStop();

enum class StandardStream { Output, Error };
// Writes all of data (UTF-8); 0 or the errno of the failure. A console gets
// the text as text, whatever its code page. A stop from outside interrupts
// a write that waits for its reader: EINTR, with *done (when given) set to
// the bytes that went out, so that the rest can follow by writeAllBefore.
int writeAll(StandardStream stream, const char* data, std::size_t size, std::size_t* done = nullptr);
// The writes after a stop: all of data, waiting for the reader until
// deadline at most, in pieces a pipe takes without blocking. ETIMEDOUT when
// the reader did not take it in time, EINTR when the stop was insisted on.
int writeAllBefore(StandardStream stream, const char* data, std::size_t size,
                   std::chrono::steady_clock::time_point deadline);

// 0 when root leads to a folder (links followed); otherwise the errno that
// says why not (ENOTDIR when it is something else).
int rootFolderError(const std::string& root);

// --- Catalogue ---
// True when path leads to an ordinary file (links followed), which can be
// read without waiting on a writer as a pipe or a device would.
bool isRegularFile(const std::string& path);
// --- end of catalogue ---

// True when path leads to what standard output is and that is no ordinary
// file (`-o /dev/stdout` into a pipe); pipe is set when it is a pipe.
bool isStandardOutputStream(const std::string& path, bool& pipe);

} // namespace cli
