/*
 * Encodes a UIImage together with a metadata dictionary in one of two ways. One writes straight
 * into a file through an image destination. The other, used when copyData is set, encodes the
 * pixels first, merges the metadata into the encoded bytes, and then writes them atomically.
 * writeImage checks the file type, gets the per-user folder from temporaryDirectory and calls the
 * matching write…Representation; TIFF always takes the direct way. Every failure goes through
 * failed, which prints to stderr and fills the caller's error when one is given, and each function
 * then returns false or nullopt.
 */
#include "library/metadata/UIImage+ImageMetadataUtility.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/imageio/ImageIO.h"
#include "platform/photos/PhotoBitmaps.h"

namespace ImageMetadataUtility {

namespace {

// Said on stderr and handed to the caller. A failure without words of its own is named by its
// kind, so no one is ever told only that something failed.
bool failed(NSErrorPtr* out, platform::ImageIOErrorCode code, const std::string& what, std::string why) {
    // An empty reason is replaced by one chosen from the code: Metadata gets the metadata wording
    // and every other code gets the file wording.
    if (why.empty())
        why = code == platform::ImageIOErrorCode::Metadata ? "its metadata could not be written"
                                                           : "the file could not be written";
    std::fprintf(stderr, "tavorin: could not write %s: %s\n", what.c_str(), why.c_str());
    // The file is named once, where the words do not name it already.
    if (out)
        *out =
            NSError::errorWithDomain(kImageWriteErrorDomain, static_cast<long>(code), "The photo could not be written.",
                                     why.find(what) == std::string::npos ? what + ": " + why : why);
    // Always false, so callers can write `return failed(...)` and, with the comma operator,
    // `failed(...), std::nullopt`.
    return false;
}
// Passes on the platform error's own code and message, so an empty message still gets the default
// wording above.
bool failed(NSErrorPtr* out, const std::string& what, const platform::ImageIOError& error) {
    return failed(out, error.code, what, error.message);
}

// Straight into the file through an image destination (quality for JPEG and TIFF).
bool writeDirect(const UIImage& image, platform::ImageFileType type, std::optional<double> quality,
                 const Metadata& metadata, const std::string& path, NSErrorPtr* out) {
    platform::ImageIOError error;
    auto destination = platform::ImageDestination::createWithFile(path, type, &error);
    if (!destination) return failed(out, path, error);
    // A copy, so the quality key is added without changing the caller's dictionary.
    Metadata properties = metadata;
    // PNG passes nullopt, so no quality key is set for it.
    if (quality) properties[platform::kCGImageDestinationLossyCompressionQuality] = *quality;
    destination->addImage(photos::BitmapFromImage(image.CGImage()), properties);
    // Finalize is where the destination's result is checked, and its failure is reported with the
    // path, just like a failure to create the destination.
    if (!destination->finalize(&error)) return failed(out, path, error);
    return true;
}

// Encoded by the codec first, then the metadata merged into the encoded picture.
std::optional<std::vector<std::uint8_t>> encodeThenMerge(const UIImage& image, platform::ImageFileType type,
                                                         std::optional<double> quality, const Metadata& metadata,
                                                         NSErrorPtr* out) {
    // The bytes are still in memory here, so errors name "the encoded image" rather than a path;
    // the path only appears if writing them fails later.
    const std::string what = "the encoded image";
    platform::ImageIOError error;
    std::vector<std::uint8_t> encoded;
    Metadata settings;
    // Quality goes only into the codec's settings, and the metadata is added in the second pass.
    if (quality) settings[platform::kCGImageDestinationLossyCompressionQuality] = *quality;
    if (!platform::EncodeImage(photos::BitmapFromImage(image.CGImage()), type, settings, &encoded, &error))
        return failed(out, what, error), std::nullopt;
    // The encoded bytes are read back as a source, so the second destination can add image 0 of it
    // with the metadata as that image's properties.
    auto source = platform::ImageSource::createWithData(std::move(encoded), &error);
    if (!source) return failed(out, what, error), std::nullopt;
    std::vector<std::uint8_t> merged;
    // The output takes the source's own type, so the merged bytes stay in the container the codec
    // produced.
    auto destination = platform::ImageDestination::createWithData(&merged, source->type(), &error);
    if (!destination) return failed(out, what, error), std::nullopt;
    destination->addImageFromSource(*source, 0, metadata);
    if (!destination->finalize(&error)) return failed(out, what, error), std::nullopt;
    return merged;
}

// A nullopt from encodeThenMerge has already been reported, so this returns false without a second
// message.
bool writeData(const std::optional<std::vector<std::uint8_t>>& data, const std::string& path, NSErrorPtr* out) {
    return data && writeDataAtomically(*data, path, out);
}

}  // namespace

// Only maps the platform's error into the shared reporting, naming the path.
bool writeDataAtomically(const std::vector<std::uint8_t>& data, const std::string& path, NSErrorPtr* out) {
    platform::ImageIOError error;
    if (!platform::WriteDataAtomically(data, path, &error)) return failed(out, path, error);
    return true;
}

std::optional<std::string> temporaryDirectory(NSErrorPtr* error) {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path; unset, empty or relative values fall back
    // to /tmp. For example, TMPDIR=/var/t and uid 501 give /var/t/tavorin-501.
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string folder = base + "/tavorin-" + std::to_string(::getuid());
    // EEXIST is accepted because the folder stays between calls; the checks below decide whether
    // an existing one may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(error, platform::ImageIOErrorCode::WriteFailed, folder, std::strerror(errno)), std::nullopt;
    // lstat, not stat, so a symbolic link at that name is seen as a link and fails the S_ISDIR
    // test instead of being followed.
    struct stat st {};
    // Another user's folder, a link, or one others may enter is not ours to write in.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return failed(error, platform::ImageIOErrorCode::WriteFailed, folder,
                      "the folder is not this user's private folder"),
               std::nullopt;
    return folder;
}

