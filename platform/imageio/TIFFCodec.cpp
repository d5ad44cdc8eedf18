// TIFF through libtiff, reading from and writing to memory. Errors and warnings go to
// handlers of each opened file (never to stderr); the first error becomes the message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/mman.h>

#include <tiffio.h>
#include <zlib.h>

#include "platform/imageio/Codecs.h"
#include "platform/imageio/FaxRowWatch.h"

namespace platform::imageio_detail {
namespace {

// A file with more images than this is taken as malformed (directory chains can loop).
constexpr int kMaxDirectories = 4096;

struct Memory {
    const std::uint8_t* data = nullptr;        // reading
    std::vector<std::uint8_t>* out = nullptr;  // writing
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    char message[256] = {};
    char lostPixels[256] = {};  // a warning that a decoder filled in pixels it could not read
    bool faxDataEnded = false;  // a fax decoder's warning that its data ended inside a row
};

tmsize_t onRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n < 0 || m->pos >= m->size) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), m->size - m->pos);
    const std::uint8_t* src = m->out ? m->out->data() : m->data;
    std::memcpy(buf, src + m->pos, count);
    m->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t onWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (!m->out || n < 0) return -1;
    const std::uint64_t end = m->pos + static_cast<std::uint64_t>(n);
    try {
        if (end > m->out->size()) m->out->resize(end);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m->out->data() + m->pos, buf, static_cast<std::size_t>(n));
    m->pos = end;
    m->size = std::max<std::uint64_t>(m->size, end);
    return n;
}

toff_t onSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    const std::uint64_t target = base + off;
    if (!m->out && target > m->size) return static_cast<toff_t>(-1);
    m->pos = target;
    return target;
}

int onClose(thandle_t) { return 0; }
toff_t onSize(thandle_t h) { return static_cast<Memory*>(h)->size; }
// Reading maps the caller's bytes directly (libtiff only reads through a mapping).
int onMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<Memory*>(h);
    if (m->out || !m->data) return 0;
    *base = const_cast<std::uint8_t*>(m->data);
    *size = m->size;
    return 1;
}
void onUnmap(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Memory*>(user);
    if (m->message[0] == 0) std::vsnprintf(m->message, sizeof m->message, fmt, ap);
    return 1;  // handled: the process-wide handler must not print it
}
bool startsWith(const char* text, const char* words) { return std::strncmp(text, words, std::strlen(words)) == 0; }
bool faxModule(const char* module) { return std::strncmp(module, "Fax", 3) == 0; }

// The warnings that mean pixels were lost: the JPEG codec's (it goes on with grey in their
// place) and the fax decoders' (a row of the wrong length, cut or padded); their other
// warnings, and libtiff's own, leave the pixels whole. Only the text and the module reach here.
bool losesPixels(const char* module, const char* text) {
    if (faxModule(module)) return startsWith(text, "Premature EOL") || startsWith(text, "Line length mismatch");
    if (std::strcmp(module, "JPEGLib") != 0) return false;
    static const char* const kLosses[] = {"Premature end of JPEG file",      "Corrupt JPEG data: premature end",
                                          "Corrupt JPEG data: bad Huffman",  "Corrupt JPEG data: bad arithmetic",
                                          "Corrupt JPEG data: found marker", "Inconsistent progression"};
    for (const char* loss : kLosses)
        if (startsWith(text, loss)) return true;
    // Bytes skipped before any marker but the end of the image's stream.
    return std::strstr(text, "extraneous bytes before marker") && !std::strstr(text, "marker 0xd9");
}

int onWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Memory*>(user);
    if (!module) return 1;
    char text[sizeof m->lostPixels];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (faxModule(module) && startsWith(text, "Premature EOF")) m->faxDataEnded = true;
    if (!losesPixels(module, text)) return 1;
    if (m->lostPixels[0] == 0) std::snprintf(m->lostPixels, sizeof m->lostPixels, "%s", text);
    if (faxModule(module)) FaxRowWatch::noteWrongLength();
    return 1;
}

struct File {
    Memory memory;
    TIFF* tif = nullptr;
    ~File() {
        if (tif) TIFFClose(tif);
    }
    bool open(const char* mode) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) return false;
        TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &memory);
        TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &memory);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 31);
        tif = TIFFClientOpenExt("memory", mode, &memory, onRead, onWrite, onSeek, onClose, onSize, onMap, onUnmap,
                                options);
        TIFFOpenOptionsFree(options);
        return tif != nullptr;
    }
    // What went wrong, in the program's words, libtiff's first error after them.
    ImageIOError error(ImageIOErrorCode code, const char* words) const {
        return makeError(code, "TIFF: " + withDetail(words, memory.message));
    }
    // A strip or tile that could not be read, with libtiff's words for why.
    ImageIOError damaged() const { return damage(memory.message); }
    // False (with the reason) when the decoder filled in pixels it could not read.
    bool pixelsWhole(ImageIOError* error) const {
        if (memory.lostPixels[0] == 0) return true;
        if (error) *error = damage(memory.lostPixels);
        return false;
    }

