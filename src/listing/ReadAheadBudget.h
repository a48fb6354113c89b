#pragma once
// What the read-ahead may hold: folders taken up and not yet given to the
// writer, and the memory of their entries. Readers take up no more folders
// past either bound; the folder the writer needs is read regardless.

#include <algorithm>
#include <cstddef>

namespace listing {

class ReadAheadBudget {
public:
    ReadAheadBudget(std::size_t maxBytes, std::size_t maxFolders) noexcept
        : maxBytes_(maxBytes), maxFolders_(maxFolders)
    {
    }

    bool allowsMore() const noexcept { return bytes_ < maxBytes_ && folders_ < maxFolders_; }

    // A folder was taken up for reading.
    void takenUp() noexcept { peakFolders_ = std::max(peakFolders_, ++folders_); }
    // Its read holds this many bytes of entries; returns them, to be given
    // back at the hand-over.
    std::size_t read(std::size_t bytes) noexcept
    {
        bytes_ += bytes;
        peakBytes_ = std::max(peakBytes_, bytes_);
        return bytes;
    }
    // The writer took a folder whose read was charged `bytes`.
    void handedOver(std::size_t bytes) noexcept
    {
        --folders_;
        bytes_ -= bytes;
    }

    std::size_t peakBytes() const noexcept { return peakBytes_; }
    std::size_t peakFolders() const noexcept { return peakFolders_; }

private:
    const std::size_t maxBytes_;
    const std::size_t maxFolders_;
    std::size_t bytes_ = 0;
    std::size_t folders_ = 0;
    std::size_t peakBytes_ = 0;
    std::size_t peakFolders_ = 0;
};

} // namespace listing
