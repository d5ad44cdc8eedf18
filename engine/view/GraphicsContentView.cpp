/*
 * Wraps one lazily made GraphicsView and decides what the container shows: the view sized to a
 * still picture, a portrait holder around it for the camera, or nothing. Both picture setters end
 * in setGraphicsViewWithImage, which installs a graphics-changed block that drops the cached
 * processed picture, so image() renders again only after the view's rendering has changed. The
 * camera methods hand the view blocks that remove themselves after running. The life-cycle and
 * animate calls test graphicsView_ directly, so they do not create the view.
 */
#include "engine/view/GraphicsContentView.h"

#include <utility>

#include "engine/view/UIImageData.h"
#include "model/DeviceUtility.h"
#include "ui/animation/PortraitAlignedView.h"
#include "ui/animation/PositioningUtility.h"

// Still pictures zoom from the start; the camera turns zooming off while it runs.
GraphicsContentView::GraphicsContentView(CGRect frame) : ImageContentView(frame) { setZoomEnabled(true); }

GraphicsContentView::~GraphicsContentView() {
    // Without this test, graphicsView() would make a view just to clear its blocks.
    if (!graphicsView_) return;
    // Their blocks point back here.
    graphicsView_->setGraphicsChanged(nullptr);
    graphicsView_->setCameraSwappedBlock(nullptr);
}

const std::shared_ptr<GraphicsView>& GraphicsContentView::graphicsView() {
    // Callers keep a reference to this member, not a copy of the pointer.
    if (!graphicsView_) graphicsView_ = std::make_shared<GraphicsView>(bounds());
    return graphicsView_;
}

// ---- Pictures -------------------------------------------------------------------------------------

void GraphicsContentView::setImage(UIImagePtr image) {
    // Stored before the null test, so a null call also empties it, and image() then answers null.
    graphicsViewImage_ = image;
    if (!image) {
        clearImage();
        // Only empties croppedImage_, because the null branch of setCroppedImage returns before
        // touching the view.
        setCroppedImage(nullptr);
        return;
    }
    // croppedImage_ keeps its value here.
    setGraphicsViewWithImage(image);
}

void GraphicsContentView::setCroppedImage(const UIImagePtr& image) {
    croppedImage_ = image;
    if (!image) return;
    // Clearing first drops the old content and the cached processed picture, so image() renders
    // the cropped picture afresh.
    clearImage();
    setGraphicsViewWithImage(image);
}

void GraphicsContentView::setGraphicsViewWithImage(const UIImagePtr& image) {
    const std::shared_ptr<GraphicsView>& view = graphicsView();
    const CGSize size = image->size();
    // The frame takes the picture's pixel size, so a 3000 × 2000 picture gives a 3000 × 2000
    // frame, which the zoomable container then scales.
    view->setFrameWithContentScale(CGRectMake(0, 0, size.width, size.height), 1.0);
    view->setImageWithImage(image);
    setContentView(view);
    // Any change of the view's rendering empties the cache that image() fills.
    view->setGraphicsChanged([this] { graphicsViewProcessedImage_ = nullptr; });
}

void GraphicsContentView::clearImage() {
    const std::shared_ptr<GraphicsView>& view = graphicsView();
    view->setImageWithImage(nullptr);
    setContentView(nullptr);
    view->setGraphicsChanged(nullptr);
    graphicsViewProcessedImage_ = nullptr;
}

UIImagePtr GraphicsContentView::image() {
    if (!graphicsViewImage_) return nullptr;
    // The first call after a change draws the current picture, and later calls return the kept one
    // until the graphics-changed block empties it again.
    if (!graphicsViewProcessedImage_) graphicsViewProcessedImage_ = graphicsView()->drawCurrentImageToImage();
    return graphicsViewProcessedImage_;
}

UIImagePtr GraphicsContentView::processedImageForImage(const UIImagePtr& image) {
    return processedImageForImageData(UIImageData::imageDataWithUIImage(image).get());
}

UIImagePtr GraphicsContentView::processedImageForImageData(const ImageData* imageData) {
    // The cropped picture wins over the unprocessed one as the reference, the same order
    // applicationWillEnterForeground uses.
    return graphicsView()->drawImageDataToImageWithReferenceImage(imageData,
                                                                  croppedImage_ ? croppedImage_ : graphicsViewImage_);
}

UIImagePtr GraphicsContentView::processedImageForCameraImage(const UIImagePtr& image) {
    return processedImageForCameraImageData(UIImageData::imageDataWithUIImage(image).get());
}

UIImagePtr GraphicsContentView::processedImageForCameraImageData(const ImageData* imageData) {
    return graphicsView()->drawImageDataToImageUsingCameraViewport(imageData);
}

// ---- Camera ---------------------------------------------------------------------------------------

