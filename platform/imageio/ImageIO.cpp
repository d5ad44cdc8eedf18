// Image sources and destinations over the per-format codecs.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imageio/Codecs.h"
#include "platform/imageio/TemporaryFile.h"

namespace platform {

using namespace imageio_detail;

// ---- Types and bitmaps -----------------------------------------------------------------

const char* ImageFileTypeIdentifier(ImageFileType type) {
    switch (type) {
    case ImageFileType::JPEG: return "public.jpeg";
    case ImageFileType::PNG: return "public.png";
    case ImageFileType::TIFF: return "public.tiff";
    default: return "";
    }
}

const char* ImageFileTypeExtension(ImageFileType type) {
    switch (type) {
    case ImageFileType::JPEG: return ".jpg";
    case ImageFileType::PNG: return ".png";
    case ImageFileType::TIFF: return ".tiff";
    default: return "";
    }
}

// The integer is cast straight to the enum, so 0 through 2 become the enum values with those
// numbers. Anything else is Unknown.
ImageFileType ImageFileTypeFromSaveType(int saveType) {
    return saveType >= 0 && saveType <= 2 ? static_cast<ImageFileType>(saveType) : ImageFileType::Unknown;
}

// The type comes from the first bytes, not from a name: the JPEG start marker followed by the next
// marker's 0xFF, the PNG signature, and TIFF headers in either byte order, classic or BigTIFF.
ImageFileType ImageFileTypeOfData(const std::uint8_t* d, std::size_t n) {
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFileType::JPEG;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileType::PNG;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 ||
                   std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0))
        return ImageFileType::TIFF;
    return ImageFileType::Unknown;
}

