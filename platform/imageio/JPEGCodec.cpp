// JPEG through libjpeg-turbo. libjpeg reports errors by calling a handler that must not
// return, so each call that may fail runs inside a setjmp frame of its own; everything it
// allocates belongs to a state object of the caller, which releases it on either path.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/imageio/Codecs.h"
#include "platform/imageio/ExifOrientation.h"

namespace platform::imageio_detail {
namespace {

// More scans than any real progressive file has; a crafted file can otherwise keep the
// decoder busy for minutes.
constexpr int kMaxScans = 1000;

// The fewest bits a complete progressive or multi-scan file carries for each block of 64
// samples of each of its components, below which its bytes cannot vouch for its scans. libjpeg's
// progression spends a bit a block on its first DC scan and another on its DC refinement, whatever
// the picture, and a scan of a component's every coefficient at least two. Measured on 600
// progressive files made from the 15 wallpapers (cjpeg -progressive at qualities 1 to 95, colour
// halved both ways, across or not at all, grey, the wallpapers recoded by jpegtran -progressive,
// a quarter of their size, enlarged to 75 and 200 megapixels, blurred flat): 2.00 bits a block
// at least (a blurred wallpaper at quality 1), the median 3.6, the wallpapers as they come 13.6
// to 137; sequential files of a scan a component 5.4 at quality 1. A file cut after its first
// scan carries one bit a block, or at most 1.33 for a scan of its luma alone. Set a quarter
// below the least complete file.
constexpr double kCompleteBitsPerBlock = 1.5;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    ImageIOErrorCode code = ImageIOErrorCode::Corrupt;
    char message[JMSG_LENGTH_MAX + 64] = {};  // room for a libjpeg message and our words around it
    bool inScans = false;                     // past the header: reading the entropy-coded scans
};

ImageIOErrorCode classify(int msgCode) {
    switch (msgCode) {
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF: return ImageIOErrorCode::Truncated;
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_ARITH_NOTIMPL:
    case JERR_NO_ARITH_TABLE: return ImageIOErrorCode::Unsupported;
    case JERR_OUT_OF_MEMORY: return ImageIOErrorCode::OutOfMemory;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return ImageIOErrorCode::TooLarge;
    default: return ImageIOErrorCode::Corrupt;
    }
}

// What went wrong, in the program's words, libjpeg's own after them.
[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = classify(err->pub.msg_code);
    char said[JMSG_LENGTH_MAX];
    (*err->pub.format_message)(cinfo, said);
    const char* words = err->code == ImageIOErrorCode::Truncated     ? "the data ends before the image does"
                        : err->code == ImageIOErrorCode::Unsupported ? "its kind of JPEG cannot be read"
                        : err->code == ImageIOErrorCode::OutOfMemory ? "not enough memory to decode the image"
                        : err->code == ImageIOErrorCode::TooLarge    ? "the image is too large"
                        : err->inScans                               ? "the image data is damaged"
                        : cinfo->is_decompressor                     ? "the file is damaged"
                                                                     : "the image cannot be coded";
    {  // gone before the jump, which runs no destructor
        const std::string message = err->code == ImageIOErrorCode::Truncated ? words : withDetail(words, said);
        std::snprintf(err->message, sizeof err->message, "%s", message.c_str());
    }
    std::longjmp(err->jump, 1);
}

// Whether a warning means pixels were lost: the decoder goes on after these, filling what it
// could not read with grey (or with whatever a damaged code decodes to). Bytes between
// segments are lost pixels only once the scans have begun and before any marker but the
// end of the image: garbage before EOI (some cameras pad there) or between header segments
// costs no pixel.
bool losesPixels(const ErrorManager& err) {
    switch (err.pub.msg_code) {
    case JWRN_JPEG_EOF:    // the data ends
    case JWRN_HIT_MARKER:  // a scan's data ends before its blocks do
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:  // a restart marker missing or out of order
    case JWRN_BOGUS_PROGRESSION: return true;
    case JWRN_EXTRANEOUS_DATA: return err.inScans && err.pub.msg_parm.i[1] != JPEG_EOI;
    default:           // an unknown JFIF revision or Adobe transform, a bad ICC
        return false;  // marker, a sequential scan with odd but harmless parameters
    }
}

// Warnings are silent unless they mean lost pixels; those fail the decode.
void onMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level != -1) return;
    if (losesPixels(*err)) {
        const int msgCode = err->pub.msg_code;
        err->code = msgCode == JWRN_JPEG_EOF || msgCode == JWRN_HIT_MARKER ? ImageIOErrorCode::Truncated
                                                                           : ImageIOErrorCode::Corrupt;
        if (msgCode == JWRN_JPEG_EOF) {
            std::snprintf(err->message, sizeof err->message, "the data ends before the image does");
        } else {
            char detail[JMSG_LENGTH_MAX];
            (*err->pub.format_message)(cinfo, detail);
            const char* prefix = "Corrupt JPEG data: ";
            const char* reason =
                std::strncmp(detail, prefix, std::strlen(prefix)) == 0 ? detail + std::strlen(prefix) : detail;
            std::snprintf(err->message, sizeof err->message, "the image data is damaged (%s)", reason);
        }
        std::longjmp(err->jump, 1);
    }
    err->pub.num_warnings++;
}

