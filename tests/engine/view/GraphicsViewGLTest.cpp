// The graphics view on a real device, with the main run loop on the manual clock: the display
// link follows the render loop and the application's life cycle, sizing reaches the engine
// only on a change, photos and camera frames become the engine's input and are drawn into the
// layer, renders to images leave the preview's filter scale alone and show the window between
// their passes, the display controls, and the parameters by name with their defaults and caches.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../FakeVideoRecorder.h"
#include "engine/AmbrelGraphicsController.h"
#include "engine/RenderPasses.h"
#include "engine/view/GraphicsContentView.h"
#include "support/TouchHarness.h"
#include "ui/animation/PortraitAlignedView.h"
#include "engine/view/GraphicsView.h"
#include "model/GraphicsTypeController.h"
#include "engine/view/UIImageData.h"
#include "gpu/Device.h"
#include "gpu/Shader.h"
#include "model/DeviceUtility.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/opengles/GLES.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIHostWindow.h"

namespace {

// One refresh at 60 Hz; Refresh adds 1e-9 so that rounding cannot leave the manual clock just
// short of a refresh.
constexpr double kRefresh = 1 / 60.0;

// A photo of one colour (R, G, B, A bytes).
UIImagePtr SolidImage(std::size_t w, std::size_t h, uint8_t r, uint8_t g, uint8_t b) {
    // Four bytes per pixel with the last set to 255; kCGImageAlphaNoneSkipLast makes that byte
    // ignored as alpha.
    std::vector<uint8_t> bytes(w * h * 4);
    for (std::size_t i = 0; i < w * h; ++i) {
        bytes[i * 4] = r, bytes[i * 4 + 1] = g, bytes[i * 4 + 2] = b, bytes[i * 4 + 3] = 255;
    }
    return UIImage::imageWithCGImage(
        CGImageCreate(w, h, 8, 32, w * 4, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast, std::move(bytes)));
}

// The pixel buffer's contents are left as created; only the size and the time matter. The time,
// counted in 1/600 s, is the value HasTime looks for.
CameraSampleBuffer CameraFrame(std::size_t w, std::size_t h, int64_t time) {
    CameraSampleBuffer frame;
    EXPECT_EQ(platform::CVPixelBufferCreate(w, h, platform::kCVPixelFormatType_32BGRA, &frame.pixelBuffer),
              platform::kCVReturnSuccess);
    frame.presentationTime = sFrameTime::Make(time, 600);
    return frame;
}

// Counts each callback so tests can check how many times each notice came.
class RecordingDelegate : public GraphicsViewDelegate {
public:
    int didGetImage = 0, didGetNextImage = 0, touchesBegan = 0, touchesEnded = 0, colors = 0;
    void graphicsViewDidGetImage(GraphicsView&) override { ++didGetImage; }
    void graphicsViewDidGetNextImage(GraphicsView&) override { ++didGetNextImage; }
    void graphicsViewTouchesBegan(GraphicsView&, const UITouchSet&) override { ++touchesBegan; }
    void graphicsViewTouchesEnded(GraphicsView&, const UITouchSet&) override { ++touchesEnded; }
    void graphicsViewAverageColorChanged(GraphicsView&, const UIColor&) override { ++colors; }
};

class GraphicsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // On the manual clock, timers such as the display link fire only when Refresh or
        // loop.advance moves the clock.
        loop.useManualClock(1);
        view = std::make_shared<GraphicsView>(CGRectMake(0, 0, 32, 24));
        // Without an OpenGL ES 2 context each test stops here.
        ASSERT_NE(view->device(), nullptr) << "no OpenGL ES 2 context";
        ASSERT_NE(view->graphicsController(), nullptr);
    }
    void TearDown() override {
        view.reset();
        loop.useRealClock();
    }
    AmbrelGraphicsController& engine() { return *view->graphicsController(); }
    // The contents last presented to the layer; presentCount tells whether a draw reached the
    // screen.
    const platform::CAEAGLLayerContents& shown() { return view->eaglLayer().presentedContents(); }
    // Runs the loop over `n` display refreshes.
    void Refresh(int n = 1) { loop.advance(n * kRefresh + 1e-9); }
    // A change that makes the engine draw again at the next frame.
    void Touch() { view->setAdjustment("CA Exposure", engine().frameDirty ? 0.6f : 0.55f); }
    // Whether the engine holds an input with this time, which shows whether a given camera frame
    // was taken or dropped.
    bool HasTime(int64_t value) {
        for (const sInputTexture& t : engine().inputTextures)
            if (t.time.value == value) return true;
        return false;
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<GraphicsView> view;
};

// ---- Creation and the frame loop --------------------------------------------------------------

TEST_F(GraphicsViewTest, CreatesDeviceAndEngineOnItsGLLayer) {
    // Building a view makes it the shared instance; resetting the only owner clears it.
    EXPECT_EQ(GraphicsView::sharedInstance(), view.get());
    EXPECT_NE(dynamic_cast<platform::CAEAGLLayer*>(view->layer().get()), nullptr);
    const double scale = AppConstants::defaultContentScale();
    EXPECT_EQ(view->contentScaleFactor(), scale);
    // The engine's rectangle is in pixels: 32 points × the content scale, truncated.
    EXPECT_EQ(engine().viewRect[2], static_cast<int>(32 * scale));
    EXPECT_EQ(engine().viewRect[3], static_cast<int>(24 * scale));
    // The tile side is 768 on devices with high memory and 384 otherwise.
    EXPECT_EQ(engine().maxTextureSize, DeviceUtility::hasHighMemory() ? 768 : 384);
    EXPECT_TRUE(view->hdrEnabled());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->animationFrameInterval(), 1);
    EXPECT_GT(GraphicsView::maxTextureSize(), 0);
    view.reset();
    EXPECT_EQ(GraphicsView::sharedInstance(), nullptr) << "cleared when the view goes away";
}

TEST_F(GraphicsViewTest, DisplayLinkFollowsTheRenderLoopAndDrawsEachRefresh) {
    // A new photo is drawn at once, even with no display link running.
    view->setImageWithImage(SolidImage(8, 6, 200, 40, 40));
    const uint64_t drawnOnce = shown().presentCount;
    ASSERT_GE(drawnOnce, 1u) << "a new photo is drawn at once";

    // Stopped: a change waits for an explicit draw.
    Touch();
    Refresh(3);
    // With no link, the change stays pending and nothing is presented.
    EXPECT_TRUE(engine().frameDirty);
    EXPECT_EQ(shown().presentCount, drawnOnce);

    view->startAnimation();
    const auto link = view->displayLink();
    // A second start keeps the running link, and only one timer waits on the loop.
    view->startAnimation();
    EXPECT_EQ(view->displayLink(), link) << "one link only";
    EXPECT_EQ(loop.pendingTimerCount(), 1u);
    Refresh();
    // The first refresh draws the pending change and clears frameDirty.
    EXPECT_FALSE(engine().frameDirty);
    EXPECT_EQ(shown().presentCount, drawnOnce + 1);
    Refresh(2);
    EXPECT_EQ(shown().presentCount, drawnOnce + 1) << "nothing waiting, nothing drawn";

    // An interval of 0 is refused; 2 restarts the running link.
    view->setAnimationFrameInterval(0);
    EXPECT_EQ(view->animationFrameInterval(), 1);
    view->setAnimationFrameInterval(2);
    ASSERT_TRUE(view->isAnimating());
    // Changing the interval of a running link replaces it; the old link is invalidated, so one
    // timer still waits.
    EXPECT_NE(view->displayLink(), link);
    EXPECT_EQ(view->displayLink()->frameInterval(), 2);
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(loop.pendingTimerCount(), 1u);

    view->stopAnimation();
    // A second stop is harmless; the link is dropped and no timer remains.
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayLink(), nullptr);
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(GraphicsViewTest, ResignAndBecomeActiveResumeOnlyARunningLoop) {
    struct Case {
        bool running;
        bool runningAfterResign, runningAfterBecome;
    };
    // A stopped loop stays stopped through resign and become active; a running one stops on resign
    // and comes back on become active.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}}) {
        SCOPED_TRACE(c.running ? "running" : "stopped");
        if (c.running) view->startVideoController();
        view->applicationWillResignActive();
        EXPECT_EQ(view->isAnimating(), c.runningAfterResign);
        EXPECT_EQ(loop.pendingTimerCount(), c.runningAfterResign ? 1u : 0u);
        // The foreground notice comes before become active, in the application's own order.
        view->applicationWillEnterForeground();
        view->applicationDidBecomeActive();
        EXPECT_EQ(view->isAnimating(), c.runningAfterBecome);
        EXPECT_EQ(loop.pendingTimerCount(), c.runningAfterBecome ? 1u : 0u);
        view->applicationDidBecomeActive();  // a second one changes nothing
        EXPECT_EQ(view->isAnimating(), c.runningAfterBecome);
        view->stopVideoController();
    }
}