std::optional<ImageBitmap> ImageBitmap::make(std::uint32_t width, std::uint32_t height, ImagePixelFormat format) {
    ImageBitmap b;
    b.width = width;
    b.height = height;
    b.format = format;
    try {
        // The size is computed in size_t at 4 bytes a pixel. A failed allocation or an impossible
        // length gives nullopt rather than an exception, and resize leaves every byte zero.
        b.pixels.resize(std::size_t{width} * height * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return b;
}

ImageBitmap ImageBitmap::converted(ImagePixelFormat to) const {
    ImageBitmap b = *this;
    if (to != format) {
        // Any target format other than the current one swaps bytes 0 and 2 of each 4-byte pixel;
        // bytes 1 and 3 stay. Example: 10,20,30,255 becomes 30,20,10,255.
        for (std::size_t i = 0; i + 3 < b.pixels.size(); i += 4) std::swap(b.pixels[i], b.pixels[i + 2]);
        b.format = to;
    }
    return b;
}

namespace imageio_detail {

bool checkDimensions(std::uint64_t width, std::uint64_t height, const ImageDecodeLimits& limits, const char* what,
                     ImageIOError* error) {
    // The checks run in order: a zero side is Corrupt, a side over maxDimension is TooLarge, and
    // only then is the product checked against maxPixels.
    if (width == 0 || height == 0) {
        setError(error, ImageIOErrorCode::Corrupt, std::string(what) + ": the image has no pixels");
        return false;
    }
    if (width > limits.maxDimension || height > limits.maxDimension) {
        setError(error, ImageIOErrorCode::TooLarge,
                 std::string(what) + ": the image is too large (" + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels; at most " + std::to_string(limits.maxDimension) +
                     " a side are read)");
        return false;
    }
    if (width * height > limits.maxPixels) {
        setError(error, ImageIOErrorCode::TooLarge,
                 std::string(what) + ": the image is too large (" + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels, " + pixelCount(width * height) + "; at most " +
                     pixelCount(limits.maxPixels) + " are read)");
        return false;
    }
    return true;
}

std::string librarySays(const char* libraryText) {
    std::string text = libraryText ? libraryText : "";
    const auto trim = [&] {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    };
    trim();
    // Example: "ZLib error: (null)\n" trims to "ZLib error:" and then counts as saying nothing,
    // because it ends with a colon.
    if (text.ends_with("(null)")) text.resize(text.size() - 6), trim();  // a C library's word for no text
    return text.empty() || text.back() == ':' ? std::string() : text;
}

std::string withDetail(const std::string& words, const char* libraryText) {
    const std::string detail = librarySays(libraryText);
    // Example: words "bad header" with library text "bad header" gives just the words. Library
    // text "x" gives "bad header (x)".
    return detail.empty() || detail == words ? words : words + " (" + detail + ")";
}

std::string pixelCount(std::uint64_t pixels) {
    if (pixels < 1'000'000) return std::to_string(pixels) + " pixels";
    // Rounded to the nearest tenth of a megapixel. Example: 1,234,567 gives (1,234,567 + 50,000) /
    // 100,000 = 12 tenths, so "1.2 megapixels". 12,000,000 gives 120 tenths, exact, so "12
    // megapixels".
    const std::uint64_t tenths = (pixels + 50'000) / 100'000;
    if (tenths % 10 != 0) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " megapixels";
    // A whole number only when it is one: 64,032,000 pixels are not "64 megapixels", which a
    // limit of 64,000,000 is.
    if (tenths * 100'000 == pixels) return std::to_string(tenths / 10) + " megapixels";
    return std::to_string(pixels) + " pixels";
}

std::uint64_t pixelsHeld(std::uint64_t bytes, double ratio, double bitsPerPixel) {
    // A ratio or bit count of zero or below means no bound, and the most a uint64 holds is
    // returned. Example: 100 bytes at ratio 1032 and 32 bits a pixel give 100 * 1032 * 8 / 32 =
    // 25,800 pixels.
    if (ratio <= 0 || bitsPerPixel <= 0) return UINT64_MAX;
    const double pixels = std::floor(static_cast<double>(bytes) * ratio * 8 / bitsPerPixel);
    // Anything near 2^64 is clamped before the cast, so the conversion from double never goes out
    // of range.
    return pixels >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(pixels);
}

bool isOpaque(const ImageBitmap& bitmap) {
    // Only every fourth byte from index 3 is read. An empty bitmap counts as opaque.
    for (std::size_t i = 3; i < bitmap.pixels.size(); i += 4)
        if (bitmap.pixels[i] != 255) return false;
    return true;
}

}  // namespace imageio_detail

// Returns null for a regular file, otherwise words naming the kind that go straight into error
// messages.
const char* NonRegularFileKind(unsigned mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

namespace {

const char* typeName(ImageFileType type) {
    switch (type) {
    case ImageFileType::JPEG: return "JPEG";
    case ImageFileType::PNG: return "PNG";
    case ImageFileType::TIFF: return "TIFF";
    default: return "image";
    }
}

bool readFile(const std::string& path, std::vector<std::uint8_t>* out, ImageIOError* error) {
    // Looked at before it is opened, and opened without waiting: a FIFO's open waits for a
    // writer, a device's reads never end.
    struct stat st {};
    // A stat failure does not stop here: open then reports the error. The kind is judged again on
    // the opened descriptor below, since the path may change between the two calls.
    if (::stat(path.c_str(), &st) == 0 && NonRegularFileKind(st.st_mode)) {
        setError(error, ImageIOErrorCode::FileUnreadable,
                 "\"" + path + "\" is " + NonRegularFileKind(st.st_mode) + ", not an image file");
        return false;
    }
    // O_NONBLOCK keeps a FIFO's open from waiting. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(error, ImageIOErrorCode::FileUnreadable, "cannot open \"" + path + "\": " + std::strerror(errno));
        return false;
    }
    // If fstat fails, st may still hold the earlier stat's regular-file mode, so the kind can be
    // null. The message then falls back to generic words.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        const char* kind = NonRegularFileKind(st.st_mode);
        setError(error, ImageIOErrorCode::FileUnreadable,
                 "\"" + path + "\" is " + (kind ? kind : "not a regular file") + ", not an image file");
    } else {
        try {
            // A zero-length file reads as empty data and returns true. createWithData then refuses
            // it as Empty.
            out->resize(static_cast<std::size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            setError(error, ImageIOErrorCode::OutOfMemory, "\"" + path + "\" is too large to read");
            ok = false;
        }
        std::size_t done = 0;
        while (ok && done < out->size()) {
            const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
            // An interrupted read is retried. Zero bytes before the size taken at fstat means the
            // file shrank; bytes beyond that size are never read.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                setError(error, ImageIOErrorCode::FileUnreadable,
                         "cannot read \"" + path + "\": " + (n < 0 ? std::strerror(errno) : "file shrank"));
                ok = false;
            } else {
                done += static_cast<std::size_t>(n);
            }
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// ---- ImageSource -----------------------------------------------------------------------

ImageSource::~ImageSource() = default;

std::unique_ptr<ImageSource> ImageSource::createWithData(std::vector<std::uint8_t> data, ImageIOError* error,
                                                         ImageDecodeLimits limits) {
    if (data.empty()) {
        setError(error, ImageIOErrorCode::Empty, "the image data is empty");
        return nullptr;
    }
    const ImageFileType type = ImageFileTypeOfData(data.data(), data.size());
    std::vector<ImageInfo> infos;
    bool ok = false;
    switch (type) {
    case ImageFileType::JPEG:
    case ImageFileType::PNG: {
        ImageInfo info;
        // JPEG and PNG give one image each. The info is pushed even on failure, but the source is
        // then refused.
        ok = type == ImageFileType::JPEG ? jpegReadInfo(data, &info, error) : pngReadInfo(data, limits, &info, error);
        infos.push_back(info);
        break;
    }
    case ImageFileType::TIFF: ok = tiffReadInfo(data, &infos, error); break;
    default: setError(error, ImageIOErrorCode::Unsupported, "not a JPEG, PNG or TIFF image"); return nullptr;
    }
    if (!ok) return nullptr;
    // Only a PNG whose header gave orientation 1 is looked up again. A metadata value that is not
    // an integer counts as 1.
    if (type == ImageFileType::PNG && infos[0].exifOrientation == 1) {
        // PNG carries Exif either in its own chunk (read with the header) or as a text
        // profile, which only the metadata reader finds.
        ImageProperties metadata;
        metadataRead(data, &metadata);
        if (const ImagePropertyValue* o = ImagePropertyFind(metadata, kCGImagePropertyOrientation))
            infos[0].exifOrientation = static_cast<int>(o->integer().value_or(1));
    }
    // Every size is judged by the coded bytes alone, before any pixel memory is taken: first
    // whether they could hold it at all (else the file is damaged or cut, whatever its coding),
    // then whether a coding whose bytes cannot vouch for it stays within its budget.
    for (const ImageInfo& info : infos) {
        // One image failing any check refuses the whole file, not just that image.
        if (!checkDimensions(info.width, info.height, limits, typeName(type), error)) return nullptr;
        const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
        const std::string declared = pixelCount(pixels) + " in " + std::to_string(info.codedBytes) + " bytes";
        if (pixels > info.pixelsHeld) {
            setError(error, ImageIOErrorCode::Truncated,
                     std::string(typeName(type)) + ": the image data is too small to hold the " +
                         std::to_string(info.width) + " x " + std::to_string(info.height) + " image it declares (" +
                         declared + "): it is damaged or cut short");
            return nullptr;
        }
        // Codings whose bytes vouch for their size stop here. Only the others face the unvouched
        // budgets.
        if (info.unvouchedCoding.empty()) continue;
        const std::string budget =
            "data, which cannot vouch for its size: at most " + pixelCount(limits.maxUnvouchedPixels);
        if (pixels > limits.maxUnvouchedPixels) {
            setError(error, ImageIOErrorCode::TooLarge,
                     std::string(typeName(type)) + ": the image declares " + declared + " of " + info.unvouchedCoding +
                         " " + budget + " are read from such a file");
            return nullptr;
        }
        // A JPEG's samples are counted in every component (its decoder makes them all, and one that
        // holds the whole picture's coefficients holds them for each): four full-size components
        // come to a third more than three of the same pixels.
        constexpr std::uint64_t kHeldComponents = 3;
        // Example: a budget of 100 megapixels allows 300,000,000 samples. A four-component
        // 80-megapixel image holds 320,000,000 and is refused, and the message gives 300,000,000 /
        // 4 as "75 megapixels" of 4. The max with 1 keeps the division off zero.
        if (info.heldSamples > limits.maxUnvouchedPixels * kHeldComponents) {
            const auto components = static_cast<std::uint64_t>(std::max(info.components, 1));
            setError(error, ImageIOErrorCode::TooLarge,
                     std::string(typeName(type)) + ": the image declares " + pixelCount(pixels) + " of " +
                         std::to_string(components) + " colour components in " + std::to_string(info.codedBytes) +
                         " bytes of " + info.unvouchedCoding + " " + budget + " of " + std::to_string(kHeldComponents) +
                         " components are read from such a file (" +
                         pixelCount(limits.maxUnvouchedPixels * kHeldComponents / components) + " of " +
                         std::to_string(components) + ")");
            return nullptr;
        }
    }
    std::unique_ptr<ImageSource> source(new ImageSource());
    source->type_ = type;
    // The bytes are moved in: the source owns them, and every later decode and metadata read works
    // from this copy.
    source->data_ = std::move(data);
    source->images_ = std::move(infos);
    source->limits_ = limits;
    return source;
}

std::unique_ptr<ImageSource> ImageSource::createWithFile(const std::string& path, ImageIOError* error,
                                                         ImageDecodeLimits limits) {
    std::vector<std::uint8_t> data;
    if (!readFile(path, &data, error)) return nullptr;
    return createWithData(std::move(data), error, limits);
}

// An index out of range gives 0 here, and 1 for orientation, rather than an error.
std::uint32_t ImageSource::pixelWidth(std::size_t index) const {
    return index < images_.size() ? images_[index].width : 0;
}

std::uint32_t ImageSource::pixelHeight(std::size_t index) const {
    return index < images_.size() ? images_[index].height : 0;
}

bool ImageSource::isMultiScan(std::size_t index) const { return index < images_.size() && images_[index].multiScan; }

int ImageSource::exifOrientation(std::size_t index) const {
    return index < images_.size() ? images_[index].exifOrientation : 1;
}

ImageProperties ImageSource::propertiesAtIndex(std::size_t index) const {
    ImageProperties p;
    if (index >= images_.size()) return p;
    const ImageInfo& info = images_[index];
    // The metadata groups belong to the first image of a file.
    if (index == 0) metadataRead(data_, &p);
    p[kCGImagePropertyPixelWidth] = std::int64_t{info.width};
    p[kCGImagePropertyPixelHeight] = std::int64_t{info.height};
    p[kCGImagePropertyDepth] = info.bitsPerComponent;
    p[kCGImagePropertyHasAlpha] = info.hasAlpha ? 1 : 0;
    p[kCGImagePropertyColorModel] = info.colorModel;
    // The header's orientation replaces the metadata's whenever the metadata had one. Otherwise it
    // is added only when it is not 1.
    if (info.exifOrientation != 1 || p.count(kCGImagePropertyOrientation))
        p[kCGImagePropertyOrientation] = info.exifOrientation;
    return p;
}

std::optional<ImageBitmap> ImageSource::createImageAtIndex(std::size_t index, ImagePixelFormat format,
                                                           ImageIOError* error) const {
    return decode(index, format, true, error);
}

bool ImageSource::decodesAtIndex(std::size_t index, ImageIOError* error) const {
    try {
        // With keep false the rows go through scratch memory. Its std::bad_alloc is turned into an
        // OutOfMemory error here.
        return decode(index, ImagePixelFormat::RGBA, false, error).has_value();
    } catch (const std::bad_alloc&) {  // a band of rows to decode through
        setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory to decode the image");
        return false;
    }
}

std::optional<ImageBitmap> ImageSource::decode(std::size_t index, ImagePixelFormat format, bool keep,
                                               ImageIOError* error) const {
    if (index >= images_.size()) {
        setError(error, ImageIOErrorCode::IndexOutOfRange,
                 "no image " + std::to_string(index) + " (the file holds " + std::to_string(images_.size()) + ")");
        return std::nullopt;
    }
    const ImageInfo& info = images_[index];
    // The stored limits are checked again before any pixel memory is taken.
    if (!checkDimensions(info.width, info.height, limits_, typeName(type_), error)) return std::nullopt;
    // The pixels are made by the decoder as it reaches them.
    ImageBitmap bitmap;
    bitmap.width = info.width;
    bitmap.height = info.height;
    bitmap.format = format;
    bool ok = false;
    switch (type_) {
    case ImageFileType::JPEG: ok = jpegDecode(data_, 1, &bitmap, error, keep); break;
    case ImageFileType::PNG: ok = pngDecode(data_, &bitmap, error, keep); break;
    case ImageFileType::TIFF: ok = tiffDecode(data_, index, &bitmap, error, keep); break;
    default: break;
    }
    if (!ok) return std::nullopt;
    return bitmap;
}

std::optional<PackedRGB> ImageSource::createPackedRGBAtIndex(std::size_t index, ImageIOError* error) const {
    if (index >= images_.size()) {
        // The result is dropped: the call only writes the index error.
        createImageAtIndex(index, ImagePixelFormat::RGBA, error);  // reports the index
        return std::nullopt;
    }
    if (type_ != ImageFileType::JPEG) {
        setError(error, ImageIOErrorCode::Unsupported, "only a JPEG decodes to packed R,G,B");
        return std::nullopt;
    }
    const ImageInfo& info = images_[index];
    // The size is checked for index 0's image, the only one a JPEG source holds; the packed decode
    // is always full size.
    if (!checkDimensions(info.width, info.height, limits_, typeName(type_), error)) return std::nullopt;
    PackedRGB pixels;
    if (!jpegDecodeRGB(data_, &pixels, error)) return std::nullopt;
    return pixels;
}

std::optional<ImageBitmap> ImageSource::createThumbnailAtIndex(std::size_t index, std::uint32_t maxPixelSize,
                                                               ImagePixelFormat format, bool applyOrientation,
                                                               ImageIOError* error) const {
    // A zero size is refused first, because the JPEG scaling loop would otherwise settle on 1/8
    // and the resize would divide toward nothing.
    if (maxPixelSize == 0) {
        setError(error, ImageIOErrorCode::InvalidArgument, "a thumbnail needs a size");
        return std::nullopt;
    }
    if (index >= images_.size()) return createImageAtIndex(index, format, error);  // reports the index
    const ImageInfo& info = images_[index];
    const std::uint32_t longer = std::max(info.width, info.height);
    std::optional<ImageBitmap> bitmap;
    if (type_ == ImageFileType::JPEG) {
        // The largest reduction that still leaves the longer side at least maxPixelSize.
        int denominator = 8;
        while (denominator > 1 && (longer + denominator - 1) / denominator < maxPixelSize) denominator /= 2;
        // The limits are judged on the full size before the reduced decode. jpegDecode sets the
        // scaled bitmap's size itself.
        if (!checkDimensions(info.width, info.height, limits_, "JPEG", error)) return std::nullopt;
        ImageBitmap scaled;
        scaled.format = format;
        if (!jpegDecode(data_, denominator, &scaled, error)) return std::nullopt;
        bitmap = std::move(scaled);
    } else {
        bitmap = createImageAtIndex(index, format, error);
        if (!bitmap) return std::nullopt;
    }
    const std::uint32_t w = bitmap->width, h = bitmap->height;
    if (std::max(w, h) > maxPixelSize) {
        const double s = double(maxPixelSize) / std::max(w, h);
        // Both sides scale by the same factor and never fall below 1. Example: 1000 x 750 with
        // maxPixelSize 600 gives s = 0.6 and 600 x 450. The min below keeps rounding from passing
        // the size.
        const auto nw = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(w * s)));
        const auto nh = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(h * s)));
        bitmap = ResizeImageBitmap(*bitmap, std::min(nw, maxPixelSize), std::min(nh, maxPixelSize));
    }
    // Orientation is applied after the resize, so the transform works on the small bitmap. It uses
    // the header's value, not the metadata's.
    if (bitmap && applyOrientation && info.exifOrientation != 1)
        bitmap = ApplyEXIFOrientation(*bitmap, info.exifOrientation);
    // Decode failures returned earlier with their own errors, so an empty result here comes from
    // the resize or the orientation step.
    if (!bitmap) setError(error, ImageIOErrorCode::OutOfMemory, "not enough memory for the thumbnail");
    return bitmap;
}

std::optional<DecodedImage> DecodeImageData(std::vector<std::uint8_t> data, ImagePixelFormat format,
                                            ImageIOError* error, ImageDecodeLimits limits) {
    // Only the first image of the data is decoded.
    auto source = ImageSource::createWithData(std::move(data), error, limits);
    if (!source) return std::nullopt;
    auto bitmap = source->createImageAtIndex(0, format, error);
    if (!bitmap) return std::nullopt;
    DecodedImage decoded;
    decoded.bitmap = std::move(*bitmap);
    decoded.exifOrientation = source->exifOrientation(0);
    decoded.properties = source->propertiesAtIndex(0);
    return decoded;
}

std::optional<DecodedImage> DecodeImageFile(const std::string& path, ImagePixelFormat format, ImageIOError* error,
                                            ImageDecodeLimits limits) {
    std::vector<std::uint8_t> data;
    if (!readFile(path, &data, error)) return std::nullopt;
    return DecodeImageData(std::move(data), format, error, limits);
}

// ---- ImageDestination ------------------------------------------------------------------

namespace {

bool validType(ImageFileType type, ImageIOError* error) {
    if (type == ImageFileType::JPEG || type == ImageFileType::PNG || type == ImageFileType::TIFF) return true;
    setError(error, ImageIOErrorCode::InvalidArgument, "unknown image file type");
    return false;
}

// Quality defaults to 0.9 when absent or not a number. It is passed on without clamping.
double jpegQuality(const ImageProperties& properties) {
    double quality = 0.9;
    if (const ImagePropertyValue* q = ImagePropertyFind(properties, kCGImageDestinationLossyCompressionQuality))
        quality = q->number().value_or(quality);
    return quality;
}

bool encode(const ImageBitmap& bitmap, ImageFileType type, const ImageProperties& properties,
            std::vector<std::uint8_t>* out, ImageIOError* error) {
    // The pixels must be exactly 4 bytes for each pixel of the stated size; a short or long buffer
    // is refused before any encoder runs.
    if (bitmap.empty() || bitmap.pixels.size() != std::size_t{bitmap.width} * bitmap.height * 4) {
        setError(error, ImageIOErrorCode::InvalidArgument, "the bitmap is empty or its pixels do not match its size");
        return false;
    }
    switch (type) {
    case ImageFileType::JPEG: return jpegEncode(bitmap, jpegQuality(properties), out, error);
    case ImageFileType::PNG: return pngEncode(bitmap, out, error);
    case ImageFileType::TIFF: return tiffEncode(bitmap, out, error, tiffResolution(properties));
    // Only an invalid type reaches here. validType then records the error and returns false.
    default: return validType(type, error);
    }
}

// The source's metadata with the given entries laid over it, group by group.
ImageProperties mergeProperties(ImageProperties base, const ImageProperties& over) {
    for (const auto& [key, value] : over) {
        auto it = base.find(key);
        // Dictionaries merge one level deep. Example: base {Exif: {A: 1, B: 2}} with over {Exif:
        // {B: 3}} gives {Exif: {A: 1, B: 3}}. Any other value replaces the base's whole entry.
        if (it != base.end() && it->second.dictionary() && value.dictionary()) {
            for (const auto& [k, v] : *value.dictionary()) (*it->second.dictionary())[k] = v;
        } else {
            base[key] = value;
        }
    }
    return base;
}

}  // namespace

ImageDestination::~ImageDestination() = default;

// Nothing is written at creation. The file is only produced by finalize.
std::unique_ptr<ImageDestination> ImageDestination::createWithFile(const std::string& path, ImageFileType type,
                                                                   ImageIOError* error) {
    if (!validType(type, error)) return nullptr;
    if (path.empty()) {
        setError(error, ImageIOErrorCode::InvalidArgument, "no file path");
        return nullptr;
    }
    std::unique_ptr<ImageDestination> d(new ImageDestination());
    d->type_ = type;
    d->path_ = path;
    return d;
}

std::unique_ptr<ImageDestination> ImageDestination::createWithData(std::vector<std::uint8_t>* data, ImageFileType type,
                                                                   ImageIOError* error) {
    if (!validType(type, error)) return nullptr;
    if (!data) {
        setError(error, ImageIOErrorCode::InvalidArgument, "no data to write into");
        return nullptr;
    }
    std::unique_ptr<ImageDestination> d(new ImageDestination());
    d->type_ = type;
    // Only the pointer is kept, and the encoded bytes are moved into it at finalize. The vector
    // must stay valid until then.
    d->data_ = data;
    return d;
}

void ImageDestination::addImage(const ImageBitmap& bitmap, const ImageProperties& properties) {
    // Every call counts, including refused ones. A second image replaces any earlier error with
    // this one, which finalize then reports.
    if (added_++ > 0) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "a destination holds one image");
        return;
    }
    properties_ = properties;
    // An encoding failure is held in addError_ until finalize reports it.
    encode(bitmap, type_, properties, &encoded_, &addError_);
}

