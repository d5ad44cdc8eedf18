/*
 * Holds one content view, either filling the bounds directly or, with zooming on, inside a scroll
 * view that fits it, centres it and zooms it between a fitted minimum and twice that.
 * setZoomEnabled creates or drops the scroll view with its tap, double-tap and long-press
 * recognizers. layoutContentView then rebuilds the scroll state from scratch, as layoutSubviews
 * does whenever the bounds change. The nested Answerer forwards scroll and gesture delegate calls
 * back to the view.
 */
#include "ui/widgets/ContentView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UISlider.h"

namespace {

// One flag for every ContentView in the process; when false, setRelativeZoomScale jumps straight
// to the scale and calls completion at once.
bool& animatesRelativeZoom() {
    static bool animate = true;
    return animate;
}

constexpr CGFloat kZoomedTolerance = 0.001;

}  // namespace

// Delegate for the scroll view and the recognizers; it forwards each callback to its owner, which
// it holds by reference, so the destructor unhooks the scroll view from it.
struct ContentView::Answerer : UIScrollViewDelegate, UIGestureRecognizerDelegate {
    explicit Answerer(ContentView& owner) : owner(owner) {}
    ContentView& owner;
    bool shouldReceiveTouch(UIGestureRecognizer& r, const UITouch& touch) override {
        return owner.shouldReceiveTouch(r, touch);
    }
    bool shouldBegin(UIGestureRecognizer& r) override { return owner.shouldBegin(r); }
    bool shouldRecognizeSimultaneously(UIGestureRecognizer& r, UIGestureRecognizer& other) override {
        return owner.shouldRecognizeSimultaneously(r, other);
    }
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView& s) override {
        return owner.viewForZoomingInScrollView(s);
    }
    void scrollViewDidZoom(UIScrollView& s) override { owner.scrollViewDidZoom(s); }
    void scrollViewDidEndZooming(UIScrollView& s, UIView* v, CGFloat scale) override {
        owner.scrollViewDidEndZooming(s, v, scale);
    }
};

ContentView::ContentView(CGRect frame) : UIView(frame), answerer_(std::make_shared<Answerer>(*this)) {}

ContentView::~ContentView() {
    if (scrollView_) scrollView_->setDelegate(nullptr);
}

void ContentView::animateResetZoomScale(bool animate) { animatesRelativeZoom() = animate; }

bool ContentView::zoomed() const {
    return zoomEnabled_ && scrollView_ &&
           std::abs(scrollView_->zoomScale() - scrollView_->minimumZoomScale()) > kZoomedTolerance;
}

// ---- Content -----------------------------------------------------------------------------------

void ContentView::setContentView(std::shared_ptr<UIView> view) {
    // The old view is detached and given back its identity transform and recorded size before the
    // new one is taken.
    removeContentView();
    contentView_ = std::move(view);
    if (contentView_) contentViewSize_ = contentView_->bounds().size;
    layoutContentView();
    if (contentChanged) contentChanged(*this);
}

void ContentView::removeContentView() {
    if (!contentView_) return;
    contentView_->removeFromSuperview();
    contentView_->setTransform(CGAffineTransformIdentity);
    // Zooming sets a transform on the view, so clearing it and restoring the recorded size hands
    // the view back unzoomed.
    contentView_->setFrame({{0, 0}, contentViewSize_});
}

void ContentView::layoutContentView() {
    if (!contentView_) return;
    layoutBounds_ = bounds();
    removeContentView();
    if (!zoomEnabled_) {
        contentView_->setAutoresizingMask(autoresizingMask());
        contentView_->setFrame(bounds());
        addSubview(contentView_);
        return;
    }
    // The scroll view is brought back to scale 1 with no offset or inset before measuring, so the
    // content size set below is the view's unzoomed size.
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(1);
    scrollView_->setZoomScale(1);
    scrollView_->setContentSize({0, 0});
    scrollView_->setContentOffset({0, 0});
    scrollView_->setContentInset({});
    contentView_->setAutoresizingMask(UIViewAutoresizingNone);
    scrollView_->setContentSize(contentView_->bounds().size);
    scrollView_->addSubview(contentView_);
    // Fitting needs the content in place; centring comes last because it reads the content size as
    // the new minimum scale left it.
    setZoomScalesForContentView();
    centerContentView();
}

void ContentView::layoutSubviews() {
    UIView::layoutSubviews();
    if (bounds() != layoutBounds_) layoutContentView();
}

// ---- Zoom scales -------------------------------------------------------------------------------

