/*
 * Builds and drives the crop editor. It consists of a scroll view whose frame is the crop window,
 * a zooming view holding the image view, a CropRectView carrying the handles, and four dimming
 * overlays around the window. The picture views are built lazily on the first layout after a
 * picture is set. A drag on the rectangle view flows through the delegate calls: begin sets
 * `resizing_`, each change caps the rectangle to the picture and moves the overlays, and end zooms
 * the window back to fill the editing rectangle. `zoomTo` is the one place that resizes the window
 * and rezooms the picture together.
 */
#include "screens/crop/CropView.h"

#include <cmath>

#include "platform/avfoundation/AVUtilities.h"
#include "platform/uikit/UIApplication.h"

namespace {

bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

// The scroll view's and the rotation recogniser's delegate, held by the crop view (both hold
// their delegates weakly).
struct CropView::Delegates : UIScrollViewDelegate, UIGestureRecognizerDelegate {
    // Holds a plain reference to the crop view that owns it through `delegates_`.
    explicit Delegates(CropView& owner) : owner(owner) {}
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView& s) override {
        return owner.viewForZoomingInScrollView(s);
    }
    void scrollViewWillEndDragging(UIScrollView& s, CGPoint velocity, CGPoint& target) override {
        owner.scrollViewWillEndDragging(s, velocity, target);
    }
    // The rotation runs together with the scroll view's pan and pinch.
    bool shouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }
    CropView& owner;
};

CropView::CropView(CGRect frame) : UIView(frame) {
    // Created before the scroll view and the recogniser are given it; `delegates_` is what keeps
    // it alive for them.
    delegates_ = std::make_shared<Delegates>(*this);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::clearColor());

    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setDelegate(delegates_);
    // Flexible margins on every side keep the scroll view's size when the crop view resizes;
    // layout refits it instead.
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                     UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setMaximumZoomScale(kMaximumZoomScale);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBounces(false);
    scrollView_->setBouncesZoom(false);
    // The picture stays visible outside the window, under the dimming.
    scrollView_->setClipsToBounds(false);
    addSubview(scrollView_);

    rotation_ = std::make_shared<UIRotationGestureRecognizer>();
    // The lambda captures `this`; the destructor removes the target so the recogniser cannot call
    // back afterwards.
    rotation_->addTarget(this, [this](UIGestureRecognizer&) { handleRotation(*rotation_); });
    rotation_->setDelegate(delegates_);
    scrollView_->addGestureRecognizer(rotation_);

    cropRectView_ = std::make_shared<CropRectView>();
    cropRectView_->setDelegate(this);
    addSubview(cropRectView_);

    // The overlays take no touches, so touches fall through to the views beneath them.
    for (auto& overlay : overlays_) {
        overlay = std::make_shared<UIView>();
        overlay->setBackgroundColor(dimmingColor());
        overlay->setUserInteractionEnabled(false);
        addSubview(overlay);
    }
}

CropView::~CropView() {
    // Clears the back pointer, since the rectangle view is shared and may outlive this view.
    cropRectView_->setDelegate(nullptr);
    rotation_->removeTarget(this);
}

// ---- Picture and layout --------------------------------------------------------------------

void CropView::setImage(UIImagePtr image) {
    // Setting the same picture keeps the zoom, the window and the photo size.
    if (image == image_) return;
    image_ = std::move(image);
    // The photo size is dropped, so any `setPhotoSize` call must come after `setImage`.
    photoSize_ = CGSizeZero;
    if (imageView_) imageView_->removeFromSuperview();
    if (zoomingView_) zoomingView_->removeFromSuperview();
    imageView_.reset();
    zoomingView_.reset();
    // Building waits for layout because `setupImageView` needs `insetRect_` taken from the current
    // bounds.
    setNeedsLayout();
}

CGRect CropView::insetBounds(CGRect bounds, UIInterfaceOrientation o) {
    // Unknown and the landscape orientations use the landscape inset. For example, 320×568 bounds
    // in portrait give (20, 40, 280, 488).
    const bool portrait = o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
    const CGFloat dy = portrait ? kPortraitVerticalInset : kLandscapeVerticalInset;
    return CGRectInset(bounds, kHorizontalInset, dy);
}

