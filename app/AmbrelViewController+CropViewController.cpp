// The crop mode of the main screen: the processed picture gives way, in place, to the crop
// editor on the unprocessed photo; "Crop" hands the engine the cropped photo and records the
// crop relative to the photo, "Cancel" shows the recorded crop again; either way the screen
// springs back to the processed picture.
#include "app/AmbrelViewController.h"
#include "engine/view/GraphicsContentView.h"
#include "library/browser/PhotoCollectionView.h"
#include "model/DeviceUtility.h"
#include "model/Type.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/crop/CropScreen.h"
#include "screens/crop/CropView.h"
#include "ui/appearance/AppAppearance.h"
#include "ui/widgets/ButtonMenuView.h"
#include "ui/widgets/TitleButtonView.h"

namespace {

// These timings serve every step of the crop mode's entry and exit.
constexpr NSTimeInterval kCropSpringDuration = 0.4;
constexpr CGFloat kCropSpringDamping = 0.8, kCropSpringVelocity = 1.0;
// The editor overhangs the picture by a hair on every side.
constexpr float kCropViewOutset = 0.01f;

// The spring starts at once (zero delay) with no animation options.
void spring(UIView::Animations animations, UIView::Completion completion) {
    UIView::animateWithDuration(kCropSpringDuration, 0, kCropSpringDamping, kCropSpringVelocity, 0,
                                std::move(animations), std::move(completion));
}

// A scale from the picture's on-screen size to the rectangle's; identity while the picture has
// no size.
CGAffineTransform scaleToRect(CGSize rect, const UIView* contentView) {
    // With a 300×400 picture and a 150×200 rectangle the scale is (0.5, 0.5). The positive-size
    // test also keeps a zero or NaN size from dividing.
    const CGSize picture = contentView ? contentView->frame().size : CGSizeZero;
    if (!(picture.width > 0 && picture.height > 0)) return CGAffineTransformIdentity;
    return CGAffineTransformMakeScale(rect.width / picture.width, rect.height / picture.height);
}

}  // namespace

// The editor is kept after the mode closes but taken out of the hierarchy, so having a superview
// is what marks it as shown.
bool AmbrelViewController::cropViewShown() const { return cropView_ && cropView_->superview(); }

void AmbrelViewController::animateCropView(bool show) {
    // The bottom row's builder, passed whether the row comes or goes.
    const ButtonMenuMaker cropMenu = [this] {
        auto menu = std::make_shared<ButtonMenuView>(bottomView_->bounds());
        animateCropButtonMenuView(*menu);
        return menu;
    };
    if (show) {
        animateNavigationItemForCropView();
        animateTypeView(false);
        animateExpandCollapseView(false);
        if (DeviceUtility::isIPad()) animateCameraViewButton(false);
        animateButtonMenuView(cropMenu, true);
        // A negative inset grows the frame by 0.01 on each side.
        const CGRect frame = CGRectInset(graphicsView_->frame(), -kCropViewOutset, -kCropViewOutset);
        // One editor is made and reused on later entries. Its frame is set again each time because
        // the picture may have moved.
        if (!cropView_) {
            cropView_ = std::make_shared<CropView>(frame);
            cropView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            cropView_->rotationGestureRecognizer()->setEnabled(false);
            cropView_->setKeepingCropAspectRatio(false);
        }
        cropView_->setFrame(frame);
        cropView_->setImage(graphicsView_->unprocessedImage());
        // The picture is a smaller copy of the photo: a chosen aspect is to hold in the photo's
        // own pixels, the ones a save crops.
        if (photoCollectionView_) cropView_->setPhotoSize(photoCollectionView_->fullSizeImageSizeForEditing());
        // Below the bottom view, so the button row stays above the editor.
        view()->insertSubviewBelow(cropView_, bottomView_.get());
        // The layout comes before the recorded crop is applied, so the crop rectangle is placed
        // within final bounds. The zero alpha lets the editor fade in afterwards.
        cropView_->layoutIfNeeded();
        cropView_->setAlpha(0);
        animateCropRect();
        std::weak_ptr<UIViewController> weak = weak_from_this();
        // The zoom is reset first so the picture's frame matches the editor before it shrinks. If
        // the controller or editor is gone by then, nothing runs.
        graphicsView_->resetZoomScaleAndContentOffset(true, [weak](bool) {
            auto self = std::static_pointer_cast<AmbrelViewController>(weak.lock());
            if (!self || !self->cropView_) return;
            auto picture = self->graphicsView_;
            auto crop = self->cropView_;
            // The frame is captured before any transform, so it can be restored exactly.
            const CGRect F = picture->frame();
            const bool sized = picture->contentView() && !CGRectIsEmpty(picture->contentView()->frame());
            // Without a picture on screen the shrink is skipped: there is nothing to scale.
            spring(
                [picture, crop, sized] {
                    if (sized) picture->setTransform(scaleToRect(crop->cropRect().size, picture->contentView().get()));
                },
                [picture, crop, F](bool) {
                    // The picture first shrinks to the crop rectangle's size, then the editor
                    // fades in over it.
                    spring([crop] { crop->setAlpha(1); },
                           [picture, F](bool) {
                               // The picture is hidden, and its transform and frame restored,
                               // without animation, so the exit path starts from an untransformed
                               // picture.
                               UIView::performWithoutAnimation([&] {
                                   picture->setAlpha(0);
                                   picture->setTransform(CGAffineTransformIdentity);
                                   picture->setFrame(F);
                               });
                           });
                });
        });
        return;
    }

    animateTypeView(true);
    animateExpandCollapseView(true);
    if (DeviceUtility::isIPad()) animateCameraViewButton(true);
    animateButtonMenuView(cropMenu, false);
    if (!cropView_) return;
    auto picture = graphicsView_;
    auto crop = cropView_;
    // The crop rectangle is taken in the picture's coordinates, so the picture can start its
    // return at the crop's size.
    const CGRect R = crop->convertRectToView(crop->cropRectView()->frame(), picture.get());
    // Applied instantly while the picture is still hidden, so the jump does not show.
    picture->setTransform(scaleToRect(R.size, picture->contentView().get()));
    spring(
        [picture, crop] {
            crop->setAlpha(0);
            picture->setAlpha(1);
        },
        [picture, crop](bool) {
            // After the cross-fade the picture springs back to full size. The editor is then only
            // removed from its superview and stays in cropView_ for reuse.
            spring([picture] { picture->setTransform(CGAffineTransformIdentity); },
                   [crop](bool) { crop->removeFromSuperview(); });
        });
}