void ImageDestination::addImageFromSource(const ImageSource& source, std::size_t index,
                                          const ImageProperties& properties) {
    if (added_++ > 0) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "a destination holds one image");
        return;
    }
    // Only a single-image source of the same type, asked for index 0, has its bytes copied without
    // re-encoding. Only the given entries are kept, because the metadata write at finalize merges
    // them into the copied bytes.
    if (source.type() == type_ && source.count() == 1 && index == 0) {
        // Carried over as encoded: its own metadata stays, the given entries are merged in.
        encoded_ = source.data();
        properties_ = properties;
        return;
    }
    auto bitmap = source.createImageAtIndex(index, ImagePixelFormat::RGBA, &addError_);
    if (!bitmap) return;
    // Otherwise the image is decoded and re-encoded. Its properties, with the given entries laid
    // over them, go both to the encoder and to the metadata write.
    ImageProperties merged = mergeProperties(source.propertiesAtIndex(index), properties);
    properties_ = merged;
    encode(*bitmap, type_, merged, &encoded_, &addError_);
}

void ImageDestination::beginImage(std::uint32_t width, std::uint32_t height, ImagePixelFormat format,
                                  const ImageProperties& properties) {
    if (added_++ > 0) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "a destination holds one image");
        return;
    }
    properties_ = properties;
    if (type_ != ImageFileType::JPEG) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "only JPEG is written a band of rows at a time");
        return;
    }
    if (width == 0 || height == 0) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "the image is empty");
        return;
    }
    width_ = width;
    height_ = height;
    // On failure rows_ stays null and addError_ is set, so later rows are refused and finalize
    // reports the error.
    rows_ = jpegBeginRows(width, height, format, jpegQuality(properties), &addError_);
}

