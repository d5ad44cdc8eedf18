/*
 * Implements a view that shows part of a larger content, with its bounds origin serving as the
 * content offset. Pan and pinch callbacks, wheel events and the setters all move the content
 * through setContentOffset, which shifts the bounds, places the indicator bars and tells the
 * delegate. Settling after a drag, animated scrolls and zooms are each described by a Motion.
 * start() installs the Motion with a 60 Hz timer on the main run loop, tick() advances it from the
 * loop's clock, and finishMotion() ends it with one delegate call. start() calls stop() first, so
 * at most one motion and one timer exist at a time.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Keeps the scroll view's own recognisers (pan and pinch) running together.
struct OwnPair : UIGestureRecognizerDelegate {
    // True only for two recognisers on the same view when at least one is a pinch, so a pan and a
    // pinch of one scroll view run side by side, while two pans never do.
    bool shouldRecognizeSimultaneously(UIGestureRecognizer& r, UIGestureRecognizer& other) override {
        return r.view() && r.view() == other.view() &&
               (dynamic_cast<UIPinchGestureRecognizer*>(&r) || dynamic_cast<UIPinchGestureRecognizer*>(&other));
    }
};

// One delegate object, built on first use and shared by the recognisers of every scroll view.
const std::shared_ptr<OwnPair>& ownPair() {
    static auto pair = std::make_shared<OwnPair>();
    return pair;
}

// Smoothstep: 0 stays 0, 0.5 stays 0.5 and 1 stays 1, with zero slope at both ends; for example
// 0.25 becomes 0.0625 × 2.5 = 0.15625.
CGFloat easeInOut(CGFloat p) { return p * p * (3 - 2 * p); }
CGFloat lerp(CGFloat a, CGFloat b, CGFloat p) { return a + (b - a) * p; }
// Speed lost over t seconds: the factor per second is the per-millisecond one to the 1000th.
const CGFloat kDecayPerSecond = 1000 * std::log(UIScrollView::kDecelerationPerMillisecond);

}  // namespace

// Clipping hides the content outside the bounds, and multiple touches let a pinch see both
// fingers. The recognisers are only made here and are not attached.
UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    panGestureRecognizer_ = std::make_shared<UIPanGestureRecognizer>();
    pinchGestureRecognizer_ = std::make_shared<UIPinchGestureRecognizer>();
    for (UIGestureRecognizer* r : {static_cast<UIGestureRecognizer*>(panGestureRecognizer_.get()),
                                   static_cast<UIGestureRecognizer*>(pinchGestureRecognizer_.get())})
        r->setDelegate(ownPair());
    // The targets capture the raw pointer. Each gesture callback then takes a shared self before
    // calling delegates.
    panGestureRecognizer_->addTarget(this, [this](UIGestureRecognizer&) { pan(*panGestureRecognizer_); });
    pinchGestureRecognizer_->addTarget(this, [this](UIGestureRecognizer&) { pinch(*pinchGestureRecognizer_); });
}

// A scroll view destroyed mid-drag still ends the tracking interaction it began, so the
// application's begin and end calls stay paired.
UIScrollView::~UIScrollView() {
    if (timer_) timer_->invalidate();
    if (tracking_) UIApplication::sharedApplication().endTrackingInteraction();
}

void UIScrollView::willMoveToSuperview(UIView* newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // Detaching (no new superview) does nothing. A recogniser already on this view is not added
    // again when the view moves to another parent.
    if (!newSuperview || panGestureRecognizer_->view() == this) return;
    addGestureRecognizer(panGestureRecognizer_);
    addGestureRecognizer(pinchGestureRecognizer_);
}

// ---- Offsets -----------------------------------------------------------------------------------

void UIScrollView::setContentOffset(CGPoint offset) {
    // An unchanged offset returns early, so the delegate gets no scrollViewDidScroll and the
    // indicators are not touched.
    if (offset == contentOffset()) return;
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
    moved();
}

// Any running motion is cancelled even when not animated. An animated call always runs for
// kBounceDuration and ends with scrollViewDidEndScrollingAnimation, since endsDeceleration is
// false.
void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    stop();
    if (!animated) return setContentOffset(offset);
    Motion m;
    m.duration = kBounceDuration;
    m.fromOffset = contentOffset();
    m.toOffset = offset;
    m.fromScale = m.toScale = zoomScale_;
    m.endsDeceleration = false;
    start(m);
}

void UIScrollView::setContentSize(CGSize size) {
    contentSize_ = size;
    // While a finger drags, a fling decelerates or a zoom motion runs, only the size is stored; a
    // zoom motion sets contentSize_ itself through applyZoom.
    if (dragging_ || isDecelerating() || (motion_ && motion_->zooms)) return;
    // Only the far ends move with the content: an offset before the start stays as it is.
    const CGPoint end = clampedOffset({HUGE_VAL, HUGE_VAL}, size);
    // Only a minimum is taken, so only the far end is trimmed. Example: height 1000 in 400-point
    // bounds allows 600; shrinking to 500 allows 100, and an offset of 300 becomes 100.
    auto within = [&end](CGPoint p) { return CGPoint{std::min(p.x, end.x), std::min(p.y, end.y)}; };
    // A running animated scroll keeps going but is retargeted; without a motion the offset jumps
    // at once.
    if (motion_) motion_->toOffset = within(motion_->toOffset);
    else setContentOffset(within(contentOffset()));
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
    contentInset_ = inset;
    const CGPoint now = contentOffset();
    CGPoint pinned = now;
    // Example: content height 300 with top and bottom insets of 20 in 400-point bounds fits (340 ≤
    // 400), so y is pinned at −20. Where the content does not fit, the offset keeps its value even
    // if now out of range.
    if (contentSize_.width + inset.left + inset.right <= bounds().size.width) pinned.x = -inset.left;
    if (contentSize_.height + inset.top + inset.bottom <= bounds().size.height) pinned.y = -inset.top;
    if (pinned != now) setContentOffset(pinned);
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    const CGRect b = bounds();
    // Per axis, `at` and `size` are the shown span and `lo` and `length` the rectangle's. Example:
    // shown 0…400, rectangle at 500 with length 100 ends at 600 > 400, so the offset becomes 600 −
    // 400 = 200.
    auto axis = [](CGFloat at, CGFloat size, CGFloat lo, CGFloat length) {
        if (length >= size) return lo;                           // the leading part
        if (lo < at) return lo;                                  // before the shown part
        if (lo + length > at + size) return lo + length - size;  // after it
        return at;
    };
    const CGPoint to = clampedOffset({axis(b.origin.x, b.size.width, CGRectGetMinX(rect), CGRectGetWidth(rect)),
                                      axis(b.origin.y, b.size.height, CGRectGetMinY(rect), CGRectGetHeight(rect))},
                                     contentSize_);
    setContentOffset(to, animated);
}

// Every offset change ends here, so the bars follow the content before the delegate hears of the
// move.
void UIScrollView::moved() {
    placeIndicators();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

namespace {
constexpr CGFloat kIndicatorThickness = 3, kIndicatorInset = 2, kIndicatorMinimum = 7;
constexpr NSTimeInterval kIndicatorFade = 0.3;

// Where along an edge of length `visible` the bar for this offset stands, and how long it is.
std::pair<CGFloat, CGFloat> indicatorSpan(CGFloat offset, CGFloat visible, CGFloat content) {
    // The bar keeps kIndicatorInset clear at both ends. Its length is the shown fraction of that
    // room, no shorter than kIndicatorMinimum.
    const CGFloat room = visible - 2 * kIndicatorInset;
    const CGFloat length = std::clamp(room * visible / content, kIndicatorMinimum, room);
    const CGFloat travel = content - visible;
    const CGFloat progress = travel > 0 ? std::clamp(offset / travel, CGFloat(0), CGFloat(1)) : 0;
    // The offset is added because the bar is a subview placed in content coordinates. Example:
    // visible 400, content 1600, offset 600 gives room 396, length 99, progress 0.5 and position
    // 600 + 2 + 148.5 = 750.5.
    return {offset + kIndicatorInset + (room - length) * progress, length};
}
}  // namespace

void UIScrollView::placeIndicators() {
    const CGRect b = bounds();
    // Bars are made lazily on first showing and then reused; a disabled bar is hidden rather than
    // removed.
    auto place = [&](std::shared_ptr<UIView>& bar, bool shows, CGRect frame) {
        if (!shows) {
            if (bar) bar->setHidden(true);
            return;
        }
        if (!bar) {
            bar = std::make_shared<UIView>(frame);
            bar->setBackgroundColor(UIColor::colorWithWhite(0, 0.35));
            bar->setUserInteractionEnabled(false);
        }
        addSubview(bar);  // on top of the content
        bar->setHidden(false);
        // Cancels a fade still under way, so a bar fading out comes back fully opaque.
        bar->layer()->removeAllAnimations();
        bar->setAlpha(1);
        bar->setFrame(frame);
    };
    // A bar is placed only on an axis whose content is longer than the bounds.
    if (contentSize_.height > b.size.height) {
        const auto [y, length] = indicatorSpan(b.origin.y, b.size.height, contentSize_.height);
        place(verticalIndicator_, showsVertical_,
              CGRectMake(b.origin.x + b.size.width - kIndicatorThickness - kIndicatorInset, y, kIndicatorThickness,
                         length));
    }
    if (contentSize_.width > b.size.width) {
        const auto [x, length] = indicatorSpan(b.origin.x, b.size.width, contentSize_.width);
        place(horizontalIndicator_, showsHorizontal_,
              CGRectMake(x, b.origin.y + b.size.height - kIndicatorThickness - kIndicatorInset, length,
                         kIndicatorThickness));
    }
    // With nothing moving the content (for example the wheel or a direct offset), the bars show
    // and fade straight away.
    if (!dragging_ && !motion_ && !zooming_) hideIndicators();
}

void UIScrollView::hideIndicators() {
    // A fade only brings alpha to 0 and leaves the bar unhidden; the next placeIndicators restores
    // alpha 1.
    for (const auto& bar : {verticalIndicator_, horizontalIndicator_}) {
        if (!bar || bar->isHidden()) continue;
        UIView::animateWithDuration(
            kIndicatorFade, 0, 0, [bar] { bar->setAlpha(0); }, nullptr);
    }
}

// The range runs from minus the leading inset to content plus trailing inset minus the bounds,
// never below the start. Example: width 1000, bounds 400, insets 10 and 20 give −10…620.
CGPoint UIScrollView::clampedOffset(CGPoint offset, CGSize content) const {
    const CGSize size = bounds().size;
    const CGFloat minX = -contentInset_.left, minY = -contentInset_.top;
    const CGFloat maxX = std::max(minX, content.width + contentInset_.right - size.width);
    const CGFloat maxY = std::max(minY, content.height + contentInset_.bottom - size.height);
    return {std::clamp(offset.x, minX, maxX), std::clamp(offset.y, minY, maxY)};
}

// Content that fits still scrolls when bouncing is forced on for that axis.
bool UIScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

// Returns false when scrolling is off, or when nothing can scroll and the content is already in
// range.
bool UIScrollView::scrollWheel(CGPoint, CGSize delta) {
    if (!isScrollEnabled()) return false;
    const CGPoint now = contentOffset();
    if (!scrollsHorizontally() && !scrollsVertically()) {
        // Nothing to scroll, but a content left past its ends comes back.
        if (clampedOffset(now, contentSize_) == now) return false;
        stop();
        setContentOffset(clampedOffset(now, contentSize_));
        return true;
    }
    // The wheel cancels any fling or animation, and its result is clamped, so it never leaves the
    // content past an edge.
    stop();
    setContentOffset(clampedOffset(
        {scrollsHorizontally() ? now.x - delta.width : now.x, scrollsVertically() ? now.y - delta.height : now.y},
        contentSize_));
    return true;
}

// ---- Dragging ----------------------------------------------------------------------------------

void UIScrollView::pan(UIPanGestureRecognizer& recognizer) {
    // Keeps the view alive while delegate calls run, in case one of them drops the last owner.
    auto self = shared_from_this();
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        stop();
        dragStart_ = contentOffset();
        if (!tracking_) UIApplication::sharedApplication().beginTrackingInteraction();
        tracking_ = dragging_ = true;
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
        // Falls through so the first movement reported with Began is applied too.
        [[fallthrough]];
    case UIGestureRecognizerState::Changed: {
        // While a pinch zooms, the pinch places the offset and the pan leaves it alone.
        if (zooming_) return;
        const CGPoint t = recognizer.translationInView(this);
        // An axis that does not scroll stays where the drag began.
        CGPoint want{scrollsHorizontally() ? dragStart_.x - t.x : dragStart_.x,
                     scrollsVertically() ? dragStart_.y - t.y : dragStart_.y};
        const CGPoint inRange = clampedOffset(want, contentSize_);
        // Past an edge the content follows the finger at half its pace, or not at all.
        const CGFloat give = bounces_ ? 0.5 : 0;
        // Example with bouncing: in range at y 0 but wanting −100 gives 0 + (−100) × 0.5 = −50.
        want = {inRange.x + (want.x - inRange.x) * give, inRange.y + (want.y - inRange.y) * give};
        setContentOffset(want);
        return;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        if (tracking_) UIApplication::sharedApplication().endTrackingInteraction();
        tracking_ = dragging_ = false;
        CGPoint v = recognizer.velocityInView(this);
        // Negated because the content moves against the finger; an axis that does not scroll gets
        // no speed.
        v = {scrollsHorizontally() ? -v.x : 0, scrollsVertically() ? -v.y : 0};
        // A cancelled drag throws no fling, so the content only springs back or rounds to a page.
        if (recognizer.state() == UIGestureRecognizerState::Cancelled) v = {0, 0};
        if (auto d = delegate()) {
            // With paging the natural target is the present offset, so settle() does the rounding
            // unless the delegate picks another place.
            const CGPoint natural = pagingEnabled_ ? contentOffset() : restingOffset(v);
            CGPoint target = natural;
            // The delegate sees points a millisecond, while this code works in points a second.
            d->scrollViewWillEndDragging(*this, {v.x / 1000, v.y / 1000}, target);
            if (target != natural) {
                // The delegate chose the resting place: go there instead of decelerating.
                target = clampedOffset(target, contentSize_);
                const bool moves = target != contentOffset();
                d->scrollViewDidEndDragging(*this, moves);
                if (moves) setContentOffset(target, true);
                else hideIndicators();
                return;
            }
        }
        settle(v, true);
        // Nothing moves after the drag, so the bars fade now; otherwise finishMotion fades them.
        if (!motion_) hideIndicators();
        return;
    }
    default: return;
    }
}

void UIScrollView::settle(CGPoint velocity, bool afterDrag) {
    const CGPoint now = contentOffset();
    Motion m;
    m.fromOffset = now;
    m.fromScale = m.toScale = zoomScale_;
    m.duration = kBounceDuration;
    const bool fast = std::hypot(velocity.x, velocity.y) >= kRestingSpeed;
    if (pagingEnabled_) {
        const CGSize page = bounds().size;
        // Rounds to the nearest page unless the axis speed is at least kRestingSpeed. Example:
        // width 320 at 400 rounds to 320; moving forward at 500 it goes on to 640, and backward it
        // stays at 320.
        auto settleAxis = [&](CGFloat at, CGFloat speed, CGFloat size) {
            if (size <= 0) return at;
            CGFloat index = std::round(at / size);
            if (speed >= kRestingSpeed) index = std::ceil(at / size);
            if (speed <= -kRestingSpeed) index = std::floor(at / size);
            return index * size;
        };
        m.toOffset = clampedOffset(
            {settleAxis(now.x, velocity.x, page.width), settleAxis(now.y, velocity.y, page.height)}, contentSize_);
    } else if (clampedOffset(now, contentSize_) != now) {
        m.toOffset = clampedOffset(now, contentSize_);
    } else if (fast) {
        m.kind = Motion::Decelerate;
        m.velocity = velocity;
        const CGFloat speed = std::hypot(velocity.x, velocity.y);
        // The time for the speed to decay to kRestingSpeed. Example: 1000 points a second gives
        // ln(0.01) / −2.002 ≈ 2.3 s.
        m.duration = std::log(kRestingSpeed / speed) / kDecayPerSecond;
    } else {
        m.toOffset = now;
    }
    // willDecelerate is true for a spring back or page turn too, and not only for a fling.
    const bool moves = m.kind == Motion::Decelerate || m.toOffset != now;
    if (afterDrag)
        if (auto d = delegate()) d->scrollViewDidEndDragging(*this, moves);
    if (moves) start(m);
}

CGPoint UIScrollView::restingOffset(CGPoint velocity) const {
    const CGPoint now = contentOffset();
    const CGFloat speed = std::hypot(velocity.x, velocity.y);
    // Mirrors settle(): slow speeds and content past an edge report the clamped present offset and
    // no fling.
    if (speed < kRestingSpeed || clampedOffset(now, contentSize_) != now) return clampedOffset(now, contentSize_);
    const CGFloat duration = std::log(kRestingSpeed / speed) / kDecayPerSecond;
    // The same integral tick() uses. For 1000 points a second: (0.01 − 1) / −2.002 ≈ 0.494 s of
    // speed, about 494 points of travel.
    const CGFloat travelled = (std::exp(kDecayPerSecond * duration) - 1) / kDecayPerSecond;
    return clampedOffset({now.x + velocity.x * travelled, now.y + velocity.y * travelled}, contentSize_);
}

// ---- Zooming -----------------------------------------------------------------------------------

std::shared_ptr<UIView> UIScrollView::zoomView() {
    // Zooming depends entirely on the delegate; without a zoom view every zoom path returns early.
    auto d = delegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void UIScrollView::applyZoom(CGFloat scale) {
    auto view = zoomView();
    if (!view) return;
    zoomScale_ = scale;
    // The scale transform acts about the view's centre. Centring it at half the scaled size keeps
    // its top-left at the content origin.
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    const CGSize size = view->bounds().size;
    view->setCenter({size.width * scale / 2, size.height * scale / 2});
    // Sets the size directly, bypassing setContentSize's trimming; the offset is left for the
    // caller to place.
    contentSize_ = {size.width * scale, size.height * scale};
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    auto view = zoomView();
    if (!view) return;
    // The upper bound is raised to at least the minimum, so an inverted range clamps to the
    // minimum.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const CGSize size = view->bounds().size;
    const CGPoint now = contentOffset();
    // Scaling the offset by the same ratio keeps the top-left content point in place. Example:
    // from 1 to 2, offset (100, 50) becomes (200, 100), clamped to the new content size.
    const CGFloat ratio = scale / zoomScale_;
    zoomTo(scale, clampedOffset({now.x * ratio, now.y * ratio}, {size.width * scale, size.height * scale}),
           animated ? kZoomToRectDuration : 0);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
    auto view = zoomView();
    if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize box = bounds().size;
    // The smaller ratio makes the whole rectangle fit. Example: 400 × 400 bounds and a 100 × 200
    // rectangle give min(4, 2) = 2, before the range clamps it.
    const CGFloat scale = std::clamp(std::min(box.width / rect.size.width, box.height / rect.size.height),
                                     minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const CGSize size = view->bounds().size;
    const CGPoint mid{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
    // Places the rectangle's scaled midpoint at the centre of the bounds. Example: midpoint (150,
    // 300) at scale 2 gives offset (100, 400), then clamped.
    zoomTo(scale,
           clampedOffset({mid.x * scale - box.width / 2, mid.y * scale - box.height / 2},
                         {size.width * scale, size.height * scale}),
           animated ? kZoomToRectDuration : 0);
}

void UIScrollView::zoomTo(CGFloat scale, CGPoint offset, NSTimeInterval duration) {
    stop();
    if (duration <= 0) {
        applyZoom(scale);
        // The delegate may have changed the insets as the zoom changed.
        setContentOffset(clampedOffset(offset, contentSize_));
        if (auto d = delegate()) d->scrollViewDidEndZooming(*this, zoomView().get(), scale);
        return;
    }
    Motion m;
    m.duration = duration;
    m.fromOffset = contentOffset();
    m.toOffset = offset;
    m.fromScale = zoomScale_;
    m.toScale = scale;
    // The motion drives scale and offset together in tick(), and finishMotion reports
    // scrollViewDidEndZooming.
    m.zooms = true;
    start(m);
}

void UIScrollView::pinch(UIPinchGestureRecognizer& recognizer) {
    auto view = zoomView();
    if (!view) return;
    auto self = shared_from_this();
    // Taken before this step's zoom; it is the offset the fingers were seen against.
    const CGPoint offset = contentOffset();
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began:
        stop();
        zooming_ = true;
        pinchStartScale_ = zoomScale_;
        // Recorded in the zoom view's own space, so the same picture point can be kept under the
        // fingers at any scale.
        pinchAnchor_ = recognizer.locationInView(view.get());
        if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view.get());
        [[fallthrough]];
    case UIGestureRecognizerState::Changed: {
        CGFloat scale = pinchStartScale_ * recognizer.scale();
        // The range is enforced during the pinch unless both bounce flags are on; then it is
        // corrected only on release.
        if (!bounces_ || !bouncesZoom_)
            scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
        const CGPoint at = recognizer.locationInView(this);  // in the content's space
        const CGPoint shown{at.x - offset.x, at.y - offset.y};
        applyZoom(scale);
        // Puts the anchor's scaled position where the fingers are now, without clamping. Example:
        // anchor (100, 100) at scale 3 with the fingers at (50, 80) in the bounds gives offset
        // (250, 220).
        setContentOffset({pinchAnchor_.x * scale - shown.x, pinchAnchor_.y * scale - shown.y});
        return;
    }
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled: {
        zooming_ = false;
        const CGFloat scale = std::clamp(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
        // Back into range about the same point of the picture.
        const CGPoint at = recognizer.locationInView(this);
        const CGPoint shown{at.x - offset.x, at.y - offset.y};
        const CGSize size = view->bounds().size;
        const CGPoint target = clampedOffset({pinchAnchor_.x * scale - shown.x, pinchAnchor_.y * scale - shown.y},
                                             {size.width * scale, size.height * scale});
        // Nothing to correct: the end of the zoom is reported at once, with no animation.
        if (scale == zoomScale_ && target == offset) {
            if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), scale);
            return;
        }
        zoomTo(scale, target, kBounceDuration);
        return;
    }
    default: return;
    }
}

// ---- Motion on the clock -----------------------------------------------------------------------

void UIScrollView::start(Motion motion) {
    // A new motion replaces any running one and its timer.
    stop();
    motion.start = motion.last = NSRunLoop::mainRunLoop().now();
    motion_ = motion;
    std::weak_ptr<UIView> weak = weak_from_this();
    // Captures the view weakly, so the timer never keeps a scroll view alive; a tick after its
    // destruction does nothing.
    timer_ = NSTimer::timerWithTimeInterval(1.0 / 60, true, [weak](NSTimer&) {
        if (auto view = weak.lock()) static_cast<UIScrollView&>(*view).tick();
    });
    // Common modes keep the motion running while the input drives the loop in the tracking mode.
    NSRunLoop::mainRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

void UIScrollView::stop() {
    // Ends the motion without any delegate call; finishMotion is what reports an end.
    motion_.reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void UIScrollView::tick() {
    if (!motion_) return;
    auto self = shared_from_this();
    // Copied, because finishMotion() and start() below reset or replace motion_.
    const Motion m = *motion_;
    // Ticks fall on sums of 1/60 s: a hair short of the end is the end.
    const bool done = NSRunLoop::mainRunLoop().now() - m.start >= m.duration - 1e-9;
    const NSTimeInterval t = done ? m.duration : NSRunLoop::mainRunLoop().now() - m.start;
    if (m.kind == Motion::Decelerate) {
        // Travel so far: the speed's integral, v0 (e^(kt) − 1) / k.
        const CGFloat travelled = (std::exp(kDecayPerSecond * t) - 1) / kDecayPerSecond;
        const CGPoint at{m.fromOffset.x + m.velocity.x * travelled, m.fromOffset.y + m.velocity.y * travelled};
        const CGPoint inRange = clampedOffset(at, contentSize_);
        if (inRange != at) {
            // Past an edge: without bouncing it stops there, else it springs back from one step beyond.
            setContentOffset(bounces_ ? at : inRange);
            if (!bounces_) return finishMotion(true);
            Motion back;
            back.fromOffset = at;
            back.toOffset = inRange;
            back.fromScale = back.toScale = zoomScale_;
            // Kept as a deceleration end (endsDeceleration defaults to true), so the delegate gets
            // scrollViewDidEndDecelerating after the spring back.
            back.duration = kBounceDuration;
            return start(back);
        }
        setContentOffset(at);
        if (done) finishMotion(true);
        return;
    }
    // A zero duration jumps straight to the end values.
    const CGFloat p = m.duration > 0 ? easeInOut(t / m.duration) : 1;
    if (m.zooms) applyZoom(lerp(m.fromScale, m.toScale, p));
    setContentOffset({lerp(m.fromOffset.x, m.toOffset.x, p), lerp(m.fromOffset.y, m.toOffset.y, p)});
    if (done) finishMotion(m.endsDeceleration);
}

void UIScrollView::finishMotion(bool deceleration) {
    // Read before stop() clears motion_.
    const bool zooms = motion_ && motion_->zooms;
    stop();
    hideIndicators();
    auto d = delegate();
    if (!d) return;
    if (zooms) d->scrollViewDidEndZooming(*this, zoomView().get(), zoomScale_);
    else if (deceleration) d->scrollViewDidEndDecelerating(*this);
    else d->scrollViewDidEndScrollingAnimation(*this);
}