TEST_F(GraphicsViewTest, BackgroundFreesWorkingTexturesAndTheNextFrameRecreatesThem) {
    view->setImageWithImage(SolidImage(8, 6, 40, 200, 40));
    // Drawing the photo created the engine's working textures.
    ASSERT_NE(engine().workTextures[0], nullptr);
    view->applicationDidEnterBackground();
    EXPECT_EQ(engine().workTextures[0], nullptr);
    Touch();
    // An explicit draw after a change makes the textures again.
    view->drawView();
    EXPECT_NE(engine().workTextures[0], nullptr);
}

TEST_F(GraphicsViewTest, AFrameOfTheSameSizeIsANoOpANewSizeReachesTheEngine) {
    const double scale = view->contentScaleFactor();
    // Cleared so that only the calls below can set it.
    engine().inputReconfigureRequested = false;
    view->setFrame(CGRectMake(5, 7, 32, 24));  // moved, same size and scale
    EXPECT_FALSE(engine().inputReconfigureRequested);
    // Passing the current scale is also no change.
    view->setFrameWithContentScale(CGRectMake(5, 7, 32, 24), scale);
    EXPECT_FALSE(engine().inputReconfigureRequested);

    view->setFrame(CGRectMake(0, 0, 20, 30));
    EXPECT_TRUE(engine().inputReconfigureRequested);
    // The new size reaches the engine at once, in pixels.
    EXPECT_EQ(engine().viewRect[2], static_cast<int>(20 * scale));
    EXPECT_EQ(engine().viewRect[3], static_cast<int>(30 * scale));
    // Laid out at the end of the turn: the on-screen buffers take the new size.
    view->setImageWithImage(SolidImage(8, 6, 90, 90, 90));
    loop.runOnce();
    Touch();
    view->drawView();
    // The presented buffer takes the new pixel size only after the turn's layout has run.
    EXPECT_EQ(shown().width, static_cast<int>(20 * scale));
    EXPECT_EQ(shown().height, static_cast<int>(30 * scale));

    engine().inputReconfigureRequested = false;
    view->setFrameWithContentScale(CGRectMake(0, 0, 20, 30), 1.0);  // same size, new scale
    EXPECT_TRUE(engine().inputReconfigureRequested);
    EXPECT_EQ(view->contentScaleFactor(), 1.0);
    // At scale 1, pixels equal points.
    EXPECT_EQ(engine().viewRect[2], 20);
    EXPECT_EQ(engine().viewRect[3], 30);

    // A scale that is not positive is refused: the engine keeps following the view's own.
    for (const double bad : {0.0, -2.0, std::nan("")}) {
        // Each pass goes from width 20 to 22, so it is a real size change; the bad scale is
        // ignored and the 22 still reaches the engine at scale 1.
        view->setFrameWithContentScale(CGRectMake(0, 0, 22, 30), bad);
        EXPECT_EQ(view->contentScaleFactor(), 1.0);
        EXPECT_EQ(engine().viewRect[2], 22);
        EXPECT_EQ(engine().viewRect[3], 30);
        // Back to 20 wide so the next bad scale also meets a size change.
        view->setFrame(CGRectMake(0, 0, 20, 30));
    }
}

TEST_F(GraphicsViewTest, TouchesGoToTheDelegateOnly) {
    view->touchesBegan({}, nullptr);  // no delegate: nothing happens
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    view->touchesBegan({}, nullptr);
    view->touchesEnded({}, nullptr);
    EXPECT_EQ(delegate.touchesBegan, 1);
    EXPECT_EQ(delegate.touchesEnded, 1);
}

// ---- Inputs -------------------------------------------------------------------------------------

TEST_F(GraphicsViewTest, APhotoSetOnTheViewIsDrawnIntoTheLayer) {
    struct Case {
        uint8_t r, g, b;
        int dominant;  // channel that must stand out in the shown picture
    };
    // Red and blue photos; dominant is the channel index, 0 for red and 2 for blue.
    for (const Case c : {Case{220, 30, 30, 0}, Case{30, 30, 220, 2}}) {
        SCOPED_TRACE(c.dominant);
        const uint64_t before = shown().presentCount;
        view->setImageWithImage(SolidImage(16, 12, c.r, c.g, c.b));
        ASSERT_GT(shown().presentCount, before);
        EXPECT_EQ(view->currentImageSize().width, 16);
        EXPECT_EQ(view->currentImageSize().height, 12);
        const auto& frame = shown();
        ASSERT_EQ(frame.width, engine().viewRect[2]);
        // Byte offset of the centre pixel: row height/2, column width/2, 4 bytes each; for 64 × 48
        // that is (24 × 64 + 32) × 4 = 6272.
        const std::size_t centre = (static_cast<std::size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4;
        const uint8_t* p = &frame.pixels[centre];
        for (int ch = 0; ch < 3; ++ch) {
            if (ch == c.dominant) continue;
            // The dominant channel must beat each other channel by more than 100, a margin that
            // rendering cannot close.
            EXPECT_GT(p[c.dominant], p[ch] + 100) << "channel " << ch;
        }
    }
}

TEST_F(GraphicsViewTest, EachViewDrawsInItsOwnContext) {
    auto other = std::make_shared<GraphicsView>(CGRectMake(0, 0, 16, 16));
    // The shared instance is the view made last.
    EXPECT_EQ(GraphicsView::sharedInstance(), other.get()) << "the last view made";
    other->setImageWithImage(SolidImage(8, 8, 30, 220, 30));
    view->setImageWithImage(SolidImage(8, 6, 220, 30, 30));  // the other view's context was current
    const auto& frame = shown();
    ASSERT_GT(frame.presentCount, 0u);
    const uint8_t* p = &frame.pixels[(static_cast<std::size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4];
    EXPECT_GT(p[0], p[1] + 100);
    const auto& otherFrame = other->eaglLayer().presentedContents();
    ASSERT_GT(otherFrame.presentCount, 0u);
    // Row 8, column 8 of the other view's picture must be mostly green, so the red photo went into
    // the first view's layer only.
    EXPECT_GT(otherFrame.pixels[(8 * otherFrame.width + 8) * 4 + 1], 150);
}

TEST_F(GraphicsViewTest, NoPictureIsABlackInputThatLeavesTheFilterScale) {
    // A reference of 10 against the 16 × 12 photo's shorter side gives 12 / 10 = 1.2.
    view->setNormalizedFilterScaleDimension(10);
    view->setImageWithImage(SolidImage(16, 12, 90, 90, 90));
    ASSERT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2);

    int32_t stateDuring = -1;
    // With no picture, the callback sees a 2 × 2 black block (16 zero bytes) marked as not real,
    // and no image comes back.
    const UIImagePtr result = view->processImageData(
        nullptr, [&](int64_t w, int64_t h, int64_t o, int32_t format, const void* pixels, bool real) -> UIImagePtr {
            EXPECT_EQ(w, 2);
            EXPECT_EQ(h, 2);
            EXPECT_EQ(o, 0);
            EXPECT_FALSE(real);
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0);
            return SolidImage(1, 1, 0, 0, 0);
        });
    EXPECT_EQ(result, nullptr) << "nothing is rendered without a picture";

    // A source that answers it has pixels but gives none is no picture either.
    struct SilentSource : ImageData {
        const AmbrelGraphicsController* engine = nullptr;
        mutable int32_t stateAsked = -1;
        bool hasData() const override { return true; }
        void data(const PixelBlock&) const override { stateAsked = ModeIndex(engine->styleStageMode); }
    } silent;
    silent.engine = &engine();
    view->setImageWithImageData(&silent);
    EXPECT_EQ(silent.stateAsked, 0) << "a picture is read while the engine keeps its intermediate";
    EXPECT_EQ(view->currentImageSize().width, 2) << "the previous photo does not stay as the input";
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2);
    // Rendering that source to an image also gives nothing.
    EXPECT_EQ(view->drawImageDataToImageWithFilterScale(&silent, 2), nullptr);

    view->setImageWithImage(SolidImage(16, 12, 90, 90, 90));
    const uint64_t before = shown().presentCount;
    const ImageData empty;
    // An empty ImageData and a null pointer both leave the 2-wide black input, not the earlier
    // photo.
    view->setImageWithImageData(&empty);
    EXPECT_EQ(view->currentImageSize().width, 2);
    view->setImageWithImage(SolidImage(16, 12, 90, 90, 90));
    view->setImageWithImageData(nullptr);
    EXPECT_EQ(view->currentImageSize().width, 2);
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2) << "filter scale left as it was";
    // The black input is still drawn.
    EXPECT_GT(shown().presentCount, before);
    EXPECT_EQ(engine().styleStageMode, eStyleStageMode::Neither) << "state restored after the input";
    // The block runs with stage mode 1, and the engine returns to Neither afterwards.
    view->useCachedTextureState(1, [&] { stateDuring = ModeIndex(engine().styleStageMode); });
    EXPECT_EQ(stateDuring, 1);
    EXPECT_EQ(engine().styleStageMode, eStyleStageMode::Neither);
}

