#pragma once
// Damaged image files made from a real photograph, as disks, downloads and crafted files damage
// them: scans cut short (with and without their end marker), bad Huffman data, PNG image data
// cut short or failing its checksum, TIFF strips cut off by the end of the file or failing
// their checksum, headers declaring far more pixels than their coded data holds (however much
// padding, comment or trailing data the file carries), strips, tiles and planes whose data
// decodes to a few rows of what it vouches for, fax data cut short or garbled, progressive
// files whose first scan makes every block before their data ends, and a genuine
// arithmetic-coded picture larger than such data may claim, or whose frame is larger than its
// scan. Each comes with the error the
// decoders must give. Beside them, sound photographs of the shapes nearest to those (mostly
// black, arithmetic coded), which must decode.
#include "ImageFixtures.h"

#include <zlib.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace imageio_test {

using platform::ImageIOErrorCode;

inline constexpr const char* kSamplePhotograph = "/usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg";

// The photograph at an eighth of its size (320 x 480), R,G,B,A.
inline ImageBitmap samplePhotograph() {
    platform::ImageIOError error;
    auto source = platform::ImageSource::createWithFile(kSamplePhotograph, &error);
    EXPECT_TRUE(source) << error.message;
    if (!source) return *ImageBitmap::make(8, 8);
    auto reduced = source->createThumbnailAtIndex(0, 480, ImagePixelFormat::RGBA, false, &error);
    EXPECT_TRUE(reduced) << error.message;
    return reduced ? *reduced : *ImageBitmap::make(8, 8);
}

// A file of this process for libtiff to write and read, gone once read.
inline std::filesystem::path scratchFile(const char* name) {
    return std::filesystem::temp_directory_path() / ("tavorin-damaged-" + std::to_string(::getpid()) + "-" + name);
}
inline Bytes readAndRemove(const std::filesystem::path& path) {
    Bytes bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return bytes;
}

inline Bytes rgbSamples(const ImageBitmap& b) {
    Bytes rgb;
    rgb.reserve(std::size_t{b.width} * b.height * 3);
    for (std::size_t i = 0; i < b.pixels.size(); i += 4) rgb.insert(rgb.end(), &b.pixels[i], &b.pixels[i] + 3);
    return rgb;
}

// The photograph's R,G,B as 16-bit samples, big-endian.
inline Bytes rgb16(const ImageBitmap& b) {
    Bytes out;
    for (const std::uint8_t v : rgbSamples(b)) out.insert(out.end(), {v, v});
    return out;
}

inline std::uint32_t getBE(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return v;
}

// ---- JPEG ---------------------------------------------------------------------------------

inline Bytes progressiveJPEG(const ImageBitmap& photo) {
    return writeJPEG(photo.width, photo.height, JCS_EXT_RGBX, 4, photo.pixels, 90, true);
}
inline Bytes arithmeticJPEG(const ImageBitmap& photo, int quality, bool progressive) {
    return writeJPEG(photo.width, photo.height, JCS_EXT_RGBX, 4, photo.pixels, quality, progressive, true);
}

// Where the first scan's entropy-coded data begins and ends.
inline std::pair<std::size_t, std::size_t> firstScan(const Bytes& jpeg) {
    std::size_t at = 2;
    while (at + 4 < jpeg.size() && jpeg[at + 1] != 0xDA) at += 2 + getBE(jpeg, at + 2, 2);
    const std::size_t begin = at + 2 + getBE(jpeg, at + 2, 2);
    std::size_t end = begin;
    while (end + 1 < jpeg.size() &&
           !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
        ++end;
    return {begin, end};
}

inline Bytes cutAt(const Bytes& b, double fraction) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() * fraction));
}
inline Bytes withEndMarker(Bytes b) {
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

// 128 one bits in the middle of the first scan: no Huffman code is sixteen ones, so whatever
// code the decoder is in, it meets a code that is none.
inline Bytes badHuffmanData(Bytes jpeg) {
    const auto [begin, end] = firstScan(jpeg);
    std::size_t at = (begin + end) / 2;
    while (jpeg[at - 1] == 0xFF) ++at;
    for (int i = 0; i < 16; ++i) jpeg[at + 2 * i] = 0xFF, jpeg[at + 2 * i + 1] = 0x00;
    return jpeg;
}

inline Bytes jpegDeclaring(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t at = 2; at + 9 < jpeg.size(); at += 2 + getBE(jpeg, at + 2, 2))
        if (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2 || jpeg[at + 1] == 0xC9 || jpeg[at + 1] == 0xCA) {
            jpeg[at + 5] = std::uint8_t(height >> 8), jpeg[at + 6] = std::uint8_t(height);
            jpeg[at + 7] = std::uint8_t(width >> 8), jpeg[at + 8] = std::uint8_t(width);
            break;
        }
    return jpeg;
}

// A plain picture with a 16 x 16 patch of noise in the corner of its last rows, arithmetic
// coded: a genuine file of a few hundred bytes, whatever its size.
inline Bytes plainArithmeticJPEG(std::uint32_t width, std::uint32_t height) {
    Bytes plain(std::size_t{width} * 3);
    for (std::size_t i = 0; i < plain.size(); i += 3) plain[i] = 90, plain[i + 1] = 120, plain[i + 2] = 150;
    Bytes patched = plain;
    std::uint32_t noise = 1;
    const auto row = [&](std::uint32_t y) -> const std::uint8_t* {
        if (y + 16 < height) return plain.data();
        for (std::size_t i = std::size_t{width - 16} * 3; i < patched.size(); ++i)
            patched[i] = static_cast<std::uint8_t>((noise = noise * 1103515245u + 12345u) >> 24);
        return patched.data();
    };
    return writeJPEG(width, height, JCS_RGB, 3, row, 75, false, true);
}

// The photograph enlarged across the top fifth of a picture of width x height, black below it
// (a letterboxed or night picture), coded as asked.
inline Bytes blackBelowTopFifth(const ImageBitmap& photo, std::uint32_t width, std::uint32_t height, bool progressive,
                                bool arithmetic) {
    Bytes samples(std::size_t{width} * 4);
    const std::uint32_t top = height / 5;
    const auto row = [&](std::uint32_t y) -> const std::uint8_t* {
        if (y == top) std::fill(samples.begin(), samples.end(), 0);
        for (std::uint32_t x = 0; y < top && x < width; ++x)
            std::memcpy(&samples[std::size_t{x} * 4], photo.pixel(x * photo.width / width, y * photo.height / top), 4);
        return samples.data();
    };
    return writeJPEG(width, height, JCS_EXT_RGBX, 4, row, 90, progressive, arithmetic);
}