void onOutput(j_common_ptr) {}

bool isRestart(int marker) { return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7; }

// The decoder's progress: called before each row of blocks of a scan is read, so that it sees
// every scan the data holds, with the components the scan is of, and where each scan's data
// runs out.
struct Progress {
    jpeg_progress_mgr pub{};
    unsigned scannedComponents = 0;  // a bit for each component a scan has come for
    // Arithmetic decoding may meet the marker after a scan's data before the scan's last block,
    // and then goes on as if zeros followed (its encoder leaves out the zeros that a plain
    // stretch codes to). For the scan being read, the row of blocks in which that happened (-1
    // while its data lasts); the last such row of all the scans so far; whether every scan before
    // the one being read ran out so.
    int scan = 0;  // the scan being read, counted from 1
    int scanRanOutIn = -1;
    int latestRanOutIn = -1;
    bool everyScanRanOut = true;
};

void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    auto* progress = reinterpret_cast<Progress*>(cinfo->progress);
    for (int i = 0; i < d->comps_in_scan; ++i)
        if (d->cur_comp_info[i]) progress->scannedComponents |= 1u << d->cur_comp_info[i]->component_index;
    if (d->input_scan_number != progress->scan) {
        if (progress->scan > 0 && progress->scanRanOutIn < 0) progress->everyScanRanOut = false;
        progress->scan = d->input_scan_number;
        progress->scanRanOutIn = -1;
    }
    // A marker met before the scan's last row of blocks has been read: it was met in the row
    // read last. (A restart marker ends a run of rows, not the scan.)
    if (d->arith_code && progress->scanRanOutIn < 0 && d->unread_marker != 0 && !isRestart(d->unread_marker) &&
        d->input_iMCU_row > 0 && d->input_iMCU_row < d->total_iMCU_rows) {
        progress->scanRanOutIn = static_cast<int>(d->input_iMCU_row) - 1;
        progress->latestRanOutIn = std::max(progress->latestRanOutIn, progress->scanRanOutIn);
    }
    if (d->input_scan_number > kMaxScans) {
        err->code = ImageIOErrorCode::Corrupt;
        std::snprintf(err->message, sizeof err->message, "more than %d progressive scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

void installErrors(ErrorManager* err, j_common_ptr cinfo) {
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = onError;
    err->pub.emit_message = onMessage;
    err->pub.output_message = onOutput;
}

ImageIOError errorFrom(const ErrorManager& err) { return makeError(err.code, std::string("JPEG: ") + err.message); }

// The encoded bytes handed to the decoder a few hundred at a time. libjpeg-turbo decodes
// Huffman data on a fast path while a whole MCU's worth of bytes lies in its buffer, and that
// path reads a bad code as zero without a word; in pieces this small it always takes the
// careful path, which warns (about as fast on real photos). Past the end it warns that the
// data ended and gives an end marker, as libjpeg's own memory source does.
struct PieceSource {
    static constexpr std::size_t kPiece = 256;  // under the fast path's 512 bytes a block
    jpeg_source_mgr pub{};
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, pos = 0;

    static void init(j_decompress_ptr) {}
    static boolean fill(j_decompress_ptr cinfo) {
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        auto* s = reinterpret_cast<PieceSource*>(cinfo->src);
        if (s->pos >= s->size) {
            WARNMS(cinfo, JWRN_JPEG_EOF);
            s->pub.next_input_byte = kEnd;
            s->pub.bytes_in_buffer = 2;
            return TRUE;
        }
        const std::size_t n = std::min(kPiece, s->size - s->pos);
        s->pub.next_input_byte = s->data + s->pos;
        s->pub.bytes_in_buffer = n;
        s->pos += n;
        return TRUE;
    }
    static void skip(j_decompress_ptr cinfo, long count) {
        auto* s = reinterpret_cast<PieceSource*>(cinfo->src);
        while (count > static_cast<long>(s->pub.bytes_in_buffer)) {
            count -= static_cast<long>(s->pub.bytes_in_buffer);
            fill(cinfo);
        }
        if (count > 0) {
            s->pub.next_input_byte += count;
            s->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
        }
    }
    static void term(j_decompress_ptr) {}

    PieceSource() {
        pub.init_source = init;
        pub.fill_input_buffer = fill;
        pub.skip_input_data = skip;
        pub.resync_to_restart = jpeg_resync_to_restart;
        pub.term_source = term;
    }
};

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    Progress progress;
    PieceSource source;
    Decoder() { installErrors(&err, reinterpret_cast<j_common_ptr>(&cinfo)); }
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

// Header only. No C++ object lives in this frame, so the jump leaves nothing behind.
bool readHeader(Decoder* d, const std::vector<std::uint8_t>* data, bool keepExif) {
    if (setjmp(d->err.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->progress.pub.progress_monitor = onProgress;
    d->cinfo.progress = &d->progress.pub;
    if (keepExif) jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    d->source.data = data->data();
    d->source.size = data->size();
    d->cinfo.src = &d->source.pub;
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

// The bytes of the scans' entropy-coded data: what follows each scan's header up to the next
// marker, without the zero after each 0xFF byte of data and without restart markers, as far as
// the end of the image. Segments (Exif, comments, tables) and whatever follows the end of the
// image code no pixel, however many bytes they take.
std::uint64_t scanBytes(const std::vector<std::uint8_t>& data) {
    const std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    std::uint64_t total = 0;
    std::size_t at = 2;  // past the start of the image
    while (at + 1 < n) {
        if (p[at] != 0xFF || p[at + 1] == 0xFF) {  // bytes between segments, fill bytes
            ++at;
            continue;
        }
        const std::uint8_t marker = p[at + 1];
        if (marker == JPEG_EOI) break;
        if (marker == 0x00 || marker == 0x01 || isRestart(marker)) {  // no length follows these
            at += 2;
            continue;
        }
        if (at + 3 >= n) break;
        at += 2 + (std::size_t{p[at + 2]} << 8 | p[at + 3]);
        if (marker != 0xDA) continue;  // a scan's header
        while (at < n) {
            const auto* ff = static_cast<const std::uint8_t*>(std::memchr(p + at, 0xFF, n - at));
            const std::size_t next = ff ? static_cast<std::size_t>(ff - p) : n;
            total += next - at;
            at = next;
            if (at + 1 >= n) break;
            const std::uint8_t after = p[at + 1];
            if (after != 0x00 && !isRestart(after)) break;  // the scan ends at this marker
            total += after == 0x00 ? 1 : 0;                 // a 0xFF byte of data, its zero left out
            at += 2;
        }
    }
    return total;
}

bool isCMYK(const jpeg_decompress_struct& cinfo) {
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// Chooses the output colour space and scale; the output size is known after this.
bool prepareOutput(Decoder* d, ImagePixelFormat format, int scaleDenominator) {
    if (setjmp(d->err.jump)) return false;
    jpeg_decompress_struct& c = d->cinfo;
    if (isCMYK(c)) c.out_color_space = JCS_CMYK;
    else c.out_color_space = format == ImagePixelFormat::BGRA ? JCS_EXT_BGRA : JCS_EXT_RGBA;
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(scaleDenominator);
    jpeg_calc_output_dimensions(&c);
    return true;
}

// Whether every coefficient of every component has come to its full precision.
bool progressionComplete(const jpeg_decompress_struct& c) {
    for (int i = 0; i < c.num_components; ++i)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (c.coef_bits[i][k] != 0) return false;
    return true;
}

// The first output row of an arithmetic-coded picture that must be plain, one colour like the
// rows below it; none (UINT32_MAX) while the data lasts. Where a scan's data has run out, the
// zeros the decoder goes on with are the ones its encoder left out for a plain stretch: a row of
// blocks past the one where the data ran out (which its last bits may reach, and the rows made
// with it), the picture is plain where no scan has data, or the zeros stand in for data that is
// not there: a scan cut short, a frame larger than its scan. So are the rows below the last
// scan's end of data where the progression stops short of its full precision, whatever the
// earlier scans made of them: the file was cut in that scan. (Where earlier scans give rows the
// last one has nothing to add to, its data may end early in a sound file.)
std::uint32_t plainFrom(const jpeg_decompress_struct& c, const Progress& progress) {
    if (!c.arith_code || progress.scanRanOutIn < 0) return UINT32_MAX;
    int row = -1;
    if (c.progressive_mode && !progressionComplete(c)) row = progress.scanRanOutIn;
    else if (progress.everyScanRanOut) row = progress.latestRanOutIn;
    if (row < 0) return UINT32_MAX;
    const std::uint64_t first =
        std::uint64_t(row + 2) * static_cast<unsigned>(c.max_v_samp_factor * c.min_DCT_scaled_size);
    return first < c.output_height ? static_cast<std::uint32_t>(first) : UINT32_MAX;
}

// Rows of `components` bytes a pixel, width x height of them, each made as it is decoded.
bool readPixels(Decoder* d, DecodedRows* rows, std::uint32_t width, std::uint32_t height, int components) {
    if (setjmp(d->err.jump)) return false;
    jpeg_decompress_struct& c = d->cinfo;
    d->err.inScans = true;
    jpeg_start_decompress(&c);
    if (c.output_width != width || c.output_height != height || c.output_components != components) {
        d->err.code = ImageIOErrorCode::Corrupt;
        std::snprintf(d->err.message, sizeof d->err.message, "unexpected output geometry");
        return false;
    }
    // A file of several scans has been read to its end marker by now. One that ends before a
    // component's first scan gives that component no data at all, which the decoder leaves grey
    // without a word: a colour picture would pass as grey. (A component whose later scans are
    // missing has its first, a softer picture of itself, as other decoders show it.)
    for (int i = 0; i < c.num_components && jpeg_has_multiple_scans(&c); ++i) {
        if (d->progress.scannedComponents & 1u << i) continue;
        d->err.code = ImageIOErrorCode::Truncated;
        std::snprintf(d->err.message, sizeof d->err.message,
                      "the data ends before the image does (no scan of its component %d of %d)", i + 1,
                      c.num_components);
        return false;
    }
    const std::size_t rowBytes = std::size_t{width} * static_cast<unsigned>(components);
    std::uint8_t plain[4] = {};  // the colour of the rows from the first that must be plain
    while (c.output_scanline < c.output_height) {
        const std::uint32_t y = c.output_scanline;
        JSAMPROW row = rows->rows(y);
        jpeg_read_scanlines(&c, &row, 1);
        const std::uint32_t from = plainFrom(c, d->progress);
        if (y < from) continue;
        if (y == from) std::memcpy(plain, row, static_cast<unsigned>(components));
        if (std::memcmp(row, plain, static_cast<unsigned>(components)) != 0 ||
            std::memcmp(row, row + components, rowBytes - static_cast<unsigned>(components)) != 0)
            WARNMS(&c, JWRN_HIT_MARKER);  // the scan's data ends before its blocks do, as Huffman data would say
    }
    jpeg_finish_decompress(&c);
    return true;
}

// CMYK to RGB in place. Files written by Adobe's software store the inks inverted.
void convertCMYK(ImageBitmap* bitmap, bool inverted) {
    const bool bgra = bitmap->format == ImagePixelFormat::BGRA;
    std::uint8_t* p = bitmap->pixels.data();
    const std::size_t n = std::size_t{bitmap->width} * bitmap->height;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const auto r = static_cast<std::uint8_t>((c * k + 127) / 255);
        const auto g = static_cast<std::uint8_t>((m * k + 127) / 255);
        const auto b = static_cast<std::uint8_t>((y * k + 127) / 255);
        p[0] = bgra ? b : r;
        p[1] = g;
        p[2] = bgra ? r : b;
        p[3] = 255;
    }
}

int qualityPercent(double quality) {
    if (!std::isfinite(quality)) quality = 0.9;
    return std::clamp(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), 1, 100);
}

}  // namespace

struct JPEGRowCompressor {
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    unsigned char* buffer = nullptr;  // grown by libjpeg with malloc
    unsigned long size = 0;
    bool started = false;
    JPEGRowCompressor() { installErrors(&err, reinterpret_cast<j_common_ptr>(&cinfo)); }
    ~JPEGRowCompressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

void JPEGRowCompressorDeleter::operator()(JPEGRowCompressor* c) const { delete c; }

namespace {

bool startCompress(JPEGRowCompressor* e, std::uint32_t width, std::uint32_t height, ImagePixelFormat format,
                   int quality, bool optimizeCoding) {
    if (setjmp(e->err.jump)) return false;
    jpeg_compress_struct& c = e->cinfo;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &e->buffer, &e->size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 4;
    c.in_color_space = format == ImagePixelFormat::BGRA ? JCS_EXT_BGRX : JCS_EXT_RGBX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.optimize_coding = optimizeCoding ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    e->started = true;
    return true;
}

bool compressRows(JPEGRowCompressor* e, const std::uint8_t* rows, std::size_t bytesPerRow, std::uint32_t count) {
    if (setjmp(e->err.jump)) return false;
    jpeg_compress_struct& c = e->cinfo;
    for (std::uint32_t r = 0; r < count && c.next_scanline < c.image_height; ++r) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + std::size_t{r} * bytesPerRow);
        jpeg_write_scanlines(&c, &row, 1);
    }
    return true;
}

bool finishCompress(JPEGRowCompressor* e) {
    if (setjmp(e->err.jump)) return false;
    jpeg_finish_compress(&e->cinfo);
    return true;
}

}  // namespace

bool jpegReadInfo(const std::vector<std::uint8_t>& data, ImageSource::ImageInfo* info, ImageIOError* error) {
    Decoder d;
    if (!readHeader(&d, &data, true)) {
        if (error) *error = errorFrom(d.err);
        return false;
    }
    info->width = d.cinfo.image_width;
    info->height = d.cinfo.image_height;
    info->bitsPerComponent = d.cinfo.data_precision;
    info->hasAlpha = false;
    info->colorModel = isCMYK(d.cinfo) ? "CMYK" : d.cinfo.jpeg_color_space == JCS_GRAYSCALE ? "Gray" : "RGB";
    info->codedBytes = scanBytes(data);
    // Huffman coding spends at least one bit on each 8 x 8 block of the fullest component (its
    // DC difference), so a byte holds at most 8 blocks of 64 one-byte samples; progressive
    // files likewise in their first DC scan, and lossless ones spend a bit on each sample.
    // Arithmetic coding has no such floor: a flat stretch codes to nothing.
    if (d.cinfo.arith_code) info->unvouchedCoding = "arithmetic-coded";
    else info->pixelsHeld = pixelsHeld(info->codedBytes, 8 * 64, 8);
    // A progressive file, or one whose components come in scans of their own, is read whole
    // before its first row comes out: the decoder takes the coefficients of every block of every
    // component at once (two bytes a sample) and its first scan fills them all at a bit a block,
    // while a later scan may code a whole stretch in a few bits. A complete file carries more
    // than that first bit (kCompleteBitsPerBlock), so bytes that reach a complete file's vouch for
    // its scans as a single scan's do; a file with fewer, cut after its first scan or flatter than
    // any photograph, is refused only once all that memory is taken, and is held to the budget of
    // data that cannot vouch for its size. (These fields say what libjpeg's
    // jpeg_has_multiple_scans says, without a call that may fail.) An arithmetic-coded file of a
    // single scan has its samples counted too: it makes every one of every component from bytes
    // that vouch for none, and is held to the same budget of them.
    info->multiScan = d.cinfo.progressive_mode || d.cinfo.comps_in_scan < d.cinfo.num_components;
    info->components = d.cinfo.num_components;
    if (info->multiScan || d.cinfo.arith_code)
        for (int c = 0; c < d.cinfo.num_components; ++c)
            info->heldSamples +=
                std::uint64_t{d.cinfo.comp_info[c].downsampled_width} * d.cinfo.comp_info[c].downsampled_height;
    if (info->multiScan) {
        const double blocks = static_cast<double>(info->heldSamples) / 64;
        if (info->unvouchedCoding.empty() && static_cast<double>(info->codedBytes) * 8 < blocks * kCompleteBitsPerBlock)
            info->unvouchedCoding = d.cinfo.progressive_mode ? "progressive" : "multi-scan";
    }
    info->exifOrientation = 1;
    for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            info->exifOrientation = exifOrientationFromTIFFBlock(m->data + 6, m->data_length - 6);
            break;
        }
    }
    return true;
}

