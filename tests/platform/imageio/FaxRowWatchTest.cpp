// The watch on a fax decoder's rows: what it notes while it lasts, and a handle left as libtiff
// made it once it ends.
#include "DamagedImages.h"

#include <memory>
#include <thread>

#include "platform/imageio/FaxRowWatch.h"

using namespace platform::imageio_detail;
using namespace imageio_test;

// The watch counts the rows a decode reaches, and once it ends the handle fills its rows with
// its own routine again: a later decode on it, even on a thread that never watched, makes the
// same rows, where the watch's routine would look for a watch that is not there.
TEST(FaxRowWatch, TheHandleFillsItsRowsWithItsOwnRoutineOnceTheWatchEnds) {
    const std::uint32_t width = 640, height = 480;
    const Bytes bits = bilevelSamples(samplePhotograph(), width, height);
    const auto path = tempDir() / "fax.tiff";
    const Bytes written = faxTIFF(bits, width, height, COMPRESSION_CCITTFAX4, {.rowsPerStrip = height});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    const std::unique_ptr<TIFF, void (*)(TIFF*)> file(TIFFOpen(path.c_str(), "r"), TIFFClose);
    TIFF* tif = file.get();
    ASSERT_TRUE(tif);
    FaxRowWatch::Fill own = nullptr, after = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_FAXFILLFUNC, &own));
    const tmsize_t size = TIFFStripSize(tif);
    Bytes watched(static_cast<std::size_t>(size)), later(static_cast<std::size_t>(size));
    {
        FaxRowWatch watch(tif);
        ASSERT_TRUE(watch.watching());
        watch.start();
        ASSERT_EQ(TIFFReadEncodedStrip(tif, 0, watched.data(), size), size);
        EXPECT_EQ(watch.reached(watched.data(), static_cast<std::size_t>(size) / height), height);
    }
    EXPECT_EQ(watched, bits);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_FAXFILLFUNC, &after));
    ASSERT_EQ(after, own);
    std::thread([&] { EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, later.data(), size), size); }).join();
    EXPECT_EQ(later, bits);
}
