#pragma once
// Standard input, output and error that a parent left closed (`2>&-`).
//
// A descriptor 0-2 left closed is the first one the next open() returns: the
// file a save writes would become "standard error", and every message meant
// for the user would land in it. Each program opens /dev/null on the closed
// ones first thing, before anything can open a file.

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes their place. Does nothing on
// Windows, whose handles are not numbered that way.
void openClosedStandardDescriptors() noexcept;

} // namespace platform