void ContentView::setZoomScalesForContentView() {
    if (!scrollView_) return;
    const CGSize content = contentViewSize_, box = scrollView_->bounds().size;
    // Nothing to fit, or nothing to fit into: the scales stay as they were.
    if (content.width <= 0 || content.height <= 0 || box.width <= 0 || box.height <= 0) return;
    // Example: 2000 × 1000 content in a 400 × 400 box gives fit = min(0.2, 0.4) = 0.2, so the
    // scale range is 0.2 to 0.4.
    const CGFloat fit = std::min(box.width / content.width, box.height / content.height);
    // Content smaller than the box is only enlarged with scaleContentToFit_: 100 × 100 in 400 ×
    // 400 gives fit 4, so the minimum is 1 without it and 4 with it.
    const CGFloat minimum = scaleContentToFit_ || fit <= 1 ? fit : 1;
    scrollView_->setMinimumZoomScale(minimum);
    scrollView_->setMaximumZoomScale(2 * minimum);
    scrollView_->setZoomScale(minimum, false);
}

void ContentView::centerContentView() {
    if (!scrollView_ || !contentView_) return;
    const CGSize box = scrollView_->bounds().size, content = scrollView_->contentSize();
    // Example: a 400 × 400 box holding a 400 × 200 scaled content gives dx 0, dy 100, so the
    // centre is (200, 200); content larger than the box gets no offset.
    const CGFloat dx = box.width > content.width ? (box.width - content.width) / 2 : 0;
    const CGFloat dy = box.height > content.height ? (box.height - content.height) / 2 : 0;
    contentView_->setCenter({dx + content.width / 2, dy + content.height / 2});
}

void ContentView::setRelativeZoomScale(double r, bool animated, double duration, Completion completion) {
    if (!scrollView_) {
        if (completion) completion(true);
        return;
    }
    // Linear between the scales: minimum 0.2, maximum 0.4 and r = 0.5 give 0.3; r outside [0, 1]
    // is not clamped here.
    const CGFloat z =
        (scrollView_->maximumZoomScale() - scrollView_->minimumZoomScale()) * r + scrollView_->minimumZoomScale();
    if (!animatesRelativeZoom()) {
        scrollView_->setZoomScale(z, false);
        if (completion) completion(true);
        return;
    }
    auto scroll = scrollView_;
    UIView::animateWithDuration(
        animated ? duration : 0, 0, 0, [scroll, z] { scroll->setZoomScale(z, false); }, std::move(completion));
}

double ContentView::relativeZoomScale() const {
    if (!scrollView_) return 0;
    const CGFloat range = scrollView_->maximumZoomScale() - scrollView_->minimumZoomScale();
    // The inverse of setRelativeZoomScale: scale 0.3 in [0.2, 0.4] gives 0.5; an empty range
    // answers 0.
    return range > 0 ? (scrollView_->zoomScale() - scrollView_->minimumZoomScale()) / range : 0;
}

void ContentView::resetZoomScale(double seconds, Completion completion) {
    setRelativeZoomScale(0, zoomed(), seconds, std::move(completion));
}

void ContentView::resetZoomScaleAndContentOffset(bool reset, Completion completion) {
    if (reset) return resetZoomScale(std::move(completion));
    // Without reset the zoom is kept, the current offset is set again without animation, and the
    // completion runs at once with true.
    if (scrollView_) scrollView_->setContentOffset(scrollView_->contentOffset(), false);
    if (completion) completion(true);
}

void ContentView::setZoomScaleWithContentView(const ContentView& other) {
    // Copies only when the other view is zoomed; zoomEnabled_ is set true only together with a new
    // scroll view, so both scroll views exist here.
    if (!zoomEnabled_ || !other.zoomEnabled_ || !other.zoomed()) return;
    const auto& theirs = *other.scrollView_;
    scrollView_->setMinimumZoomScale(theirs.minimumZoomScale());
    scrollView_->setMaximumZoomScale(theirs.maximumZoomScale());
    scrollView_->setZoomScale(theirs.zoomScale());
    scrollView_->setContentOffset(theirs.contentOffset());
}

CGRect ContentView::zoomRectForScale(float scale, CGPoint center) const {
    const CGSize box = bounds().size;
    const CGFloat w = box.width / scale, h = box.height / scale;
    // The rect is centred on the point and covers the bounds divided by the scale: a 400 × 400
    // view at scale 2 around (100, 100) gives (0, 0, 200, 200).
    return CGRectMake(center.x - w / 2, center.y - h / 2, w, h);
}