bool ImageDestination::addRows(const std::uint8_t* rows, std::size_t bytesPerRow, std::uint32_t count) {
    // Once any error is held, every later band is refused.
    if (addError_) return false;
    if (!rows_ || finalized_) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "rows given without an image begun for them");
        return false;
    }
    // Rows are 4 bytes a pixel, and no band may pass the declared height. Example: height 100 with
    // 60 rows written takes at most 40 more.
    if (!rows || bytesPerRow < std::size_t{width_} * 4 || count > height_ - jpegRowsWritten(rows_.get())) {
        addError_ = makeError(ImageIOErrorCode::InvalidArgument, "the rows do not fit the image begun");
        return false;
    }
    return jpegWriteRows(rows_.get(), rows, bytesPerRow, count, &addError_);
}

bool ImageDestination::finalize(ImageIOError* error) {
    // finalized_ is set before any other check, so a failed finalize cannot be retried, and later
    // addRows calls are refused.
    if (finalized_) {
        setError(error, ImageIOErrorCode::InvalidArgument, "the destination was already finalized");
        return false;
    }
    finalized_ = true;
    if (added_ == 0) {
        setError(error, ImageIOErrorCode::InvalidArgument, "no image was added");
        return false;
    }
    if (addError_) {
        if (error) *error = addError_;
        return false;
    }
    if (rows_) {
        // The compressor is only finished once every declared row has been written.
        if (jpegRowsWritten(rows_.get()) != height_) {
            setError(error, ImageIOErrorCode::InvalidArgument, "the image's rows were not all given");
            return false;
        }
        const bool finished = jpegFinishRows(rows_.get(), &encoded_, error);
        // The compressor is released whether or not finishing succeeded.
        rows_.reset();
        if (!finished) return false;
    }
    // Metadata is merged into the encoded bytes only when the properties hold something to store.
    // For a carried-over source, this is where the given entries get merged in.
    if (metadataPresent(properties_) && !metadataWrite(&encoded_, properties_, error)) return false;
    if (data_) {
        *data_ = std::move(encoded_);
        return true;
    }
    return writeFileAtomically(path_, encoded_, error);
}

