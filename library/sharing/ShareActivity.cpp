/*
 * Holds what both sharing activities share. It reads the image and text out of the activity items,
 * encodes the image as JPEG with its orientation in the metadata, writes it as Tavorin plus an
 * extension in the private temporary folder, and presents the Open In menu. Two providers live in
 * function-local statics and are set for the whole program: one gives the bar button item that
 * anchors the menu, the other the navigation title's text attributes. Failures go through
 * handOffFailed, which prints and fills an error in kErrorDomain.
 */
#include "library/sharing/ShareActivity.h"

#include <cstdio>
#include <filesystem>

#include "library/metadata/UIImage+ImageMetadataUtility.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/mobilecoreservices/UTType.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIWindow.h"

namespace {

ShareActivity::MenuAnchorProvider& menuAnchorProvider() {
    static ShareActivity::MenuAnchorProvider provider;
    return provider;
}

ShareActivity::TitleTextAttributesProvider& titleTextAttributesProvider() {
    static ShareActivity::TitleTextAttributesProvider provider;
    return provider;
}

}  // namespace

ShareActivity::~ShareActivity() {
    activityItems_.clear();
    controller_.reset();
}

void ShareActivity::prepareWithActivityItems(const UIActivityItems& items) {
    // The base class is prepared first; the items are then kept for the later
    // activityViewController or performActivity call.
    UIActivity::prepareWithActivityItems(items);
    activityItems_ = items;
}

bool ShareActivity::urlIsImage(const NSURL& url) {
    // Decided by the filename extension alone: a .png path passes and a .txt path fails, without
    // the file being opened.
    return UTTypeConformsTo(UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, url.pathExtension()),
                            kUTTypeImage);
}

bool ShareActivity::isImageInArray(const UIActivityItems& items) {
    for (const auto& item : items) {
        // A null image pointer is skipped rather than matched, so the scan goes on to later items.
        if (const auto* image = std::get_if<UIImagePtr>(&item); image && *image) return true;
        if (const auto* url = std::get_if<NSURL>(&item); url && urlIsImage(*url)) return true;
    }
    return false;
}

// The first match in item order wins, by the same rules as isImageInArray. An image URL that is
// not a file URL, or a file that fails to load, gives null, which handOffData reports.
UIImagePtr ShareActivity::imageFromArray(const UIActivityItems& items) {
    for (const auto& item : items) {
        if (const auto* image = std::get_if<UIImagePtr>(&item); image && *image) return *image;
        if (const auto* url = std::get_if<NSURL>(&item); url && urlIsImage(*url))
            return url->isFileURL() ? UIImage::imageWithContentsOfFile(url->path()) : nullptr;
    }
    return nullptr;
}

std::string ShareActivity::stringFromArray(const UIActivityItems& items) {
    for (const auto& item : items)
        if (const auto* text = std::get_if<std::string>(&item)) return *text;
    // With no text item the caption is empty.
    return "";
}

std::optional<NSURL> ShareActivity::createFileUrlForData(const std::vector<std::uint8_t>& data,
                                                         const std::string& extension, NSErrorPtr* error) {
    const auto folder = ImageMetadataUtility::temporaryDirectory(error);
    if (!folder) return std::nullopt;
    // Every hand-off uses the same name, so each share replaces the previous file; ".igo" gives
    // Tavorin.igo.
    const std::string path = *folder + "/Tavorin" + extension;
    if (!ImageMetadataUtility::writeDataAtomically(data, path, error)) return std::nullopt;
    return NSURL::fileURLWithPath(path);
}

std::optional<std::vector<std::uint8_t>> ShareActivity::handOffData(const UIImagePtr& image, NSErrorPtr* error) const {
    // The sheet's photo is decoded from its file when the activity runs.
    if (!image) {
        handOffFailed(error, ErrorNoPhoto, NSLocalizedString("The shared photo could not be read."));
        return std::nullopt;
    }
    ImageMetadataUtility::Metadata metadata;
    // The pixels are encoded in their stored position, so without the orientation in the metadata
    // viewers would show the photo turned.
    ImageMetadataUtility::setImageOrientation(metadata, static_cast<int>(image->imageOrientation()));
    auto data = ImageMetadataUtility::jpegRepresentation(*image, ImageMetadataUtility::kJPEGQuality, metadata);
    if (!data) handOffFailed(error, ErrorNoPhoto, NSLocalizedString("The photo could not be encoded as JPEG."));
    return data;
}

bool ShareActivity::handOffFailed(NSErrorPtr* error, ErrorCode code, const std::string& reason) const {
    const std::string description = NSLocalizedString("The photo could not be handed to another program.");
    std::fprintf(stderr, "%s: %s %s\n", activityTitle().c_str(), description.c_str(), reason.c_str());
    if (error) *error = NSError::errorWithDomain(kErrorDomain, code, description, reason);
    return false;
}

void ShareActivity::setMenuAnchorProvider(MenuAnchorProvider provider) { menuAnchorProvider() = std::move(provider); }

void ShareActivity::setTitleTextAttributesProvider(TitleTextAttributesProvider provider) {
    titleTextAttributesProvider() = std::move(provider);
}

std::optional<NSStringAttributes> ShareActivity::titleTextAttributes() {
    return titleTextAttributesProvider() ? titleTextAttributesProvider()() : std::nullopt;
}

bool ShareActivity::presentMenu(const std::shared_ptr<UIDocumentInteractionController>& controller) {
    controller_ = controller;
    const auto anchor = menuAnchorProvider() ? menuAnchorProvider()() : nullptr;
    // The bar button item is used only when the provider gives one whose view exists; otherwise
    // the menu is presented from an empty rect with no view.
    const bool shown = anchor && anchor->view() ? controller->presentOpenInMenuFromBarButtonItem(anchor, true)
                                                : controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true);
    if (shown) return true;
    // On failure the controller is dropped and its file deleted, with removal errors ignored, so
    // no hand-off file is left behind.
    controller_.reset();
    std::error_code ignored;
    std::filesystem::remove(controller->URL().path(), ignored);
    return false;
}