// Bytes put inside the last scan, before its end marker, that count as its coded data but code
// little or nothing: zeros, random bytes (each 0xFF followed by the zero that data gives it),
// restart markers between runs of zeros, or zeros where the end marker was.
enum class ScanPadding { Zeros, Random, Restarts, ZerosInPlaceOfEnd };
inline Bytes withPaddingInScan(Bytes jpeg, ScanPadding padding, std::size_t count) {
    Bytes pad;
    std::uint32_t noise = 7;
    while (pad.size() < count) {
        if (padding == ScanPadding::Random) {
            pad.push_back(static_cast<std::uint8_t>((noise = noise * 1103515245u + 12345u) >> 24));
            if (pad.back() == 0xFF) pad.push_back(0);
        } else if (padding == ScanPadding::Restarts && pad.size() % 128 == 126) {
            pad.insert(pad.end(), {0xFF, static_cast<std::uint8_t>(JPEG_RST0 + pad.size() / 128 % 8)});
        } else {
            pad.push_back(0);
        }
    }
    jpeg.insert(jpeg.end() - 2, pad.begin(), pad.end());
    if (padding == ScanPadding::ZerosInPlaceOfEnd) jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

inline Bytes withZerosAfterEnd(Bytes b, std::size_t count) {
    b.resize(b.size() + count);
    return b;
}

// Comment segments of `count` bytes in all between the start of the image and its header.
inline Bytes withCommentsBeforeScan(const Bytes& jpeg, std::size_t count) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    while (count > 0) {
        const std::size_t length = std::min<std::size_t>(count, 65000);
        out.insert(out.end(), {0xFF, 0xFE, std::uint8_t((length + 2) >> 8), std::uint8_t(length + 2)});
        out.resize(out.size() + length, 'x');
        count -= length;
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The components of a JPEG made by hand: three with the colour halved both ways, three or four
// at full size (four of them marked as Adobe's CMYK, or YCCK).
enum class Components { YCbCr420, YCbCr444, CMYK, YCCK };

// A JPEG of width x height whose first scan codes every block of a flat grey picture in the
// fewest bits Huffman coding allows: its one DC difference (none) and its one AC symbol (the end
// of the block) each a single 0 bit, so that the scan's data is zeros, a bit or two a block.
// Progressive, that scan is the DC coefficients of every component; sequential, the first
// component alone, the file having a scan for each component. A few bytes of the second scan
// follow, and the file ends there.
inline Bytes flatFirstScanThenCut(std::uint16_t width, std::uint16_t height, bool progressive,
                                  Components components = Components::YCbCr420) {
    Bytes out = {0xFF, 0xD8};
    const auto segment = [&](std::uint8_t marker, const Bytes& body) {
        out.insert(out.end(), {0xFF, marker, std::uint8_t((body.size() + 2) >> 8), std::uint8_t(body.size() + 2)});
        out.insert(out.end(), body.begin(), body.end());
    };
    const bool four = components == Components::CMYK || components == Components::YCCK;
    if (four)  // Adobe's marker: version 100, no flags, the transform (0 CMYK, 2 YCCK)
        segment(0xEE,
                {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, std::uint8_t(components == Components::YCCK ? 2 : 0)});
    Bytes quantisation(65, 1);
    quantisation[0] = 0;
    segment(0xDB, quantisation);
    const std::uint8_t count = four ? 4 : 3, luma = components == Components::YCbCr420 ? 0x22 : 0x11;
    Bytes frame = {8,    std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8), std::uint8_t(width),
                   count};
    for (std::uint8_t c = 1; c <= count; ++c) frame.insert(frame.end(), {c, std::uint8_t(c == 1 ? luma : 0x11), 0});
    segment(progressive ? 0xC2 : 0xC0, frame);
    Bytes tables;
    for (const std::uint8_t tableClass : {0x00, 0x10}) {  // DC and AC table 0: symbol 0 alone, coded 0
        tables.push_back(tableClass);
        tables.push_back(1);
        tables.resize(tables.size() + 15, 0);
        tables.push_back(0);
    }
    segment(0xC4, tables);
    const std::size_t mcuSide = luma == 0x22 ? 16 : 8;
    const std::size_t mcus = std::size_t{(width + mcuSide - 1) / mcuSide} * ((height + mcuSide - 1) / mcuSide);
    const std::size_t lumaBlocks = std::size_t{(width + 7u) / 8} * ((height + 7u) / 8);
    const std::size_t blocksPerMCU = luma == 0x22 ? 6 : count;
    const std::size_t bits = progressive ? mcus * blocksPerMCU : lumaBlocks * 2;
    Bytes scan = {progressive ? count : std::uint8_t(1)};
    for (std::uint8_t c = 1; c <= (progressive ? count : 1); ++c) scan.insert(scan.end(), {c, 0x00});
    scan.insert(scan.end(), {0, std::uint8_t(progressive ? 0 : 63), 0});
    segment(0xDA, scan);
    out.resize(out.size() + (bits + 7) / 8, 0);
    if (progressive) segment(0xDA, {1, 1, 0x00, 1, 63, 0});  // the first component's AC coefficients
    else segment(0xDA, {1, 2, 0x00, 0, 63, 0});              // the second component
    out.resize(out.size() + 16, 0);
    return out;
}

// A plain 16 x 16 picture coded with arithmetic coding, progressively or in one scan, declaring
// width x height in a few hundred bytes: arithmetic decoding reads on past the end of a scan's
// data as zeros, so that a progressive file's first scan makes the DC coefficient of every block
// of the size declared. Its last three bytes (the end of its last scan and its end marker) are
// cut off. Of three components, or of four (CMYK, stored as such or as YCCK).
inline Bytes plainArithmeticDeclaring(std::uint16_t width, std::uint16_t height,
                                      Components components = Components::YCbCr420, bool progressive = true) {
    const bool four = components == Components::CMYK || components == Components::YCCK;
    Bytes plain;
    for (int i = 0; i < 16 * 16; ++i) {
        plain.insert(plain.end(), {90, 120, 150});
        if (four) plain.push_back(40);
    }
    const Bytes declaring =
        jpegDeclaring(writeJPEG(16, 16, four ? JCS_CMYK : JCS_RGB, four ? 4 : 3, plain, 75, progressive, true,
                                components == Components::YCCK ? JCS_YCCK : JCS_UNKNOWN),
                      width, height);
    return Bytes(declaring.begin(), declaring.end() - 3);
}

// The file cut in the middle of its first scan's data, and its end marker.
inline Bytes cutInFirstScanWithEndMarker(const Bytes& jpeg) {
    const auto [begin, end] = firstScan(jpeg);
    Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>((begin + end) / 2));
    while (cut.back() == 0xFF) cut.pop_back();
    return withEndMarker(cut);
}

// The photograph as a CMYK JPEG (its inks the complements of its colours, no black), stored as
// CMYK or YCCK, progressive or not, arithmetic coded or not. libjpeg marks such a file as Adobe's,
// whose inks are stored inverted: a colour's inverted ink is its own value.
inline Bytes cmykJPEG(const ImageBitmap& photo, J_COLOR_SPACE stored, bool progressive, bool arithmetic = false) {
    Bytes inks;
    for (std::size_t i = 0; i < photo.pixels.size(); i += 4)
        inks.insert(inks.end(), {photo.pixels[i], photo.pixels[i + 1], photo.pixels[i + 2], 255});
    return writeJPEG(photo.width, photo.height, JCS_CMYK, 4, inks, 90, progressive, arithmetic, stored);
}

// Where each scan's header begins.
inline std::vector<std::size_t> scanHeaders(const Bytes& jpeg) {
    std::vector<std::size_t> at;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) at.push_back(i);
    return at;
}

// The file up to the header of its scan `scan` (counted from 0), and its end marker.
inline Bytes scansBeforeThenEnd(const Bytes& jpeg, std::size_t scan) {
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scanHeaders(jpeg).at(scan)));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// ---- PNG ----------------------------------------------------------------------------------