std::optional<std::string> writeImage(const UIImage& image, const std::string& name, int type, const Metadata& metadata,
                                      bool copyData, NSErrorPtr* error) {
    // type is the save-type setting's int, so values other than the three are rejected before any
    // folder is made.
    if (type != SaveTypeJPEG && type != SaveTypePNG && type != SaveTypeTIFF)
        return failed(error, platform::ImageIOErrorCode::InvalidArgument, name,
                      "file type " + std::to_string(type) + " is not JPEG, PNG or TIFF"),
               std::nullopt;
    auto folder = temporaryDirectory(error);
    if (!folder) return std::nullopt;
    // name is used as given, and the extension for the type is appended to it.
    const std::string path =
        *folder + "/" + name + platform::ImageFileTypeExtension(platform::ImageFileTypeFromSaveType(type));
    bool ok = false;
    // TIFF is written at quality 1.0 and always directly, so copyData is ignored for it; JPEG uses
    // kJPEGQuality.
    if (type == SaveTypeTIFF) ok = writeTiffRepresentation(image, 1.0, metadata, path, error);
    else if (type == SaveTypePNG) ok = writePngRepresentationWithMetadata(image, metadata, path, copyData, error);
    else ok = writeJpegRepresentation(image, kJPEGQuality, metadata, path, copyData, error);
    return ok ? std::optional(path) : std::nullopt;
}

// No error out-parameter here: failures are only printed to stderr and returned as nullopt.
std::optional<std::vector<std::uint8_t>> jpegRepresentation(const UIImage& image, double quality,
                                                            const Metadata& metadata) {
    return encodeThenMerge(image, platform::ImageFileType::JPEG, quality, metadata, nullptr);
}

std::optional<std::vector<std::uint8_t>> pngRepresentationWithMetadata(const UIImage& image, const Metadata& metadata) {
    return encodeThenMerge(image, platform::ImageFileType::PNG, std::nullopt, metadata, nullptr);
}

// With copyData the bytes are built in memory and then written atomically; without it the
// destination writes the file itself.
bool writeJpegRepresentation(const UIImage& image, double quality, const Metadata& metadata, const std::string& path,
                             bool copyData, NSErrorPtr* error) {
    if (copyData)
        return writeData(encodeThenMerge(image, platform::ImageFileType::JPEG, quality, metadata, error), path, error);
    return writeDirect(image, platform::ImageFileType::JPEG, quality, metadata, path, error);
}

bool writePngRepresentationWithMetadata(const UIImage& image, const Metadata& metadata, const std::string& path,
                                        bool copyData, NSErrorPtr* error) {
    if (copyData)
        return writeData(encodeThenMerge(image, platform::ImageFileType::PNG, std::nullopt, metadata, error), path,
                         error);
    return writeDirect(image, platform::ImageFileType::PNG, std::nullopt, metadata, path, error);
}

// quality still reaches the destination's lossy-compression key for TIFF.
bool writeTiffRepresentation(const UIImage& image, double quality, const Metadata& metadata, const std::string& path,
                             NSErrorPtr* error) {
    return writeDirect(image, platform::ImageFileType::TIFF, quality, metadata, path, error);
}

}  // namespace ImageMetadataUtility