void AmbrelViewController::animateNavigationItemForCropView() {
    // The buttons capture the controller weakly, so a tap after it is gone does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<AmbrelViewController>(weak.lock()); };
    auto crop = std::make_shared<TitleButtonView>("Crop");
    crop->button().setTitleColor(AppAppearance::tintColor(), UIControlStateNormal);
    crop->setBlock([self] {
        if (auto c = self()) c->cropAction();
    });
    auto cancel = std::make_shared<TitleButtonView>("Cancel");
    cancel->setBlock([self] {
        if (auto c = self()) c->cropCancelAction();
    });
    UINavigationItem& item = navigationItem();
    item.setLeftBarButtonItem(UIBarButtonItem::itemWithCustomView(cancel), true);
    item.setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(crop), true);
    item.setTitleView(AppAppearance::titleViewWithString("Crop Photo"));
}

void AmbrelViewController::animateCropButtonMenuView(ButtonMenuView& menu) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The Aspect button holds its menu weakly, so the menu does not keep itself alive through its
    // own button.
    std::weak_ptr<UIView> weakMenu = std::static_pointer_cast<UIView>(menu.shared_from_this());
    menu.addButtonWithString("Aspect", AppAppearance::tintColor(), [weak, weakMenu](NSObject&) {
        auto self = std::static_pointer_cast<AmbrelViewController>(weak.lock());
        auto shown = std::static_pointer_cast<ButtonMenuView>(weakMenu.lock());
        if (self && shown) self->showCropAspectSheet(*shown);
    });
    menu.addButtonWithString("Reset", AppAppearance::tintColor(), [weak](NSObject&) {
        auto self = std::static_pointer_cast<AmbrelViewController>(weak.lock());
        if (self && self->cropView_) self->cropView_->resetCropRect(true);
    });
}

void AmbrelViewController::animateCropRect() {
    // The relative crop rectangle stored in TypeConstants is what the editor shows on entry and
    // after Cancel.
    if (cropView_)
        CropScreen::showRecordedCrop(*cropView_, TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect);
}

void AmbrelViewController::cropAction() {
    // Without a photo, or with nothing to record, nothing is recorded: the mode just closes.
    if (cropView_ && graphicsView_->unprocessedImage()) {
        // The engine gets the cropped photo and the relative rectangle is stored only when
        // recordableCrop returns a value. In every case the mode closes.
        if (auto recorded = CropScreen::recordableCrop(*cropView_)) {
            graphicsView_->setCroppedImage(cropView_->croppedAndScaledImage());
            TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect = *recorded;
        }
    }
    animateCropView(false);
}

void AmbrelViewController::cropCancelAction() {
    // The editor returns to the recorded crop before closing, so the next entry starts from what
    // was last confirmed.
    animateCropRect();
    animateCropView(false);
}

void AmbrelViewController::showCropAspectSheet(ButtonMenuView& menu) {
    if (!cropView_) return;
    // Each tap builds a new sheet, replacing the stored one.
    cropAspectSheet_ = CropScreen::aspectSheet(cropView_);
    // On iPad the sheet is anchored to the first menu button, in its superview's coordinates.
    // Otherwise it rises from the navigation toolbar, or from the view when there is no navigation
    // controller.
    if (DeviceUtility::isIPad() && !menu.buttonViews().empty()) {
        const auto& first = menu.buttonViews().front();
        cropAspectSheet_->showFromRect(first->frame(), first->superview()->shared_from_this(), true);
    } else if (UINavigationController* navigation = navigationController()) {
        cropAspectSheet_->showFromToolbar(navigation->toolbar());
    } else {
        cropAspectSheet_->showInView(view());
    }
}