inline Bytes pngChunk(const char* type, const Bytes& data) {
    Bytes chunk(8);
    putBE32(chunk.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(&chunk[4], type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    putBE32(&chunk[chunk.size() - 4], crc32(&chunk[4], data.size() + 4));
    return chunk;
}

// The signature and IHDR, and the image data of all IDAT chunks.
inline std::pair<Bytes, Bytes> pngParts(const Bytes& png) {
    Bytes head(png.begin(), png.begin() + 33), data;
    for (std::size_t at = 33; at + 8 <= png.size(); at += 12 + getBE(png, at, 4))
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + getBE(png, at, 4));
    return {head, data};
}

// Well-formed chunks around image data that stops halfway: the file ends properly.
inline Bytes pngImageDataCutShort(const Bytes& png) {
    auto [out, data] = pngParts(png);
    const Bytes idat = pngChunk("IDAT", Bytes(data.begin(), data.begin() + data.size() / 2));
    const Bytes iend = pngChunk("IEND", {});
    out.insert(out.end(), idat.begin(), idat.end());
    out.insert(out.end(), iend.begin(), iend.end());
    return out;
}

// A byte of the first IDAT's data changed, its checksum left as it was.
inline Bytes pngImageDataChecksumWrong(Bytes png) {
    std::size_t at = 33;
    while (std::memcmp(&png[at + 4], "IDAT", 4) != 0) at += 12 + getBE(png, at, 4);
    png[at + 8 + getBE(png, at, 4) / 2] ^= 0x10;
    return png;
}

inline Bytes pngDeclaring(Bytes png, std::uint32_t width, std::uint32_t height) {
    putBE32(&png[16], width);
    putBE32(&png[20], height);
    putBE32(&png[29], crc32(&png[12], 17));
    return png;
}

// The signature, the header and the end chunk alone.
inline Bytes pngWithoutImageData(const Bytes& png) {
    Bytes out = pngParts(png).first;
    const Bytes end = pngChunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// An image data chunk of `count` zeros before the end chunk.
inline Bytes pngWithZeroImageData(const Bytes& png, std::size_t count) {
    Bytes out(png.begin(), png.end() - 12);
    const Bytes zeros = pngChunk("IDAT", Bytes(count, 0));
    out.insert(out.end(), zeros.begin(), zeros.end());
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

// The signature and header of `png` with `stream` as its image data, in chunks of `chunk` bytes,
// and the end chunk.
inline Bytes pngWithImageData(const Bytes& png, const Bytes& stream, std::size_t chunk = 1 << 20) {
    Bytes out = pngParts(png).first;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const Bytes idat =
            pngChunk("IDAT", Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + chunk)));
        out.insert(out.end(), idat.begin(), idat.end());
    }
    const Bytes end = pngChunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// `raw` compressed into one zlib stream at the level (0: stored blocks alone).
inline Bytes zlibStream(const Bytes& raw, int level) {
    Bytes out(compressBound(raw.size()));
    uLongf size = out.size();
    compress2(out.data(), &size, raw.data(), raw.size(), level);
    out.resize(size);
    return out;
}

// Rows of 8-bit RGB `width` wide with their filter bytes (none), `count` of them, plain or noise.
inline Bytes pngRawRows(std::uint32_t width, std::size_t count, bool noise) {
    Bytes raw(count * (std::size_t{width} * 3 + 1), 0);
    std::uint32_t state = 11;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (noise && i % (std::size_t{width} * 3 + 1) != 0)
            raw[i] = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    return raw;
}

// The header of an interlaced 8-bit RGB PNG of that size, its first pass's rows whole (plain,
// compressed to a few kilobytes) and `stored` bytes of plain rows after them in stored blocks:
// a sixty-fourth of the picture's data reaches every eighth row of it.
inline Bytes interlacedFirstPassThenStored(const Bytes& png, std::uint32_t width, std::uint32_t height,
                                           std::size_t stored) {
    Bytes head = pngDeclaring(png, width, height);
    head[24] = 8, head[25] = 2, head[28] = 1;  // 8-bit RGB, interlaced
    putBE32(&head[29], crc32(&head[12], 17));
    const Bytes first = pngRawRows((width + 7) / 8, (height + 7) / 8, false), rest(stored, 0);
    z_stream z{};
    deflateInit(&z, 9);
    Bytes stream(deflateBound(&z, first.size() + rest.size()) + 1024);
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    z.next_in = const_cast<Bytef*>(first.data());
    z.avail_in = static_cast<uInt>(first.size());
    deflate(&z, Z_NO_FLUSH);
    deflateParams(&z, 0, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(rest.data());
    z.avail_in = static_cast<uInt>(rest.size());
    deflate(&z, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);
    return pngWithImageData(head, stream);
}

// ---- TIFF ---------------------------------------------------------------------------------

// Bytes changed in the middle of the file (in image data for every layout here).
inline Bytes garbledMiddle(Bytes b) {
    for (std::size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i) b[i] ^= 0x5A;
    return b;
}

// A TIFF laid out by hand, its directory first and the bytes of its strips (or square tiles)
// after it, each piece of data laid out once: any number of strips may point at the same bytes.
struct HandLaidTIFF {
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE, bits = 8, samples = 3, photometric = PHOTOMETRIC_RGB;
    std::uint32_t rowsPerStrip = 0;   // strips of these rows, or
    std::uint32_t tile = 0;           // tiles of this width,
    std::uint32_t tileLength = 0;     // and this length (0: square)
    bool planes = false;              // each sample in a plane of its own, its strips or tiles after the last's
    std::vector<Bytes> data;          // the pieces of data
    std::vector<std::size_t> pieces;  // each strip's or tile's piece of data (none: no bytes)
    static constexpr std::size_t kNone = SIZE_MAX;
};
inline Bytes layTIFF(const HandLaidTIFF& t) {
    struct Entry {
        std::uint16_t tag, type;
        std::vector<std::uint32_t> values;
    };
    const std::uint16_t kShort = 3, kLong = 4;
    std::vector<Entry> entries = {
        {256, kLong, {t.width}},
        {257, kLong, {t.height}},
        {258, kShort, std::vector<std::uint32_t>(t.samples, t.bits)},
        {259, kShort, {t.compression}},
        {262, kShort, {t.photometric}},
        {277, kShort, {t.samples}},
        {284, kShort, {std::uint32_t(t.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG)}}};
    const std::uint16_t offsetsTag = t.tile ? 324 : 273, countsTag = t.tile ? 325 : 279;
    if (t.tile)
        entries.insert(entries.end(), {{322, kLong, {t.tile}}, {323, kLong, {t.tileLength ? t.tileLength : t.tile}}});
    else entries.push_back({278, kLong, {t.rowsPerStrip}});
    entries.push_back({offsetsTag, kLong, std::vector<std::uint32_t>(t.pieces.size())});
    entries.push_back({countsTag, kLong, std::vector<std::uint32_t>(t.pieces.size())});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // The directory, then the values that do not fit their entries, then the pieces of data.
    const std::size_t extra = 8 + 2 + entries.size() * 12 + 4;
    std::size_t end = extra;
    for (const Entry& e : entries)
        if (const std::size_t bytes = e.values.size() * (e.type == kShort ? 2 : 4); bytes > 4) end += bytes;
    std::vector<std::uint32_t> dataAt;
    for (const Bytes& piece : t.data) dataAt.push_back(static_cast<std::uint32_t>(end)), end += piece.size();
    for (Entry& e : entries)
        for (std::size_t i = 0; i < t.pieces.size() && (e.tag == offsetsTag || e.tag == countsTag); ++i)
            if (t.pieces[i] != HandLaidTIFF::kNone)
                e.values[i] =
                    e.tag == offsetsTag ? dataAt[t.pieces[i]] : static_cast<std::uint32_t>(t.data[t.pieces[i]].size());
    Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Bytes values;
    const auto le = [](Bytes& to, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) to.push_back(std::uint8_t(v >> (8 * i)));
    };
    le(out, static_cast<std::uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        const int size = e.type == kShort ? 2 : 4;
        le(out, e.tag, 2);
        le(out, e.type, 2);
        le(out, static_cast<std::uint32_t>(e.values.size()), 4);
        if (e.values.size() * size <= 4) {
            Bytes inline_;
            for (std::uint32_t v : e.values) le(inline_, v, size);
            inline_.resize(4);
            out.insert(out.end(), inline_.begin(), inline_.end());
        } else {
            le(out, static_cast<std::uint32_t>(extra + values.size()), 4);
            for (std::uint32_t v : e.values) le(values, v, size);
        }
    }
    le(out, 0, 4);
    out.insert(out.end(), values.begin(), values.end());
    for (const Bytes& piece : t.data) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// The photograph as 8-bit RGB in strips of 16 rows (or of other heights, or in tiles), compressed
// as asked; JPEG-coded as YCbCr, which libtiff's own reader turns back into RGB, when asked.
struct TIFFOptions {
    std::uint32_t tile = 0, rowsPerStrip = 16;
    bool ycbcr = false;
    bool planes = false;    // each sample in a plane of its own
    bool lsbFirst = false;  // its bytes stored least significant bit first (FillOrder 2)
};
// A TIFF file of the photograph's size for libtiff to write, three 8-bit samples a pixel.
inline TIFF* openPhotoTIFF(const std::filesystem::path& path, const ImageBitmap& photo, std::uint16_t photometric,
                           std::uint16_t compression) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, photo.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, photo.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    return tif;
}

inline Bytes tiffOf(const ImageBitmap& photo, std::uint16_t compression, TIFFOptions options = {}) {
    const std::uint32_t tile = options.tile;
    const auto path = scratchFile("written.tiff");
    TIFF* tif = openPhotoTIFF(path, photo, options.ycbcr ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB, compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, options.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (options.ycbcr) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (options.lsbFirst) TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    // The samples of each plane: R,G,B together, or each alone.
    const Bytes rgb = rgbSamples(photo);
    const std::uint32_t planes = options.planes ? 3 : 1, spp = 4 - planes;
    std::vector<Bytes> plane(planes);
    for (std::uint32_t p = 0; p < planes; ++p)
        for (std::size_t i = p; i < rgb.size(); i += planes) plane[p].push_back(rgb[i]);
    if (tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        Bytes piece(std::size_t{tile} * tile * spp);
        for (std::uint32_t p = 0; p < planes; ++p)
            for (std::uint32_t ty = 0; ty < photo.height; ty += tile)
                for (std::uint32_t tx = 0; tx < photo.width; tx += tile) {
                    std::fill(piece.begin(), piece.end(), 0);
                    for (std::uint32_t y = ty; y < std::min(photo.height, ty + tile); ++y)
                        std::memcpy(&piece[std::size_t{y - ty} * tile * spp],
                                    &plane[p][(std::size_t{y} * photo.width + tx) * spp],
                                    std::size_t{std::min(tile, photo.width - tx)} * spp);
                    TIFFWriteTile(tif, piece.data(), tx, ty, 0, static_cast<std::uint16_t>(p));
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip);
        for (std::uint32_t p = 0; p < planes; ++p)
            for (std::uint32_t y = 0; y < photo.height; ++y)
                TIFFWriteScanline(tif, &plane[p][std::size_t{y} * photo.width * spp], y, static_cast<std::uint16_t>(p));
    }
    TIFFClose(tif);
    return readAndRemove(path);
}

// The photograph as YCbCr with its colour halved both ways, in blocks of four luma samples and
// one of each colour as the file holds them (no codec turns them back into RGB), in strips of
// so many rows, compressed as asked.
inline Bytes ycbcrTIFF(const ImageBitmap& photo, std::uint16_t compression, std::uint32_t rowsPerStrip) {
    const auto path = scratchFile("ycbcr.tiff");
    TIFF* tif = openPhotoTIFF(path, photo, PHOTOMETRIC_YCBCR, compression);
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    float blackWhite[6] = {0, 255, 128, 255, 128, 255};
    TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, blackWhite);
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (std::uint32_t top = 0, strip = 0; top < photo.height; top += rowsPerStrip, ++strip) {
        Bytes blocks;
        for (std::uint32_t y = top; y < std::min(photo.height, top + rowsPerStrip); y += 2)
            for (std::uint32_t x = 0; x < photo.width; x += 2) {
                double cb = 0, cr = 0;
                for (std::uint32_t dy = 0; dy < 2; ++dy)
                    for (std::uint32_t dx = 0; dx < 2; ++dx) {
                        const std::uint8_t* p =
                            photo.pixel(std::min(x + dx, photo.width - 1), std::min(y + dy, photo.height - 1));
                        const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                        blocks.push_back(byte(luma));
                        cb += (p[2] - luma) / 1.772 / 4;
                        cr += (p[0] - luma) / 1.402 / 4;
                    }
                blocks.push_back(byte(cb + 128));
                blocks.push_back(byte(cr + 128));
            }
        TIFFWriteEncodedStrip(tif, strip, blocks.data(), static_cast<tmsize_t>(blocks.size()));
    }
    TIFFClose(tif);
    return readAndRemove(path);
}

// A TIFF in strips (8-bit RGB, as tiffOf writes it) laid out again with its directory first and
// its strips after it, as many cameras and scanners write: a file cut short then keeps its
// directory and loses image data. With a size given, the directory declares that size, and
// the strips there are are followed by empty ones.
inline Bytes directoryFirst(const Bytes& tiff, std::uint32_t width = 0, std::uint32_t height = 0) {
    const auto path = scratchFile("relaid.tiff");
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()), tiff.size()); }
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::uint32_t w = 0, h = 0, rows = 0;
    std::uint16_t compression = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    std::vector<Bytes> strips(TIFFNumberOfStrips(tif));
    for (std::uint32_t i = 0; i < strips.size(); ++i) {
        strips[i].resize(TIFFGetStrileByteCount(tif, i));
        TIFFReadRawStrip(tif, i, strips[i].data(), static_cast<tmsize_t>(strips[i].size()));
    }
    TIFFClose(tif);
    std::filesystem::remove(path);
    HandLaidTIFF laid{.width = width ? width : w,
                      .height = width ? height : h,
                      .compression = compression,
                      .rowsPerStrip = rows,
                      .data = std::move(strips),
                      .pieces = {}};
    for (std::size_t i = 0; i < (laid.height + rows - 1) / rows; ++i)
        laid.pieces.push_back(i < laid.data.size() ? i : HandLaidTIFF::kNone);
    return layTIFF(laid);
}

