#pragma once
// The rows of a picture as a decoder makes them, internal to the image I/O stand-in.
//
// The memory of every row is taken at the start but left unwritten, which costs nothing until
// it is written: a row is made (zeroed) only when the decode reaches it. A file whose coded data
// runs out is then refused having held what it decoded, not the picture its header declares.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::imageio_detail {

class DecodedRows {
public:
    // Takes the memory of `height` rows of `rowBytes` into `pixels`, which are emptied. Without
    // `pixels` the rows are kept nowhere: each band asked for is made in the same scratch
    // memory, for a decode that only finds out whether the data holds every row.
    DecodedRows(std::vector<std::uint8_t>* pixels, std::size_t rowBytes, std::uint32_t height);
    DecodedRows(const DecodedRows&) = delete;
    DecodedRows& operator=(const DecodedRows&) = delete;
    bool kept() const { return pixels_ != &scratch_; }
    // False when there was no memory for the rows: the decode cannot start.
    bool reserved() const { return reserved_; }
    // Rows first to first + count - 1 (those within the picture), made with every row above
    // them. Rows never move once made. (Kept nowhere, the band alone, until the next is asked
    // for; std::bad_alloc when there is no memory for it.)
    std::uint8_t* rows(std::uint32_t first, std::uint32_t count = 1);
    // Every row made: the picture, once its decode has ended well.
    void complete() {
        if (kept()) rows(0, height_);
    }

private:
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t>* pixels_;
    std::size_t rowBytes_;
    std::uint32_t height_;
    bool reserved_ = false;
};

}  // namespace platform::imageio_detail