TEST_F(GraphicsViewTest, PhotoFilterScaleIsItsShorterSideOverTheCameraReference) {
    // 300 × 200 against a reference of 108: the same ratio as 3000 × 2000 against 1080.
    view->setNormalizedFilterScaleDimension(108);
    view->setImageWithImage(SolidImage(300, 200, 90, 90, 90));
    // 200 / 108 ≈ 1.85.
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 200.0 / 108.0);

    // Before any camera frame the view's shorter side in pixels stands in for the reference.
    view->setNormalizedFilterScaleDimension(0);
    // With the reference at 0, the scale is the photo's shorter side, 96, over the shorter side of
    // the view in pixels.
    view->setImageWithImage(SolidImage(96, 144, 90, 90, 90));
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale,
                     96.0 / std::min(engine().viewRect[2], engine().viewRect[3]));
}

TEST_F(GraphicsViewTest, CameraCropsFitTheViewTurnedByAQuarter) {
    struct Case {
        CGSize frame, bounds;
        CGRect crop;
    };
    // 1920 × 1080 into a 768 × 1024 view turned a quarter keeps 1080 rows; 1080 × 1024/768 = 1440
    // wide, centred at (1920 − 1440)/2 = 240. For 375 × 667 the width limits instead: 1920 ×
    // 375/667 ≈ 1079.5, kept as 1079. 640 × 480 fits 480 × 640 exactly. Empty bounds give an empty
    // crop at the frame's centre, (320, 240).
    const Case cases[] = {
        {{1920, 1080}, {768, 1024}, {{240, 0}, {1440, 1080}}},
        {{1920, 1080}, {375, 667}, {{0, 0}, {1920, 1079}}},
        {{640, 480}, {480, 640}, {{0, 0}, {640, 480}}},
        {{640, 480}, {0, 0}, {{320, 240}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const CGRect crop = GraphicsView::cameraCropRect(c.frame, c.bounds);
        EXPECT_EQ(crop.origin.x, c.crop.origin.x);
        EXPECT_EQ(crop.origin.y, c.crop.origin.y);
        EXPECT_EQ(crop.size.width, c.crop.size.width);
        EXPECT_EQ(crop.size.height, c.crop.size.height);
    }
}

TEST_F(GraphicsViewTest, CameraFramesWaitOneAtATimeForTheDisplayLink) {
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    int started = 0;
    view->setCameraStartedBlock([&] { ++started; });
    view->setFrame(CGRectMake(0, 0, 24, 32));
    view->startVideoController();

    // The first camera frame is taken at once. It sets the native dimensions, makes its shorter
    // side, 48, the filter reference, and gives each notice and the started block once.
    view->setImage(CameraFrame(64, 48, 1));
    EXPECT_EQ(view->nativeVideoDimensions().width, 64);
    EXPECT_EQ(view->normalizedFilterScaleDimension(), 48);
    EXPECT_EQ(view->currentImageSize().width, 64);
    EXPECT_EQ(view->currentImageSize().height, 48);
    EXPECT_EQ(delegate.didGetImage, 1);
    EXPECT_EQ(delegate.didGetNextImage, 1);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(HasTime(1));

    view->setImage(CameraFrame(64, 48, 2));  // before the refresh: dropped
    EXPECT_FALSE(HasTime(2));
    const uint64_t before = shown().presentCount;
    // The refresh draws the held frame, which frees the slot for frame 3.
    Refresh();
    EXPECT_EQ(shown().presentCount, before + 1);
    view->setImage(CameraFrame(64, 48, 3));
    EXPECT_TRUE(HasTime(3));
    EXPECT_EQ(delegate.didGetImage, 1) << "first-frame notice once";
    EXPECT_EQ(delegate.didGetNextImage, 1);

    // Stopped after a frame was accepted: frames are dropped.
    view->stopVideoController();
    // The refresh and the draw use up the frame already taken, so frame 4 is dropped only because
    // the controller stopped.
    Refresh();
    view->drawView();
    view->setImage(CameraFrame(64, 48, 4));
    EXPECT_FALSE(HasTime(4));

    // Started again: the next frame is announced again.
    view->startVideoController();
    view->setImage(CameraFrame(64, 48, 5));
    EXPECT_TRUE(HasTime(5));
    // A restart announces the next frame and runs the started block again.
    EXPECT_EQ(delegate.didGetNextImage, 2);
    EXPECT_EQ(started, 2);
    view->stopVideoController();
}

TEST_F(GraphicsViewTest, AssetFramesAreTakenOnlyWhenAsked) {
    // Asset frames are ignored until setImageFromAsset(true).
    view->setImageForAsset(CameraFrame(40, 20, 1), false, 0);
    EXPECT_FALSE(HasTime(1));
    view->setImageFromAsset(true);
    view->setImageForAsset(CameraFrame(40, 20, 2), false, 3);
    EXPECT_TRUE(HasTime(2));
    EXPECT_EQ(view->currentImageSize().width, 40);
    // The wide 40 × 20 frame keeps the orientation 3 it was given; the tall frame given 0 shows 0.
    EXPECT_EQ(view->currentImageOrientation(), 3) << "wide frame of a turned asset";
    view->setImageForAsset(CameraFrame(20, 40, 3), false, 0);
    EXPECT_EQ(view->currentImageOrientation(), 0);
}

// ---- Renders to images --------------------------------------------------------------------------

TEST_F(GraphicsViewTest, RendersAtFullResolutionAndRestoresTheFilterScale) {
    // The preview's scale is 12 / 10 = 1.2, and every render below must leave it there.
    view->setNormalizedFilterScaleDimension(10);
    view->setImageWithImage(SolidImage(16, 12, 150, 90, 60));
    ASSERT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2);

    const auto picture = UIImageData::imageDataWithUIImage(SolidImage(48, 36, 150, 90, 60));
    // The scale 2.5 is for this render only.
    const UIImagePtr fromData = view->drawImageDataToImageWithFilterScale(picture.get(), 2.5);
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2) << "preview scale restored";
    const UIImagePtr fromReference =
        view->drawImageDataToImageWithReferenceImage(picture.get(), SolidImage(16, 12, 1, 2, 3));
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2) << "the reference photo is the preview again";
    EXPECT_EQ(view->currentImageSize().width, 16);
    const UIImagePtr current = view->drawCurrentImageToImage();
    EXPECT_EQ(engine().styleStageMode, eStyleStageMode::Neither);

    for (const UIImagePtr& image : {fromData, fromReference}) {
        ASSERT_NE(image, nullptr);
        // Each image has the source picture's 48 × 36 size, not the preview's size.
        EXPECT_EQ(CGImageGetWidth(image->CGImage()), 48u) << "full resolution, not the preview's";
        EXPECT_EQ(CGImageGetHeight(image->CGImage()), 36u);
    }
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(CGImageGetWidth(current->CGImage()), 16u);

    // A camera still at its own resolution, whatever the viewport; the preview scale stays.
    const UIImagePtr still = view->drawImageToImageUsingCameraViewport(SolidImage(40, 30, 150, 90, 60));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(CGImageGetWidth(still->CGImage()), 40u);
    EXPECT_EQ(CGImageGetHeight(still->CGImage()), 30u);
    EXPECT_DOUBLE_EQ(engine().baseFilterScale.requestedScale, 1.2);
}

