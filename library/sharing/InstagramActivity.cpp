/*
 * Runs the Instagram share. activityViewController builds a square-crop screen inside a navigation
 * controller, and the screen's completion comes back to cropAnswered, which hands the cropped
 * image to presentDocumentInteractionControllerWithImage. That method writes the JPEG as an .igo
 * file, finishes the activity, and shows the Open In menu for Instagram's exclusive type with the
 * caption as annotation. cropScreen_ lives from building the screen until its answer, and self_
 * keeps the activity alive from a shown menu until the dismissal delegate call.
 */
#include "library/sharing/InstagramActivity.h"

#include "library/saving/ErrorUtility.h"
#include "model/DeviceUtility.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/mobilecoreservices/UTType.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"

namespace {

// A function-local static, so one factory serves every activity in the program, set through
// setSquareCropFactory.
SquareCropFactory& squareCropFactory() {
    static SquareCropFactory factory;
    return factory;
}

}  // namespace

UIImagePtr InstagramActivity::activityImage() const { return UIImage::imageNamed("activityInstagram"); }

void InstagramActivity::setSquareCropFactory(SquareCropFactory factory) { squareCropFactory() = std::move(factory); }

std::shared_ptr<SquareCropScreen> InstagramActivity::makeSquareCropScreen() {
    // An empty factory falls back to the whole-photo crop screen; a factory may still return null,
    // which activityViewController answers with no controller.
    return squareCropFactory() ? squareCropFactory()() : makeWholePhotoSquareCropScreen();
}

bool InstagramActivity::isInstagramAvailable() {
    return UIApplication::sharedApplication().canOpenURL(kApplicationURL);
}

bool InstagramActivity::canPerformWithActivityItems(const UIActivityItems& items) {
    return isImageInArray(items) && isInstagramAvailable();
}

std::shared_ptr<UIViewController> InstagramActivity::activityViewController() {
    // Image and caption are read before the screen exists; the caption is copied into the
    // completion, so the text read here is the one sent.
    const UIImagePtr image = imageFromArray(activityItems_);
    const std::string caption = stringFromArray(activityItems_);
    cropScreen_ = makeSquareCropScreen();
    if (!cropScreen_) return nullptr;
    // Width and height are both constrained and cropToSquare is set, so the result is square; the
    // grid is hidden.
    cropScreen_->setConstrainHeight(true);
    cropScreen_->setConstrainWidth(true);
    cropScreen_->setShowGrid(false);
    cropScreen_->setCropToSquare(true);
    // Weak: the screen's answer must not keep the activity that holds the screen.
    std::weak_ptr<InstagramActivity> weak = std::static_pointer_cast<InstagramActivity>(shared_from_this());
    cropScreen_->setCompletionBlock([weak, caption](bool done) {
        if (auto self = weak.lock()) self->cropAnswered(done, caption);
    });
    const auto crop = cropScreen_->viewController();
    crop->view()->setFrame(AppConstants::screenBounds());
    cropScreen_->setImage(image);
    auto navigation = std::make_shared<UINavigationController>(crop);
    if (auto attributes = titleTextAttributes()) navigation->navigationBar()->setTitleTextAttributes(*attributes);
    return navigation;
}

void InstagramActivity::cropAnswered(bool done, const std::string& caption) {
    // Moving out of cropScreen_ means a second answer finds it empty and returns at once, and the
    // screen is released when this call ends.
    const auto screen = std::move(cropScreen_);
    if (!screen) return;
    if (!done) {
        screen->clearImage();
        activityDidFinish(false);
        return;
    }
    const UIImagePtr cropped = screen->croppedImage();
    // The image is cleared only after croppedImage has been taken from the screen.
    screen->clearImage();
    presentDocumentInteractionControllerWithImage(cropped, caption);
}

bool InstagramActivity::presentDocumentInteractionControllerWithImage(const UIImagePtr& image,
                                                                      const std::string& text) {
    // The file first: the activity says whether it was handed on only once that is known.
    NSErrorPtr error;
    const auto data = handOffData(image, &error);
    const auto url = data ? createFileUrlForData(*data, ".igo", &error) : std::nullopt;
    if (!url) {
        activityDidFinish(false, error);
        return false;
    }
    // Finished as performed before the menu is shown, so the outcome depends on the file being
    // written, not on the menu.
    activityDidFinish(true);
    // Holds the activity while the menu's delegate calls are still to come; it is released at once
    // if no menu shows.
    self_ = shared_from_this();
    if (presentMenu(documentInteractionControllerForInstagramWithFileURL(*url, text))) return true;
    self_.reset();
    // The program went while the photo was cropped. The activity has finished, so the sheet
    // will not show this: it is shown here.
    handOffFailed(&error, ErrorNoProgram, NSLocalizedString("No program on this computer takes photos for Instagram."));
    ErrorUtility::sharedInstance().showAlertForShareError(error);
    return false;
}

std::shared_ptr<UIDocumentInteractionController>
InstagramActivity::documentInteractionControllerForInstagramWithFileURL(const NSURL& url, const std::string& caption) {
    auto controller = UIDocumentInteractionController::interactionControllerWithURL(url);
    controller->setUTI(kUTTypeInstagramExclusive);
    // The delegate is this activity, so closing the menu reaches
    // documentInteractionControllerDidDismissOpenInMenu.
    controller->setDelegate(std::static_pointer_cast<InstagramActivity>(shared_from_this()));
    controller->setAnnotation({{kCaptionKey, caption}});
    return controller;
}

void InstagramActivity::documentInteractionControllerDidDismissOpenInMenu(UIDocumentInteractionController&) {
    controller_.reset();
    // self_ is moved into a local, so the activity stays alive to the end of this call and is
    // released only as it returns.
    const auto keep = std::move(self_);
}
