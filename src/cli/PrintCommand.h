#pragma once
// The listing from a shell: parses the arguments, runs the listing job and
// streams its lines to standard output (UTF-8, LF) or to a file in the
// saved format (-o), folders it could not read to standard error. Plain
// C++, no Qt, no display needed.

#include <string>
#include <vector>

namespace cli {

// Exit statuses, as find's.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFoldersUnread = 1;
inline constexpr int kExitFailure = 2; // usage, a bad root, output that could not be written

// args: the arguments after the program name. Writes to file descriptors 1
// and 2; returns the exit status. SIGPIPE is ignored from here on; SIGINT,
// SIGTERM and SIGHUP stop the walk, remove an unfinished -o file and end the
// process by the same signal.
int runPrint(const std::vector<std::string>& args);

} // namespace cli