private:
    // A decoder's words for a piece it could not read whole. Where its data ran out before the
    // piece's rows did (LZW without its end code, Deflate that stops or asks for more, too few
    // bytes, a JPEG stream that ends), the data ends before the image does; anything else is
    // damage, with what the decoder said of it (without its own name and the row it was in,
    // which libtiff gives a tile as a strip numbered 4294967295).
    static ImageIOError damage(const char* said) {
        const std::string text = said;
        const auto after = [&](const std::string& words) {
            return text.starts_with(words) ? text.substr(words.size()) : std::string();
        };
        if (text.find("not terminated with EOI code") != std::string::npos || text.starts_with("Not enough data") ||
            text.starts_with("Premature end of JPEG file") ||
            (text.starts_with("ZLib error:") && librarySays(text.c_str()).empty()))
            return makeError(ImageIOErrorCode::Truncated, "TIFF: the image data ends before the image does");
        std::string detail = text;
        for (const char* decoder : {"Corrupt JPEG data: ", "ZLib error: "})
            if (text.starts_with(decoder)) detail = after(decoder);
        if (text.starts_with("Decoding error at scanline"))  // Deflate's, then zlib's words if it had any
            detail = text.find(", ") != std::string::npos ? text.substr(text.find(", ") + 2) : std::string();
        return makeError(ImageIOErrorCode::Corrupt, "TIFF: " + withDetail("the image data is damaged", detail.c_str()));
    }
};

bool openForReading(File* f, const std::vector<std::uint8_t>& data, ImageIOError* error) {
    f->memory.data = data.data();
    f->memory.size = data.size();
    if (!f->open("r")) {
        if (error)
            *error = f->error(data.size() < 8 ? ImageIOErrorCode::Truncated : ImageIOErrorCode::Corrupt,
                              "the file's header cannot be read");
        return false;
    }
    return true;
}

// The kind of the first extra sample when it is alpha, else 0. Without the tag, a fourth
// sample of RGB (or a second of grey) is taken as associated alpha, as libtiff takes it.
int alphaSampleKind(TIFF* tif) {
    std::uint16_t count = 0, spp = 1, photometric = 0xFFFF;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 && kinds)
        return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA ? kinds[0] : 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if ((photometric == PHOTOMETRIC_RGB && spp == 4) || (photometric == PHOTOMETRIC_MINISBLACK && spp == 2))
        return EXTRASAMPLE_ASSOCALPHA;
    return 0;
}

void unpremultiply(std::uint8_t* p, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
    }
}

inline std::uint8_t to8(std::uint16_t v) { return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u); }

// The bytes of `count` rows of a strip or tile.
std::uint64_t rowsBytes(TIFF* tif, std::uint32_t count) {
    return TIFFIsTiled(tif) ? TIFFVTileSize64(tif, count) : TIFFVStripSize64(tif, count);
}

// What decoding tiles makes (bytes): the picture's own part of it, and what lies outside it.
struct Decoded {
    double inside = 0, outside = 0;
};

// A tile reaching past the picture's edges is decoded with its columns beside the picture and
// its rows below it: a few for an ordinary tile, but a tile far larger than its picture would
// cost its size, and a band of such tiles its size again for every band down the picture. That
// is bounded twice. Memory: the band of tiles held at once may hold outside the picture as much
// as the picture's part of that band, or kOutside, whichever is more. Time: the whole image may
// decode outside the picture as much as its own part, or kOutside, or up to kTimes its own part
// but no more than kAtMost, so that a tall thin picture under ordinary tiles (a thousand times
// its width) decodes, at little memory, where bands of tiles each a little under kOutside beside
// a picture of a pixel's width are refused.
constexpr double kMB = 1 << 20, kOutside = 128 * kMB, kTimes = 1024, kAtMost = 2048 * kMB;
bool bandAffordable(const Decoded& band) { return band.outside <= std::max(kOutside, band.inside); }
bool outsideAffordable(const Decoded& band, const Decoded& whole) {
    return bandAffordable(band) &&
           whole.outside <= std::max({kOutside, whole.inside, std::min(kTimes * whole.inside, kAtMost)});
}

// What decoding the current image's tiles makes, over the whole image and in the band of tiles
// held at once that holds the most outside the picture: decoded as far as the picture's rows,
// the columns beside the picture in them (`beside`, which any decode of them makes; the fullest
// band), and decoded to their ends, the rows below the picture too (`toTheEnd`; the last band,
// whose tiles reach furthest below it). None when the image is not in tiles.
struct TileReach {
    std::uint32_t tileWidth = 0, tileLength = 0;
    Decoded beside, bandBeside, toTheEnd, bandToTheEnd;
};
std::optional<TileReach> tileReach(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    TileReach r;
    std::uint16_t planar = PLANARCONFIG_CONTIG, spp = 1;
    if (!TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_TILEWIDTH, &r.tileWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &r.tileLength) || r.tileWidth == 0 || r.tileLength == 0 || width == 0 ||
        height == 0)
        return std::nullopt;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    const std::uint64_t across = (std::uint64_t{width} + r.tileWidth - 1) / r.tileWidth;
    const std::uint64_t down = (std::uint64_t{height} + r.tileLength - 1) / r.tileLength;
    const double columns = static_cast<double>(across) * (planar == PLANARCONFIG_SEPARATE ? spp : 1);
    const auto tile = static_cast<double>(TIFFTileSize64(tif));
    // The picture's share of a band's columns; whole tiles in every band but the last, the
    // picture's rows of the last.
    const double share = width / (static_cast<double>(across) * r.tileWidth);
    const auto lastRows = static_cast<std::uint32_t>(height - (down - 1) * r.tileLength);
    const double last = columns * static_cast<double>(rowsBytes(tif, lastRows));
    const double fullest = down > 1 ? columns * tile : last;
    const double rows = columns * static_cast<double>(down - 1) * tile + last;
    r.beside = {rows * share, rows * (1 - share)};
    r.bandBeside = {fullest * share, fullest * (1 - share)};
    r.toTheEnd = {rows * share, columns * static_cast<double>(down) * tile - rows * share};
    r.bandToTheEnd = {last * share, columns * tile - last * share};
    return r;
}

