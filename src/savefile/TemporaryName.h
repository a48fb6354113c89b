#pragma once
// The name of a temporary file beside the target: short, so that it fits
// wherever the final name fits, and hidden from plain listings.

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

} // namespace savefile
