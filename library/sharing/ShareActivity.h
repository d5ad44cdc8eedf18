#pragma once
// What the two activities of the share sheet have in common ("Open In" and "Instagram"): the
// prepared items, the interaction controller of the shown menu, the look-ups in the items,
// the share files and the menu's anchor.
//
// A hand-off that fails says why in the error the activity finishes with (which the sheet shows
// in its error alert) and on stderr.
//
// The main screen lends the activities two things through hooks: the bar item the "Open In"
// menus stand at (its photo browser's first toolbar item) and its navigation bar's title text
// attributes (the application lends both at start). Unset, a menu has no anchor (a pad shows
// it in the window's top left corner) and the bar keeps its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIActivity.h"
#include "platform/uikit/UIDocumentInteractionController.h"

class UIBarButtonItem;

class ShareActivity : public UIActivity, public UIDocumentInteractionControllerDelegate {
public:
    using MenuAnchorProvider = std::function<std::shared_ptr<UIBarButtonItem>()>;
    using TitleTextAttributesProvider = std::function<std::optional<NSStringAttributes>()>;

    // The hand-offs' own failures; the share file's are the image writer's.
    static constexpr const char* kErrorDomain = "TavorinShareErrorDomain";
    enum ErrorCode : long { ErrorNoPhoto = 1, ErrorNoProgram = 2 };

    ~ShareActivity() override;

    bool isPerformed() const { return isPerformed_; }
    const UIActivityItems& activityItems() const { return activityItems_; }
    const std::shared_ptr<UIDocumentInteractionController>& controller() const { return controller_; }

    // Keeps the items after the base's own handling.
    void prepareWithActivityItems(const UIActivityItems& items) override;

    // Some item is an image, or a URL whose extension's type conforms to the image type.
    static bool isImageInArray(const UIActivityItems& items);
    static bool urlIsImage(const NSURL& url);
    // The first image, or the picture decoded from the first image URL, whichever comes first.
    static UIImagePtr imageFromArray(const UIActivityItems& items);
    // The first text, or the empty string.
    static std::string stringFromArray(const UIActivityItems& items);
    // Writes the bytes, whole or not at all, as "Tavorin<extension>" in the private temporary
    // folder, replacing the last one; nullopt, with `error` saying why, when that fails.
    static std::optional<NSURL> createFileUrlForData(const std::vector<std::uint8_t>& data,
                                                     const std::string& extension, NSErrorPtr* error = nullptr);
    // The image as the hand-offs send it: JPEG at quality 0.9, its orientation in the file;
    // nullopt, with `error` saying why, without an image or when it cannot be encoded.
    std::optional<std::vector<std::uint8_t>> handOffData(const UIImagePtr& image, NSErrorPtr* error = nullptr) const;

    static void setMenuAnchorProvider(MenuAnchorProvider provider);
    static void setTitleTextAttributesProvider(TitleTextAttributesProvider provider);
    static std::optional<NSStringAttributes> titleTextAttributes();

protected:
    // Shows the controller's "Open In" menu at the anchor, as `controller`. False when no program
    // takes the file: no controller is kept, and the file, written for this hand-off alone, goes.
    bool presentMenu(const std::shared_ptr<UIDocumentInteractionController>& controller);
    // A failed hand-off: "The photo could not be handed to another program." with the reason,
    // said on stderr under the activity's title and put in `error` when given; false.
    bool handOffFailed(NSErrorPtr* error, ErrorCode code, const std::string& reason) const;

    bool isPerformed_ = false;
    UIActivityItems activityItems_;
    std::shared_ptr<UIDocumentInteractionController> controller_;
};