void GraphicsContentView::animateCameraEnabled(bool enabled, Block completion) {
    // Zoom is always the opposite of the camera state.
    setZoomEnabled(!enabled);
    const std::shared_ptr<GraphicsView>& view = graphicsView();
    if (enabled) {
        if (completion) {
            GraphicsView* target = view.get();
            // The block captures the raw GraphicsView rather than this and removes itself on its
            // first run, so completion runs once.
            view->setCameraStartedBlock([target, completion] {
                // Clearing the block destroys this closure: keep what runs after it.
                const Block done = completion;
                target->setCameraStartedBlock(nullptr);
                done();
            });
        }
        // The stored snap request block is handed over at each enable, so a block set later takes
        // effect at the next enable.
        view->setCameraSnapRequestBlock(cameraSnapRequested_);
        setContentView(nullptr);  // a still picture's view is let go before the holder takes it
        view->setFrameWithContentScale(portraitRect(bounds()), AppConstants::defaultContentScale());
        setContentView(PortraitAlignedView::viewWithView(view));
        view->startVideoController();
        view->setUserInteractionEnabled(true);
        // Runs right after the feed starts, so the camera-changed block sees the new camera state.
        cameraWillChange();
    } else {
        view->stopVideoController();
        view->setUserInteractionEnabled(false);
        setContentView(nullptr);
        // Detaches the view from the holder made by the enable branch.
        view->removeFromSuperview();
        // Runs synchronously, before this method returns.
        if (completion) completion();
    }
}

bool GraphicsContentView::animateCameraSnap(Block start, GraphicsViewCamera::SnapCompletion completion) {
    // Uses graphicsView_, so the test never creates a view.
    if (!graphicsView_ || !graphicsView_->isAnimating()) return false;
    return graphicsView_->captureSnap(std::move(start), std::move(completion));
}

bool GraphicsContentView::animateFrontBack(Block swapped) {
    // Without a running camera no frame ever comes to finish the swap.
    if (!graphicsView_ || !graphicsView_->isAnimating() || !graphicsView_->camera()) return false;
    if (swapped) {
        GraphicsView* target = graphicsView_.get();
        // Captures this as well, which is why the destructor clears this block.
        graphicsView_->setCameraSwappedBlock([this, target, swapped] {
            swapped();
            cameraWillChange();
            target->setCameraSwappedBlock(nullptr);  // the view runs a copy: this closure outlives it
        });
    }
    // Answers true once the swap is requested, before swapped runs.
    graphicsView_->swapFrontAndBackFacing();
    return true;
}

void GraphicsContentView::animateForCompare(bool showing, double angle, CGPoint point) {
    // Outside the camera the request is dropped without notice.
    if (graphicsView_ && graphicsView_->isAnimating()) graphicsView_->setCompareShowing(showing, angle, point);
}

// Goes through graphicsView(), so unlike the animate calls above it makes the view when none
// exists.
void GraphicsContentView::animateCameraShowing(bool showing) { graphicsView()->showSupplementaryViews(showing); }

void GraphicsContentView::cameraWillChange() {
    if (cameraChanged_) cameraChanged_();
}

// ---- Passed on ------------------------------------------------------------------------------------

int64_t GraphicsContentView::flashMode() { return graphicsView()->flashMode(); }
// These pass-throughs use graphicsView(), so each one makes the view on first use.
void GraphicsContentView::setFlashMode(int64_t mode) { graphicsView()->setFlashMode(mode); }
bool GraphicsContentView::squareAspectRatio() { return graphicsView()->squareAspectRatio(); }
void GraphicsContentView::setSquareAspectRatio(bool square) { graphicsView()->setSquareAspectRatio(square); }
void GraphicsContentView::setShowOriginal(bool show) { graphicsView()->setShowOriginal(show); }
UIViewContentMode GraphicsContentView::graphicsContentMode() { return graphicsView()->contentMode(); }
void GraphicsContentView::setGraphicsContentMode(UIViewContentMode mode) { graphicsView()->setContentMode(mode); }

// ---- Life cycle -----------------------------------------------------------------------------------

void GraphicsContentView::applicationWillResignActive() {
    if (graphicsView_) graphicsView_->applicationWillResignActive();
}

void GraphicsContentView::applicationDidEnterBackground() {
    if (graphicsView_) graphicsView_->applicationDidEnterBackground();
}

void GraphicsContentView::applicationWillEnterForeground() {
    if (!graphicsView_) return;
    graphicsView_->applicationWillEnterForeground();
    // While the loop runs, camera frames keep the input fresh, so a still is set again only when
    // the loop is stopped.
    if (graphicsView_->isAnimating()) return;
    const UIImagePtr& shown = croppedImage_ ? croppedImage_ : graphicsViewImage_;
    if (shown) graphicsView_->setImageWithImage(shown);
}

void GraphicsContentView::applicationDidBecomeActive() {
    if (graphicsView_) graphicsView_->applicationDidBecomeActive();
}