// Whether the current image's tiles are decoded to their ends, so that data falling short of
// them is found out: unless their rows below the picture would cost more than
// outsideAffordable allows; then the last band of tiles only as far as the picture's rows.
bool tilesToTheEnd(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    const std::optional<TileReach> reach = tileReach(tif, width, height);
    return reach && outsideAffordable(reach->bandToTheEnd, reach->toTheEnd);
}

// How much of strip or tile `index` the decode reads (`needed`, bytes), how far its data may
// reach (`limit`: a strip as many rows as a whole strip holds, as libtiff reads a last strip
// that holds more rows than the picture has left, a tile its size) and whether its data must
// end there (a tile decoded only as far as the picture's rows is left unread past them).
struct PieceReach {
    std::uint64_t needed = 0, limit = 0;
    bool toItsEnd = true;
};
PieceReach pieceReach(TIFF* tif, std::uint32_t index, std::uint32_t width, std::uint32_t height) {
    if (!TIFFIsTiled(tif)) {
        std::uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::max<std::uint32_t>(height, 1));
        const std::uint64_t perPlane = (std::uint64_t{height} + rowsPerStrip - 1) / rowsPerStrip;
        const std::uint64_t top = perPlane ? index % perPlane * rowsPerStrip : 0;
        const auto rows =
            static_cast<std::uint32_t>(top < height ? std::min<std::uint64_t>(rowsPerStrip, height - top) : 0);
        return {TIFFVStripSize64(tif, rows), TIFFStripSize64(tif), true};
    }
    std::uint32_t tileWidth = 1, tileLength = 1;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    tileWidth = std::max<std::uint32_t>(tileWidth, 1), tileLength = std::max<std::uint32_t>(tileLength, 1);
    const std::uint64_t across = (std::uint64_t{width} + tileWidth - 1) / tileWidth;
    const std::uint64_t perPlane = across * ((std::uint64_t{height} + tileLength - 1) / tileLength);
    const std::uint64_t top = perPlane ? index % perPlane / across * tileLength : 0;
    if (top + tileLength <= height || tilesToTheEnd(tif, width, height))
        return {TIFFTileSize64(tif), TIFFTileSize64(tif), true};
    const std::uint64_t within = top < height ? rowsBytes(tif, static_cast<std::uint32_t>(height - top)) : 0;
    return {within, within, false};
}

bool deflateCoded(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ADOBE_DEFLATE;
}

// What is wrong with the Deflate stream of strip or tile `index`, inflated here through zlib as
// far as the piece reaches, or none: its data ends (or its stream does) before the decode has
// what it reads of the piece, zlib's words for damage, or a stream that inflates past the
// piece's limit where it must end there (tiles that all point at one stream of a gigabyte
// inflated it whole for each of them). libtiff's own words for a piece that libdeflate decodes
// whole are the same for both ("Decoding error"): a cut tile was called damaged where a cut
// strip, decoded a row at a time through zlib, was said to end early. A file stored least
// significant bit first (FillOrder 2) has its bytes turned round, as libtiff turns them before
// it decodes, a chunk at a time.
std::optional<ImageIOError> deflateFault(TIFF* tif, const Memory& memory, std::uint32_t index, const PieceReach& reach,
                                         std::vector<std::uint8_t>* scratch) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, index), size = TIFFGetStrileByteCount(tif, index);
    if (offset >= memory.size) return std::nullopt;  // the decode has already failed for such a piece
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    constexpr std::uint64_t kChunk = 1 << 16;  // bytes
    std::vector<std::uint8_t> turned(fillOrder == FILLORDER_LSB2MSB ? kChunk : 0);
    const std::uint8_t* data = memory.data + offset;
    std::uint64_t left = std::min(size, memory.size - offset);
    // A byte past the limit tells a stream that runs on from one that ends there.
    const std::uint64_t stop = reach.toItsEnd ? reach.limit + 1 : reach.limit;
    int state = Z_OK;
    while (state == Z_OK && z.total_out < stop) {
        if (z.avail_in == 0 && left > 0) {
            const std::uint64_t count = std::min(left, kChunk);
            if (!turned.empty()) {
                std::memcpy(turned.data(), data, count);
                TIFFReverseBits(turned.data(), static_cast<tmsize_t>(count));
            }
            z.next_in = const_cast<Bytef*>(turned.empty() ? data : turned.data());
            z.avail_in = static_cast<uInt>(count);
            data += count, left -= count;
        }
        z.next_out = scratch->data();
        z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(scratch->size(), stop - z.total_out));
        state = inflate(&z, Z_NO_FLUSH);
    }
    const std::uint64_t inflated = z.total_out;
    const std::string reason = z.msg ? z.msg : state == Z_NEED_DICT ? "a dictionary the file does not hold" : "";
    inflateEnd(&z);
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::string where =
        std::string(TIFFIsTiled(tif) ? "tile " : "strip ") + std::to_string(index + 1) + " of " + std::to_string(count);
    if (inflated > reach.limit)
        return makeError(ImageIOErrorCode::Corrupt, "TIFF: the image data is damaged (" + where +
                                                        " inflates to more than its " + std::to_string(reach.limit) +
                                                        " bytes)");
    if (state == Z_OK || (state == Z_STREAM_END && inflated >= reach.needed)) return std::nullopt;
    if (state == Z_STREAM_END || (state == Z_BUF_ERROR && reason.empty()))  // no more data to inflate
        return makeError(ImageIOErrorCode::Truncated,
                         "TIFF: the image data ends before the image does (in " + where + ")");
    return makeError(ImageIOErrorCode::Corrupt,
                     "TIFF: the image data is damaged (" + (reason.empty() ? "" : reason + " ") + "in " + where + ")");
}