void CropView::layoutSubviews() {
    // Without a picture nothing moves, and the overlays keep their old frames.
    if (!image_) return;
    const UIInterfaceOrientation o = UIApplication::sharedApplication().statusBarOrientation();
    editingRect_ = insetBounds(bounds(), o);
    if (!imageView_) {
        // `insetRect_` is taken only when the picture views are built; later turns change
        // `editingRect_` but not the fit space.
        insetRect_ = editingRect_;
        setupImageView();
    } else if (o != interfaceOrientation_ && !resizing_) {
        // The interface turned: the window fills the new editing rectangle at once, showing
        // the same part of the picture.
        zoomTo(scrollView_->frame(), false, false, true);
    }
    // During a drag the rectangle view's own frame leads; resetting it to the scroll frame would
    // snap the handles back.
    if (!resizing_) layoutCropRectViewWithCropRect(scrollView_->frame());
    // Stored after the comparison above, so the next layout can detect a turn.
    interfaceOrientation_ = o;
}

void CropView::setupImageView() {
    // For example, a 400×300 picture in a 280×488 inset rectangle fits as 280×210, centred
    // vertically.
    const CGRect fit = AVMakeRectWithAspectRatioInsideRect(image_->size(), insetRect_);
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setFrame(fit);
    scrollView_->setContentOffset({0, 0});
    zoomingView_ = std::make_shared<UIView>(scrollView_->bounds());
    zoomingView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->addSubview(zoomingView_);
    scrollView_->setZoomScale(1);  // the zoom of an earlier picture does not carry over
    scrollView_->setContentSize(fit.size);
    imageView_ = std::make_shared<UIImageView>(zoomingView_->bounds());
    imageView_->setBackgroundColor(UIColor::clearColor());
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView_->setImage(image_);
    zoomingView_->addSubview(imageView_);
}

void CropView::layoutCropRectViewWithCropRect(CGRect r) {
    cropRectView_->setFrame(r);
    layoutOverlayViewsWithCropRect(r);
}

void CropView::layoutOverlayViewsWithCropRect(CGRect r) {
    const CGFloat W = bounds().size.width, H = bounds().size.height, o = kOverlayOverhang;
    // The top and bottom overlays span the full width and reach 200 points beyond the bounds. The
    // side overlays cover only the window's height, so none of the four overlap.
    overlays_[TopOverlay]->setFrame({{0, -o}, {W, CGRectGetMinY(r) + o}});
    overlays_[LeftOverlay]->setFrame({{0, CGRectGetMinY(r)}, {CGRectGetMinX(r), CGRectGetHeight(r)}});
    overlays_[RightOverlay]->setFrame(
        {{CGRectGetMaxX(r), CGRectGetMinY(r)}, {W - CGRectGetMaxX(r), CGRectGetHeight(r)}});
    overlays_[BottomOverlay]->setFrame({{0, CGRectGetMaxY(r)}, {W, H - CGRectGetMaxY(r) + o}});
}

UIView* CropView::hitTest(CGPoint point) {
    // Hidden, non-interactive or nearly transparent views take no touches.
    if (!isUserInteractionEnabled() || isHidden() || alpha() <= 0.01) return nullptr;
    // Handles win over the picture.
    if (UIView* handle = cropRectView_->hitTest(convertPointToView(point, cropRectView_.get()))) return handle;
    if (zoomingView_) {
        const CGPoint p = convertPointToView(point, zoomingView_.get());
        const CGFloat z = scrollView_->zoomScale();
        // The point is scaled by the zoom to match the zooming view's frame in content space. This
        // lets a touch on the picture outside the window, still visible there, pan or zoom it.
        if (CGRectContainsPoint(zoomingView_->frame(), {p.x * z, p.y * z})) return scrollView_.get();
    }
    return UIView::hitTest(point);
}

// ---- Zooming -------------------------------------------------------------------------------

void CropView::resetCropRect(bool animated) {
    if (!imageView_) return;
    // Brings the picture back upright at zoom 1 and sets the window back to the whole fitted
    // picture.
    auto reset = [this] {
        imageView_->setTransform(CGAffineTransformIdentity);
        scrollView_->setMinimumZoomScale(1);
        scrollView_->setZoomScale(1);
        scrollView_->setBounds(imageView_->bounds());
        layoutCropRectViewWithCropRect(scrollView_->frame());
    };
    if (animated)
        UIView::animateWithDuration(kZoomDuration, 0, UIViewAnimationOptionBeginFromCurrentState, reset, nullptr);
    else reset();
}

