#pragma once
// How far a TIFF's fax decoder gets into a strip or tile, internal to the image I/O stand-in.
//
// The decoder fills each row from its runs of white and black as it ends it; where the data runs
// out, or an end-of-block code comes early, it fills the row it was in, leaves the rest of the
// piece as it was and calls the piece whole. The watch swaps the handle's fill routine for one
// that notes the furthest row it filled, so that the rows it never reached are found out, and
// puts the handle's own routine back when it ends: libtiff calls the routine with no word of
// which file it fills, so the rows are noted for the watch under way on the calling thread, and
// a decode on the handle after the watch, on any thread, fills its rows as libtiff would.
#include <cstddef>
#include <cstdint>

#include <tiffio.h>

namespace platform::imageio_detail {

class FaxRowWatch {
public:
    // Watches a fax-coded image's decodes on this thread while it lives; any other image is
    // left as it is (watching() false).
    explicit FaxRowWatch(TIFF* tif);
    ~FaxRowWatch();
    FaxRowWatch(const FaxRowWatch&) = delete;
    FaxRowWatch& operator=(const FaxRowWatch&) = delete;

    bool watching() const { return tif_ != nullptr; }
    // Forgets the rows noted so far, for the next piece.
    void start();
    // The rows of the piece at `piece` (rows of `rowBytes`) the decoder reached since start().
    std::uint64_t reached(const unsigned char* piece, std::size_t rowBytes) const;
    // Whether the first row of the wrong length since start() was one of the last two the
    // decoder reached: the row its data ended in, or one it made of the zeros it reads past the
    // end of the data, not damage it decoded on past.
    bool wrongLengthAtEnd(const unsigned char* piece, std::size_t rowBytes) const;

    // A fax decoder's word that it made a row of the wrong length, for the watch under way on
    // this thread (none: nothing to note).
    static void noteWrongLength();

    // The routine a fax decoder fills a row with.
    using Fill = void (*)(unsigned char* row, std::uint32_t* runs, std::uint32_t* runsEnd, std::uint32_t width);
    struct Rows {
        Fill fill = nullptr;                      // the handle's own
        const unsigned char* furthest = nullptr;  // the start of the furthest row filled
        // Whether a row of the wrong length was said, and the furthest row filled before it.
        bool wrongLength = false;
        const unsigned char* beforeWrongLength = nullptr;
    };

private:
    static void fillNotingRow(unsigned char* row, std::uint32_t* runs, std::uint32_t* runsEnd, std::uint32_t width);
    static std::uint64_t rowsTo(const unsigned char* row, const unsigned char* piece, std::size_t rowBytes);
    TIFF* tif_ = nullptr;
    Rows rows_;
    Rows* previous_ = nullptr;
};

}  // namespace platform::imageio_detail