// A TIFF declaring 16000 x 12000 in the compression, in one strip of a few bytes.
inline Bytes tiffDeclaringIn(std::uint16_t compression, bool bilevel) {
    return layTIFF({.width = 16000,
                    .height = 12000,
                    .compression = compression,
                    .bits = std::uint16_t(bilevel ? 1 : 8),
                    .samples = std::uint16_t(bilevel ? 1 : 3),
                    .photometric = std::uint16_t(bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB),
                    .rowsPerStrip = 12000,
                    .data = {Bytes(16, 0)},
                    .pieces = {0}});
}

// A Deflate TIFF of 16000 x 12000 whose strips of 16 rows (or tiles of 256) all point at the
// same bytes: one piece of sparse noise, which holds its own strip's pixels many times over.
inline Bytes tiffSharingOnePiece(bool tiled, bool damaged) {
    const std::uint32_t width = 16000, height = 12000, side = tiled ? 256 : 16;
    Bytes raw(std::size_t{tiled ? side : width} * side * 3, 0);
    std::uint32_t noise = 3;
    for (std::size_t i = 0; i < raw.size(); i += 41)
        raw[i] = std::uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
    HandLaidTIFF laid{.width = width,
                      .height = height,
                      .compression = COMPRESSION_ADOBE_DEFLATE,
                      .rowsPerStrip = tiled ? 0 : side,
                      .tile = tiled ? side : 0,
                      .data = {zlibStream(raw, 9)},
                      .pieces = {}};
    if (damaged) laid.data[0] = garbledMiddle(laid.data[0]);
    const std::size_t count =
        tiled ? std::size_t{(width + side - 1) / side} * ((height + side - 1) / side) : (height + side - 1) / side;
    laid.pieces.assign(count, 0);
    return layTIFF(laid);
}

// LZW codes of one zero byte each, `count` bytes of them, each 250 of them after a clear code
// (so that the codes stay 9 bits wide), without the code that ends the data: bytes that vouch
// for 455 bytes a byte and decode to less than one.
inline Bytes lzwOneByteCodes(std::size_t count) {
    Bytes out;
    std::uint32_t bits = 0;
    int held = 0;
    const auto put = [&](std::uint32_t code) {
        bits = bits << 9 | code;
        for (held += 9; held >= 8; held -= 8) out.push_back(std::uint8_t(bits >> (held - 8)));
        bits &= (1u << held) - 1;
    };
    while (out.size() < count) {
        put(256);
        for (int i = 0; i < 250; ++i) put(0);
    }
    return out;
}

// The photograph stretched to width x height in black and white (its dark half black), a bit
// a pixel and rows of whole bytes, black as 1 (PhotometricInterpretation MinIsWhite, as fax
// machines write).
inline Bytes bilevelSamples(const ImageBitmap& photo, std::uint32_t width, std::uint32_t height) {
    const std::size_t row = (width + 7) / 8;
    Bytes bits(row * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = photo.pixel(static_cast<std::uint32_t>(std::uint64_t{x} * photo.width / width),
                                                static_cast<std::uint32_t>(std::uint64_t{y} * photo.height / height));
            if (p[0] + 2 * p[1] + p[2] < 4 * 100) bits[y * row + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    return bits;
}

// Those bits as the picture they make, black and white.
inline ImageBitmap bilevelBitmap(const Bytes& bits, std::uint32_t width, std::uint32_t height) {
    ImageBitmap b = *ImageBitmap::make(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool black = bits[y * std::size_t{(width + 7) / 8} + x / 8] & (0x80 >> (x % 8));
            std::uint8_t* p = b.pixel(x, y);
            p[0] = p[1] = p[2] = black ? 0 : 255;
            p[3] = 255;
        }
    return b;
}

// Bilevel bits as a fax-coded TIFF (Group 3 or 4) through libtiff: in strips of so many rows, or
// in square tiles of a side that is a multiple of 8.
inline Bytes faxTIFF(const Bytes& bits, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                     TIFFOptions options) {
    const auto path = scratchFile("fax.tiff");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    const std::size_t row = (width + 7) / 8;
    if (const std::uint32_t tile = options.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        Bytes piece(std::size_t{tile} / 8 * tile);
        for (std::uint32_t ty = 0; ty < height; ty += tile)
            for (std::uint32_t tx = 0; tx < width; tx += tile) {
                std::fill(piece.begin(), piece.end(), 0);
                for (std::uint32_t y = ty; y < std::min(height, ty + tile); ++y)
                    std::memcpy(&piece[std::size_t{y - ty} * tile / 8], &bits[y * row + tx / 8],
                                std::min<std::size_t>(tile / 8, row - tx / 8));
                TIFFWriteTile(tif, piece.data(), tx, ty, 0, 0);
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip);
        Bytes line(row);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(line.data(), &bits[y * row], row);
            TIFFWriteScanline(tif, line.data(), y, 0);
        }
    }
    TIFFClose(tif);
    return readAndRemove(path);
}

// A TIFF of one strip or tile laid out again with the first `fraction` of that piece's data alone,
// its byte count cut to match: the directory of a file whose data a copy cut short, or wrote
// less of than it said.
inline Bytes firstPieceCut(const Bytes& tiff, double fraction) {
    const auto path = scratchFile("whole.tiff");
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tiff.data()), tiff.size()); }
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    HandLaidTIFF laid;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &laid.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &laid.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &laid.compression);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &laid.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &laid.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &laid.photometric);
    Bytes piece(TIFFGetStrileByteCount(tif, 0));
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &laid.tile);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &laid.tileLength);
        TIFFReadRawTile(tif, 0, piece.data(), static_cast<tmsize_t>(piece.size()));
    } else {
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &laid.rowsPerStrip);
        TIFFReadRawStrip(tif, 0, piece.data(), static_cast<tmsize_t>(piece.size()));
    }
    TIFFClose(tif);
    std::filesystem::remove(path);
    laid.data = {cutAt(piece, fraction)};
    laid.pieces = {0};
    return layTIFF(laid);
}