void CropView::setMinimumZoomScale() {
    const CGSize window = scrollView_->bounds().size, picture = imageView_->bounds().size;
    // The larger ratio makes the picture cover the window on both axes. For example, a 200×100
    // window over a 280×210 picture gives max(0.714, 0.476) = 0.714.
    scrollView_->setMinimumZoomScale(std::fmax(window.width / picture.width, window.height / picture.height));
}

void CropView::zoomToCropRect(CGRect rect, bool center, bool animated) { zoomTo(rect, center, animated, false); }

void CropView::zoomTo(CGRect R, bool center, bool animated, bool force) {
    // NaN fails the `>` tests, so a rectangle with a NaN size is refused as well.
    if (!imageView_ || !finite(R) || !(R.size.width > 0 && R.size.height > 0)) return;
    if (!force && R == scrollView_->frame()) return;
    // The window keeps its shape and is scaled to fit the editing rectangle, then centred in the
    // bounds. For example, with an editing rectangle of 280×488 and R of 140×100, s = min(2, 4.88)
    // = 2 and n = 280×200.
    const CGFloat s = std::fmin(editingRect_.size.width / R.size.width, editingRect_.size.height / R.size.height);
    const CGSize n{R.size.width * s, R.size.height * s};
    const CGRect N{{(bounds().size.width - n.width) / 2, (bounds().size.height - n.height) / 2}, n};
    const CGFloat zoom = scrollView_->zoomScale();
    // Z is the part of the picture under R, in the zooming view's unscaled space; hence its size
    // is divided by the current zoom.
    CGRect Z = zoomingView_->convertRectFromView(R, this);
    Z.size = {R.size.width / zoom, R.size.height / zoom};
    if (center) {
        const CGRect b = imageView_->bounds();
        // Centring moves Z to the picture's middle while keeping its size.
        Z.origin = {CGRectGetMidX(b) - Z.size.width / 2, CGRectGetMidY(b) - Z.size.height / 2};
    }
    UIView::animateWithDuration(
        animated ? kZoomDuration : 0, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this, N, Z, zoom] {
            // The order matters: `setMinimumZoomScale` reads the scroll view's bounds, so it must
            // follow `setBounds`. `zoomToRect` then fits Z into the new window.
            scrollView_->setBounds(N);
            setMinimumZoomScale();
            scrollView_->setZoomScale(zoom + kZoomNudge);
            scrollView_->zoomToRect(Z, false);
            layoutCropRectViewWithCropRect(N);
        },
        nullptr);
}

CGSize CropView::photoSize() const {
    // The sum catches an infinity or NaN in either side; a zero or negative side falls back to the
    // picture's size.
    if (photoSize_.width > 0 && photoSize_.height > 0 && std::isfinite(photoSize_.width + photoSize_.height))
        return photoSize_;
    return image_ ? image_->size() : CGSizeZero;
}

double CropView::photoShapeOverPicture() const {
    if (!image_) return 1;
    const CGSize picture = image_->size(), photo = photoSize();
    // For example, a 4000×3000 photo shown by a 1000×751 picture gives about 1.3333 / 1.3316 ≈
    // 1.0013.
    return (photo.width / photo.height) / (picture.width / picture.height);
}

void CropView::setCropAspectRatio(double photoRatio, bool center) {
    if (!imageView_ || !(photoRatio > 0) || !std::isfinite(photoRatio)) return;
    // The same shape on the picture, whose sides were rounded apart from the photo's.
    const double ratio = photoRatio / photoShapeOverPicture();
    if (!(ratio > 0) || !std::isfinite(ratio)) return;
    // The lock is given the ratio on the picture, not the photo's.
    if (keepingCropAspectRatio_) cropRectView_->setFixedAspectRatio(ratio);
    const CGRect F = scrollView_->frame();
    CGFloat w = F.size.width, h = F.size.height;
    const CGSize shown = imageView_->bounds().size;
    // A tall or square shape keeps the window's height and derives the width, and a wide one does
    // the reverse; an overrun falls back to the other side. For example, in a 280×210 window,
    // ratio 0.5 gives 105×210 and ratio 2 gives 280×140.
    if (ratio <= 1) {
        w = h * ratio;
        if (w > shown.width) w = F.size.width, h = w / ratio;
    } else {
        h = w / ratio;
        if (h > shown.height) h = F.size.height, w = h * ratio;
    }
    zoomToCropRect({F.origin, {w, h}}, center, true);
}

