/*
 * Hands the shared image to another program through the Open In menu. performActivity writes the
 * JPEG as a .jpg file and presents the menu, and finishes at once, not performed, when that fails.
 * Otherwise the delegate calls decide: starting to send to a program marks the activity performed,
 * and closing the menu finishes it with that flag.
 */
#include "library/sharing/OpenActivity.h"

#include "platform/foundation/NSLocalizedString.h"
#include "platform/mobilecoreservices/UTType.h"

UIImagePtr OpenActivity::activityImage() const { return UIImage::imageNamed("activityOpen"); }

void OpenActivity::performActivity() {
    NSErrorPtr error;
    if (!presentDocumentInteractionControllerWithImage(imageFromArray(activityItems_), &error))
        activityDidFinish(false, error);
}

bool OpenActivity::presentDocumentInteractionControllerWithImage(const UIImagePtr& image, NSErrorPtr* error) {
    const auto data = handOffData(image, error);
    const auto url = data ? createFileUrlForData(*data, ".jpg", error) : std::nullopt;
    if (!url) return false;
    // presentMenu has already removed the file when it fails, so only the reason is added here;
    // handOffFailed returns false, which becomes the result.
    return presentMenu(documentInteractionControllerForFileURL(*url)) ||
           handOffFailed(error, ErrorNoProgram,
                         NSLocalizedString("No program on this computer is set to open photos."));
}

std::shared_ptr<UIDocumentInteractionController> OpenActivity::documentInteractionControllerForFileURL(
    const NSURL& url) {
    auto controller = UIDocumentInteractionController::interactionControllerWithURL(url);
    controller->setUTI(kUTTypeImage);
    controller->setDelegate(std::static_pointer_cast<OpenActivity>(shared_from_this()));
    return controller;
}

void OpenActivity::documentInteractionControllerWillBeginSendingToApplication(UIDocumentInteractionController&,
                                                                              const std::string&) {
    isPerformed_ = true;
}

void OpenActivity::documentInteractionControllerDidDismissOpenInMenu(UIDocumentInteractionController&) {
    controller_.reset();
    // Finishes with isPerformed_, which is set only when a program began to receive the file.
    activityDidFinish(isPerformed_);
}