bool jpegDecode(const std::vector<std::uint8_t>& data, int scaleDenominator, ImageBitmap* out, ImageIOError* error,
                bool keep) {
    Decoder d;
    if (!readHeader(&d, &data, false) || !prepareOutput(&d, out->format, scaleDenominator)) {
        if (error) *error = errorFrom(d.err);
        return false;
    }
    out->width = d.cinfo.output_width;
    out->height = d.cinfo.output_height;
    DecodedRows rows(keep ? &out->pixels : nullptr, out->bytesPerRow(), out->height);
    if (!rows.reserved()) {
        setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the image's pixels");
        return false;
    }
    if (!readPixels(&d, &rows, out->width, out->height, 4)) {
        if (error) *error = errorFrom(d.err);
        return false;
    }
    if (keep && isCMYK(d.cinfo)) convertCMYK(out, d.cinfo.saw_Adobe_marker);
    return true;
}

bool jpegDecodeRGB(const std::vector<std::uint8_t>& data, PackedRGB* out, ImageIOError* error) {
    Decoder d;
    if (!readHeader(&d, &data, false)) {
        if (error) *error = errorFrom(d.err);
        return false;
    }
    if (isCMYK(d.cinfo)) {
        setError(error, ImageIOErrorCode::Unsupported, "a CMYK JPEG has no packed R,G,B decode");
        return false;
    }
    d.cinfo.out_color_space = JCS_RGB;
    const std::uint32_t width = d.cinfo.image_width, height = d.cinfo.image_height;
    DecodedRows rows(&out->pixels, std::size_t{width} * 3, height);
    if (!rows.reserved()) {
        setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the image's pixels");
        return false;
    }
    out->width = width;
    out->height = height;
    if (!readPixels(&d, &rows, width, height, 3)) {
        if (error) *error = errorFrom(d.err);
        *out = {};
        return false;
    }
    return true;
}