double CropView::cropAspectRatio() const {
    const CGRect r = cropRect();
    // A zero-height window gives infinity or NaN.
    return r.size.width / r.size.height;
}

void CropView::setKeepingCropAspectRatio(bool keeping) {
    keepingCropAspectRatio_ = keeping;
    cropRectView_->setKeepingAspectRatio(keeping);
}

void CropView::setImageCropRect(CGRect r) {
    // Forces a layout so the picture views exist even before the first layout pass.
    if (!imageView_) layoutIfNeeded();
    // The reset puts F on the whole picture at zoom 1, which is what makes k the fit scale.
    resetCropRect(false);
    if (!imageView_ || !finite(r)) return;
    const CGRect F = scrollView_->frame();
    const CGSize size = image_->size();
    // For example, a 1000×750 picture in F = (20, 139, 280, 210) gives k = 0.28, so r = (500, 0,
    // 500, 750) maps to (160, 139, 140, 210).
    const CGFloat k = std::fmin(F.size.width / size.width, F.size.height / size.height);
    const CGRect scaled{{F.origin.x + r.origin.x * k, F.origin.y + r.origin.y * k},
                        {r.size.width * k, r.size.height * k}};
    // Only a rectangle with area on the picture: one that merely touches it does nothing.
    const CGRect onPicture = CGRectIntersection(scaled, F);
    // An empty overlap leaves the window on the whole picture from the reset.
    if (!CGRectIsEmpty(onPicture)) setCropRect(onPicture);
}

// ---- Dragging ------------------------------------------------------------------------------

void CropView::cropRectViewDidBeginEditing(CropRectView&) { resizing_ = true; }

void CropView::cropRectViewEditingChanged(CropRectView& view) {
    // The auto-zoom check sees the capped rectangle, not the raw drag.
    const CGRect c = cappedCropRectInImageRectWithCropRectView(view);
    layoutCropRectViewWithCropRect(c);
    automaticZoomIfEdgeTouched(c);
}

void CropView::cropRectViewDidEndEditing(CropRectView& view) {
    resizing_ = false;
    // `resizing_` is cleared first, so later layouts take the rectangle view's frame from the
    // scroll frame again.
    zoomToCropRect(view.frame(), false, true);
}

CGRect CropView::cappedCropRectInImageRectWithCropRectView(const CropRectView& view) const {
    const CGRect R = view.frame();
    if (!zoomingView_) return R;
    const CGRect S = scrollView_->convertRectFromView(R, this);
    const CGRect Z = zoomingView_->frame();
    const CGRect I = convertRectFromView(Z, scrollView_.get());
    const bool pastLeft = CGRectGetMinX(S) < CGRectGetMinX(Z), pastTop = CGRectGetMinY(S) < CGRectGetMinY(Z);
    const bool pastRight = CGRectGetMaxX(S) > CGRectGetMaxX(Z), pastBottom = CGRectGetMaxY(S) > CGRectGetMaxY(Z);
    if (keepingCropAspectRatio_ && R.size.width > 0 && R.size.height > 0) {
        if (!pastLeft && !pastTop && !pastRight && !pastBottom) return R;
        // The part on the picture, and in it the largest rectangle of the locked ratio. It keeps
        // an edge that stayed on the picture, the one that moved least since the drag began
        // where neither crossed, and is centred where both did.
        const CGRect began = view.initialRect();
        // Each crossed edge is clamped to the picture's edge in view space; an edge that did not
        // cross stays as dragged.
        const CGFloat left = pastLeft ? CGRectGetMinX(I) : CGRectGetMinX(R);
        const CGFloat right = pastRight ? CGRectGetMaxX(I) : CGRectGetMaxX(R);
        const CGFloat top = pastTop ? CGRectGetMinY(I) : CGRectGetMinY(R);
        const CGFloat bottom = pastBottom ? CGRectGetMaxY(I) : CGRectGetMaxY(R);
        const double ratio = R.size.width / R.size.height;
        // This is the largest rectangle of the ratio inside the clamped box. For example, a box of
        // 280×100 with ratio 2 gives w = min(280, 200) = 200 and h = 100.
        const CGFloat w = std::fmin(right - left, (bottom - top) * ratio), h = w / ratio;
        auto place = [](bool pastLow, bool pastHigh, CGFloat low, CGFloat high, CGFloat size, bool keepLow) {
            if (pastLow && pastHigh) return (low + high - size) / 2;
            // One crossed edge pins the rectangle to the opposite edge, the one still on the
            // picture.
            if (pastLow || pastHigh) return pastLow ? high - size : low;
            return keepLow ? low : high - size;
        };
        // On a tie the left (or top) edge is kept.
        const bool keepLeft =
            std::fabs(CGRectGetMinX(R) - CGRectGetMinX(began)) <= std::fabs(CGRectGetMaxX(R) - CGRectGetMaxX(began));
        const bool keepTop =
            std::fabs(CGRectGetMinY(R) - CGRectGetMinY(began)) <= std::fabs(CGRectGetMaxY(R) - CGRectGetMaxY(began));
        return {
            {place(pastLeft, pastRight, left, right, w, keepLeft), place(pastTop, pastBottom, top, bottom, h, keepTop)},
            {w, h}};
    }
    CGFloat x = R.origin.x, y = R.origin.y, w = R.size.width, h = R.size.height;
    if (pastLeft) {
        x = CGRectGetMinX(I);
        w = CGRectGetMaxX(S);
    }
    if (pastTop) {
        y = CGRectGetMinY(I);
        h = CGRectGetMaxY(S);
    }
    // Computed after x and y, so the right and bottom edges use the clamped origin.
    if (pastRight) w = CGRectGetMaxX(I) - x;
    if (pastBottom) h = CGRectGetMaxY(I) - y;
    return {{x, y}, {w, h}};
}