bool EncodeImage(const ImageBitmap& bitmap, ImageFileType type, const ImageProperties& properties,
                 std::vector<std::uint8_t>* out, ImageIOError* error) {
    // The one-shot form: create, add one image, finalize, with any error reported by finalize.
    auto d = ImageDestination::createWithData(out, type, error);
    if (!d) return false;
    d->addImage(bitmap, properties);
    return d->finalize(error);
}

bool WriteImageFile(const ImageBitmap& bitmap, ImageFileType type, const ImageProperties& properties,
                    const std::string& path, ImageIOError* error) {
    auto d = ImageDestination::createWithFile(path, type, error);
    if (!d) return false;
    d->addImage(bitmap, properties);
    return d->finalize(error);
}

bool CheckImageFileWritable(const std::string& path, ImageIOError* error) {
    return imageio_detail::checkWritable(path, error);
}

bool CheckImageSizeWritable(ImageFileType type, std::uint32_t width, std::uint32_t height, ImageIOError* error) {
    // Only JPEG has its size checked here. Any other type is accepted whatever its size.
    return type != ImageFileType::JPEG || jpegCheckSize(width, height, error);
}

bool WriteDataAtomically(const std::vector<std::uint8_t>& bytes, const std::string& path, ImageIOError* error) {
    imageio_detail::TemporaryFile file(path, error);
    // Bytes are only committed when the temporary file was set up; otherwise its error stands.
    return file.ok() && file.commit(bytes, error);
}

}  // namespace platform