// Why strip or tile `index` could not be decoded: a Deflate piece's fault as deflateFault finds
// it, the decoder's words for anything else.
ImageIOError pieceFault(const File& f, std::uint32_t index, std::uint32_t width, std::uint32_t height) {
    if (deflateCoded(f.tif)) {
        std::vector<std::uint8_t> scratch(1 << 16);
        if (auto fault = deflateFault(f.tif, f.memory, index, pieceReach(f.tif, index, width, height), &scratch))
            return *fault;
    }
    return f.damaged();
}

// Chunky 8- or 16-bit RGB or grey in strips: read row by row, keeping alpha straight.
bool readScanlines(File* f, ImageBitmap* out, DecodedRows* rows, std::uint16_t bits, std::uint16_t spp, bool grey,
                   bool minIsWhite, int alphaKind, ImageIOError* error) {
    TIFF* tif = f->tif;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif)));
    const std::size_t needed = std::size_t{out->width} * spp * (bits / 8);
    if (row.size() < needed) {
        if (error) *error = f->error(ImageIOErrorCode::Corrupt, "its rows are shorter than its width");
        return false;
    }
    const unsigned colours = grey ? 1 : 3;
    const bool hasAlpha = alphaKind != 0 && spp > colours;
    const bool bgra = out->format == ImagePixelFormat::BGRA;
    for (std::uint32_t y = 0; y < out->height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
            if (error) *error = pieceFault(*f, TIFFComputeStrip(tif, y, 0), out->width, out->height);
            return false;
        }
        if (!f->pixelsWhole(error)) return false;  // no further: the rest would be grey too
        std::uint8_t* dst = rows->rows(y);
        for (std::uint32_t x = 0; x < out->width; ++x, dst += 4) {
            std::uint8_t s[4];
            for (unsigned c = 0; c < colours + (hasAlpha ? 1 : 0); ++c) {
                const std::size_t at = std::size_t{x} * spp + c;
                std::uint16_t v16;
                s[c] = bits == 16 ? (std::memcpy(&v16, row.data() + at * 2, 2), to8(v16)) : row[at];
            }
            if (grey) {
                if (minIsWhite) s[0] = 255 - s[0];
                if (hasAlpha) s[3] = s[1];
                s[1] = s[2] = s[0];
            }
            dst[0] = bgra ? s[2] : s[0];
            dst[1] = s[1];
            dst[2] = bgra ? s[0] : s[2];
            dst[3] = hasAlpha ? s[3] : 255;
        }
    }
    if (hasAlpha && alphaKind == EXTRASAMPLE_ASSOCALPHA) unpremultiply(out->pixels.data(), out->pixels.size() / 4);
    return true;
}

// How many bytes of samples one byte of data can become under the compression at most; 0
// when no bound is known (CCITT fax codes a blank line in a bit, LZMA and the rest have none
// worth stating).
double expansionBound(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;         // two bytes repeat one 128 times
    case COMPRESSION_LZW: return 4096.0 * 8 / 9;  // a code of 9 bits or more, a string of 4096 bytes or less
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return kDeflateExpansion;
    case COMPRESSION_JPEG: return 8 * 64;  // a bit or more for each block of 64 samples
    default: return 0;
    }
}

// Whether libtiff decodes the compression a row at a time, keeping no more than a row's worth:
// the compressions whose data can vouch for a large picture.
bool rowDecoded(std::uint16_t compression) { return expansionBound(compression) > 0; }

// libtiff's packed A,B,G,R values of `pixels` pixels at p, in place, as the bitmap's bytes
// with straight alpha.
void unpackRGBA(std::uint8_t* p, std::size_t pixels, bool alpha, bool bgra) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t v;
        std::memcpy(&v, p + i * 4, 4);
        const std::uint8_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v), a = TIFFGetA(v);
        p[i * 4 + 0] = bgra ? b : r;
        p[i * 4 + 1] = g;
        p[i * 4 + 2] = bgra ? r : b;
        p[i * 4 + 3] = alpha ? a : 255;
    }
    if (alpha) unpremultiply(p, pixels);
}

// Memory taken from the system and left unwritten, whose pages are made as they are first
// written (as no allocator promises: a sanitizer's marks the whole of a block as it hands it
// out). No bytes when there was none to take.
struct UnwrittenMemory {
    explicit UnwrittenMemory(std::uint64_t size) : size(size) {
        void* base =
            size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                 : MAP_FAILED;
        if (base != MAP_FAILED) bytes = static_cast<unsigned char*>(base);
    }
    ~UnwrittenMemory() {
        if (bytes) ::munmap(bytes, size);
    }
    UnwrittenMemory(const UnwrittenMemory&) = delete;
    UnwrittenMemory& operator=(const UnwrittenMemory&) = delete;
    std::uint64_t size;
    unsigned char* bytes = nullptr;
};

std::string megabytes(double bytes) { return std::to_string(static_cast<std::uint64_t>(bytes) >> 20); }

