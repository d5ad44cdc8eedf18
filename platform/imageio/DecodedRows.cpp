// The rows of a picture as a decoder makes them: the memory taken whole, the rows made in order.
#include "platform/imageio/DecodedRows.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace platform::imageio_detail {

DecodedRows::DecodedRows(std::vector<std::uint8_t>* pixels, std::size_t rowBytes, std::uint32_t height)
    : pixels_(pixels ? pixels : &scratch_), rowBytes_(rowBytes), height_(height) {
    pixels_->clear();
    if (!kept()) {
        reserved_ = true;
        return;
    }
    try {
        // Only the size changes from here on, within this capacity: the rows never move.
        pixels_->reserve(rowBytes * height);
        reserved_ = true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
}

std::uint8_t* DecodedRows::rows(std::uint32_t first, std::uint32_t count) {
    if (!kept()) {
        scratch_.resize((std::min<std::size_t>(std::size_t{first} + count, height_) - first) * rowBytes_);
        return scratch_.data();
    }
    const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, height_) * rowBytes_;
    if (pixels_->size() < end) pixels_->resize(end);
    return pixels_->data() + std::size_t{first} * rowBytes_;
}

}  // namespace platform::imageio_detail
