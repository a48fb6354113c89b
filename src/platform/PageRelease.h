#pragma once
// Hands the memory of a range the program will not read before writing it
// again back to the system, keeping the range itself valid: its whole pages
// read as zeros afterwards and are faulted in afresh when written. For the
// unused room a container keeps ahead of its contents.

#include <cstddef>

namespace platform {

// The page-aligned interior of [from, from + bytes) is released; the bytes
// at either end that share a page with the rest stay. Returns the bytes
// released (0 where the system offers no such call: there nothing changes).
std::size_t releasePages(void* from, std::size_t bytes) noexcept;

} // namespace platform