bool jpegCheckSize(std::uint32_t width, std::uint32_t height, ImageIOError* error) {
    if (width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION) return true;
    setError(error, ImageIOErrorCode::TooLarge,
             "JPEG: the image is too large to write (" + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; at most " + std::to_string(JPEG_MAX_DIMENSION) + " a side are written)");
    return false;
}

bool jpegEncode(const ImageBitmap& bitmap, double quality, std::vector<std::uint8_t>* out, ImageIOError* error) {
    if (!jpegCheckSize(bitmap.width, bitmap.height, error)) return false;
    JPEGRowCompressor e;
    if (!startCompress(&e, bitmap.width, bitmap.height, bitmap.format, qualityPercent(quality), true) ||
        !compressRows(&e, bitmap.pixels.data(), bitmap.bytesPerRow(), bitmap.height) || !finishCompress(&e)) {
        if (error) *error = errorFrom(e.err);
        return false;
    }
    out->assign(e.buffer, e.buffer + e.size);
    return true;
}

JPEGRowCompressorPointer jpegBeginRows(std::uint32_t width, std::uint32_t height, ImagePixelFormat format,
                                       double quality, ImageIOError* error) {
    if (!jpegCheckSize(width, height, error)) return nullptr;
    JPEGRowCompressorPointer e(new JPEGRowCompressor);
    // Without the optimised tables: those need the whole picture's coefficients held until
    // the last row, as much memory as the rows themselves.
    if (!startCompress(e.get(), width, height, format, qualityPercent(quality), false)) {
        if (error) *error = errorFrom(e->err);
        return nullptr;
    }
    return e;
}

bool jpegWriteRows(JPEGRowCompressor* e, const std::uint8_t* rows, std::size_t bytesPerRow, std::uint32_t count,
                   ImageIOError* error) {
    if (!compressRows(e, rows, bytesPerRow, count)) {
        if (error) *error = errorFrom(e->err);
        return false;
    }
    return true;
}

std::uint32_t jpegRowsWritten(const JPEGRowCompressor* e) { return e->cinfo.next_scanline; }

bool jpegFinishRows(JPEGRowCompressor* e, std::vector<std::uint8_t>* out, ImageIOError* error) {
    if (!finishCompress(e)) {
        if (error) *error = errorFrom(e->err);
        return false;
    }
    out->assign(e->buffer, e->buffer + e->size);
    return true;
}

}  // namespace platform::imageio_detail