// Tiles whose columns beside the picture cost more than outsideAffordable allows even in the
// picture's rows alone are refused in words, before any of their memory is taken (with what a
// band of them holds at once where that is at fault).
bool tilesWithinReach(TIFF* tif, std::uint32_t width, std::uint32_t height, ImageIOError* error) {
    const std::optional<TileReach> reach = tileReach(tif, width, height);
    if (!reach || outsideAffordable(reach->bandBeside, reach->beside)) return true;
    setError(error, ImageIOErrorCode::TooLarge,
             "TIFF: its tiles reach far past the picture (" + std::to_string(reach->tileWidth) + " x " +
                 std::to_string(reach->tileLength) + " pixels for a picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + "): decoding them would take " + megabytes(reach->beside.outside) +
                 " MB more than the picture" +
                 (bandAffordable(reach->bandBeside) || reach->bandBeside.outside == reach->beside.outside
                      ? ""
                      : ", " + megabytes(reach->bandBeside.outside) + " MB of it at once"));
    return false;
}

// One strip or tile, `bytes` of rows of `rowBytes`, decoded into `to`: what libtiff answers.
// The JPEG codec puts grey in place of what it cannot read and goes on to the end of the piece,
// every byte of which is then written: a JPEG-coded piece is decoded as ever longer beginnings
// of it, each of twice the rows of the last (the codec starts the piece afresh for each), up to
// the first that loses pixels. Data that ends early is then found having written about twice
// what it decoded, not the whole piece; a sound piece costs at most twice its decode.
tmsize_t decodePiece(File* f, std::uint32_t index, unsigned char* to, std::uint64_t bytes, std::uint64_t rowBytes) {
    constexpr std::uint64_t kFirstBeginning = 4 << 20;  // bytes
    const auto read = [&](std::uint64_t count) {
        const auto size = static_cast<tmsize_t>(count);
        return TIFFIsTiled(f->tif) ? TIFFReadEncodedTile(f->tif, index, to, size)
                                   : TIFFReadEncodedStrip(f->tif, index, to, size);
    };
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(f->tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG || bytes <= kFirstBeginning || rowBytes == 0) return read(bytes);
    for (std::uint64_t count = std::max(kFirstBeginning / rowBytes, std::uint64_t{1}) * rowBytes;;
         count = std::min(count * 2, bytes)) {
        const tmsize_t decoded = read(count);
        if (decoded < 0 || f->memory.lostPixels[0] != 0 || count == bytes) return decoded;
    }
}

// The picture a band of rows at a time (a strip's rows, or a row of tiles'), through the
// conversions of libtiff's RGBA reader. Every piece of a band (each tile across it, each
// plane's) is decoded first, into memory taken but left unwritten, whose pages the decoder
// makes as it writes them; the band's rows are made and converted only once all of its pieces
// have decoded. A piece whose data runs out, or vouches for a size it does not decode to, has
// then cost what it decoded: libtiff's own band reader clears a buffer for the whole piece,
// and the band of rows is made, before its first byte decodes. False (with the reason) when
// a piece cannot be decoded; `whole` false when the decoder filled in pixels it lost (said by
// the caller).
bool readBands(File* f, TIFFRGBAImage* img, ImageBitmap* out, DecodedRows* rows, bool* whole, ImageIOError* error) {
    TIFF* tif = f->tif;
    const bool tiled = TIFFIsTiled(tif);
    std::uint32_t pieceWidth = out->width, pieceHeight = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &pieceWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &pieceHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &pieceHeight);
        pieceHeight = std::min(pieceHeight, out->height);
    }
    const std::uint64_t wholeBytes = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const std::uint64_t rowBytes = tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif);
    if (pieceWidth == 0 || pieceHeight == 0 || wholeBytes == 0) {
        if (error) *error = f->error(ImageIOErrorCode::Corrupt, "its strips or tiles have no size");
        return false;
    }
    const bool single = img->photometric == PHOTOMETRIC_MINISWHITE || img->photometric == PHOTOMETRIC_MINISBLACK ||
                        img->photometric == PHOTOMETRIC_PALETTE;
    const std::uint32_t colours = single ? 1 : 3, planes = img->isContig ? 1 : colours + (img->alpha ? 1 : 0);
    const std::uint32_t across = (out->width + pieceWidth - 1) / pieceWidth;
    // A tile is decoded to its end, so that data falling short of it is found out, unless the
    // tiles' rows below the picture would cost more than outsideAffordable allows: then the last
    // band's rows within the picture alone (a strip has none below it).
    const std::uint64_t withinBytes = rowsBytes(tif, std::min(pieceHeight, out->height));
    const bool toTheEnd = tiled && tilesToTheEnd(tif, out->width, out->height);
    const std::uint64_t pieceBytes = toTheEnd || !tiled ? wholeBytes : withinBytes;
    const UnwrittenMemory pieces(
        pieceBytes <= PTRDIFF_MAX / (std::uint64_t{across} * planes) ? pieceBytes * across * planes : 0);
    if (!pieces.bytes) {
        setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the image's strips or tiles");
        return false;
    }
    const auto piece = [&](std::uint32_t x, std::uint32_t plane) {
        return pieces.bytes + (std::size_t{x} * planes + plane) * pieceBytes;
    };
    FaxRowWatch fax(tif);
    const bool bgra = out->format == ImagePixelFormat::BGRA;
    for (std::uint32_t y = 0; y < out->height; y += pieceHeight) {
        const std::uint32_t count = std::min(pieceHeight, out->height - y);
        for (std::uint32_t x = 0; x < across; ++x) {
            for (std::uint32_t plane = 0; plane < planes; ++plane) {
                fax.start();
                const bool quiet = f->memory.message[0] == 0;
                const std::uint32_t index =
                    tiled ? TIFFComputeTile(tif, x * pieceWidth, y, 0, plane) : TIFFComputeStrip(tif, y, plane);
                const tmsize_t decoded =
                    decodePiece(f, index, piece(x, plane), toTheEnd ? wholeBytes : rowsBytes(tif, count), rowBytes);
                // A fax decoder says a bad code as an error and goes on, making the row up: an
                // error said while a piece decodes fails it, whatever the decoder answers.
                const bool errorSaid = quiet && f->memory.message[0] != 0;
                const std::uint64_t reached = fax.reached(piece(x, plane), rowBytes);
                const bool cut = fax.watching() && (reached < count || f->memory.faxDataEnded);
                if (errorSaid || (decoded < 0 && !cut)) {
                    if (error) *error = pieceFault(*f, index, out->width, out->height);
                    return false;
                }
                if (f->memory.lostPixels[0] != 0 && !(cut && fax.wrongLengthAtEnd(piece(x, plane), rowBytes))) {
                    *whole = false;  // no further: the rest would be grey, or made up, too
                    return true;
                }
                if (cut) {
                    setError(error, ImageIOErrorCode::Truncated,
                             "TIFF: the image data ends before the image does (in row " +
                                 std::to_string(y + std::max<std::uint64_t>(reached, 1)) + " of " +
                                 std::to_string(out->height) + ")");
                    return false;
                }
            }
        }
        auto* raster = reinterpret_cast<std::uint32_t*>(rows->rows(y, count));
        for (std::uint32_t x = 0; x < across; ++x) {
            const std::uint32_t left = x * pieceWidth, width = std::min(pieceWidth, out->width - left);
            const auto skip = static_cast<std::int32_t>(pieceWidth - width);  // of the piece, right of the picture
            const auto next = static_cast<std::int32_t>(out->width - width);  // to the next row of the picture
            if (img->isContig) {
                img->put.contig(img, raster + left, left, y, width, count, skip, next, piece(x, 0));
            } else {
                unsigned char* const c = piece(x, 0);
                img->put.separate(img, raster + left, left, y, width, count, skip, next, c,
                                  colours > 1 ? piece(x, 1) : c, colours > 1 ? piece(x, 2) : c,
                                  img->alpha ? piece(x, colours) : nullptr);
            }
        }
        unpackRGBA(reinterpret_cast<std::uint8_t*>(raster), std::size_t{out->width} * count, img->alpha != 0, bgra);
    }
    return true;
}