CGRect ContentView::zoomRectWithCenter(CGPoint center) const {
    // Double-tap toggles: when zoomed it targets the minimum scale, otherwise the maximum.
    const CGFloat target = zoomed() ? scrollView_->minimumZoomScale() : scrollView_->maximumZoomScale();
    return zoomRectForScale(static_cast<float>(target), center);
}

// ---- Zooming and gestures on and off -----------------------------------------------------------

void ContentView::setZoomEnabled(bool enabled) {
    if (enabled == zoomEnabled_) return;
    zoomEnabled_ = enabled;
    if (enabled) {
        scrollView_ = std::make_shared<UIScrollView>(bounds());
        scrollView_->setBackgroundColor(UIColor::clearColor());
        scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        scrollView_->setBounces(true);
        scrollView_->setDelegate(answerer_);
        addSubview(scrollView_);
    } else {
        // The recognizers go with the scroll view they sit on: left behind, they would stand
        // for gestures that a later scroll view never gets (no long press, no double tap).
        setGesturesEnabled(false);
        removeContentView();
        scrollView_->setDelegate(nullptr);
        scrollView_->removeFromSuperview();
        scrollView_.reset();
    }
    if (enabled) setGesturesEnabled(true);
    layoutContentView();
}

void ContentView::setGesturesEnabled(bool enabled) {
    if (!scrollView_) return;
    if (!enabled) {
        for (const auto& r : {std::static_pointer_cast<UIGestureRecognizer>(longPress_),
                              std::static_pointer_cast<UIGestureRecognizer>(doubleTap_),
                              std::static_pointer_cast<UIGestureRecognizer>(tap_)})
            if (r) scrollView_->removeGestureRecognizer(r.get());
        longPress_.reset();
        doubleTap_.reset();
        tap_.reset();
        // Turning gestures off also stops the scroll view's own pinching and panning, not just the
        // three recognizers.
        scrollView_->setUserInteractionEnabled(false);
        return;
    }
    if (longPress_) return;
    const std::shared_ptr<UIGestureRecognizerDelegate> delegate = answerer_;
    longPress_ = std::make_shared<UILongPressGestureRecognizer>();
    longPress_->setMinimumPressDuration(kLongPressDuration);
    longPress_->addTarget(this, [this](UIGestureRecognizer& r) { handleLongPressGesture(r); });
    doubleTap_ = std::make_shared<UITapGestureRecognizer>();
    doubleTap_->setNumberOfTapsRequired(2);
    doubleTap_->addTarget(this, [this](UIGestureRecognizer& r) { handleDoubleTapGesture(r); });
    // Each recognizer waits for the one above to fail: a single tap fires only once a double tap
    // is ruled out, and a double tap only once no long press is.
    doubleTap_->requireGestureRecognizerToFail(longPress_);
    tap_ = std::make_shared<UITapGestureRecognizer>();
    tap_->addTarget(this, [this](UIGestureRecognizer& r) { handleTapGesture(r); });
    tap_->requireGestureRecognizerToFail(doubleTap_);
    for (const auto& r : {std::static_pointer_cast<UIGestureRecognizer>(longPress_),
                          std::static_pointer_cast<UIGestureRecognizer>(doubleTap_),
                          std::static_pointer_cast<UIGestureRecognizer>(tap_)}) {
        r->setDelegate(delegate);
        scrollView_->addGestureRecognizer(r);
    }
    scrollView_->setUserInteractionEnabled(true);
}

// ---- Answers -----------------------------------------------------------------------------------

bool ContentView::shouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
    // Touches on a slider are refused so the slider keeps its drag; a touch whose view is gone is
    // accepted.
    return !dynamic_cast<UISlider*>(touch.view.lock().get());
}

void ContentView::scrollViewDidEndZooming(UIScrollView& scrollView, UIView*, CGFloat) {
    // Panning works only while zoomed, so at the minimum scale a drag does not move the content.
    scrollView.panGestureRecognizer()->setEnabled(zoomed());
}

void ContentView::handleDoubleTapGesture(UIGestureRecognizer& recognizer) {
    if (!scrollView_ || !contentView_) return;
    scrollView_->zoomToRect(zoomRectWithCenter(recognizer.locationInView(contentView_.get())), true);
}

void ContentView::handleLongPressGesture(UIGestureRecognizer& recognizer) {
    if (!longPressBlock) return;
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began: longPressBlock(true); break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
    case UIGestureRecognizerState::Failed: longPressBlock(false); break;
    default: break;
    }
}
