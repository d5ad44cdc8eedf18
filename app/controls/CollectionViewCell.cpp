/*
 * Shows one CollectionObject in a collection cell as either a picture or a text label, never both.
 * setObject swaps out whichever view the object doesn't need, then styles the cell's border,
 * corners, background and selection overlay from the object. layoutSubviews keeps the content
 * centred in the bounds. setCollectionViewOrientation rotates the content except on iPad.
 * prepareForReuse drops the overlay and the transform before the cell is shown again.
 */
#include "app/controls/CollectionViewCell.h"

#include "model/DeviceUtility.h"
#include "ui/appearance/AppAppearance.h"

// The border colour is set once here; setObject only switches the border width between 2 and 0.
CollectionViewCell::CollectionViewCell(CGRect frame) : UICollectionViewCell(frame) {
    setBackgroundColor(UIColor::clearColor());
    layer()->setBorderColor(AppAppearance::defaultLightColor().CGColor());
}

// A null object clears the stored pointer and returns early, so the previous content, border and
// background stay as they were.
void CollectionViewCell::setObject(CollectionObject* object) {
    object_ = object;
    if (!object) return;
    UIView* content = nullptr;
    if (object->image()) {
        // The label goes before the image view is added, so at most one content view is ever a
        // subview.
        if (label_) {
            label_->removeFromSuperview();
            label_.reset();
        }
        if (!imageView_) imageView_ = std::make_shared<UIImageView>();
        const CGSize size = object->imageSize();
        // Only a size that is zero in both directions means "fill the cell". A 0×0 image size in a
        // 60×60 cell gives 60×60 bounds, while 0×20 keeps 0×20.
        imageView_->setBounds(size.width == 0 && size.height == 0
                                  ? CGRectMake(0, 0, bounds().size.width, bounds().size.height)
                                  : CGRectMake(0, 0, size.width, size.height));
        // With a content colour, the image is drawn as a template, so only its shape shows,
        // painted in the tint. Without one, it keeps its own colours.
        if (object->contentColor()) {
            imageView_->setTintColor(UIColor::colorWithCGColor(*object->contentColor()));
            imageView_->setImage(object->image()->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
        } else {
            imageView_->setImage(object->image()->imageWithRenderingMode(UIImageRenderingMode::AlwaysOriginal));
        }
        content = imageView_.get();
    } else {
        if (imageView_) {
            imageView_->removeFromSuperview();
            imageView_.reset();
        }
        if (!label_) label_ = std::make_shared<UILabel>();
        // An object with no string shows an empty label rather than keeping the old text.
        label_->setText(object->string().value_or(""));
        label_->setFont(AppAppearance::defaultFont());
        label_->setTextColor(object->contentColor() ? UIColor::colorWithCGColor(*object->contentColor())
                                                    : AppAppearance::defaultLightColor());
        label_->sizeToFit();
        content = label_.get();
    }
    // A view reused from an earlier call is already a subview and is not added twice.
    if (content->superview() != this) addSubview(content->shared_from_this());

    layer()->setBorderWidth(object->border() ? 2.0 : 0);
    // The radius is the object's width times its roundness, not the cell's. A 60-wide object with
    // roundness 0.5 gives 30, a circle when the object is square.
    layer()->setCornerRadius(object->size().width * object->cornerRoundness());
    setBackgroundColor(object->color() ? std::optional<UIColor>(UIColor::colorWithCGColor(*object->color()))
                                       : std::nullopt);
    setSelected(object->selected());
    // This comes after the corner radius above, because a new overlay copies the layer's radius
    // when it is created.
    showSelectedView(object->selected());
    setNeedsLayout();
}

// Repeated calls are harmless. Hiding removes and drops the overlay; showing creates it only when
// none exists, so an existing overlay keeps the corner radius it was made with.
void CollectionViewCell::showSelectedView(bool show) {
    if (!show) {
        if (selectionView_) selectionView_->removeFromSuperview();
        selectionView_.reset();
        return;
    }
    if (selectionView_) return;
    selectionView_ = std::make_shared<UIView>(bounds());
    selectionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    selectionView_->layer()->setCornerRadius(layer()->cornerRadius());
    selectionView_->setBackgroundColor(UIColor::colorWithWhite(0, kSelectedOverlayAlpha));
    // Index 0 puts the dark overlay behind the image or label, so it shades the background rather
    // than the content.
    insertSubview(selectionView_, 0);
}

void CollectionViewCell::setCollectionViewOrientation(int orientation) {
    if (DeviceUtility::isIPad()) return;
    // The image view is preferred, but after setObject only one of the two exists, so this is
    // whichever view is showing.
    UIView* content = imageView_ ? static_cast<UIView*>(imageView_.get()) : label_.get();
    if (content) content->setTransform(CGAffineTransformMakeRotation(AppConstants::angleForOrientation(orientation)));
}

void CollectionViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // The selection overlay goes, so a reused cell shows no earlier selection before its next
    // setObject.
    showSelectedView(false);
    // A cell put aside while it was shrunk or bounced comes back at its resting size: the grow
    // that would have ended that animation only reaches the cells shown at its time, and the
    // layout gives back the alpha but not the transform.
    setTransform(CGAffineTransformIdentity);
}

void CollectionViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // The middle comes from the bounds, so the content stays centred whatever the cell's own
    // transform or the content's size.
    const CGPoint middle = CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds()));
    if (imageView_) imageView_->setCenter(middle);
    if (label_) label_->setCenter(middle);
}