// The view's tile side (768 or 384 by memory) reaches the full-resolution render: a picture
// taller than a tile goes in several pieces (strips or tiles), each reported as progress.
TEST_F(GraphicsViewTest, FullResolutionRenderGoesInTilesOfTheViewsSide) {
    // The engine's tile side, chosen by memory.
    const int32_t side = engine().maxTextureSize;
    ASSERT_EQ(side, DeviceUtility::hasHighMemory() ? 768 : 384);
    std::vector<double> progress;
    engine().SetRenderProgressBlock([&](double value) { progress.push_back(value); });
    // The picture is 2·side + 8 tall, 776 rows for a side of 384: more than two tiles, so at least
    // three pieces besides the start.
    const auto picture = UIImageData::imageDataWithUIImage(SolidImage(40, side * 2 + 8, 150, 90, 60));
    const UIImagePtr image = view->drawImageDataToImageWithFilterScale(picture.get(), 1.0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetHeight(image->CGImage()), static_cast<size_t>(side * 2 + 8));
    EXPECT_GE(progress.size(), 4u) << "a start and at least three pieces";
}

// A full-resolution render holds the main thread; the open window is shown between its passes,
// so an animation (the busy logo's) is seen where its clock has it. A pass made slow here
// stands for a large photo's.
TEST_F(GraphicsViewTest, TheWindowIsShownBetweenTheFullResolutionRendersPasses) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Gives the driver and window that the host window shows.
    TouchHarness ui;
    // Real clock: the fade must advance while the slowed pass sleeps.
    loop.useRealClock();
    std::string error;
    const std::unique_ptr<UIHostWindow> host = UIHostWindow::open(*ui.driver, "Tavorin test", &error);
    ASSERT_TRUE(host) << error;
    auto fading = std::make_shared<UIView>(ui.window->bounds());
    fading->setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 1));
    ui.window->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 1));
    ui.window->addSubview(fading);
    // Green of the centre pixel the host last showed; -1 if nothing could be read.
    auto brightness = [&] {
        const auto shown = host->readBack();
        return shown ? shown->pixel(shown->width / 2, shown->height / 2)[1] : -1;
    };
    host->runTurn(0);
    // The white view covers the black window fully before the fade.
    ASSERT_EQ(brightness(), 255);
    // A linear fade: the default ease-in-out curve hardly moves in the slowed pass's first 0.3 s.
    UIView::animateWithDuration(
        2.0, 0, UIViewAnimationOptionCurveLinear, [&] { fading->setAlpha(0); }, nullptr);
    // One turn starts the fade before the render holds the thread.
    host->runTurn(0);

    bool slowed = false;
    const ScopedPassObserver slow([&](int32_t, int32_t, int32_t) {
        // std::exchange returns the old value, so only the first pass sleeps 300 ms.
        if (!std::exchange(slowed, true)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    const auto picture = UIImageData::imageDataWithUIImage(SolidImage(40, 30, 150, 90, 60));
    ASSERT_NE(view->drawImageDataToImageWithFilterScale(picture.get(), 1.0), nullptr);
    ASSERT_TRUE(slowed) << "the render drew no pass";
    // After 0.3 s of a linear 2 s fade, alpha is about 0.85 and green about 217; a window not
    // shown during the render would still read 255.
    EXPECT_LT(brightness(), 235) << "the fade had moved on when the window was last shown";
    // Stops the fade so it does not outlive this test.
    fading->layer()->removeAllAnimations();
}

// ---- Display controls ---------------------------------------------------------------------------

TEST_F(GraphicsViewTest, ShowOriginalOffRestoresTheStyleSetBefore) {
    view->setShowOriginal(false);  // never shown: the style stays
    EXPECT_EQ(engine().luminanceStyle, eLuminanceStyle::CIE);
    // 1.5 / 4 selects LocalLaplacian, the style that showing the original must put back.
    view->setAdjustment("Luminance Style", 1.5f / 4);  // the second style
    ASSERT_EQ(engine().luminanceStyle, eLuminanceStyle::LocalLaplacian);
    view->setShowOriginal(true);
    EXPECT_TRUE(view->showOriginal());
    EXPECT_EQ(engine().luminanceStyle, eLuminanceStyle::None);
    // A second on must not store None as the style to put back.
    view->setShowOriginal(true);
    view->setShowOriginal(false);
    EXPECT_FALSE(view->showOriginal());
    EXPECT_EQ(engine().luminanceStyle, eLuminanceStyle::LocalLaplacian);

    // A style chosen while the original shows is kept when it is turned off.
    view->setShowOriginal(true);
    // 2.5 / 4 selects NoneWithColorAdjustments while the original shows.
    view->setAdjustment("Luminance Style", 2.5f / 4);
    view->setShowOriginal(false);
    EXPECT_EQ(engine().luminanceStyle, eLuminanceStyle::NoneWithColorAdjustments);
}

TEST_F(GraphicsViewTest, CompareMappingFollowsTheInterfaceOrientation) {
    const CGSize bounds{375, 667};
    const CGPoint touch{100, 200};
    struct Case {
        int orientation;
        CGPoint point;
        float angle;
    };
    // With bounds 375 × 667 and touch (100, 200): orientation 1 flips y to 667 − 200 = 467 at π, 2
    // flips x to 375 − 100 = 275 at 0, 4 swaps to (200, 100) at 3π/2, and 3 turns to (375 − 200,
    // 667 − 100) = (175, 567) at π/2.
    const Case cases[] = {
        {1, {100, 467}, 3.1415927410125732f},
        {2, {275, 200}, -0.0f},
        {4, {200, 100}, 4.71238899230957f},
        {3, {175, 567}, 1.5707963705062866f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto split = GraphicsView::compareSplit(c.orientation, bounds, touch, 0.25);
        EXPECT_EQ(split.point.x, c.point.x);
        EXPECT_EQ(split.point.y, c.point.y);
        // The angle passed in, 0.25, is taken off each orientation's angle.
        EXPECT_FLOAT_EQ(split.angle, c.angle - 0.25f);
    }

    // Through the view in portrait at scale 2: point (200, 934) in pixels, angle π.
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
    view->setFrameWithContentScale(CGRectMake(0, 0, 375, 667), 2);
    view->setCompareShowing(true, 0, touch);
    EXPECT_TRUE(engine().colorAdjustment.split.on);
    // At scale 2, (100, 467) becomes (200, 934), plus a half pixel.
    EXPECT_FLOAT_EQ(engine().colorAdjustment.split.point.x, 200.5f) << "snapped to the pixel centre";
    EXPECT_FLOAT_EQ(engine().colorAdjustment.split.point.y, 934.5f);
    EXPECT_FLOAT_EQ(engine().colorAdjustment.split.angle, 3.1415927410125732f);
}

TEST_F(GraphicsViewTest, CompareSplitFollowsItsPointAndAngleAndComesAndGoes) {
    UIApplication::sharedApplication().resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
    view->setImageWithImage(SolidImage(16, 12, 120, 80, 60));
    view->setCompareShowing(true, 0, CGPointMake(10, 12));
    Touch();
    view->drawView();
    // The colour-adjustment pair's first program, built by the draw because the split is on.
    QV::Graphics::IShaderProgram* program = engine().shaderSets[kPairColorAdjustment][0];
    ASSERT_NE(program, nullptr) << "the colour program is built with the split";
    // Reads uSplit back through the built program; per the checks, elements 2 and 3 are the cosine
    // and sine of the split angle.
    auto uSplit = [&] {
        auto* shader = static_cast<QV::Graphics::CShader*>(view->device()->GetShader());
        shader->UseProgram(program);
        const GLuint id = static_cast<QV::Graphics::CShaderProgram*>(program)->GetProgram();
        float v[4] = {};
        glGetUniformfv(id, glGetUniformLocation(id, "uSplit"), v);
        shader->UnbindProgram();
        return std::vector<float>(v, v + 4);
    };
    const std::vector<float> first = uSplit();
    // Portrait with angle 0 gives π, so element 2 is cos π = −1.
    EXPECT_NEAR(first[2], std::cos(std::numbers::pi_v<float>), 1e-5);

    // Moving the split changes the uniform of the built program, without a rebuild.
    view->setCompareShowing(true, 0.5, CGPointMake(20, 6));
    // The same program object, so moving the split did not rebuild it.
    EXPECT_EQ(engine().shaderSets[kPairColorAdjustment][0], program);
    const std::vector<float> moved = uSplit();
    EXPECT_NEAR(moved[2], std::cos(std::numbers::pi_v<float> - 0.5f), 1e-5);
    EXPECT_NEAR(moved[3], std::sin(std::numbers::pi_v<float> - 0.5f), 1e-5);
    // The new point changes element 0 as well.
    EXPECT_NE(moved[0], first[0]);

    // Hiding releases the colour-adjustment pair; the next frame builds it without the split.
    view->setCompareShowing(false, 0, CGPointZero);
    EXPECT_FALSE(engine().colorAdjustment.split.on);
    EXPECT_EQ(engine().shaderSets[kPairColorAdjustment][0], nullptr);
    EXPECT_EQ(engine().shaderSets[kPairColorAdjustment][1], nullptr);
}

TEST_F(GraphicsViewTest, SmallControlsReachTheEngine) {
    view->setZoom(2);
    EXPECT_EQ(engine().zoom, 2.0f);
    view->setZoom(0.5);
    // A zoom of 0.5 is not taken; the zoom stays 2.
    EXPECT_EQ(engine().zoom, 2.0f);
    view->setLandscape(true);
    EXPECT_TRUE(engine().landscape);
    view->setFrontFacing(true);
    EXPECT_FALSE(engine().frontFacing) << "the engine's flag is true for the back camera";
    view->setFrontFacing(false);
    EXPECT_TRUE(engine().frontFacing);
    // Among −1 to 8, only orientations 2, 3, 6 and 7 count as landscape.
    for (int64_t o = -1; o <= 8; ++o)
        EXPECT_EQ(GraphicsView::imageOrientationIsLandscape(o), o == 2 || o == 3 || o == 6 || o == 7) << o;

    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    // A solid (255, 0, 51) photo averages to red 255/255 = 1 and blue 51/255 = 0.2.
    view->setAverageColorFromImage(*SolidImage(4, 4, 255, 0, 51));
    ASSERT_TRUE(view->averageColor());
    EXPECT_NEAR(view->averageColor()->CGColor().r, 1.0, 1e-6);
    EXPECT_NEAR(view->averageColor()->CGColor().b, 0.2, 1e-6);
    // Raw bytes in BGRX order, 2 pixels, 1 row, 8 bytes per row; both pixels are blue.
    const uint8_t bgrx[8] = {255, 0, 0, 0, 255, 0, 0, 0};  // blue, blue
    view->setAverageColorFromImage(bgrx, 2, 1, 8);
    EXPECT_NEAR(view->averageColor()->CGColor().b, 1.0, 1e-6);
    // Each average notifies the delegate once.
    EXPECT_EQ(delegate.colors, 2);
}

// ---- Parameters by name -------------------------------------------------------------------------

// Runs first in its process: the master cache does not exist yet.
TEST_F(GraphicsViewTest, CachedMastersAreLiveUntilCachedThenFixed) {
    // Before any cache exists, the cached master reads the live value.
    const float live = view->filmicStrength();
    EXPECT_EQ(view->getCachedMasterAdjustment(&GraphicsView::filmicStrength), live);
    view->cacheMasterAdjustments();
    view->setFilmicStrength(live > 0.5f ? 0.1f : 0.9f);
    EXPECT_NE(view->filmicStrength(), live);
    // After caching, the cached value stays fixed when the live one changes.
    EXPECT_EQ(view->getCachedMasterAdjustment(&GraphicsView::filmicStrength), live);
    EXPECT_EQ(view->getCachedMasterAdjustment(&GraphicsView::vignette), 0.0f) << "not a cached master";
}

TEST_F(GraphicsViewTest, SetGetAndDescribeByName) {
    view->setAdjustment("CA Exposure", 0.8f);
    EXPECT_NEAR(view->getAdjustment("CA Exposure"), 0.8f, 1e-6);
    // The engine is marked dirty so the next frame is drawn with the new value.
    EXPECT_TRUE(engine().frameDirty) << "set with output reconstruction";
    EXPECT_EQ(view->getAdjustmentString("CA Exposure"), view->adjustmentValueDescription("CA Exposure", 0.8f));
    // Unknown names read 0, both as value and as default.
    EXPECT_EQ(view->getAdjustment("No Such Parameter"), 0.0f);
    EXPECT_EQ(view->getAdjustmentDefault("No Such Parameter"), 0.0f);
    const auto& defaults = view->defaultAdjustmentsDictionary();
    // One default for each adjustment category.
    EXPECT_EQ(defaults.size(), AmbrelGraphicsController::AdjustmentCategories().size());
    ASSERT_TRUE(defaults.contains("CA Exposure"));
    view->setAdjustmentDefault("CA Exposure");
    EXPECT_NEAR(view->getAdjustment("CA Exposure"), defaults.at("CA Exposure"), 1e-6);
}

TEST_F(GraphicsViewTest, DefaultsExcludingAListAndTheParameterSets) {
    const auto& defaults = view->defaultAdjustmentsDictionary();
    const std::string exposure = "CA Exposure", style = "Luminance Style", nr = "NR On/Off";
    // Moves three parameters away from their defaults; the noise switch is flipped whichever way
    // its default lies.
    auto change = [&] {
        view->setAdjustment(exposure, 0.8f);
        view->setAdjustment(style, 1.5f / 4);
        view->setAdjustment(nr, defaults.at(nr) > 0.5f ? 0.0f : 1.0f);
    };
    auto isDefault = [&](const std::string& name) {
        return std::fabs(view->getAdjustment(name) - defaults.at(name)) < 1e-5f;
    };

    change();
    // Every parameter returns to its default except the excluded one.
    view->setAdjustmentDefaultsExcludingAdjustments({style});
    EXPECT_TRUE(isDefault(exposure));
    EXPECT_TRUE(isDefault(nr));
    EXPECT_FALSE(isDefault(style)) << "excluded";

    // Empty set, empty exclusions, caching: everything back, and the cache holds it all.
    change();
    const Modes::AdjustmentNameSet none;
    // No values, an empty exclusion set, and caching on.
    view->setAdjustments({}, &none, true);
    for (const auto& [name, value] : defaults) EXPECT_TRUE(isDefault(name)) << name;
    // The cache then holds every default.
    EXPECT_EQ(view->cachedAdjustmentsDictionary().size(), defaults.size());
    EXPECT_NEAR(view->getCachedAdjustment(exposure), defaults.at(exposure), 1e-6);

    // No exclusions given: only the set's own keys change; values by name are converted.
    change();
    // The style is given by name as "CIE" and converted to its value.
    view->setAdjustments({{exposure, 0.25f}, {style, std::string("CIE")}}, nullptr, true);
    EXPECT_NEAR(view->getAdjustment(exposure), 0.25f, 1e-6);
    EXPECT_EQ(engine().luminanceStyle, eLuminanceStyle::CIE);
    EXPECT_FALSE(isDefault(nr)) << "untouched without an exclusion set";
    EXPECT_EQ(view->cachedAdjustmentsDictionary().size(), 2u);
    EXPECT_NEAR(view->getCachedAdjustment(exposure), 0.25f, 1e-6);
    // A name not in the cache reads 0.
    EXPECT_EQ(view->getCachedAdjustment(nr), 0.0f);

    // A key both set and excluded is neither set nor reset.
    change();
    const Modes::AdjustmentNameSet excluded{exposure};
    // The exclusion wins over the given value, so exposure stays at 0.8; any exclusion set, even
    // this one, resets the rest.
    view->setAdjustments({{exposure, 0.1f}}, &excluded, false);
    EXPECT_NEAR(view->getAdjustment(exposure), 0.8f, 1e-6);
    EXPECT_TRUE(isDefault(style));
    EXPECT_TRUE(isDefault(nr));
}

TEST_F(GraphicsViewTest, CachingRecordsOnlyWhileOnAndCachesTheMasters) {
    // Only changes made between begin and end are recorded, and the cache stays readable after the
    // end.
    view->beginCachingAdjustments();
    view->setAdjustment("CA Exposure", 0.7f);
    const auto& cache = view->endCachingAdjustments();
    view->setAdjustment("CA Exposure", 0.3f);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NEAR(view->getCachedAdjustment("CA Exposure"), 0.7f, 1e-6) << "readable after the end";

    // Setting with caching also caches the masters, so the cached contrast stays after a later
    // change.
    view->setAdjustments({{"CA Exposure", 0.6f}}, nullptr, true);
    const float contrast = view->contrast();
    view->setContrast(contrast > 0.5f ? 0.2f : 0.8f);
    EXPECT_EQ(view->getCachedMasterAdjustment(&GraphicsView::contrast), contrast);
}

TEST_F(GraphicsViewTest, MasterValuesRoundTrip) {
    // Ranges and an id are set first so each master can take 0.75.
    view->setBrightnessRange({0.2f, 0.8f});
    view->setContrastRange({0.1f, 0.9f});
    view->setBrightnessContrastUniqueId("");
    struct Master {
        const char* name;
        void (GraphicsView::*set)(float);
        float (GraphicsView::*get)() const;
    };
    for (const Master& m :
         {Master{"brightness", &GraphicsView::setBrightness, &GraphicsView::brightness},
          Master{"contrast", &GraphicsView::setContrast, &GraphicsView::contrast},
          Master{"vignette", &GraphicsView::setVignette, &GraphicsView::vignette},
          Master{"noise", &GraphicsView::setNoise, &GraphicsView::noise},
          Master{"filmicStrength", &GraphicsView::setFilmicStrength, &GraphicsView::filmicStrength}}) {
        (view.get()->*m.set)(0.75f);
        // Each master is read back within 1e-3.
        EXPECT_NEAR((view.get()->*m.get)(), 0.75f, 1e-3) << m.name;
    }
    EXPECT_EQ(view->defaultNoise(), AmbrelGraphicsController::GetDefaultNoise());
    view->setColorStrength(0.75f);  // acts only while a colour look is on
    EXPECT_EQ(view->colorStrength(), engine().GetColorStrength());
    EXPECT_EQ(view->defaultColorStrength(), engine().GetDefaultColorStrength());
}

TEST_F(GraphicsViewTest, DragUsesLiveNoiseReductionOnlyInPhotoEditing) {
    view->setAdjustment("NR On/Off", 1);
    view->adjustmentWillBeginChange();
    // During a drag, noise reduction stays on only where realtime noise reduction is used.
    EXPECT_EQ(view->getAdjustment("NR On/Off") > 0.5f, GraphicsView::useRealtimeNoiseReduction());
    view->adjustmentWillFinishChange();
    // Finishing the drag turns it back on.
    EXPECT_GT(view->getAdjustment("NR On/Off"), 0.5f);

    view->startAnimation();  // the camera runs: the drag leaves it alone
    view->setAdjustment("NR On/Off", 0);
    // While the loop runs, finishing leaves the value that was set, 0.
    view->adjustmentWillFinishChange();
    EXPECT_LT(view->getAdjustment("NR On/Off"), 0.5f);
    view->stopAnimation();
    // Realtime noise reduction depends on the device's GPU and model.
    EXPECT_EQ(GraphicsView::useRealtimeNoiseReduction(), DeviceUtility::hasAXGPU() && !DeviceUtility::isIPadAir());
    EXPECT_FALSE(view->automaticAlpha());
}

TEST_F(GraphicsViewTest, TheEditingModelAndModeLibraryReachTheView) {
    GraphicsTypeController::setEngine(view.get());  // as the application hands it over
    EditingEngine& model = *view;                   // the one interface the model uses
    model.setAdjustment("CA Exposure", 0.9f);
    EXPECT_NEAR(view->getAdjustment("CA Exposure"), 0.9f, 1e-6);
    // The controller reads through the view it was handed.
    EXPECT_NEAR(GraphicsTypeController::adjustmentValue("CA Exposure"), 0.9f, 1e-6);
    view->setAdjustments({{"CA Exposure", 0.35f}}, nullptr, true);
    EXPECT_NEAR(model.getCachedAdjustment("CA Exposure"), 0.35f, 1e-6);
    // The model's contrast default matches the view's current contrast here.
    EXPECT_EQ(model.masterDefault(EditingEngine::Master::Contrast), view->contrast());
    EXPECT_FALSE(model.isAnimating());

    // Selecting a mode through the editing model: identifier, ranges, the set with caching,
    // then one full redraw.
    int redraws = 0;
    // A redraw from the kept intermediate counts 10, so a total of 1 means one full redraw.
    view->setGraphicsChanged([&] { redraws += engine().styleStageMode == eStyleStageMode::RenderFromKept ? 10 : 1; });
    GraphicsTypeController::selectMode({{"CA Exposure", 0.65f}}, {"Enhance 1", {0.3f, 0.6f}, {0.2f, 0.5f}}, {});
    loop.advance(1);  // the model's redraws are throttled
    // The mode's identifier and ranges reach the view, and its values are cached.
    EXPECT_EQ(view->brightnessContrastUniqueId(), "Enhance 1");
    EXPECT_EQ(view->brightnessRange().maximum, 0.6f);
    EXPECT_EQ(view->contrastRange().minimum, 0.2f);
    EXPECT_NEAR(view->getCachedAdjustment("CA Exposure"), 0.65f, 1e-6);
    EXPECT_EQ(redraws, 1);

    view.reset();  // without a view, reads answer 0 and writes go nowhere
    EXPECT_EQ(GraphicsTypeController::adjustmentValue("CA Exposure"), 0.0f);
    // A write with no view must pass without effect.
    GraphicsTypeController::setAdjustment("CA Exposure", 0.1f);
}

}  // namespace

// ---- The container view -------------------------------------------------------------------------

namespace {

class GraphicsContentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.useManualClock(1);
        container = std::make_shared<GraphicsContentView>(CGRectMake(0, 0, 40, 30));
        // Without an OpenGL ES 2 context each test stops here.
        ASSERT_NE(container->graphicsView()->graphicsController(), nullptr) << "no OpenGL ES 2 context";
    }
    void TearDown() override {
        container.reset();
        loop.useRealClock();
    }
    GraphicsView& view() { return *container->graphicsView(); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<GraphicsContentView> container;
};

TEST_F(GraphicsContentViewTest, StillPictureIsShownAtItsOwnSizeAndProcessedOncePerChange) {
    EXPECT_EQ(container->image(), nullptr) << "no picture";
    const UIImagePtr photo = SolidImage(24, 18, 160, 100, 70);
    container->setImage(photo);
    // A still picture makes the graphics view the content view, sized to the picture in points at
    // scale 1.
    EXPECT_EQ(container->contentView().get(), static_cast<UIView*>(&view()));
    EXPECT_EQ(view().bounds().size.width, 24);
    EXPECT_EQ(view().contentScaleFactor(), 1.0);
    EXPECT_EQ(view().currentImageSize().height, 18);
    EXPECT_TRUE(container->zoomEnabled());

    const UIImagePtr first = container->image();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGImageGetWidth(first->CGImage()), 24u);
    // The processed image is kept while nothing changes.
    EXPECT_EQ(container->image(), first) << "kept while nothing changed";
    view().setAdjustment("CA Exposure", 0.7f);
    // A new value plus a redraw that caches the texture makes the next image new.
    view().reconstructAndDrawView(GraphicsView::kCacheTexture);
    const UIImagePtr second = container->image();
    EXPECT_NE(second, first) << "rendered again after a change";

    // A cropped picture replaces the shown one; the unprocessed one stays.
    const UIImagePtr cropped = SolidImage(12, 10, 160, 100, 70);
    // The cropped picture becomes the input and clears the processed image, while the unprocessed
    // picture stays.
    container->setCroppedImage(cropped);
    EXPECT_EQ(container->unprocessedImage(), photo);
    EXPECT_EQ(view().currentImageSize().width, 12);
    EXPECT_EQ(container->graphicsViewProcessedImage(), nullptr);

    // A full-resolution render of another picture; the cropped one is the preview again.
    const UIImagePtr processed = container->processedImageForImage(SolidImage(30, 20, 10, 200, 10));
    ASSERT_NE(processed, nullptr);
    EXPECT_EQ(CGImageGetWidth(processed->CGImage()), 30u);
    EXPECT_EQ(view().currentImageSize().width, 12);

    // Back from the background outside the camera: the shown picture is the input again.
    view().setImageWithImage(nullptr);
    container->applicationWillEnterForeground();
    EXPECT_EQ(view().currentImageSize().width, 12);

    container->setImage(nullptr);
    // Removing the picture also removes the cropped one and the content view.
    EXPECT_EQ(container->croppedImage(), nullptr) << "the cropped picture goes too";
    EXPECT_EQ(container->contentView(), nullptr);
    EXPECT_EQ(container->image(), nullptr);
}

TEST_F(GraphicsContentViewTest, CameraModeRunsTheFeedInAnUprightHolder) {
    int changed = 0, started = 0, stopped = 0;
    container->setCameraChanged([&] { ++changed; });
    // The split is not turned on while the camera is off.
    container->animateForCompare(true, 0, CGPointMake(5, 5));
    EXPECT_FALSE(view().graphicsController()->colorAdjustment.split.on) << "ignored without the camera";

    // Camera mode starts the loop, turns zoom off and tells the camera-changed block once.
    container->animateCameraEnabled(true, [&] { ++started; });
    EXPECT_TRUE(view().isAnimating());
    EXPECT_FALSE(container->zoomEnabled());
    EXPECT_EQ(changed, 1);
    ASSERT_NE(container->contentView(), nullptr);
    EXPECT_EQ(view().superview(), container->contentView().get());
    // The upright holder swaps the container's 40 × 30 to 30 × 40, drawn at the default content
    // scale.
    EXPECT_EQ(view().bounds().size.width, 30) << "upright: the container's sides exchanged";
    EXPECT_EQ(view().bounds().size.height, 40);
    EXPECT_EQ(view().contentScaleFactor(), AppConstants::defaultContentScale());
    EXPECT_EQ(started, 0) << "called with the first camera frame";
    view().setImage(CameraFrame(64, 48, 1));
    // One refresh between the frames frees the slot so frame 2 is taken; the started block still
    // ran only once.
    loop.advance(kRefresh + 1e-9);
    view().setImage(CameraFrame(64, 48, 2));
    EXPECT_EQ(started, 1) << "once";

    container->animateForCompare(true, 0, CGPointMake(5, 5));
    // With the camera running, the split turns on.
    EXPECT_TRUE(view().graphicsController()->colorAdjustment.split.on);

    container->applicationWillResignActive();
    // The container passes resign and become active on to the view.
    EXPECT_FALSE(view().isAnimating());
    container->applicationDidBecomeActive();
    EXPECT_TRUE(view().isAnimating());

    container->animateCameraEnabled(false, [&] { ++stopped; });
    // The stop block runs before the call returns, and the view stops taking touches.
    EXPECT_EQ(stopped, 1) << "called before returning";
    EXPECT_FALSE(view().isAnimating());
    EXPECT_FALSE(view().isUserInteractionEnabled());
    EXPECT_EQ(container->contentView(), nullptr);
    EXPECT_TRUE(container->zoomEnabled());
}

TEST_F(GraphicsContentViewTest, APhotoIsFittedAndZoomedByADoubleTapAndTheCameraStandsUprightInLandscape) {
    TouchHarness ui;
    // The window lets the harness send taps to the container.
    ui.window->addSubview(container);
    container->setImage(SolidImage(24, 18, 160, 100, 70));
    ASSERT_NE(container->scrollView(), nullptr);
    EXPECT_EQ(view().superview(), container->scrollView().get());
    // The 24 × 18 photo fits 40 × 30 at 30/18 = 40/24 ≈ 1.67.
    EXPECT_NEAR(container->scrollView()->zoomScale(), 30.0 / 18, 1e-9) << "fitted to the 40 × 30 container";
    ui.tap(20, 15);
    ui.advance(0.2);
    // Two taps 0.2 s apart make a double tap; the zoom goes to its maximum, twice the fitted
    // scale, about 3.33.
    ui.tap(20, 15);
    ui.advance(0.31);
    EXPECT_NEAR(container->scrollView()->zoomScale(), 2 * 30.0 / 18, 1e-6) << "the maximum, in single precision";
    EXPECT_TRUE(container->zoomed());

    auto& app = UIApplication::sharedApplication();
    // In landscape the camera's holder must turn the feed upright.
    app.resetStatusBarOrientation(UIInterfaceOrientation::LandscapeRight);
    container->animateCameraEnabled(true, nullptr);
    auto holder = std::dynamic_pointer_cast<PortraitAlignedView>(container->contentView());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(view().superview(), holder.get());
    holder->layoutIfNeeded();
    // An affine transform with b = 1 and a = 0 is a turn by +π/2.
    EXPECT_NEAR(view().transform().b, 1, 1e-12) << "turned by +π/2";
    EXPECT_NEAR(view().transform().a, 0, 1e-12);
    // The turned view is centred on the container's middle, (20, 15).
    const CGPoint mid = holder->convertPointToView(view().center(), container.get());
    EXPECT_NEAR(mid.x, 20, 1e-9);
    EXPECT_NEAR(mid.y, 15, 1e-9);
    container->animateCameraEnabled(false, nullptr);
    // Portrait again, so that later tests do not start in landscape.
    app.resetStatusBarOrientation(UIInterfaceOrientation::Portrait);
}

// A camera of two sides, the back one with a flash, whose swap the test reports as the first
// frame from the other side would, and whose shutter takes a still with metadata at once.
class TwoSidedCamera : public GraphicsViewCamera {
public:
    bool isFrontFacing() const override { return front; }
    void start() override {}
    void stop() override {}
    void swapFrontAndBackCameras(bool) override { front = !front; }
    // The front side has no flash and reports −1.
    int64_t flashMode() const override { return front ? -1 : flash; }
    void setFlashMode(int64_t mode) override {
        // Only the back side takes a flash mode.
        if (!front) flash = mode;
    }
    // The start block and then the completion run at once, with a 4 × 3 still, empty metadata and
    // no error.
    void captureSnap(std::function<void()> block, SnapCompletion completion) override {
        if (block) block();
        if (completion) completion(SolidImage(4, 3, 90, 90, 90), platform::ImageProperties{}, nullptr);
    }
    bool front = false;
    int64_t flash = 0;
};

// Every view made while it lives drives a TwoSidedCamera.
struct TwoSidedCameraInstalled {
    TwoSidedCameraInstalled() {
        // Views made after this get a TwoSidedCamera; the destructor removes the maker again.
        GraphicsView::setCameraMaker([](GraphicsView&) { return std::make_unique<TwoSidedCamera>(); });
    }
    ~TwoSidedCameraInstalled() { GraphicsView::setCameraMaker(nullptr); }
};

TEST_F(GraphicsContentViewTest, ASnapReachesTheCameraWithBothBlocksOnlyWhileTheCameraRuns) {
    const struct {
        const char* what;
        bool camera;
        std::vector<bool> enables;  // animateCameraEnabled calls before the snap
        bool taken;
    } cases[] = {
        {"the camera never started", true, {}, false},
        {"the camera running", true, {true}, true},
        {"the camera stopped again", true, {true, false}, false},
        {"a running render loop without a camera", false, {true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // optional installs the maker only for the camera cases, and removes it at the end of each
        // case.
        std::optional<TwoSidedCameraInstalled> installed;
        if (c.camera) installed.emplace();
        // A fresh container per case, so its view is made while the case's maker is in force.
        container = std::make_shared<GraphicsContentView>(CGRectMake(0, 0, 40, 30));
        for (const bool enable : c.enables) container->animateCameraEnabled(enable, nullptr);
        std::vector<std::string> calls;
        const bool started = container->animateCameraSnap(
            [&] { calls.push_back("start"); },
            [&](const UIImagePtr& image, const std::optional<platform::ImageProperties>& metadata,
                const NSErrorPtr& error) { calls.push_back(image && metadata && !error ? "still" : "no still"); });
        EXPECT_EQ(started, c.taken);
        const std::vector<std::string> expected =
            c.taken ? std::vector<std::string>{"start", "still"} : std::vector<std::string>{};
        EXPECT_EQ(calls, expected) << "neither block runs when no capture starts";
        // Stops the camera and drops the container before the maker goes.
        container->animateCameraEnabled(false, nullptr);
        container.reset();
    }
}

TEST_F(GraphicsContentViewTest, ASwapRunsItsBlockThenTheCameraChangedBlockOnceTheOtherCameraIsIn) {
    // Installed before the container, so its view drives the two-sided camera.
    TwoSidedCameraInstalled installed;
    container = std::make_shared<GraphicsContentView>(CGRectMake(0, 0, 40, 30));
    std::vector<std::string> calls;
    container->setCameraChanged([&] { calls.push_back("changed, flash " + std::to_string(container->flashMode())); });
    // With the camera off, the swap is refused and the back side stays.
    EXPECT_FALSE(container->animateFrontBack([&] { calls.push_back("swapped"); })) << "ignored without the camera";
    EXPECT_FALSE(view().camera()->isFrontFacing());

    container->animateCameraEnabled(true, nullptr);
    calls.clear();
    ASSERT_TRUE(container->animateFrontBack([&] { calls.push_back("swapped"); }));
    EXPECT_TRUE(view().camera()->isFrontFacing());
    EXPECT_TRUE(calls.empty()) << "not before the other camera's first frame";
    // Reports the other side's first frame: the swap's block runs, then camera-changed, which
    // reads flash −1 from the front side.
    view().videoControllerDidSwapFrontAndBack(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"swapped", "changed, flash -1"}));
    // A second report does not run the swap's block again.
    view().videoControllerDidSwapFrontAndBack(true);
    EXPECT_EQ(calls.size(), 2u) << "the swap's block is gone";

    // This swap goes back to the back side with no block, and the report tells no one.
    container->animateFrontBack(nullptr);
    view().videoControllerDidSwapFrontAndBack(false);
    EXPECT_EQ(calls.size(), 2u) << "without a block nothing is told";
    // The back side takes the flash mode.
    container->setFlashMode(1);
    EXPECT_EQ(container->flashMode(), 1) << "the back camera's flash";

    container->animateCameraEnabled(false, nullptr);
}

TEST_F(GraphicsContentViewTest, ForwardersReachTheGraphicsView) {
    container->setSquareAspectRatio(true);
    EXPECT_TRUE(view().squareAspectRatio());
    container->setGraphicsContentMode(UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(container->graphicsContentMode(), UIViewContentMode::ScaleAspectFit);
    container->setShowOriginal(true);
    EXPECT_TRUE(view().showOriginal());
    EXPECT_EQ(view().graphicsController()->luminanceStyle, eLuminanceStyle::None);
}

}  // namespace

// ---- Movie recording hooks --------------------------------------------------------------------

// A movie frame goes in as the byte order it is in, and only the middle sub-width of it: a frame
// whose outer thirds are blue and middle red comes back red.
TEST_F(GraphicsViewTest, MovieFramesCropTheirMiddleAndKeepTheirColours) {
    // A 48 × 16 frame whose middle 16 columns, 16 to 31, are red and whose outer thirds are blue.
    constexpr int32_t w = 48, h = 16, sub = 16;
    for (const int32_t format : {kPixelFormatRGBA, kPixelFormatBGRA}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (int32_t i = 0; i < w * h; ++i) {
            const bool middle = i % w >= sub && i % w < 2 * sub;
            uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
            // Red sits in byte 2 for BGRA and byte 0 for RGBA; blue takes the other end.
            p[format == kPixelFormatBGRA ? 2 : 0] = middle ? 230 : 20;
            p[1] = 20;
            p[format == kPixelFormatBGRA ? 0 : 2] = middle ? 20 : 230;
            p[3] = 255;
        }
        ASSERT_TRUE(view->beginVideoAssetRecording());
        std::vector<uint8_t> out(static_cast<size_t>(sub) * h * 4);
        sFrameTime time;
        int delivered = 0;
        // Three frames at 1/30, 2/30 and 3/30 s; only one is delivered, and its time is 1.
        for (int64_t t = 1; t <= 3; ++t)
            delivered += view->renderForVideoAssetRecording(
                w, h, sub, sub, h, 0, 0, pixels.data(), sFrameTime::Make(t, 30), sub * 4, out.data(), &time, format);
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(time.value, 1);
        long red = 0, blue = 0;
        // Output is read as BGRA, with byte 2 red and byte 0 blue; red must beat blue by 100 per
        // pixel, 100 × 16 × 16 = 25600 in all.
        for (size_t i = 0; i < out.size(); i += 4) red += out[i + 2], blue += out[i];
        EXPECT_GT(red, blue + 100L * sub * h);
        EXPECT_TRUE(view->endVideoAssetRecording());
        // A second end returns false.
        EXPECT_FALSE(view->endVideoAssetRecording());
    }
}

// A recording begins only once the engine has had an input, and finishing gives the movie's name.
TEST_F(GraphicsViewTest, RecordingBeginsOnlyAfterAnInput) {
    FakeRecorder* fake = nullptr;
    // The factory keeps a pointer to the fake it made, so the checks below can read it.
    VideoRecorder::SetFactory([&fake] {
        auto r = std::make_unique<FakeRecorder>();
        fake = r.get();
        return r;
    });
    view->setVideoOutputSize(CGSizeMake(1280, 720));
    // With no input yet, no recorder is made and finishing gives an empty name.
    view->beginVideoRecordingWithOrientation(2);
    EXPECT_EQ(fake, nullptr);
    EXPECT_EQ(view->finishVideoRecording(), "");
    view->setImageWithImage(SolidImage(32, 24, 200, 40, 40));
    view->beginVideoRecordingWithOrientation(2);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->preferredWidth, 1280);
    // The name is the one the fake gives.
    EXPECT_EQ(view->finishVideoRecording(), "movie.mov");
    // Clears the factory so later tests do not use this fake.
    VideoRecorder::SetFactory({});
}