// Everything else (palette, bilevel, YCbCr, CMYK, Lab, tiles, planes...) through libtiff's
// RGBA conversions, which hand back premultiplied alpha. Strips of interleaved samples in the
// compressions that decode a row at a time are read a row at a time, and only converted;
// anything else a band of rows at a time (readBands).
bool readRGBA(File* f, ImageBitmap* out, DecodedRows* rows, ImageIOError* error) {
    TIFF* tif = f->tif;
    char emsg[1024] = {};
    const auto unsupported = [&] {
        setError(error, ImageIOErrorCode::Unsupported, "TIFF: " + withDetail("its kind of image cannot be read", emsg));
        return false;
    };
    if (!TIFFRGBAImageOK(tif, emsg)) return unsupported();
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 0, emsg)) return unsupported();
    if (img.isContig ? !img.put.contig : !img.put.separate) {
        TIFFRGBAImageEnd(&img);
        setError(error, ImageIOErrorCode::Unsupported, "TIFF: no conversion of its samples to RGB");
        return false;
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Subsampled YCbCr that no codec turns into RGB comes in blocks of rows, not rows.
    const bool byRow =
        !TIFFIsTiled(tif) && img.isContig && img.photometric != PHOTOMETRIC_YCBCR && rowDecoded(compression);
    bool ok = true, whole = true;
    if (byRow) {
        std::vector<std::uint8_t> scanline;
        try {
            scanline.resize(static_cast<std::size_t>(TIFFScanlineSize64(tif)));
        } catch (const std::bad_alloc&) {
            TIFFRGBAImageEnd(&img);
            setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the image's pixels");
            return false;
        }
        const bool bgra = out->format == ImagePixelFormat::BGRA;
        std::uint32_t y = 0;
        for (; y < out->height; ++y) {
            ok = TIFFReadScanline(tif, scanline.data(), y, 0) >= 0;
            whole = f->memory.lostPixels[0] == 0;  // no further: the rest would be grey too
            if (!ok || !whole) break;
            std::uint8_t* p = rows->rows(y);
            img.put.contig(&img, reinterpret_cast<std::uint32_t*>(p), 0, y, out->width, 1, 0, 0, scanline.data());
            unpackRGBA(p, out->width, img.alpha != 0, bgra);
        }
        if (!ok && error) *error = pieceFault(*f, TIFFComputeStrip(tif, y, 0), out->width, out->height);
    } else {
        ok = readBands(f, &img, out, rows, &whole, error);
    }
    TIFFRGBAImageEnd(&img);
    return ok;  // pixels lost to damage are said by the caller, after either reader
}

// The words for a compression without a bound, as the refusal names it.
std::string unboundCoding(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_LZMA: return "LZMA-compressed";
    case COMPRESSION_ZSTD: return "Zstandard-compressed";
    case COMPRESSION_WEBP: return "WebP-compressed";
    case COMPRESSION_JBIG: return "JBIG-coded";
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return "fax-coded";
    default: {
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        return codec && codec->name ? std::string(codec->name) + "-compressed"
                                    : "compression " + std::to_string(compression) + "'s";
    }
    }
}