// A zlib stream of `count` rows of `rowBytes` (each asked for in turn, top first) and `zeros`
// zero bytes after them, made without compressing gigabytes of zeros, or holding more than a
// row of the rows: a raw deflate stream flushed whole codes its bytes in blocks that start and
// end on a byte and reach back into nothing before them, so such pieces, each made on its own,
// follow each other as one stream; a megabyte of zeros so coded is laid down as often as they
// need.
inline Bytes zlibStreamWithZeros(const std::function<const std::uint8_t*(std::uint32_t y)>& row, std::size_t rowBytes,
                                 std::uint32_t count, std::uint64_t zeros) {
    Bytes out = {0x78, 0xDA};
    const auto raw = [&](const std::function<const std::uint8_t*(std::uint32_t)>& piece, std::size_t bytes,
                         std::uint32_t pieces, int flush) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        Bytes chunk(1 << 16);
        for (std::uint32_t i = 0; i <= pieces; ++i) {
            z.next_in = const_cast<Bytef*>(i < pieces ? piece(i) : nullptr);
            z.avail_in = static_cast<uInt>(i < pieces ? bytes : 0);
            do {
                z.next_out = chunk.data();
                z.avail_out = static_cast<uInt>(chunk.size());
                deflate(&z, i < pieces ? Z_NO_FLUSH : flush);
                out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    };
    std::uint32_t sum = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    raw(
        [&](std::uint32_t y) {
            const std::uint8_t* bytes = row(y);
            sum = static_cast<std::uint32_t>(adler32(sum, bytes, static_cast<uInt>(rowBytes)));
            return bytes;
        },
        rowBytes, count, Z_FULL_FLUSH);
    constexpr std::uint64_t kPiece = 1 << 20;
    const Bytes zero(kPiece, 0);
    const std::size_t start = out.size();
    raw([&](std::uint32_t) { return zero.data(); }, kPiece, 1, Z_FULL_FLUSH);
    const Bytes piece(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    for (std::uint64_t i = 1; i < zeros / kPiece; ++i) out.insert(out.end(), piece.begin(), piece.end());
    if (zeros < kPiece) out.resize(start);
    raw([&](std::uint32_t) { return zero.data(); }, zeros % kPiece, 1, Z_FINISH);
    // Zeros leave the checksum's sum as it was and add it to its running total once each.
    const std::uint64_t a = sum & 0xFFFF, b = ((sum >> 16) + zeros % 65521 * a) % 65521;
    const auto check = static_cast<std::uint32_t>(b << 16 | a);
    out.insert(out.end(),
               {std::uint8_t(check >> 24), std::uint8_t(check >> 16), std::uint8_t(check >> 8), std::uint8_t(check)});
    return out;
}

// A Deflate TIFF of the photograph enlarged to width x height, 8- or 16-bit RGB, in one square
// tile of `side` (the picture in its top left corner, zeros in the rest): a well-formed file whose
// one tile is far larger than its picture.
inline Bytes tiffInOneTile(const ImageBitmap& photo, std::uint32_t width, std::uint32_t height, std::uint32_t side,
                           std::uint16_t bits) {
    const std::size_t sample = bits / 8;
    Bytes line(std::size_t{side} * 3 * sample, 0);
    const auto row = [&](std::uint32_t y) -> const std::uint8_t* {
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                for (std::size_t i = 0; i < sample; ++i)  // little-endian, as the file says
                    line[(x * 3 + c) * sample + i] = photo.pixel(x * photo.width / width, y * photo.height / height)[c];
        return line.data();
    };
    return layTIFF({.width = width,
                    .height = height,
                    .compression = COMPRESSION_ADOBE_DEFLATE,
                    .bits = bits,
                    .tile = side,
                    .data = {zlibStreamWithZeros(row, line.size(), height, std::uint64_t{side - height} * line.size())},
                    .pieces = {0}});
}

// A Deflate TIFF of width x height RGB in tiles of tileWidth x length (or, with no tile width,
// in strips of `length` rows), every one of them pointing at the one Deflate stream given.
inline Bytes tiffSharingStream(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t length,
                               Bytes stream) {
    const std::uint64_t across = tileWidth ? (std::uint64_t{width} + tileWidth - 1) / tileWidth : 1;
    return layTIFF({.width = width,
                    .height = height,
                    .compression = COMPRESSION_ADOBE_DEFLATE,
                    .rowsPerStrip = tileWidth ? 0 : length,
                    .tile = tileWidth,
                    .tileLength = tileWidth ? length : 0,
                    .data = {std::move(stream)},
                    .pieces = std::vector<std::size_t>(across * ((std::uint64_t{height} + length - 1) / length), 0)});
}

// Such a TIFF whose one stream is of `zeros` zero bytes: a file of a kilobyte for each megabyte
// they inflate to.
inline Bytes tiffSharingZeros(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t length,
                              std::uint64_t zeros) {
    return tiffSharingStream(width, height, tileWidth, length,
                             zlibStreamWithZeros([](std::uint32_t) { return nullptr; }, 0, 0, zeros));
}

// Such a TIFF of `band` again and again down `height` rows: its tiles of tileWidth x the band's
// rows all hold the band at their left and zeros beside it (with no tile width, its strips of
// the band's rows all hold the band).
inline Bytes tiffRepeating(const ImageBitmap& band, std::uint32_t height, std::uint32_t tileWidth) {
    const std::uint32_t pieceWidth = tileWidth ? tileWidth : band.width;
    Bytes raw(std::size_t{pieceWidth} * band.height * 3, 0);
    for (std::uint32_t y = 0; y < band.height; ++y)
        for (std::uint32_t x = 0; x < band.width; ++x)
            std::memcpy(&raw[(std::size_t{y} * pieceWidth + x) * 3], band.pixel(x, y), 3);
    return tiffSharingStream(band.width, height, tileWidth, band.height, zlibStream(raw, 9));
}

// ---- What is not a file --------------------------------------------------------------------

// A FIFO, a listening socket and a folder of those names in the folder; the socket's
// descriptor (to close).
inline int makeNonFiles(const std::filesystem::path& folder, const std::string& fifo, const std::string& socket,
                        const std::string& subfolder) {
    EXPECT_EQ(::mkfifo((folder / fifo).c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder / socket).c_str());
    EXPECT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(folder / subfolder);
    return sock;
}

// ---- The table ------------------------------------------------------------------------------

struct ImageCase {
    std::string name;
    Bytes data;
    const char* extension;
    ImageIOErrorCode code;  // None: a sound photograph, decoded in full
    const char* says;       // a part of the message
    // Refused only once its decoder has taken the coefficients of the whole picture, as a
    // progressive file within the budget of data that cannot vouch for its size is.
    bool holdsCoefficients = false;
    // A sound file whose render and import hold what a small photo's do: a small picture whose
    // data could cost far more than it.
    bool smallPeak = false;
    bool sound() const { return code == ImageIOErrorCode::None; }
};

inline std::vector<ImageCase> makeImageCases() {
    const ImageBitmap photo = samplePhotograph();
    Bytes baseline;
    platform::EncodeImage(photo, platform::ImageFileType::JPEG, {}, &baseline);
    const Bytes progressive = progressiveJPEG(photo);
    const Bytes arithmetic = arithmeticJPEG(photo, 75, false), arithmeticProgressive = arithmeticJPEG(photo, 75, true);
    // Bytes enough for the 12 megapixels had it been Huffman coded.
    const Bytes arithmeticFine = arithmeticJPEG(photo, 98, false);
    Bytes png;
    platform::EncodeImage(photo, platform::ImageFileType::PNG, {}, &png);
    const Bytes uncompressed = directoryFirst(tiffOf(photo, COMPRESSION_NONE));
    const Bytes lzw = directoryFirst(tiffOf(photo, COMPRESSION_LZW));
    // 225 megapixels of one bit each: a valid file of 28 KB.
    const Bytes blank = writePNG(15000, 15000, PNG_COLOR_TYPE_GRAY, 1, Bytes(std::size_t{15000} * 1875, 0));
    // Files as large as 192 megapixels of Huffman-coded scans or deflated RGB would take,
    // but in bytes that code nothing.
    const std::size_t jpegPadding = 376 * 1024, pngPadding = 560 * 1024;
    const Bytes claimingJPEG = jpegDeclaring(baseline, 16000, 12000), claimingPNG = pngDeclaring(png, 16000, 12000);

    const auto Truncated = ImageIOErrorCode::Truncated, Corrupt = ImageIOErrorCode::Corrupt,
               TooLarge = ImageIOErrorCode::TooLarge, Sound = ImageIOErrorCode::None;
    std::vector<ImageCase> cases = {
        {"baseline JPEG cut at 30%", cutAt(baseline, 0.3), ".jpg", Truncated, "the data ends before the image does"},
        {"baseline JPEG cut at 60% with its end marker", withEndMarker(cutAt(baseline, 0.6)), ".jpg", Truncated,
         "premature end of data segment"},
        {"progressive JPEG cut at 60%", cutAt(progressive, 0.6), ".jpg", Truncated,
         "the data ends before the image does"},
        {"progressive JPEG cut at 95% with its end marker", withEndMarker(cutAt(progressive, 0.95)), ".jpg", Truncated,
         "premature end of data segment"},
        {"arithmetic JPEG cut at 60%", cutAt(arithmetic, 0.6), ".jpg", Truncated,
         "the data ends before the image does"},
        // Arithmetic decoding goes on past the end of a scan's data as if zeros followed, which
        // its encoder leaves out where the picture turns plain: what they make of the rest of a
        // scan cut short, or of a frame larger than its scan, is not plain.
        {"arithmetic JPEG cut at 60% with its end marker", withEndMarker(cutAt(arithmetic, 0.6)), ".jpg", Truncated,
         "premature end of data segment"},
        {"progressive arithmetic JPEG cut in its first scan, with its end marker",
         cutInFirstScanWithEndMarker(arithmeticProgressive), ".jpg", Truncated, "premature end of data segment"},
        {"progressive arithmetic JPEG cut at 60% with its end marker", withEndMarker(cutAt(arithmeticProgressive, 0.6)),
         ".jpg", Truncated, "premature end of data segment"},
        {"arithmetic JPEG of 320 x 480 declaring 640 x 960", jpegDeclaring(arithmetic, 640, 960), ".jpg", Truncated,
         "premature end of data segment"},
        {"progressive arithmetic JPEG of 320 x 480 declaring 640 x 960", jpegDeclaring(arithmeticProgressive, 640, 960),
         ".jpg", Truncated, "premature end of data segment"},
        {"baseline JPEG with bad Huffman data", badHuffmanData(baseline), ".jpg", Corrupt, "bad Huffman code"},
        {"progressive JPEG with bad Huffman data", badHuffmanData(progressive), ".jpg", Corrupt, "bad Huffman code"},
        {"JPEG declaring 14000 x 14000", jpegDeclaring(baseline, 14000, 14000), ".jpg", Truncated, "too small to hold"},
        {"JPEG declaring 16000 x 16000", jpegDeclaring(baseline, 16000, 16000), ".jpg", TooLarge, "256 megapixels"},
        {"progressive JPEG declaring 16000 x 12000", jpegDeclaring(progressive, 16000, 12000), ".jpg", Truncated,
         "too small to hold"},
        {"JPEG declaring 16000 x 12000 with zeros after its end", withZerosAfterEnd(claimingJPEG, jpegPadding), ".jpg",
         Truncated, "too small to hold the 16000 x 12000 image it declares (192 megapixels in"},
        {"JPEG declaring 16000 x 12000 with comments before its scan",
         withCommentsBeforeScan(claimingJPEG, jpegPadding), ".jpg", Truncated,
         "too small to hold the 16000 x 12000 image it declares (192 megapixels in"},
        {"arithmetic JPEG of 16000 x 12000 in a few hundred bytes", plainArithmeticJPEG(16000, 12000), ".jpg", TooLarge,
         "declares 192 megapixels in"},
        {"arithmetic JPEG declaring 16000 x 12000", jpegDeclaring(arithmetic, 16000, 12000), ".jpg", TooLarge,
         "arithmetic-coded data, which cannot vouch for its size: at most 64 megapixels"},
        {"arithmetic JPEG declaring 9248 x 6936", jpegDeclaring(arithmetic, 9248, 6936), ".jpg", TooLarge,
         "declares 64.1 megapixels in"},
        {"progressive arithmetic JPEG declaring 16000 x 12000", jpegDeclaring(arithmeticProgressive, 16000, 12000),
         ".jpg", TooLarge, "declares 192 megapixels in"},
        {"PNG cut in its image data", cutAt(png, 0.5), ".png", Truncated, "the data ends before the image does"},
        {"PNG whose image data is cut short", pngImageDataCutShort(png), ".png", Truncated, "image data is cut short"},
        {"PNG whose image data fails its checksum", pngImageDataChecksumWrong(png), ".png", Corrupt,
         "image data is damaged"},
        {"PNG declaring 14000 x 14000", pngDeclaring(png, 14000, 14000), ".png", Truncated, "too small to hold"},
        {"PNG declaring 16000 x 12000 with zeros after its image data", pngWithZeroImageData(claimingPNG, pngPadding),
         ".png", Truncated, "too small to hold the 16000 x 12000 image it declares (192 megapixels in"},
        {"PNG declaring 16000 x 12000 whose image data is zeros",
         pngWithZeroImageData(pngWithoutImageData(claimingPNG), pngPadding), ".png", Truncated,
         "too small to hold the 16000 x 12000 image it declares (192 megapixels in"},
        {"blank PNG of 15000 x 15000", blank, ".png", TooLarge, "225 megapixels"},
        {"TIFF cut in its strips", cutAt(uncompressed, 0.6), ".tiff", Truncated, "too small to hold"},
        {"LZW TIFF cut in its strips", cutAt(lzw, 0.6), ".tiff", Truncated, "too small to hold"},
        {"LZW TIFF with damaged strips", garbledMiddle(lzw), ".tiff", Corrupt, "image data is damaged"},
        {"Deflate TIFF with damaged strips", garbledMiddle(tiffOf(photo, COMPRESSION_ADOBE_DEFLATE)), ".tiff", Corrupt,
         "image data is damaged"},
        {"JPEG TIFF with damaged strips", garbledMiddle(tiffOf(photo, COMPRESSION_JPEG)), ".tiff", Corrupt,
         "image data is damaged"},
        {"tiled LZW TIFF with damaged tiles", garbledMiddle(tiffOf(photo, COMPRESSION_LZW, {.tile = 64})), ".tiff",
         Corrupt, "image data is damaged"},
        {"TIFF declaring 14000 x 14000", directoryFirst(tiffOf(photo, COMPRESSION_LZW), 14000, 14000), ".tiff",
         Truncated, "too small to hold"},
        // Data whose bytes vouch for the size declared but decode to a few rows of it: the
        // picture's memory follows what is decoded, so each is refused having held little.
        {"PNG declaring 16000 x 12000 whose image data is stored blocks",
         pngWithImageData(claimingPNG, zlibStream(pngRawRows(16000, 13, false), 0)), ".png", Truncated,
         "image data is cut short"},
        {"PNG declaring 16000 x 12000 whose image data does not compress",
         pngWithImageData(claimingPNG, zlibStream(pngRawRows(16000, 13, true), 9)), ".png", Truncated,
         "image data is cut short"},
        {"interlaced PNG declaring 16000 x 12000 whose first pass alone is whole",
         interlacedFirstPassThenStored(png, 16000, 12000, pngPadding), ".png", Truncated, "image data is cut short"},
        // Strips or tiles that all point at the same bytes hold those bytes' pixels once.
        {"TIFF whose strips all point at the same bytes", tiffSharingOnePiece(false, false), ".tiff", Truncated,
         "too small to hold the 16000 x 12000 image it declares"},
        {"TIFF whose tiles all point at the same bytes", tiffSharingOnePiece(true, false), ".tiff", Truncated,
         "too small to hold the 16000 x 12000 image it declares"},
        {"TIFF whose damaged strips all point at the same bytes", tiffSharingOnePiece(false, true), ".tiff", Truncated,
         "too small to hold the 16000 x 12000 image it declares"},
        // Sound photographs of the shapes nearest to those.
        {"16-bit PNG photograph", writePNG(photo.width, photo.height, PNG_COLOR_TYPE_RGB, 16, rgb16(photo)), ".png",
         Sound, ""},
        {"interlaced PNG photograph",
         writePNG(photo.width, photo.height, PNG_COLOR_TYPE_RGB, 8, rgbSamples(photo), {}, {}, true), ".png", Sound,
         ""},
        {"PNG photograph in chunks of 100 bytes", pngWithImageData(png, pngParts(png).second, 100), ".png", Sound, ""},
        // Within the budget of arithmetic-coded files, a header enlarged over a smaller picture's
        // data, as many bytes as Huffman data of the size declared would take.
        {"arithmetic JPEG declaring 4000 x 3000", jpegDeclaring(arithmeticFine, 4000, 3000), ".jpg", Truncated,
         "premature end of data segment"},
    };
    // Scans padded inside with bytes that count as coded data but code little or nothing: the
    // decode reaches them within a few rows of the 12000 declared. A progressive file's first
    // scan ends at the next one's header, long before.
    const auto padded = [&](const char* coding, const Bytes& jpeg, ScanPadding padding, const char* what,
                            ImageIOErrorCode code, const char* says) {
        cases.push_back({std::string(coding) + " declaring 16000 x 12000 with " + what,
                         withPaddingInScan(jpegDeclaring(jpeg, 16000, 12000), padding, jpegPadding), ".jpg", code,
                         says});
    };
    const char* const hitMarker = "premature end of data segment";
    padded("JPEG", baseline, ScanPadding::Zeros, "zeros before its end marker", Truncated, hitMarker);
    padded("JPEG", baseline, ScanPadding::Random, "random bytes before its end marker", Corrupt, "bad Huffman code");
    padded("JPEG", baseline, ScanPadding::Restarts, "restart markers before its end marker", Truncated, hitMarker);
    padded("JPEG", baseline, ScanPadding::ZerosInPlaceOfEnd, "zeros in place of its end marker", Truncated,
           "the data ends before the image does");
    // Progressive data cannot vouch for a size above the budget, whatever it holds.
    const char* const progressiveBudget = "progressive data, which cannot vouch for its size: at most 64 megapixels";
    padded("progressive JPEG", progressive, ScanPadding::Zeros, "zeros before its end marker", TooLarge,
           progressiveBudget);
    padded("progressive JPEG", progressive, ScanPadding::Random, "random bytes before its end marker", TooLarge,
           progressiveBudget);
    padded("progressive JPEG", progressive, ScanPadding::Restarts, "restart markers before its end marker", TooLarge,
           progressiveBudget);
    padded("progressive JPEG", progressive, ScanPadding::ZerosInPlaceOfEnd, "zeros in place of its end marker",
           TooLarge, progressiveBudget);
    // A first scan that makes every block at a bit a block, and then the data ends: the decoder
    // would take and fill the whole picture's coefficients before it found the data short. Within
    // the budget (arithmetic coding reads on past its data as zeros) it holds them once.
    cases.push_back({"progressive JPEG of 16000 x 12000 cut after its first scan",
                     flatFirstScanThenCut(16000, 12000, true), ".jpg", TooLarge, progressiveBudget});
    cases.push_back({"JPEG of 16000 x 12000 in a scan a component, cut after the first",
                     flatFirstScanThenCut(16000, 12000, false), ".jpg", TooLarge,
                     "multi-scan data, which cannot vouch for its size: at most 64 megapixels"});
    cases.push_back({"progressive arithmetic JPEG declaring 8000 x 8000 in a few hundred bytes, cut short",
                     plainArithmeticDeclaring(8000, 8000), ".jpg", Corrupt, "bad arithmetic code", true});
    cases.push_back({"progressive JPEG of 16000 x 12000 with its colour at full size, cut after its first scan",
                     flatFirstScanThenCut(16000, 12000, true, Components::YCbCr444), ".jpg", TooLarge,
                     progressiveBudget});
    // Four full-size components hold a third more coefficients than three of the same pixels: the
    // budget counts what the decoder holds, so that a file of 64 megapixels is refused before its
    // coefficients are taken, and what an arithmetic decoder of one scan makes from its few bytes
    // alike. Photographs in four components decode.
    const char* const fourComponents =
        "which cannot vouch for its size: at most 64 megapixels of 3 components are "
        "read from such a file (48 megapixels of 4)";
    for (const auto& [name, components, stored] :
         {std::tuple{"CMYK", Components::CMYK, JCS_CMYK}, std::tuple{"YCCK", Components::YCCK, JCS_YCCK}}) {
        cases.push_back({std::string("progressive ") + name + " JPEG of 8000 x 8000 cut after its first scan",
                         flatFirstScanThenCut(8000, 8000, true, components), ".jpg", TooLarge, fourComponents});
        for (const bool progressive : {true, false})
            cases.push_back({std::string(progressive ? "progressive " : "") + "arithmetic " + name +
                                 " JPEG declaring 8000 x 8000 in a few hundred bytes, cut short",
                             plainArithmeticDeclaring(8000, 8000, components, progressive), ".jpg", TooLarge,
                             fourComponents});
        for (const bool progressive : {false, true})
            cases.push_back({std::string(progressive ? "progressive " : "") + name + " photograph",
                             cmykJPEG(photo, stored, progressive), ".jpg", Sound, ""});
    }
    // A file of a scan a component whose data ends before a component's scan, with its end
    // marker: that component has no data at all, where a progressive file that ends before its
    // refinements has every component's first scans, a softer picture of itself.
    const Bytes scanEach =
        writeJPEG(photo.width, photo.height, JCS_EXT_RGBX, 4, photo.pixels, 90, false, false, JCS_UNKNOWN, true);
    cases.push_back({"JPEG in a scan a component ending before its second scan, with its end marker",
                     scansBeforeThenEnd(scanEach, 1), ".jpg", Truncated,
                     "the data ends before the image does (no scan of its component 2 of 3)"});
    cases.push_back({"JPEG in a scan a component", scanEach, ".jpg", Sound, ""});
    cases.push_back({"progressive JPEG of its first scan alone, with its end marker",
                     scansBeforeThenEnd(progressive, 1), ".jpg", Sound, ""});
    cases.push_back({"progressive JPEG ending before its refinements, with its end marker",
                     scansBeforeThenEnd(progressive, 5), ".jpg", Sound, ""});
    // The same in a TIFF's one strip or one tile of JPEG data (whose codec goes on to the tile's
    // end in grey), and a TIFF's one strip of stored blocks.
    const Bytes paddedScan = withPaddingInScan(jpegDeclaring(baseline, 16000, 12000), ScanPadding::Zeros, jpegPadding);
    for (const bool tiled : {false, true})
        cases.push_back({tiled ? "TIFF of one 16000 x 12000 JPEG tile with zeros before its end marker"
                               : "TIFF of one JPEG strip declaring 16000 x 12000 with zeros before its end marker",
                         layTIFF({.width = 16000,
                                  .height = 12000,
                                  .compression = COMPRESSION_JPEG,
                                  .photometric = PHOTOMETRIC_YCBCR,
                                  .rowsPerStrip = tiled ? 0u : 12000u,
                                  .tile = tiled ? 16000u : 0u,
                                  .tileLength = tiled ? 12000u : 0u,
                                  .data = {paddedScan},
                                  .pieces = {0}}),
                         ".tiff", Corrupt, hitMarker});
    cases.push_back({"Deflate TIFF of one strip declaring 16000 x 12000 whose data is stored blocks",
                     layTIFF({.width = 16000,
                              .height = 12000,
                              .compression = COMPRESSION_ADOBE_DEFLATE,
                              .rowsPerStrip = 12000,
                              .data = {zlibStream(Bytes(pngPadding, 0), 0)},
                              .pieces = {0}}),
                     ".tiff", Truncated, "TIFF: the image data ends before the image does"});
    // The same in one tile, in a strip for each of three planes, and as one strip of YCbCr in LZW
    // codes that make a byte each: every piece decodes to a few rows of what it vouches for.
    const Bytes storedPlane = zlibStream(Bytes(pngPadding / 3, 0), 0);
    const struct {
        const char* name;
        HandLaidTIFF laid;
        ImageIOErrorCode code;
        const char* says;
    } bands[] = {
        {"Deflate TIFF of one 16000 x 12000 tile whose data is stored blocks",
         {.width = 16000,
          .height = 12000,
          .compression = COMPRESSION_ADOBE_DEFLATE,
          .tile = 16000,
          .tileLength = 12000,
          .data = {zlibStream(Bytes(pngPadding, 0), 0)},
          .pieces = {0}},
         Truncated,
         "TIFF: the image data ends before the image does"},
        {"Deflate TIFF of three planes of one strip each declaring 16000 x 12000 whose data is stored blocks",
         {.width = 16000,
          .height = 12000,
          .compression = COMPRESSION_ADOBE_DEFLATE,
          .rowsPerStrip = 12000,
          .planes = true,
          .data = {storedPlane, storedPlane, storedPlane},
          .pieces = {0, 1, 2}},
         Truncated,
         "TIFF: the image data ends before the image does"},
        {"LZW YCbCr TIFF of one strip declaring 16000 x 12000 whose codes make a byte each",
         {.width = 16000,
          .height = 12000,
          .compression = COMPRESSION_LZW,
          .photometric = PHOTOMETRIC_YCBCR,
          .rowsPerStrip = 12000,
          .data = {lzwOneByteCodes(64 * 1024)},
          .pieces = {0}},
         Truncated,
         "TIFF: the image data ends before the image does"},
    };
    for (const auto& band : bands) cases.push_back({band.name, layTIFF(band.laid), ".tiff", band.code, band.says});
    // Pieces cut short, in every layout in the same words, whatever the decoders' own: LZW
    // without its end code (of a tile, which libtiff numbers as a strip 4294967295), Deflate that
    // runs out of data (with nothing more to say, "ZLib error: ", read a row at a time; a
    // decoding error, as damage is, read whole), a stream of bytes too few.
    const char* const endsEarly = "TIFF: the image data ends before the image does";
    const struct {
        const char* name;
        std::uint16_t compression;
        TIFFOptions options;
        ImageIOErrorCode code;
        const char* says;
    } cuts[] = {
        {"LZW TIFF whose tile is cut short", COMPRESSION_LZW, {.tile = 512}, Truncated, endsEarly},
        {"Deflate TIFF whose tile is cut short", COMPRESSION_ADOBE_DEFLATE, {.tile = 512}, Truncated, endsEarly},
        {"Deflate TIFF whose strip is cut short",
         COMPRESSION_ADOBE_DEFLATE,
         {.rowsPerStrip = 480},
         Truncated,
         endsEarly},
        {"LZW TIFF whose strip is cut short", COMPRESSION_LZW, {.rowsPerStrip = 480}, Truncated, endsEarly},
        {"PackBits TIFF whose strip is cut short", COMPRESSION_PACKBITS, {.rowsPerStrip = 480}, Truncated, endsEarly}};
    for (const auto& cut : cuts)
        cases.push_back(
            {cut.name, firstPieceCut(tiffOf(photo, cut.compression, cut.options), 0.3), ".tiff", cut.code, cut.says});
    // Damage inside a Deflate tile, which libtiff's decoder calls a decoding error as it does data
    // that ends, is still damage, in zlib's words.
    cases.push_back({"tiled Deflate TIFF with damaged tiles",
                     garbledMiddle(tiffOf(photo, COMPRESSION_ADOBE_DEFLATE, {.tile = 64})), ".tiff", Corrupt,
                     "the image data is damaged (invalid"});
    // A tile far larger than its picture: its rows below the picture are never decoded, and its
    // columns beside it may cost what the picture does, or a little, but no more; such a file
    // costs what its picture does, or is refused in words. Photographs in tiles of the usual
    // sizes, reaching past their edges, decode.
    const struct {
        std::uint32_t side;
        std::uint16_t bits;
    } tiles[] = {{16384, 8}, {16384, 16}, {32768, 8}};
    for (const auto& tile : tiles) {
        ImageCase c{"Deflate TIFF of 1000 x 800 in one " + std::to_string(tile.side) + " x " +
                        std::to_string(tile.side) + " tile of " + std::to_string(tile.bits) + "-bit samples",
                    tiffInOneTile(photo, 1000, 800, tile.side, tile.bits), ".tiff", Sound, ""};
        c.smallPeak = true;
        cases.push_back(std::move(c));
    }
    cases.push_back({"Deflate TIFF of 1000 x 800 in one 32768 x 32768 tile of 16-bit samples",
                     tiffInOneTile(photo, 1000, 800, 32768, 16), ".tiff", TooLarge,
                     "its tiles reach far past the picture (32768 x 32768 pixels for a picture of 1000 x 800)"});
    // Tiles far wider than a tall thin picture, every one pointing at one stream of zeros: each
    // band of them costs a little less than a picture's columns beside it may, and its 4096 bands
    // 4096 times that (a render ran for 25 minutes); what is decoded outside a picture is
    // counted over the whole image.
    cases.push_back({"Deflate TIFF of 1 x 65535 in tiles of 2793472 x 16",
                     tiffSharingZeros(1, 65535, 2793472, 16, std::uint64_t{2793472} * 16 * 3), ".tiff", TooLarge,
                     "its tiles reach far past the picture (2793472 x 16 pixels for a picture of 1 x 65535)"});
    // Tiles of JPEG-coded YCbCr, which the codec hands over as RGB, are measured at that size, not
    // at their subsampled samples' (half as much): tiles far wider than a tall thin picture, each
    // band of them 120 MB beside it as subsampled samples and 240 MB as RGB (all pointing here at
    // the photograph's scan), passed the bound, and a render of such a file decoded 3.8 GB beside
    // the picture where its Deflate twin was refused.
    cases.push_back({"JPEG TIFF of 32 x 65535 in YCbCr tiles of 20480 x 4096",
                     layTIFF({.width = 32,
                              .height = 65535,
                              .compression = COMPRESSION_JPEG,
                              .photometric = PHOTOMETRIC_YCBCR,
                              .tile = 20480,
                              .tileLength = 4096,
                              .data = {jpegDeclaring(baseline, 20480, 4096)},
                              .pieces = std::vector<std::size_t>(16, 0)}),
                     ".tiff", TooLarge,
                     "(20480 x 4096 pixels for a picture of 32 x 65535): decoding them would take 3833 MB more than "
                     "the picture, 239 MB of it at once"});
    // Tiles or strips that all point at one stream that inflates to half a gigabyte of zeros (in
    // under a megabyte, which libtiff reads whole for any tile): a stream that inflates past its
    // piece is damage, found in the first piece, where it was inflated whole for each piece (for
    // minutes) and passed.
    for (const bool tiled : {true, false})
        cases.push_back({std::string("Deflate TIFF whose ") + (tiled ? "tiles" : "strips") +
                             " all point at one stream of half a gigabyte",
                         tiffSharingZeros(1024, 1024, tiled ? 64 : 0, tiled ? 64 : 16, std::uint64_t{1} << 29), ".tiff",
                         Corrupt,
                         tiled ? "the image data is damaged (tile 1 of 256 inflates to more than its 12288 bytes)"
                               : "the image data is damaged (strip 1 of 64 inflates to more than its 49152 bytes)"});
    const ImageBitmap small = *platform::ResizeImageBitmap(photo, 100, 70);
    cases.push_back({"TIFF photograph of 100 x 70 in one tile of 512", tiffOf(small, COMPRESSION_LZW, {.tile = 512}),
                     ".tiff", Sound, ""});
    cases.push_back({"TIFF photograph in tiles of 256", tiffOf(photo, COMPRESSION_ADOBE_DEFLATE, {.tile = 256}),
                     ".tiff", Sound, ""});
    cases.push_back({"TIFF photograph in planes of tiles of 256",
                     tiffOf(photo, COMPRESSION_LZW, {.tile = 256, .planes = true}), ".tiff", Sound, ""});
    cases.push_back({"JPEG TIFF photograph in tiles of 256",
                     tiffOf(photo, COMPRESSION_JPEG, {.tile = 256, .ycbcr = true}), ".tiff", Sound, ""});
    cases.push_back({"16-bit TIFF photograph in one tile of 512",
                     tiffInOneTile(photo, photo.width, photo.height, 512, 16), ".tiff", Sound, ""});
    // Fax data cut to a tenth of a photograph: the decoder stops where the data does and calls
    // the piece whole, the rows below it never made.
    const Bytes bilevel = bilevelSamples(photo, 8000, 8000);
    const struct {
        const char* name;
        std::uint16_t compression;
        TIFFOptions options;
    } faxes[] = {
        {"Group 4 TIFF of 8000 x 8000 whose strip is cut to a tenth", COMPRESSION_CCITTFAX4, {.rowsPerStrip = 8000}},
        {"Group 4 TIFF of 8000 x 8000 whose tile is cut to a tenth", COMPRESSION_CCITTFAX4, {.tile = 8000}},
        {"Group 3 TIFF of 8000 x 8000 whose tile is cut to a tenth", COMPRESSION_CCITTFAX3, {.tile = 8000}}};
    for (const auto& fax : faxes)
        cases.push_back({fax.name, firstPieceCut(faxTIFF(bilevel, 8000, 8000, fax.compression, fax.options), 0.1),
                         ".tiff", Truncated, "the image data ends before the image does"});
    // And fax data garbled halfway: the decoder says its bad codes and rows of the wrong length
    // and goes on, making rows up from what follows.
    cases.push_back({"Group 3 TIFF of 8000 x 8000 whose tile is garbled halfway",
                     garbledMiddle(faxTIFF(bilevel, 8000, 8000, COMPRESSION_CCITTFAX3, {.tile = 8000})), ".tiff",
                     Corrupt, "the image data is damaged"});
    // TIFF compressions with no bound on what a byte becomes: a header's size alone, as for
    // arithmetic coding; a photograph within the budget decodes.
    const struct {
        std::uint16_t compression;
        const char* name;
        bool bilevel;
    } unbound[] = {{COMPRESSION_LZMA, "LZMA", false},
                   {COMPRESSION_ZSTD, "Zstandard", false},
                   {COMPRESSION_WEBP, "WebP", false},
                   {COMPRESSION_CCITTFAX4, "fax", true},
                   {COMPRESSION_JBIG, "JBIG", true}};
    for (const auto& u : unbound)
        cases.push_back({std::string(u.name) + " TIFF declaring 16000 x 12000 in a few hundred bytes",
                         tiffDeclaringIn(u.compression, u.bilevel), ".tiff", TooLarge,
                         "data, which cannot vouch for its size: at most 64 megapixels"});
    for (const std::uint16_t compression : {COMPRESSION_LZMA, COMPRESSION_ZSTD})
        if (TIFFIsCODECConfigured(compression))
            cases.push_back({std::string(compression == COMPRESSION_LZMA ? "LZMA" : "Zstandard") + " TIFF photograph",
                             tiffOf(photo, compression), ".tiff", Sound, ""});
    // Arithmetic coding writes next to nothing for black: these photographs' data ends with four
    // fifths of the picture to come. Their Huffman and progressive twins beside them.
    const struct {
        const char* coding;
        bool progressive, arithmetic;
    } codings[] = {{"arithmetic", false, true},
                   {"progressive arithmetic", true, true},
                   {"Huffman", false, false},
                   {"progressive", true, false}};
    for (const auto& coding : codings)
        for (const auto& [width, height] : {std::pair{4000u, 3000u}, std::pair{5120u, 3200u}})
            cases.push_back({std::string(coding.coding) + " photograph of " + std::to_string(width) + " x " +
                                 std::to_string(height) + ", black below its top fifth",
                             blackBelowTopFifth(photo, width, height, coding.progressive, coding.arithmetic), ".jpg",
                             Sound, ""});
    return cases;
}

// Made once a process: the largest takes a second or so to code.
inline const std::vector<ImageCase>& imageCases() {
    static const std::vector<ImageCase> cases = makeImageCases();
    return cases;
}

}  // namespace imageio_test
