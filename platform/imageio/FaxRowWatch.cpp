// The rows a TIFF's fax decoder reaches, noted through its fill routine while a watch lasts.
#include "platform/imageio/FaxRowWatch.h"

namespace platform::imageio_detail {
namespace {

// The rows of the watch under way on this thread.
thread_local FaxRowWatch::Rows* tRows = nullptr;

// The four CCITT compressions (RLE, RLE with word alignment, Group 3 and Group 4): only images
// coded with one of these get a watch.
bool faxCoded(std::uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
           compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

}  // namespace

FaxRowWatch::FaxRowWatch(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Any step failing returns with tif_ still null, so watching() is false and the destructor
    // restores nothing. A handle that reports no fill routine is left alone, because fillNotingRow
    // would have nothing to call.
    if (!faxCoded(compression) || !TIFFGetField(tif, TIFFTAG_FAXFILLFUNC, &rows_.fill) || !rows_.fill) return;
    if (!TIFFSetField(tif, TIFFTAG_FAXFILLFUNC, &fillNotingRow)) return;
    tif_ = tif;
    // The watch already under way on this thread is kept and put back by the destructor. Watches
    // on one thread must therefore end in the reverse order they began.
    previous_ = tRows;
    tRows = &rows_;
}

FaxRowWatch::~FaxRowWatch() {
    if (!tif_) return;
    TIFFSetField(tif_, TIFFTAG_FAXFILLFUNC, rows_.fill);
    tRows = previous_;
}

// Only the handle's own routine is kept. The furthest row and any wrong-length note are cleared.
void FaxRowWatch::start() { rows_ = {.fill = rows_.fill}; }

std::uint64_t FaxRowWatch::reached(const unsigned char* piece, std::size_t rowBytes) const {
    return rowsTo(rows_.furthest, piece, rowBytes);
}

bool FaxRowWatch::wrongLengthAtEnd(const unsigned char* piece, std::size_t rowBytes) const {
    // Example: 12 rows reached, with the wrong length noted when the furthest row was index 9 (10
    // rows). Then 10 + 2 >= 12 holds. Noted at 8 rows instead, 10 >= 12 fails: the decoder went on
    // past the damage.
    return rows_.wrongLength && rowsTo(rows_.beforeWrongLength, piece, rowBytes) + 2 >= reached(piece, rowBytes);
}

void FaxRowWatch::noteWrongLength() {
    // Only the first wrong length since start() is kept. Without a watch on this thread, the call
    // does nothing.
    if (!tRows || tRows->wrongLength) return;
    tRows->wrongLength = true;
    tRows->beforeWrongLength = tRows->furthest;
}

void FaxRowWatch::fillNotingRow(unsigned char* row, std::uint32_t* runs, std::uint32_t* runsEnd, std::uint32_t width) {
    // The handle's own routine fills the row first, so the pixels come out as libtiff makes them.
    // Only the highest row address is kept.
    tRows->fill(row, runs, runsEnd, width);
    if (!tRows->furthest || row > tRows->furthest) tRows->furthest = row;
}

std::uint64_t FaxRowWatch::rowsTo(const unsigned char* row, const unsigned char* piece, std::size_t rowBytes) {
    if (!row || row < piece || rowBytes == 0) return 0;
    // Example: a row starting at piece + 3 * rowBytes gives 4 rows. A null row, a row before the
    // piece, or zero-byte rows give 0.
    return static_cast<std::uint64_t>(row - piece) / rowBytes + 1;
}

}  // namespace platform::imageio_detail