// A strip or tile's place within the file: none when it is cut off by the end of the file or
// its place cannot be read.
struct Strile {
    std::uint64_t offset = 0, bytes = 0;
};
Strile strileAt(TIFF* tif, std::uint32_t strile, std::uint64_t fileSize) {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strile, &failed);
    const std::uint64_t size = TIFFGetStrileByteCountWithErr(tif, strile, &failed);
    if (failed || offset >= fileSize) return {};
    return {offset, std::min(size, fileSize - offset)};
}

// The bytes that the striles hold between them, each byte counted once however many of them
// point at it: data the file holds once codes its pixels once.
std::uint64_t unionBytes(std::vector<Strile> striles) {
    std::sort(striles.begin(), striles.end(), [](const Strile& a, const Strile& b) { return a.offset < b.offset; });
    std::uint64_t total = 0, reached = 0;
    for (const Strile& s : striles) {
        const std::uint64_t from = std::max(s.offset, reached), to = s.offset + s.bytes;
        if (to > from) total += to - from;
        reached = std::max(reached, to);
    }
    return total;
}

// The bytes of all the current image's strips or tiles within the file, shared bytes once.
std::uint64_t imageCodedBytes(TIFF* tif, std::uint64_t fileSize) {
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::vector<Strile> striles;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const Strile s = strileAt(tif, i, fileSize); s.bytes > 0) striles.push_back(s);
    return unionBytes(std::move(striles));
}

// The pixels the current image's strips or tiles could hold: each holds no more than its own
// share of the image, nor more than its bytes within the file can encode, and all of them no
// more than the bytes they hold between them can (strips that all point at the same bytes
// hold those bytes' worth once). A strip cut off by the end of the file, or empty, holds
// nothing. Subsampled colour planes hold fewer pixels than the image: the first plane (the
// full-size luma) alone bounds such an image.
std::uint64_t imagePixelsHeld(TIFF* tif, std::uint64_t fileSize, std::uint32_t width, std::uint32_t height,
                              std::uint16_t bits, std::uint16_t spp, std::uint16_t photometric) {
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const double ratio = expansionBound(compression);
    if (ratio == 0 || width == 0 || height == 0) return UINT64_MAX;
    // A JPEG's blocks and subsampled YCbCr are bounded by their first component alone.
    const double bitsPerPixel = compression == COMPRESSION_JPEG                ? 8
                                : separate || photometric == PHOTOMETRIC_YCBCR ? static_cast<double>(bits)
                                                                               : static_cast<double>(bits) * spp;
    std::uint32_t pieceWidth = width, pieceHeight = height;
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &pieceWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &pieceHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &pieceHeight);
    }
    pieceWidth = std::clamp<std::uint32_t>(pieceWidth, 1, width);
    pieceHeight = std::clamp<std::uint32_t>(pieceHeight, 1, height);
    const std::uint64_t across = (std::uint64_t{width} + pieceWidth - 1) / pieceWidth;
    const std::uint64_t perPlane = across * ((std::uint64_t{height} + pieceHeight - 1) / pieceHeight);
    const std::uint64_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const unsigned planes = !separate ? 1u : photometric == PHOTOMETRIC_YCBCR ? 1u : spp;
    std::uint64_t held = UINT64_MAX;
    for (unsigned plane = 0; plane < planes; ++plane) {
        std::uint64_t sum = 0;
        std::vector<Strile> striles;
        for (std::uint64_t i = 0; i < perPlane && plane * perPlane + i < count; ++i) {
            const Strile s = strileAt(tif, static_cast<std::uint32_t>(plane * perPlane + i), fileSize);
            const std::uint64_t x = i % across * pieceWidth, y = i / across * pieceHeight;
            const std::uint64_t pixels =
                std::min<std::uint64_t>(pieceWidth, width - x) * std::min<std::uint64_t>(pieceHeight, height - y);
            sum += std::min(pixels, pixelsHeld(s.bytes, ratio, bitsPerPixel));
            if (s.bytes > 0) striles.push_back(s);
        }
        held = std::min({held, sum, pixelsHeld(unionBytes(std::move(striles)), ratio, bitsPerPixel)});
    }
    return held;
}

// libtiff stops inflating a Deflate strip once its rows are complete, short of the stream's
// checksum, so damage inside one would pass unseen: each strip or tile is inflated here as far
// as it reaches (deflateFault), to its end where it is decoded to its end.
bool deflatePiecesIntact(TIFF* tif, const Memory& memory, std::uint32_t width, std::uint32_t height,
                         ImageIOError* error) {
    if (!deflateCoded(tif)) return true;
    const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::vector<std::uint8_t> scratch(1 << 16);
    for (std::uint32_t i = 0; i < count; ++i)
        if (auto fault = deflateFault(tif, memory, i, pieceReach(tif, i, width, height), &scratch)) {
            if (error) *error = *fault;
            return false;
        }
    return true;
}

// libtiff's RGBA reader has the JPEG codec hand interleaved YCbCr over as RGB, larger than its
// subsampled samples (twice at 2 x 2): the current image is set to be decoded the same way, so
// that what its tiles decode is measured at the size the reader decodes.
void decodeAsTheReaderDoes(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE, photometric = 0xFFFF, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR && planar == PLANARCONFIG_CONTIG)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

}  // namespace