void CropView::automaticZoomIfEdgeTouched(CGRect c) {
    const CGRect e = editingRect_;
    const CGFloat m = kAutomaticZoomMargin;
    // The zoom triggers only when the capped rectangle passes the editing rectangle by more than
    // kAutomaticZoomMargin (5 points).
    if (CGRectGetMinX(c) < CGRectGetMinX(e) - m || CGRectGetMaxX(c) > CGRectGetMaxX(e) + m ||
        CGRectGetMinY(c) < CGRectGetMinY(e) - m || CGRectGetMaxY(c) > CGRectGetMaxY(e) + m)
        UIView::animateWithDuration(
            kAutomaticZoomDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
            [this] { zoomToCropRect(cropRectView_->frame(), false, true); }, nullptr);
}

void CropView::scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint, CGPoint& target) {
    // Overwriting the in-out target with the current offset cancels deceleration.
    target = scrollView.contentOffset();
}

// ---- Rotation ------------------------------------------------------------------------------

float CropView::rotationAngle() const {
    // Without a picture the transform is all zeros, and atan2(0, 0) gives 0.
    const CGAffineTransform t = rotation();
    // For a pure rotation by θ, a = cos θ and b = sin θ, so the result lies in (-π, π].
    return std::atan2(static_cast<float>(t.b), static_cast<float>(t.a));
}

void CropView::setRotationAngle(CGFloat angle) {
    // Replaces the whole transform, so no earlier rotation accumulates.
    if (imageView_) imageView_->setTransform(CGAffineTransformMakeRotation(angle));
}

void CropView::setRotationAngle(CGFloat angle, bool snap) {
    if (snap) {
        const float quarter = static_cast<float>(M_PI_2);
        // Rounds to the nearest quarter turn. For example, 1.0 / 1.5708 ≈ 0.64 rounds to 1, giving
        // π/2.
        angle = std::nearbyint(static_cast<float>(angle) / quarter) * quarter;
    }
    setRotationAngle(angle);
}

void CropView::handleRotation(UIRotationGestureRecognizer& recognizer) {
    // Adds only the change since the last callback, then zeroes the recogniser so the next
    // callback again reports only the change.
    if (imageView_) imageView_->setTransform(CGAffineTransformRotate(imageView_->transform(), recognizer.rotation()));
    recognizer.setRotation(0);
    switch (recognizer.state()) {
    // The minor grid shows only while a rotation is under way.
    case UIGestureRecognizerState::Began: cropRectView_->setShowsGridMinor(true); break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
    case UIGestureRecognizerState::Failed: cropRectView_->setShowsGridMinor(false); break;
    default: break;
    }
}
