// The live camera's steps in the view: start and stop in step with the render loop and the
// noise-reduction choice, swap, the shutter, flash and the frame entry. The camera itself comes
// from the camera layer through the installed maker.
#include "engine/AmbrelGraphicsController.h"
#include "engine/view/GraphicsView.h"

namespace {

// A function-local static holds a single maker for the process, shared by every GraphicsView.
GraphicsView::CameraMaker& cameraMaker() {
    static GraphicsView::CameraMaker maker;
    return maker;
}

}  // namespace

CameraSampleBuffer CameraSampleBuffer::of(const platform::CMSampleBufferRef& sampleBuffer) {
    CameraSampleBuffer view;
    view.pixelBuffer = platform::CMSampleBufferGetImageBuffer(sampleBuffer);
    const platform::CMTime t = platform::CMSampleBufferGetPresentationTimeStamp(sampleBuffer);
    // An invalid timestamp becomes sFrameTime::Unset() instead of having its fields copied.
    view.presentationTime =
        platform::CMTIME_IS_VALID(t) ? sFrameTime{t.value, t.timescale, t.flags, t.epoch} : sFrameTime::Unset();
    return view;
}

// Views that already made their camera keep it, because camera() calls the maker only while
// camera_ is empty.
void GraphicsView::setCameraMaker(CameraMaker maker) { cameraMaker() = std::move(maker); }

GraphicsViewCamera* GraphicsView::camera() {
    // With no maker installed, camera_ stays null and the next call tries again, so a maker
    // installed later still reaches this view.
    if (!camera_ && cameraMaker()) camera_ = cameraMaker()(*this);
    return camera_.get();
}

void GraphicsView::startVideoController() {
    // 1 selects noise reduction and 0 turns it off; on stop, useNonRealtimeNoiseReduction() is
    // always true, so the value there is 1.
    if (graphicsController_) engine()->SetAdjustment("NR On/Off", false, useRealtimeNoiseReduction() ? 1.0f : 0.0f);
    // Set before the feed starts, so the first frame after this start is reported.
    notifyNextImage_ = true;
    setFrontFacing(camera() && camera()->isFrontFacing());
    enableFocus();
    enableZoom();
    setSquareAspectRatioHidden(false);
    cameraSnapRequestsEnabled(true);
    if (camera()) camera()->start();
    // The render loop starts last, after the camera is running.
    startAnimation();
}

void GraphicsView::stopVideoController() {
    // The loop stops first, so no frame is drawn while focus, zoom and the camera shut down.
    stopAnimation();
    disableFocus();
    disableZoom();
    setSquareAspectRatioHidden(true);
    cameraSnapRequestsEnabled(false);
    if (camera()) camera()->stop();
    setFrontFacing(false);
    if (graphicsController_) engine()->SetAdjustment("NR On/Off", false, useNonRealtimeNoiseReduction() ? 1.0f : 0.0f);
}

void GraphicsView::swapFrontAndBackFacing() {
    // false asks for the still camera's swap rather than the video one.
    if (camera()) camera()->swapFrontAndBackCameras(false);
    resetFocusView();
}

void GraphicsView::videoControllerDidSwapFrontAndBack(bool) {
    const bool front = camera() && camera()->isFrontFacing();
    // The front camera runs without zoom and the back camera with it.
    if (front) disableZoom();
    else enableZoom();
    setFrontFacing(front);
    if (const Block swapped = cameraSwappedBlock_) swapped();  // a copy: the block may replace itself
}

bool GraphicsView::captureSnap(Block block, GraphicsViewCamera::SnapCompletion completion) {
    // Without a camera, neither block runs.
    if (!camera()) return false;
    camera()->captureSnap(std::move(block), std::move(completion));
    return true;
}

int64_t GraphicsView::flashMode() { return camera() ? camera()->flashMode() : -1; }

void GraphicsView::setFlashMode(int64_t mode) {
    if (camera()) camera()->setFlashMode(mode);
}

void GraphicsView::enableFocus() {
    if (camera()) camera()->enableFocus();
}

void GraphicsView::disableFocus() {
    if (camera()) camera()->disableFocus();
}

void GraphicsView::enableZoom() {
    if (camera()) camera()->enableZoom();
}

void GraphicsView::disableZoom() {
    if (camera()) camera()->disableZoom();
}

void GraphicsView::resetFocusView() {
    if (camera()) camera()->resetFocusView();
}

void GraphicsView::setCameraSnapRequestBlock(Block block) {
    cameraSnapRequestBlock_ = std::move(block);
    if (camera()) camera()->setSnapRequestBlock(cameraSnapRequestBlock_);
}

void GraphicsView::cameraSnapRequestsEnabled(bool enabled) {
    if (camera()) camera()->cameraSnapRequestsEnabled(enabled);
}

void GraphicsView::setImage(const platform::CMSampleBufferRef& sampleBuffer) {
    // A null buffer is ignored.
    if (sampleBuffer) setImage(CameraSampleBuffer::of(sampleBuffer));
}

void GraphicsView::setAudio(const platform::CMSampleBufferRef& sampleBuffer) {
    // Audio is passed on only when an engine exists and the buffer is non-null.
    if (graphicsController_ && sampleBuffer) engine()->SetAudio(sampleBuffer);
}