bool tiffReadInfo(const std::vector<std::uint8_t>& data, std::vector<ImageSource::ImageInfo>* infos,
                  ImageIOError* error) {
    File f;
    if (!openForReading(&f, data, error)) return false;
    infos->clear();
    do {
        ImageSource::ImageInfo info;
        std::uint32_t w = 0, h = 0;
        std::uint16_t bits = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, orientation = ORIENTATION_TOPLEFT;
        TIFFGetField(f.tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(f.tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(f.tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(f.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(f.tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(f.tif, TIFFTAG_ORIENTATION, &orientation);
        info.width = w;
        info.height = h;
        info.bitsPerComponent = bits;
        info.exifOrientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
        info.hasAlpha = alphaSampleKind(f.tif) != 0;
        info.colorModel = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ? "Gray"
                          : photometric == PHOTOMETRIC_SEPARATED                                         ? "CMYK"
                                                                                                         : "RGB";
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(f.tif, TIFFTAG_COMPRESSION, &compression);
        if (expansionBound(compression) == 0) info.unvouchedCoding = unboundCoding(compression);
        info.codedBytes = imageCodedBytes(f.tif, data.size());
        info.pixelsHeld = imagePixelsHeld(f.tif, data.size(), w, h, bits, spp, photometric);
        decodeAsTheReaderDoes(f.tif);
        if (!tilesWithinReach(f.tif, w, h, error)) return false;
        infos->push_back(info);
        if (infos->size() > kMaxDirectories) {
            setError(error, ImageIOErrorCode::Corrupt, "TIFF: too many images");
            return false;
        }
    } while (TIFFReadDirectory(f.tif));
    return true;
}

bool tiffDecode(const std::vector<std::uint8_t>& data, std::size_t index, ImageBitmap* out, ImageIOError* error,
                bool keep) {
    File f;
    if (!openForReading(&f, data, error)) return false;
    if (!TIFFSetDirectory(f.tif, static_cast<tdir_t>(index))) {
        if (error) *error = f.error(ImageIOErrorCode::Corrupt, "its image directory cannot be read");
        return false;
    }
    std::uint32_t w = 0, h = 0;
    std::uint16_t bits = 1, spp = 1, photometric = 0xFFFF, planar = PLANARCONFIG_CONTIG,
                  sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetField(f.tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(f.tif, TIFFTAG_IMAGELENGTH, &h);
    if (w != out->width || h != out->height) {
        setError(error, ImageIOErrorCode::Corrupt, "TIFF: the size changed between reads");
        return false;
    }
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetField(f.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool direct = !TIFFIsTiled(f.tif) && planar == PLANARCONFIG_CONTIG && sampleFormat == SAMPLEFORMAT_UINT &&
                        (bits == 8 || bits == 16) &&
                        ((photometric == PHOTOMETRIC_RGB && spp >= 3) || (grey && spp >= 1));
    DecodedRows rows(keep ? &out->pixels : nullptr, out->bytesPerRow(), out->height);
    if (!rows.reserved()) {
        setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the image's pixels");
        return false;
    }
    const bool read = direct ? readScanlines(&f, out, &rows, bits, spp, grey, photometric == PHOTOMETRIC_MINISWHITE,
                                             alphaSampleKind(f.tif), error)
                             : readRGBA(&f, out, &rows, error);
    return read && f.pixelsWhole(error) && deflatePiecesIntact(f.tif, f.memory, w, h, error);
}

bool tiffEncode(const ImageBitmap& bitmap, std::vector<std::uint8_t>* out, ImageIOError* error,
                const std::optional<TIFFResolution>& resolution) {
    out->clear();
    File f;
    f.memory.out = out;
    if (!f.open("w")) {
        if (error) *error = f.error(ImageIOErrorCode::WriteFailed, "the file cannot be started");
        return false;
    }
    const bool opaque = isOpaque(bitmap);
    const std::uint16_t spp = opaque ? 3 : 4;
    TIFFSetField(f.tif, TIFFTAG_IMAGEWIDTH, bitmap.width);
    TIFFSetField(f.tif, TIFFTAG_IMAGELENGTH, bitmap.height);
    TIFFSetField(f.tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(f.tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(f.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(f.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(f.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(f.tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(f.tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (!opaque) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(f.tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (resolution) {
        TIFFSetField(f.tif, TIFFTAG_XRESOLUTION, resolution->x);
        TIFFSetField(f.tif, TIFFTAG_YRESOLUTION, resolution->y);
        TIFFSetField(f.tif, TIFFTAG_RESOLUTIONUNIT, resolution->unit);
    }
    TIFFSetField(f.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(f.tif, 0));
    std::vector<std::uint8_t> row(std::size_t{bitmap.width} * spp);
    const bool bgra = bitmap.format == ImagePixelFormat::BGRA;
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.pixel(0, y);
        std::uint8_t* dst = row.data();
        for (std::uint32_t x = 0; x < bitmap.width; ++x, src += 4, dst += spp) {
            dst[0] = bgra ? src[2] : src[0];
            dst[1] = src[1];
            dst[2] = bgra ? src[0] : src[2];
            if (!opaque) dst[3] = src[3];
        }
        if (TIFFWriteScanline(f.tif, row.data(), y, 0) < 0) {
            if (error) *error = f.error(ImageIOErrorCode::WriteFailed, "the image data cannot be written");
            out->clear();
            return false;
        }
    }
    const bool ok = TIFFWriteDirectory(f.tif) != 0;
    TIFFClose(f.tif);
    f.tif = nullptr;
    if (!ok) {
        if (error) *error = f.error(ImageIOErrorCode::WriteFailed, "the file cannot be finished");
        out->clear();
        return false;
    }
    out->resize(f.memory.size);
    return true;
}

}  // namespace platform::imageio_detail
