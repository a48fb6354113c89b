#pragma once
// The save core's own temporary files (beside the target, or the spool):
// their names, short, so that they fit wherever the final name fits, and
// hidden from plain listings; and the one way a free name is found.

#include <cerrno>
#include <random>
#include <string>

namespace savefile {

inline std::string temporaryName()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::minstd_rand random(std::random_device{}());
    std::string name = ".~sv";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// Tries fresh names until one is free: tryName(name) makes the file under
// name and returns 0, EEXIST when the name is taken, or another errno for a
// failure, which ends the search. 0 once a name served; EEXIST when a
// hundred were taken.
template <class TryName>
int withFreshTemporaryName(TryName&& tryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (const int error = tryName(temporaryName()); error != EEXIST)
            return error;
    }
    return EEXIST;
}

} // namespace savefile
